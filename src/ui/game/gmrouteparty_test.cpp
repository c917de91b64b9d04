// The in-game view's routing of the own party's messages: the players met join the friend
// client's recent players, a frozen party closes the party search, the search's join requests
// reach the chat and the leader reads the party's answers in a dialog.
#include <string>
#include <utility>
#include <vector>

#include "client/comm/commcli.h"
#include "client/friend/friendcli.h"
#include "client/party/partycli_test.h"
#include "client/party/partycliui.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "testkit/logcapture.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmmissionstatus.h"
#include "ui/game/gmview_test.h"
#include "ui/game/party/pt_test.h"
#include "ui/uierror.h"

namespace {

// Another player's character here, and a player of the party whose character is elsewhere.
const AgentId MET_AGENT = 8;
const uint32_t MET_PLAYER = 32;
const wchar_t MET_NAME[] = L"Brannoc Vale";
const uint32_t AWAY_PLAYER = 33;
const uint32_t PARTY = 3;

const uint32_t RECENT_PARTY_MEMBER = 3;
const uint32_t RECENT_TRADE_PARTNER = 4;
const uint32_t PREF_WINDOW_PARTY_SEARCH = 73;
const uint32_t CHANNEL_PARTY = 10;
const uint32_t TEXT_SEARCH_REQUEST_IN = 57793;
const uint32_t SEARCH_ID = 7;

std::vector<std::pair<uint32_t, std::wstring>> s_lines;

uint32_t HearChatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_PRINT) {
        const CommChatPrint& print = *static_cast<const CommChatPrint*>(data);
        s_lines.emplace_back(print.commType, print.text);
    }
    return FrameDefProc(hdr, data, result);
}

class GmRoutePartyTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        AddChar(MET_AGENT, 52, 50)->m_playerId = MET_PLAYER;
        const CharCliClassInfo info = {};
        CharCliPlayerSet(MET_PLAYER, MET_AGENT, &info, MET_NAME);
        m_listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearChatProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
        s_lines.clear();
        FriendCliClear();
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        // Closed as the player closes them: the view remembers open windows for the next map.
        for (uint32_t row = 0; row < DLGS; ++row)
            GmDialogShow(m_view, row, false, nullptr);
        LeaveMap();
        PartyCliReset();
        FriendCliClear();
        FrameDestroy(m_listener);
        CharCliPlayerRemove(MET_PLAYER);
        GmViewTest::TearDown();
    }
    // The category of the friend client's entry for `name`, 0 for none.
    static uint32_t RecentCategory(const wchar_t* name) {
        const FriendEntry* entry = FriendCliFindByCharName(name);
        return entry ? entry->category : 0;
    }
    uint32_t m_view = 0;
    uint32_t m_listener = 0;
};

}  // namespace

// A party list or a new member remembers the other players whose characters are here; the
// controlled character and players elsewhere are left out. A trade partner is remembered apart.
TEST_F(GmRoutePartyTest, PartyMembersAndTradePartnersJoinTheRecentPlayers) {
    PartyCliTestBuild(PARTY, {});
    for (uint32_t player : {VIEW_PLAYER, MET_PLAYER, AWAY_PLAYER})
        PartyCliTestReceive({458, PARTY, player, 0});
    EXPECT_EQ(RecentCategory(MET_NAME), RECENT_PARTY_MEMBER) << "a new member";
    EXPECT_EQ(RecentCategory(L"Viewer"), 0u) << "the controlled character";
    uint32_t entries = 0;
    for (uint32_t index = 0; FriendCliEnum(&index);)
        ++entries;
    EXPECT_EQ(entries, 1u) << "the player elsewhere";

    FriendCliClear();
    PartyCliTestReceive({433, PARTY, 1});
    EXPECT_EQ(RecentCategory(MET_NAME), RECENT_PARTY_MEMBER) << "the party's list";

    FriendCliClear();
    uint32_t start[] = {0, MET_AGENT};
    FrameBroadcast(0x10000160, start, 0);
    EXPECT_EQ(RecentCategory(MET_NAME), RECENT_TRADE_PARTNER);
}

