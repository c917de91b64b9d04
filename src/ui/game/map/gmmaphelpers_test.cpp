// The map utilities over map records of the test's own: travel flags by map type and state, the
// port list, the explored cells and the mission-map mode.
#include "ui/game/map/gmmaphelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"
#include "testkit/gameclock.h"

namespace {

const uint32_t MAP_TEST_PLAYER = 7;
const uint32_t MAP_TEST_WORLD = 1;
// Test maps; MAP_TEST_HERE is the current map.
const uint32_t MAP_TEST_HERE = 10;
const uint32_t MAP_TEST_OTHER = 11;
const uint32_t MAP_TEST_SUCCESSOR = 12;

// Each test works on a private copy of all map records, with three of them replaced by plain ones.
// A test edits records through Map() and then passes the table to ConstMissionTestSetClientData
// again before calling the helpers.
class GmMapHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set up before the frame root and outlives it: TearDown destroys the root
        // first and resets the clock last.
        m_clock.emplace();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        for (uint32_t map = 0; map < MISSIONS; ++map) {
            // The records are copied before the test's table is installed. Setting every successor
            // to MISSIONS leaves no map with a valid replacement until a test names one.
            m_maps[map] = *ConstMissionGetClientData(map);
            m_maps[map].successor = MISSIONS;
        }
        Map(MAP_TEST_HERE) = Record(0, 0);
        Map(MAP_TEST_OTHER) = Record(0, 0);
        Map(MAP_TEST_SUCCESSOR) = Record(0, 0);
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliSetMapInfo(MAP_TEST_PLAYER, MAP_TEST_HERE, MISSION_MAP_GAME, 1, 0, 0);
    }
    void TearDown() override {
        // The table points into m_maps, so it is withdrawn before the vector is refilled by
        // another SetUp or destroyed with the fixture.
        ConstMissionTestSetClientData(nullptr);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_clock.reset();
    }
    ConstMissionClientData& Map(uint32_t map) { return m_maps[map]; }
    // The default position is nonzero, so a record has a location unless a test passes zeros.
    // Fields not set here, such as the compass areas, are zero.
    static ConstMissionClientData Record(uint32_t kind, uint32_t flags, uint32_t x = 100, uint32_t y = 200) {
        ConstMissionClientData record = {};
        record.world = MAP_TEST_WORLD;
        record.kind = kind;
        record.flags = flags;
        record.x = x;
        record.y = y;
        record.successor = MISSIONS;
        return record;
    }
    // A grid of `width` x `height` cells with the 3 x 3 cells around (`x`, `y`) explored.
    static void Explore(uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
        CharCliMapInitStart(width, height, 0);
        CharCliMapMarkExplored(x, y);
    }

    std::vector<ConstMissionClientData> m_maps;

private:
    // Being optional lets SetUp and TearDown build and destroy the clock several times within one
    // test.
    std::optional<CTestGameClock> m_clock;
};

TEST_F(GmMapHelpersTest, TravelFlagsFollowTheMapTypeAndState) {
    const uint32_t ALL = GM_MAP_TRAVEL | GM_MAP_PLACE | GM_MAP_TAG;
    const struct {
        uint32_t kind;
        uint32_t flags;
        uint32_t x;
        bool unlocked;
        uint32_t expected;
    } cases[] = {
        {0, 0, 100, true, ALL},
        {2, 0, 100, true, GM_MAP_TAG},
        {14, 0, 100, true, 0},
        {17, 0, 100, true, GM_MAP_PLACE},
        {18, 0, 0, true, 0},             // a place without location is hidden
        {2, 0, 0, true, GM_MAP_TAG},     // a tag needs no location
        {0, 0x20, 100, true, 0},         // hidden
        {0, 0, 100, false, GM_MAP_LOCKED},
        {0, GM_MAP_FLAG_PORT, 100, false, ALL},  // reached through a port, so never locked
    };
    for (const auto& c : cases) {
        // Every case starts from fresh state. The locked case reuses a map that earlier cases
        // unlocked, so an unlock bit carried over would hide GM_MAP_LOCKED.
        TearDown();
        SetUp();
        // With y fixed at 0, the x of the case alone decides whether the map has a location.
        Map(MAP_TEST_OTHER) = Record(c.kind, c.flags, c.x, 0);
        ConstMissionTestSetClientData(m_maps.data());
        if (c.unlocked)
            CharCliLocationSetBit(MAP_TEST_OTHER, 0, 0);
        EXPECT_EQ(c.expected, GmMapGetMissionTravelFlags(MAP_TEST_OTHER))
            << "type " << c.kind << " flags " << c.flags << " x " << c.x << " unlocked " << c.unlocked;
    }
    EXPECT_EQ(0u, GmMapGetMissionTravelFlags(MISSIONS));
}

