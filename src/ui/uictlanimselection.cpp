// The selection ring of uictlanimselection.h. The ring is built once in the unit square and
// scaled to the frame, so a resized frame keeps its relative ring width.
#include "ui/uictlanimselection.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

const uint32_t SELECTION_ART = 164397;
const uint32_t SELECTION_TEX_OP = 4;
const uint32_t SELECTION_LAYER_FLAGS = 794;
const uint32_t SELECTION_MATERIAL_FLAGS = 480;
const uint32_t SELECTION_SORT_ORDER = 15;

// Turns of the texture around the ring a second, and the ring's width in the unit square.
const float SELECTION_SPEED_THIN = 0.2f;
const float SELECTION_WIDTH_THIN = 0.051948f;
const float SELECTION_SPEED = 0.5f;
const float SELECTION_WIDTH = 0.12987f;

const uint32_t SELECTION_TIMER = 0;
// About sixty ticks a second. The turn is computed from the elapsed time, so this sets the
// smoothness and not the speed.
const float SELECTION_TIMER_SECONDS = 0.01666f;

// Part 0, the outer half of the art, runs around the ring; part 1, the inner half, stays.
const uint32_t SELECTION_PARTS = 2;
// Both parts cover the same ring and differ in their strip of the art: from the ring's outer edge
// to its inner one, v goes from 0.5 to 1 in part 0 and from 0 to 0.5 in part 1.
const float SELECTION_OUTER_V[SELECTION_PARTS] = {0.5f, 0};
const float SELECTION_INNER_V[SELECTION_PARTS] = {1, 0.5f};
const uint32_t SELECTION_SCROLL_TRANSFORM = 0;

const uint32_t RING_CORNERS = 5;  // the first corner again closes the ring
// Four sides of two triangles each, 4 * 6 indices.
const uint32_t RING_INDICES = 24;

// Kept in the frame's slot from create to destroy. `phase` is in turns and stays below 1 after
// each tick; `model` is null when the art or a part could not be made, and the frame then runs
// without drawing a ring.
struct Selection {
    float phase;
    float speed;
    HGrModel model;
};

struct RingVertex {
    float x, y, z;
    float u, v;
};

// Corners from the top left clockwise and back, the texture running once around.
HGrGeoset CreateRing(float width, float outerV, float innerV) {
    const float corners[RING_CORNERS][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}};
    RingVertex vertices[2 * RING_CORNERS];
    for (uint32_t k = 0; k < RING_CORNERS; ++k) {
        // Each side takes a quarter of the texture. Corner 4 lies on corner 0 but needs a vertex
        // of its own with u 1; sharing corner 0 would run the last side back from 0.75 to 0.
        float u = 0.25f * float(k);
        float x = corners[k][0];
        float y = corners[k][1];
        vertices[k] = {x, y, 0, u, outerV};
        // The inner corner is the outer one moved inward by the width on both axes: with 0.12987
        // the top left (0, 1) gives (0.12987, 0.87013).
        vertices[RING_CORNERS + k] = {x ? 1 - width : width, y ? 1 - width : width, 0, u, innerV};
    }
    uint16_t indices[RING_INDICES];
    // Outer corners are vertices 0 to 4 and inner ones 5 to 9, so side 0 becomes the triangles 0,
    // 1, 5 and 5, 1, 6. The sides meet along the corner diagonals and do not overlap.
    for (uint16_t side = 0; side < RING_CORNERS - 1; ++side) {
        uint16_t outer = side;
        uint16_t inner = uint16_t(RING_CORNERS + side);
        const uint16_t quad[6] = {outer, uint16_t(outer + 1), inner, inner, uint16_t(outer + 1), uint16_t(inner + 1)};
        for (uint32_t i = 0; i < 6; ++i)
            indices[side * 6 + i] = quad[i];
    }
    // The vertices go over as raw memory, so the format given here and the fields of RingVertex
    // must change together.
    return GrGeosetCreate(2 * RING_CORNERS, (1u << 8) | GR_FVF_POSITION, vertices, RING_INDICES, indices, 0);
}

