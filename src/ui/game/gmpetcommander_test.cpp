// The pet command panel: which row a pet's panel takes, the aggressive button's lock on the
// current target and its release, and a pet that leaves while its panel is open.
#include "ui/game/gmpetcommander.h"

#include <gtest/gtest.h>

#include "client/agentview/avcharview.h"
#include "testkit/logcapture.h"
#include "ui/game/gmcommander_test.h"

namespace {

// Puts pets into the character client, posts the open, toggle and close messages and reads the
// outcome back from the child frames of the view. The order rule is tested first as a plain
// function, with no frame involved. The panel tests share a fixture that finds a panel by its row
// and questions it through its mode buttons, so they use the same notifications as the buttons. A
// pet has to be added before its panel is asked for, since the view opens nothing for an agent
// that is no pet.
const uint32_t PLAYER_PET = 80;
const uint32_t HERO_PET = 81;
const AgentId FOE = 90;
// Guard and passive are the modes that take no target. The aggressive mode is written as a plain 0
// in these tests.
const uint32_t MODE_GUARD = 1;
const uint32_t MODE_PASSIVE = 2;

// With 90 locked, a click while 91 is the target moves the lock to 91 in mode 0; a click with 90
// or nothing as target gives target 0 and the mode passed in.
TEST(GmPetCommanderOrder, TheAggressiveButtonLocksOnTheTargetAndASecondClickReleases) {
    const struct {
        const char* what;
        uint32_t button, target, lock, mode;
        GmPetOrder order;
    } cases[] = {
        {"first click on a target", 0, FOE, 0, MODE_GUARD, {FOE, 0}},
        {"second click on it", 0, FOE, FOE, MODE_GUARD, {0, MODE_GUARD}},
        {"a click on another target", 0, FOE + 1, FOE, MODE_GUARD, {FOE + 1, 0}},
        {"a click without target", 0, 0, FOE, MODE_PASSIVE, {0, MODE_PASSIVE}},
        {"the guard button", MODE_GUARD, FOE, FOE, 0, {0, MODE_GUARD}},
        {"the passive button", MODE_PASSIVE, FOE, 0, MODE_GUARD, {0, MODE_PASSIVE}},
    };
    for (const auto& c : cases) {
        const GmPetOrder order = GmPetCommanderOrderOf(c.button, c.target, c.lock, c.mode);
        EXPECT_EQ(order.target, c.order.target) << c.what;
        EXPECT_EQ(order.mode, c.order.mode) << c.what;
    }
}

class GmPetCommanderTest : public GmCommanderTest {
protected:
    // Both pets are removed whether or not the test added them, and before the base fixture takes
    // down its own state.
    void TearDown() override {
        for (uint32_t pet : {PLAYER_PET, HERO_PET})
            PetRemoveAgent(pet);
        GmCommanderTest::TearDown();
    }
    // A row without a panel gives 0, which the tests take as "closed".
    uint32_t Panel(uint32_t row) const { return FrameGetChild(m_view, GM_DIALOG_FIRST_CODE + row); }
    // Asks by agent and not by row, so it tells whose panel is open and not merely that a row is
    // taken.
    static bool IsOpenFor(uint32_t pet) { return IsOpen(UI_MSG_PET_COMMANDER_QUERY_OPEN, pet); }
    // What the panel of `row` answers mode button `mode` about `notifyId`.
    uint32_t Ask(uint32_t row, uint32_t mode, uint32_t notifyId, uintptr_t value = 0) const {
        // The notification goes out in the name of the button, as when the button itself asks, and
        // the panel above it answers.
        return FrameNotify(FrameGetChild(Panel(row), GM_PET_COMMANDER_AI_FIRST + mode), notifyId, value, nullptr);
    }
    void ClickAggressive(uint32_t row) const {
        FrameSendMessage(FrameGetChild(Panel(row), GM_PET_COMMANDER_AI_FIRST), GM_PET_COMMANDER_BTN_MSG_CLICK, nullptr,
                         nullptr);
    }
};

TEST_F(GmPetCommanderTest, APetsPanelTakesItsOwnersRowAndTogglesThere) {
    const uint32_t hero = Hero(6, 0);
    Hero(3, 1);
    PetAdd(PLAYER_PET, VIEW_AGENT, L"Fang", 0, 0, MODE_GUARD);
    // The owner is the hero in slot 1, so a panel that ignored the slot would turn up one row too
    // early.
    PetAdd(HERO_PET, m_heroAgents[1], L"Claw", 0, 0, MODE_GUARD);
    Post(UI_MSG_PET_COMMANDER_OPEN, PLAYER_PET);
    Post(UI_MSG_PET_COMMANDER_OPEN, HERO_PET);
    EXPECT_NE(Panel(DLG_PET_COMMANDER_PLAYER), 0u);
    EXPECT_NE(Panel(DLG_PET_COMMANDER_HERO_0 + 1), 0u) << "the pet of the hero in slot 1";
    EXPECT_TRUE(IsOpenFor(HERO_PET));
    EXPECT_FALSE(IsOpenFor(hero));
    // The first toggle finds the panel open and closes it; the second finds none and opens it in
    // the same row.
    Post(UI_MSG_PET_COMMANDER_TOGGLE, HERO_PET);
    EXPECT_EQ(Panel(DLG_PET_COMMANDER_HERO_0 + 1), 0u);
    Post(UI_MSG_PET_COMMANDER_TOGGLE, HERO_PET);
    EXPECT_NE(Panel(DLG_PET_COMMANDER_HERO_0 + 1), 0u);
    Post(UI_MSG_PET_COMMANDER_CLOSE, PLAYER_PET);
    EXPECT_EQ(Panel(DLG_PET_COMMANDER_PLAYER), 0u);
    EXPECT_FALSE(IsOpenFor(PLAYER_PET));
}

// Any panel that answers the open question for the pet counts as its open panel.
uint32_t AnswerOpenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_PET_COMMANDER_QUERY_OPEN) {
        const auto& query = *static_cast<const GmCommanderQuery*>(data);
        // For another agent the answer word stays as the asker set it.
        if (query.agent == PLAYER_PET)
            *query.answer = 1;
    }
    return FrameDefProc(hdr, data, result);
}

