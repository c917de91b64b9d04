// Terrain lifecycle: empty terrains, preferences, and terrains imported from Bloated data that
// the client bloated from the Python writer's Stripped data, with the refusals of bad data.
#include "engine/map/terrain/terrain.h"

#include "engine/map/terrain/mapgrid.h"
#include "testkit/death.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Runs terrains through creation, preferences and import, on data made afresh by a script. Bloated
// has the script write Stripped data and bloats it, Import feeds the result to TerrainCreate, and
// PayloadOf finds a record in it, so that a test can compare the terrain with its source bytes or
// damage chosen bytes and expect null. A terrain that does get made has to go to TerrainDestroy.
std::string Bloated(uint32_t seed, uint32_t cx, uint32_t cy, const std::string& options = std::string()) {
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") +
                                         " " + std::to_string(seed) + " " + std::to_string(cx) + " " +
                                         std::to_string(cy) + " " + options);
    EXPECT_EQ(0, run.exitCode) << run.err;
    // The script's output opens with the Stripped length in four bytes; the data follows, hence
    // the + 4 below.
    uint32_t length = 0;
    std::memcpy(&length, run.out.data(), 4);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    // A chunk is 32 tiles of 96 units, 3072 a side. The import refuses a rectangle that doesn't
    // match the data.
    const MapRect rect = {0, 0, 3072.0f * cx, 3072.0f * cy};
    EXPECT_TRUE(TerrainBloat(rect, length, reinterpret_cast<const uint8_t*>(run.out.data()) + 4, &progress, &out));
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

Terrain* Import(const std::string& data, uint32_t cx, uint32_t cy, const wchar_t* deps = L"\0", uint32_t flags = 0) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    const MapRect rect = {0, 0, 3072.0f * cx, 3072.0f * cy};
    return TerrainCreate(rect, flags, uint32_t(data.size()), reinterpret_cast<const uint8_t*>(data.data()), deps,
                         &progress);
}

// Offset of the payload of the record with `tag` (the n-th such record) in Bloated data.
size_t PayloadOf(const std::string& data, uint32_t tag, int n = 0) {
    // Records start after 8 bytes, each a tag byte, a four-byte length and the payload: a record
    // at 8 with 4096 bytes of payload has it at 13, and the next record starts at 4109.
    size_t at = 8;
    while (at + 5 <= data.size()) {
        uint32_t length;
        std::memcpy(&length, data.data() + at + 1, 4);
        // The && lets n fall only on a matching tag, so other records aren't counted.
        if (uint8_t(data[at]) == tag && n-- == 0)
            return at + 5;
        at += 5 + length;
    }
    return std::string::npos;
}

}  // namespace

TEST(Terrain, NewTerrainRoundsToChunksAndKeepsTheTopLeft) {
    // The empty rectangle takes the default of 64 tiles; 9600 units are 100 tiles and round up to
    // 128, while 96 tiles are three whole chunks and stay.
    const struct {
        MapRect rect;
        uint32_t dims[2];
    } cases[] = {
        {{100, 200, 100, 200}, {64, 64}},
        {{0, 0, 9600, 96 * 96}, {128, 96}},
    };
    for (const auto& c : cases) {
        Terrain* terrain = TerrainNew(c.rect, 0);
        EXPECT_EQ(c.dims[0], terrain->dims[0]);
        EXPECT_EQ(c.dims[1], terrain->dims[1]);
        EXPECT_EQ(c.rect.x0, terrain->worldRect.x0);
        EXPECT_EQ(c.rect.y1, terrain->worldRect.y1);
        EXPECT_EQ(c.rect.x0 + 96.0f * c.dims[0], terrain->worldRect.x1);
        EXPECT_EQ(c.rect.y1 - 96.0f * c.dims[1], terrain->worldRect.y0);
        for (uint32_t y = 0; y <= c.dims[1]; ++y)
            for (uint32_t x = 0; x <= c.dims[0]; ++x)
                ASSERT_EQ(-100.0f, TerrainMapHeight(&terrain->mapMgr, x, y)) << x << " " << y;
        // With the initial light settings flat ground is fully lit, out to the far corner.
        EXPECT_EQ(255, *MapGridElement(&terrain->mapMgr.intensities, c.dims[0], c.dims[1]));
        EXPECT_EQ(1u, terrain->mapMgr.GetTileCount());
        TerrainDestroy(terrain);
    }
}

TEST(Terrain, PreferencesAndDebugDraw) {
    // Set before TerrainNew, since ITerrainAlloc is where a new terrain takes the preference.
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 4);
    EXPECT_EQ(4u, TerrainGetPref(TERRAIN_PREF_TEX_QUALITY));
    // No preference has id 3, so this must pass without effect or assertion.
    TerrainSetPref(3, 1);
    Terrain* terrain = TerrainNew({0, 0, 3072, 3072}, TERRAIN_FLAG_MODULATE2X);
    EXPECT_EQ(4u, terrain->textures.texQuality);
    EXPECT_EQ(1u, terrain->textures.modulate2x);
    TerrainToggleDebugDraw(terrain);
    TerrainToggleDebugDraw(terrain);
    EXPECT_EQ(0, terrain->debugDraw);
    TerrainDestroy(terrain);
    // Puts back the initial value, as later tests in the process share it.
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
    EXPECT_ASSERTION(TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 5), "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
}

