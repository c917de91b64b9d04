// The guild roster: categories by status in their order with their counts, members moving between
// and within them, the last-seen lines, the menu each rank gets and what it issues, and server
// records out of range.
#include "ui/game/guild/guildroster.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "base/rtl/time.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltext_test.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/guild/guild_test.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictldropmenu.h"
#include "ui/uictlgroupheader.h"
#include "ui/uictlskins.h"
#include "ui/uitabard.h"

namespace {

// The last title each header was given. The map outlives a single test, so SetUp empties it and no
// test reads a title that an earlier one recorded.
std::map<uint32_t, std::wstring> s_titles;  // by header frame

// Goes on top of a header's own procedure. It copies the text of a set-name message and then hands
// every message on, so the header still takes its title.
uint32_t TitleRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_CTL_GROUP_HEADER_MSG_SET_NAME)
        s_titles[hdr->frameId] = static_cast<const wchar_t*>(data);
    return FrameDefProc(hdr, data, result);
}

// Builds the title expected of a category that shows a count: the online number goes in first,
// then the total. Titled(1, 2, TITLE_MEMBERS) is the members' title with one of two online.
std::wstring Titled(uint32_t online, uint32_t total, uint32_t title) {
    return TextEncodeArgs(35880, TEXT_PARAM_SEG1, TextEncode(title), TEXT_PARAM_NUM1, online, TEXT_PARAM_NUM2, total,
                          TEXT_PARAM_END);
}

const uint32_t TITLE_MEMBERS = 36696;
const uint32_t TITLE_OFFICERS = 36699;

// Tests put members into the guild client through the base fixture's helpers and read the outcome
// back from the roster's frames. The roster takes in members known before Open as well as those
// arriving, changing or leaving afterwards, so a test may open it at either point.
class GuildRosterTest : public GuildUiTest {
protected:
    void SetUp() override {
        GuildUiTest::SetUp();
        s_titles.clear();
    }
    void TearDown() override {
        // A test that destroys the roster itself must set m_roster back to 0 or open a new one, or
        // the same frame would be destroyed twice here. The roster goes before the base fixture is
        // torn down, while the guild state it was opened on is still set up.
        if (m_roster)
            FrameDestroy(m_roster);
        GuildUiTest::TearDown();
    }
    void Open() { m_roster = FrameCreate(0, 0, 1, GuildRosterProc, nullptr, nullptr); }
    // Walks from the page to the member list, from there to its view, and answers the view's page
    // frame, which is the frame list whose items are the categories. Category, Rows and Row all
    // start here, so they need an open roster.
    uint32_t Categories() const {
        uint32_t list = FrameGetChild(m_roster, GUILD_ROSTER_CHILD_MEMBERS);
        return CtlViewGetPageFrame(FrameGetChild(list, GUILD_MEMBER_LIST_CHILD_VIEW));
    }
    // Item codes in the order the list shows them. On the category list a code is a guild status,
    // on a category's rows it is a member index.
    static std::vector<uint32_t> Codes(uint32_t list) { return GuildTestItemCodes(list); }
    uint32_t Category(uint32_t status) const { return CtlFrameListGetItemFrameId(Categories(), status); }
    uint32_t Rows(uint32_t status) const { return FrameGetChild(Category(status), GUILD_MEMBER_CATEGORY_CHILD_ROWS); }
    // The character names of a category's rows, in order.
    std::vector<std::wstring> Names(uint32_t status) const {
        std::vector<std::wstring> names;
        // A row's code is looked up in the guild client, and the record is read without a null
        // check, so each row still listed must belong to a member the client knows.
        for (uint32_t code : Codes(Rows(status)))
            names.push_back(GuildCliGetMember(code)->characterName);
        return names;
    }
    // Finds a row by character name, as the member indexes are given out by the guild client and
    // not known to the tests. Answers 0 when the category has no such row; of two equal names the
    // first wins.
    uint32_t Row(uint32_t status, const std::wstring& name) const {
        for (uint32_t code : Codes(Rows(status))) {
            if (GuildCliGetMember(code)->characterName == name)
                return CtlFrameListGetItemFrameId(Rows(status), code);
        }
        return 0;
    }
    // The title the category of `status` shows, recorded from now on.
    std::wstring Title(uint32_t status) {
        uint32_t header = FrameGetChild(Category(status), GUILD_MEMBER_CATEGORY_CHILD_HEADER);
        // A title set before the recorder was in place has been missed, so the category is asked
        // once to set it again. The class check keeps a second call from stacking another
        // recorder; later title changes reach the map on their own.
        if (!FrameHasClass(header, TitleRecorderProc)) {
            FramePushClass(header, TitleRecorderProc, 0);
            FrameSendMessage(Category(status), GUILD_MEMBER_CATEGORY_MSG_TITLE, nullptr, nullptr);
        }
        return s_titles[header];
    }

    uint32_t m_roster = 0;
};

