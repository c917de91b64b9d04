// Guild invitations: the lists by kind with their buttons, accepting and declining through guild
// transactions, the guest invitation's time left, the invite editor's gold check and confirmation,
// and the page of a player with and without a guild.
#include "ui/game/guild/guildinvite.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/guild/guild_test.h"

namespace {

// Each GUID repeats a single byte, so its bytes read the same in either byte order and can be
// compared with a run of 0x0A or 0x0B.
const uint32_t GUID_A = 0x0A0A0A0A;
const uint32_t GUID_B = 0x0B0B0B0B;
const uint32_t GUID_C = 0x0C0C0C0C;

// Holds the one frame under test in m_frame and reads it through its children, as a player would
// see it. A test that opens several frames in turn must destroy each one and reset m_frame to 0,
// or TearDown would destroy a stale frame.
class GuildInviteTest : public GuildUiTest {
protected:
    void TearDown() override {
        // The frame goes before the base fixture tears down what lies beneath it.
        if (m_frame)
            FrameDestroy(m_frame);
        GuildUiTest::TearDown();
    }
    // The kind travels by value inside the pointer, as the list's OnCreate expects.
    uint32_t OpenList(uint32_t kind) {
        m_frame = FrameCreate(0, 0, 1, GuildInviteListProc, reinterpret_cast<void*>(uintptr_t(kind)), nullptr);
        return m_frame;
    }
    // The list child is a scroll view; the entries hang under its page frame, not under the view
    // itself.
    uint32_t Entries() const { return CtlViewGetPageFrame(FrameGetChild(m_frame, GUILD_INVITE_LIST_CHILD_LIST)); }
    // The invitation indexes the list shows, in order.
    std::vector<uint32_t> Shown() const { return GuildTestItemCodes(Entries()); }
    // Shown and enabled states of accept and decline.
    std::vector<bool> Buttons() const {
        // Flattened in a fixed order: accept shown, accept enabled, decline shown, decline
        // enabled. The expected vectors below rely on it.
        std::vector<bool> states;
        for (uint32_t code : {GUILD_INVITE_LIST_CHILD_ACCEPT, GUILD_INVITE_LIST_CHILD_DECLINE}) {
            uint32_t button = FrameGetChild(m_frame, code);
            states.push_back(FrameIsShown(button));
            states.push_back(FrameIsEnabled(button));
        }
        return states;
    }
    void Press(uint32_t code) const { FrameSendMessage(FrameGetChild(m_frame, code), CTLBTN_MSG_PRESS, nullptr, nullptr); }
    // Selects by invitation index, not by position. at() throws on an empty list, which fails the
    // test instead of reading past the end.
    void SelectFirst() const { CtlFrameListSelect(Entries(), Shown().at(0)); }
    // Reads the coded text of a child of the first entry, to be compared with what TextEncodeArgs
    // gives. An empty array becomes an empty string without touching its pointer.
    std::wstring EntryText(uint32_t child) const {
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(CtlFrameListGetItemFrameId(Entries(), Shown().at(0)), child), &text);
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }

    uint32_t m_frame = 0;
};

// Covers both ways an entry arrives: Alpha is there when the list opens, Gamma comes by message
// afterwards. Beta and the alliance invitation from Gamma are of other kinds and must not show.
TEST_F(GuildInviteTest, AListShowsTheInvitationsOfItsKindAsTheyComeAndGo) {
    Invite(GUID_A, L"Alpha", GUILD_INVITE_KIND_MEMBER);
    Invite(GUID_B, L"Beta", GUILD_INVITE_KIND_GUEST);
    OpenList(GUILD_INVITE_KIND_MEMBER);
    EXPECT_EQ(Shown().size(), 1u);
    Invite(GUID_C, L"Gamma", GUILD_INVITE_KIND_MEMBER);
    Invite(GUID_C, L"Gamma", GUILD_INVITE_KIND_ALLIANCE);
    EXPECT_EQ(Shown().size(), 2u);
    // Alpha's end removes its entry; Beta's end names an index this list does not hold and must
    // change nothing. One entry remains, and the text check shows that it is Gamma.
    InviteEnded(GUID_A, GUILD_INVITE_KIND_MEMBER);
    InviteEnded(GUID_B, GUILD_INVITE_KIND_GUEST);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(EntryText(GUILD_INVITE_ENTRY_CHILD_GUILD),
              std::wstring(TextEncodeArgs(510, TEXT_PARAM_STR1, L"Gamma", TEXT_PARAM_STR2, L"TAG", TEXT_PARAM_END)));
}

