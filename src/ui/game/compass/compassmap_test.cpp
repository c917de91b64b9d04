// The compass's ground picture: which picture each map texel of the cached window holds (the
// world map's chunks, the map's own image, the fallback pattern beyond the map), the window and the
// DXT1 art ImageMagick encoded both decoded by libsquish and compared texel for texel; when the
// window moves; and art that does not fit being shown as the fallback.
#include "ui/game/compass/compassmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/map/map.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "ui/game/compass/compass_test.h"
#include "ui/uipixels_test.h"

namespace {

const MathRect MAP_TEST_SQUARE = {0, 10, 100, 110};
const Vec2 MAP_TEST_NORTH_UP = {0, 1};
const uint32_t MAP_TEST_ID = 300;
const uint32_t MAP_TEST_FALLBACK_ART = 9153;
const uint32_t MAP_TEST_OWN_ART = 4321;
// The default map spans (-3072, -3072) to (3072, 3072): 64 x 64 texels; world point (0, 0) is
// its texel (32, 32).
const int32_t MAP_TEST_TEXELS = 64;
const Vec2 MAP_TEST_MIDDLE = {0, 0};
// The map's area on the world map: its texel (32, 32) is the corner of four chunks.
const uint32_t MAP_TEST_AREA_CORNER = 480;
const uint32_t MAP_TEST_CHUNK_TEXELS = 512;
// A DDS file's header comes before its first block.
const size_t DDS_HEADER_BYTES = 128;
const uint32_t DXT1_BLOCK_BYTES = 8;
const uint32_t RGBA_BYTES = 4;

// The RGBA texels of one 4 x 4 block, as libsquish decodes it.
typedef std::string Block;

// libsquish's RGBA texels of DXT1 `blocks` making a picture `width` x `height`, rows from the top.
std::string Decoded(const std::string& blocks, uint32_t width, uint32_t height) {
    LinuxResult decoded = LinuxRun({"python3", "libsquish-dev"},
                                   "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/imgref/squish.py") +
                                       " decompress dxt1 " + std::to_string(width) + " " + std::to_string(height),
                                   blocks);
    EXPECT_EQ(0, decoded.exitCode) << decoded.err;
    return decoded.out;
}

// Texel (`x`, `y`) of RGBA `texels` `width` wide.
std::string TexelAt(const std::string& texels, uint32_t width, uint32_t x, uint32_t y) {
    return texels.substr((size_t(y) * width + x) * RGBA_BYTES, RGBA_BYTES);
}

// A one-colour DXT1 picture of ImageMagick's making, with `draw` drawn over it.
std::string MapTestArt(const std::string& colour, uint32_t width, uint32_t height, const std::string& draw = "") {
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size " + std::to_string(width) + "x" +
                                                     std::to_string(height) + " xc:'" + colour + "' " + draw +
                                                     " -define dds:compression=dxt1 -define dds:mipmaps=0 dds:-");
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

// The texels of a DXT1 DDS file `width` x `height`.
std::string DecodedArt(const std::string& dds, uint32_t width, uint32_t height) {
    return Decoded(dds.substr(DDS_HEADER_BYTES), width, height);
}

Block FirstBlock(const std::string& dds) {
    return Decoded(dds.substr(DDS_HEADER_BYTES, DXT1_BLOCK_BYTES), 4, 4);
}

// Art whose every block differs from its neighbours a few blocks away: red `base`, blue growing
// downwards, green growing to the right.
std::string MapTestGradient(const std::string& base, uint32_t width, uint32_t height) {
    const std::string size = "-size " + std::to_string(width) + "x" + std::to_string(height);
    return MapTestArt(base, width, height,
                      "\\( " + size + " gradient:'#000000-#0000FF' \\) -compose plus -composite \\( " + size +
                          " gradient:'#00FF00-#000000' -rotate 90 \\) -compose plus -composite");
}

uint32_t ChunkFileId(uint32_t cx, uint32_t cy) {
    return ExtractArchiveFileId(ConstWorldMapGetChunkFile(0, ConstTile{cx, cy}), nullptr);
}