// The members are added in another order than the categories are expected in, so the order has to
// come from the roster. With rank 4 the statuses 1 and 2 get categories although nobody has them;
// with rank 3 only statuses that have members appear.
TEST_F(GuildRosterTest, CategoriesFollowTheirOrderAndOfficersSeeTheInvitationCategories) {
    const struct {
        uint32_t rank;
        std::vector<uint32_t> categories;
        bool editors;
    } cases[] = {
        {4, {5, 4, 3, 1, 2}, true},
        {3, {5, 4, 3}, false},
    };
    for (const auto& c : cases) {
        OwnGuild(c.rank);
        Member(L"Leader", 5, 1);
        Member(L"Member", 3, 0);
        Member(L"Officer", 4, 1);
        Open();
        EXPECT_EQ(Codes(Categories()), c.categories) << c.rank;
        if (c.editors) {
            EXPECT_TRUE(FrameGetChild(Category(1), GUILD_MEMBER_CATEGORY_CHILD_EDITOR));
            EXPECT_TRUE(FrameGetChild(Category(2), GUILD_MEMBER_CATEGORY_CHILD_EDITOR));
            EXPECT_EQ(Title(1), std::wstring(TextEncode(35881))) << "an empty category shows its title alone";
        }
        // Compared with the bare encoded text, not with Titled, although this category does hold
        // one online member.
        EXPECT_EQ(Title(5), std::wstring(TextEncode(36697))) << "the leader's category has no count";
        FrameDestroy(m_roster);
        m_roster = 0;
    }
}

// Follows two members through every kind of change: Ann and Bea start with status 3, one of them
// online (1 of 2), and end with Bea among the officers and Ann gone.
TEST_F(GuildRosterTest, MembersMoveWithTheirOnlineStateAndStatusAndTheCountsFollow) {
    OwnGuild(3);
    Member(L"Bea", 3, 0, 60);
    Member(L"Ann", 3, 1);
    Member(L"Cid", 4, 0);
    Open();
    EXPECT_EQ(Names(3), (std::vector<std::wstring>{L"Ann", L"Bea"}));
    EXPECT_EQ(Title(3), Titled(1, 2, TITLE_MEMBERS));
    // State 2 counts as online just as state 1 does, so the title goes from 1 of 2 to 2 of 2.
    MemberOnline(L"Bea", 2);
    EXPECT_EQ(Title(3), Titled(2, 2, TITLE_MEMBERS));
    MemberOnline(L"Ann", 0, 5);
    EXPECT_EQ(Names(3), (std::vector<std::wstring>{L"Bea", L"Ann"})) << "going offline moves down";
    EXPECT_EQ(Title(3), Titled(1, 2, TITLE_MEMBERS));
    // Only the status changes here. Bea keeps online state 2, so she goes above the offline Cid
    // and the officers' count becomes 1 of 2.
    MemberStatus(L"Bea", 4);
    EXPECT_EQ(Names(3), std::vector<std::wstring>{L"Ann"});
    EXPECT_EQ(Names(4), (std::vector<std::wstring>{L"Bea", L"Cid"}));
    EXPECT_EQ(Title(4), Titled(1, 2, TITLE_OFFICERS));
    MemberLeft(L"Ann");
    EXPECT_EQ(Codes(Categories()), (std::vector<uint32_t>{4})) << "an emptied category goes";
}

// Times are given in minutes: 180 is shown as 3 hours and 2880 as 2 days. A member without a time
// sorts after those with one and shows the plain offline text.
TEST_F(GuildRosterTest, OfflineMembersSortByHowLongAgoAndShowIt) {
    OwnGuild(3);
    Member(L"Days", 3, 0, 2 * 24 * 60);
    Member(L"Unknown", 3, 0);
    Member(L"Hours", 3, 0, 3 * 60);
    Member(L"Online", 3, 1);
    Open();
    EXPECT_EQ(Names(3), (std::vector<std::wstring>{L"Online", L"Hours", L"Days", L"Unknown"}));
    const struct {
        const wchar_t* name;
        std::wstring text;
    } cases[] = {
        {L"Online", TextEncode(494)},
        {L"Hours", ConstTimeGetUnitText({TIME_UNIT_HOURS, 3})},
        {L"Days", ConstTimeGetUnitText({TIME_UNIT_DAYS, 2})},
        {L"Unknown", TextEncode(493)},
    };
    for (const auto& c : cases) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(Row(3, c.name), GUILD_MEMBER_CHILD_LAST_SEEN), &text);
        // A failure prints the length of the name, which tells the cases apart: Online 6, Hours 5,
        // Days 4, Unknown 7.
        EXPECT_EQ(std::wstring(text.Ptr()), c.text) << std::wstring(c.name).size();
        // Both texts of a row are drawn in the body text style.
        for (uint32_t code : {GUILD_MEMBER_CHILD_NAME, GUILD_MEMBER_CHILD_LAST_SEEN})
            EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(Row(3, c.name), code)), 0u) << code;
    }
    EXPECT_FALSE(FrameIsEnabled(Row(3, L"Hours"))) << "an offline member of a rank the player cannot act on";
}

