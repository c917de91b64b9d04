// The party search window: the page it opens on, the buttons the selected entry offers, the post
// controls of the leader, and its requests as the loopback game server reads them.
#include "ui/game/party/ptsearch.h"

#include <string>
#include <utility>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/party/partymsg.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmcontext.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptutil.h"

namespace {

// Codes of the window's children, as FrameGetChild takes them. ACCEPT to VOTE are the buttons that
// act on a selected entry, hero or henchman; the last four are the language box, the post button,
// the description panel and the pages.
const uint32_t ACCEPT = 0;
const uint32_t ADD_HERO = 1;
const uint32_t ADD_HENCHMAN = 2;
const uint32_t DECLINE = 3;
const uint32_t REQUEST = 5;
const uint32_t REMOVE = 6;
const uint32_t CANCEL = 7;
const uint32_t WHISPER = 8;
const uint32_t VOTE = 9;
const uint32_t ALL_LANGUAGES = 10;
const uint32_t POST = 11;
const uint32_t DESCRIPTION = 12;
const uint32_t PAGES = 13;
// In ascending order, and Actions() reports in this order, so an expected list has to follow it
// too: an entry asking the own party gives 0, 3, 8, 9.
const uint32_t ACTIONS[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};

// The window's world: the game UI context, the local player in district 1.
void PrepareWorld() {
    GmContextCreate();
    IMissionCliGetContext()->district = 1;
    IMissionCliGetContext()->districtLanguage = 2;
}

// The window goes before the context that PrepareWorld created. A window of 0 means the test has
// already destroyed its own, and only the world is taken down.
void EndWorld(uint32_t window) {
    if (window)
        FrameDestroy(window);
    IMissionCliGetContext()->district = -1;
    GmContextDestroy();
}

// The layout pass is run by hand, so that the children have their places before a test selects or
// presses anything.
uint32_t OpenWindow() {
    uint32_t window = FrameCreate(0, 0, 0, PtSearchProc, nullptr, nullptr);
    FrameSetRect(window, Vec2{0, 0}, Vec2{800, 500});
    IFrameLayoutPass();
    return window;
}

// Selects search entry `searchId` of `type` on the parties page as a press would.
void SelectEntry(uint32_t window, uint32_t type, uint32_t searchId) {
    // Walks down from the pages: page 0, the view in it, the category for the type inside the
    // view's frame list, and that category's own list, whose items are keyed by search id. It
    // reads page 0 whichever page is current.
    uint32_t page = CtlPageGetPageFrame(FrameGetChild(window, PAGES), 0);
    uint32_t category = CtlFrameListGetItemFrameId(CtlViewGetPageFrame(FrameGetChild(page, 1)), type);
    CtlFrameListSelect(FrameGetChild(category, 1), searchId);
}

void Click(uint32_t window, uint32_t code) {
    CtlBtnPress(FrameGetChild(window, code));
}

// A fixture with a party limit of 8 and at most one window, held in m_window. A test that opens
// several in turn destroys each one and sets m_window back to 0, or TearDown would destroy it a
// second time.
class PtSearchTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // The rows' tooltips are timed by the context's clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrepareWorld();
        // Kept because the language box test changes the territory, which would otherwise carry
        // over into later tests.
        m_territory = GcGetTerritory();
        Map().partyMax = 8;
        Map().small[1] = 8;
    }
    void TearDown() override {
        EndWorld(m_window);
        GcSetTerritory(m_territory);
        PtTest::TearDown();
    }
    uint32_t Open() { return m_window = OpenWindow(); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_window, code); }
    bool Shown(uint32_t code) const { return FrameIsShown(Child(code)); }
    bool Enabled(uint32_t code) const { return FrameIsEnabled(Child(code)); }
    // The action buttons shown, each with its enabled state.
    std::vector<std::pair<uint32_t, bool>> Actions() const {
        std::vector<std::pair<uint32_t, bool>> actions;
        for (uint32_t code : ACTIONS) {
            if (Shown(code))
                actions.push_back({code, Enabled(code)});
        }
        return actions;
    }
    int32_t Page() const { return CtlPageGetCurrent(Child(PAGES)); }
    // The own party of `size` players, the local player leading when `leader`.
    static void Party(uint32_t size, bool leader) {
        std::vector<uint32_t> players;
        for (uint32_t i = 0; i < size; ++i)
            players.push_back(LOCAL_PLAYER + 1 + i);
        // The leader is the first player. Party(2, true) gives LOCAL_PLAYER, LOCAL_PLAYER + 2, and
        // Party(2, false) gives LOCAL_PLAYER + 1, LOCAL_PLAYER. The size must be at least 1, and a
        // party of one is led by the local player whatever the flag says.
        players[leader ? 0 : size - 1] = LOCAL_PLAYER;
        BuildOwn(3, players);
    }

    uint32_t m_window = 0;
    int32_t m_territory = 0;
};

