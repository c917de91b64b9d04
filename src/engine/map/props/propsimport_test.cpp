// Props from bloated payloads built here byte by byte: what the import keeps, what it refuses, and
// a fuzz whose accepted payloads are queried, listed and drawn.
#include "engine/map/props/props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/mapvis.h"
#include "engine/map/props/propsbloat.h"
#include "engine/map/props/propsint.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Three names at indices 0 to 2. The literal's own terminator follows the last \0, so the list
// ends in two zeros.
const wchar_t IMPORT_NAMES[] = L"rock.mdl\0Tree.mdl\0bark.tex\0";
// Also the first model index that the import must refuse.
const uint16_t IMPORT_NAME_COUNT = 3;

// A square of 12288 units around the origin, wide enough for the props of ThreeProps, the farthest
// of which is at 5000, -5000.
MapParams ImportParams() {
    MapParams params = {};
    params.rect = {-6144.0f, -6144.0f, 6144.0f, 6144.0f};
    return params;
}

// The argument's type sets how many bytes are written, hence the casts at the calls.
template <typename T>
void PutBloated(std::string* out, const T& value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The defaults pass the import's checks, so a test sets only what it is about. The axes are
// missing here because BloatedBytes writes the same pair for each prop.
struct BloatedProp {
    uint16_t model = 0;
    float x = 0, y = 0, z = 0;
    float scale = 1.0f;
    float radius = 50.0f;
    uint8_t flags = 0;
    uint8_t footprint = 0;
};

// Describes a payload that may be well formed or not: pairs and indices are written as given, so a
// test can name props or files that do not exist. The last three counts make BloatedBytes generate
// that many elements.
struct BloatedChunk {
    std::vector<BloatedProp> props;
    std::vector<std::pair<uint16_t, uint16_t>> ids;  // id, prop index
    int textureVersion = -1;  // below 0: no texture-name record
    std::vector<std::pair<uint16_t, uint16_t>> textures;  // prop index, name index
    uint32_t collisionPoints = 0;
    uint32_t layers = 0;
    uint32_t portalPoints = 0;
};

// The content is built beforehand because its length goes in front of it: tag byte, 32-bit length,
// then the bytes.
void PutRecord(std::string* out, uint8_t tag, const std::string& content) {
    out->push_back(char(tag));
    PutBloated(out, uint32_t(content.size()));
    *out += content;
}

// Writes the records in the order that the import steps read them. Path elements are simple
// formulas of their index, so a test can tell which element it got back.
std::string BloatedBytes(const BloatedChunk& chunk) {
    std::string out;
    PutBloated(&out, PROPS_MAGIC);
    PutBloated(&out, PROPS_VERSION);
    std::string props;
    PutBloated(&props, uint16_t(chunk.props.size()));
    for (const BloatedProp& p : chunk.props) {
        PutBloated(&props, p.model);
        // Eleven floats: position, up (0, 0, -1), forward (0, 1, 0), scale and radius. With the
        // model index and the two bytes that follow, the record is 2 + 44 + 2 = 48 bytes, which is
        // what ImportProps takes for each.
        for (float f : {p.x, p.y, p.z, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, p.scale, p.radius})
            PutBloated(&props, f);
        PutBloated(&props, p.flags);
        PutBloated(&props, p.footprint);
        // Two floats for each footprint point. The import only steps over them, so their values do
        // not matter.
        for (uint32_t k = 0; k < 2u * p.footprint; ++k)
            PutBloated(&props, float(k));
    }
    PutRecord(&out, 0, props);
    std::string points;
    PutBloated(&points, chunk.collisionPoints);
    for (uint32_t i = 0; i < chunk.collisionPoints; ++i) {
        // Point i lies at (i, 2i) in layer i % 2, so point 4 has y 8 and point 3 has layer 1.
        PropCollisionPoint point = {float(i), 2.0f * i, 0.0f, i % 2, 0, 0, 0};
        PutBloated(&points, point);
    }
    PutRecord(&out, 1, points);
    std::string layers;
    PutBloated(&layers, chunk.layers);
    // Three layers give the table 0, 0, 1.
    for (uint32_t i = 0; i < chunk.layers; ++i)
        PutBloated(&layers, uint16_t(i ? i - 1 : 0));
    PutRecord(&out, 2, layers);
    std::string portals;
    PutBloated(&portals, chunk.portalPoints);
    // Point i is (10i, -10i), so point 3 puts 30 and -30 in floats 6 and 7.
    for (uint32_t i = 0; i < chunk.portalPoints; ++i) {
        PutBloated(&portals, float(10 * i));
        PutBloated(&portals, float(-10.0f * i));
    }
    PutRecord(&out, 3, portals);
    std::string ids;
    PutBloated(&ids, uint16_t(chunk.ids.size()));
    for (auto [id, prop] : chunk.ids) {
        PutBloated(&ids, id);
        PutBloated(&ids, prop);
    }
    PutRecord(&out, 4, ids);
    if (chunk.textureVersion >= 0) {
        std::string textures;
        PutBloated(&textures, uint8_t(chunk.textureVersion));
        PutBloated(&textures, uint16_t(chunk.textures.size()));
        for (auto [prop, name] : chunk.textures) {
            PutBloated(&textures, prop);
            PutBloated(&textures, name);
        }
        PutRecord(&out, 6, textures);
    }
    PutRecord(&out, 255, "");
    return out;
}

// A result that is not null belongs to the test, which must hand it to PropsDestroy.
Props* ImportBytes(const std::string& bytes, bool keepPathData = false, const wchar_t* names = IMPORT_NAMES) {
    return PropsImport(ImportParams(), uint32_t(bytes.size()), bytes.data(), names, keepPathData);
}

// The good chunk that other tests change. Prop 0 has a footprint, so prop 1 is read correctly only
// if the import steps over it. Props 0 and 1 have ids, but only prop 1 has PROP_FLAG_HAS_ID. The
// second texture pair uses name index 40, past the three names, which the import allows.
BloatedChunk ThreeProps() {
    BloatedChunk chunk;
    chunk.props.resize(3);
    chunk.props[0] = {0, 100.0f, 200.0f, -5.0f, 1.5f, 80.0f, 0, 2};
    chunk.props[1] = {1, -300.0f, 40.0f, 0.0f, 1.0f, 0.0f, PROP_FLAG_HAS_ID, 0};
    chunk.props[2] = {1, 5000.0f, -5000.0f, 0.0f, 0.5f, 10.0f, PROP_FLAG_ALWAYS_VISIBLE, 3};
    chunk.ids = {{7, 0}, {9, 1}};
    chunk.textureVersion = 0;
    chunk.textures = {{2, 2}, {0, 40}};
    chunk.collisionPoints = 5;
    chunk.layers = 3;
    chunk.portalPoints = 4;
    return chunk;
}

TEST(PropsImport, KeepsPlacementsIdsAndTextureNames) {
    Props* props = ImportBytes(BloatedBytes(ThreeProps()));
    ASSERT_TRUE(props);
    EXPECT_EQ(3u, PropsGetCount(props));
    EXPECT_EQ(0, PropsFindById(props, 7));
    EXPECT_EQ(1, PropsFindById(props, 9));
    EXPECT_EQ(-1, PropsFindById(props, 8));
    TArray<PropPlacement> placements;
    PropsGetPlacements(props, &placements);
    ASSERT_EQ(3u, placements.Count());
    EXPECT_STREQ(L"rock.mdl", placements[0].modelName);
    EXPECT_STREQ(L"Tree.mdl", placements[2].modelName);
    // One model-data record per file name, shared by the props using it.
    EXPECT_EQ(placements[1].modelName, placements[2].modelName);
    EXPECT_EQ(100.0f, placements[0].position.x);
    EXPECT_EQ(200.0f, placements[0].position.y);
    EXPECT_EQ(1.0f, placements[0].forward.y);
    EXPECT_EQ(-1.0f, placements[0].up.z);
    EXPECT_EQ(1.5f, placements[0].scale);
    EXPECT_EQ(7u, placements[0].id);
    EXPECT_EQ(PROP_NO_ID, placements[2].id);
    // An id gives PROP_FLAG_NO_IMPOSTOR unless the prop says it has one.
    EXPECT_EQ(PROP_FLAG_NO_IMPOSTOR, placements[0].flags);
    EXPECT_EQ(PROP_FLAG_HAS_ID, placements[1].flags);
    EXPECT_EQ(PROP_FLAG_ALWAYS_VISIBLE, placements[2].flags);
    EXPECT_EQ(2u, placements[2].propIndex);
    EXPECT_STREQ(L"bark.tex", props->propArray[2]->textureName);
    // A name index beyond the list leaves the prop without a texture name.
    EXPECT_EQ(nullptr, props->propArray[0]->textureName);
    // Models are made when first seen.
    EXPECT_EQ(nullptr, PropsGetModelName(props, 0));
    EXPECT_EQ(nullptr, PropsGetModel(props, 0));
    PropsDestroy(props);
}

// The same bytes are imported both ways, so only the flag can make the difference. Both imports
// must succeed, since arrays that are not kept are still parsed.
TEST(PropsImport, PathDataIsKeptOnlyWhenAsked) {
    std::string bytes = BloatedBytes(ThreeProps());
    for (bool keep : {false, true}) {
        Props* props = ImportBytes(bytes, keep);
        ASSERT_TRUE(props);
        // Starts at a value neither run expects, so the 0 of the first run shows that the query
        // wrote it.
        uint32_t layers = 99;
        const uint16_t* layerProps = PropsGetLayerProps(props, &layers);
        TArray<PropCollisionPoint> points;
        TArray<float> portals;
        PropsGetPathPoints(props, &points, &portals);
        if (!keep) {
            EXPECT_EQ(0u, layers);
            EXPECT_EQ(0u, points.Count());
            EXPECT_EQ(0u, portals.Count());
        } else {
            ASSERT_EQ(3u, layers);
            EXPECT_EQ(0, layerProps[0]);
            EXPECT_EQ(1, layerProps[2]);
            ASSERT_EQ(5u, points.Count());
            EXPECT_EQ(8.0f, points[4].y);
            EXPECT_EQ(1u, points[3].layer);
            // Four portal points come back as eight floats, x and y in turn.
            ASSERT_EQ(8u, portals.Count());
            EXPECT_EQ(30.0f, portals[6]);
            EXPECT_EQ(-30.0f, portals[7]);
        }
        PropsDestroy(props);
    }
}

// Feeds the output of PropsBloat straight to PropsImport, so the two are checked against each
// other and not only against bytes laid out by hand.
TEST(PropsImport, ABloatedDownloadImportsWithItsIds) {
    // A version-18 download with one prop and one id, as the map's bloat step writes it.
    std::string stripped;
    PutBloated(&stripped, PROPS_MAGIC);
    PutBloated(&stripped, uint8_t(18));
    stripped.push_back(0);
    PutBloated(&stripped, uint16_t(1));
    // The count is above; this is the prop's model index, 1 for Tree.mdl.
    PutBloated(&stripped, uint16_t(1));
    for (float f : {100.0f, 200.0f, 0.0f})
        PutBloated(&stripped, f);
    // Angles a, b and c, then scale, flags and footprint count. Angle 64 is 64 / 256 of a full
    // turn, and scale 128 gives 1/128 + 128 / 256 * (2 - 1/128) = 1.00390625.
    for (uint8_t byte : {0, 0, 64, 128, 0, 0})
        PutBloated(&stripped, byte);
    stripped.push_back(4);
    PutBloated(&stripped, uint16_t(1));
    // An id above 255 needs both of its bytes to survive the bloat and the import.
    PutBloated(&stripped, uint16_t(300));
    PutBloated(&stripped, uint16_t(0));
    stripped.push_back(char(255));
    TArray<uint8_t> bloated;
    ASSERT_TRUE(PropsBloat({uint32_t(stripped.size()), stripped.data(), IMPORT_NAMES, nullptr, &bloated}));
    EXPECT_EQ(PROPS_VERSION, bloated[4]);
    Props* props = PropsImport(ImportParams(), bloated.Count(), bloated.Ptr(), IMPORT_NAMES, true);
    ASSERT_TRUE(props);
    EXPECT_EQ(0, PropsFindById(props, 300));
    TArray<PropPlacement> placements;
    PropsGetPlacements(props, &placements);
    ASSERT_EQ(1u, placements.Count());
    EXPECT_STREQ(L"Tree.mdl", placements[0].modelName);
    EXPECT_EQ(1.00390625f, placements[0].scale);
    EXPECT_NEAR(1.0f, placements[0].forward.x, 1e-6f);  // angle c of a quarter turn
    PropsDestroy(props);
}

// Without props no model name is looked up, so the import succeeds here with a null name list.
TEST(PropsImport, AChunkWithoutPropsStillNeedsItsRecords) {
    BloatedChunk empty;
    Props* props = ImportBytes(BloatedBytes(empty), true, nullptr);
    ASSERT_TRUE(props);
    EXPECT_EQ(0u, PropsGetCount(props));
    EXPECT_EQ(-1, PropsFindById(props, 0));
    PropsDestroy(props);
    std::string cut = BloatedBytes(empty);
    // Drops the end record, one tag byte and four length bytes, and leaves the records before it
    // whole.
    cut.resize(cut.size() - 5);
    EXPECT_EQ(nullptr, ImportBytes(cut));
}

TEST(PropsImport, RefusesMalformedAndImplausibleChunksLogged) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // The lambdas capture nothing so that they convert to a plain function pointer; the NaN
        // therefore comes in as an argument.
        void (*spoil)(BloatedChunk* chunk, float nan);
        // Null where the import logs only the line that all failing steps share.
        const wchar_t* line;
    };
    // Several cases sit right on a limit: prop index 3 of 3, name index 3 of 3, and the scales 0
    // and 10000, which the strict comparisons in RecordPlausible exclude.
    const Case cases[] = {
        {"id naming a prop past the end", [](BloatedChunk* c, float) { c->ids.push_back({5, 3}); },
         L"Props: id 5 names prop 3 of 3"},
        {"texture name for a prop past the end", [](BloatedChunk* c, float) { c->textures.push_back({65535, 0}); },
         L"Props: texture name 2 names prop 65535 of 3"},
        {"texture record version 1", [](BloatedChunk* c, float) { c->textureVersion = 1; }, nullptr},
        {"model index past the names", [](BloatedChunk* c, float) { c->props[1].model = IMPORT_NAME_COUNT; },
         nullptr},
        {"scale 0", [](BloatedChunk* c, float) { c->props[1].scale = 0.0f; },
         L"Props: prop 1 has an invalid placement"},
        {"scale 10000", [](BloatedChunk* c, float) { c->props[1].scale = 10000.0f; },
         L"Props: prop 1 has an invalid placement"},
        {"NaN scale", [](BloatedChunk* c, float n) { c->props[0].scale = n; },
         L"Props: prop 0 has an invalid placement"},
        {"NaN position", [](BloatedChunk* c, float n) { c->props[2].y = n; },
         L"Props: prop 2 has an invalid placement"},
        {"infinite radius", [](BloatedChunk* c, float n) { c->props[2].radius = -n; },
         L"Props: prop 2 has an invalid placement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BloatedChunk chunk = ThreeProps();
        c.spoil(&chunk, nan);
        // A new capture for each case, so that a line logged by an earlier case cannot satisfy
        // this one.
        CTestLogCapture log;
        EXPECT_EQ(nullptr, ImportBytes(BloatedBytes(chunk)));
        if (c.line) {
            EXPECT_TRUE(log.Has(c.line));
        }
        EXPECT_TRUE(log.Has(L"Props: the chunk is corrupt"));
    }
}

