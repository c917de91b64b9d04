// The skill capture burst of gmctlskcapture.h.
#include "ui/game/controls/gmctlskcapture.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

const uint32_t CAPTURE_TEXTURE = 85012;
const uint32_t CAPTURE_TEX_OP = 4;
const uint32_t CAPTURE_LAYER_FLAGS = 410;
// The material settings of the interface's own materials: flags 992, sort order 0.
const uint32_t CAPTURE_MATERIAL_FLAGS = 992;
const uint32_t CAPTURE_SORT = 0;
const uint32_t CAPTURE_FVF = 0x103;  // position, group index, one texture set
const uint32_t CAPTURE_GROUPS = 3;
const uint32_t CAPTURE_MODEL_GROUP = 6;
const uint32_t CAPTURE_LAYER = 4;
const float CAPTURE_PI = 3.1415927f;
const float CAPTURE_FADE = 0.1f;
const float CAPTURE_SIZE = 0.8f;

struct CaptureVertex {
    float x, y, z;
    int32_t group;
    float u, v;
};

struct CaptureTexRect {
    float s0, t0, s1, t1;
};
// Parts 0 and 1 show the same ring; part 2 the star.
const CaptureTexRect CAPTURE_TEX_RECTS[CAPTURE_GROUPS] = {
    {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
    {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
    {0.390625f, 0.375f, 1.015625f, 1.0f},
};

struct Capture {
    uint32_t frameId = 0;
    HGrModel model = nullptr;
    float time = 0;
};

HGrModel CaptureModel() {
    CaptureVertex vertices[4 * CAPTURE_GROUPS];
    uint16_t indices[6 * CAPTURE_GROUPS];
    for (uint32_t g = 0; g < CAPTURE_GROUPS; ++g) {
        const CaptureTexRect& r = CAPTURE_TEX_RECTS[g];
        CaptureVertex* v = &vertices[4 * g];
        int32_t group = int32_t(g);
        v[0] = {-1, 1, 0, group, r.s0, r.t1};
        v[1] = {1, 1, 0, group, r.s1, r.t1};
        v[2] = {1, -1, 0, group, r.s1, r.t0};
        v[3] = {-1, -1, 0, group, r.s0, r.t0};
        const uint16_t base = uint16_t(4 * g);
        const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};
        for (uint32_t i = 0; i < 6; ++i)
            indices[6 * g + i] = uint16_t(base + quad[i]);
    }
    const uint32_t placements[CAPTURE_GROUPS] = {0, 1, 2};
    HGrGeoset geoset = GrGeosetCreateGrouped(4 * CAPTURE_GROUPS, CAPTURE_FVF, vertices, 6 * CAPTURE_GROUPS, indices,
                                             CAPTURE_GROUPS, nullptr, CAPTURE_GROUPS, placements, 0);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(CAPTURE_TEXTURE, name);
    HGrTexture texture = GrTextureCreateFromFile(name, 0);
    const uint32_t op = CAPTURE_TEX_OP, layerFlags = CAPTURE_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, CAPTURE_MATERIAL_FLAGS, CAPTURE_SORT);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model)
        GrModelSetGroup(model, CAPTURE_MODEL_GROUP);
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    return model;
}

// Returns false once the burst is over and the frame destroyed.
bool CaptureAdvance(Capture* capture, float elapsed) {
    capture->time += elapsed;
    float progress = std::min(capture->time / GM_CTL_SK_CAPTURE_SECONDS, 1.0f);
    if (capture->model) {
        uint32_t c = GmCtlSkCaptureColor(capture->time);
        uint32_t color = c << 24 | c << 16 | c << 8 | c;
        GrModelSetColor(capture->model, &color);
        Vec2 position = {0, 0}, size = {0, 0};
        FrameGetRects(capture->frameId, &position, &size, nullptr, nullptr);
        float side = (size.x + size.y) / 2;
        for (uint32_t part = 0; part < CAPTURE_GROUPS; ++part) {
            float scale = 0, angle = 0;
            GmCtlSkCapturePartMotion(part, progress, &scale, &angle);
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            float s = side * CAPTURE_SIZE * scale;
            GrTransformScaleTranslate(GR_TRANSFORM_WORLD, Vec3{s, s, s}, Vec3{size.x / 2, size.y / 2, 0});
            GrTransformRotate(GR_TRANSFORM_WORLD, angle, Vec3{0, 0, -1});
            GrModelSetTransform(capture->model, part);
        }
    }
    if (capture->time > GM_CTL_SK_CAPTURE_SECONDS) {
        FrameDestroy(capture->frameId);
        return false;
    }
    return true;
}

}  // namespace

uint32_t GmCtlSkCaptureColor(float time) {
    float p = std::min(time / GM_CTL_SK_CAPTURE_SECONDS, 1.0f);
    float a = p <= CAPTURE_FADE ? p / CAPTURE_FADE : p <= 1 - CAPTURE_FADE ? 1 : 1 - (p - (1 - CAPTURE_FADE)) / CAPTURE_FADE;
    a = std::clamp(a, 0.0f, 1.0f);
    return uint32_t(std::floor(a * 255));
}

void GmCtlSkCapturePartMotion(uint32_t part, float progress, float* scale, float* angle) {
    switch (part) {
    case 0:
        *scale = 1 - 0.25f * progress;
        *angle = CAPTURE_PI * progress;
        break;
    case 1:
        *scale = 1 - 0.25f * progress;
        *angle = -3 * CAPTURE_PI * progress / 5;
        break;
    default:
        *scale = ((1 - progress) * 0.5f + 0.5f) * 1.5f;
        *angle = 0.5f * CAPTURE_PI * progress;
        break;
    }
}

uint32_t GmCtlSkCaptureProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!obj");
        Capture* capture = MemNewObject<Capture>(__FILE__, __LINE__);
        capture->frameId = hdr->frameId;
        capture->model = CaptureModel();
        *hdr->param = capture;
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        FrameSubscribe(hdr->frameId, FRAME_MSG_RENDER);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (auto* capture = static_cast<Capture*>(*hdr->param)) {
            HandleCloseSafe(capture->model);
            MemDeleteObject(capture);
            *hdr->param = nullptr;
        }
        break;
    case FRAME_MSG_DRAWN:
        if (auto* capture = static_cast<Capture*>(*hdr->param); capture && capture->model)
            FrameContentSetModels(hdr->frameId, 1, &capture->model, CAPTURE_LAYER);
        return 0;
    case FRAME_MSG_RENDER:
        if (auto* capture = static_cast<Capture*>(*hdr->param); capture && data)
            if (!CaptureAdvance(capture, *static_cast<const float*>(data)))
                return 0;
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
