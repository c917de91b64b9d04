// The guild window: its content following the guild client's readiness and the own guild, the
// guild-hall travel button, the status line, the remembered page, the transactions it owns and
// the layout by the navigation panel's form and by the program's form file.
#include "ui/game/guild/guildwindow.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/guild/guild_test.h"
#include "ui/game/guild/guildalliance.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildstatus.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/uiapi.h"

namespace {

// Drives the guild window with guild messages and reads the outcome from its frames, the chat, the
// dialogs and the recorded journeys. Most tests set the own guild, make the client ready, open the
// window through the fixture's helpers and then send further messages; the first one opens earlier
// to see the window still empty. Frames are found through the window's content, which is replaced
// when the player joins or leaves a guild. A second fixture lays out the pages with the program's
// own forms and does so in a process of its own.
const uint32_t WINDOW_OTHER_GUILD = 6;
const uint32_t WINDOW_OTHER_GUID = 0x06060606;
const uint32_t WINDOW_GUILD_HALL = 4;
const uint32_t WINDOW_RECORD_FLAG_4 = 1;  // the record's flags byte that the guild client keeps as flag 4

// Kept outside the fixture because the frame procedure that fills it has no access to the test
// object.
std::wstring s_travelCaption;

// Pushed onto the travel button, it copies each caption set and passes every message on, so the
// button goes on working as before.
uint32_t CaptionRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CTLBTN_MSG_SET_CODED_TEXT)
        s_travelCaption = static_cast<const wchar_t*>(data);
    return FrameDefProc(hdr, data, result);
}

class GuildWindowTest : public GuildUiTest {
protected:
    // The window under test brings its own transactions, so the base fixture is told that the host
    // does not own them.
    bool HostOwnsTransactions() const override { return false; }
    void TearDown() override {
        // The window goes first, while everything the base fixture set up for it still stands.
        Close();
        GuildUiTest::TearDown();
    }
    void Open() { m_window = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 1, GuildFrameProc, nullptr, nullptr); }
    void Close() {
        if (m_window)
            FrameDestroy(m_window);
        // Clearing the id lets a test close the window itself and TearDown close again without
        // destroying a frame twice.
        m_window = 0;
    }
    // Looked up on each call, as the window exchanges this child when the own guild changes; an id
    // kept from before would name a destroyed frame.
    uint32_t Content() const { return FrameGetChild(m_window, GUILD_FRAME_CHILD_CONTENT); }
    uint32_t Nav(uint32_t code) const { return FrameGetChild(Content(), code); }
    static void Ready() { GuildTestReceive({283}); }
    static void Leave() { GuildTestReceive({280}); }
    static void Level(uint32_t guild, uint32_t level) { GuildTestReceive({293, guild, level}); }
    // The own guild's full record: territory, faction, the three status values and the flags.
    static void OwnRecord(uint32_t territory, uint32_t faction, uint32_t points, uint32_t statusA, uint32_t statusB,
                          uint32_t statusC, uint32_t flags = 0) {
        // After the message id and the guild come four words of GUID, all with the same value,
        // then the name and the tag as blocks of words.
        std::vector<uint32_t> record = {288, OWN_GUILD, OWN_GUID, OWN_GUID, OWN_GUID, OWN_GUID};
        for (auto words : {GuildTestText(L"Own Guild", GUILD_NAME_CHARS), GuildTestText(L"TAG", GUILD_TAG_CHARS)})
            record.insert(record.end(), words.begin(), words.end());
        // The status values go in as C, B, A, the reverse of the parameters: a call with 0, 20, 30
        // writes 30, 20, 0.
        record.insert(record.end(),
                      {40, territory, 1, 2, 3, 4, 5, 6, 7, faction, points, statusC, statusB, statusA, flags});
        GuildTestReceive(record);
    }
    // A member of guild level `level` in a ready guild client, the window open.
    void OpenMember(uint32_t level = 40) {
        // Guild and readiness come before the window, so the navigation panel is there as soon as
        // Open returns and Nav finds its children.
        OwnGuild(3, level);
        Ready();
        Open();
    }
    std::wstring StatusLine() const {
        TArray<wchar_t> text;
        CtlTextMlGetCodedText(Nav(GUILD_NAV_CHILD_STATUS), &text);
        // An empty array has no terminator to read up to, so it is answered as an empty string
        // instead of being converted.
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }

    uint32_t m_window = 0;
};

