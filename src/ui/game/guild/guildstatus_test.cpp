// The guild status page: the message of the day's buttons by rank, editing, cancelling and
// submitting it (to the loopback game server too), the server's messages during an edit, the
// history newest first with server texts checked, and the panels' layout by their forms.
#include "ui/game/guild/guildstatus.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/guild/guild_test.h"
#include "ui/game/guild/guildutil.h"

namespace {

// Feeds records to the guild client as a server would, opens the real page over that state, and
// reads the controls back through their child codes. The fixture holds the page and a test device;
// each test sets the guild and its records, calls Open, then presses buttons, raises edit
// notifications or receives further records. Expected texts are built in coded form and compared
// without decoding. The last test has no fixture and runs a script in a child process, whose trace
// shows what was sent.
const uint32_t TEXT_AUTHOR = 579;
const uint32_t TEXT_EDITING = 578;

// The message of the day as the server stores it.
void StoredMotd(const std::wstring& text, const std::wstring& author) {
    // The record is its number, 302, followed by the message's words and then the author's; the
    // list in the loop sets that order.
    std::vector<uint32_t> record = {302};
    for (auto words : {GuildTestText(text, GUILD_MOTD_CHARS), GuildTestText(author, GUILD_MEMBER_NAME_CHARS)})
        record.insert(record.end(), words.begin(), words.end());
    GuildTestReceive(record);
}

// The author line is text 579 with the name as a string parameter, so a wrong text id fails as
// surely as a wrong name.
std::wstring Authored(const wchar_t* author) {
    return TextEncodeArgs(TEXT_AUTHOR, TEXT_PARAM_STR1, author, TEXT_PARAM_END);
}

class GuildStatusTest : public GuildUiTest {
protected:
    // The base fixture comes up first and goes down last, with the device living inside its span.
    void SetUp() override {
        GuildUiTest::SetUp();
        m_device.emplace();
    }
    void TearDown() override {
        // A test that destroyed its page itself must have set m_page to 0, or the page would be
        // destroyed a second time here.
        if (m_page)
            FrameDestroy(m_page);
        m_device.reset();
        GuildUiTest::TearDown();
    }
    // The page reads the guild state when it is created, so records received before this call test
    // the first fill and records received after it test the updates.
    void Open() { m_page = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 1, GuildStatusPageProc, nullptr, nullptr); }
    uint32_t Motd(uint32_t code) const {
        return FrameGetChild(FrameGetChild(m_page, GUILD_STATUS_PAGE_CHILD_MOTD), code);
    }
    // The event lines are items of the page frame inside the list's view, not of the view itself,
    // hence the extra step.
    uint32_t Events() const {
        uint32_t history = FrameGetChild(m_page, GUILD_STATUS_PAGE_CHILD_HISTORY);
        return CtlViewGetPageFrame(FrameGetChild(history, GUILD_HISTORY_CHILD_EVENTS));
    }
    void Press(uint32_t code) const { CtlBtnPress(Motd(code)); }
    // Shown and enabled states of edit, cancel and submit.
    std::vector<bool> Buttons() const {
        // Two entries per button, shown then enabled, in the order edit, cancel, submit. The three
        // expected vectors below follow this layout.
        std::vector<bool> states;
        for (uint32_t code : {GUILD_MOTD_CHILD_EDIT, GUILD_MOTD_CHILD_CANCEL, GUILD_MOTD_CHILD_SUBMIT}) {
            states.push_back(FrameIsShown(Motd(code)));
            states.push_back(FrameIsEnabled(Motd(code)));
        }
        return states;
    }
    std::wstring Message() const {
        wchar_t text[GUILD_MOTD_CHARS];
        CtlEditGetText(Motd(GUILD_MOTD_CHILD_MESSAGE), text, GUILD_MOTD_CHARS);
        return text;
    }
    bool ReadOnly() const { return CtlEditIsReadOnly(Motd(GUILD_MOTD_CHILD_MESSAGE)); }
    std::wstring Author() const {
        TArray<wchar_t> text;
        CtlTextGetCodedText(Motd(GUILD_MOTD_CHILD_AUTHOR), &text);
        // An empty coded text may have no characters at all, not even a terminator, so the pointer
        // is used only when the count is not zero.
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }
    void TypeMessage(const wchar_t* text) const { CtlEditSetText(Motd(GUILD_MOTD_CHILD_MESSAGE), text); }
    // Raises the notification from the edit itself, so the panel's answer to enter and escape is
    // tested without key input.
    void Key(uint32_t notifyId) const { FrameNotify(Motd(GUILD_MOTD_CHILD_MESSAGE), notifyId, 0, nullptr); }

