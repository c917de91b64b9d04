/*
 * Tests loading, converting and the dependency lists of map files on small containers put together
 * in memory. Load and Convert run a whole pass for the client type, and the results are judged by
 * the returned map, by the captured log lines and by the bytes of single chunks. Where the order
 * or the arguments of the steps matter, a hook swaps the steps of a kind for functions that record
 * their calls in variables shared by the tests. Such a variable keeps its content from one test to
 * the next, so it has to be cleared or overwritten before it is read.
 */
#include "engine/map/mapfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/rtl/file.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_test.h"
#include "engine/map/mapvisdata.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/logcapture.h"

namespace {

// Loads `file` as a client map without a progress callback. The default name is not an archive
// name, so dependency lists may hold plain file names. `file` must not be empty, because
// MapDataLoad asserts a nonzero size.
Map* Load(const std::string& file, const wchar_t* name = L"x") {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return MapDataLoad(MAP_TYPE_CLIENT, name, uint32_t(file.size()), file.data(), &progress);
}

// Kinds absent from the container go through their create steps, and doing so logs nothing.
TEST(MapFile, SmallestClientMapLoadsWithEveryMissingKindCreatedEmpty) {
    CTestLogCapture log;
    Map* map = Load(TestClientMap());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->params.rect.x0, -3072.0f);
    EXPECT_EQ(map->params.rect.y1, 3072.0f);
    EXPECT_NE(map->terrain, nullptr);
    EXPECT_NE(map->light, nullptr);
    EXPECT_NE(map->collision, nullptr);
    // Unlike the members above, this one stays null when the file has no such chunk.
    EXPECT_EQ(map->visData, nullptr);
    EXPECT_EQ(MapMissionGetStartCount(&map->mission, 0), 1u);
    EXPECT_TRUE(log.Lines().empty());
    MapDataDestroy(map);
}

// Each case breaks one thing: a missing mandatory chunk, a wrong header version, a payload or a
// list that does not parse, refused parameters, and data that is no map container. Container type
// 5 is neither of the two accepted types.
TEST(MapFile, LoadFailuresNameTheChunk) {
    struct Case {
        std::string file;
        std::wstring message;
    } cases[] = {
        {TestMapContainer(MAP_RIFF_TYPE_CLIENT,
                          {{TestDataId(MAP_CHUNK_PARAMETERS), TestParamsPayload(-3072, -3072, 3072, 3072, 0)}}),
         L"Map 'x' missing chunk 'Header Bloated Data'"},
        {TestClientMap({{TestDataId(MAP_CHUNK_HEADER), TestHeaderPayload(4)}}),
         L"Map incorrect header version (found 4, expected 3)"},
        {TestClientMap({{TestDataId(MAP_CHUNK_MISSION), "short"}}), L"Map 'x' corrupt chunk 'Mission Bloated Data'"},
        {TestClientMap({{TestDepsId(TEST_DUMMY_KIND), "bad"}}), L"Map 'x' corrupt chunk 'CubeMap Bloated Dependencies'"},
        {TestClientMap({{TestDataId(MAP_CHUNK_PARAMETERS), TestParamsPayload(0, 0, 6000, 3072, 0)}}),
         L"Map 'x' corrupt chunk 'Map Parameters Bloated Data'"},
        {TestMapContainer(5, {{TestDataId(MAP_CHUNK_HEADER), TestHeaderPayload()}}),
         L"Map 'x' is not a valid riff type"},
        {"ffvt", L"Map 'x' is not a valid riff type"},
    };
    // The capture is new for each case, so a message from an earlier one cannot satisfy the check.
    // Other lines may be logged as well: a wrong header version is reported by the header's own
    // step before the load gives up.
    for (const Case& c : cases) {
        CTestLogCapture log;
        EXPECT_EQ(Load(c.file), nullptr) << std::string(c.message.begin(), c.message.end());
        EXPECT_TRUE(log.Has(c.message)) << std::string(c.message.begin(), c.message.end());
    }
}

// Visibility data that does not parse costs the map only that member; the load itself still
// succeeds.
TEST(MapFile, RefusedVisDataLeavesTheMapWithoutIt) {
    std::string vis = "VISD";
    TestAppend(&vis, 0u);
    TestAppend(&vis, 0.0f);
    TestAppend(&vis, 4u);
    TestAppend(&vis, 4000u);  // an offset far past the blob
    Map* map = Load(TestClientMap({{TestDataId(MAP_CHUNK_VISDATA), vis}}));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->visData, nullptr);
    MapDataDestroy(map);
}

