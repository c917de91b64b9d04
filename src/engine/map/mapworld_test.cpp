// The road's world map (tools/mapwriter): put into the archive as the program's run puts it, in
// its downloaded form, and made current as the Game frame makes a map, it is bloated once and
// loads without the default map, around the point it was written for, with the written terrain,
// tiles, pillars and sky. Drawn by Wine's Direct3D 9 device through the map's own frame, its
// ground shows the tile colours the writer says a view shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtransform.h"
#include "engine/map/env.h"
#include "engine/map/map.h"
#include "engine/map/mapdraw_test.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapterrain.h"
#include "engine/map/mapupdate.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/model/mdltest_test.h"
#include "testkit/child.h"
#include "testkit/logcapture.h"
#include "testkit/mapwriter.h"

namespace {

const uint32_t WORLD_MAP_FILE = 5000;
const uint32_t WORLD_TILE_FILES[2] = {5001, 5002};
const uint32_t WORLD_PILLAR_FILE = 5003;
const uint32_t WORLD_SKY_FILE = 5005;
// The map load's point of the road's game server.
const float WORLD_LOAD_X = 1.0f, WORLD_LOAD_Y = 2.0f;
const uint32_t WORLD_VERTICES = 65;

struct RGB {
    uint8_t r, g, b;
    bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const RGB& c) {
    return out << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

uint16_t ToRgb565(const RGB& c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }

// The folder the writer writes into, one for the test program.
const std::wstring& WorldFolder() {
    static const std::wstring folder = TestScratchFolder();
    return folder;
}

std::string WrittenFile(const std::string& name) {
    return TestReadFile(WorldFolder() + std::wstring(name.begin(), name.end()));
}

// The colour ImageMagick reads at the top-left texel of the writer's file `id`: a decoder of its
// own, apart from the client's.
RGB MagickColor(uint32_t id) {
    const uint32_t colour = MapWriterArtColour(WorldFolder(), id);
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

// What the writer wrote once for the whole suite: its folder's files, by name.
std::map<std::string, std::string> s_written;

class MapWorld : public MdlTestWorld {
protected:
    static void SetUpTestSuite() {
        s_written.clear();
        const LinuxResult run = MapWriterRun(WorldFolder(), WORLD_MAP_FILE, "--around 1 2");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* name : {"map", "files", "heights", "props", "colors"})
            s_written[name] = WrittenFile(name);
        std::istringstream files(s_written["files"]);
        for (std::string id; files >> id;)
            s_written[id] = WrittenFile(id);
    }

    void SetUp() override {
        MdlTestWorld::SetUp();
        m_device = OpenDevice();
        ASSERT_NE(m_device, nullptr);
        ASSERT_FALSE(s_written["map"].empty());
        std::istringstream files(s_written["files"]);
        for (std::string id; files >> id;)
            Put(uint32_t(std::stoul(id)), 0, s_written[id]);
        // As the program's run puts it in: as downloaded, without its bloated form, which the first
        // load makes.
        Put(WORLD_MAP_FILE, 0, s_written["map"]);
        CTestLogCapture log;
        ASSERT_TRUE(MapCreate(IdName(WORLD_MAP_FILE).c_str(), nullptr, 0));
        EXPECT_EQ(log.Count(L"Map file '0x001388' failed to load.  Attempting to re-bloat."), 1u);
        EXPECT_FALSE(log.Has(L"Map '0x001388' failed to load"));
        EXPECT_FALSE(log.Has(L"Creating default map"));
        m_map = MapGetCurrent();
        ASSERT_NE(m_map, nullptr);
    }
    void TearDown() override {
        MapDestroy();
        if (m_device)
            HandleClose(m_device);
        MdlTestWorld::TearDown();
    }
    virtual HGrDevice OpenDevice() { return m_ddi.CreateDevice(); }

    // The written height of vertex (column, row), rows from the top edge.
    static float WrittenHeight(uint32_t column, uint32_t row) {
        float height = 0;
        std::memcpy(&height, s_written["heights"].data() + 4 * (row * WORLD_VERTICES + column), 4);
        return height;
    }
    Vec2 VertexPoint(uint32_t column, uint32_t row) const {
        MapRect rect;
        MapGetRect(&rect);
        return {rect.x0 + 96.0f * float(column), rect.y1 - 96.0f * float(row)};
    }

    // The ground at `point` stands at `z`: the terrain answers for the highest point within a unit
    // of it (z grows downward), and no slope of the map rises by a unit per unit.
    static void ExpectGroundAt(const Vec2& point, float z) {
        const float altitude = MapGetTerrainAltitude(point, 0.0f);
        EXPECT_LE(altitude, z) << point.x << "," << point.y;
        EXPECT_GT(altitude, z - 1.0f) << point.x << "," << point.y;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    Map* m_map = nullptr;
};

}  // namespace

TEST_F(MapWorld, TheMapSpansTwoChunksEachWayAroundTheWalkableLoadPoint) {
    MapRect rect;
    MapGetRect(&rect);
    EXPECT_EQ(rect.x0, -3072.0f);
    EXPECT_EQ(rect.y0, -3072.0f);
    EXPECT_EQ(rect.x1, 3072.0f);
    EXPECT_EQ(rect.y1, 3072.0f);
    EXPECT_LT(rect.x0, WORLD_LOAD_X);
    EXPECT_LT(WORLD_LOAD_Y, rect.y1);
    // The ground the client built from the terrain holds the load point, where the player's agent
    // stands.
    EXPECT_TRUE(MapIsPointWalkable({WORLD_LOAD_X, WORLD_LOAD_Y, 0, nullptr}));
    ASSERT_NE(m_map->terrain, nullptr);
    EXPECT_EQ(m_map->terrain->dims[0], 64u);
    EXPECT_EQ(m_map->terrain->dims[1], 64u);
}

TEST_F(MapWorld, TheTerrainStandsAtTheWrittenHeights) {
    ASSERT_EQ(s_written["heights"].size(), 4u * WORLD_VERTICES * WORLD_VERTICES);
    const uint32_t vertices[][2] = {{0, 0}, {32, 32}, {5, 60}, {63, 1}, {40, 17}, {64, 64}, {64, 10}};
    for (const auto& v : vertices)
        ExpectGroundAt(VertexPoint(v[0], v[1]), WrittenHeight(v[0], v[1]));
    // Relief: the ground rises and falls by hundreds of units, above the water plane (z grows down).
    float low = 0, high = -1e9f;
    for (uint32_t i = 0; i < WORLD_VERTICES * WORLD_VERTICES; ++i) {
        const float z = WrittenHeight(i % WORLD_VERTICES, i / WORLD_VERTICES);
        low = std::min(low, z);
        high = std::max(high, z);
    }
    EXPECT_GT(high - low, 250.0f);
    EXPECT_LT(high, 0.0f);
    // Between vertices the surface keeps within its tile's corners.
    const Vec2 a = VertexPoint(20, 20);
    const float middle = MapGetTerrainAltitude({a.x + 48.0f, a.y - 48.0f}, 0.0f);
    const float corners[] = {WrittenHeight(20, 20), WrittenHeight(21, 20), WrittenHeight(20, 21), WrittenHeight(21, 21)};
    EXPECT_GE(middle, *std::min_element(corners, corners + 4) - 0.01f);
    EXPECT_LE(middle, *std::max_element(corners, corners + 4) + 0.01f);
}

TEST_F(MapWorld, TheGroundIsPaintedWithTheTwoTileColoursInSquares) {
    uint32_t count = 0;
    const uint16_t* colors = MapGetTerrainColorTable(&count);
    ASSERT_EQ(count, 2u);
    for (uint32_t tile = 0; tile < 2; ++tile)
        EXPECT_EQ(colors[tile], ToRgb565(MagickColor(WORLD_TILE_FILES[tile]))) << tile;
    EXPECT_NE(colors[0], colors[1]);
    // Squares of 8 tiles, tile 0 (surface 4) at the map's corner, tile 1 (surface 8) beside it;
    // the surface a point shows is its tile's.
    const struct {
        uint32_t column, row, surface;
    } squares[] = {{2, 2, 4}, {10, 2, 8}, {10, 10, 4}, {2, 10, 8}, {33, 30, 8}, {30, 30, 4}};
    for (const auto& square : squares) {
        const Vec2 point = VertexPoint(square.column, square.row);
        EXPECT_EQ(MapGetSurfaceType({point.x, point.y, 0, nullptr}), square.surface)
            << square.column << "," << square.row;
    }
}

TEST_F(MapWorld, ThePillarsStandOnTheTerrain) {
    TArray<PropPlacement> placements;
    PropsGetPlacements(m_map->props, &placements);
    std::istringstream written(s_written["props"]);
    std::vector<Vec3> places;
    for (float x, y, z; written >> x >> y >> z;)
        places.push_back({x, y, z});
    ASSERT_EQ(places.size(), 6u);
    ASSERT_EQ(placements.Count(), places.size());
    for (uint32_t i = 0; i < placements.Count(); ++i) {
        const PropPlacement& pillar = placements[i];
        EXPECT_EQ(pillar.modelName, IdName(WORLD_PILLAR_FILE)) << i;
        EXPECT_EQ(pillar.position.x, places[i].x) << i;
        EXPECT_EQ(pillar.position.y, places[i].y) << i;
        EXPECT_EQ(pillar.position.z, places[i].z) << i;
        ExpectGroundAt({pillar.position.x, pillar.position.y}, pillar.position.z);
        EXPECT_EQ(pillar.up.z, -1.0f) << i;
        // Within a chunk's reach of the load point, where the player looks round.
        EXPECT_LT(std::hypot(pillar.position.x - WORLD_LOAD_X, pillar.position.y - WORLD_LOAD_Y), 1500.0f) << i;
    }
}

TEST_F(MapWorld, TheSkyAndItsHazeAreTheWrittenColour) {
    const RGB sky = MagickColor(WORLD_SKY_FILE);
    const EnvRecord& global = m_map->environment->envGlobal.record;
    ASSERT_NE(global.skyRamp, nullptr);
    EXPECT_EQ(std::wstring(global.skyRamp), IdName(WORLD_SKY_FILE));
    // The ramp as the client reads it.
    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    ASSERT_TRUE(GrImageLoadFile(global.skyRamp, &bits, nullptr, &format, &dims, &levels));
    ImgLevels argb = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    GrImageBlt(argb, nullptr, GR_FORMAT_ARGB8888, bits, nullptr, format, dims, 1, 0);
    uint32_t texel;
    std::memcpy(&texel, argb[0], 4);
    GrImageFree(argb);
    GrImageFree(bits);
    EXPECT_EQ((RGB{uint8_t(texel >> 16), uint8_t(texel >> 8), uint8_t(texel)}), sky);
    EnvColor3 haze;
    EnvGetHazeColor(m_map->environment, &haze);
    EXPECT_EQ((RGB{haze.r, haze.g, haze.b}), sky);
}

namespace {

const uint32_t DRAWN_PIXELS = 128;
// Enough frames at the map's terrain budget for every chunk in view to be built and textured.
const uint32_t DRAWN_MOST_FRAMES = 400;

// The written colours a view shows of kind `name` ("sky", "tile" or "prop"), as 0xRRGGBB.
std::vector<uint32_t> WrittenColors(const std::string& name) {
    std::istringstream lines(s_written["colors"]);
    std::vector<uint32_t> colors;
    for (std::string kind, hex; lines >> kind >> hex;) {
        if (kind == name)
            colors.push_back(uint32_t(std::stoul(hex, nullptr, 16)));
    }
    return colors;
}

// Whether `pixel` shows `color` as lit ground may: a shaded slope darkens it by up to a quarter.
bool IsLitShadeOf(uint32_t pixel, uint32_t color) {
    for (uint32_t shift : {0u, 8u, 16u}) {
        const int shown = int(pixel >> shift & 0xFF), written = int(color >> shift & 0xFF);
        if (std::abs(shown - written) > written / 4 + 8)
            return false;
    }
    return true;
}

class MapWorldDrawn : public MapWorld {
protected:
    void SetUp() override {
        // The camera's transforms are the process's: the tests after this one get theirs back.
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        MapWorld::SetUp();
    }
    void TearDown() override {
        MapWorld::TearDown();
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    }
    HGrDevice OpenDevice() override { return GrTestWindowedDevice(DRAWN_PIXELS, DRAWN_PIXELS); }

    // The ground about the load point seen from above as the map's frame draws it, once the
    // terrain has no work left; the last frame's pixels.
    std::vector<uint32_t> DrawFromAbove() {
        const Vec3 eye = {WORLD_LOAD_X, WORLD_LOAD_Y - 600.0f, -2200.0f};
        const Vec3 target = {WORLD_LOAD_X, WORLD_LOAD_Y, -250.0f};
        std::vector<uint32_t> pixels(DRAWN_PIXELS * DRAWN_PIXELS);
        for (uint32_t frame = 0; frame < DRAWN_MOST_FRAMES; ++frame) {
            MapTestDrawFrame(m_device, eye, target, 1.0f, GR_PERSPECTIVE_VERTICAL);
            const bool last = m_map->terrain->tasks.total == 0 && frame > 0;
            if (last) {
                const GrPoint2u dims = {DRAWN_PIXELS, DRAWN_PIXELS};
                EXPECT_TRUE(GrDeviceReadBackBuffer(m_device, GR_FORMAT_ARGB8888, &dims, pixels.data()));
            }
            GrDeviceEndFrame(m_device);
            if (last)
                return pixels;
        }
        ADD_FAILURE() << "the terrain still had work after " << DRAWN_MOST_FRAMES << " frames";
        return pixels;
    }
};

}  // namespace

// The map is of level 3, whose ground the device lights at twice its textures' colour: under the
// sun each tile shows the colour the writer gives a view, not twice that.
TEST_F(MapWorldDrawn, TheGroundShowsBothTileColoursTheWriterGivesAView) {
    const std::vector<uint32_t> tiles = WrittenColors("tile");
    ASSERT_EQ(tiles.size(), 2u);
    const std::vector<uint32_t> pixels = DrawFromAbove();
    for (uint32_t tile : tiles) {
        uint32_t shown = 0;
        for (uint32_t pixel : pixels)
            shown += IsLitShadeOf(pixel, tile);
        EXPECT_GE(shown, DRAWN_PIXELS * DRAWN_PIXELS / 10)
            << std::hex << "tile colour " << tile << ", the middle pixel " << pixels[pixels.size() / 2 + DRAWN_PIXELS / 2];
    }
}
