// The agent entries: a pet's command number after the heroes, and the selection an entry asks of
// its roster.
#include "ui/game/party/ptentries.h"

#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmpetcommander.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptentryint.h"
#include "ui/game/party/ptutil.h"

namespace {

// Points at the running fixture's m_requests, because a frame procedure is a plain function and
// cannot reach the fixture itself. It is null outside a test, and the procedure then records
// nothing.
std::vector<PtSelection>* s_agentRequests = nullptr;

// Plays the roster for the entries created under it. The selection behind note.value sits on the
// sender's stack (see IPtEntryRequestSelection), so it is copied into the list before the
// notification returns.
uint32_t AgentEntryParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && s_agentRequests) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == PT_ITEM_NOTIFY_SELECT)
            s_agentRequests->push_back(*reinterpret_cast<const PtSelection*>(note.value));
    }
    return FrameDefProc(hdr, data, result);
}

class PtEntriesTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        s_agentRequests = &m_requests;
        m_parent = FrameCreate(0, 0, 0, AgentEntryParentProc, nullptr, nullptr);
    }
    // The parent frame goes first, while the request list can still be written to; the pointer is
    // cleared before m_requests is destroyed with the fixture.
    void TearDown() override {
        FrameDestroy(m_parent);
        s_agentRequests = nullptr;
        PtTest::TearDown();
    }
    // The number starts at 0 and keeps that value when nobody answers the broadcast, which is how
    // an agent without a command is recognised.
    static uint32_t PetNumber(uint32_t agent) {
        uint32_t number = 0;
        GmCommanderQuery query = {agent, &number};
        FrameBroadcast(UI_MSG_PET_COMMANDER_QUERY_NUMBER, &query, 0);
        return number;
    }

    uint32_t m_parent = 0;
    std::vector<PtSelection> m_requests;
};

// Heroes 3 and 4 take the commands 1 and 2, so pets 70 and 71 follow with 3 and 4. Agent 72 gets
// an entry too but is never added as a pet.
TEST_F(PtEntriesTest, APetIsNumberedAfterTheHeroes) {
    for (uint32_t hero : {3u, 4u}) {
        CharCliHeroData data = {};
        data.hero = hero;
        data.primary = 1;
        HeroDataAdd(&data);
        // The heroes' agents are 53 and 54; the cleanup at the end has to name the same ids.
        HeroActivate(hero, 50 + hero, 0, 0);
    }
    PetAdd(70, LOCAL_PLAYER, L"First", 0, 0, 0);
    PetAdd(71, LOCAL_PLAYER, L"Second", 0, 0, 0);
    // The agent id doubles as the child code, which lets the check below find the entry of agent
    // 72 under the parent. The payload points at the loop variable, so an entry must read it while
    // it is being created.
    for (uint32_t agent : {70u, 71u, 72u}) {
        const PartyCliUiEntry msg = {0, &agent};
        FrameCreate(m_parent, 0, agent, PtTeamAgentProc, const_cast<PartyCliUiEntry*>(&msg), nullptr);
    }
    EXPECT_EQ(PetNumber(70), 3u);
    EXPECT_EQ(PetNumber(71), 4u);
    EXPECT_EQ(PetNumber(72), 0u) << "an agent that is no pet has no command";
    EXPECT_FALSE(FrameIsShown(FrameGetChild(FrameGetChild(m_parent, 72), 1)));
    PetRemove(70);
    PetRemove(71);
    for (uint32_t hero : {3u, 4u})
        HeroDeactivate(50 + hero);
}

// The clicks are raised on the status bars themselves, and the notification's value becomes the
// request's selected flag; 1 and 0 are both sent to show that the entry passes it on unchanged.
TEST_F(PtEntriesTest, AClickOnTheBarAsksForTheMembersSelection) {
    const PartyCliHenchman henchman = {40, {}, {}};
    const PartyCliUiEntry henchmanMsg = {0, &henchman};
    uint32_t henchmanEntry = FrameCreate(m_parent, 0, 1, PtHenchmanProc, const_cast<PartyCliUiEntry*>(&henchmanMsg), nullptr);
    // Agent 60 is owned by player 11, so the request must carry the key of owner 11 and agent 60,
    // not the bare agent id that a henchman uses.
    const PartyCliHero hero = {60, 11, 5, {}, 0};
    const PartyCliUiEntry heroMsg = {0, &hero};
    uint32_t heroEntry = FrameCreate(m_parent, 0, 2, PtHeroProc, const_cast<PartyCliUiEntry*>(&heroMsg), nullptr);
    EXPECT_FALSE(FrameGetChild(heroEntry, 1)) << "another player's hero has no commander button";
    FrameNotify(FrameGetChild(henchmanEntry, PT_ENTRY_CHILD_STATUS), PT_ENTRY_STATUS_NOTIFY_CLICK, 1, nullptr);
    FrameNotify(FrameGetChild(heroEntry, PT_ENTRY_CHILD_STATUS), PT_ENTRY_STATUS_NOTIFY_CLICK, 0, nullptr);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[0].memberType, MEMBER_TYPE_HENCHMAN);
    EXPECT_EQ(m_requests[0].selected, 1u);
    EXPECT_EQ(m_requests[0].id, 40u);
    EXPECT_EQ(m_requests[1].memberType, MEMBER_TYPE_HERO);
    EXPECT_EQ(m_requests[1].selected, 0u);
    EXPECT_EQ(m_requests[1].id, PtMakeMemberKey(11, 60));
}

}  // namespace