// Each case adds to the last: no heroes nor henchmen, then a henchman, then a hero.
TEST_F(PtSearchTest, AMapOfSinglePartiesOpensOnTheNextEnabledPage) {
    const struct {
        bool addHenchman;
        bool addHero;
        int32_t page;
    } cases[] = {{false, false, 0}, {true, false, 2}, {false, true, 1}};
    // A limit of one player is what disables the parties page here; the fixture's limit of 8
    // leaves it enabled.
    Map().partyMax = 1;
    for (const auto& c : cases) {
        if (c.addHenchman)
            CharCliHenchmanAdd(40);
        if (c.addHero) {
            CharCliHeroData hero = {};
            hero.hero = 1;
            hero.primary = 1;
            HeroDataAdd(&hero);
        }
        // Set again in each round, since the window can write the page it switches to back here.
        // Starting from 0, the search meets page 1 before page 2, so the hero added last wins over
        // the henchman still present.
        GmContextGet()->partySearchTab = 0;
        Open();
        EXPECT_FALSE(CtlPageIsPageEnabled(Child(PAGES), 0));
        EXPECT_EQ(Page(), c.page) << "the remembered page when none is enabled";
        FrameDestroy(m_window);
        m_window = 0;
    }
}

TEST_F(PtSearchTest, TheLastHenchmanLeavingSwitchesToThePartiesPage) {
    Party(1, true);
    CharCliHenchmanAdd(40);
    GmContextGet()->partySearchTab = 2;
    Open();
    EXPECT_EQ(Page(), 2);
    // Takes away the only henchman while his page is showing, so the open window has to move on by
    // itself, wrapping from the last page to the first.
    CharCliAgentForget(40);
    EXPECT_FALSE(CtlPageIsPageEnabled(Child(PAGES), 2));
    EXPECT_EQ(Page(), 0) << "2 is followed by 0";
    EXPECT_EQ(GmContextGet()->partySearchTab, 0u);
}

TEST_F(PtSearchTest, TheRequestButtonsFollowTheEntryAndTheSizes) {
    Party(6, true);
    Receive({477, OWN_SEARCH});
    PtTestSearchEntry(OWN_SEARCH, 1, 6);
    PtTestSearchEntry(7, 1, 3);
    PtTestSearchEntry(8, 1, 2);
    PtTestSearchEntry(9, 1, 3);
    PtTestSearchEntry(10, 1, 2);
    // Message 474 names the asking entry first and the asked one second. So 9 asks the own search,
    // while 10 and the own search ask each other, which leaves 10 with neither accept, decline,
    // request nor cancel.
    Receive({474, 9, OWN_SEARCH});
    Receive({474, 10, OWN_SEARCH});
    Receive({474, OWN_SEARCH, 10});
    Open();
    using Shown = std::vector<std::pair<uint32_t, bool>>;
    // The own party has 6 players and the limit is 8. Entries 7 and 9 bring 3, which makes 9, so
    // request and accept are disabled; entry 8 brings 2 and just fits.
    const struct {
        uint32_t searchId;
        Shown actions;
    } cases[] = {
        {7, {{REQUEST, false}, {WHISPER, true}, {VOTE, true}}},
        {8, {{REQUEST, true}, {WHISPER, true}, {VOTE, true}}},
        {9, {{ACCEPT, false}, {DECLINE, true}, {WHISPER, true}, {VOTE, true}}},
        {10, {{WHISPER, true}, {VOTE, true}}},
        {OWN_SEARCH, {{WHISPER, false}}},
    };
    // One window serves all the cases, so the buttons must also change with the selection and not
    // just on opening.
    for (const auto& c : cases) {
        SelectEntry(m_window, 1, c.searchId);
        EXPECT_EQ(Actions(), c.actions) << c.searchId;
    }
}