TEST_F(GuildWindowTest, TheContentWaitsForTheGuildClientAndFollowsTheOwnGuild) {
    OwnGuild(3);
    // Opened before Ready on purpose: the own guild is known already, so only the missing
    // readiness can keep the content away.
    Open();
    EXPECT_FALSE(Content()) << "an empty window before the guild client is ready";
    Ready();
    ASSERT_TRUE(Content());
    EXPECT_TRUE(FrameHasClass(Content(), GuildNavProc));
    Leave();
    ASSERT_TRUE(Content());
    EXPECT_TRUE(FrameHasClass(Content(), GuildInvitePageProc)) << "leaving shows the invitations at once";
    EXPECT_TRUE(FrameGetChild(Content(), GUILD_INVITE_PAGE_CHILD_MEMBER)) << "with those to join a guild";
    // No second Ready is sent: the client stays ready after leaving, and the new guild alone must
    // bring the panel back.
    OwnGuild(4);
    EXPECT_TRUE(FrameHasClass(Content(), GuildNavProc));
}

TEST_F(GuildWindowTest, TheTravelButtonNeedsAHallLevelAndAWorldBeyondTheFirst) {
    // A map other than MAP, so that the observer's case depends on the participant map and not on
    // the current one.
    const uint32_t participantMap = MAP + 1;
    const struct {
        uint32_t level, world;
        bool observer;
        bool shown;
    } cases[] = {
        {40, 2, false, true},
        {39, 2, false, false},
        {40, 1, false, false},
        {40, 1, true, true},  // an observer counts the world of the map it played: world 0 here
    };
    // The last two cases share level 40 and world 1 and differ only in the observer flag, which
    // alone turns the expected answer from hidden to shown. World, flags and map are set before
    // the window opens, and closing it after each case keeps one button's state from reaching the
    // next.
    for (const auto& c : cases) {
        World(c.world);
        IMissionCliGetContext()->playerFlags = c.observer ? PLAYER_FLAG_OBSERVER : 0;
        IMissionCliGetContext()->participantMapId = participantMap;
        OpenMember(c.level);
        EXPECT_EQ(FrameIsShown(Nav(GUILD_NAV_CHILD_TRAVEL)), c.shown) << c.level << " " << c.world << " " << c.observer;
        Close();
    }
}

TEST_F(GuildWindowTest, TheTravelButtonAppearsWhenTheOwnGuildReachesLevel40) {
    GuildRecord(WINDOW_OTHER_GUILD, WINDOW_OTHER_GUID, L"Other", 10);
    OpenMember(39);
    // The same frame id is used to the end, so the last check asks for this very button to be
    // shown and not for one in a rebuilt panel.
    uint32_t travel = Nav(GUILD_NAV_CHILD_TRAVEL);
    EXPECT_FALSE(FrameIsShown(travel));
    // The other guild rises from 10 to 40, the level that would show the button if the window
    // ignored whose level changed.
    Level(WINDOW_OTHER_GUILD, 40);
    EXPECT_FALSE(FrameIsShown(travel)) << "another guild's level changes nothing";
    Level(OWN_GUILD, 40);
    EXPECT_TRUE(FrameIsShown(travel));
}