TEST(MapFile, PathDataLoadsWhateverCellsItsObstacleGridHas) {
    // The test map is 6 x 6 cells of 1024 units; the grid's one circle stands in its first cell.
    const PathObstacleCircle circle = {-2900, 2900, 50};
    // Covers grids smaller than the map's 6 cells, equal to them and larger.
    for (uint16_t cells : {1, 5, 6, 7}) {
        SCOPED_TRACE(cells);
        Map* map = Load(TestClientMap(
            {{TestDataId(MAP_CHUNK_PATH), PathTestChunk({PathTestHoledSquare()}, {0}, {circle}, 0, cells)}}));
        ASSERT_NE(map, nullptr);
        // The path functions take the rect as a pointer to its first float.
        const float* rect = &map->params.rect.x0;
        const PathObstacleGrid* grid = &map->path->staticData->obstacles;
        // The point is 20 units from the circle's centre, inside its radius of 50.
        EXPECT_TRUE(PathObstacleContains(grid, rect, {-2900, 2880}));
        EXPECT_FALSE(PathObstacleContains(grid, rect, {2900, -2900}));  // past a small grid's cells
        Vec2 centre;
        float radius;
        // The centre lies 100 units ahead. Taking off the circle's radius of 50 and the 5 passed
        // in leaves 45.
        EXPECT_FLOAT_EQ(
            PathFindObstacle(map->path, rect, {-3000, 2900, 0, nullptr}, {1, 0}, 5, rect, &centre, &radius), 45.0f);
        EXPECT_EQ(centre.x, -2900.0f);
        // Starting in the opposite corner and heading along x, the line passes 5800 units from the
        // circle, so nothing is hit and the distance is HUGE_VALF.
        EXPECT_EQ(PathFindObstacle(map->path, rect, {3000, -2900, 0, nullptr}, {-1, 0}, 5, rect, &centre, &radius),
                  HUGE_VALF);
        MapDataDestroy(map);
    }
}

TEST(MapFile, ATailThatIsNoWholeChunkLeavesTheMapLoadable) {
    const std::string file = TestClientMap();
    // The first tail is only 3 bytes. The second holds the numbers 1 and 255 and then just 3 more
    // bytes; its length of 11 is spelled out because the text contains zeros.
    for (const std::string& tail : {std::string("abc"), std::string("\x01\0\0\0\xFF\0\0\0xyz", 11)}) {
        Map* map = Load(file + tail);
        ASSERT_NE(map, nullptr);
        MapDataDestroy(map);
    }
}

// --- Steps replaced to watch the order of a pass ---

std::vector<uint32_t> s_calls;
// Marks a destroy call in `s_calls`. Kinds are below 0x100, so a load and a destroy entry cannot
// be confused: destroying kind 6 is recorded as 0x106.
const uint32_t DESTROYED = 0x100;

// The steps are plain function pointers and are not told their kind, so the kind is fixed as a
// template argument.
template <uint32_t KIND>
void RecordDestroy(MapStage, Map*) {
    s_calls.push_back(KIND | DESTROYED);
}

// Records the call before returning, so a load that is made to fail shows up in the list too.
template <uint32_t KIND, bool RESULT>
bool RecordLoad(MapStage, const wchar_t*, MapType, uint32_t, const void*, const wchar_t*, MsProgress*, Map*) {
    s_calls.push_back(KIND);
    return RESULT;
}

// Steps that only record. The real name is kept so that log messages read as usual. There is no
// create step, so a kind hooked this way must have a chunk in the file or the load fails as
// missing.
template <uint32_t KIND, bool RESULT = true>
MapChunkInfo Recording() {
    return {MapGetChunkInfo(KIND).name, nullptr, RecordDestroy<KIND>, RecordLoad<KIND, RESULT>, nullptr};
}

// Kind 8 fails, so kinds after it in the client list are not reached, and the nine finished ones
// are undone last to first.
TEST(MapFile, FailingTenthKindDestroysTheNineBeforeItInReverse) {
    // The client list begins 0, 12, 4, 3, 14, 19, 2, 7, 6, then 8.
    CTestStepHook hooks[] = {{0, Recording<0>()},  {12, Recording<12>()}, {4, Recording<4>()}, {3, Recording<3>()},
                         {14, Recording<14>()}, {19, Recording<19>()}, {2, Recording<2>()}, {7, Recording<7>()},
                         {6, Recording<6>()},  {8, Recording<8, false>()}};
    // Each hooked kind gets some data, as none of them can be created empty. The content does not
    // matter to the recording steps.
    std::vector<TestMapChunk> chunks;
    for (uint32_t kind : {0, 12, 4, 3, 14, 19, 2, 7, 6, 8})
        chunks.push_back({TestDataId(kind), "data"});
    // Other tests use the recording steps too and may have left entries behind.
    s_calls.clear();
    CTestLogCapture log;
    EXPECT_EQ(Load(TestMapContainer(MAP_RIFF_TYPE_CLIENT, chunks)), nullptr);
    const uint32_t D = DESTROYED;
    // Ten loads and then nine destroys: the failed kind 8 has no destroy entry.
    EXPECT_EQ(s_calls, (std::vector<uint32_t>{0, 12, 4, 3, 14, 19, 2, 7, 6, 8, 6 | D, 7 | D, 2 | D, 19 | D, 14 | D,
                                              3 | D, 4 | D, 12 | D, 0 | D}));
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Path Bloated Data'"));
}