// Alliance invitations depend on the rank, with 5 needed for either button. Guest invitations
// depend on the world instead: rank 4 is the same in both rows, and just the world decides whether
// accept shows. Member invitations show both buttons even at rank 0.
TEST_F(GuildInviteTest, TheButtonsOfEachKindFollowTheRankAndTheWorld) {
    const struct {
        uint32_t kind, rank, world;
        std::vector<bool> buttons;  // accept shown, enabled; decline shown, enabled
    } cases[] = {
        {GUILD_INVITE_KIND_ALLIANCE, 4, 2, {false, false, false, false}},
        {GUILD_INVITE_KIND_ALLIANCE, 5, 2, {true, true, true, true}},
        {GUILD_INVITE_KIND_GUEST, 4, 2, {true, true, false, false}},
        {GUILD_INVITE_KIND_GUEST, 4, 1, {false, false, false, false}},
        {GUILD_INVITE_KIND_MEMBER, 0, 1, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        OwnGuild(c.rank);
        World(c.world);
        Invite(GUID_A, L"Alpha", c.kind);
        OpenList(c.kind);
        // No entry is selected by hand here, so an enabled button also proves that the list
        // selected its first invitation on its own.
        EXPECT_EQ(Buttons(), c.buttons) << c.kind << " " << c.rank << ": the first invitation is selected";
        // The frame and the invitation both end within the pass, so the next case starts with a
        // single entry and TearDown finds nothing left to destroy.
        FrameDestroy(m_frame);
        m_frame = 0;
        InviteEnded(GUID_A, c.kind);
    }
}

// Follows the two locks behind the buttons: the transaction id kept on an entry, which blocks both
// buttons for that entry, and the list's accept id, which blocks accept for every entry until a
// failure clears it.
TEST_F(GuildInviteTest, AnAcceptStaysPendingUntilItFails) {
    Invite(GUID_A, L"Alpha", GUILD_INVITE_KIND_MEMBER);
    Invite(GUID_B, L"Beta", GUILD_INVITE_KIND_MEMBER);
    OpenList(GUILD_INVITE_KIND_MEMBER);
    SelectFirst();
    Press(GUILD_INVITE_LIST_CHILD_ACCEPT);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, false})) << "the entry's transaction is pending";
    // The second entry carries no transaction, so decline comes back, while accept stays blocked
    // by the list's pending id.
    CtlFrameListSelect(Entries(), Shown().at(1));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, true})) << "one accept at a time";
    // Transaction 1 fails with a result other than success. Its id is cleared from the list and
    // from the first entry, though the second one is selected at that moment, and one dialog
    // reports the failure.
    Result(1, 3);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(Dialogs().size(), 1u);
    // The second entry is still selected, so this accepts Beta as transaction 2.
    Press(GUILD_INVITE_LIST_CHILD_ACCEPT);
    Result(2, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{TextEncodeArgs(1845, TEXT_PARAM_STR1, L"Beta", TEXT_PARAM_END)});
    // The first entry was freed by the failure, so decline is enabled. Accept is not, because
    // success does not clear the list's accept id.
    SelectFirst();
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, true})) << "a successful accept stays";
}