TEST_F(GuildWindowTest, TravelLeadsToTheOwnHallOrOutOfAnotherGuildsOnceAPanel) {
    // The cast keeps the lowest byte of OWN_GUID and repeats it, which spells the whole GUID when
    // its bytes are all alike, in the way WINDOW_OTHER_GUID shortens to 0x06.
    const std::vector<uint8_t> ownHall(GUILD_GUID_BYTES, uint8_t(OWN_GUID));
    // An empty journey stands for the way out of a hall. Only the second case expects it: in a
    // hall with flag 4 clear. Outside a hall, or in one with flag 4 set, the button leads to the
    // own hall and keeps caption 511.
    const struct {
        uint32_t mapKind, flags;
        uint32_t caption;
        std::vector<uint8_t> journey;
    } cases[] = {
        {0, 0, 511, ownHall},
        {WINDOW_GUILD_HALL, 0, 512, {}},
        {WINDOW_GUILD_HALL, WINDOW_RECORD_FLAG_4, 511, ownHall},
    };
    for (const auto& c : cases) {
        // The list is shared by all cases, and the check below compares it whole, so journeys of
        // an earlier case have to go.
        m_shown.journeys.clear();
        MapKind(c.mapKind);
        OwnGuild(3);
        // The full record follows OwnGuild because it carries the flags byte that the cases vary.
        OwnRecord(0, GUILD_FACTION_NONE, 0, 0, 0, 0, c.flags);
        Ready();
        Open();
        uint32_t travel = Nav(GUILD_NAV_CHILD_TRAVEL);
        // The recorder comes too late for the caption set while the panel was made, so the message
        // after it is needed to have one sent again.
        FramePushClass(travel, CaptionRecorderProc, 0);
        GuildTestReceive({307});  // the own guild's data refreshed: the button is set again
        EXPECT_EQ(s_travelCaption, std::wstring(TextEncode(c.caption))) << c.mapKind << " " << c.flags;
        CtlBtnPress(travel);
        // The second press must add nothing: the list is compared with exactly one journey, and
        // for the way out that is one empty entry, not an empty list.
        CtlBtnPress(travel);
        EXPECT_EQ(m_shown.journeys, std::vector<std::vector<uint8_t>>{c.journey}) << c.mapKind << " " << c.flags;
        EXPECT_FALSE(FrameIsEnabled(travel)) << "until the panel is made again";
        Close();
    }
}

TEST_F(GuildWindowTest, TheStatusLineShowsTheOwnGuildsValuesAsTheyChange) {
    const uint32_t territory = 2;
    // Builds the line the window should show. The numbers enter the text as value A, points, value
    // B, which is not the order of the parameters.
    auto expected = [&](uint32_t valueA, uint32_t valueB, uint32_t valueC, uint32_t faction, uint32_t points) {
        const wchar_t* territoryText = TextEncode(UiGetTerritoryText(territory));
        // A value C of 0 takes text 537, the same one that stands for a missing faction, where any
        // other value is put in as a number.
        const wchar_t* valueCText =
            valueC ? TextEncodeArgs(4, TEXT_PARAM_NUM1, valueC, TEXT_PARAM_END) : TextEncode(537);
        const wchar_t* factionText = TextEncode(faction == GUILD_FACTION_NONE ? 537 : ConstCharGetFaction(faction));
        return std::wstring(TextEncodeArgs(31242, TEXT_PARAM_NUM1, valueA, TEXT_PARAM_NUM2, points, TEXT_PARAM_NUM3,
                                           valueB, TEXT_PARAM_SEG1, territoryText, TEXT_PARAM_SEG2, valueCText,
                                           TEXT_PARAM_SEG3, factionText, TEXT_PARAM_END));
    };
    OwnGuild(3);
    // The record's names and the line's differ: its statusB of 20 is shown as value A, its statusC
    // of 30 as value B and its statusA of 0 as value C.
    OwnRecord(territory, 1, 1234, 0, 20, 30);
    Ready();
    Open();
    EXPECT_EQ(StatusLine(), expected(20, 30, 0, 1, 1234)) << "value C 0 reads as none";
    GuildTestReceive({292, OWN_GUILD, 7});
    EXPECT_EQ(StatusLine(), expected(20, 30, 7, 1, 1234));
    // Two messages before one check: 303 moves value A from 20 to 21 and 285 value B from 30 to
    // 31, so neither may undo the other or the 7 set before.
    GuildTestReceive({303, OWN_GUILD, 21});
    GuildTestReceive({285, OWN_GUILD, 31});
    EXPECT_EQ(StatusLine(), expected(21, 31, 7, 1, 1234));
    // Message 289 carries faction and points together, so both change in one step, the points from
    // 1234 to 0.
    GuildTestReceive({289, OWN_GUILD, GUILD_FACTION_NONE, 0});
    EXPECT_EQ(StatusLine(), expected(21, 31, 7, GUILD_FACTION_NONE, 0));
}

