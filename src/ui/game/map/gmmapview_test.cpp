// The world map view: the explored alpha it writes (decoded by libsquish), the chunks it streams,
// fades and drops, and drawing at every detail amount; art that does not decode.
#include "ui/game/map/gmmapview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "testkit/gameclock.h"
#include "testkit/linux.h"
#include "ui/game/map/gmmapexplored.h"
#include "ui/game/map/gmmapview_test.h"
#include "ui/uipixels_test.h"

namespace {

// The alphas (0..255) of a DXT3 picture `blocksX` x `blocksY` blocks, as libsquish decodes it; rows
// from the top.
std::vector<uint32_t> DecodeAlphas(const std::vector<uint8_t>& blocks, uint32_t blocksX, uint32_t blocksY) {
    const std::string w = std::to_string(blocksX * 4), h = std::to_string(blocksY * 4);
    LinuxResult decoded = LinuxRun({"python3", "libsquish-dev"},
                                   "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/imgref/squish.py") +
                                       " decompress dxt3 " + w + " " + h,
                                   std::string(blocks.begin(), blocks.end()));
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    std::vector<uint32_t> alphas;
    for (size_t i = 3; i < decoded.out.size(); i += 4)
        alphas.push_back(uint8_t(decoded.out[i]));
    return alphas;
}

class GmMapExploredTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock.emplace();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
    }
    void TearDown() override {
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_clock.reset();
    }
    // The alphas of the blocks of cells (x0..x0+blocks-1, y) decoded, row by row of texels.
    static std::vector<uint32_t> RowAlphas(uint32_t x0, uint32_t y, uint32_t blocks, bool fits = true) {
        std::vector<uint8_t> image(blocks * GM_MAP_DXT3_BLOCK_BYTES);
        GmMapExploredFillDxt3(image.data(), x0, y, blocks, 1, fits);
        return DecodeAlphas(image, blocks, 1);
    }

private:
    std::optional<CTestGameClock> m_clock;
};

// A lone explored cell shows at 3/15 (51); its right neighbour fades 51, 34, 17, 0 along every
// row; a cell ringed by explored cells is opaque, one far from any is transparent.
TEST_F(GmMapExploredTest, AlphaFollowsTheExploredNeighbourhood) {
    std::set<std::pair<uint32_t, uint32_t>> cells = {{5, 5}};
    for (uint32_t y = 4; y <= 6; ++y) {
        for (uint32_t x = 19; x <= 21; ++x)
            cells.insert({x, y});
    }
    ExploreCells(32, 16, cells);
    const std::vector<uint32_t> lone = RowAlphas(5, 5, 2);
    ASSERT_EQ(lone.size(), 4u * 8u);
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(lone[row * 8 + x], 51u) << row << "," << x;
        const uint32_t fade[4] = {51, 34, 17, 0};
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(lone[row * 8 + 4 + x], fade[x]) << row << "," << x;
    }
    for (uint32_t alpha : RowAlphas(20, 5, 1))
        EXPECT_EQ(alpha, 255u);
    for (uint32_t alpha : RowAlphas(12, 10, 1))
        EXPECT_EQ(alpha, 0u);
    // A picture wider or narrower than the grid shows nothing explored.
    for (uint32_t alpha : RowAlphas(20, 5, 1, false))
        EXPECT_EQ(alpha, 0u);
}

TEST_F(GmMapExploredTest, BeforeTheExploredMapArrivesNothingIsExplored) {
    for (uint32_t alpha : RowAlphas(0, 0, 4))
        EXPECT_EQ(alpha, 0u);
    EXPECT_EQ(GmMapExploredMask(0, 0), 0u);
}

