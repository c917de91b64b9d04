// The Zones chunk: downloaded payloads built here, bloated and imported; the coverage grids against
// python3-shapely; refusals of malformed chunks; a fuzz whose accepted chunks are queried.
#include "engine/map/zones/zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/terrain/terrain.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Tests the Zones chunk from end to end. ZoneTestStripped serialises a ZoneTestChunk into the
// downloaded form, ZonesBloat expands it, and ZonesImport makes the CZones that the tests inspect
// and then destroy. Most chunk tests start from ZoneTestSample and spoil one thing at a time, so
// the expected log lines and counts depend on that sample and on ZONE_TEST_NAMES. The coverage
// grid is compared with shapely's answer, and fuzzed chunks must be either refused or usable.
template <typename T>
void PutZone(std::string* out, const T& value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// One layer of a definition. The spacing decides the level the import gives it, and `models` says
// how many of the definition's models belong to it.
struct ZoneTestLayer {
    uint32_t fadeClass;
    float spacing;
    float scale;
    uint8_t pattern;
    uint32_t models;
};

// A definition to serialise. `modelDelta` changes only the stated total and the length of the
// per-model arrays, not the layers' own counts, which is how a test makes the two disagree.
struct ZoneTestDef {
    uint32_t id;
    std::wstring name;
    std::vector<ZoneTestLayer> layers;
    int32_t modelDelta = 0;  // added to the model count the definition states
};

struct ZoneTestZone {
    uint32_t defId;
    // Maps 0 to 65535 onto heights of -25000 to 25000.
    uint16_t quantised;
    // Fewer than 3 vertices make the bloat fail; more than 100 make the import skip the zone and
    // log it.
    std::vector<Vec2> vertices;
};

struct ZoneTestChunk {
    // The bloat accepts 10 and refuses 11.
    uint8_t version = 10;
    std::vector<ZoneTestDef> defs;
    std::vector<uint32_t> clusterNames;  // name indexes of the model list
    std::vector<ZoneTestZone> zones;
};

// Writes the signature and version, then records tagged 1 (definitions), 2 (cluster models), 3
// (zones) and 255 (end). After the tag, records 1 and 3 carry an element count, while record 2
// carries its length in bytes.
std::string ZoneTestStripped(const ZoneTestChunk& chunk) {
    std::string out;
    PutZone(&out, uint32_t(0x59220320));
    PutZone(&out, chunk.version);
    out.push_back(1);
    PutZone(&out, uint32_t(chunk.defs.size()));
    for (const ZoneTestDef& def : chunk.defs) {
        PutZone(&out, def.id);
        // Names go out as 16-bit units with a zero terminator, whatever the size of wchar_t.
        for (wchar_t ch : def.name)
            PutZone(&out, uint16_t(ch));
        PutZone(&out, uint16_t(0));
        uint32_t m = 0;
        for (const ZoneTestLayer& layer : def.layers)
            m += layer.models;
        PutZone(&out, uint32_t(def.layers.size()));
        // The sum goes through int32_t so that a negative delta works too.
        PutZone(&out, uint32_t(int32_t(m) + def.modelDelta));
        // Layer fields are stored as parallel arrays, one whole array per field, not as one record
        // per layer; the order of these loops is the file format.
        for (const ZoneTestLayer& layer : def.layers)
            PutZone(&out, layer.fadeClass);
        for (const ZoneTestLayer& layer : def.layers)
            PutZone(&out, layer.spacing);
        for (const ZoneTestLayer& layer : def.layers)
            PutZone(&out, layer.spacing * 2);
        for (size_t i = 0; i < def.layers.size(); ++i)
            PutZone(&out, 0.5f);
        for (const ZoneTestLayer& layer : def.layers)
            PutZone(&out, layer.scale);
        for (const ZoneTestLayer& layer : def.layers)
            PutZone(&out, layer.pattern);
        for (const ZoneTestLayer& layer : def.layers)
            PutZone(&out, layer.models);
        // One float per model, rising to 1 across the whole definition: the three grass models get
        // 1/3, 2/3 and 1.
        for (uint32_t k = 0; k < uint32_t(int32_t(m) + def.modelDelta); ++k)
            PutZone(&out, float(k + 1) / float(m));
        // The index starts again at 0 for each definition, yet the rocks' only model is expected
        // to be the fourth name: the import hands names out in order across definitions.
        for (uint32_t k = 0; k < uint32_t(int32_t(m) + def.modelDelta); ++k)
            PutZone(&out, k);
    }
    // Built separately because its byte length has to be written ahead of it.
    std::string models;
    PutZone(&models, uint8_t(chunk.clusterNames.size()));
    for (uint32_t index : chunk.clusterNames)
        PutZone(&models, index);
    // Packs two size codes to a byte, the first in the low nibble. Entry i gets code i + 1, so
    // three models give 0x21 and 0x03, the unused last nibble being 0.
    for (size_t i = 0; i < chunk.clusterNames.size(); i += 2)
        PutZone(&models, uint8_t(i + 1 + (i + 2 < chunk.clusterNames.size() + 1 ? (i + 2) << 4 : 0)));
    out.push_back(2);
    PutZone(&out, uint32_t(models.size()));
    out += models;
    out.push_back(3);
    PutZone(&out, uint32_t(chunk.zones.size()));
    for (const ZoneTestZone& zone : chunk.zones) {
        PutZone(&out, zone.defId);
        // The zone's seed, which the import test expects back as 7.
        PutZone(&out, uint8_t(7));
        PutZone(&out, zone.quantised);
        PutZone(&out, uint32_t(zone.vertices.size()));
        for (const Vec2& v : zone.vertices)
            PutZone(&out, v);
    }
    // The end record is a tag and a zero length, 5 bytes in all; the search for the coverage
    // record below counts on that.
    out.push_back(char(255));
    PutZone(&out, uint32_t(0));
    return out;
}

// The bloat, the import and the terrain all use this one rectangle, so their grids agree.
MapParams ZoneTestParams() {
    MapParams params = {};
    params.rect = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};
    return params;
}