TEST_F(GuildWindowTest, ThePageLastChosenOpensAgainUntilTheContextIsReset) {
    OpenMember();
    uint32_t pages = Nav(GUILD_NAV_CHILD_PAGES);
    EXPECT_EQ(CtlPageGetCurrent(pages), int32_t(GUILD_PAGE_ROSTER));
    // The button that chooses a page has the complement of the page's code as its child code: page
    // 3 has button 0xFFFFFFFC.
    CtlBtnPress(FrameGetChild(pages, ~GUILD_PAGE_ALLIANCE));
    EXPECT_EQ(CtlPageGetCurrent(pages), int32_t(GUILD_PAGE_ALLIANCE));
    Close();
    Open();
    // The pages are looked up again, as the id in `pages` belongs to the panel destroyed with the
    // closed window.
    EXPECT_EQ(CtlPageGetCurrent(Nav(GUILD_NAV_CHILD_PAGES)), int32_t(GUILD_PAGE_ALLIANCE));
    Close();
    // Reset while the window is closed, so the return to the roster shows that the page is
    // remembered in the guild context and not in the window.
    GuildContextReset();
    Open();
    EXPECT_EQ(CtlPageGetCurrent(Nav(GUILD_NAV_CHILD_PAGES)), int32_t(GUILD_PAGE_ROSTER));
}

TEST_F(GuildWindowTest, TheWindowCompletesTransactionsAndDropsThosePendingWhenItCloses) {
    OwnGuild(4);
    Ready();
    Open();
    const GuildTransOperand member = {L"Member", 0};
    uint32_t id = GuildTransMgrIssue(GUILD_TRANS_REQUEST_187, &member, L"Member");
    ASSERT_NE(id, 0u);
    Result(id, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat,
              std::vector<std::wstring>{TextEncodeArgs(1851, TEXT_PARAM_STR1, L"Member", TEXT_PARAM_END)});
    // Left without a result, so it is still pending when the window closes.
    ASSERT_NE(GuildTransMgrIssue(GUILD_TRANS_REQUEST_187, &member, L"Member"), 0u);
    Close();
    // The second transaction's id is taken to follow the first one's. The late answer is not a
    // success, and neither a chat line nor a dialog may come of it; the one line left is from the
    // first transaction.
    Result(id + 1, 3);
    EXPECT_EQ(m_shown.chat.size(), 1u);
    EXPECT_TRUE(Dialogs().empty()) << "a transaction pending at the close is dropped without a word";
}

// The panel's children bind to the form by their names: a form file written by iconv sizes each.
TEST_F(GuildWindowTest, TheNavigationPanelTakesItsPlacesFromTheForm) {
    const struct {
        uint32_t code;
        const char* name;
        float width, height;
    } children[] = {
        {GUILD_NAV_CHILD_HEADER, "TxtGuild", 300, 24},
        {GUILD_NAV_CHILD_STATUS, "TxtStatus", 300, 40},
        {GUILD_NAV_CHILD_TRAVEL, "BtnTravel", 120, 28},
        {GUILD_NAV_CHILD_PAGES, "Pages", 420, 380},
    };
    // DefSize is larger than any child below, so each has room for its full size.
    std::string form = "[GuildNav]\r\nDefSize=440,500\r\n";
    // The first child gives the line "TxtGuild=10,10,300,24,LT". The sizes pass through int
    // because std::to_string writes a float with six decimals.
    for (const auto& child : children)
        form += std::string(child.name) + "=10,10," + std::to_string(int(child.width)) + "," +
                std::to_string(int(child.height)) + ",LT\r\n";
    // The form has to be loaded before the window opens, since the panel's children are bound to
    // it by name.
    GuildTestLoadForms(form);
    OpenMember();
    // Sizes are read only after a layout pass; before it the frames need not have taken their
    // places from the form.
    IFrameLayoutPass();
    for (const auto& child : children) {
        SCOPED_TRACE(child.name);
        Vec2 size = {};
        FrameGetRects(Nav(child.code), nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, child.width);
        EXPECT_EQ(size.y, child.height);
    }
}

