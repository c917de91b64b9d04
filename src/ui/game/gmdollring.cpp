// The doll's background ring (gmdollint.h): a flat ring behind the model, facing the ring's own
// camera on the +y axis, whose two texture layers scroll around it at different speeds.
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/gmdollint.h"

namespace {

// Builds a flat ring model with two texture layers and keeps its colour and scroll moving from
// frame to frame. GmDollRingCreate makes the model once, and GmDollRingSetColor sets the colour to
// reach. GmDollRingAdvance eases towards it and writes colour and texture transforms into the
// model, so GmDollRingDraw shows what the last advance left there.
const uint32_t DOLL_RING_ART[2] = {0x0101E12C, 0x0101E12D};
const uint32_t DOLL_RING_SEGMENTS = 32;
const float DOLL_RING_OUTER = 100.0f;
const float DOLL_RING_INNER = 60.0f;
const float DOLL_RING_TWO_PI = 6.2831853f;

const uint32_t DOLL_RING_TEX_OP = 4;
const uint32_t DOLL_RING_LAYER_FLAGS = 794 | GR_TEXFLAG_TRANSFORM;
const uint32_t DOLL_RING_MATERIAL_FLAGS = 480;
const uint32_t DOLL_RING_SORT_ORDER = 15;

const float DOLL_RING_SMOOTH_TIME = 0.25f;
// The texture runs around the ring a tenth of a unit a second; the scroll wraps long before floats
// lose their fraction.
const float DOLL_RING_SCROLL_RATE = 0.1f;
// At 0.1 a second the wrap comes after 40960 seconds, over eleven hours. Just below 4096 a float
// still resolves steps of 1/4096, finer than the 0.0017 a 60 Hz frame adds.
const float DOLL_RING_SCROLL_WRAP = 4096.0f;
struct DollRingLayer {
    float speed;
    float scale;
};
// The signs differ, so the layers run against each other: their offsets change by 0.04 and -0.06 a
// second.
const DollRingLayer DOLL_RING_LAYERS[2] = {{0.4f, 6.14141f}, {-0.6f, 3.87879f}};

// The ring's own camera, 220 units out on +y.
const Vec3 DOLL_RING_EYE = {0, 220.22f, 0};
// The view runs along y, so up has to lie on another axis for the look-at to find a sideways
// direction.
const Vec3 DOLL_RING_UP = {0, 0, -1};
const float DOLL_RING_FOV = 0.90757126f;
const float DOLL_RING_FAR = 48000.0f;

struct DollRingVertex {
    float x, y, z;
    float u, v;
};

// Segment corners go once around in the x-z plane, the texture's u running with them.
HGrGeoset DollRingCreateGeoset() {
    // One pair more than there are segments: the last pair lies on the first but has u = 1 instead
    // of 0. Sharing the first pair would squeeze the whole texture backwards into the last
    // segment.
    DollRingVertex vertices[2 * (DOLL_RING_SEGMENTS + 1)];
    for (uint32_t k = 0; k <= DOLL_RING_SEGMENTS; ++k) {
        const float u = float(k) / float(DOLL_RING_SEGMENTS);
        const float c = std::cos(u * DOLL_RING_TWO_PI);
        const float s = std::sin(u * DOLL_RING_TWO_PI);
        vertices[2 * k] = {DOLL_RING_OUTER * c, 0, DOLL_RING_OUTER * s, u, 0};
        vertices[2 * k + 1] = {DOLL_RING_INNER * c, 0, DOLL_RING_INNER * s, u, 1};
    }
    uint16_t indices[DOLL_RING_SEGMENTS * 6];
    for (uint16_t k = 0; k < DOLL_RING_SEGMENTS; ++k) {
        // Even indices are outer corners, odd ones inner. Segment 0 gives triangles 0 2 1 and 1 2
        // 3, wound the same way; segment 31 ends at index 65, the last vertex.
        const uint16_t outer = uint16_t(2 * k);
        const uint16_t quad[6] = {outer,
                                  uint16_t(outer + 2),
                                  uint16_t(outer + 1),
                                  uint16_t(outer + 1),
                                  uint16_t(outer + 2),
                                  uint16_t(outer + 3)};
        for (uint32_t i = 0; i < 6; ++i)
            indices[k * 6 + i] = quad[i];
    }
    return GrGeosetCreate(2 * (DOLL_RING_SEGMENTS + 1), GR_FVF_TEXCOORDS(1) | GR_FVF_POSITION, vertices,
                          DOLL_RING_SEGMENTS * 6, indices, 0);
}

HGrModel DollRingCreateModel() {
    HGrTexture textures[2] = {};
    for (uint32_t layer = 0; layer < 2; ++layer) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(DOLL_RING_ART[layer], art);
        textures[layer] = GrTextureCreateFromFile(art, 0);
    }
    const uint32_t texOps[2] = {DOLL_RING_TEX_OP, DOLL_RING_TEX_OP};
    const uint32_t texFlags[2] = {DOLL_RING_LAYER_FLAGS, DOLL_RING_LAYER_FLAGS};
    const int32_t transforms[2] = {0, 1};
    // Both textures are needed: with one missing there is no material, and so no model.
    HGrMaterial material = textures[0] && textures[1]
                               ? GrMaterialCreate(2, textures, texOps, texFlags, nullptr, transforms,
                                                  DOLL_RING_MATERIAL_FLAGS, DOLL_RING_SORT_ORDER)
                               : nullptr;
    HGrGeometry geoset = DollRingCreateGeoset();
    HGrModel model = material && geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    for (HGrTexture texture : textures)
        HandleCloseSafe(texture);
    if (model) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
    }
    return model;
}

