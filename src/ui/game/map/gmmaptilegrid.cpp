// The tile grid of gmmaptilegrid.h.
#include "ui/game/map/gmmaptilegrid.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/gr/grgeoset.h"

namespace {

// Position and one texture-coordinate set.
const uint32_t TILE_VERTEX_FORMAT = 0x101;

// The layout must match TILE_VERTEX_FORMAT, because the vertices are handed over as raw memory.
struct TileVertex {
    float x, y, z;
    float u, v;
};

}  // namespace

HGrModel GmMapTileGridModelCreate(const GrRect& rect, uint32_t tilesX, uint32_t tilesY, uint32_t texelsX,
                                  uint32_t texelsY, bool overlap, const HGrMaterial* materials) {
    static const uint16_t QUAD_INDICES[6] = {0, 3, 2, 0, 1, 3};
    const float shared = overlap ? 1.0f : 0.0f;
    // The scale comes from the width alone and serves both axes, so the grid hangs down from
    // rect.y1 and rect.y0 is never read. tilesX and both texel counts must not be zero.
    const float unitsPerTexel = (rect.x1 - rect.x0) / float(tilesX * texelsX);
    // With overlap, tiles of 256 texels advance by 255, so the shared texels fall on the same
    // place.
    const float tileW = (float(texelsX) - shared) * unitsPerTexel, tileH = (float(texelsY) - shared) * unitsPerTexel;
    const float u0 = 0.5f / float(texelsX), u1 = 1 - u0, v0 = 0.5f / float(texelsY), v1 = 1 - v0;
    TArray<HGrGeometry> geosets;
    for (uint32_t r = 0; r < tilesY; ++r) {
        for (uint32_t c = 0; c < tilesX; ++c) {
            const float left = rect.x0 + float(c) * tileW, top = rect.y1 - float(r) * tileH;
            const TileVertex vertices[4] = {{left, top, 0, u0, v0},
                                            {left + tileW, top, 0, u1, v0},
                                            {left, top - tileH, 0, u0, v1},
                                            {left + tileW, top - tileH, 0, u1, v1}};
            // Parts are added row by row, which is what pairs each tile with its entry in
            // materials.
            geosets.Add(GrGeosetCreate(4, TILE_VERTEX_FORMAT, vertices, 6, QUAD_INDICES, 0));
        }
    }
    HGrModel model = GrModelCreate(geosets.Count(), geosets.Ptr(), materials, nullptr, nullptr);
    for (HGrGeometry geoset : geosets)
        HandleClose(geoset);
    return model;
}
