// The compass face of compassmodel.h.
#include "ui/game/compass/compassmodel.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

// Sizes every FACE_ table below; entry i of each describes the same layer, so a new layer needs an
// entry in all of them.
const uint32_t FACE_LAYERS = 3;
// The rose turns, the ring stays put in the up orientation, the glass over both never moves.
const uint32_t FACE_ART[FACE_LAYERS] = {143016, 143015, 143017};
const uint32_t FACE_TEXTURE_FLAGS = 16;
const uint32_t FACE_TEX_OPS[FACE_LAYERS] = {7, 7, 14};
const uint32_t FACE_LAYER_FLAGS[FACE_LAYERS] = {2432, 2432, 1051008};
// The texture transform each layer reads. Entries 0 and 1 must agree with FACE_ROSE_TRANSFORM and
// FACE_RING_TRANSFORM below; the glass has -1 and reads none.
const int32_t FACE_TEX_TRANSFORMS[FACE_LAYERS] = {0, 1, -1};
const uint32_t FACE_SORT_ORDER = 15;
const uint32_t FACE_MODEL_GROUP = 6;
const uint32_t FACE_CONTENT_LAYER = 5;
const uint32_t FACE_ROSE_TRANSFORM = 0;
const uint32_t FACE_RING_TRANSFORM = 1;
const Vec2 FACE_UP = {0, 1};

// All three textures must load, or no material is made and the result is null. The loop runs on
// after a failure, and the material and texture handles are closed on every path; the caller owns
// only the quad.
HGrModel FaceCreateQuad() {
    HGrTexture textures[FACE_LAYERS] = {};
    bool loaded = true;
    for (uint32_t layer = 0; layer < FACE_LAYERS; ++layer) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(FACE_ART[layer], art);
        textures[layer] = GrTextureCreateFromFile(art, FACE_TEXTURE_FLAGS);
        loaded = loaded && textures[layer];
    }
    HGrMaterial material = loaded ? GrMaterialCreate(FACE_LAYERS, textures, FACE_TEX_OPS, FACE_LAYER_FLAGS, nullptr,
                                                     FACE_TEX_TRANSFORMS, 0, FACE_SORT_ORDER)
                                  : nullptr;
    HGrModel quad = material ? GrBuildQuadModel(MathRect{0, 0, 1, 1}, 0, COMPASS_ORIENTED_MAPPING, material) : nullptr;
    HandleCloseSafe(material);
    for (HGrTexture texture : textures)
        HandleCloseSafe(texture);
    if (quad)
        GrModelSetGroup(quad, FACE_MODEL_GROUP);
    return quad;
}

}  // namespace

// The last transform added acts first: coordinates are halved, then turned, then moved to the
// centre at 0.5. For direction (0, 1), corner (-1, 1) becomes (0, 0) and (1, -1) becomes (1, 1);
// (0, 0) maps to (0.5, 0.5) for any direction.
void CompassOrientTexture(HGrModel quad, uint32_t index, Vec2 direction) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformMultiplyAxes(GR_TRANSFORM_TEXTURE0, GrAxis{direction.y, direction.x, 0, 0.5f},
                            GrAxis{direction.x, -direction.y, 0, 0.5f}, GrAxis{0, 0, 1, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE0, 0.5f);
    GrModelSetTexTransform0(quad, index);
}

// Only the ring is oriented here; the rose gets its transform from CompassModelRotate.
CompassModel* CompassModelCreate(const MathRect& square) {
    auto* model = MemNewObject<CompassModel>(__FILE__, __LINE__);
    model->quad = FaceCreateQuad();
    if (model->quad)
        CompassOrientTexture(model->quad, FACE_RING_TRANSFORM, FACE_UP);
    CompassModelSetRect(model, square);
    return model;
}

void CompassModelDestroy(CompassModel* model) {
    if (!model)
        return;
    HandleCloseSafe(model->quad);
    MemDeleteObject(model);
}

void CompassModelSetRect(CompassModel* model, const MathRect& square) {
    model->square = square;
    // A frame not laid out yet has no size to scale the face to.
    if (!model->quad || !(square.x2 > square.x1))
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, Vec3{square.x1, square.y1, 0});
    // The width scales both axes, so the rectangle must be square. With {0, 10, 100, 110} the
    // quad's middle (0.5, 0.5) lands on (50, 60).
    GrTransformScale(GR_TRANSFORM_WORLD, square.x2 - square.x1);
    GrModelSetTransform(model->quad, 0);
}

void CompassModelRotate(CompassModel* model, Vec2 direction) {
    if (model->quad)
        CompassOrientTexture(model->quad, FACE_ROSE_TRANSFORM, direction);
}

void CompassModelAddContent(const CompassModel* model, const CompassContent& content) {
    if (model->quad)
        CompassContentAdd(content, 1, &model->quad, FACE_CONTENT_LAYER);
}