TEST_F(PtSearchTest, TheSelectedHeroIsAddedOrRemoved) {
    Party(1, true);
    CharCliHeroData hero = {};
    hero.hero = 2;
    hero.primary = 1;
    HeroDataAdd(&hero);
    using Shown = std::vector<std::pair<uint32_t, bool>>;
    const struct {
        bool inParty;
        Shown actions;
    } cases[] = {{false, {{ADD_HERO, true}, {REMOVE, false}}}, {true, {{ADD_HERO, false}, {REMOVE, true}}}};
    for (const auto& c : cases) {
        // The hero stays in the party from here on, so the case without him has to come first.
        if (c.inParty)
            HeroActivate(2, 100, 0, 0);
        GmContextGet()->partySearchTab = 1;
        Open();
        EXPECT_EQ(Page(), 1);
        EXPECT_EQ(Actions(), c.actions) << "the first hero is selected at once";
        FrameDestroy(m_window);
        m_window = 0;
    }
}

TEST_F(PtSearchTest, TheLeaderAloneAddsAndRemovesHenchmen) {
    using Shown = std::vector<std::pair<uint32_t, bool>>;
    // The last two cases both have the henchman in the party and differ in who leads: a member who
    // does not lead is shown no button at all, not even a disabled one.
    const struct {
        bool leader;
        bool inParty;
        Shown actions;
    } cases[] = {{true, false, {{ADD_HENCHMAN, true}, {REMOVE, false}}},
                 {true, true, {{ADD_HENCHMAN, false}, {REMOVE, true}}},
                 {false, true, {}}};
    CharCliHenchmanAdd(40);
    for (const auto& c : cases) {
        Party(2, c.leader);
        if (c.inParty)
            Henchman(3, 40);
        GmContextGet()->partySearchTab = 2;
        Open();
        EXPECT_EQ(Actions(), c.actions) << c.leader << c.inParty;
        FrameDestroy(m_window);
        m_window = 0;
    }
}

TEST_F(PtSearchTest, AMemberWhoDoesNotLeadSeesNoPostControls) {
    const struct {
        bool leader;
        bool shown;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        Party(2, c.leader);
        Open();
        EXPECT_EQ(Shown(POST), c.shown);
        EXPECT_EQ(Shown(DESCRIPTION), c.shown);
        FrameDestroy(m_window);
        m_window = 0;
    }
}

TEST_F(PtSearchTest, TheLanguageBoxIsOfferedInTerritoryTwoOnly) {
    for (int32_t territory : {1, 2}) {
        // Set before the window opens, and each territory gets a new window.
        GcSetTerritory(territory);
        Open();
        EXPECT_EQ(Shown(ALL_LANGUAGES), territory == 2);
        FrameDestroy(m_window);
        m_window = 0;
    }
}

// The announcements heard, in order: 'o' opened, 'c' closed.
std::string* s_announced = nullptr;

// Notes just the two announcements, and only while a test has set s_announced; every message still
// goes on to the default procedure.
uint32_t AnnouncementProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (s_announced && (hdr->msgId == UI_MSG_PARTY_SEARCH_OPENED || hdr->msgId == UI_MSG_PARTY_SEARCH_CLOSED))
        *s_announced += hdr->msgId == UI_MSG_PARTY_SEARCH_OPENED ? 'o' : 'c';
    return FrameDefProc(hdr, data, result);
}