// Clockwise with y up: the inside is the front of every edge.
std::vector<Vec2> ZoneTestStar(float cx, float cy, uint32_t points, float outer, float inner) {
    std::vector<Vec2> out;
    // Counting i down makes the angle fall, which gives the clockwise order. There are two
    // vertices per point, outer at even i and inner at odd i: 9 points give 18 vertices, 51 give
    // 102.
    for (uint32_t i = 2 * points; i-- > 0;) {
        float angle = 3.14159265f * float(i) / float(points) + 0.1f;
        float r = i % 2 ? inner : outer;
        out.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return out;
}

// The literal's own terminator follows the last \0, so an empty string ends the list. The four
// names match the sample's four models: three for grass, one for rocks.
const wchar_t ZONE_TEST_NAMES[] = L"a.mdl\0b.mdl\0c.mdl\0d.mdl\0";

// A valid chunk that still reaches edge cases: spacings on both sides of a level boundary, a zone
// with too many vertices, and the lowest and highest quantised heights.
ZoneTestChunk ZoneTestSample() {
    ZoneTestChunk chunk;
    chunk.defs = {{5, L"Grass", {{2, 9.5f, 0.2f, 0, 2}, {0, 9.6f, 0.0f, 1, 1}}},
                  {9, L"Rocks", {{1, 200.0f, 0.5f, 4, 1}}}};
    chunk.clusterNames = {0, 1, 3};
    // The last zone uses definition 0, which the chunk does not define, and is still accepted; an
    // unknown id such as 6 is refused.
    chunk.zones = {{5, 0, ZoneTestStar(100, -200, 9, 2000, 900)},
                   {9, 32768, ZoneTestStar(3000, 3000, 51, 500, 300)},  // 102 vertices: skipped
                   {0, 65535, {{-5000, -5000}, {-5000, -4000}, {-4000, -4000}}}};
    return chunk;
}

// Leaves `bloated` untouched on failure and replaces its contents on success.
bool ZoneTestBloat(const std::string& stripped, std::string* bloated) {
    TArray<uint8_t> buffer;
    if (!ZonesBloat(ZoneTestParams(), 0, uint32_t(stripped.size()), stripped.data(), &buffer))
        return false;
    bloated->assign(reinterpret_cast<const char*>(buffer.Ptr()), buffer.Count());
    return true;
}

// Null when the chunk is refused; otherwise the caller must pass the result to ZonesDestroy.
CZones* ZoneTestImport(const std::string& bloated, const wchar_t* names = ZONE_TEST_NAMES) {
    return ZonesImport(ZoneTestParams(), 0, uint32_t(bloated.size()), bloated.data(), names);
}

TEST(ZonesChunk, DefinitionsModelsAndZonesSurviveTheBloat) {
    std::string bloated;
    ASSERT_TRUE(ZoneTestBloat(ZoneTestStripped(ZoneTestSample()), &bloated));
    // Capturing starts after the bloat, so the skipped zone must be logged by the import.
    CTestLogCapture log;
    CZones* zones = ZoneTestImport(bloated);
    ASSERT_TRUE(zones);
    EXPECT_TRUE(log.Has(L"Zone vertex count exceeded 100"));
    const ZoneDef* grass = ZoneDefGet(&zones->defs, 5);
    const ZoneDef* rocks = ZoneDefGet(&zones->defs, 9);
    ASSERT_TRUE(grass && rocks);
    EXPECT_EQ(nullptr, grass->name.m_str);  // bloated definitions have no name
    ASSERT_EQ(2u, grass->layerCount);
    // The spacings 9.5 and 9.6 pin the boundary between levels 0 and 1.
    EXPECT_EQ(0u, grass->layers[0].level);  // spacing 9.5
    EXPECT_EQ(1u, grass->layers[1].level);  // spacing 9.6
    EXPECT_EQ(4u, rocks->layers[0].level);  // spacing 200
    EXPECT_EQ(960.0f, grass->layers[0].fadeStart);  // class 2 at level 0: half of 1920
    EXPECT_EQ(4416.0f - 500.0f, grass->layers[1].fadeStart);
    // Names are dealt out in order: a and b to the first grass layer, c to the second, d to the
    // rocks.
    EXPECT_STREQ(L"b.mdl", grass->layers[0].names[1]);
    EXPECT_STREQ(L"c.mdl", grass->layers[1].names[0]);
    EXPECT_STREQ(L"d.mdl", rocks->layers[0].names[0]);
    // Each imported zone holds one reference to its definition.
    EXPECT_EQ(1u, grass->refCount);
    EXPECT_EQ(0u, rocks->refCount);  // its only zone was skipped
    // Three cluster models: codes 1, 2 and 3, the third in the low nibble of the second byte.
    const ZoneModelEntry* d = ZoneModelsFind(&zones->models, L"D.MDL");
    ASSERT_TRUE(d);
    EXPECT_EQ(3u, d->id);
    // Size code 3 stands for 32 by 16; b.mdl below has code 2 and a width of 16.
    EXPECT_EQ(32u, d->width);
    EXPECT_EQ(16u, d->height);
    EXPECT_EQ(16u, ZoneModelsFind(&zones->models, L"b.mdl")->width);
    // Three zones less the skipped one, so index 1 is the triangle.
    ASSERT_EQ(2u, zones->set.zones.Count());
    EXPECT_EQ(-25000.0f, zones->set.zones[0]->height);
    EXPECT_NEAR(25000.0f, zones->set.zones[1]->height, 1.0f);
    EXPECT_EQ(7u, zones->set.zones[1]->seed);
    ZonesDestroy(zones);
}

TEST(ZonesChunk, CoverageAgreesWithShapely) {
    ZoneTestChunk chunk = ZoneTestSample();
    // Keeps only the 18-vertex star.
    chunk.zones.resize(1);
    std::string bloated;
    ASSERT_TRUE(ZoneTestBloat(ZoneTestStripped(chunk), &bloated));
    CZones* zones = ZoneTestImport(bloated);
    ASSERT_TRUE(zones);
    const IZones::Zone* zone = zones->set.zones[0];
    std::ostringstream input;
    // Nine significant digits carry a float through text without loss, so shapely sees the same
    // polygon.
    input.precision(9);
    for (uint32_t i = 0; i < zone->vertexCount; ++i) {
        const Vec2& v = zones->set.vertices[zone->firstVertex + i];
        input << (i ? ";" : "") << v.x << "," << v.y;
    }
    const ZoneCellRect& c = zone->coverage;
    input << "\n" << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1 << "\n";
    // Prints one digit per cell of 192 units, row by row: 3 for a cell wholly inside, 1 for a
    // partial overlap, 0 for none. Overlaps of at most 0.001 in area count as none, which absorbs
    // rounding along edges.
    const char* script = R"(
import sys
from shapely.geometry import Polygon, box
lines = sys.stdin.read().split("\n")
poly = Polygon([tuple(map(float, p.split(","))) for p in lines[0].split(";")])
x0, y0, x1, y1 = map(int, lines[1].split())
out = []
for y in range(y0, y1):
    for x in range(x0, x1):
        cell = box(192 * x, 192 * y, 192 * x + 192, 192 * y + 192)
        out.append("3" if poly.contains(cell) else "1" if poly.intersection(cell).area > 1e-3 else "0")
print("".join(out))
)";
    LinuxResult result = LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(script), input.str());
    ASSERT_EQ(0, result.exitCode) << result.err;
    uint32_t cells = uint32_t((c.x1 - c.x0) * (c.y1 - c.y0));
    // Guards the indexing of the output below.
    ASSERT_GE(result.out.size(), cells);
    uint32_t counts[4] = {};
    for (uint32_t i = 0; i < cells; ++i) {
        // Cell i runs along x first, then y, the order in which the script prints.
        uint8_t code = ZoneCoverageAt(&zones->set, zone, i);
        ++counts[code];
        EXPECT_EQ(result.out[i] - '0', code) << "cell " << i;
    }
    // Proves that the star produced plenty of outside, partial and inside cells, so the agreement
    // is not an empty one.
    EXPECT_GT(counts[0], 10u);
    EXPECT_GT(counts[1], 10u);
    EXPECT_GT(counts[3], 10u);
    EXPECT_EQ(0, (c.x1 - c.x0) % 4);
    ZonesDestroy(zones);
}

