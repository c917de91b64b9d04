// Implements PathGetTileMap of path.h.
#include <cstring>

#include "base/rtl/assertion.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathbuild.h"

namespace {

const float TILE_SIZE = 96.0f;

}  // namespace

void PathGetTileMap(const PathData* path, const float rect[4], uint32_t tileDims[2], TArray<uint8_t>* tileMap) {
    ASSERT_MSG(tileDims, "tileDims");
    ASSERT_MSG(tileMap, "tileMap");
    tileDims[0] = MathRoundToUnsigned((rect[2] - rect[0]) / TILE_SIZE);
    tileDims[1] = MathRoundToUnsigned((rect[3] - rect[1]) / TILE_SIZE);
    tileMap->SetCount(tileDims[0] * tileDims[1]);
    if (tileMap->Count())
        std::memset(tileMap->Ptr(), 1, tileMap->Count());
    // The default map has no path maps: nothing is walkable ground.
    if (path->staticData->map.Count())
        PathRasterTileMap(path, {rect[0], rect[3]}, tileDims, tileMap);
}