// The decline becomes transaction 1 and the double click transaction 2; the two chat lines show
// which guild each of them answered.
TEST_F(GuildInviteTest, DeclineAndDoubleClickIssueTheirTransactions) {
    OwnGuild(5);
    Invite(GUID_A, L"Alpha", GUILD_INVITE_KIND_ALLIANCE);
    Invite(GUID_B, L"Beta", GUILD_INVITE_KIND_ALLIANCE);
    OpenList(GUILD_INVITE_KIND_ALLIANCE);
    SelectFirst();
    Press(GUILD_INVITE_LIST_CHILD_DECLINE);
    Result(1, GUILD_RESULT_SUCCESS);
    uint32_t second = CtlFrameListGetItemFrameId(Entries(), Shown().at(1));
    // The plain click comes first because it is what selects the second entry. The double click
    // after it only presses accept, which works on the current selection.
    FrameMsgMouse click = {0, 0, 5, 5, 1, 1, 0};
    IFrameSend(IFrameGet(second), FRAME_MSG_MOUSE_DOWN, &click, nullptr);
    FrameMsgMouse doubleClick = {0, 1, 5, 5, 1, 1, 0};
    IFrameSend(IFrameGet(second), FRAME_MSG_MOUSE_DOWN, &doubleClick, nullptr);
    Result(2, GUILD_RESULT_SUCCESS);
    EXPECT_EQ(m_shown.chat, (std::vector<std::wstring>{TextEncodeArgs(27932, TEXT_PARAM_STR1, L"Alpha", TEXT_PARAM_END),
                                                        TextEncodeArgs(1846, TEXT_PARAM_STR1, L"Beta", TEXT_PARAM_END)}));
}

// A guest accept broadcasts the guild's GUID and issues no guild transaction, so accept stays
// enabled afterwards.
TEST_F(GuildInviteTest, AcceptingAGuestInvitationTravelsToTheGuildHall) {
    Invite(GUID_B, L"Beta", GUILD_INVITE_KIND_GUEST);
    OpenList(GUILD_INVITE_KIND_GUEST);
    SelectFirst();
    Press(GUILD_INVITE_LIST_CHILD_ACCEPT);
    EXPECT_EQ(m_shown.journeys, std::vector<std::vector<uint8_t>>{std::vector<uint8_t>(GUILD_GUID_BYTES, 0x0B)});
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, false})) << "nothing was issued";
}

// From 480 minutes, an age of 470 leaves 10 minutes and 300 leaves 180, shown as 3 hours. The
// largest 32-bit age must end at 0 minutes and not wrap round when the time since arrival is
// added.
TEST_F(GuildInviteTest, AGuestInvitationShowsTheTimeLeftOfItsEightHours) {
    const struct {
        uint32_t elapsedMinutes;
        std::wstring text;
    } cases[] = {
        {470, TextEncodeArgs(520, TEXT_PARAM_NUM1, 10, TEXT_PARAM_END)},
        {300, TextEncodeArgs(519, TEXT_PARAM_NUM1, 3, TEXT_PARAM_END)},
        {0xFFFFFFFF, TextEncodeArgs(520, TEXT_PARAM_NUM1, 0, TEXT_PARAM_END)},
    };
    for (const auto& c : cases) {
        Invite(GUID_B, L"Beta", GUILD_INVITE_KIND_GUEST, c.elapsedMinutes);
        OpenList(GUILD_INVITE_KIND_GUEST);
        EXPECT_EQ(EntryText(GUILD_INVITE_ENTRY_CHILD_TIME), c.text) << c.elapsedMinutes;
        FrameDestroy(m_frame);
        m_frame = 0;
        InviteEnded(GUID_B, GUILD_INVITE_KIND_GUEST);
    }
}

// The order of the cases matters: OwnGuild is not undone inside the loop, so the case without a
// guild has to run first.
TEST_F(GuildInviteTest, ThePageOfAPlayerWithoutAGuildAlsoListsMemberInvitations) {
    const struct {
        bool guilded;
        bool memberList;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        if (c.guilded)
            OwnGuild(3);
        m_frame = FrameCreate(0, 0, 1, GuildInvitePageProc, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(m_frame, GUILD_INVITE_PAGE_CHILD_GUEST));
        EXPECT_EQ(FrameGetChild(m_frame, GUILD_INVITE_PAGE_CHILD_MEMBER) != 0, c.memberList);
        EXPECT_EQ(FrameGetChild(m_frame, GUILD_INVITE_PAGE_CHILD_TITLE) != 0, c.memberList);
        FrameDestroy(m_frame);
        m_frame = 0;
    }
}