// The load step only returns false; the message about the chunk comes from the load pass, which
// knows the kind and the stage.
TEST(MapFile, FailedTerrainIsReportedAsACorruptTerrainChunk) {
    CTestStepHook hook(MAP_CHUNK_TERRAIN, Recording<MAP_CHUNK_TERRAIN, false>());
    CTestLogCapture log;
    EXPECT_EQ(Load(TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN), "t"}})), nullptr);
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Terrain Bloated Data'"));
}

// What the latest CaptureLoad call was given, with the names joined into one string.
std::wstring s_deps;
uint32_t s_depsBytes;
// Only compared with null; the chunk is unlocked once the load step returns.
const void* s_depsData;

// Puts a bar after each name, so two names give "a.dds|b.dds|", and a null list gives an empty
// string.
bool CaptureLoad(MapStage, const wchar_t*, MapType, uint32_t bytes, const void* data, const wchar_t* deps,
                 MsProgress*, Map*) {
    s_depsBytes = bytes;
    s_depsData = data;
    s_deps.clear();
    for (const wchar_t* name = deps; name && *name; name += wcslen(name) + 1)
        s_deps += std::wstring(name) + L"|";
    return true;
}

// A list alone is enough for the load step to be called in place of the create step, with null
// data and 0 bytes. A last name cut off before its terminator is dropped without failing the load.
TEST(MapFile, DependencyListWithoutDataReachesTheLoadStep) {
    CTestStepHook hook(TEST_DUMMY_KIND, {MapGetChunkInfo(TEST_DUMMY_KIND).name, nullptr, nullptr, CaptureLoad, nullptr});
    struct Case {
        std::string deps;
        std::wstring names;
    } cases[] = {
        {TestDepsPayload({L"a.dds", L"b.dds"}), L"a.dds|b.dds|"},
        {TestDepsPayload({L"a.dds", L"b.dds"}, true), L"a.dds|"},  // the last name lacks its terminator
    };
    for (const Case& c : cases) {
        Map* map = Load(TestClientMap({{TestDepsId(TEST_DUMMY_KIND), c.deps}}));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(s_deps, c.names);
        EXPECT_EQ(s_depsBytes, 0u);
        EXPECT_EQ(s_depsData, nullptr);
        MapDataDestroy(map);
    }
}

// The same plain list is refused when the map has an archive name and accepted when it has an
// ordinary one, so the rule depends on the name the map is loaded under.
TEST(MapFile, ArchiveMapsNameOnlyArchiveFiles) {
    CTestDummyKind dummy;
    wchar_t idName[FILE_ID_NAME_CHARS];
    FileMakeIdName(0x123, idName);
    std::string plainDeps = TestDepsPayload({L"C:\\windows\\win.ini"});
    std::string idDeps = TestDepsPayload({idName});
    CTestLogCapture log;
    EXPECT_EQ(Load(TestClientMap({{TestDepsId(TEST_DUMMY_KIND), plainDeps}}), idName), nullptr);
    EXPECT_TRUE(log.Has(L"MapPath: Invalid filename 'C:\\windows\\win.ini'"));
    Map* map = Load(TestClientMap({{TestDepsId(TEST_DUMMY_KIND), idDeps}}), idName);
    EXPECT_NE(map, nullptr);
    MapDataDestroy(map);
    map = Load(TestClientMap({{TestDepsId(TEST_DUMMY_KIND), plainDeps}}), L"plain.map");
    EXPECT_NE(map, nullptr);
    MapDataDestroy(map);
}