TEST(ZonesChunk, RefusesMalformedChunksLogged) {
    // `spoil` breaks one thing in a fresh sample, and `line` is the log message the import must
    // then give. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(ZoneTestChunk* chunk);
        const wchar_t* line;
    };
    // The numbers in the messages follow from the sample. A delta of 1 makes grass state 4 models
    // while its layers hold 3; a second rocks model makes 5 for 4 names; the star with definition
    // 6 has 18 vertices.
    const Case cases[] = {
        {"layers holding fewer models than stated", [](ZoneTestChunk* c) { c->defs[0].modelDelta = 1; },
         L"Zones: definition 5's layers hold 3 models of 4"},
        {"more models than names", [](ZoneTestChunk* c) { c->defs[1].layers[0].models = 2; },
         L"Zones: the definitions name more models than the chunk lists"},
        {"pattern 5", [](ZoneTestChunk* c) { c->defs[1].layers[0].pattern = 5; },
         L"Zones: definition 9 has an invalid layer 0"},
        {"scale variation 0.6", [](ZoneTestChunk* c) { c->defs[0].layers[1].scale = 0.6f; },
         L"Zones: definition 5 has an invalid layer 1"},
        {"NaN spacing", [](ZoneTestChunk* c) { c->defs[0].layers[1].spacing = std::numeric_limits<float>::quiet_NaN(); },
         L"Zones: definition 5 has an invalid layer 1"},
        {"id past the cap", [](ZoneTestChunk* c) { c->defs[1].id = 0xFFFFFFFF; },
         L"Zones: definition id 4294967295 is taken or out of range"},
        {"id used twice", [](ZoneTestChunk* c) { c->defs[1].id = 5; }, L"Zones: definition id 5 is taken or out of range"},
        {"zone of an unknown definition", [](ZoneTestChunk* c) { c->zones[0].defId = 6; },
         L"Zones: a zone of definition 6 with 18 vertices is invalid"},
        {"cluster model past the names", [](ZoneTestChunk* c) { c->clusterNames[2] = 4; },
         L"Zones: cluster model 2 names model 4 of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneTestChunk chunk = ZoneTestSample();
        c.spoil(&chunk);
        std::string bloated;
        // The bloat has to succeed here, since these faults are for the import to refuse.
        ASSERT_TRUE(ZoneTestBloat(ZoneTestStripped(chunk), &bloated));
        CTestLogCapture log;
        EXPECT_EQ(nullptr, ZoneTestImport(bloated));
        EXPECT_TRUE(log.Has(c.line));
        EXPECT_TRUE(log.Has(L"Zones: the chunk is corrupt"));
    }
}