// What the program's form file makes of the window: every panel of every page, and of the window
// without a guild, laid out to a size of its own. Run apart, as the other tests' forms of the same
// names would otherwise win or lose against the program's by the order the tests run in.
class GuildWindowProgramFormsTest : public GuildWindowTest {
protected:
    struct Panel {
        const char* name;
        uint32_t parent;  // 0 for the content's own children, which Nav() finds
        uint32_t code;
    };

    // A line naming `frame` when it is missing or laid out without an area, else nothing.
    static std::string Unsized(uint32_t frame, const char* name) {
        if (!frame)
            return std::string(name) + " missing\n";
        Vec2 size = {};
        FrameGetRects(frame, nullptr, &size, nullptr, nullptr);
        // Less than one unit in either direction counts as no area, so 300 x 0.5 is reported and 1
        // x 1 is not.
        if (size.x < 1 || size.y < 1)
            return std::string(name) + " " + std::to_string(size.x) + " x " + std::to_string(size.y) + "\n";
        return "";
    }
    uint32_t Page(uint32_t code) const { return CtlPageGetPageFrame(Nav(GUILD_NAV_CHILD_PAGES), code); }
    // The page is shown before the pass so that its panels take part in the layout. Findings are
    // gathered as text instead of ending at the first, so one run names every panel concerned.
    // Parents here are used as frame ids directly; the 0 of the content's own children is for
    // loops that go through Nav.
    std::string ShowAndCheck(uint32_t page, std::initializer_list<Panel> panels) const {
        CtlPageShowPage(Nav(GUILD_NAV_CHILD_PAGES), page);
        IFrameLayoutPass();
        std::string unsized = Unsized(Page(page), "page");
        for (const Panel& panel : panels)
            unsized += Unsized(FrameGetChild(panel.parent, panel.code), panel.name);
        return unsized;
    }
    // The first entry of the invitation list `list`.
    static uint32_t FirstEntry(uint32_t list) {
        // Both stay 0 when the list has no entry to give.
        uint32_t frame = 0, code = 0;
        CtlFrameListGetItemRelative(CtlViewGetPageFrame(FrameGetChild(list, GUILD_INVITE_LIST_CHILD_LIST)),
                                    CTL_FRAMELIST_FIRST, 0, &frame, &code);
        return frame;
    }