// When the battle list freezes the party, the party search closes and is remembered closed.
TEST_F(GmRoutePartyTest, AFrozenPartyClosesThePartySearch) {
    PartyCliTestBuild(PARTY, {VIEW_PLAYER, MET_PLAYER});
    PartyCliTestReceive({433, PARTY, 1});
    GmDialogShow(m_view, DLG_PARTY_SEARCH, true, nullptr);
    ASSERT_NE(GmDialogGetFrame(m_view, DLG_PARTY_SEARCH), 0u);
    PrefSetWindowShown(PREF_WINDOW_PARTY_SEARCH, true);
    uint32_t unlocked = 0;
    FrameBroadcast(UI_MSG_PARTY_MEMBERSHIP_LOCK, &unlocked, 0);
    EXPECT_NE(GmDialogGetFrame(m_view, DLG_PARTY_SEARCH), 0u);
    PartyCliTestReceive({440});
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_SEARCH), 0u);
    EXPECT_FALSE(PrefGetWindowShown(PREF_WINDOW_PARTY_SEARCH));
}

// A join request from a listed search entry names the entry's leader on the party channel; one
// from an entry not listed is logged.
TEST_F(GmRoutePartyTest, AJoinRequestFromTheSearchNamesItsLeader) {
    PtTestSearchEntry(SEARCH_ID, 1, 3);
    uint32_t searchId = SEARCH_ID;
    FrameBroadcast(UI_MSG_PARTY_SEARCH_REQUEST_IN, &searchId, 0);
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0].first, CHANNEL_PARTY);
    const std::wstring expected =
        TextEncodeArgs(TEXT_SEARCH_REQUEST_IN, TEXT_PARAM_STR1, L"Leader", TEXT_PARAM_END);
    EXPECT_EQ(s_lines[0].second, expected);

    CTestLogCapture log;
    searchId = SEARCH_ID + 1;
    FrameBroadcast(UI_MSG_PARTY_SEARCH_REQUEST_IN, &searchId, 0);
    EXPECT_EQ(s_lines.size(), 1u);
    EXPECT_TRUE(log.Has(L"GmView: a join request from search entry 8, which is not listed; ignored"));
}

// A party refusal from the server, whatever its code, prints the refusal's text on the party
// channel and, from the view, as an error on channel 7.
TEST_F(GmRoutePartyTest, APartyRefusalPrintsItsTextAsAnError) {
    const uint32_t CHANNEL_ERRORS = 7, RECV_REFUSED = 443;
    for (uint32_t code : {2u, 42u, 55u}) {
        s_lines.clear();
        PartyCliTestReceive({RECV_REFUSED, code});
        ASSERT_EQ(s_lines.size(), 2u) << code;
        EXPECT_EQ(s_lines[0].first, CHANNEL_PARTY) << code;
        EXPECT_EQ(s_lines[1].first, CHANNEL_ERRORS) << code;
        EXPECT_EQ(s_lines[1].second, s_lines[0].second) << code;
        EXPECT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_ERROR), 0u) << code;
    }
}