// The toggle asks the panels whether the pet's panel is open: one that says so is closed, and no
// second panel opens for the pet.
TEST_F(GmPetCommanderTest, TheToggleAsksThePanelsWhetherThePetsPanelIsOpen) {
    PetAdd(PLAYER_PET, VIEW_AGENT, L"Fang", 0, 0, MODE_GUARD);
    const uint32_t answering = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, AnswerOpenProc, nullptr, nullptr);
    FrameSubscribe(answering, UI_MSG_PET_COMMANDER_QUERY_OPEN);
    Post(UI_MSG_PET_COMMANDER_TOGGLE, PLAYER_PET);
    // The answer alone sent the toggle down the closing path, so the row stays empty although no
    // real panel was open.
    EXPECT_EQ(Panel(DLG_PET_COMMANDER_PLAYER), 0u);
    FrameDestroy(answering);
    Post(UI_MSG_PET_COMMANDER_TOGGLE, PLAYER_PET);
    EXPECT_NE(Panel(DLG_PET_COMMANDER_PLAYER), 0u);
}

TEST_F(GmPetCommanderTest, AnAgentThatIsNoPetOpensNothing) {
    // The capture has to exist before the message is posted, or the log line is missed.
    CTestLogCapture log;
    Post(UI_MSG_PET_COMMANDER_OPEN, FOE);
    EXPECT_TRUE(log.Has(L"GmView: agent 90 is no pet"));
    for (uint32_t row = DLG_PET_COMMANDER_PLAYER; row < DLG_PET_COMMANDER_HERO_0 + DLG_AGENT_COMMANDERS; ++row)
        EXPECT_EQ(Panel(row), 0u) << row;
}

TEST_F(GmPetCommanderTest, ALockedPetShowsTheAggressiveModeAndClickingTwiceReleasesIt) {
    // The pet starts passive, so a shown mode of 0 can later come only from the lock.
    PetAdd(PLAYER_PET, VIEW_AGENT, L"Fang", 0, 0, MODE_PASSIVE);
    AddChar(FOE)->m_relation = 3;
    // The target panel reads the map's record when the target changes.
    IMissionCliGetContext()->mapId = OUTPOST_MAP;
    Post(UI_MSG_PET_COMMANDER_OPEN, PLAYER_PET);
    const uint32_t row = DLG_PET_COMMANDER_PLAYER;
    ASSERT_NE(Panel(row), 0u);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_MODE, 1), MODE_PASSIVE);
    // A click reads the target at that moment, so the target is set first.
    AvSelectSetTarget(FOE);
    ClickAggressive(row);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_LOCK), FOE);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_MODE, 1), 0u) << "shown as aggressive while locked";
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_MODE, 0), MODE_PASSIVE) << "the mode to go back to";
    // The server's word that the pet took the mode does not end the lock.
    PetSetAiMode(PLAYER_PET, 0);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_MODE, 0), MODE_PASSIVE);
    // The target is still 90 and so is the lock: the order becomes target 0 with mode 2.
    ClickAggressive(row);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_LOCK), 0u);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_MODE, 1), MODE_PASSIVE);
}

TEST_F(GmPetCommanderTest, APetThatLeavesTakesItsPanelAlong) {
    PetAdd(PLAYER_PET, VIEW_AGENT, L"Fang", 0, 0, MODE_GUARD);
    Post(UI_MSG_PET_COMMANDER_OPEN, PLAYER_PET);
    ASSERT_NE(Panel(DLG_PET_COMMANDER_PLAYER), 0u);
    // No close message is posted; the pet's removal alone has to end the panel.
    PetRemove(PLAYER_PET);
    EXPECT_EQ(Panel(DLG_PET_COMMANDER_PLAYER), 0u);
}

TEST_F(GmPetCommanderTest, AModeTheServerDoesNotKnowIsLoggedAndKeepsTheLastOne) {
    CTestLogCapture log;
    PetAdd(PLAYER_PET, VIEW_AGENT, L"Fang", 0, 0, 7);
    Post(UI_MSG_PET_COMMANDER_OPEN, PLAYER_PET);
    const uint32_t row = DLG_PET_COMMANDER_PLAYER;
    ASSERT_NE(Panel(row), 0u);
    EXPECT_TRUE(log.Has(L"GmPetCommander: pet 80 has AI mode 7, which is none"));
    // Without a mode to go back to, the release orders the target alone.
    ClickAggressive(row);
    // The panel still has no valid mode to offer, so the release sends the target order, skips the
    // mode order and logs that.
    ClickAggressive(row);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_LOCK), 0u);
    EXPECT_TRUE(log.Has(L"GmPetCommander: pet 80 has no AI mode to go back to"));
    PetSetAiMode(PLAYER_PET, MODE_GUARD);
    // The valid mode 1 is taken first; 0xFFFFFFFF is then refused and must not replace it.
    PetSetAiMode(PLAYER_PET, 0xFFFFFFFF);
    EXPECT_EQ(Ask(row, 0, GM_PET_COMMANDER_NOTIFY_MODE, 1), MODE_GUARD);
}

}  // namespace