// Each texel transparent black.
const Block TRANSPARENT_BLOCK(16 * RGBA_BYTES, '\0');

class CompassMapTest : public CompassTest {
protected:
    void SetUp() override {
        CompassTest::SetUp();
        m_records.assign(MISSIONS, ConstMissionClientData{});
        for (uint32_t id = 0; id < MISSIONS; ++id)
            m_records[id] = *ConstMissionGetClientData(id);
        ConstMissionClientData& here = m_records[MAP_TEST_ID];
        here = {};
        here.world = 0;
        here.kind = MISSION_MAP_GAME;
        for (uint32_t i = 0; i < 2; ++i)
            here.compass[1][i] = MAP_TEST_AREA_CORNER;
        for (uint32_t i = 2; i < 4; ++i)
            here.compass[1][i] = MAP_TEST_AREA_CORNER + 64;
        ConstMissionTestSetClientData(m_records.data());
        MissionCliSetMapInfo(1, MAP_TEST_ID, MISSION_MAP_GAME, 1, 0, 0);
        MapCreate(L"(null)", nullptr, 0);
    }
    void TearDown() override {
        CompassMapDestroy(m_map);
        MapDestroy();
        ConstMissionTestSetClientData(nullptr);
        CompassTest::TearDown();
    }
    // Puts a one-colour picture into the archive and answers its first block.
    static Block PutArt(uint32_t fileId, const std::string& colour, uint32_t width = 512, uint32_t height = 512) {
        std::string art = MapTestArt(colour, width, height);
        UiPixelPutArchiveFile(fileId, art);
        return FirstBlock(art);
    }
    void Open() { m_map = CompassMapCreate(MAP_TEST_SQUARE); }
    void Show(Vec2 centre) const { CompassMapUpdate(m_map, centre, MAP_TEST_NORTH_UP); }
    std::string RawBlock(int32_t x, int32_t y) const {
        uint8_t block[DXT1_BLOCK_BYTES];
        CompassMapTestGetBlock(m_map, x, y, block);
        return std::string(reinterpret_cast<const char*>(block), DXT1_BLOCK_BYTES);
    }
    Block At(int32_t x, int32_t y) const { return Decoded(RawBlock(x, y), 4, 4); }
    // The whole buffer, decoded, as the window over map texels (x0, y0) onwards.
    std::string Window(int32_t x0, int32_t y0) const {
        std::string blocks;
        for (int32_t y = y0; y < y0 + int32_t(COMPASS_MAP_TEXELS); y += 4) {
            for (int32_t x = x0; x < x0 + int32_t(COMPASS_MAP_TEXELS); x += 4)
                blocks += RawBlock(x, y);
        }
        return Decoded(blocks, COMPASS_MAP_TEXELS, COMPASS_MAP_TEXELS);
    }

    std::vector<ConstMissionClientData> m_records;
    CompassMap* m_map = nullptr;
};

