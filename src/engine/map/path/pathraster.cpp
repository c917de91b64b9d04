// Implements PathRasterTileMap of pathbuild.h: the ground path map's trapezoids scanned into a
// byte-per-tile map, band by band of 96 units.
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/path/pathbuild.h"

namespace {

const float TILE = 96.0f;

}  // namespace

void PathRasterTileMap(const PathData* path, const Vec2& origin, const uint32_t dims[2], TArray<uint8_t>* tileMap) {
    ASSERT_MSG(path->staticData->map.Count(), "path.staticData->map.Count()");
    ASSERT_MSG(uint64_t(dims[0]) * dims[1] == tileMap->Count(), "tileMap");
    const PathMap& ground = path->staticData->map[0];
    for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
        const PathTrapezoid& t = ground.trapezoids[i];
        if (t.yTop == t.yBottom || !std::isfinite(t.xLeftTop) || !std::isfinite(t.xRightTop) ||
            !std::isfinite(t.xLeftBottom) || !std::isfinite(t.xRightBottom) || !std::isfinite(t.yTop) ||
            !std::isfinite(t.yBottom))
            continue;
        float height = t.yTop - t.yBottom;
        float leftStep = (t.xLeftBottom - t.xLeftTop) / height * TILE;
        float rightStep = (t.xRightBottom - t.xRightTop) / height * TILE;
        float u = t.xLeftTop - origin.x;
        float o = t.xRightTop - origin.x;
        float c = origin.y - t.yTop;
        float d = origin.y - t.yBottom;
        for (; c < d; c += TILE, u += leftStep, o += rightStep) {
            float row = std::floor(c / TILE);
            if (o < u || row < 0 || row >= float(dims[1]))
                continue;
            // Loaded trapezoids may lie partly off the map: only tiles inside it are written.
            float first = std::floor(u / TILE);
            float last = first + std::floor((o - u) / TILE);
            for (float column = std::fmax(first, 0); column <= last && column < float(dims[0]); ++column)
                (*tileMap)[uint32_t(row) * dims[0] + uint32_t(column)] = 0;
        }
    }
}