// Only the successor is unlocked, and only its type is limited to a place. A result of exactly
// GM_MAP_PLACE shows that both the record and the unlock test come from the successor; the
// replaced map itself would have reported GM_MAP_LOCKED.
TEST_F(GmMapHelpersTest, AReplacedMapTravelsAsItsSuccessor) {
    Map(MAP_TEST_OTHER) = Record(0, MISSION_FLAG_SUCCESSOR);
    Map(MAP_TEST_OTHER).successor = MAP_TEST_SUCCESSOR;
    Map(MAP_TEST_SUCCESSOR) = Record(17, 0);
    ConstMissionTestSetClientData(m_maps.data());
    CharCliLocationSetBit(MAP_TEST_SUCCESSOR, 0, 0);
    EXPECT_EQ(GM_MAP_PLACE, GmMapGetMissionTravelFlags(MAP_TEST_OTHER));
}

TEST_F(GmMapHelpersTest, TheFirstChaptersPortComesOnlyBesideAnotherPort) {
    TArray<uint32_t> ports;
    GmMapBuildPortList(MAP_TEST_WORLD, &ports);
    EXPECT_EQ(0u, ports.Count());
    uint32_t first = ConstMissionGetChapterData(0)->maps[0];
    std::vector<uint32_t> expected;
    // Only the first valid port found from chapter 5 downward is unlocked; once `expected` holds
    // it, the remaining chapters are skipped.
    for (uint32_t chapter = 5; chapter >= 1; --chapter) {
        uint32_t port = ConstMissionGetChapterData(chapter)->maps[0];
        if (port >= MISSIONS || !expected.empty())
            continue;
        CharCliLocationSetBit(port, 0, 0);
        expected.push_back(port);
    }
    // Without an unlocked chapter port the comparison below would prove nothing about the first
    // chapter's port.
    ASSERT_FALSE(expected.empty()) << "the chapter table has no port";
    if (first < MISSIONS)
        expected.push_back(first);
    GmMapBuildPortList(MAP_TEST_WORLD, &ports);
    // Comparing the whole list checks the order as well: the unlocked chapter's port first, the
    // first chapter's port last.
    EXPECT_EQ(expected, std::vector<uint32_t>(ports.begin(), ports.end()));
}

TEST_F(GmMapHelpersTest, APlayerVersusPlayerCharacterGetsTheFirstPortUnlessInTheWorldWithoutPorts) {
    CharCliClassInfo info = {};
    info.word[4] = 0x800;
    CharCliPlayerSet(MAP_TEST_PLAYER, 1, &info, L"Duel");
    uint32_t first = ConstMissionGetChapterData(0)->maps[0];
    ASSERT_LT(first, MISSIONS);
    TArray<uint32_t> ports;
    // No port has been unlocked here, so this also shows that such a character gets the first port
    // without the unlock test.
    GmMapBuildPortList(0, &ports);
    EXPECT_EQ(std::vector<uint32_t>{first}, std::vector<uint32_t>(ports.begin(), ports.end()));
    // The list still holds the port from the call before, so an empty result also proves that it
    // is cleared.
    GmMapBuildPortList(3, &ports);
    EXPECT_EQ(0u, ports.Count());
}