// The window over the map's middle reaches 32 texels beyond the map on each side: every texel is
// its chunk's texel at its world map texel mod 512 inside the map, the fallback's, tiled, beyond it.
TEST_F(CompassMapTest, TheMapShowsTheWorldMapChunksUnderItAndTheFallbackBeyondIt) {
    const uint32_t FALLBACK_SIDE = 16;
    const std::string fallbackArt = MapTestGradient("#000000", FALLBACK_SIDE, FALLBACK_SIDE);
    UiPixelPutArchiveFile(MAP_TEST_FALLBACK_ART, fallbackArt);
    const std::string fallback = DecodedArt(fallbackArt, FALLBACK_SIDE, FALLBACK_SIDE);
    const char* bases[2][2] = {{"#400000", "#800000"}, {"#C00000", "#FF0000"}};
    std::string chunks[2][2];
    for (uint32_t cy = 0; cy < 2; ++cy) {
        for (uint32_t cx = 0; cx < 2; ++cx) {
            const std::string art = MapTestGradient(bases[cy][cx], MAP_TEST_CHUNK_TEXELS, MAP_TEST_CHUNK_TEXELS);
            UiPixelPutArchiveFile(ChunkFileId(cx, cy), art);
            chunks[cy][cx] = DecodedArt(art, MAP_TEST_CHUNK_TEXELS, MAP_TEST_CHUNK_TEXELS);
        }
    }
    Open();
    Show(MAP_TEST_MIDDLE);
    const int32_t x0 = -32, y0 = -32;
    const std::string window = Window(x0, y0);
    ASSERT_EQ(window.size(), size_t(COMPASS_MAP_TEXELS) * COMPASS_MAP_TEXELS * RGBA_BYTES);
    uint32_t wrong = 0;
    for (int32_t y = y0; y < y0 + int32_t(COMPASS_MAP_TEXELS); ++y) {
        for (int32_t x = x0; x < x0 + int32_t(COMPASS_MAP_TEXELS); ++x) {
            std::string expected;
            if (x >= 0 && x < MAP_TEST_TEXELS && y >= 0 && y < MAP_TEST_TEXELS) {
                const uint32_t wx = MAP_TEST_AREA_CORNER + x, wy = MAP_TEST_AREA_CORNER + y;
                expected = TexelAt(chunks[wy / MAP_TEST_CHUNK_TEXELS][wx / MAP_TEST_CHUNK_TEXELS],
                                   MAP_TEST_CHUNK_TEXELS, wx % MAP_TEST_CHUNK_TEXELS, wy % MAP_TEST_CHUNK_TEXELS);
            } else {
                expected = TexelAt(fallback, FALLBACK_SIDE, uint32_t(x - x0) % FALLBACK_SIDE,
                                   uint32_t(y - y0) % FALLBACK_SIDE);
            }
            if (TexelAt(window, COMPASS_MAP_TEXELS, x - x0, y - y0) != expected && !wrong++)
                ADD_FAILURE() << "first wrong texel " << x << ", " << y;
        }
    }
    EXPECT_EQ(0u, wrong);
}

TEST_F(CompassMapTest, TheWindowMovesOnlyWhenTheCentreCrossesAStrip) {
    Open();
    Show(MAP_TEST_MIDDLE);
    EXPECT_EQ(1u, CompassMapTestGetMoves(m_map));
    // Within the same 32-texel strip (3072 world units) nothing is written.
    Show(Vec2{500, -700});
    EXPECT_EQ(1u, CompassMapTestGetMoves(m_map));
    Show(Vec2{3072 + 96, 0});
    EXPECT_EQ(2u, CompassMapTestGetMoves(m_map));
    // A usable centre only: a point that is none keeps the picture.
    for (Vec2 centre : {Vec2{NAN, 0}, Vec2{0, INFINITY}, Vec2{1e30f, 0}})
        Show(centre);
    EXPECT_EQ(2u, CompassMapTestGetMoves(m_map));
}

TEST_F(CompassMapTest, AMapWithItsOwnImageShowsItTiledAndNoChunk) {
    const Block own = PutArt(MAP_TEST_OWN_ART, "#00FFFF", 32, 32);
    const Block fallback = PutArt(MAP_TEST_FALLBACK_ART, "#0000FF", 8, 8);
    PutArt(ChunkFileId(0, 0), "#FF0000");
    m_records[MAP_TEST_ID].compassFile = MAP_TEST_OWN_ART;
    Open();
    Show(MAP_TEST_MIDDLE);
    for (int32_t texel : {0, 28, 32, 60})
        EXPECT_EQ(own, At(texel, texel)) << texel;
    EXPECT_EQ(fallback, At(-4, -4));
}