// The first case is shorter than the 5 bytes of signature and version. In the second, the bytes 01
// 02 03 04 read as the little-endian number 0x04030201. The last name has 260 characters, one more
// than fits with its terminator.
TEST(MapPath, RefusesBadListsAndKeepsTheArrayAsItWas) {
    std::string longName(260, 'a');
    struct Case {
        std::string data;
        std::wstring message;
    } cases[] = {
        {"1234", L"MapPath: Invalid size"},
        {std::string("\x01\x02\x03\x04\x01", 5), L"MapPath: Invalid signature (expected 29939830, found 4030201)"},
        {TestDepsPayload({L"a"}).replace(4, 1, "\x02"), L"MapPath: Invalid version (found 2, expected 1)"},
        {TestDepsPayload({L"a", L""}), L"MapPath: Invalid filename ''"},
        {TestDepsPayload({L"a", std::wstring(longName.begin(), longName.end())}),
         L"MapPath: Invalid filename '" + std::wstring(longName.begin(), longName.end()) + L"'"},
    };
    for (const Case& c : cases) {
        CTestLogCapture log;
        TArray<wchar_t> names;
        // An entry already in the array must survive. In the last two cases a valid name comes
        // before the bad one, so the count of 1 also shows that it was not left behind.
        names.Add(L'z');
        EXPECT_FALSE(MapPath(uint32_t(c.data.size()), c.data.data(), &names, false));
        EXPECT_EQ(names.Count(), 1u);
        EXPECT_TRUE(log.Has(c.message)) << std::string(c.message.begin(), c.message.end());
    }
}

TEST(MapPath, WriteAndReadRoundTrip) {
    TArray<uint8_t> buffer;
    // The literal's own terminator supplies the empty name that closes the list.
    MapPathWrite(L"one\0two.dds\0", &buffer);
    std::string expected = TestDepsPayload({L"one", L"two.dds"});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Ptr()), buffer.Count()), expected);
    TArray<wchar_t> names;
    EXPECT_TRUE(MapPath(buffer.Count(), buffer.Ptr(), &names, false));
    // The 12 characters are 4 for "one" and 8 for "two.dds", each with its terminator. MapPath
    // adds no closing empty name; ReadDependencies does that.
    EXPECT_EQ(std::wstring(names.Ptr(), names.Count()), std::wstring(L"one\0two.dds\0", 12));
}

// --- Conversion ---