TEST(ZonesChunk, RefusesBadHeadersShortZonesAndForeignCoverage) {
    ZoneTestChunk chunk = ZoneTestSample();
    chunk.version = 11;
    std::string bloated;
    EXPECT_FALSE(ZoneTestBloat(ZoneTestStripped(chunk), &bloated));
    chunk.version = 10;
    // Two vertices enclose no area.
    chunk.zones[2].vertices.resize(2);
    EXPECT_FALSE(ZoneTestBloat(ZoneTestStripped(chunk), &bloated));
    chunk.zones[2].vertices = {{0, 0}, {0, 1}, {std::numeric_limits<float>::infinity(), 0}};
    EXPECT_FALSE(ZoneTestBloat(ZoneTestStripped(chunk), &bloated));

    ASSERT_TRUE(ZoneTestBloat(ZoneTestStripped(ZoneTestSample()), &bloated));
    std::string version9 = bloated;
    // The version byte follows the 4-byte signature.
    version9[4] = 9;
    EXPECT_EQ(nullptr, ZoneTestImport(version9));
    // The last zone's coverage offset moved past the coverage bytes.
    // The coverage record is the one whose length reaches the end record (5 bytes).
    size_t coverageTag = 0;
    uint32_t coverageBytes = 0;
    // Searches backwards from the last place where a 5-byte record header could stand ahead of the
    // 5-byte end record. The length check keeps a stray byte of value 4 from passing as the tag.
    for (size_t at = bloated.size() - 10; at > 0 && !coverageTag; --at) {
        std::memcpy(&coverageBytes, &bloated[at + 1], 4);
        if (bloated[at] == 4 && at + 5 + coverageBytes == bloated.size() - 5)
            coverageTag = at;
    }
    // 0 means not found, and the subtraction below would then wrap around.
    ASSERT_NE(0u, coverageTag);
    std::string moved = bloated;
    // An offset equal to the length is the first one past the end.
    uint32_t far = coverageBytes;
    // The last zone's offset field starts 20 bytes before the coverage tag, so a change to the
    // bloated zone layout has to change this number.
    std::memcpy(&moved[coverageTag - 20], &far, 4);
    CTestLogCapture log;
    EXPECT_EQ(nullptr, ZoneTestImport(moved));
    EXPECT_TRUE(log.Has(L"Zones: a zone's coverage lies outside the coverage bytes"));
}

