// Normal queries of terrainquery.h.
#include "engine/map/terrain/terrainquery.h"

#include "base/rtl/assertion.h"

#include <algorithm>

namespace {

// Up is negative z here, so this is the normal of flat ground and the answer for places off the
// terrain.
const Vec3 LEVEL{0, 0, -1};

// The vector must not be zero, as its length is inverted. Callers pass one with a fixed z part or
// test for zero first.
void NormalizeFast(Vec3* v) {
    MathScale3(v, *v, MathRsqrtFast(v->x * v->x + v->y * v->y + v->z * v->z));
}

// All four edges count as on the terrain. Passing this test also keeps the offsets below from
// being negative before they are floored to unsigned.
bool OnTerrain(const Terrain* terrain, float x, float y) {
    const MapRect& w = terrain->worldRect;
    return x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
}

}  // namespace

void TerrainQueryNormal(const Terrain* terrain, const Vec2& point, Vec3* normal) {
    ASSERT_CLIENT_TERRAIN(terrain);
    if (!OnTerrain(terrain, point.x, point.y)) {
        *normal = LEVEL;
        return;
    }
    // Points on the right and bottom edges belong to the last tile.
    const MapRect& w = terrain->worldRect;
    const float dx = point.x - w.x0, dy = w.y1 - point.y;
    const uint32_t c = std::min(terrain->dims[0] - 1, MathFloorToUnsigned(dx / XY_DIST));
    const uint32_t r = std::min(terrain->dims[1] - 1, MathFloorToUnsigned(dy / XY_DIST));
    const float fx = dx - XY_DIST * float(c), fy = dy - XY_DIST * float(r);
    const TerrainMapMgr* map = &terrain->mapMgr;
    const float h00 = TerrainMapHeight(map, c, r), h10 = TerrainMapHeight(map, c + 1, r);
    const float h01 = TerrainMapHeight(map, c, r + 1), h11 = TerrainMapHeight(map, c + 1, r + 1);
    // Beyond the diagonal the lower right half decides, otherwise the upper left one, which also
    // takes points on the diagonal itself. Each normal is (dz/dx, dz/dy, -1) times the squared
    // tile size. With h10 at -96 and h00 and h01 at 0, tiles of 96 give (-9216, 0, -9216), leaning
    // away from the rise.
    if (fx + fy > XY_DIST)
        *normal = {(h11 - h01) * XY_DIST, (h10 - h11) * XY_DIST, -XY_DIST * XY_DIST};
    else
        *normal = {(h10 - h00) * XY_DIST, (h00 - h01) * XY_DIST, -XY_DIST * XY_DIST};
    MathNormalize3(normal);
}

// Averages the normals of the vertices under the disc, each weighted by its closeness to the
// centre; discs too small or too near the edge for that use the single triangle at the centre.
void TerrainQueryDiscNormal(const Terrain* terrain, const TerrainDisc& disc, Vec3* normal) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(disc.radius >= 0, "circle.radius >= 0");
    const Vec2 centre{disc.x, disc.y};
    if (disc.radius < XY_DIST) {
        TerrainQueryNormal(terrain, centre, normal);
        return;
    }
    TerrainDiscArea area;
    if (!TerrainDiscRects(terrain, disc.x, disc.y, disc.radius, &area)) {
        *normal = LEVEL;
        return;
    }
    // Every vertex used has its four neighbours.
    const uint32_t c0 = std::max(area.c0, 1u), r0 = std::max(area.r0, 1u);
    const uint32_t c1 = std::min(area.c1, terrain->dims[0] - 1), r1 = std::min(area.r1, terrain->dims[1] - 1);
    if (c0 >= c1 || r0 >= r1) {
        TerrainQueryNormal(terrain, centre, normal);
        return;
    }
    const MapRect& w = terrain->worldRect;
    const TerrainMapMgr* map = &terrain->mapMgr;
    Vec3 sum{0, 0, 0};
    for (uint32_t r = r0; r < r1; ++r) {
        for (uint32_t c = c0; c < c1; ++c) {
            const float vx = w.x0 + XY_DIST * float(c) - disc.x, vy = w.y1 - XY_DIST * float(r) - disc.y;
            // Falls from 1 at the centre to 0 at the rim: with radius 192, a vertex 96 away weighs
            // 1 - 0.25 = 0.75.
            const float weight = 1 - (vx * vx + vy * vy) / (disc.radius * disc.radius);
            if (weight < 0)
                continue;
            // Differences across two tiles, hence the doubled z part. Normalizing before weighting
            // keeps steep vertices from counting more.
            Vec3 n{TerrainMapHeight(map, c + 1, r) - TerrainMapHeight(map, c - 1, r),
                   TerrainMapHeight(map, c, r - 1) - TerrainMapHeight(map, c, r + 1), -2 * XY_DIST};
            NormalizeFast(&n);
            MathScale3(&n, n, weight);
            MathAdd3(&sum, sum, n);
        }
    }
    // No vertex within the radius: the centre decides.
    if (sum.x == 0 && sum.y == 0 && sum.z == 0) {
        // Every summed normal has a negative z, so they cannot cancel out; a zero sum means that
        // no vertex had any weight.
        TerrainQueryNormal(terrain, centre, normal);
        return;
    }
    NormalizeFast(&sum);
    *normal = sum;
}