TEST(Terrain, ImportsWhatTheBloatWrote) {
    const std::string data = Bloated(21, 2, 1);
    Terrain* terrain = Import(data, 2, 1);
    ASSERT_TRUE(terrain);
    const size_t heights = PayloadOf(data, 1);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            float h;
            // Heights are stored chunk by chunk, 1024 to a chunk and row by row inside it: x = 33,
            // y = 2 is float 1024 + 64 + 1 = 1089.
            std::memcpy(&h, data.data() + heights + ((x / 32) * 1024 + y * 32 + x % 32) * 4, 4);
            ASSERT_EQ(h, TerrainMapHeight(&terrain->mapMgr, x, y));
        }
        ASSERT_EQ(TerrainMapHeight(&terrain->mapMgr, 63, y), TerrainMapHeight(&terrain->mapMgr, 64, y));
    }
    // The corner repeats the last interior point, by way of the far column and row.
    EXPECT_EQ(TerrainMapHeight(&terrain->mapMgr, 63, 31), TerrainMapHeight(&terrain->mapMgr, 64, 32));
    float radians;
    std::memcpy(&radians, data.data() + PayloadOf(data, 0) + 12, 4);
    EXPECT_EQ(radians, terrain->textures.lightAngle);
    TerrainDestroy(terrain);
}

TEST(Terrain, ImportRefusesCorruptData) {
    const std::string data = Bloated(22, 1, 1);
    const size_t params = PayloadOf(data, 0), heights = PayloadOf(data, 1), ids = PayloadOf(data, 2);
    const size_t shadows = PayloadOf(data, 7);
    // Overwrites in place, so the length and the offsets found above stay valid; `from` lets a
    // second change go on top of a first.
    auto with = [&](size_t offset, const void* bytes, size_t count, const std::string& from = std::string()) {
        std::string changed = from.empty() ? data : from;
        changed.replace(offset, count, static_cast<const char*>(bytes), count);
        return changed;
    };
    // 5e6 is above 2^22 = 4194304, and 1.6 is above the 1.5708 radians of a right angle.
    const float nan = std::nanf(""), inf = INFINITY, huge = 5e6f, steep = 1.6f;
    // 65536 x 65536 is 2^32, which is 0 in 32 bits.
    const uint32_t zero = 0, side = 65536, bigSize = 0xFFFFFFF0u;
    const uint8_t badId = 200;
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"a height not a number", with(heights + 40, &nan, 4)},
        {"an infinite height", with(heights + 40, &inf, 4)},
        {"a height past 2^22", with(heights, &huge, 4)},
        {"no width", with(params, &zero, 4)},
        {"sides whose area wraps", with(params + 4, &side, 4, with(params, &side, 4))},
        {"view distance not a number", with(params + 8, &nan, 4)},
        {"sun past the zenith", with(params + 12, &steep, 4)},
        {"a tile id past the tables", with(ids + 33, &badId, 1)},
        {"a shadow record past its data", with(shadows, &bigSize, 4)},
        {"cut short", data.substr(0, data.size() - 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nullptr, Import(c.data, 1, 1)) << c.name;
    EXPECT_EQ(nullptr, Import(data, 2, 1)) << "a rectangle other than the data's";
}

TEST(Terrain, DependencyPathsNameTheShinyTextureAndTheTiles) {
    const std::string data = Bloated(23, 1, 1);
    // The flag takes A for the shiny texture, so B alone becomes a tile. The literal's own NUL
    // supplies the empty string that ends the list.
    Terrain* terrain = Import(data, 1, 1, L"A\0B\0", TERRAIN_FLAG_SHINY_PATH);
    ASSERT_TRUE(terrain);
    EXPECT_NE(nullptr, terrain->textures.shinyTexture);
    ASSERT_EQ(1u, terrain->textures.tiles.entries.Count());
    EXPECT_EQ(L"B", terrain->textures.tiles.entries[0]->name);
    TerrainDestroy(terrain);

    std::wstring many;
    for (int i = 0; i < 64; ++i)
        many += L"t" + std::to_wstring(i) + L'\0';
    EXPECT_EQ(nullptr, Import(data, 1, 1, many.c_str()));
    // 64 names were one too many; erasing the three characters of the first, its NUL included,
    // leaves 63, which are accepted.
    many.erase(0, 3);
    terrain = Import(data, 1, 1, many.c_str());
    ASSERT_TRUE(terrain);
    EXPECT_EQ(63u, terrain->textures.tiles.entries.Count());
    TerrainDestroy(terrain);
    EXPECT_EQ(nullptr, Import(data, 1, 1, L"\0", TERRAIN_FLAG_SHINY_PATH));
}

TEST(Terrain, ViewDistanceGivesTheRangeRadius) {
    const struct {
        float distance;
        uint32_t radius;
    } cases[] = {{0, 3}, {3072 * 5.4f, 5}, {3072 * 63.0f, 12}, {INFINITY, 12}};
    for (const auto& c : cases) {
        // Needs no setup, as TerrainSetLodDistance only writes rangeRadius.
        TerrainUpdateState update;
        TerrainSetLodDistance(&update, c.distance);
        EXPECT_EQ(c.radius, update.rangeRadius) << c.distance;
    }
}