TEST(ZonesDefs, APurgedIdIsReusedFirst) {
    CZoneDefs defs;
    const float zero = 0.0f;
    const uint32_t none = 0;
    const uint8_t pattern = 0;
    // An id of 0 asks for a free one. The definition has one layer without models, so the three
    // per-model arrays can be null.
    ZoneDefData data = {0, L"x", 1, &none, &zero, &zero, &zero, &zero, &pattern, &none, nullptr, nullptr, nullptr};
    ZoneDef* first = ZoneDefCreate(&defs, data);
    ZoneDef* second = ZoneDefCreate(&defs, data);
    EXPECT_EQ(1u, first->id);
    EXPECT_EQ(2u, second->id);
    // The reference keeps the second definition through the purge; the first has none and goes.
    ZoneDefAddRef(&defs, second);
    ZoneDefPurge(&defs);
    EXPECT_EQ(nullptr, ZoneDefGet(&defs, 1));
    // The freed id 1 is filled before the count moves on to 3.
    EXPECT_EQ(1u, ZoneDefCreate(&defs, data)->id);
    EXPECT_EQ(3u, ZoneDefCreate(&defs, data)->id);
    ZoneDefRelease(&defs, second);
}

TEST(ZonesChunk, FuzzedChunksAreRefusedOrUsable) {
    std::string bloated;
    ASSERT_TRUE(ZoneTestBloat(ZoneTestStripped(ZoneTestSample()), &bloated));
    // Every twentieth accepted chunk places its ground cover over a terrain, as the path build asks.
    Terrain* terrain = TerrainNew(ZoneTestParams().rect, 0);
    uint32_t accepted = 0;
    TestFuzz({bloated}, 0x43141, 100, [terrain, &accepted](const uint8_t* data, size_t bytes) {
        CZones* zones = ZonesImport(ZoneTestParams(), 0, uint32_t(bytes), data, ZONE_TEST_NAMES);
        if (!zones)
            return;
        // Runs for the 1st, 21st, 41st accepted chunk and so on, because placing over the whole
        // map costs far more than the queries below.
        if (accepted++ % 20 == 0) {
            ZonesSetTerrain(zones, terrain);
            TArray<ZonePlacement> placements;
            ZonesGetPlacements(zones, 1, true, &placements);
        }
        for (const IZones::Zone* zone : zones->set.zones) {
            const ZoneCellRect& c = zone->coverage;
            // Widened to 64 bits because a fuzzed rectangle can have a span or an area that
            // overflows 32; the loop also stops at 4096 cells to bound the time.
            uint64_t cells = uint64_t(int64_t(c.x1) - c.x0) * uint64_t(int64_t(c.y1) - c.y0);
            for (uint64_t i = 0; i < cells && i < 4096; ++i)
                ZoneCoverageAt(&zones->set, zone, uint32_t(i));
            // The results are dropped: the queries only have to return without a fault on whatever
            // tree was accepted.
            ZoneBspPointInside(&zones->set.bsp, zone->bspRoot, {0, 0});
            ZoneTestInside(&zones->set.bsp, zone->bspRoot, {100, 100}, 50.0f);
        }
        ZonesDestroy(zones);
    });
    // The second round fuzzes the downloaded form, so damaged input passes through the bloat
    // before the import sees it.
    std::string stripped = ZoneTestStripped(ZoneTestSample());
    TestFuzz({stripped}, 0x43142, 50, [](const uint8_t* data, size_t bytes) {
        // ZonesBloat appends, so each run needs an empty buffer.
        TArray<uint8_t> out;
        if (!ZonesBloat(ZoneTestParams(), 0, uint32_t(bytes), data, &out))
            return;
        CZones* zones = ZonesImport(ZoneTestParams(), 0, out.Count(), out.Ptr(), ZONE_TEST_NAMES);
        // The import may still refuse what the bloat let through, and either outcome passes.
        if (zones)
            ZonesDestroy(zones);
    });
    TerrainDestroy(terrain);
}

}  // namespace