TEST_F(CompassMapTest, ChunksStayCachedUntilFourOthersHaveBeenLoadedSince) {
    PutArt(MAP_TEST_FALLBACK_ART, "#0000FF", 16, 16);
    const Block first = PutArt(ChunkFileId(0, 0), "#FF0000");
    for (uint32_t cx : {1u, 2u}) {
        for (uint32_t cy : {0u, 1u})
            PutArt(ChunkFileId(cx, cy), "#00FF00");
    }
    PutArt(ChunkFileId(0, 1), "#00FF00");
    Open();
    Show(MAP_TEST_MIDDLE);
    // The file changes, but the cached chunk is shown again when the window comes back over it.
    const Block changed = PutArt(ChunkFileId(0, 0), "#00FFFF");
    const Vec2 faraway = {30000, 0};
    Show(faraway);
    Show(MAP_TEST_MIDDLE);
    EXPECT_EQ(first, At(0, 0));
    // A map a chunk further east needs two chunks more: the ones loaded first make room.
    m_records[MAP_TEST_ID].compass[1][0] += 512;
    m_records[MAP_TEST_ID].compass[1][2] += 512;
    Show(faraway);
    Show(MAP_TEST_MIDDLE);
    m_records[MAP_TEST_ID].compass[1][0] -= 512;
    m_records[MAP_TEST_ID].compass[1][2] -= 512;
    Show(faraway);
    Show(MAP_TEST_MIDDLE);
    EXPECT_EQ(changed, At(0, 0));
}

TEST_F(CompassMapTest, ArtThatIsNoPictureOfItsKindShowsTheFallback) {
    const Block fallback = PutArt(MAP_TEST_FALLBACK_ART, "#0000FF", 8, 8);
    // Chunks of the wrong size and chunks that are no image.
    PutArt(ChunkFileId(0, 0), "#FF0000", 256, 512);
    PutArt(ChunkFileId(0, 1), "#FF0000", 512, 1024);
    UiPixelPutArchiveFile(ChunkFileId(1, 0), "no picture");
    UiPixelPutArchiveFile(ChunkFileId(1, 1), std::string(200, '\0'));
    Open();
    Show(MAP_TEST_MIDDLE);
    for (int32_t x : {0, 32, 60}) {
        for (int32_t y : {0, 40})
            EXPECT_EQ(fallback, At(x, y)) << x << ", " << y;
    }
}

// A fallback whose sides are no powers of two, or less than one block (a 2 x 2 picture holds
// fewer bytes than a block), cannot be tiled: the ground beyond the map is transparent.
TEST_F(CompassMapTest, AFallbackThatCannotBeTiledLeavesTheGroundTransparent) {
    m_records[MAP_TEST_ID].compass[1][2] = MAP_TEST_AREA_CORNER;  // an empty area
    const uint32_t sides[][2] = {{12, 12}, {2, 2}, {4, 2}, {16, 12}};
    for (const auto& side : sides) {
        PutArt(MAP_TEST_FALLBACK_ART, "#0000FF", side[0], side[1]);
        Open();
        Show(MAP_TEST_MIDDLE);
        EXPECT_EQ(TRANSPARENT_BLOCK, At(0, 0)) << side[0] << " x " << side[1];
        EXPECT_EQ(TRANSPARENT_BLOCK, At(-8, 0)) << side[0] << " x " << side[1];
        CompassMapDestroy(m_map);
        m_map = nullptr;
    }
}

// Seeded mutations of the three pictures the ground is made of (a chunk of the world map, the
// map's own image, the fallback pattern), each shown at the map's middle and far beyond it: the
// first byte of a case says which picture it is.
TEST_F(CompassMapTest, MutatedChunkMapAndFallbackArtIsShownSafely) {
    const std::vector<std::string> samples = {
        '\0' + MapTestArt("#FF0000", 512, 512),
        '\1' + MapTestArt("#00FFFF", 32, 32),
        '\2' + MapTestArt("#0000FF", 16, 16),
    };
    TestFuzz(samples, 0x3A9C, 60, [this](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;
        const std::string art(reinterpret_cast<const char*>(data) + 1, bytes - 1);
        const uint32_t files[] = {ChunkFileId(0, 0), MAP_TEST_OWN_ART, MAP_TEST_FALLBACK_ART};
        const uint32_t role = data[0] % 3;
        UiPixelPutArchiveFile(files[role], art);
        m_records[MAP_TEST_ID].compassFile = role == 1 ? MAP_TEST_OWN_ART : 0;
        Open();
        Show(MAP_TEST_MIDDLE);
        Show(Vec2{-20000, 9000});
        CompassMapDestroy(m_map);
        m_map = nullptr;
    });
}

}  // namespace