TEST_F(GmMapExploredTest, CornersShareTheCellsThatMeetThere) {
    const struct {
        uint32_t mask;
        GmMapExploredCorners corners;
    } cases[] = {
        {0x010, {0.25f, 0.25f, 0.25f, 0.25f}},
        {0x1FF, {1, 1, 1, 1}},
        {0x008, {0.25f, 0, 0.25f, 0}},
        {0x001, {0.25f, 0, 0, 0}},
        {0x100, {0, 0, 0, 0.25f}},
        {0x01B, {1, 0.5f, 0.5f, 0.25f}},
    };
    for (const auto& c : cases) {
        const GmMapExploredCorners got = GmMapExploredCornersOf(c.mask);
        EXPECT_FLOAT_EQ(got.topLeft, c.corners.topLeft) << c.mask;
        EXPECT_FLOAT_EQ(got.topRight, c.corners.topRight) << c.mask;
        EXPECT_FLOAT_EQ(got.bottomLeft, c.corners.bottomLeft) << c.mask;
        EXPECT_FLOAT_EQ(got.bottomRight, c.corners.bottomRight) << c.mask;
    }
}

// The streamed grid is one chunk wider and taller than the rectangle; chunks load one a frame,
// fade in over a quarter second and are dropped 10 seconds after they left the rectangle.
TEST_F(GmMapViewTest, ChunksStreamInOneAFrameFadeInAndExpire) {
    const std::string art = ChunkArt();
    UiPixelPutArchiveFile(ChunkFileId(0, 0), art);
    UiPixelPutArchiveFile(ChunkFileId(1, 0), art);
    Open();
    GmMapViewSetTransparency(&m_view, 1.0f);
    GmMapViewSetStreamRect(&m_view, 0, 0, 1000, 600);
    EXPECT_EQ(m_view.visibleChunksX, 3u);
    EXPECT_EQ(m_view.visibleChunksY, 3u);
    WaitForReads();
    Frame(0, 0, 1000, 600, 0.1f);
    const bool firstLoaded = Chunk(0, 0)->model != nullptr;
    EXPECT_NE(firstLoaded, Chunk(1, 0)->model != nullptr) << "one chunk a frame";
    GmMapChunk* first = firstLoaded ? Chunk(0, 0) : Chunk(1, 0);
    EXPECT_FLOAT_EQ(first->fadeTime, 0.15f);
    Frame(0, 0, 1000, 600, 0.1f);
    EXPECT_TRUE(Chunk(0, 0)->model && Chunk(1, 0)->model);
    EXPECT_FLOAT_EQ(first->fadeTime, 0.05f);
    // A chunk without art has a node but never a model.
    ASSERT_TRUE(Chunk(2, 2));
    EXPECT_FALSE(Chunk(2, 2)->file);
    EXPECT_FALSE(Chunk(2, 2)->model);
    for (float detail : {0.0f, 0.5f, 1.0f}) {
        GmMapViewSetDetailAmount(&m_view, detail);
        Frame(0, 0, 1000, 600, 0.1f);
    }
    // Away from the first chunks: they stay cached for 10 seconds.
    Frame(2048, 2048, 3048, 2648, 9.9f);
    EXPECT_TRUE(Chunk(0, 0));
    Frame(2048, 2048, 3048, 2648, 0.1f);
    EXPECT_FALSE(Chunk(0, 0));
    EXPECT_FALSE(Chunk(1, 0));
    EXPECT_TRUE(Chunk(4, 4));
}

// Chunk art that does not decode, or is not a whole picture, leaves its chunk without file or
// model; the view goes on drawing.
TEST_F(GmMapViewTest, ChunkArtThatDoesNotDecodeLeavesTheChunkEmpty) {
    UiPixelPutArchiveFile(ChunkFileId(0, 0), "no picture");
    UiPixelPutArchiveFile(ChunkFileId(1, 0), UiPixelFlatArt("#3060A0", 12, "dxt1"));
    Open();
    GmMapViewSetStreamRect(&m_view, 0, 0, 600, 100);
    WaitForReads();
    for (int frame = 0; frame < 3; ++frame)
        Frame(0, 0, 600, 100, 0.1f);
    for (uint32_t x : {0u, 1u}) {
        ASSERT_TRUE(Chunk(x, 0));
        EXPECT_FALSE(Chunk(x, 0)->file);
        EXPECT_FALSE(Chunk(x, 0)->model);
    }
}