// Asks GuildMemberMenu directly, so no roster needs to be open. Only the first `count` entries of
// the array are filled in and may be read. `enabled` is appended to in the same order as the
// options, so callers pass an empty vector.
std::vector<uint32_t> Options(const GuildCliMemberView& member, std::vector<bool>* enabled = nullptr) {
    GuildMemberMenuEntry entries[GUILD_MEMBER_MENU_MAX];
    uint32_t count = GuildMemberMenu(member, entries);
    std::vector<uint32_t> options;
    for (uint32_t i = 0; i < count; ++i) {
        options.push_back(entries[i].option);
        if (enabled)
            enabled->push_back(entries[i].enabled);
    }
    return options;
}

// Option 19 is the whisper; it comes first and is there only when the other member is online. An
// officer looking at an offline officer gets an empty menu, and a plain member has nothing but the
// whisper for an online member.
TEST_F(GuildRosterTest, TheMenuOffersWhatTheRankAllows) {
    const struct {
        uint32_t rank, status, online;
        std::vector<uint32_t> options;
    } cases[] = {
        {5, 4, 1, {19, 13, 2, 1}},
        {4, 3, 0, {16, 13}},
        {4, 1, 1, {19, 18}},
        {4, 4, 0, {}},
        {4, 2, 0, {11}},
        {3, 3, 1, {19}},
    };
    for (const auto& c : cases) {
        OwnGuild(c.rank);
        Member(L"Other", c.status, c.online);
        uint32_t cursor = 0;
        // "Other" is the one member at this point, because each round removes it again, so the
        // first record the cursor yields is the right one.
        const GuildCliMemberView* other = GuildCliNextMember(&cursor);
        ASSERT_TRUE(other);
        EXPECT_EQ(Options(*other), c.options) << c.rank << " " << c.status;
        MemberLeft(L"Other");
    }
}

// The player's own record offers a single entry, without a whisper even though it is online. For a
// leader with another officer in the guild, the entry stays in the menu but is disabled; an
// officer's own entry is not held back by a second officer.
TEST_F(GuildRosterTest, TheLeaderMayLeaveOnlyWithoutOtherOfficers) {
    const struct {
        uint32_t rank;
        bool otherOfficer;
        std::vector<uint32_t> options;
        bool enabled;
    } cases[] = {
        {5, false, {GUILD_TRANS_LEAVE_AS_LEADER}, true},
        {5, true, {GUILD_TRANS_LEAVE_AS_LEADER}, false},
        {4, true, {GUILD_TRANS_LEAVE_GUILD}, true},
    };
    for (const auto& c : cases) {
        OwnGuild(c.rank);
        Member(L"Me", c.rank, 1);
        if (c.otherOfficer)
            Member(L"Officer", 4, 1);
        uint32_t cursor = 0;
        const GuildCliMemberView* own = GuildCliNextMember(&cursor);
        // Some cases have two members, so the loop searches by name and does not rely on the order
        // in which the client yields them. It stops with null when the name is not found, which
        // the assertion below catches.
        while (own && std::wstring(own->characterName) != L"Me")
            own = GuildCliNextMember(&cursor);
        ASSERT_TRUE(own);
        std::vector<bool> enabled;
        EXPECT_EQ(Options(*own, &enabled), c.options) << c.rank;
        EXPECT_EQ(enabled, std::vector<bool>{c.enabled}) << c.rank;
        MemberLeft(L"Me");
        // The first case never added this member, so MemberLeft has to accept a name the guild
        // does not have. The fuzz test relies on the same.
        MemberLeft(L"Officer");
    }
}