// Takes over m_frame and its teardown from the list fixture but puts an editor in it, so the
// helpers that read list entries do not apply here.
class GuildInviteEditTest : public GuildInviteTest {
protected:
    uint32_t OpenEditor(uint32_t type) {
        m_frame = FrameCreate(0, 0, 1, GuildInviteEditProc, reinterpret_cast<void*>(uintptr_t(type)), nullptr);
        return m_frame;
    }
    // Sets the text and then sends the change notification itself; that notification is what makes
    // the editor look at the length and enable the invite button.
    void Type(const wchar_t* name) const {
        uint32_t edit = FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_NAME);
        CtlEditSetText(edit, name);
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    void Enter() const { FrameNotify(FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_NAME), CTLEDIT_NOTIFY_ENTER, 0, nullptr); }
    bool InviteEnabled() const { return FrameIsEnabled(FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_INVITE)); }
};

// Carrying 999 against a cost of 1000 leaves 1 missing, the amount the dialog must name. The check
// stops before the question and before the field is emptied, so the typed name survives.
TEST_F(GuildInviteEditTest, WithoutEnoughGoldTheEditorSaysWhatIsMissingAndSendsNothing) {
    OwnGuild(5);
    Gold(999);
    OpenEditor(GUILD_INVITE_KIND_ALLIANCE);
    EXPECT_TRUE(FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_GOLD));
    Type(L"Rivals");
    Enter();
    uint32_t dialog = FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_NO_GOLD);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_CONFIRM));
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeArgs(28231, TEXT_PARAM_SEG1, ItemCliFormatGold(1, 0),
                                                                    TEXT_PARAM_STR2, L"Rivals", TEXT_PARAM_END)));
    EXPECT_TRUE(InviteEnabled()) << "the name stays for another try";
}

// The cost is split at 1000: 1000 shows as 1 platinum and 0 gold, while 100 shows as gold alone
// with the platinum text hidden. Carrying exactly the cost counts as enough; one less changes the
// colour.
TEST_F(GuildInviteEditTest, TheCostShowsAsPlatinumAndGoldInRedWhenTheCarriedGoldFallsShort) {
    const struct {
        uint32_t kind;
        uint32_t carried;
        const wchar_t* platinum;  // "-" when hidden
        const wchar_t* gold;
        uint32_t colour;
    } cases[] = {
        {GUILD_INVITE_KIND_ALLIANCE, 1000, L"1", L"0", GM_GOLD_COLOR},
        {GUILD_INVITE_KIND_ALLIANCE, 999, L"1", L"0", GM_GOLD_COLOR_UNAFFORDABLE},
        {GUILD_INVITE_KIND_MEMBER, 100, L"-", L"100", GM_GOLD_COLOR},
        {GUILD_INVITE_KIND_GUEST, 99, L"-", L"100", GM_GOLD_COLOR_UNAFFORDABLE},
    };
    OwnGuild(5);
    for (const auto& c : cases) {
        Gold(c.carried);
        OpenEditor(c.kind);
        const uint32_t display = FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_GOLD);
        // Hidden gives "-" so that it can be told from a shown text that is empty or "0".
        auto shown = [display](uint32_t code) {
            const uint32_t text = FrameGetChild(display, code);
            if (!FrameIsShown(text))
                return std::wstring(L"-");
            TArray<wchar_t> decoded;
            CtlTextGetDecodedText(text, &decoded);
            return decoded.Count() ? std::wstring(decoded.Ptr()) : std::wstring();
        };
        EXPECT_EQ(shown(GM_GOLD_CHILD_PLATINUM_TEXT), c.platinum) << c.kind;
        EXPECT_EQ(shown(GM_GOLD_CHILD_GOLD_TEXT), c.gold) << c.kind;
        uint32_t colour = 0;
        CtlTextGetColor(FrameGetChild(display, GM_GOLD_CHILD_GOLD_TEXT), &colour);
        EXPECT_EQ(colour, c.colour) << c.kind << " with " << c.carried << " carried";
        FrameDestroy(m_frame);
        m_frame = 0;
    }
}