// Seeded mutations of chunk art (bits flipped, cut short, grown, header words replaced by extremes)
// are loaded and drawn as the view would: nothing crashes or asserts.
TEST_F(GmMapViewTest, MutatedChunkArtIsLoadedAndDrawnSafely) {
    const std::string art = UiPixelFlatArt("#3060A0", 64, "dxt1");
    std::mt19937 random(91);
    Open();
    GmMapViewSetTransparency(&m_view, 1.0f);
    const uint32_t chunks = 8;
    for (uint32_t round = 0; round < 60; ++round) {
        std::string mutated = art;
        switch (random() % 4) {
        case 0:
            for (int flips = 0; flips < 8; ++flips)
                mutated[random() % mutated.size()] ^= char(1 << (random() % 8));
            break;
        case 1:
            mutated.resize(random() % mutated.size());
            break;
        case 2:
            mutated += std::string(random() % 4096, char(random()));
            break;
        default: {
            // The DDS header's height, width, pitch and depth words.
            const uint32_t extremes[] = {0, 1, 3, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000};
            const uint32_t value = extremes[random() % 6];
            const size_t at = 12 + 4 * (random() % 4);
            mutated.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
        }
        }
        const uint32_t x = round % chunks, y = round / chunks % chunks;
        UiPixelPutArchiveFile(ChunkFileId(x, y), mutated);
        GmMapViewSetStreamRect(&m_view, float(x) * 512, float(y) * 512, float(x) * 512 + 100, float(y) * 512 + 100);
        WaitForReads();
        Frame(float(x) * 512, float(y) * 512, float(x) * 512 + 100, float(y) * 512 + 100, 0.1f);
        Frame(float(x) * 512, float(y) * 512, float(x) * 512 + 100, float(y) * 512 + 100, 0.1f);
    }
}

// Explored changes reach the loaded chunks and the satellite tile, also at the world's edges.
TEST_F(GmMapViewTest, ExploredUpdatesReachEveryEdgeOfTheWorld) {
    UiPixelPutArchiveFile(ChunkFileId(0, 0), ChunkArt());
    ExploreCells(128, 128, {{0, 0}, {127, 127}, {64, 3}});
    Open();
    GmMapViewSetStreamRect(&m_view, 0, 0, 600, 600);
    WaitForReads();
    Frame(0, 0, 600, 600, 0.1f);
    ASSERT_TRUE(Chunk(0, 0)->model);
    GmMapViewUpdateExplored(&m_view, 0, 0, 40, 40);
    GmMapViewUpdateExplored(&m_view, 4000, 4000, 4096, 4096);
    GmMapViewUpdateExplored(&m_view, -5000, -5000, 99999, 99999);
    GmMapViewRebuildFrontiers(&m_view);
    Frame(0, 0, 600, 600, 0.1f);
}

// The edge mask's extent grows with the view rectangle and is reset only by new bounds.
TEST_F(GmMapViewTest, TheEdgeMaskExtentGrowsWithTheViewUntilNewBounds) {
    Open();
    GmMapViewSetBounds(&m_view, 100, 200, 900, 1000);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.x0, 100);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.y0, -1000);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.x1, 900);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.y1, -200);
    GmMapViewSetViewRect(&m_view, -50, 300, 500, 1400);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.x0, -50);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.y0, -1400);
    GmMapViewSetViewRect(&m_view, 300, 300, 400, 400);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.x0, -50);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.y0, -1400);
    GmMapViewSetBounds(&m_view, 100, 200, 901, 1000);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.x0, 100);
    EXPECT_FLOAT_EQ(m_view.edgeExtent.y0, -1000);
}