std::string Convert(const std::string& file, MapStage stage, const wchar_t* name = L"x") {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    if (!MapDataConvert(name, uint32_t(file.size()), file.data(), MAP_TYPE_CLIENT, stage, &progress, &out, nullptr, 0))
        return "failed";
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

// Copies the chunk out before the container is closed, or answers "absent" when there is none with
// this id.
std::string ChunkOf(const std::string& file, uint32_t id) {
    HRiff riff = RiffOpen(0, uint32_t(file.size()), file.data());
    uint32_t bytes;
    const void* data = RiffChunkLock(riff, id, &bytes);
    std::string chunk = data ? std::string(static_cast<const char*>(data), bytes) : "absent";
    if (data)
        RiffChunkUnlock(riff, id);
    HandleClose(riff);
    return chunk;
}

TEST(MapFile, ConvertToBloatedCopiesPayloadsAndRewritesListsUnderTheNewStage) {
    CTestDummyKind dummy;
    // A collision payload whose two counts are zero; it must come out of the conversion unchanged.
    std::string collision;
    TestAppend(&collision, uint32_t(0xFA9A8550));
    TestAppend(&collision, uint8_t(0));
    TestAppend(&collision, uint16_t(0));
    TestAppend(&collision, uint16_t(0));
    std::string deps = TestDepsPayload({L"w.dds"});
    std::string stripped = TestClientMap({{TestDataId(TEST_DUMMY_KIND, MAP_STAGE_STRIP), "dummy"},
                                          {TestDepsId(TEST_DUMMY_KIND, MAP_STAGE_STRIP), deps},
                                          {TestDataId(MAP_CHUNK_COLLISION, MAP_STAGE_STRIP), collision},
                                          {TestDataId(MAP_CHUNK_PATHENGINE, MAP_STAGE_STRIP), "pe"}},
                                         MAP_STAGE_STRIP);
    std::string bloated = Convert(stripped, MAP_STAGE_BLOAT);
    ASSERT_NE(bloated, "failed");
    EXPECT_EQ(RiffGetType(uint32_t(bloated.size()), bloated.data()), MAP_RIFF_TYPE_CLIENT);
    EXPECT_EQ(ChunkOf(bloated, TestDataId(MAP_CHUNK_HEADER)), TestHeaderPayload());
    EXPECT_EQ(ChunkOf(bloated, TestDataId(TEST_DUMMY_KIND)), "dummy");
    // With no translate function the names stay as they are, so the rewritten list has the same
    // bytes.
    EXPECT_EQ(ChunkOf(bloated, TestDepsId(TEST_DUMMY_KIND)), deps);
    EXPECT_EQ(ChunkOf(bloated, TestDataId(MAP_CHUNK_COLLISION)), collision);
    EXPECT_EQ(ChunkOf(bloated, TestDataId(MAP_CHUNK_PATHENGINE)), "pe");
    // The stage is part of the id, so the old stripped ids must not turn up in the output.
    EXPECT_EQ(ChunkOf(bloated, TestDataId(TEST_DUMMY_KIND, MAP_STAGE_STRIP)), "absent");
    // A kind without data is left for its create step.
    EXPECT_EQ(ChunkOf(bloated, TestDataId(MAP_CHUNK_MISSION)), "absent");
    // The converted file has to work as input for a load as well.
    Map* map = Load(bloated);
    EXPECT_NE(map, nullptr);
    MapDataDestroy(map);

    CTestLogCapture log;
    std::string noHeader = TestMapContainer(MAP_RIFF_TYPE_CLIENT, {{TestDataId(MAP_CHUNK_MISSION, MAP_STAGE_STRIP), "m"}});
    EXPECT_EQ(Convert(noHeader, MAP_STAGE_BLOAT), "failed");
    // The message names the stage that was read, not the one being made.
    EXPECT_TRUE(log.Has(L"Map 'x' missing chunk 'Header Stripped Data'"));
}

// Conversion to the bloated stage reads the outlines, so a count without its shape makes it fail.
// The message again names the source stage.
TEST(MapFile, ConvertRefusesCollisionOutlinesThatDoNotParse) {
    std::string collision;
    TestAppend(&collision, uint32_t(0xFA9A8550));
    TestAppend(&collision, uint8_t(0));
    TestAppend(&collision, uint16_t(1));  // one shape that is not there
    TestAppend(&collision, uint16_t(0));
    CTestLogCapture log;
    std::string stripped =
        TestClientMap({{TestDataId(MAP_CHUNK_COLLISION, MAP_STAGE_STRIP), collision}}, MAP_STAGE_STRIP);
    EXPECT_EQ(Convert(stripped, MAP_STAGE_BLOAT), "failed");
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Collision Stripped Data'"));
}

// A copy, because the state it comes from lives only as long as the conversion.
MapParams s_seenParams;

// Succeeds without writing to the buffer, which makes the conversion copy the payload unchanged.
bool CaptureState(MapStage, MapType, uint32_t, const void*, const wchar_t*, MapBloatState* state, MsProgress*,
                  TArray<uint8_t>*) {
    s_seenParams = state->params;
    return true;
}

// Zones come after the parameters in the client list, so their bloat step sees the parameters
// already read. The keys must equal those that MapParamsLoad gets under the same name.
TEST(MapFile, BloatUnmasksTheParametersWithTheFilesOwnName) {
    CTestStepHook hook(MAP_CHUNK_ZONES, {L"Zones", nullptr, nullptr, CaptureLoad, CaptureState});
    const uint32_t stored[4] = {1, 2, 3, 4};
    std::string params = TestParamsPayload(-3072, -3072, 3072, 3072, 3u << 24, stored);
    // Zones need a chunk here: the hook has no create step, so without data the conversion would
    // fail before reaching CaptureState.
    std::string stripped = TestClientMap({{TestDataId(MAP_CHUNK_PARAMETERS, MAP_STAGE_STRIP), params},
                                          {TestDataId(MAP_CHUNK_ZONES, MAP_STAGE_STRIP), "z"}},
                                         MAP_STAGE_STRIP);
    ASSERT_NE(Convert(stripped, MAP_STAGE_BLOAT, L"name.map"), "failed");
    MapParams expected;
    ASSERT_TRUE(MapParamsLoad(&expected, L"name.map", uint32_t(params.size()), params.data()));
    EXPECT_EQ(std::memcmp(s_seenParams.dataKeys, expected.dataKeys, sizeof(expected.dataKeys)), 0);
}

// The word "terrain" is no real terrain payload, yet it passes through to the stripped stage
// unchanged.
TEST(MapFile, ConvertToStrippedCopiesEveryChunk) {
    std::string raw = TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_RAW), "terrain"}}, MAP_STAGE_RAW);
    std::string stripped = Convert(raw, MAP_STAGE_STRIP);
    ASSERT_NE(stripped, "failed");
    EXPECT_EQ(ChunkOf(stripped, TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP)), "terrain");
    EXPECT_EQ(ChunkOf(stripped, TestDataId(MAP_CHUNK_HEADER, MAP_STAGE_STRIP)), TestHeaderPayload());
}

}  // namespace