HGrModel CreateModel(float width) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(SELECTION_ART, art);
    HGrTexture texture = GrTextureCreateFromFile(art, 0);
    HGrGeometry rings[SELECTION_PARTS];
    HGrMaterial materials[SELECTION_PARTS];
    for (uint32_t part = 0; part < SELECTION_PARTS; ++part) {
        rings[part] = CreateRing(width, SELECTION_OUTER_V[part], SELECTION_INNER_V[part]);
        uint32_t texOp = SELECTION_TEX_OP;
        // Only part 0 gets the transform flag and a transform index; part 1 has -1, so the matrix
        // set in Turn leaves it still.
        uint32_t layerFlags = SELECTION_LAYER_FLAGS | (part == 0 ? GR_TEXFLAG_TRANSFORM : 0);
        int32_t transform = part == 0 ? int32_t(SELECTION_SCROLL_TRANSFORM) : -1;
        materials[part] = texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, &transform,
                                                     SELECTION_MATERIAL_FLAGS, SELECTION_SORT_ORDER)
                                  : nullptr;
    }
    // The model is made only when both rings and both materials exist; a missing texture already
    // leaves the materials null.
    HGrModel model = rings[0] && rings[1] && materials[0] && materials[1]
                         ? GrModelCreate(SELECTION_PARTS, rings, materials, nullptr, nullptr)
                         : nullptr;
    // The local handles are released on success and on failure alike, and some may be null by
    // then.
    for (uint32_t part = 0; part < SELECTION_PARTS; ++part) {
        HandleCloseSafe(rings[part]);
        HandleCloseSafe(materials[part]);
    }
    HandleCloseSafe(texture);
    return model;
}

void Build(Selection* selection, uint32_t frameId, const FrameMsgDraw& draw) {
    if (!selection->model)
        return;
    // GrModelSetTransform is given no matrix and picks up the current world transform, so the
    // scale has to be set first. It stretches the unit square to the window's size, for example 64
    // by 32.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleXyz(GR_TRANSFORM_WORLD, Vec3{draw.windowWidth, draw.windowHeight, 1});
    GrModelSetTransform(selection->model, 0);
    FrameContentSetModels(frameId, 1, &selection->model, UI_ANIM_SELECTION_LAYER);
}

void Turn(Selection* selection, uint32_t frameId, float elapsed) {
    // The timer is armed again on each tick to keep the ring moving.
    FrameSetTimer(frameId, SELECTION_TIMER, SELECTION_TIMER_SECONDS);
    // Whole turns are dropped: phase 0.9 at speed 0.5 after 0.4 seconds gives 1.1, kept as 0.1.
    // This keeps the float small and its steps precise however long the ring is shown.
    float turned = selection->phase + selection->speed * elapsed;
    selection->phase = turned - std::floor(turned);
    if (selection->model) {
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        // Subtracting the phase from u moves the picture toward growing u, which is clockwise
        // around the ring.
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, Vec3{-selection->phase, 0, 0});
        GrModelSetTexTransform0(selection->model, SELECTION_SCROLL_TRANSFORM);
    }
    FrameInvalidate(frameId);
}

}  // namespace

// Create makes the state, each drawn message fits the ring to the frame's current size, each timer
// message turns it, and destroy frees it. Handled messages go on to the default procedure as well.
uint32_t UiCtlAnimSelectionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages come without a frame's slot.
    Selection* selection = hdr->param ? static_cast<Selection*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!selection, "!obj");
        selection = MemNewObject<Selection>(__FILE__, __LINE__);
        *hdr->param = selection;
        // The style is read only here, so changing it later alters neither speed nor width.
        bool thin = FrameTestStyles(hdr->frameId, UI_ANIM_SELECTION_STYLE_THIN);
        selection->speed = thin ? SELECTION_SPEED_THIN : SELECTION_SPEED;
        selection->model = CreateModel(thin ? SELECTION_WIDTH_THIN : SELECTION_WIDTH);
        FrameSetTimer(hdr->frameId, SELECTION_TIMER, SELECTION_TIMER_SECONDS);
        break;
    }
    case FRAME_MSG_DRAWN: Build(selection, hdr->frameId, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_TIMER:
        Turn(selection, hdr->frameId, static_cast<const FrameMsgTimer*>(data)->accumulated);
        break;
    case FRAME_MSG_DESTROY:
        // The model's handle is closed before the object that holds it is freed, and the slot is
        // then cleared so that nothing finds the old pointer.
        HandleCloseSafe(selection->model);
        MemDeleteObject(selection);
        *hdr->param = nullptr;
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
