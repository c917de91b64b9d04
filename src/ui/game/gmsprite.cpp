// The effect sprites of gmsprite.h.
#include "ui/game/gmsprite.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/assertion.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

// Builds models of textured quads, one vertex group to a quad, and places each group by its own
// transform. GmSpriteCreate joins geometry, texture and material into a model and gives up its own
// handles to them. The owner then calls GmSpritePlace for each part, which works through the
// shared world transform, and can take an opacity from GmSpriteFade, which is plain arithmetic.
const uint32_t SPRITE_TEX_OP = 4;
const uint32_t SPRITE_LAYER_FLAGS = 410;
// The material settings of the interface's own materials: flags 992, sort order 0.
const uint32_t SPRITE_MATERIAL_FLAGS = 992;
const uint32_t SPRITE_SORT = 0;
const uint32_t SPRITE_FVF = 0x103;  // position, group index, one texture set
const uint32_t SPRITE_MODEL_GROUP = 6;
// Sizes the local arrays in SpriteCreateQuads; GmSpriteCreate asserts the limit before they are
// filled.
const uint32_t SPRITE_MAX_PARTS = 16;

// The field order has to match SPRITE_FVF: position, group index, then one texture pair.
struct SpriteVertex {
    float x, y, z;
    int32_t group;
    float u, v;
};

HGrGeoset SpriteCreateQuads(uint32_t parts, const GmSpriteTexRect* texRects) {
    SpriteVertex vertices[4 * SPRITE_MAX_PARTS];
    uint16_t indices[6 * SPRITE_MAX_PARTS];
    uint32_t placements[SPRITE_MAX_PARTS];
    const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};
    for (uint32_t g = 0; g < parts; ++g) {
        const GmSpriteTexRect& r = texRects[g];
        SpriteVertex* v = &vertices[4 * g];
        int32_t group = int32_t(g);
        // The upper corners take t1 and the lower ones t0.
        v[0] = {-1, 1, 0, group, r.s0, r.t1};
        v[1] = {1, 1, 0, group, r.s1, r.t1};
        v[2] = {1, -1, 0, group, r.s1, r.t0};
        v[3] = {-1, -1, 0, group, r.s0, r.t0};
        // Each quad's indices are shifted past the vertices before it: quad 1 gets 4, 6, 5, 4, 7,
        // 6.
        for (uint32_t i = 0; i < 6; ++i)
            indices[6 * g + i] = uint16_t(4 * g + quad[i]);
        placements[g] = g;
    }
    return GrGeosetCreateGrouped(4 * parts, SPRITE_FVF, vertices, 6 * parts, indices, parts, nullptr, parts,
                                 placements, 0);
}

}  // namespace

HGrModel GmSpriteCreate(uint32_t parts, const GmSpriteTexRect* texRects, uint32_t artFile) {
    ASSERT(parts && parts <= SPRITE_MAX_PARTS);
    HGrGeoset geoset = SpriteCreateQuads(parts, texRects);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(artFile, name);
    HGrTexture texture = GrTextureCreateFromFile(name, 0);
    HGrMaterial material = GrMaterialCreate(1, &texture, &SPRITE_TEX_OP, &SPRITE_LAYER_FLAGS, nullptr, nullptr,
                                            SPRITE_MATERIAL_FLAGS, SPRITE_SORT);
    // Only the geometry and the material are required here. The handles below are closed on
    // failure too.
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model)
        GrModelSetGroup(model, SPRITE_MODEL_GROUP);
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    return model;
}

float GmSpriteFade(float progress, float band) {
    // `band` divides, so it must be above 0. With a band of 0.25, progress 0.125 gives 0.5, 0.5
    // gives 1 and 0.875 gives 0.5 again; the clamp holds progress past 1 at 0.
    float alpha = progress <= band       ? progress / band
                  : progress <= 1 - band ? 1
                                         : 1 - (progress - (1 - band)) / band;
    return std::clamp(alpha, 0.0f, 1.0f);
}

void GmSpritePlace(HGrModel model, uint32_t part, Vec2 centre, float scale, float angle) {
    // The world transform is shared, so it is reset first, and it keeps this part's values
    // afterwards. The axis pointing to negative z makes a positive angle turn clockwise.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, Vec3{scale, scale, scale}, Vec3{centre.x, centre.y, 0});
    GrTransformRotate(GR_TRANSFORM_WORLD, angle, Vec3{0, 0, -1});
    GrModelSetTransform(model, part);
}