TEST(PropsImport, AFileListWithoutDataIsRefusedLogged) {
    CTestLogCapture log;
    EXPECT_EQ(nullptr, PropsImport(ImportParams(), 0, nullptr, IMPORT_NAMES, false));
    EXPECT_TRUE(log.Has(L"Props: no data to import"));
}

// The results of the queries are not compared. The point is that a payload the import accepts can
// be used and destroyed without a crash or a failed assertion.
TEST(PropsImport, FuzzedChunksAreRefusedOrUsable) {
    BloatedChunk small = ThreeProps();
    std::vector<std::string> samples = {BloatedBytes(small), BloatedBytes(BloatedChunk())};
    // The third sample is the first one without its texture record, so mutation also starts from
    // the path where ImportTextureNames finds a different tag.
    small.textureVersion = -1;
    samples.push_back(BloatedBytes(small));
    MapVisSetAllVisible();
    TestFuzz(samples, 0x43130, 300, [](const uint8_t* data, size_t bytes) {
        Props* props = PropsImport(ImportParams(), uint32_t(bytes), data, IMPORT_NAMES, true);
        if (!props)
            return;
        TArray<PropPlacement> placements;
        PropsGetPlacements(props, &placements);
        TArray<PropCollisionPoint> points;
        TArray<float> portals;
        PropsGetPathPoints(props, &points, &portals);
        // The direction has length 1, since 0.6 * 0.6 + 0.8 * 0.8 = 1. Each prop is tested, as any
        // one of them may hold mutated values.
        for (uint32_t i = 0; i < PropsGetCount(props); ++i)
            PropsTestCylinder(props, i, {0, 0, -100}, {0.6f, 0.8f, 0}, 9000.0f);
        // Models are made when first seen, so this is the call through which accepted scales and
        // positions can reach them.
        PropsUpdateView(props, {0, 0, -500}, {100, 100, 0}, 20000.0f);
        PropsDestroy(props);
    });
}

}  // namespace