// The leader reads the party's message answers in a dialog, wide for code 80; closing it while the
// battle list is open offers the battles again and shows the party waiting for its leader.
TEST_F(GmRoutePartyTest, TheLeaderReadsThePartysAnswersAndGoesBackToTheBattles) {
    PartyCliTestBuild(PARTY, {VIEW_PLAYER, MET_PLAYER});
    const wchar_t* text = TextEncode(8);
    struct Case {
        uint32_t code, kind;
        bool leads, opens, wide;
    };
    const Case cases[] = {
        {80, 8, true, true, true},
        {5, 8, true, true, false},
        {80, 7, true, false, false},
        {80, 8, false, false, false},
    };
    for (const Case& c : cases) {
        PartyCliTestReceive({433, PARTY, c.leads ? 1u : 0u});
        const PartyCliUiAnswer answer = {c.code, c.kind, text};
        FrameBroadcast(UI_MSG_PARTY_REQUEST_ANSWER, const_cast<PartyCliUiAnswer*>(&answer), 0);
        const uint32_t dialog = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_MESSAGE);
        EXPECT_EQ(dialog != 0, c.opens) << c.code << " " << c.kind << " " << c.leads;
        if (dialog) {
            EXPECT_EQ(FrameTestStyles(dialog, UI_MSG_DIALOG_WIDE) != 0, c.wide) << c.code;
            FrameDestroy(dialog);
        }
    }

    PartyCliTestReceive({433, PARTY, 1});
    const PartyCliUiAnswer answer = {5, 8, text};
    FrameBroadcast(UI_MSG_PARTY_REQUEST_ANSWER, const_cast<PartyCliUiAnswer*>(&answer), 0);
    uint32_t dialog = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_MESSAGE);
    ASSERT_NE(dialog, 0u);
    FrameNotify(dialog, UI_MSG_DIALOG_NOTIFY_CLOSED, 0, nullptr);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE), 0u) << "the battle list is closed";

    PartyCliTestReceive({440});
    FrameBroadcast(UI_MSG_PARTY_REQUEST_ANSWER, const_cast<PartyCliUiAnswer*>(&answer), 0);
    dialog = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_MESSAGE);
    ASSERT_NE(dialog, 0u);
    FrameNotify(dialog, UI_MSG_DIALOG_NOTIFY_CLOSED, 0, nullptr);
    EXPECT_NE(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE), 0u);
}

// The battle guide goes when the battle list closes, and comes back for the leader when a start
// falls through while the list is still open, unless the party's message waits to be read.
TEST_F(GmRoutePartyTest, TheBattleGuideFollowsTheBattleListAndAStartThatFellThrough) {
    PartyCliTestBuild(PARTY, {VIEW_PLAYER, MET_PLAYER});
    const struct {
        bool leads, messageOpen, reopens;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases) {
        PartyCliTestReceive({433, PARTY, c.leads ? 1u : 0u});
        PartyCliTestReceive({440});
        if (c.messageOpen) {
            const PartyCliUiAnswer answer = {5, 8, TextEncode(8)};
            FrameBroadcast(UI_MSG_PARTY_REQUEST_ANSWER, const_cast<PartyCliUiAnswer*>(&answer), 0);
            ASSERT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_MESSAGE), 0u);
        }
        PartyCliTestReceive({472, 1, 0});
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE), 0u);
        PartyCliTestReceive({472, 0, 0});
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE) != 0, c.reopens) << c.leads << c.messageOpen;
        GmDialogShow(m_view, DLG_PARTY_BATTLE, true, nullptr);
        PartyCliTestReceive({441});
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE), 0u) << "the list closed";
        if (const uint32_t message = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_MESSAGE))
            FrameDestroy(message);
    }
}

// In the outposts of maps that say so, an engaged party's windows hide until it is no longer
// engaged; elsewhere they stay.
TEST_F(GmRoutePartyTest, AnEngagedPartyHidesItsWindowWhereTheMapSaysSo) {
    const uint32_t MAP_FLAG_HIDES_ENGAGED_PARTY = 0x80000;
    std::vector<ConstMissionClientData> maps;
    for (uint32_t map = 0; map < MISSIONS; ++map)
        maps.push_back(*ConstMissionGetClientData(map));
    PartyCliTestBuild(PARTY, {VIEW_PLAYER, MET_PLAYER});
    PartyCliTestReceive({433, PARTY, 1});
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t enteredMap = mission->mapId, enteredKind = mission->mapKind;
    mission->mapId = OUTPOST_MAP;
    mission->mapKind = MISSION_MAP_OUTPOST;
    for (bool hides : {true, false}) {
        maps[OUTPOST_MAP].flags = hides ? MAP_FLAG_HIDES_ENGAGED_PARTY : 0;
        ConstMissionTestSetClientData(maps.data());
        const uint32_t party = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY);
        ASSERT_NE(party, 0u);
        PartyCliTestReceive({472, 1, 0});
        EXPECT_EQ(FrameIsShown(party), !hides) << hides;
        PartyCliTestReceive({472, 0, 0});
        EXPECT_TRUE(FrameIsShown(party)) << hides;
    }
    mission->mapId = enteredMap;
    mission->mapKind = enteredKind;
    ConstMissionTestSetClientData(nullptr);
}