    uint32_t m_page = 0;
    std::optional<CFrameTestDevice> m_device;  // the input method's, which an edit with focus uses
};

// At rest all three buttons are shown, but only edit is enabled.
const std::vector<bool> OFFICER_AT_REST = {true, true, true, false, true, false};
// Editing swaps the enabled states: edit is off, cancel and submit are on.
const std::vector<bool> OFFICER_EDITING = {true, false, true, true, true, true};
const std::vector<bool> NO_BUTTONS = {false, false, false, false, false, false};

TEST_F(GuildStatusTest, OnlyOfficersGetTheButtonsAndAPromotionShowsThem) {
    OwnGuild(3);
    StoredMotd(L"Welcome", L"Boss");
    Open();
    EXPECT_EQ(Buttons(), NO_BUTTONS);
    EXPECT_EQ(Message(), L"Welcome");
    EXPECT_TRUE(ReadOnly());
    EXPECT_EQ(Author(), Authored(L"Boss"));
    // The rank changes while the page is open, so the panel has to bring out its buttons without
    // being created again.
    Rank(4);
    EXPECT_EQ(Buttons(), OFFICER_AT_REST);
    Press(GUILD_MOTD_CHILD_EDIT);
    EXPECT_EQ(Buttons(), OFFICER_EDITING);
    EXPECT_FALSE(ReadOnly());
    EXPECT_TRUE(FrameHasFocus(Motd(GUILD_MOTD_CHILD_MESSAGE)));
    // During an edit the author line gives way to the editing text.
    EXPECT_EQ(Author(), std::wstring(TextEncode(TEXT_EDITING)));
}

TEST_F(GuildStatusTest, ADemotionWhileEditingCancelsTheEdit) {
    OwnGuild(4);
    StoredMotd(L"Old", L"Boss");
    Open();
    Press(GUILD_MOTD_CHILD_EDIT);
    TypeMessage(L"New");
    // Rank 3 is below the officers' 4, so the edit ends as if cancelled: the typed text is dropped
    // and the stored one comes back.
    Rank(3);
    EXPECT_EQ(Buttons(), NO_BUTTONS);
    EXPECT_EQ(Message(), L"Old");
    EXPECT_TRUE(ReadOnly());
    EXPECT_EQ(Author(), Authored(L"Boss"));
}

TEST_F(GuildStatusTest, AnotherOfficersMessageWaitsUntilTheEditEnds) {
    OwnGuild(4);
    Open();
    EXPECT_EQ(Author(), std::wstring(TextEncode(0))) << "no message, no author";
    Press(GUILD_MOTD_CHILD_EDIT);
    TypeMessage(L"Mine");
    // Arrives in mid-edit: the client stores it, but neither the typed text nor the editing line
    // may change yet.
    StoredMotd(L"Theirs", L"Other");
    EXPECT_EQ(Message(), L"Mine");
    EXPECT_EQ(Author(), std::wstring(TextEncode(TEXT_EDITING)));
    Key(CTLEDIT_NOTIFY_ESCAPE);
    EXPECT_EQ(Buttons(), OFFICER_AT_REST) << "escape cancels";
    // Cancelling shows the message stored now, not the one from when the edit began, which was
    // empty here.
    EXPECT_EQ(Message(), L"Theirs");
    EXPECT_EQ(Author(), Authored(L"Other"));
    // With the edit over, a new message shows at once again.
    StoredMotd(L"Later", L"Third");
    EXPECT_EQ(Message(), L"Later");
    EXPECT_EQ(Author(), Authored(L"Third"));
}