// Clamps before the cast, since converting a float outside the byte's range is undefined.
// Fractions are cut: 127.5 becomes 127.
uint8_t DollRingByte(float value) {
    return uint8_t(value <= 0 ? 0 : value >= 255 ? 255 : value);
}

}  // namespace

// The caller owns the ring and ends it with GmDollRingDestroy. If the model could not be built,
// the ring is still returned, with a null model.
GmDollRing* GmDollRingCreate() {
    auto* ring = MemNewObject<GmDollRing>(__FILE__, __LINE__);
    ring->smoothTime = DOLL_RING_SMOOTH_TIME;
    ring->model = DollRingCreateModel();
    ring->opacity = 1.0f;
    return ring;
}

void GmDollRingDestroy(GmDollRing* ring) {
    if (!ring)
        return;
    HandleCloseSafe(ring->model);
    MemDeleteObject(ring);
}

void GmDollRingSetColor(GmDollRing* ring, const uint8_t color[4], bool atOnce) {
    for (uint32_t i = 0; i < 4; ++i) {
        ring->colorTarget[i] = float(color[i]);
        if (atOnce)
            ring->color[i] = ring->colorTarget[i];
    }
}

void GmDollRingAdvance(GmDollRing* ring, float seconds) {
    for (uint32_t i = 0; i < 4; ++i) {
        // The smoother works on a copy, so value and velocity are both written back; without the
        // velocity each frame would start its easing from rest.
        MathSmoothCdRecord channel = {ring->smoothTime, ring->color[i], ring->colorTarget[i], ring->colorVelocity[i]};
        MathSmoothCd(&channel, seconds);
        ring->color[i] = channel.value;
        ring->colorVelocity[i] = channel.velocity;
    }
    ring->scroll = std::fmod(ring->scroll + seconds * DOLL_RING_SCROLL_RATE, DOLL_RING_SCROLL_WRAP);
    if (!ring->model)
        return;
    for (uint32_t layer = 0; layer < 2; ++layer) {
        // Both layers are built in the same transform slot, so it is reset each time; otherwise
        // layer 1 would inherit the scale and offset of layer 0.
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformScale(GR_TRANSFORM_TEXTURE0, DOLL_RING_LAYERS[layer].scale);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, Vec3{ring->scroll * DOLL_RING_LAYERS[layer].speed, 0, 0});
        GrModelSetTexTransform0(ring->model, layer);
    }
    // Alpha comes from the opacity, 0.5 giving 0x7F. The bytes are widened first because a byte
    // shifted by 24 as a signed int could overflow.
    const uint32_t argb = uint32_t(DollRingByte(ring->opacity * 255)) << 24 |
                          uint32_t(DollRingByte(ring->color[0])) << 16 | uint32_t(DollRingByte(ring->color[1])) << 8 |
                          DollRingByte(ring->color[2]);
    GrModelSetColor(ring->model, &argb);
}

void GmDollRingDraw(GmDollRing* ring, uint32_t frameId) {
    // The ring's camera replaces projection and view only between these pushes and the pops below,
    // which must stay paired so that later drawing finds its own camera again.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, DOLL_RING_EYE, Vec3{0, 0, 0}, DOLL_RING_UP);
    FrameSetModelCamera(frameId, DOLL_RING_FOV, DOLL_RING_FAR, GR_PERSPECTIVE_DIAGONAL);
    GrModelSetFrustum(ring->model);
    GrDeviceDraw(nullptr, 1, &ring->model, 0);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}