    void LayOutEveryPanel() {
        GmTestLoadProgramForms();
        OwnGuild(5);
        Ready();
        // One invitation of each kind: the entry's texts checked further down exist only when the
        // guest list has an entry.
        Invite(0x07070707, L"Allies", GUILD_INVITE_KIND_ALLIANCE);
        Invite(0x08080808, L"Hosts", GUILD_INVITE_KIND_GUEST);
        Open();
        IFrameLayoutPass();
        std::string unsized;
        for (const Panel& panel :
             {Panel{"TxtGuild", 0, GUILD_NAV_CHILD_HEADER}, Panel{"TxtStatus", 0, GUILD_NAV_CHILD_STATUS},
              Panel{"Pages", 0, GUILD_NAV_CHILD_PAGES}})
            unsized += Unsized(Nav(panel.code), panel.name);
        // The page frames are fetched before any page is shown and serve as parents later, so they
        // must last while the pages are switched.
        uint32_t roster = Page(GUILD_PAGE_ROSTER), status = Page(GUILD_PAGE_STATUS);
        uint32_t invitations = Page(GUILD_PAGE_INVITATIONS), alliance = Page(GUILD_PAGE_ALLIANCE);
        unsized += ShowAndCheck(GUILD_PAGE_ROSTER, {{"Members", roster, GUILD_ROSTER_CHILD_MEMBERS}});
        uint32_t motd = FrameGetChild(status, GUILD_STATUS_PAGE_CHILD_MOTD);
        uint32_t history = FrameGetChild(status, GUILD_STATUS_PAGE_CHILD_HISTORY);
        unsized += ShowAndCheck(GUILD_PAGE_STATUS, {{"MOTD", status, GUILD_STATUS_PAGE_CHILD_MOTD},
                                                    {"History", status, GUILD_STATUS_PAGE_CHILD_HISTORY},
                                                    {"TxtTitle", motd, GUILD_MOTD_CHILD_TITLE},
                                                    {"TxtAuthor", motd, GUILD_MOTD_CHILD_AUTHOR},
                                                    {"EditMessage", motd, GUILD_MOTD_CHILD_MESSAGE},
                                                    {"BtnEdit", motd, GUILD_MOTD_CHILD_EDIT},
                                                    {"BtnCancel", motd, GUILD_MOTD_CHILD_CANCEL},
                                                    {"BtnSubmit", motd, GUILD_MOTD_CHILD_SUBMIT},
                                                    {"history's TxtTitle", history, GUILD_HISTORY_CHILD_TITLE},
                                                    {"ListEvents", history, GUILD_HISTORY_CHILD_EVENTS}});
        uint32_t guests = FrameGetChild(invitations, GUILD_INVITE_PAGE_CHILD_GUEST);
        unsized += ShowAndCheck(GUILD_PAGE_INVITATIONS, {{"InviteGuest", invitations, GUILD_INVITE_PAGE_CHILD_GUEST},
                                                         {"TxtHeader", guests, GUILD_INVITE_LIST_CHILD_HEADER},
                                                         {"ListInvites", guests, GUILD_INVITE_LIST_CHILD_LIST},
                                                         {"BtnAccept", guests, GUILD_INVITE_LIST_CHILD_ACCEPT}});
        // Fetched after the invitations page was shown and laid out, so the entry's size is
        // already settled when it is read.
        uint32_t entry = FirstEntry(guests);
        for (const Panel& panel : {Panel{"TxtGuild", entry, GUILD_INVITE_ENTRY_CHILD_GUILD},
                                   Panel{"TxtInviter", entry, GUILD_INVITE_ENTRY_CHILD_INVITER},
                                   Panel{"TxtTime", entry, GUILD_INVITE_ENTRY_CHILD_TIME}})
            unsized += Unsized(FrameGetChild(panel.parent, panel.code), panel.name);
        uint32_t allies = FrameGetChild(alliance, GUILD_ALLIANCE_CHILD_INVITES);
        unsized += ShowAndCheck(GUILD_PAGE_ALLIANCE, {{"alliance list", alliance, GUILD_ALLIANCE_CHILD_LIST},
                                                      {"InviteList", alliance, GUILD_ALLIANCE_CHILD_INVITES},
                                                      {"BtnTravel", alliance, GUILD_ALLIANCE_CHILD_TRAVEL},
                                                      {"BtnAccept", allies, GUILD_INVITE_LIST_CHILD_ACCEPT},
                                                      {"BtnDecline", allies, GUILD_INVITE_LIST_CHILD_DECLINE}});
        // From here the content is the page of a player without a guild, so Nav finds that page's
        // children and the frame ids taken above must not be used any more.
        Leave();
        IFrameLayoutPass();
        for (const Panel& panel : {Panel{"TxtCreateTitle", 0, GUILD_INVITE_PAGE_CHILD_TITLE},
                                   Panel{"TxtCreate", 0, GUILD_INVITE_PAGE_CHILD_TEXT},
                                   Panel{"InviteMember", 0, GUILD_INVITE_PAGE_CHILD_MEMBER},
                                   Panel{"unguilded InviteGuest", 0, GUILD_INVITE_PAGE_CHILD_GUEST}})
            unsized += Unsized(Nav(panel.code), panel.name);
        // Out at once: the fixture's frames are still up, and a normal exit would tear them down
        // in the wrong order.
        std::fputs(unsized.c_str(), stderr);
        // std::_Exit leaves stream buffers unwritten, so the collected names would be lost without
        // this flush.
        std::fflush(nullptr);
        // Code 0 only when nothing was collected; the test that starts this method looks at
        // nothing but that code.
        std::_Exit(unsized.empty() ? 0 : 1);
    }
};

TEST_F(GuildWindowProgramFormsTest, EveryPanelTakesASizeFromTheProgramsForms) {
    // EXPECT_EXIT runs the call in a child process, so the forms it loads and the frames it leaves
    // behind do not reach the other tests.
    EXPECT_EXIT(LayOutEveryPanel(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
