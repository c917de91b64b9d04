// The edge mask of gmmapview.h: a frame that hides everything between the map's bounds and the
// extent drawn, its inner edge a band fading from hidden to clear.
#include <cmath>

#include "base/rtl/handle.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmapview.h"

namespace {

// Both sides of the square texture. Brightness changes by row alone, so the columns are equal
// copies.
const uint32_t MASK_TEXELS = 32;
const uint32_t MASK_TEXTURE_FLAGS = 32;
// Texture row 0 is fully hidden (255), row 31 clear (0); coordinates sample the rows' centres.
const float MASK_LO = 0.5f / MASK_TEXELS;
const float MASK_HI = 31.5f / MASK_TEXELS;
// Position and one texture-coordinate set.
const uint32_t MASK_VERTEX_FORMAT = 0x101;
const uint32_t MASK_VERTICES = 16;
const uint32_t MASK_INDICES = 48;

struct MaskVertex {
    float x, y, z;
    float u, v;
};

// Builds the fade ramp on the CPU and uploads it. The integer division gives whole steps, so row
// 15 holds 255 - 3825 / 31 = 132. The system-memory image is freed once the texture has been made
// from it.
HGrTexture MaskTextureCreate() {
    const Coord2u dims = {MASK_TEXELS, MASK_TEXELS};
    ImgLevels image = GrImageAlloc(GR_FORMAT_L8, dims, 1, nullptr);
    for (uint32_t i = 0; i < MASK_TEXELS; ++i) {
        for (uint32_t j = 0; j < MASK_TEXELS; ++j)
            image[0][i * MASK_TEXELS + j] = uint8_t(255 - 255 * i / (MASK_TEXELS - 1));
    }
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_L8, dims, 1, MASK_TEXTURE_FLAGS);
    GrImageFree(image);
    return texture;
}

// Lays out 16 corners: 0 to 11 on the inset rectangle and its bands, 12 to 15 on the extent. Since
// u equals v at each corner, LO means hidden and HI clear. With bounds.x0 = 0, inset 2 and band
// 10, the left band fades from hidden at x = 2 to clear at x = 12. The frame triangles use LO
// corners alone and stay fully hidden. The extent has to enclose the inset rectangle, or the frame
// folds inwards. Neighbouring bands both cover the corner squares.
HGrGeoset MaskGeosetCreate(const GmMapModelRect& bounds, const GmMapModelRect& e, float inset, float band) {
    const float r0 = bounds.x0 + inset, r1 = bounds.y0 + inset, r2 = bounds.x1 - inset, r3 = bounds.y1 - inset;
    const float d = band, lo = MASK_LO, hi = MASK_HI;
    const MaskVertex vertices[MASK_VERTICES] = {
        {r0, r3, 0, lo, lo},     {r0 + d, r3, 0, hi, hi}, {r0, r1, 0, lo, lo},     {r0 + d, r1, 0, hi, hi},
        {r2 - d, r3, 0, hi, hi}, {r2, r3, 0, lo, lo},     {r2 - d, r1, 0, hi, hi}, {r2, r1, 0, lo, lo},
        {r0, r3 - d, 0, hi, hi}, {r2, r3 - d, 0, hi, hi}, {r0, r1 + d, 0, hi, hi}, {r2, r1 + d, 0, hi, hi},
        {e.x0, e.y1, 0, lo, lo}, {e.x1, e.y1, 0, lo, lo}, {e.x0, e.y0, 0, lo, lo}, {e.x1, e.y0, 0, lo, lo},
    };
    // Four fading bands inside the inset rectangle, then the frame out to the extent.
    static const uint16_t INDICES[MASK_INDICES] = {0,  1, 3, 0,  3, 2,  4,  5,  7, 4,  7, 6, 0, 5, 9,  0,
                                                   9,  8, 10, 11, 7, 10, 7, 2, 12, 0, 2, 12, 2, 14, 13, 15,
                                                   5,  5, 15, 7,  12, 13, 5, 12, 5, 0, 14, 2, 15, 2, 7, 15};
    return GrGeosetCreate(MASK_VERTICES, MASK_VERTEX_FORMAT, vertices, MASK_INDICES, INDICES, 0);
}

}  // namespace

HGrModel GmMapEdgeMaskCreate(const GmMapModelRect& bounds, const GmMapModelRect& extent, float inset, float band) {
    HGrTexture texture = MaskTextureCreate();
    const uint32_t texOp = 15, layerFlags = 154;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, 992, 15);
    HGrGeoset geoset = MaskGeosetCreate(bounds, extent, inset, band);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    // The model is the one handle passed to the caller; the three handles used to build it are
    // closed here.
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    // The vertices already carry the coordinates of the rectangles passed in, so the model gets no
    // further placement. The world transform stays at identity afterwards.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    return model;
}

void GmMapEdgeMaskUpdate(HGrModel model, const GmMapModelRect& bounds, const GmMapModelRect& extent, float inset,
                         float band) {
    // Swaps geoset 0, the single one the model was created with, and keeps its material and ramp
    // texture. A changed band therefore needs no new texture.
    HGrGeoset geoset = MaskGeosetCreate(bounds, extent, inset, band);
    GrModelSetGeometry(model, 0, geoset);
    HandleCloseSafe(geoset);
}
