// The hero roster over the character and party clients as the game server fills them: the dolls
// and placeholders of the row, the selection that every roster shares, a selected hero leaving the
// party, and the dolls' size for the width offered.
#include "ui/game/gmposseroster.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycli_test.h"
#include "ui/game/gmdoll_test.h"

namespace {

const uint32_t ROSTER_PLAYER = 21;
const AgentId ROSTER_PLAYER_AGENT = 5;
const uint32_t OTHER_PLAYER = 22;
const uint32_t ROSTER_PARTY = 3;
const AgentId FIRST_HERO_AGENT = 60;

// The notifications a roster gave its parent.
std::vector<uintptr_t> s_selections;

uint32_t ParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == POSSE_ROSTER_NOTIFY_SELECTED)
            s_selections.push_back(note.value);
    }
    return FrameDefProc(hdr, data, result);
}

class GmPosseRosterTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        GmItemTestReceive(CharMsgGetTables(),
                          {88, ROSTER_PLAYER, ROSTER_PLAYER_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(ROSTER_PLAYER, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
        PartyCliTestBuild(ROSTER_PARTY, {ROSTER_PLAYER, OTHER_PLAYER});
        PartyCliTestReceive({433, ROSTER_PARTY, 1});
        m_parent = FrameCreate(0, 0, 0, ParentProc, nullptr, nullptr);
        s_selections.clear();
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        PartyCliReset();
        GmDollWindowTest::TearDown();
    }

    // Hero `index` (0 on) of the local player, or of the other player, joins the party.
    static AgentId AddHero(uint32_t index, uint32_t owner = ROSTER_PLAYER) {
        const AgentId agent = FIRST_HERO_AGENT + index;
        PartyCliTestReceive({449, ROSTER_PARTY, owner, agent, index + 1, 0});
        return agent;
    }
    uint32_t Roster() { return FrameCreate(m_parent, 0, 0, GmPosseRosterProc, nullptr, nullptr); }
    static AgentId Selected(uint32_t roster) {
        uint32_t agent = 0;
        FrameSendMessage(roster, POSSE_ROSTER_MSG_GET_SELECTED, nullptr, &agent);
        return agent;
    }
    // The roster's dolls and placeholders, in child order.
    static std::vector<uint32_t> Entries(uint32_t roster) {
        std::vector<uint32_t> codes;
        for (uint32_t child = FrameGetRelative(roster, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(roster, FRAME_REL_NEXT_SIBLING, child))
            codes.push_back(FrameGetChildCode(child));
        return codes;
    }
    static uint32_t Dolls(uint32_t roster) {
        uint32_t dolls = 0;
        for (uint32_t code : Entries(roster))
            dolls += code >= POSSE_ROSTER_CHILD_DOLL;
        return dolls;
    }

    uint32_t m_parent = 0;
};

}  // namespace

// The row shows the player's character and its heroes in the party, another player's heroes not,
// and fills up to eight entries with placeholders after the dolls; heroes joining later take the
// placeholders' places.
TEST_F(GmPosseRosterTest, TheRowShowsThePlayerAndItsHeroesThenPlaceholders) {
    AddHero(0, OTHER_PLAYER);
    for (uint32_t hero = 1; hero <= 3; ++hero)
        AddHero(hero);
    const uint32_t roster = Roster();
    std::vector<uint32_t> entries = Entries(roster);
    ASSERT_EQ(entries.size(), POSSE_ROSTER_ENTRIES);
    EXPECT_EQ(entries[0], POSSE_ROSTER_CHILD_DOLL + ROSTER_PLAYER_AGENT);
    EXPECT_EQ(entries[1], POSSE_ROSTER_CHILD_DOLL + FIRST_HERO_AGENT + 1);
    EXPECT_EQ(Dolls(roster), 4u);
    for (uint32_t hero = 4; hero <= 7; ++hero)
        AddHero(hero);
    EXPECT_EQ(Entries(roster).size(), POSSE_ROSTER_ENTRIES);
    EXPECT_EQ(Dolls(roster), POSSE_ROSTER_ENTRIES);
    FrameDestroy(roster);
}

// Selecting a hero in one roster selects it in every roster and tells each parent; the
// selection outlives neither the last roster nor the hero's leaving the party.
TEST_F(GmPosseRosterTest, TheSelectionIsSharedAndFallsBackToThePlayer) {
    const AgentId hero = AddHero(0);
    const uint32_t first = Roster();
    const uint32_t second = Roster();
    EXPECT_EQ(Selected(first), ROSTER_PLAYER_AGENT);
    AgentId chosen = hero;
    FrameSendMessage(first, POSSE_ROSTER_MSG_SELECT, &chosen, nullptr);
    EXPECT_EQ(Selected(second), hero);
    EXPECT_EQ(s_selections, (std::vector<uintptr_t>{hero, hero}));

    const uint32_t removed[] = {0, hero, ROSTER_PLAYER, 1};
    FrameBroadcast(0x1000011D, const_cast<uint32_t*>(removed), 0);
    EXPECT_EQ(Selected(first), ROSTER_PLAYER_AGENT);
    EXPECT_EQ(Selected(second), ROSTER_PLAYER_AGENT);
    EXPECT_EQ(Dolls(first), 1u);
    EXPECT_EQ(Entries(first).size(), POSSE_ROSTER_ENTRIES);
    FrameDestroy(first);
    FrameDestroy(second);
}

// The dolls share the width offered, at most 45 units each, and stand half as high again.
TEST_F(GmPosseRosterTest, TheDollsShareTheWidthUpToAMaximum) {
    const uint32_t roster = Roster();
    const struct {
        float width;
        float doll;
    } cases[] = {{200, 25}, {800, 45}};
    for (const auto& c : cases) {
        Vec2 measured;
        FrameMeasure(&measured, roster, {c.width, 500});
        EXPECT_FLOAT_EQ(measured.x, c.doll * POSSE_ROSTER_ENTRIES) << c.width;
        EXPECT_FLOAT_EQ(measured.y, c.doll * 1.5f) << c.width;
        FrameSetRect(roster, Vec2{0, 0}, Vec2{c.width, 100});
        IFrameLayoutPass();
        Vec2 position, size, parent;
        FrameGetRects(FrameGetRelative(roster, FRAME_REL_LAST_CHILD, 0), &position, &size, &parent, nullptr);
        EXPECT_FLOAT_EQ(size.x, c.doll) << c.width;
        EXPECT_FLOAT_EQ(position.x, c.doll * 7) << c.width;
    }
    FrameDestroy(roster);
}

// Before the server names the controlled character the roster selects nobody and shows only
// placeholders.
TEST_F(GmPosseRosterTest, BeforeTheControlledCharacterIsKnownNobodyIsSelected) {
    MissionCliSetMapInfo(0, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
    const uint32_t roster = Roster();
    EXPECT_EQ(Selected(roster), 0u);
    EXPECT_EQ(Dolls(roster), 0u);
    EXPECT_EQ(Entries(roster).size(), POSSE_ROSTER_ENTRIES);
    FrameDestroy(roster);
}
