/*
 * Runs the current-map functions end to end against a scratch archive that each fixture test opens
 * afresh and makes the default. The creation tests write a downloaded stream, a damaged bloated
 * one or neither, call MapCreate, and then judge the path taken by the captured log lines and the
 * resulting map. The others check what belongs to one map, such as its id and cinematic mode, and
 * what outlives it, namely the preferences. Preferences and the full-detail count are shared by
 * the whole run, so the full-detail test measures against a starting count and switches the
 * setting off again before it ends.
 */
#include "engine/map/map.h"

#include <gtest/gtest.h>

#include "base/rtl/file.h"
#include "engine/map/env.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_test.h"
#include "engine/map/props/propsint.h"
#include "engine/map/zones/zones.h"
#include "engine/model/model.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/logcapture.h"

namespace {

// The log prints this id as '0x000042', so the expected messages below have to change along with
// it.
const uint32_t MAP_FILE_ID = 0x42;

// An archive made the default for the test's length; the current map is destroyed at its end.
class MapTest : public ::testing::Test {
protected:
    // An archive left by an earlier run could still hold streams of the same file id, so the file
    // is deleted before it is opened. The result of the delete is ignored because on a first run
    // there is nothing to delete.
    void SetUp() override {
        std::wstring path = TestScratchFile(L"map.dat");
        FileDelete(path.c_str(), nullptr);
        m_archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
    }
    // The map goes first, while the archive it may have been loaded from is still open. Tests that
    // already destroyed their map rely on MapDestroy doing nothing without one.
    void TearDown() override {
        MapDestroy();
        HandleClose(m_archive);
    }

    // Stream 0 holds the downloaded form and stream 1 the bloated form. A failed ASSERT here
    // leaves only this helper, so the calling test still runs on, marked as failed.
    void WriteStream(uint8_t stream, const std::string& data) {
        HFile file = FileOpenArchiveId(nullptr, MAP_FILE_ID, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, data.data(), uint32_t(data.size())));
        HandleClose(file);
    }

    static std::wstring IdName() {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(MAP_FILE_ID, name);
        return name;
    }

    HArchive m_archive = nullptr;
};

TEST_F(MapTest, NullNameMakesTheDefaultMapSilently) {
    CTestLogCapture log;
    EXPECT_FALSE(MapIsCreated());
    EXPECT_TRUE(MapCreate(L"(null)", nullptr, 0));
    ASSERT_TRUE(MapIsCreated());
    Map* map = MapGetCurrent();
    // MAP_DEFAULT_SIZE is 6144 and the rectangle is centred on the origin, so it runs from -3072
    // to 3072.
    EXPECT_EQ(map->params.rect.x0, -3072.0f);
    EXPECT_EQ(map->params.rect.x1, 3072.0f);
    EXPECT_EQ(MapParamsGetLevel(map->params), 3u);
    EXPECT_NE(map->terrain, nullptr);
    // The create step for vis data leaves the member alone; only loading a chunk can fill it.
    EXPECT_EQ(map->visData, nullptr);
    EXPECT_EQ(MapMissionGetStartCount(&map->mission, 1), 1u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MapTest, MissingPlainFileFallsBackToTheDefaultMapWithoutRebloat) {
    CTestLogCapture log;
    EXPECT_TRUE(MapCreate(L"no such.map", nullptr, 0));
    EXPECT_TRUE(MapIsCreated());
    // The whole log is compared, so an extra line about a re-bloat attempt would fail the test. A
    // plain path names no archive file and therefore has no downloaded stream to convert.
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"Map 'no such.map' failed to load", L"Creating default map"}));
}

// Global because the progress callback is a plain function pointer. A test that reads it has to
// clear it first.
std::vector<float> s_reported;

void Record(void*, uintptr_t, float fraction) {
    s_reported.push_back(fraction);
}

TEST_F(MapTest, CorruptBloatedStreamIsRebloatedOnceFromTheDownloadedOne) {
    CTestDummyKind dummy;
    std::string stripped = TestClientMap({{TestDataId(TEST_DUMMY_KIND, MAP_STAGE_STRIP), "dummy"}}, MAP_STAGE_STRIP);
    WriteStream(0, stripped);
    WriteStream(1, "corrupt");
    CTestLogCapture log;
    s_reported.clear();
    EXPECT_TRUE(MapCreate(IdName().c_str(), Record, 0));
    EXPECT_EQ(log.Count(L"Map file '0x000042' failed to load.  Attempting to re-bloat."), 1u);
    EXPECT_FALSE(log.Has(L"Creating default map"));
    EXPECT_FALSE(s_reported.empty());
    // The last report must reach the whole: the shares given to loading, re-bloating and loading
    // again have to add up to 1. The tolerance absorbs float rounding.
    EXPECT_NEAR(s_reported.back(), 1.0f, 1e-5f);

    TArray<uint8_t> expected;
    EXPECT_TRUE(MapBloat(MAP_FILE_ID, uint32_t(stripped.size()), stripped.data(), &expected, nullptr, 0));
    std::string bloated = TestReadArchiveFile(m_archive, MAP_FILE_ID, 1);
    EXPECT_EQ(bloated, std::string(reinterpret_cast<const char*>(expected.Ptr()), expected.Count()));
}