// Choosing an option that needs confirming only puts up a box as a child of the row. The box's
// button 6 then issues the request, and after the successful result the chat line names the
// member.
TEST_F(GuildRosterTest, AConfirmedOptionIsIssuedWithTheMembersName) {
    OwnGuild(4);
    Member(L"Member", 3, 0);
    Open();
    uint32_t row = Row(3, L"Member");
    // Stands in for the drop menu: the row gets the notification the menu would send, with the
    // chosen option as its value.
    FrameNotify(FrameGetChild(row, GUILD_MEMBER_CHILD_MENU), UI_CTL_DROP_MENU_NOTIFY_CHOSEN, GUILD_TRANS_REQUEST_187, nullptr);
    uint32_t confirm = FrameGetChild(row, GUILD_MEMBER_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    FrameNotify(confirm, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    // The check at the end looks for a box under the same child code, so it would find this one if
    // it were still there.
    FrameDestroy(confirm);  // as the box does once answered
    Result(1, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{TextEncodeArgs(1851, TEXT_PARAM_STR1, L"Member", TEXT_PARAM_END)});
    FrameNotify(FrameGetChild(row, GUILD_MEMBER_CHILD_MENU), UI_CTL_DROP_MENU_NOTIFY_CHOSEN, GUILD_TRANS_REQUEST_177, nullptr);
    EXPECT_FALSE(FrameGetChild(row, GUILD_MEMBER_CHILD_CONFIRM)) << "an option the rank does not offer does nothing";
}

// The capture starts before the records arrive and before the roster opens, so a complaint at
// either moment is seen. Status 0 lies below the roster's 1 to 5, and online state 9 lies above
// its 0 to 3.
TEST_F(GuildRosterTest, MembersOfAStatusOrStateBeyondTheRosterAreLoggedAndLeftOut) {
    OwnGuild(3);
    CTestLogCapture log;
    Member(L"Nobody", 0, 1);
    Member(L"Strange", 3, 9);
    Member(L"Fine", 3, 1);
    Open();
    EXPECT_EQ(Codes(Categories()), std::vector<uint32_t>{3});
    EXPECT_EQ(Names(3), std::vector<std::wstring>{L"Fine"});
    MemberStatus(L"Fine", 0);
    EXPECT_TRUE(Codes(Categories()).empty()) << "a member whose status leaves the range leaves the roster";
    size_t ignored = 0;
    // Adds 1 for each line that contains the phrase. The three expected are Nobody's status,
    // Strange's state and Fine's later change to status 0, so each bad record is logged exactly
    // once.
    for (const std::wstring& line : log.Lines())
        ignored += line.find(L"guild member") != std::wstring::npos;
    EXPECT_EQ(ignored, 3u);
}

// The member tooltip a row shows under the mouse: its header and shown lines' coded texts, a line
// each.
std::wstring MemberTipShown(uint32_t row) {
    // The hover stays in force after the function returns, so callers can go on examining the
    // tooltip and must end it themselves with IFrameTooltipHover(nullptr).
    IFrameTooltipHover(IFrameGet(row));
    const uint32_t tip = FrameGetTooltipFrame();
    // This cannot be a fatal assertion, as those need a function returning void. The loop tests
    // `tip` again for that reason, and the answer is an empty string when no tooltip came up.
    EXPECT_TRUE(tip);
    std::wstring shown;
    for (uint32_t code = GUILD_MEMBER_TIP_CHILD_HEADER; tip && code <= GUILD_MEMBER_TIP_CHILD_STATE; ++code) {
        const uint32_t line = FrameGetChild(tip, code);
        TArray<wchar_t> coded;
        // A missing or hidden line leaves `coded` empty with a null pointer, and the line is then
        // skipped below.
        if (line && FrameIsShown(line))
            CtlTextGetCodedText(line, &coded);
        if (coded.Ptr())
            shown += std::wstring(coded.Ptr()) + L"\n";
    }
    return shown;
}

// The 180 minutes of the first case are the 3 * 3600 seconds in the expected offline line. An
// invited member gets the invitation line in place of either state line, and its note is not
// shown.
TEST_F(GuildRosterTest, TheTooltipShowsTheStateAndHowLongAgoExceptForInvitations) {
    OwnGuild(3);
    const std::wstring offline = TextEncodeArgs(38395, TEXT_PARAM_SEG1, TextEncode(493), TEXT_PARAM_SEG2,
                                                ConstTimeGetElapsedText(3 * 3600), TEXT_PARAM_END);
    const std::wstring online = TextEncodeArgs(557, TEXT_PARAM_SEG1, TextEncode(494), TEXT_PARAM_END);
    const std::wstring invited = TextEncodeArgs(553, TEXT_PARAM_SEG1, GuildGetDateText(0), TEXT_PARAM_END);
    const std::wstring note = TextEncode(5);
    const struct {
        uint32_t status, online, minutes;
        std::wstring note;
        std::vector<bool> contains;  // the offline line, the online line, the invitation line, the note
    } cases[] = {
        {3, 0, 180, note, {true, false, false, true}},
        {3, 1, 0, L"", {false, true, false, false}},
        {1, 0, 180, note, {false, false, true, false}},
        {3, 1, 0, L"\x0105plain", {false, true, false, false}},  // no coded text: left out
    };
    for (const auto& c : cases) {
        Member(L"Tipped", c.status, c.online, c.minutes, c.note);
        Open();
        const std::wstring tip = MemberTipShown(Row(c.status, L"Tipped"));
        std::vector<bool> contains;
        // The newline is part of the search, so a text counts only when it runs to the end of a
        // shown line and not when a longer line merely begins with it.
        for (const std::wstring* line : {&offline, &online, &invited})
            contains.push_back(tip.find(*line + L"\n") != std::wstring::npos);
        contains.push_back(tip.find(note + L"\n") != std::wstring::npos);
        EXPECT_EQ(contains, c.contains) << c.status << " " << c.online;
        // Ends the hover before its row is destroyed, so the next case brings up a tooltip of its
        // own.
        IFrameTooltipHover(nullptr);
        FrameDestroy(m_roster);
        m_roster = 0;
        MemberLeft(L"Tipped");
    }
}

// The tooltip is a header over lines with two units above and below each; while it shows, the
// time since an offline member was seen moves on every 30 seconds.
TEST_F(GuildRosterTest, TheTooltipCountsTheTimeOfflineOnWhileItShows) {
    OwnGuild(3);
    Member(L"Away", 3, 0, 180);
    Open();
    // Called for its hover alone; the collected text is not needed here.
    MemberTipShown(Row(3, L"Away"));
    const uint32_t tip = FrameGetTooltipFrame();
    ASSERT_TRUE(tip);
    EXPECT_TRUE(FrameHasClass(FrameGetChild(tip, GUILD_MEMBER_TIP_CHILD_HEADER), UiCtlHeaderTextProc));
    const MathRect margins = FrameGetNonClientMargins(FrameGetChild(tip, GUILD_MEMBER_TIP_CHILD_STATE));
    EXPECT_EQ((std::vector<float>{margins.x1, margins.y1, margins.x2, margins.y2}), (std::vector<float>{0, 2, 0, 2}));
    // Reads the line from the open tooltip at each call, so the same frame can be compared before
    // and after its timer fires.
    const auto stateLine = [&] {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(tip, GUILD_MEMBER_TIP_CHILD_STATE), &coded);
        return std::wstring(coded.Ptr());
    };
    const auto seen = [](uint32_t seconds) {
        return std::wstring(TextEncodeArgs(38395, TEXT_PARAM_SEG1, TextEncode(493), TEXT_PARAM_SEG2,
                                           ConstTimeGetElapsedText(seconds), TEXT_PARAM_END));
    };
    EXPECT_EQ(stateLine(), seen(3 * 3600));
    // The clock and the frame timers are moved separately. Two hours pass on the clock at once, in
    // milliseconds, yet the line keeps saying 3 hours after 29 seconds of timer time. The 30th
    // second makes it read the member again, and it then says 3 + 2 = 5 hours.
    TimeAdvance(2 * 3600 * 1000);
    IFrameTimersTick(29);
    EXPECT_EQ(stateLine(), seen(3 * 3600)) << "before the 30 seconds are up";
    IFrameTimersTick(1);
    EXPECT_EQ(stateLine(), seen(5 * 3600));
    IFrameTooltipHover(nullptr);
}

// The roster's tabard is the low-resolution one with the overlay: it shares its picture with
// every other tabard of that kind.
TEST_F(GuildRosterTest, TheTabardIsTheLowResolutionOneWithTheOverlay) {
    OwnGuild(3);
    Open();
    const uint32_t tabard = FrameGetChild(m_roster, GUILD_ROSTER_CHILD_TABARD);
    ASSERT_TRUE(FrameIsShown(tabard));
    const UiTabardShow show = {0, GuildCliGuildGetEmblem(0)};
    // Both comparison tabards show the roster's own emblem and differ from each other only in the
    // low-resolution flag, so that flag alone accounts for the differing ids. They belong to no
    // roster and are destroyed by the test.
    const uint32_t same = FrameCreate(0, UI_TABARD_STYLE_LOW_RES | UI_TABARD_STYLE_OVERLAY, 0, UiTabardProc,
                                      const_cast<UiTabardShow*>(&show), nullptr);
    const uint32_t full =
        FrameCreate(0, UI_TABARD_STYLE_OVERLAY, 0, UiTabardProc, const_cast<UiTabardShow*>(&show), nullptr);
    EXPECT_EQ(UiTabardTestGetId(tabard), UiTabardTestGetId(same));
    EXPECT_NE(UiTabardTestGetId(tabard), UiTabardTestGetId(full));
    FrameDestroy(same);
    FrameDestroy(full);
}

TEST_F(GuildRosterTest, TheMenuButtonIsTheMembersArtOf32By16) {
    OwnGuild(3);
    Member(L"Offline", 3, 0);
    Open();
    uint32_t button = 0;
    // The button is a frame inside the drop menu, so its id is asked for by message; it stays 0 if
    // nothing answers, which the assertion catches.
    FrameSendMessage(FrameGetChild(Row(3, L"Offline"), GUILD_MEMBER_CHILD_MENU), UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button,
                     nullptr);
    ASSERT_TRUE(button);
    EXPECT_TRUE(FrameHasClass(button, GuildMemberArtProc));
    Vec2 size = {0, 0};
    // Far more room is offered than the button takes, which shows that its size is fixed and does
    // not stretch to what is available.
    FrameMeasure(&size, button, Vec2{100, 100});
    EXPECT_EQ(size.x, 32.0f);
    EXPECT_EQ(size.y, 16.0f);
    EXPECT_FALSE(FrameIsEnabled(Row(3, L"Offline")));
}

TEST_F(GuildRosterTest, ARowKeepsAPixelAboveAndBelowItsTexts) {
    OwnGuild(3);
    Member(L"Member", 3, 1);
    Open();
    const MathRect margins = FrameGetNonClientMargins(Row(3, L"Member"));
    EXPECT_EQ((std::vector<float>{margins.x1, margins.y1, margins.x2, margins.y2}), (std::vector<float>{0, 1, 0, 1}));
}

// The closed state is kept in the guild context and not in the frames, so it outlives the roster.
// The header's notification carries 0 for closing and 1 for opening.
TEST_F(GuildRosterTest, AClosedCategoryStaysClosedWhenTheRosterOpensAgain) {
    OwnGuild(3);
    Member(L"Member", 3, 1);
    Open();
    uint32_t header = FrameGetChild(Category(3), GUILD_MEMBER_CATEGORY_CHILD_HEADER);
    FrameNotify(header, UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
    EXPECT_FALSE(FrameIsShown(Rows(3)));
    FrameDestroy(m_roster);
    Open();
    EXPECT_FALSE(FrameIsShown(Rows(3)));
    // The second roster has frames of its own, so the header must be looked up again; the earlier
    // id belonged to a destroyed frame.
    header = FrameGetChild(Category(3), GUILD_MEMBER_CATEGORY_CHILD_HEADER);
    FrameNotify(header, UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 1, nullptr);
    EXPECT_TRUE(FrameIsShown(Rows(3)));
    GuildContextReset();
    EXPECT_EQ(GuildContextGet()->closedStatuses, 0u);
}

// An officer's roster laid out with the program's form file: the list stacks the categories, and
// each category its header, then indented its information text, its invite editor and its rows;
// the invited members' category, whose editor invites members, stands above the guests'. The
// headers and the editors' name fields take an area, and closing a category moves those below it
// up. Run apart, as the program's forms would otherwise win or lose against the other tests' forms
// of the same names by the order the tests run in.
class GuildRosterProgramFormsTest : public GuildRosterTest {
protected:
    // The frame's left, lower and upper edge in `list` (y grows upward) and its size.
    struct Place {
        float left, lower, upper;
        Vec2 size;
    };
    // The pieces to compare have different parents, so their own positions do not share an origin.
    // Both corners are converted from the frame's coordinates into those of `list`, where they can
    // be compared directly.
    static Place Where(uint32_t frame, uint32_t list) {
        Place where = {};
        FrameGetRects(frame, nullptr, &where.size, nullptr, nullptr);
        Vec2 lowerLeft, upperRight;
        FrameConvertPoint(&lowerLeft, frame, Vec2{0, 0}, list);
        FrameConvertPoint(&upperRight, frame, where.size, list);
        where.left = lowerLeft.x;
        where.lower = lowerLeft.y;
        where.upper = upperRight.y;
        return where;
    }
    uint32_t Child(uint32_t status, uint32_t code) const { return FrameGetChild(Category(status), code); }
    // The name field inside a category's invite editor. Only statuses 1 and 2 have an editor, and
    // only for officers, so it is of use for those two alone.
    uint32_t Field(uint32_t status) const {
        return FrameGetChild(Child(status, GUILD_MEMBER_CATEGORY_CHILD_EDITOR), GUILD_INVITE_EDIT_CHILD_NAME);
    }

    // Runs in the child process of EXPECT_EXIT. Failed expectations there would not count in the
    // parent test, so problems are gathered as text in `wrong` and handed to GmTestEndLayoutChild,
    // which has to end the process.
    void LayOutAnOfficersRoster() {
        // Loaded before the roster is opened, so the forms are in place when its frames are
        // created.
        GmTestLoadProgramForms();
        OwnGuild(4);
        Gold(1000);
        Member(L"Leader", 5, 1);
        Open();
        const uint32_t list = FrameGetChild(m_roster, GUILD_ROSTER_CHILD_MEMBERS);
        // The list gets a fixed size and a layout pass is run by hand, because the edges read
        // below are only meaningful once the pass has placed the frames.
        FrameSetRect(list, Vec2{0, 0}, Vec2{560, 480});
        IFrameLayoutPass();
        std::string wrong;
        struct Piece {
            const char* name;
            uint32_t frame;
            bool sized;  // texts measure by their fonts, which the tests lack
        };
        // Listed in the order expected from top to bottom, since the loop compares each piece with
        // the one before it. A piece that is not `sized` is checked for its position but not for
        // its extent.
        const Piece topDown[] = {
            {"leaders' header", Child(5, GUILD_MEMBER_CATEGORY_CHILD_HEADER), true},
            {"leader's row", Row(5, L"Leader"), false},
            {"invited members' header", Child(1, GUILD_MEMBER_CATEGORY_CHILD_HEADER), true},
            {"invited members' text", Child(1, GUILD_MEMBER_CATEGORY_CHILD_INFO), false},
            {"member invite field", Field(1), true},
            {"guests' header", Child(2, GUILD_MEMBER_CATEGORY_CHILD_HEADER), true},
            {"guests' text", Child(2, GUILD_MEMBER_CATEGORY_CHILD_INFO), false},
            {"guest invite field", Field(2), true},
        };
        // The lower edge of the previous piece. It starts far above everything so that the first
        // piece passes; a missing piece leaves it as it was.
        float above = 1e9f;
        for (const Piece& piece : topDown) {
            if (!piece.frame) {
                wrong += std::string(piece.name) + " missing\n";
                continue;
            }
            const Place where = Where(piece.frame, list);
            if (piece.sized && (where.size.x < 1 || where.size.y < 1))
                wrong += std::string(piece.name) + " " + std::to_string(where.size.x) + " x " +
                         std::to_string(where.size.y) + "\n";
            // As y grows upward, a piece may reach at most to the lower edge of the one before.
            // Touching edges are fine: with the header's lower edge at 400, an upper edge of 400
            // passes and 401 does not.
            if (where.upper > above)
                wrong += std::string(piece.name) + " reaches above what stands before it\n";
            above = where.lower;
        }
        const float indent = Where(Child(1, GUILD_MEMBER_CATEGORY_CHILD_EDITOR), list).left -
                             Where(Child(1, GUILD_MEMBER_CATEGORY_CHILD_HEADER), list).left;
        if (indent != 16)
            wrong += "the editor stands " + std::to_string(indent) + " right of its header, expected 16\n";
        // Taken before the category above is closed. After closing and another layout pass the
        // edge must have a larger y, meaning that the guests' editor has moved up.
        const float guestField = Where(Field(2), list).upper;
        FrameNotify(Child(1, GUILD_MEMBER_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
        IFrameLayoutPass();
        if (Where(Field(2), list).upper <= guestField)
            wrong += "the guests' editor stays where it was when the invited members' category closes\n";
        GmTestEndLayoutChild(wrong);
    }
};

// The program's forms are loaded in a process of their own, which leaves the forms of the other
// tests untouched. The test passes when that process exits with code 0.
TEST_F(GuildRosterProgramFormsTest, AnOfficersCategoriesStackTheirHeadersEditorsAndRows) {
    EXPECT_EXIT(LayOutAnOfficersRoster(), ::testing::ExitedWithCode(0), "");
}

std::vector<std::wstring> s_whispers;

// Collects the names carried by message 0x10000090, the one expected when a row starts a whisper.
// The text is copied, so it can be compared after the message is over.
uint32_t WhisperListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == 0x10000090) {
        s_whispers.push_back(static_cast<const wchar_t*>(data));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

TEST_F(GuildRosterTest, DoubleClickingAnOnlineMemberWhispersAndAnOfflineOneDoesNothing) {
    s_whispers.clear();
    // A frame of its own beside the roster, with child code 2 because Open uses 1. It subscribes
    // to the message, as it is no parent of the row that causes it.
    uint32_t listener = FrameCreate(0, 0, 2, WhisperListenProc, nullptr, nullptr);
    FrameSubscribe(listener, 0x10000090);
    OwnGuild(3);
    Member(L"Online", 3, 1);
    Member(L"Offline", 3, 0);
    Open();
    FrameMsgMouse doubleClick = {0, 1, 5, 5, 1, 1, 0};
    // The same double-click goes straight to both rows, so only the members' online states can
    // make the difference. One name in the record shows that the offline row sent nothing.
    for (const wchar_t* name : {L"Offline", L"Online"})
        IFrameSend(IFrameGet(Row(3, name)), FRAME_MSG_MOUSE_DOWN, &doubleClick, nullptr);
    EXPECT_EQ(s_whispers, std::vector<std::wstring>{L"Online"});
    FrameDestroy(listener);
}

// What the member list tells the roster page: "select <member>" and "double-click".
std::vector<std::string> s_listNotes;

// Sits on the roster page, the parent that the list notifies. It notes the two notifications of
// the member list and passes everything on, so the page still acts on them.
uint32_t ListNoteRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == GUILD_ROSTER_CHILD_MEMBERS && note.notifyId == GUILD_MEMBER_LIST_NOTIFY_SELECTION)
            s_listNotes.push_back("select " + std::to_string(note.value));
        else if (note.childCode == GUILD_ROSTER_CHILD_MEMBERS && note.notifyId == GUILD_MEMBER_LIST_NOTIFY_DOUBLE_CLICK)
            s_listNotes.push_back("double-click");
    }
    return FrameDefProc(hdr, data, result);
}

// Each category has a row list with a selection of its own, and the member list keeps them down to
// one between them. The notes recorded on the page show which changes it is told about, and in
// what order.
TEST_F(GuildRosterTest, OneMemberIsSelectedAcrossTheCategories) {
    s_listNotes.clear();
    OwnGuild(4);
    Member(L"Leader", 5, 1);
    Member(L"Ann", 3, 1);
    Member(L"Bea", 3, 0);
    Open();
    // Pushed only after Open, so nothing sent while the roster was being built gets into the
    // notes.
    FramePushClass(m_roster, ListNoteRecorderProc, 0);
    uint32_t list = FrameGetChild(m_roster, GUILD_ROSTER_CHILD_MEMBERS);
    auto id = [&](uint32_t status, const wchar_t* name) { return FrameGetChildCode(Row(status, name)); };
    auto selected = [&](uint32_t status) { return CtlFrameListGetSelection(Rows(status)).hasSelection; };
    uint32_t first = 0;
    FrameSendMessage(list, GUILD_MEMBER_LIST_MSG_SELECT_FIRST, nullptr, &first);
    EXPECT_EQ(first, id(5, L"Leader")) << "the first member of the first category";
    // Moves the selection from the leader's category to the members'. The page hears of this as a
    // single selection of Bea, with no "select 0" in between for the leader losing it.
    CtlFrameListSelect(Rows(3), id(3, L"Bea"));
    EXPECT_FALSE(selected(5)) << "selecting in one category clears the others";
    EXPECT_TRUE(selected(3));
    // Ann's double-click is reported but does not move the selection, which is why Bea leaving
    // afterwards still clears it.
    FrameNotify(Row(3, L"Ann"), GUILD_MEMBER_NOTIFY_DOUBLE_CLICK, 0, nullptr);
    // Read while Bea still has a row, because the id cannot be looked up once she has left.
    uint32_t bea = id(3, L"Bea");
    MemberLeft(L"Bea");
    EXPECT_EQ(s_listNotes, (std::vector<std::string>{"select " + std::to_string(first), "select " + std::to_string(bea),
                                                     "double-click", "select 0"}))
        << "the selected member leaving clears the selection";
    FrameSendMessage(list, GUILD_MEMBER_LIST_MSG_SELECT_FIRST, nullptr, &first);
    FrameSendMessage(list, GUILD_MEMBER_LIST_MSG_CLEAR, nullptr, nullptr);
    EXPECT_EQ(Codes(Categories()), (std::vector<uint32_t>{1, 2})) << "an officer keeps the invitation categories";
    // `first` still holds the leader's index from the call before, so the 0 expected next must
    // really be written by the message.
    FrameSendMessage(list, GUILD_MEMBER_LIST_MSG_SELECT_FIRST, nullptr, &first);
    EXPECT_EQ(first, 0u) << "nothing left to select";
}

// Members arrive, change and leave in a seeded order, with statuses, states and times a server could
// send; the roster's counts must stay whole and its rows match the guild client's members.
TEST_F(GuildRosterTest, FuzzedMemberTrafficKeepsTheRosterWhole) {
    // The seed is fixed, so a failing round can be run again.
    std::mt19937 random(0x6117D);
    const uint32_t cases = 40;
    for (uint32_t round = 0; round < cases; ++round) {
        // Ranks run from 0 to 6, one beyond the known 1 to 5 at either end.
        OwnGuild(random() % 7);
        Open();
        for (uint32_t step = 0; step < 12; ++step) {
            // Only six names, so later steps often hit members that exist. They also hit names not
            // in the guild, which the client and the roster must put up with.
            std::wstring name = L"M" + std::to_wstring(random() % 6);
            uint32_t minutes = random() % 3 ? random() % 100000 : 0xFFFFFFFF;
            switch (random() % 4) {
            // Statuses run from 0 to 7 and online states from 0 to 5, so both go past what the
            // roster shows: 1 to 5 and 0 to 3.
            case 0: Member(name, random() % 8, random() % 6, minutes); break;
            case 1: MemberOnline(name, random() % 6, minutes); break;
            case 2: MemberStatus(name, random() % 8); break;
            default: MemberLeft(name); break;
            }
        }
        // Has the last-seen texts brought up to date once more, so that this path too runs over
        // whatever rows the random steps left.
        FrameSendMessage(FrameGetChild(m_roster, GUILD_ROSTER_CHILD_MEMBERS), GUILD_MEMBER_LIST_MSG_LAST_SEEN, nullptr, nullptr);
        size_t rows = 0, showable = 0;
        for (uint32_t status : Codes(Categories()))
            rows += Codes(Rows(status)).size();
        uint32_t cursor = 0;
        // Applies the range rule of GuildMemberIsShowable to the client's own records without
        // logging. A member who went out of range and came back must have a row again for the two
        // sums to agree.
        while (const GuildCliMemberView* member = GuildCliNextMember(&cursor))
            showable += member->rank >= 1 && member->rank <= 5 && member->onlineStatus <= 3;
        EXPECT_EQ(rows, showable) << round;
        FrameDestroy(m_roster);
        m_roster = 0;
        // Removes all six names, present or not, so the next round starts with an empty guild and
        // its counts are not mixed with leftovers.
        for (uint32_t i = 0; i < 6; ++i)
            MemberLeft(L"M" + std::to_wstring(i));
    }
}

}  // namespace