TEST_F(GuildInviteEditTest, AConfirmedInvitationIsIssuedAndTheFieldEmptied) {
    OwnGuild(4);
    Gold(100);
    OpenEditor(GUILD_INVITE_KIND_MEMBER);
    EXPECT_FALSE(InviteEnabled());
    // Enter only presses the invite button, which is still disabled, so no question may appear.
    Enter();
    EXPECT_FALSE(FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_CONFIRM)) << "nothing typed, nothing asked";
    Type(L"Newcomer");
    EXPECT_TRUE(InviteEnabled());
    Enter();
    uint32_t confirm = FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    // Button 6 is the answer the editor takes as a yes. It sends the invitation, empties the field
    // and disables the button at once, before any result arrives.
    FrameNotify(confirm, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    EXPECT_FALSE(InviteEnabled());
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(m_frame, GUILD_INVITE_EDIT_CHILD_NAME)), 0u);
    Result(1, GUILD_RESULT_SUCCESS);
    // The chat line still has the name although the field is empty by now: the transaction was
    // issued before the field was cleared.
    EXPECT_EQ(m_shown.chat, std::vector<std::wstring>{TextEncodeArgs(1841, TEXT_PARAM_STR1, L"Newcomer", TEXT_PARAM_END)});
}

}  // namespace

namespace {

// Two member invitations: the first accepted, the second declined.
void AnswerInvitations() {
    GuildPeerWorld::Invite(GUID_A, L"Alpha", GUILD_INVITE_KIND_MEMBER);
    GuildPeerWorld::Invite(GUID_B, L"Beta", GUILD_INVITE_KIND_MEMBER);
    uint32_t list = FrameCreate(0, 0, 1, GuildInviteListProc, reinterpret_cast<void*>(uintptr_t(GUILD_INVITE_KIND_MEMBER)),
                                nullptr);
    uint32_t entries = CtlViewGetPageFrame(FrameGetChild(list, GUILD_INVITE_LIST_CHILD_LIST));
    // Nothing is selected beforehand; this relies on the list having selected its first
    // invitation, Alpha.
    FrameSendMessage(FrameGetChild(list, GUILD_INVITE_LIST_CHILD_ACCEPT), CTLBTN_MSG_PRESS, nullptr, nullptr);
    // The second entry is found as the last item and selected by its code. Declining it works
    // while the accept is unanswered, because a pending accept blocks only further accepts and its
    // own entry.
    uint32_t second = 0, code = 0;
    CtlFrameListGetItemRelative(entries, CTL_FRAMELIST_LAST, 0, &second, &code);
    CtlFrameListSelect(entries, code);
    FrameSendMessage(FrameGetChild(list, GUILD_INVITE_LIST_CHILD_DECLINE), CTLBTN_MSG_PRESS, nullptr, nullptr);
    FrameDestroy(list);
}

void AnswerInvitationsScript() {
    // Static, so the world outlives this function and lasts until the process exits.
    static GuildPeerWorld s_world;
    s_world.Run(AnswerInvitations);
}

// Runs the script in a process of its own and compares the trace of requests: message 180 for the
// accept with Alpha's GUID, then 181 for the decline with Beta's, in the order the buttons were
// pressed.
TEST(GuildInvitePeerTest, AcceptAndDeclineReachTheGameServerWithTheInvitingGuild) {
    const TestGameRequestRun run = {GuildMsgRegister, AnswerInvitationsScript, 177, 189};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "180 [1, '0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a', 2]|"
                                   "181 [2, '0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b', 2]|\n"));
}

}  // namespace
