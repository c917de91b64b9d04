// The party tags of the in-game view: which players' agents carry one, on which maps, and the
// three ways a tag comes: entering the map, a group that changes, a character that appears.
#include <vector>

#include "engine/const/constmission.h"
#include "ui/game/agenttext/atparty.h"
#include "ui/game/gmview_test.h"

namespace {

const uint32_t TAG_MAP = 40;
const uint32_t LEADER_PLAYER = 33;
const AgentId LEADER_AGENT = 11;
const uint32_t MEMBER_PLAYER = 34;

// The tag's children: the name label of a player alone, the count of a group.
const uint32_t TAG_CHILD_COUNT = 4;
const uint32_t TAG_CHILD_LABEL = 5;

class GmViewTagsTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        SetMap(0, 2, 0);
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliContext* mission = IMissionCliGetContext();
        m_mapId = mission->mapId;
        m_mapKind = mission->mapKind;
        mission->mapId = TAG_MAP;
        mission->mapKind = MISSION_MAP_OUTPOST;
        const CharCliClassInfo info = {};
        CharCliPlayerSet(LEADER_PLAYER, LEADER_AGENT, &info, L"Leader");
    }
    void TearDown() override {
        LeaveMap();
        CharCliPlayerSetLeader(LEADER_PLAYER, 0);
        CharCliPlayerSetLeader(VIEW_PLAYER, 0);
        CharCliPlayerRemove(LEADER_PLAYER);
        MissionCliContext* mission = IMissionCliGetContext();
        mission->mapId = m_mapId;
        mission->mapKind = m_mapKind;
        ConstMissionTestSetClientData(nullptr);
        GmViewTest::TearDown();
    }

    // The tag map's world, type and flags.
    void SetMap(uint32_t world, uint32_t type, uint32_t flags) {
        m_maps[TAG_MAP].world = world;
        m_maps[TAG_MAP].kind = type;
        m_maps[TAG_MAP].flags = flags;
    }
    // The leader's character in view, as the agent views make it.
    static void LeaderAppears() {
        CreateArgs args;
        args.agent = LEADER_AGENT;
        args.x = 52;
        args.y = 50;
        Create(args);
        AvCharCreatePlayer(LEADER_AGENT, 0, LEADER_PLAYER);
    }
    // `player` leads a group of `size`.
    static void Lead(uint32_t player, uint32_t size) {
        CharCliPlayerSetGroup(player, size);
        CharCliPlayerSetLeader(player, player);
    }
    uint32_t Tag(AgentId agent = LEADER_AGENT) const { return FrameGetChild(View(), AT_PARTY_CHILD_BASE + agent); }

    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_mapId = 0;
    uint32_t m_mapKind = 0;
};

}  // namespace

// A group's leader carries a tag with the group's size once the group is known, the count for a
// group and the name for a player alone; the tag goes when the player follows another leader.
// The local player's own group gets none.
TEST_F(GmViewTagsTest, AnotherGroupsLeaderCarriesATagWhileLeading) {
    LeaderAppears();
    EnterMap();
    ASSERT_NE(View(), 0u);
    EXPECT_EQ(Tag(), 0u) << "no group yet";
    Lead(LEADER_PLAYER, 3);
    ASSERT_NE(Tag(), 0u);
    EXPECT_NE(FrameGetChild(Tag(), TAG_CHILD_COUNT), 0u);
    Lead(LEADER_PLAYER, 1);
    ASSERT_NE(Tag(), 0u);
    EXPECT_NE(FrameGetChild(Tag(), TAG_CHILD_LABEL), 0u);
    CharCliPlayerSetLeader(LEADER_PLAYER, MEMBER_PLAYER);
    EXPECT_EQ(Tag(), 0u);

    Lead(VIEW_PLAYER, 2);
    EXPECT_EQ(Tag(VIEW_AGENT), 0u);
}

// A leader whose character comes into view after the group was known gets the tag then.
TEST_F(GmViewTagsTest, ALeaderComingIntoViewIsTagged) {
    EnterMap();
    Lead(LEADER_PLAYER, 4);
    EXPECT_EQ(Tag(), 0u) << "no character in view";
    LeaderAppears();
    EXPECT_NE(Tag(), 0u);
}

// Maps with and without party tags: outposts show them, except those of world map 1, of types 13
// and 19 and of map flags 0x10 or 0x80000; explorable and mission maps show none.
struct TagMapCase {
    uint32_t kind;
    uint32_t world;
    uint32_t type;
    uint32_t flags;
    bool tagged;
};

const TagMapCase TAG_MAP_CASES[] = {
    {MISSION_MAP_OUTPOST, 0, 2, 0, true},     {MISSION_MAP_OUTPOST, 2, 14, 0x20000, true},
    {MISSION_MAP_GAME, 0, 2, 0, false},       {MISSION_MAP_OUTPOST, 1, 2, 0, false},
    {MISSION_MAP_OUTPOST, 0, 13, 0, false},   {MISSION_MAP_OUTPOST, 0, 19, 0, false},
    {MISSION_MAP_OUTPOST, 0, 2, 0x10, false}, {MISSION_MAP_OUTPOST, 0, 2, 0x80000, false},
};

// Leaving a map ends its agent views, so each map is entered by a fixture of its own.
class GmViewTagMapsTest : public GmViewTagsTest, public ::testing::WithParamInterface<TagMapCase> {};

// Entering the map tags the leaders already in view where the map shows tags.
TEST_P(GmViewTagMapsTest, EnteringTheMapTagsTheLeadersInViewWhereItShowsTags) {
    const TagMapCase& c = GetParam();
    SetMap(c.world, c.type, c.flags);
    IMissionCliGetContext()->mapKind = c.kind;
    LeaderAppears();
    Lead(LEADER_PLAYER, 2);
    EnterMap();
    ASSERT_NE(View(), 0u);
    EXPECT_EQ(Tag() != 0, c.tagged);
}

INSTANTIATE_TEST_SUITE_P(Maps, GmViewTagMapsTest, ::testing::ValuesIn(TAG_MAP_CASES));
