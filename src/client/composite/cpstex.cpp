/*
 * Creates the empty textures a composite is painted into and copies component textures into their
 * rectangles. CompositeBlitRects first asks CompositeBltServed whether the destination format
 * takes the flags, then fetches the rectangles and uses CompositeBoundingBox to find the corner
 * that the source texture's origin stands for. The refusal table is shared by all callers and is
 * not reset here, so a repeated refusal stays silent.
 */
#include "client/composite/cpstex.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/const/constskill.h"

namespace {

const uint32_t TEXTURE_HALF_RESOLUTION = 8;
const uint32_t BLT_FLAG_COMBINATIONS = 8;

// The refused blits already logged, by format and flags.
bool s_refusedLogged[GR_FORMATS][BLT_FLAG_COMBINATIONS];

}  // namespace

ConstCompositeRect CompositeBoundingBox(const ConstCompositeRect* rects, uint32_t count, ConstCompositeDims dims) {
    // Starts inside out so that the first rectangle within the dimensions replaces all four
    // values. With no rectangles it stays inside out, which CompositeBlitRects tolerates because
    // its loop then does not run.
    ConstCompositeRect box = {dims.width, dims.height, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        box.x0 = std::min(box.x0, rects[i].x0);
        box.y0 = std::min(box.y0, rects[i].y0);
        box.x1 = std::max(box.x1, rects[i].x1);
        box.y1 = std::max(box.y1, rects[i].y1);
    }
    return box;
}

bool CompositeBltServed(uint32_t destFormat, uint32_t bltFlags) {
    ASSERT(destFormat < GR_FORMATS);
    // Both asserts bound the indices into s_refusedLogged.
    ASSERT(bltFlags < BLT_FLAG_COMBINATIONS);
    if (ImgBltCanConvert(destFormat, GR_FORMAT_ARGB8888, bltFlags, true))
        return true;
    if (!s_refusedLogged[destFormat][bltFlags]) {
        s_refusedLogged[destFormat][bltFlags] = true;
        LogMsg(2, "Composite: no blit into format %u with blt flags %u; left out", destFormat, bltFlags);
    }
    return false;
}

HGrTexture CompositeCreateBlitTexture(uint32_t blitId, uint32_t resolution, uint32_t textureFlags) {
    ASSERT_MSG(resolution < COMPOSITE_RESOLUTIONS, "resolution < arrsize(COMPOSITE_RESOLUTION_DIVISOR)");
    ConstCompositeDims size = ConstCompositeGetDims(blitId);
    Coord2u dims(size.width / COMPOSITE_RESOLUTION_DIVISOR[resolution], size.height / COMPOSITE_RESOLUTION_DIVISOR[resolution]);
    if (resolution == 1)
        textureFlags |= TEXTURE_HALF_RESOLUTION;
    return GrTextureCreateEmpty(ConstCompositeGetFormat(blitId), dims, 0, textureFlags);
}

void CompositeBlitRects(HGrTexture blitTexture, HGrTexture texture, uint32_t profession, uint32_t sex,
                        uint32_t blitId, uint32_t component, uint32_t resolution, uint32_t bltFlags) {
    ASSERT(blitId < COMPOSITE_BLIT_IDS);
    ASSERT(component < COMPOSITE_COMPONENTS);
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT_MSG(resolution < COMPOSITE_RESOLUTIONS, "resolution < arrsize(COMPOSITE_RESOLUTION_DIVISOR)");
    if (!CompositeBltServed(ConstCompositeGetFormat(blitId), bltFlags))
        return;
    uint32_t count = 0;
    const ConstCompositeRect* rects = ConstCompositeGetBlitInfo(profession, sex, blitId, component, &count);
    ConstCompositeRect box = CompositeBoundingBox(rects, count, ConstCompositeGetDims(blitId));
    uint32_t s = COMPOSITE_RESOLUTION_DIVISOR[resolution];
    // The origin is divided before it is subtracted, so source and destination round alike. With s
    // = 2, box.x0 = 5 and r.x0 = 8, the destination starts at 4 and the source at 4 - 2 = 2,
    // whereas (8 - 5) / 2 would give 1.
    uint32_t originX = box.x0 / s;
    uint32_t originY = box.y0 / s;
    for (uint32_t i = 0; i < count; ++i) {
        const ConstCompositeRect& r = rects[i];
        ImgRect source = {r.x0 / s - originX, r.y0 / s - originY, r.x1 / s - originX, r.y1 / s - originY};
        GrTextureBlt(blitTexture, Coord2u(r.x0 / s, r.y0 / s), texture, source, 0, bltFlags);
    }
}
