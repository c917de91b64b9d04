// Points on and off the terrain, its edges included.
#include "engine/map/terrain/terraintile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks TerrainPointToTile on one terrain with points inside it, just beyond its edges, and with
// NaN or infinite coordinates.
const MapRect TILE_TEST_RECT = {-3072, 0, 3072, 3072};

}  // namespace

// Offsets of 47 and 49 bracket half a tile, 48 units: the first still counts as terrain, the
// second does not.
TEST(TerrainTile, PointsWithinHalfATileOfTheGridLieOnTheTerrain) {
    Terrain* terrain = TerrainNew(TILE_TEST_RECT, 0);
    const struct {
        Vec2 point;
        uint32_t onTerrain;
    } cases[] = {
        {{0, 1500}, 1},       {{-3072, 3072}, 1},  {{-3072 - 47, 1500}, 1}, {{-3072 - 49, 1500}, 0},
        {{3072 + 47, 10}, 1}, {{3072 + 49, 10}, 0}, {{0, -49}, 0},           {{0, 3072 + 49}, 0},
        {{NAN, 10}, 0},       {{10, INFINITY}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.onTerrain, TerrainPointToTile(terrain, c.point) != 0) << c.point.x << ", " << c.point.y;
    TerrainDestroy(terrain);
}
