// Implements PathRasterTileMap of pathbuild.h: the ground path map's trapezoids scanned into a
// byte-per-tile map, band by band of 96 units.
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/path/pathbuild.h"

namespace {

const float RASTER_TILE = 96.0f;

// The x of the side from (xTop, yTop) to (xBottom, yBottom) at height y between them.
float SideX(float xTop, float xBottom, const PathTrapezoid& t, float y) {
    if (y >= t.yTop)
        return xTop;
    if (y <= t.yBottom)
        return xBottom;
    return xTop + (xBottom - xTop) * ((t.yTop - y) / (t.yTop - t.yBottom));
}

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
        // Loaded trapezoids may reach far beyond the map, where bands of 96 units would take
        // without end (or never advance, once 96 vanishes against the coordinates): only what lies
        // within a band of the tile rows is scanned. Trapezoids of the map itself are unchanged.
        const float top = std::fmin(t.yTop, origin.y + RASTER_TILE);
        const float bottom = std::fmax(t.yBottom, origin.y - float(dims[1]) * RASTER_TILE - RASTER_TILE);
        if (!(top > bottom))
            continue;
        const float xLeftTop = SideX(t.xLeftTop, t.xLeftBottom, t, top);
        const float xRightTop = SideX(t.xRightTop, t.xRightBottom, t, top);
        const float xLeftBottom = SideX(t.xLeftTop, t.xLeftBottom, t, bottom);
        const float xRightBottom = SideX(t.xRightTop, t.xRightBottom, t, bottom);
        float height = top - bottom;
        float leftStep = (xLeftBottom - xLeftTop) / height * RASTER_TILE;
        float rightStep = (xRightBottom - xRightTop) / height * RASTER_TILE;
        float u = xLeftTop - origin.x;
        float o = xRightTop - origin.x;
        float c = origin.y - top;
        float d = origin.y - bottom;
        for (; c < d; c += RASTER_TILE, u += leftStep, o += rightStep) {
            float row = std::floor(c / RASTER_TILE);
            if (o < u || row < 0 || row >= float(dims[1]))
                continue;
            // Loaded trapezoids may lie partly off the map: only tiles inside it are written.
            float first = std::floor(u / RASTER_TILE);
            float last = first + std::floor((o - u) / RASTER_TILE);
            for (float column = std::fmax(first, 0); column <= last && column < float(dims[0]); ++column)
                (*tileMap)[uint32_t(row) * dims[0] + uint32_t(column)] = 0;
        }
    }
}