TEST_F(GmMapHelpersTest, ACellIsExploredWhenItsBitIsSet) {
    // The explored block spans columns 39 to 41 and rows 1 to 3. The points below sit just inside
    // and just outside its edges: x = 39 * 32 = 1248 is the first explored unit in its row, and 38
    // * 32 + 31 = 1247 still belongs to column 38.
    Explore(64, 4, 40, 2);
    // The start of the second row, where a cell past the end of the first would land.
    CharCliMapMarkExplored(0, 1);
    const struct {
        Vec2 point;
        bool explored;
    } cases[] = {
        {{40 * 32 + 5, 2 * 32 + 31}, true},
        {{39 * 32, 1 * 32}, true},
        {{41 * 32 + 31.9f, 3 * 32 + 31.9f}, true},
        {{38 * 32 + 31, 2 * 32}, false},
        {{42 * 32, 2 * 32}, false},
        // Off the grid in every direction, and no point at all.
        {{64 * 32, 0}, false},
        {{0, 4 * 32}, false},
        {{-1, 0}, false},
        {{0, -0.5f}, false},
        {{NAN, 0}, false},
        {{1e30f, 1e30f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.explored, GmMapIsBlockExplored(c.point)) << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(GmMapIsCellExplored(39, 3));
    // Row 4 is the first one past the height, and column 64 below is the first one past the width.
    EXPECT_FALSE(GmMapIsCellExplored(39, 4));
    EXPECT_FALSE(GmMapIsCellExplored(64, 0));
}

// The two helpers differ on purpose here: with a grid width of 0 the point test returns true
// early, while the cell test finds no such cell.
TEST_F(GmMapHelpersTest, BeforeTheExploredMapArrivesEveryPointCountsAsExplored) {
    EXPECT_TRUE(GmMapIsBlockExplored(Vec2{5000, 7000}));
    EXPECT_FALSE(GmMapIsCellExplored(0, 0));
}

// The first case meets every condition, and each of the next three breaks exactly one of them. The
// last breaks them all but is an observer, which is enough alone.
TEST_F(GmMapHelpersTest, MissionMapModeNeedsTheImageAndItsFlagInAGameMap) {
    const struct {
        uint32_t kind;
        uint32_t image;
        uint32_t flags;
        uint32_t observer;
        bool expected;
    } cases[] = {
        {MISSION_MAP_GAME, 9000, GM_MAP_FLAG_MISSION_MAP, 0, true},
        {MISSION_MAP_OUTPOST, 9000, GM_MAP_FLAG_MISSION_MAP, 0, false},
        {MISSION_MAP_GAME, 0, GM_MAP_FLAG_MISSION_MAP, 0, false},
        {MISSION_MAP_GAME, 9000, 0, 0, false},
        {MISSION_MAP_OUTPOST, 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        Map(MAP_TEST_HERE).compassFile = c.image;
        Map(MAP_TEST_HERE).flags = c.flags;
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliSetMapInfo(MAP_TEST_PLAYER, MAP_TEST_HERE, c.kind, 1, 0, c.observer);
        EXPECT_EQ(c.expected, GmMapIsMissionMapMode()) << c.kind << " " << c.image << " " << c.flags;
    }
}

TEST_F(GmMapHelpersTest, APointerAimsAboveTheLocationOrAtTheAreasCentre) {
    const GmMapArea area = {0, 0, 100, 100};
    Map(MAP_TEST_OTHER) = Record(0, 0, 100, 200);
    Map(MAP_TEST_SUCCESSOR) = Record(0, 0, 0, 0);
    // The current map is a game map, so index 1 is the area tried first. With no location in the
    // record, the target is the area's centre: (10 + 31) >> 1 = 20 and (20 + 40) >> 1 = 30.
    Map(MAP_TEST_SUCCESSOR).compass[1][0] = 10;
    Map(MAP_TEST_SUCCESSOR).compass[1][1] = 20;
    Map(MAP_TEST_SUCCESSOR).compass[1][2] = 31;
    Map(MAP_TEST_SUCCESSOR).compass[1][3] = 40;
    ConstMissionTestSetClientData(m_maps.data());
    Vec2 above = GmMapGetMissionPointerTarget(area, MAP_TEST_OTHER);
    EXPECT_FLOAT_EQ(100, above.x);
    EXPECT_FLOAT_EQ(165, above.y);
    Vec2 centre = GmMapGetMissionPointerTarget(area, MAP_TEST_SUCCESSOR);
    EXPECT_FLOAT_EQ(20, centre.x);
    EXPECT_FLOAT_EQ(30, centre.y);
    // Equal x0 and x1 make this area empty although its height is 4.
    EXPECT_EQ(INFINITY, GmMapGetMissionPointerTarget(GmMapArea{5, 5, 5, 9}, MAP_TEST_OTHER).x);
    EXPECT_EQ(INFINITY, GmMapGetMissionPointerTarget(area, MISSIONS).x);
    Map(MAP_TEST_OTHER).world = MAP_TEST_WORLD + 1;
    ConstMissionTestSetClientData(m_maps.data());
    EXPECT_EQ(INFINITY, GmMapGetMissionPointerTarget(area, MAP_TEST_OTHER).x);
}

TEST_F(GmMapHelpersTest, LocationTagsTakeTheirFactionsColour) {
    const struct {
        uint32_t faction;
        uint32_t color;
    } cases[] = {{0, 1}, {1, 2}, {4, 5}, {7, 5}};
    // 4 is the value for no faction and 7 is no known one; both fall through to the default
    // colour.
    for (const auto& c : cases)
        EXPECT_EQ(c.color, GmMapFactionColor(c.faction)) << c.faction;
    Map(MAP_TEST_OTHER).world = 2;
    Map(MAP_TEST_OTHER).small[3] = 1;
    ConstMissionTestSetClientData(m_maps.data());
    EXPECT_EQ(1u, GmMapGetMissionFaction(MAP_TEST_OTHER));
    // The fill of 1 is still in the record, so the result changes only because of the world.
    Map(MAP_TEST_OTHER).world = 0;
    ConstMissionTestSetClientData(m_maps.data());
    EXPECT_EQ(GM_MAP_FACTION_NONE, GmMapGetMissionFaction(MAP_TEST_OTHER));
}

}  // namespace