TEST_F(GuildStatusTest, SubmittingNamesThePlayerAndAnEmptyMessageNoOne) {
    const struct {
        const wchar_t* text;
        std::wstring author;
    } cases[] = {
        {L"Hello", Authored(L"Me")},
        {L"", TextEncode(0)},
    };
    for (const auto& c : cases) {
        OwnGuild(4);
        StoredMotd(L"Old", L"Boss");
        Open();
        Press(GUILD_MOTD_CHILD_EDIT);
        TypeMessage(c.text);
        Key(CTLEDIT_NOTIFY_ENTER);
        EXPECT_EQ(Buttons(), OFFICER_AT_REST) << "enter submits";
        // No record is fed after enter, so the page shows the submitted text and its author
        // without one from the test.
        EXPECT_EQ(Message(), c.text);
        EXPECT_TRUE(ReadOnly());
        EXPECT_EQ(Author(), c.author);
        EXPECT_EQ(FrameGetFocus(), 0u);
        FrameDestroy(m_page);
        // Clearing the handle keeps TearDown off the destroyed page; the next case opens a fresh
        // one.
        m_page = 0;
    }
}

// The event lines' texts, top first.
std::vector<std::wstring> Lines(uint32_t events) {
    std::vector<std::wstring> lines;
    for (uint32_t code : GuildTestItemCodes(events)) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(CtlFrameListGetItemFrameId(events, code), &text);
        lines.push_back(text.Count() ? std::wstring(text.Ptr()) : std::wstring());
    }
    return lines;
}

void HistoryEvent(uint32_t date, const std::wstring& text) {
    // Number 286, the date, then the words of the event's text.
    std::vector<uint32_t> record = {286, date};
    std::vector<uint32_t> words = GuildTestText(text, GUILD_TEXT_CHARS);
    record.insert(record.end(), words.begin(), words.end());
    GuildTestReceive(record);
}

std::wstring HistoryLine(uint32_t date, const std::wstring& text) {
    // Both parts go in as segments because they are coded texts themselves, unlike the author's
    // plain name.
    return TextEncodeArgs(31279, TEXT_PARAM_SEG1, GuildGetDateText(date), TEXT_PARAM_SEG2, text.c_str(),
                          TEXT_PARAM_END);
}

TEST_F(GuildStatusTest, TheHistoryShowsTheNewestEventOnTopAndLeavesOutTextsThatAreNotCoded) {
    const std::wstring founded = TextEncode(101), joined = TextEncode(102), promoted = TextEncode(103);
    OwnGuild(3);
    HistoryEvent(40000, founded);
    HistoryEvent(40100, joined);
    // Capturing starts before the bad event arrives, so its log line is caught whether it is
    // written on receipt or on display.
    CTestLogCapture log;
    // The escape ends at the p, which is no hex digit: the text is the character 0x105 followed by
    // "plain".
    HistoryEvent(40150, L"\x0105plain");
    Open();
    EXPECT_EQ(Lines(Events()), (std::vector<std::wstring>{HistoryLine(40100, joined), HistoryLine(40000, founded)}));
    // An event received while the page is open must go to the top, above the lines already there.
    HistoryEvent(40200, promoted);
    EXPECT_EQ(Lines(Events()).front(), HistoryLine(40200, promoted));
    // Four events were received and one was left out.
    EXPECT_EQ(Lines(Events()).size(), 3u);
    size_t ignored = 0;
    for (const std::wstring& line : log.Lines())
        ignored += line.find(L"Guild history") != std::wstring::npos;
    // One line for one bad text: neither opening the page nor the later event may report it again.
    EXPECT_EQ(ignored, 1u);
}

