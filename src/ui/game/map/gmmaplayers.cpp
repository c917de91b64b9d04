// The parchment and satellite layers of gmmapviewint.h.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constmission.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "ui/game/map/gmmapexplored.h"
#include "ui/game/map/gmmaptilegrid.h"
#include "ui/game/map/gmmapviewint.h"

namespace {

// One explored cell is one block of satellite texels.
const uint32_t DXT_BLOCK_SIZE = 4;
const uint32_t PARCHMENT_TEXTURE_FLAGS = 48;
const uint32_t SATELLITE_FILE_FLAGS = 2;
const uint32_t SATELLITE_TILE_FLAGS = GR_TEXTURE_FORCE_MIP_LEVELS | GR_TEXTURE_ENABLE_MODIFICATION | 0x30;
const uint32_t ALPHA_TEXTURE_FLAGS = 50;
const uint32_t PARCHMENT_BLACK = 0xFF000000;

HGrMaterial TileMaterialCreate(HGrTexture texture) {
    const uint32_t texOp = 7, layerFlags = 410;
    return GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, 992, 0);
}

// The whole world in model coordinates: y is negated, so the map's top edge is 0 and its bottom
// edge the negative height.
GrRect WorldRect(const GmMapView* view) {
    return {0, -float(view->chunkCY * GM_MAP_CHUNK_UNITS), float(view->chunkCX * GM_MAP_CHUNK_UNITS), 0};
}

// Rounds up to a power of two: 8 stays 8, while 5 has its highest bit at position 2 and gives 1 <<
// 3 = 8. Callers pass at least 1, as empty overlaps are skipped before.
uint32_t NextPow2(uint32_t value) {
    return MathIsPow2(value) ? value : 1u << (MathHighBitPos(value) + 1);
}

// The satellite image's texels are explored cells only while both grids are as wide.
bool ExploredGridFits(const GmMapView* view) {
    // Compared in 64 bits so that large grids cannot wrap. Two tiles of 512 texels fit a grid of
    // 256 cells, as 256 * 4 = 1024.
    return uint64_t(view->satelliteCX) * view->tileSize == uint64_t(CharCliMapGetDims()->x) * DXT_BLOCK_SIZE;
}

// Writes the explored alpha of the `dims` texels from satellite texel `origin` into tile (tx, ty).
void UpdateTileTexels(GmMapView* view, uint32_t tx, uint32_t ty, Coord2u origin, Coord2u dims, bool fits) {
    // The alpha is built in a temporary texture and copied over the tile with its colours
    // preserved, so the picture below survives. `origin` must lie on a block boundary, or the
    // divisions would pick the wrong cell.
    ImgLevels image = GrImageAlloc(GR_FORMAT_DXT3, dims, 1, nullptr);
    GmMapExploredFillDxt3(image[0], origin.x / DXT_BLOCK_SIZE, origin.y / DXT_BLOCK_SIZE, dims.x / DXT_BLOCK_SIZE,
                          dims.y / DXT_BLOCK_SIZE, fits);
    HGrTexture alpha = GrTextureCreate(image, GR_FORMAT_DXT3, dims, 1, ALPHA_TEXTURE_FLAGS);
    // From the satellite image to the tile's own texels: with tiles of 256, origin 320 in tile 1
    // becomes 64.
    const Coord2u at = {origin.x - tx * view->tileSize, origin.y - ty * view->tileSize};
    GrTextureCopy(view->satelliteTiles[ty * view->satelliteCX + tx], at, alpha, GR_BLT_PRESERVE_DEST_RGB);
    HandleClose(alpha);
    GrImageFree(image);
}

}  // namespace

void GmMapViewBuildParchment(GmMapView* view) {
    const ConstWorld* record = ConstWorldGet(view->world);
    TArray<HGrMaterial> materials;
    for (uint32_t y = 0; y < view->parchmentCY; ++y) {
        for (uint32_t x = 0; x < view->parchmentCX; ++x) {
            const wchar_t* name = ConstWorldMapGetParchmentFile(view->world, ConstTile{x, y});
            // A tile without a file becomes solid black instead of being skipped, because the grid
            // model takes one material per tile, row by row.
            HGrTexture texture =
                name ? GrTextureCreateFromFile(name, PARCHMENT_TEXTURE_FLAGS) : GrTextureCreateSolid(PARCHMENT_BLACK);
            materials.Add(TileMaterialCreate(texture));
            HandleClose(texture);
        }
    }
    view->parchmentModel = GmMapTileGridModelCreate(WorldRect(view), view->parchmentCX, view->parchmentCY,
                                                    record->tileSize, record->tileSize, true, materials.Ptr());
    // Closed only after the model has been built from them.
    for (HGrMaterial material : materials)
        HandleCloseSafe(material);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(view->parchmentModel, 0);
}

