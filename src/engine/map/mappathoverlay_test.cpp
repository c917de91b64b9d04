// The path overlay: tile grids resampled into the overlay image as numpy's exact area shares say,
// and the overlay switched on maps with and without path maps.
#include "engine/map/mappathoverlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/gr/grtestddi_test.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/linux.h"

namespace {

// Splits each tile into W x H parts so that every texel is a whole block of w x h parts.
const char PATH_OVERLAY_NUMPY[] = R"(
import sys, numpy as np
w, h, W, H = map(int, sys.argv[1:5])
src = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8).reshape(h, w).astype(np.int64)
if (w, h) == (W, H):
    out = np.where(src != 0, 0x7800, 0)
else:
    parts = np.repeat(np.repeat(src, H, axis=0), W, axis=1).reshape(H, h, W, w).sum(axis=(1, 3))
    value = (w * h // 2 + 256 * parts) // (w * h)
    out = ((value * 15 + 128) >> 8) << 11
sys.stdout.buffer.write(out.astype('<u2').tobytes())
)";

// Checks the resampler against an independent numpy calculation, and drives both toggles on a live
// map over a test graphics device. The resampling test needs neither device nor map, so it does
// without this fixture. The fixture's tests set the map's rectangle by hand, try the toggles on
// the path data the map starts with, then replace `map->path` with an imported square and try
// again. They do not free the imported data themselves once the map holds it.
class MapPathOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        MapCreate(L"(null)", nullptr, 0);
    }
    void TearDown() override {
        // The map goes first, while the handle to the device it was created under is still open.
        MapDestroy();
        HandleClose(m_device);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

}  // namespace

TEST(MapPathOverlay, ResamplingMatchesNumpysAreaShares) {
    struct {
        uint32_t src[2];
        // The sizes cover sides that grow by different amounts, a single tile spread over 16
        // texels, and 32 x 32 into itself, which takes the equal-size branch instead of the area
        // sums.
        uint32_t dst[2];
    } const cases[] = {{{3, 5}, {4, 8}},    {{5, 3}, {8, 4}},     {{7, 7}, {8, 8}},    {{1, 1}, {4, 4}},
                       {{13, 6}, {16, 16}}, {{32, 32}, {32, 32}}, {{33, 20}, {64, 64}}};
    // A fixed seed gives the same grids on every run, so a mismatch can be reproduced.
    std::mt19937 random(1104);
    for (const auto& c : cases) {
        std::string tiles(size_t(c.src[0]) * c.src[1], '\0');
        // Tiles are 0 or 1, about two in three of them 1.
        for (char& tile : tiles)
            tile = char(random() % 3 != 0);
        LinuxResult numpy =
            LinuxRun({"python3", "python3-numpy"},
                     "python3 -c " + LinuxQuote(PATH_OVERLAY_NUMPY) + " " + std::to_string(c.src[0]) + " " +
                         std::to_string(c.src[1]) + " " + std::to_string(c.dst[0]) + " " + std::to_string(c.dst[1]),
                     tiles);
        ASSERT_EQ(0, numpy.exitCode) << numpy.err;
        std::vector<uint16_t> ours(size_t(c.dst[0]) * c.dst[1]);
        MapResampleTileMap(c.src, reinterpret_cast<const uint8_t*>(tiles.data()), c.dst, ours.data());
        // Two bytes per texel; checked before the memcpy below, which copies as many bytes as
        // numpy wrote into a buffer sized from `ours`.
        ASSERT_EQ(numpy.out.size(), ours.size() * 2);
        std::vector<uint16_t> theirs(ours.size());
        std::memcpy(theirs.data(), numpy.out.data(), numpy.out.size());
        EXPECT_EQ(theirs, ours) << c.src[0] << "x" << c.src[1] << " into " << c.dst[0] << "x" << c.dst[1];
    }
}