TEST_F(PtSearchTest, AnOpenWindowAnswersTheQueryAndAnnouncesItsOpeningAndClosing) {
    std::string announced;
    s_announced = &announced;
    // Subscribed before the window opens, otherwise the opening announcement would be missed.
    uint32_t listener = FrameCreate(0, 0, 0, AnnouncementProc, nullptr, nullptr);
    for (uint32_t msgId : {UI_MSG_PARTY_SEARCH_OPENED, UI_MSG_PARTY_SEARCH_CLOSED})
        FrameSubscribe(listener, msgId);
    Open();
    uint32_t open = 0;
    FrameBroadcast(UI_MSG_PARTY_SEARCH_QUERY_OPEN, &open, 0);
    EXPECT_EQ(open, 1u);
    FrameDestroy(m_window);
    m_window = 0;
    // Cleared because the first answer left 1 in it. With the window gone nobody writes to it, and
    // it stays 0.
    open = 0;
    FrameBroadcast(UI_MSG_PARTY_SEARCH_QUERY_OPEN, &open, 0);
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(announced, "oc");
    FrameDestroy(listener);
    // The string is local to this test, so the pointer must not outlive it.
    s_announced = nullptr;
}

// The own party 3 led by the local player, with entries 7 (asked by the own search), 8 (asking
// it) and 9: request without an own entry posts one naming 9; a chosen type alone sends 172; a
// committed new text posts again; accept, decline, cancel and unposting.
void SendSearchRequests() {
    // Runs without the fixture, so it sets up the world and the party limit itself and ends them
    // at the bottom.
    PrepareWorld();
    PtPeerWorld::Current()->Map().partyMax = 8;
    PtPeerWorld::Build(3, {PtPeerWorld::LOCAL_PLAYER});
    PtPeerWorld::Receive({433, 3, 1});
    for (uint32_t searchId : {7u, 8u, 9u})
        PtTestSearchEntry(searchId, 1, 2);
    uint32_t window = OpenWindow();
    SelectEntry(window, 1, 9);
    Click(window, REQUEST);
    // The server's side is played by hand: the own entry appears, 477 marks it as the own one, and
    // the two 474 messages make the own search ask 7 and entry 8 ask the own search. Accept,
    // decline and cancel below depend on these.
    PtTestSearchEntry(PtPeerWorld::OWN_SEARCH, 1, 1, 2, 0, L"");
    PtPeerWorld::Receive({477, PtPeerWorld::OWN_SEARCH});
    PtPeerWorld::Receive({474, PtPeerWorld::OWN_SEARCH, 7});
    PtPeerWorld::Receive({474, 8, PtPeerWorld::OWN_SEARCH});
    uint32_t description = FrameGetChild(window, DESCRIPTION);
    uint32_t types = FrameGetChild(description, 1);
    // The list is addressed by position, not by type, so type 2 is converted first.
    uint32_t position = uint32_t(PtSearchTypeToPosition(2));
    FrameSendMessage(types, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(position)), nullptr);
    // The selection is set and then notified as separate steps; this notification leads to the 172
    // in the trace.
    FrameNotify(types, CTL_DROPLIST_NOTIFY_SELECTED, position, nullptr);
    FrameSendMessage(FrameGetChild(description, 0), CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L"Anyone"), nullptr);
    // Commits the text, which posts type 2 with 'Anyone'. The last field is 0 because no other
    // entry is asked this time, unlike the 9 in the first post.
    FrameNotify(FrameGetChild(description, 0), CTLEDIT_NOTIFY_ENTER, 0, nullptr);
    SelectEntry(window, 1, 8);
    Click(window, ACCEPT);
    // Nothing is received after the accept, so entry 8 is still asking and can be declined as
    // well.
    Click(window, DECLINE);
    SelectEntry(window, 1, 7);
    // Withdrawing the own request sends the same message 171 as declining, here with entry 7.
    Click(window, CANCEL);
    // An own entry exists by now, so the post button takes it down and sends 169.
    CtlBtnPress(FrameGetChild(window, POST));
    EndWorld(window);
}

TEST(PtSearchPeerTest, TheWindowsRequestsReachTheServer) {
    const TestGameRequestRun run = {PartyMsgRegister, PtPeerScript<SendSearchRequests>, 150, 176};
    // The script runs in a child process that must exit with 0, and its error output is matched
    // against the trace. The requests must appear in exactly the order of the presses above.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "168 [1, '', 9]|172 [2]|168 [2, 'Anyone', 0]|170 [8]|171 [8]|171 [7]|169 []|\n"));
}

}  // namespace