// Unlike the parchment's, these textures stay in `satelliteTiles`, because their alpha is
// rewritten whenever the explored area changes. Each tile is an empty modifiable texture into
// which the file's picture is copied.
void GmMapViewBuildSatellite(GmMapView* view) {
    view->satelliteTiles.SetCount(view->satelliteCX * view->satelliteCY);
    TArray<HGrMaterial> materials;
    const Coord2u dims = {view->tileSize, view->tileSize};
    for (uint32_t y = 0; y < view->satelliteCY; ++y) {
        for (uint32_t x = 0; x < view->satelliteCX; ++x) {
            HGrTexture tile = GrTextureCreateEmpty(GR_FORMAT_DXT3, dims, 1, SATELLITE_TILE_FLAGS);
            // Without a file the tile gets no picture but still keeps its place in the grid and
            // its explored alpha.
            if (const wchar_t* name = ConstWorldMapGetSatelliteFile(view->world, ConstTile{x, y})) {
                HGrTexture picture = GrTextureCreateFromFile(name, SATELLITE_FILE_FLAGS);
                GrTextureCopy(tile, Coord2u{0, 0}, picture, 0);
                HandleClose(picture);
            }
            view->satelliteTiles[y * view->satelliteCX + x] = tile;
            materials.Add(TileMaterialCreate(tile));
        }
    }
    // Needs every tile in place, since it writes the alpha of the whole image into them.
    GmMapViewUpdateExploredTexels(view, 0, 0, view->satelliteCX * view->tileSize, view->satelliteCY * view->tileSize);
    view->satelliteModel = GmMapTileGridModelCreate(WorldRect(view), view->satelliteCX, view->satelliteCY,
                                                    view->tileSize, view->tileSize, false, materials.Ptr());
    for (HGrMaterial material : materials)
        HandleCloseSafe(material);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(view->satelliteModel, 0);
}

// Refreshes the texels from (x0, y0) up to but not including (x1, y1), split at tile borders. With
// tiles of 256, x from 250 to 270 starts at 248 and gives 8 texels in tile 0 and 14, widened to
// 16, in tile 1.
void GmMapViewUpdateExploredTexels(GmMapView* view, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const uint32_t ts = view->tileSize;
    const uint32_t imageW = view->satelliteCX * ts, imageH = view->satelliteCY * ts;
    const bool fits = ExploredGridFits(view);
    // Only the start is rounded down to a block; the widening to a power of two of at least 4
    // takes care of the end.
    x0 -= x0 % DXT_BLOCK_SIZE;
    y0 -= y0 % DXT_BLOCK_SIZE;
    for (uint32_t ty = 0; ty < view->satelliteCY; ++ty) {
        for (uint32_t tx = 0; tx < view->satelliteCX; ++tx) {
            const uint32_t ix0 = std::max(x0, tx * ts), iy0 = std::max(y0, ty * ts);
            const uint32_t ix1 = std::min(x1, tx * ts + ts), iy1 = std::min(y1, ty * ts + ts);
            // Tested before the subtractions below, which are unsigned and would wrap for a tile
            // outside the rectangle.
            if (ix1 <= ix0 || iy1 <= iy0)
                continue;
            ASSERT_MSG(ix0 % DXT_BLOCK_SIZE == 0, "updateRect.x0 % DXT_BLOCK_SIZE == 0");
            ASSERT_MSG(iy0 % DXT_BLOCK_SIZE == 0, "updateRect.y0 % DXT_BLOCK_SIZE == 0");
            // Textures are made in powers of two; a wider image covers more blocks than asked for,
            // kept inside the satellite image.
            const Coord2u dims = {std::max(std::min(NextPow2(ix1 - ix0), ts), DXT_BLOCK_SIZE),
                                  std::max(std::min(NextPow2(iy1 - iy0), ts), DXT_BLOCK_SIZE)};
            Coord2u origin = {ix0, iy0};
            // Moves a widened piece back from the edge: in an image 512 wide, 500..512 widens to
            // 16 texels and starts at 496. The result is still a multiple of 4.
            if (origin.x + dims.x > imageW)
                origin.x = imageW - dims.x;
            if (origin.y + dims.y > imageH)
                origin.y = imageH - dims.y;
            UpdateTileTexels(view, tx, ty, origin, dims, fits);
        }
    }
}