// The panels' children bind to their forms by their names: a form file written by iconv sizes each.
TEST_F(GuildStatusTest, ThePanelsTakeTheirPlacesFromTheirForms) {
    // A panel of UINT32_MAX marks a child of the page itself; the other rows name the panel that
    // holds the child.
    const struct {
        const char* form;
        const char* name;
        uint32_t panel, code;
        float width, height;
    } children[] = {
        {"GuildStatus", "MOTD", UINT32_MAX, GUILD_STATUS_PAGE_CHILD_MOTD, 400, 200},
        {"GuildStatus", "History", UINT32_MAX, GUILD_STATUS_PAGE_CHILD_HISTORY, 400, 240},
        {"GuildMotd", "TxtTitle", GUILD_STATUS_PAGE_CHILD_MOTD, GUILD_MOTD_CHILD_TITLE, 200, 20},
        {"GuildMotd", "EditMessage", GUILD_STATUS_PAGE_CHILD_MOTD, GUILD_MOTD_CHILD_MESSAGE, 380, 120},
        {"GuildMotd", "BtnSubmit", GUILD_STATUS_PAGE_CHILD_MOTD, GUILD_MOTD_CHILD_SUBMIT, 90, 26},
        {"GuildHistory", "ListEvents", GUILD_STATUS_PAGE_CHILD_HISTORY, GUILD_HISTORY_CHILD_EVENTS, 380, 200},
    };
    std::string file;
    for (const char* form : {"GuildStatus", "GuildMotd", "GuildHistory"}) {
        file += std::string("[") + form + "]\r\nDefSize=420,460\r\n";
        for (const auto& child : children) {
            if (std::string(child.form) == form)
                file += std::string(child.name) + "=10,10," + std::to_string(int(child.width)) + "," +
                        std::to_string(int(child.height)) + ",LT\r\n";
        }
    }
    // The forms must be loaded before Open, because the page applies its form while it is being
    // created.
    GuildTestLoadForms(file);
    OwnGuild(4);
    Open();
    // The sizes are read after an explicit layout pass.
    IFrameLayoutPass();
    for (const auto& child : children) {
        SCOPED_TRACE(child.name);
        uint32_t parent = child.panel == UINT32_MAX ? m_page : FrameGetChild(m_page, child.panel);
        Vec2 size = {};
        FrameGetRects(FrameGetChild(parent, child.code), nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, child.width);
        EXPECT_EQ(size.y, child.height);
    }
}

// An officer edits and submits the message of the day.
void SubmitMotd() {
    // There is no fixture in this script, so it makes its own device, which outlives the page
    // destroyed below.
    CFrameTestDevice device;
    GuildPeerWorld::OwnGuild(4);
    uint32_t page = FrameCreate(0, 0, 1, GuildStatusPageProc, nullptr, nullptr);
    uint32_t motd = FrameGetChild(page, GUILD_STATUS_PAGE_CHILD_MOTD);
    CtlBtnPress(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT));
    CtlEditSetText(FrameGetChild(motd, GUILD_MOTD_CHILD_MESSAGE), L"Raid at eight");
    CtlBtnPress(FrameGetChild(motd, GUILD_MOTD_CHILD_SUBMIT));
    FrameDestroy(page);
}

void SubmitMotdScript() {
    static GuildPeerWorld s_world;
    s_world.Run(SubmitMotd);
}

TEST(GuildStatusPeerTest, ASubmittedMessageOfTheDayReachesTheGameServer) {
    const TestGameRequestRun run = {GuildMsgRegister, SubmitMotdScript, 177, 189};
    // The statement runs in a child process that must exit with 0. The pattern goes from "trace: "
    // to the line's end, so message 188 has to be the only request listed.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "188 [0, 'Raid at eight']|\n"));
}

}  // namespace