TEST_F(MapPathOverlayTest, TheTileMapMarksGroundWithoutAPathAndTheOverlayToggles) {
    Map* map = MapGetCurrent();
    // 3072 units over the 32 tiles asserted below makes each tile 96 units wide.
    map->params.rect = {0, 0, 3072, 3072};
    uint32_t dims[2] = {0, 0};
    TArray<uint8_t> tiles;
    // The default map has no path maps: no tile has a path, and the overlay still shows.
    PathGetTileMap(map->path, &map->params.rect.x0, dims, &tiles);
    ASSERT_EQ(dims[0], 32u);
    ASSERT_EQ(dims[1], 32u);
    for (uint8_t tile : tiles)
        EXPECT_EQ(tile, 1);
    MapTogglePathOverlay();
    EXPECT_EQ(map->pathOverlayShown, 1u);
    MapTogglePathOverlay();
    EXPECT_EQ(map->pathOverlayShown, 0u);

    // The holed square (0, 0)-(300, 300) lies in the bottom-left tiles; rows count from the top.
    PathData* path = PathTestImport(PathTestChunk({PathTestHoledSquare()}, {0}));
    ASSERT_NE(path, nullptr);
    // The old path data is destroyed before its pointer is overwritten, as the map's pointer is
    // the one used to reach it.
    PathDestroy(map->path);
    map->path = path;
    PathGetTileMap(map->path, &map->params.rect.x0, dims, &tiles);
    // The index is row * 32 + column, and 0 means a path covers the tile. Row 31 is y 0 to 96, and
    // row 29 with column 2 is 192 to 288 on both axes, inside the 300-unit square.
    EXPECT_EQ(tiles[31 * 32 + 0], 0);
    EXPECT_EQ(tiles[29 * 32 + 2], 0);
    // Column 4 starts at x = 384 and row 27 at y = 384, both past the square's edge at 300, so
    // these tiles count as without a path.
    EXPECT_EQ(tiles[31 * 32 + 4], 1);
    EXPECT_EQ(tiles[27 * 32 + 0], 1);
    EXPECT_EQ(tiles[0], 1);
    MapTogglePathOverlay();
    EXPECT_EQ(map->pathOverlayShown, 1u);
    MapTogglePathOverlay();
}

TEST_F(MapPathOverlayTest, ThePathOutlineShowsOnlyWithPathMapsAndTogglesOff) {
    Map* map = MapGetCurrent();
    map->params.rect = {0, 0, 3072, 3072};
    MapTogglePathDebug(0xFFFF0000);
    // With no path maps there is nothing to outline, so the toggle must leave no model behind.
    EXPECT_EQ(map->path->debugModel, nullptr);

    PathData* path = PathTestImport(PathTestChunk({PathTestHoledSquare()}, {0}));
    ASSERT_NE(path, nullptr);
    PathDestroy(map->path);
    map->path = path;
    MapTogglePathDebug(0xFFFF0000);
    // Kept to prove further down that a second show reuses this model instead of making another.
    HHandle shown = map->path->debugModel;
    ASSERT_NE(shown, nullptr);
    TArray<HHandle> models;
    PathCollectRenderModels(map->path, &models);
    ASSERT_EQ(models.Count(), 1u);
    EXPECT_EQ(models[0], shown);
    // Showing it again changes the colour of the same model.
    PathShowDebug(map->path, true, 0xFF00FF00, [](const PathPosition&) { return 0.0f; });
    EXPECT_EQ(map->path->debugModel, shown);
    // The model is shown now, so this call hides it, whatever colour it passes.
    MapTogglePathDebug(0xFFFF0000);
    EXPECT_EQ(map->path->debugModel, nullptr);
    // Emptied by hand, so that the count of 0 below cannot be confused with the entry left from
    // the first collection.
    models.SetCount(0);
    PathCollectRenderModels(map->path, &models);
    EXPECT_EQ(models.Count(), 0u);
}