TEST_F(MapTest, RebloatThatStillFailsStopsAfterTheSecondAttempt) {
    // No bloated stream at first; the re-bloat converts (the header is only copied), but the
    // result does not load: wrong header version.
    std::string stripped = TestClientMap({{TestDataId(MAP_CHUNK_HEADER, MAP_STAGE_STRIP), TestHeaderPayload(9)}},
                                         MAP_STAGE_STRIP);
    WriteStream(0, stripped);
    CTestLogCapture log;
    EXPECT_TRUE(MapCreate(IdName().c_str(), nullptr, 0));
    EXPECT_EQ(log.Count(L"Map file '0x000042' failed to load.  Attempting to re-bloat."), 1u);
    // Version 9 is reported once only: the first attempt finds no bloated stream and never gets as
    // far as the header check.
    EXPECT_EQ(log.Count(L"Map incorrect header version (found 9, expected 3)"), 1u);
    EXPECT_TRUE(log.Has(L"Map '0x000042' failed to load"));
    EXPECT_TRUE(log.Has(L"Creating default map"));
}

TEST_F(MapTest, NewMapReplacesTheOldOneOnceComplete) {
    MapCreate(L"(null)", nullptr, 0);
    // The id belongs to the map object, so the 7 set here must not carry over to the replacement,
    // which starts at 0.
    MapSetId(7);
    EXPECT_EQ(MapGetId(), 7u);
    MapCreate(L"(null)", nullptr, 0);
    EXPECT_EQ(MapGetId(), 0u);
    MapDestroy();
    EXPECT_FALSE(MapIsCreated());
}

TEST_F(MapTest, CinematicModeNeedsAMap) {
    // With no map yet, both calls must simply return.
    MapBeginCinematic();
    MapEndCinematic();
    MapCreate(L"(null)", nullptr, 0);
    MapBeginCinematic();
    Map* map = MapGetCurrent();
    EXPECT_EQ(map->cinematic, 1u);
    // Props stop fading and zones stop their obstruction fade while a cinematic runs.
    EXPECT_EQ(map->props->fadingDisabled, 1u);
    EXPECT_EQ(map->zones->updatesDisabled, 1u);
    MapEndCinematic();
    EXPECT_EQ(map->cinematic, 0u);
    EXPECT_EQ(map->props->fadingDisabled, 0u);
    EXPECT_EQ(map->zones->updatesDisabled, 0u);
}

TEST_F(MapTest, FullDetailSwitchesOnlyWhenItChanges) {
    // The models count pushes and pops: a repeated setting must not push twice.
    const int32_t before = ModelTestGetFullDetailCount();
    // The setting is off already, so writing 0 must not pop a level that was never pushed.
    MapSetPref(MAP_PREF_FULL_DETAIL, 0);
    EXPECT_EQ(ModelTestGetFullDetailCount(), before);
    MapSetPref(MAP_PREF_FULL_DETAIL, 1);
    EXPECT_EQ(ModelTestGetFullDetailCount(), before + 1);
    // Maps made now reach further with their props and ground cover, and their haze recedes.
    EXPECT_EQ(ZonesGetDetail(), 2u);
    MapCreate(L"(null)", nullptr, 0);
    EXPECT_EQ(MapGetCurrent()->props->maxRange, 36864.0f);
    const Environment* env = MapGetCurrent()->environment;
    // With full detail the far distance is hazeEnd times 2.05, so a hazeEnd of 1000 would give
    // 2050.
    EXPECT_FLOAT_EQ(EnvGetHazeFarDistance(env), env->current.hazeEnd * (1.55f + 0.5f));
    MapDestroy();
    // Any nonzero value means on: 5 after 1 is no change and must not push a second time.
    MapSetPref(MAP_PREF_FULL_DETAIL, 5);
    EXPECT_EQ(ModelTestGetFullDetailCount(), before + 1);
    // Besides checking that the single push is popped, this restores the setting for later tests,
    // since preferences outlive the fixture.
    MapSetPref(MAP_PREF_FULL_DETAIL, 0);
    EXPECT_EQ(ModelTestGetFullDetailCount(), before);
    EXPECT_EQ(ZonesGetDetail(), 1u);
    MapCreate(L"(null)", nullptr, 0);
    env = MapGetCurrent()->environment;
    EXPECT_FLOAT_EQ(EnvGetHazeFarDistance(env), env->current.hazeEnd);
    MapDestroy();
}

TEST_F(MapTest, PreferencesAreKeptAcrossMaps) {
    MapSetPref(MAP_PREF_VIS_DEBUG, 1);
    MapSetPref(MAP_PREF_REFLECTIONS, 2);
    MapSetPref(MAP_PREF_TEX_QUALITY, 4);
    MapCreate(L"(null)", nullptr, 0);
    MapDestroy();
    EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), 1u);
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 2u);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 4u);
    // The debug view takes 1 as on, but 2 reads back as 0. No map exists at this point, so the
    // preferences are readable without one.
    MapSetPref(MAP_PREF_VIS_DEBUG, 2);
    EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), 0u);
}

// No fixture is needed, as the preference is checked without a map or archive. Preference 3, full
// detail, can be set but has no case for reading.
TEST(MapDeathTest, OnlyThreePreferencesCanBeRead) {
    EXPECT_ASSERTION(MapGetPref(3), "No valid case for switch variable 'pref'");
}

}  // namespace