// Pointer A turns toward its target from the map's centre, or from the player when the player
// stands beyond it; the player's first position re-aims it.
TEST_F(GmMapViewTest, PointerAAimsFromTheMapOrThePlayer) {
    Open();
    GmMapViewSetMapRect(&m_view, 100, 100, 300, 300);
    const Vec2 unset = {INFINITY, INFINITY};
    const struct {
        Vec2 player, target;
        float angle;
    } cases[] = {
        {{200, 200}, {400, 200}, 0.0f},
        {{200, 200}, {200, 0}, 1.5707963f},
        {{200, 200}, {0, 400}, -2.3561945f},
        // The player beyond a target east of the map: the player's side wins.
        {{500, 100}, {400, 200}, -2.3561945f},
    };
    for (const auto& c : cases) {
        m_view.playerPos = c.player;
        GmMapViewSetPointers(&m_view, 3, c.target, unset);
        EXPECT_NEAR(m_view.pointerAngle[GM_MAP_POINTER_A], c.angle, 1e-5f) << c.target.x << "," << c.target.y;
    }
    m_view.playerPos = {0, 0};
    GmMapViewSetPointers(&m_view, 3, Vec2{250, 200}, unset);
    EXPECT_NEAR(m_view.pointerAngle[GM_MAP_POINTER_A], 0.0f, 1e-5f);
    GmMapViewSetPlayerPos(&m_view, 260, 210);
    EXPECT_NEAR(m_view.pointerAngle[GM_MAP_POINTER_A], 2.3561945f, 1e-5f);
    GmMapViewSetPlayerPos(&m_view, 0, 200);
    EXPECT_NEAR(m_view.pointerAngle[GM_MAP_POINTER_A], 2.3561945f, 1e-5f);
}

// Pointer B turns once every 16 seconds; near the player it fades only at full detail.
TEST_F(GmMapViewTest, PointerBSpinsAndFadesNearThePlayerAtFullDetail) {
    Open();
    GmMapViewSetTransparency(&m_view, 1.0f);
    GmMapViewSetPlayerPos(&m_view, 218, 100);
    GmMapViewSetPointers(&m_view, 0, Vec2{INFINITY, INFINITY}, Vec2{200, 100});
    GmMapViewUpdate(&m_view, 4.0f);
    EXPECT_NEAR(m_view.pointerAngle[GM_MAP_POINTER_B], 4.712389f, 1e-4f);
    const struct {
        float detail;
        uint32_t alpha;
    } cases[] = {{1.0f, 127}, {0.9f, 25}, {0.0f, 255}};
    for (const auto& c : cases) {
        GmMapViewSetDetailAmount(&m_view, c.detail);
        Frame(0, 0, 600, 600, 0);
        GmMapViewDrawPointer(&m_view);
        GrDeviceEndFrame(nullptr);
        EXPECT_EQ(m_view.selectedPointer, GM_MAP_POINTER_B) << c.detail;
        EXPECT_EQ(m_view.selectedAlpha, c.alpha) << c.detail;
    }
}

TEST_F(GmMapViewTest, AnAnimatedViewWithATrailDrawsAtEveryDetail) {
    GmMapViewInit(&m_view, VIEW_TEST_WORLD, GM_MAP_VIEW_OVERLAYS);
    m_open = true;
    GmMapViewSetTransparency(&m_view, 0.5f);
    GmMapViewEnableTrail(&m_view, true);
    GmMapViewSetMapRect(&m_view, 1000, 1000, 1500, 1400);
    GmMapViewSetPlayerPos(&m_view, 1200, 1200);
    for (float detail : {0.0f, 0.8f, 1.0f}) {
        GmMapViewSetDetailAmount(&m_view, detail);
        Frame(1000, 1000, 1600, 1600, 0.5f);
    }
    EXPECT_EQ(m_view.trailPoints.Count(), 0u);
    GmMapViewClearPointers(&m_view);
    GmMapViewDrawPointer(&m_view);
}

}  // namespace
