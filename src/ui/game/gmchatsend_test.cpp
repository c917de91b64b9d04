// The chat window's lines: what reaches the game server from each tab, the commands the window
// runs itself (the wiki's search address as Python reads it), the history, the limits of the
// message line, texts inserted into it, and lines the territory's scripts refuse.
#include "ui/game/gmchat_test.h"

#include "base/rtl/url.h"

namespace {

// Works through keys, typed characters and frame messages, and reads the outcome from the sent
// lines, the heard messages and the message line.
class GmChatSendTest : public GmChatTest {
protected:
    void SetUp() override {
        GmChatTest::SetUp();
        Open();
    }
    // A fresh chat client and an empty ring of sent lines, as on a new map.
    void Restart() {
        ChatCliDisableNames();
        ChatCliShutdown();
        ChatCliStartup();
        ChatCliEnableNames();
        CommCliResetSentLines();
        // Cleared last, so that messages broadcast by the restart itself do not count in the next
        // row.
        GmChatTestHeardList().clear();
    }
    // Chooses `tab` as its key does (the whisper tab with `name`), with the message line focused.
    void Choose(uint32_t tab, const wchar_t* name = nullptr) {
        FrameSetFocus(0);
        // The whisper tab has no entry in `keys`, whose five elements end at tab 4, so it is
        // opened by a message that carries the name.
        if (tab == 5) {
            FrameSendMessage(m_chat, GM_CHAT_MSG_WHISPER, const_cast<wchar_t*>(name), nullptr);
            return;
        }
        // Indexed by tab and not in the digits' order: tab 1 is Shift+5, while tabs 2, 3 and 4 are
        // Shift+2, Shift+3 and Shift+4.
        const uint32_t keys[] = {KEY_0 + 1, KEY_0 + 5, KEY_0 + 2, KEY_0 + 3, KEY_0 + 4};
        Key(keys[tab], KEY_MOD_SHIFT);
        ASSERT_EQ(Tab(), int32_t(tab));
    }
    void Say(uint32_t tab, const wchar_t* name, const std::wstring& typed) {
        Choose(tab, name);
        Type(Message(), typed);
        Enter();
    }
    // Newest first; at the oldest line the history keeps answering it.
    static std::vector<std::wstring> History() {
        std::vector<std::wstring> lines;
        // The walk ends on null, as with an empty history, or when the same text comes twice
        // running. Two equal neighbouring entries would therefore end it early as well.
        while (const wchar_t* line = ChatCliHistoryOlder()) {
            if (!lines.empty() && lines.back() == line)
                break;
            lines.push_back(line);
        }
        // Without the reset the next walk would go on from the oldest line instead of the newest.
        ChatCliHistoryResetCursor();
        return lines;
    }
    uint32_t LineColor() {
        uint32_t color = 0;
        FrameNotify(Message(), 12, 0, &color);
        return color;
    }
    bool HintShown() { return FrameGetChild(Message(), GM_CHAT_TEST_HINT_POPUP) != 0; }
};

}  // namespace

TEST_F(GmChatSendTest, EachTabSendsItsChannelsDesignatorAndBlankLinesSendNothing) {
    // A designator typed at the front replaces the tab's own, as in "@to the guild" on tab 3. One
    // followed by nothing but blanks counts as a blank line. A whisper is sent as a quote, the
    // name, a comma and the text.
    const struct {
        uint32_t tab;
        const wchar_t* name;
        const wchar_t* typed;
        const wchar_t* sent;  // null: nothing, and no history entry
    } cases[] = {
        {0, nullptr, L"hello", L"!hello"},
        {1, nullptr, L"allies", L"%allies"},
        {2, nullptr, L"guild", L"@guild"},
        {3, nullptr, L"@to the guild", L"@to the guild"},
        {4, nullptr, L"wares", L"$wares"},
        {5, L"Bob", L"hi", L"\"Bob,hi"},
        {2, nullptr, L"", nullptr},
        {2, nullptr, L"  \t ", nullptr},
        {0, nullptr, L"!", nullptr},
        {3, nullptr, L"$   ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)) + " on tab " + std::to_string(c.tab));
        Restart();
        Say(c.tab, c.name, c.typed);
        std::vector<std::wstring> expected;
        if (c.sent)
            expected.push_back(c.sent);
        EXPECT_EQ(Sent(), expected);
        // The history keeps what was typed, not what was sent: "hello" for the sent "!hello".
        EXPECT_EQ(History(), c.sent ? std::vector<std::wstring>{c.typed} : std::vector<std::wstring>{});
        EXPECT_EQ(Text(Message()), L"");
    }
}

TEST_F(GmChatSendTest, TheWindowRunsItsOwnCommandsAndSendsTheRestAsTyped) {
    // Words are matched whole and without regard to case: "/HELP" is taken, "/helpme" is sent.
    // "/report" is taken on the whisper tab and without further words, the examine toggle with the
    // game master flag; otherwise they go out as typed.
    const struct {
        uint32_t playerFlags;
        uint32_t tab;
        const wchar_t* typed;
        uint32_t published;   // 0: none
        const wchar_t* sent;  // null: nothing
    } cases[] = {
        {0, 0, L"/HELP", UI_MSG_CHAT_HELP, nullptr},
        {0, 2, L"/aiuto", UI_MSG_CHAT_HELP, nullptr},
        {0, 0, L"/helpme", 0, L"/helpme"},
        {0, 5, L"/report", UI_MSG_CHAT_REPORT, nullptr},
        {0, 5, L"/report now", 0, L"/report now"},
        {0, 0, L"/report", 0, L"/report"},
        {PLAYER_FLAG_GAME_MASTER, 3, L"/.ToggleExamine", UI_MSG_CHAT_EXAMINE_TOGGLE, nullptr},
        {0, 3, L"/.toggleexamine", 0, L"/.toggleexamine"},
        // Without a manual target the examine goes to the server.
        {PLAYER_FLAG_GAME_MASTER, 0, L"/.examine", 0, L"/.examine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        Restart();
        // Set on every row, 0 included, so that one row's flags do not reach the next.
        SetPlayerFlags(c.playerFlags);
        Say(c.tab, L"Bob", c.typed);
        EXPECT_EQ(Sent(), c.sent ? std::vector<std::wstring>{c.sent} : std::vector<std::wstring>{});
        // All three are counted on every row, so a command that publishes the wrong message fails
        // just as one that publishes none.
        for (uint32_t msgId : {UI_MSG_CHAT_HELP, UI_MSG_CHAT_REPORT, UI_MSG_CHAT_EXAMINE_TOGGLE}) {
            size_t expected = msgId == c.published ? 1 : 0;
            EXPECT_EQ(Heard(msgId).size(), expected) << std::hex << msgId;
        }
        if (c.published == UI_MSG_CHAT_REPORT) {
            EXPECT_EQ(LastHeardText(UI_MSG_CHAT_REPORT), L"Bob");
        }
        // The help's own message: never the map load's, whose listeners read a payload.
        EXPECT_TRUE(Heard(UI_MSG_MAP_LOAD).empty());
    }
}

TEST_F(GmChatSendTest, AKoreanPlayersHelpWordIsTaken) {
    GcSetTerritory(1);
    Say(0, nullptr, L"/도움");
    EXPECT_EQ(Heard(UI_MSG_CHAT_HELP).size(), 1u);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmChatSendTest, TheWikiCommandOpensTheSearchForItsWordsOrTheWikisPage) {
    Say(2, nullptr, L"/wiki two words");
    std::wstring wide = LastHeardText(UI_MSG_OPEN_URL);
    std::string url(wide.begin(), wide.end());
    // Python decodes the query, so the check holds whether the space was written as "+" or "%20".
    // The newline in the expected text comes from print.
    LinuxResult query =
        LinuxRun({"python3"}, "python3 -c 'import sys, urllib.parse as p; "
                              "print(p.parse_qs(p.urlsplit(sys.argv[1]).query)[\"search\"][0])' " +
                                  LinuxQuote(url));
    ASSERT_EQ(query.exitCode, 0) << query.err << url;
    EXPECT_EQ(query.out, "two words\n") << url;
    Say(2, nullptr, L"/WIKI");
    char page[256];
    UrlGet(URL_ID_WIKI, sizeof(page), page);
    EXPECT_EQ(LastHeardText(UI_MSG_OPEN_URL), GmChatTestWide(page));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmChatSendTest, TheMessageLineLeavesRoomForTheDesignatorAndTheWhisperName) {
    // A whisper gives up the name's length and one more for the comma: "Bob" leaves 120 - 4 = 116,
    // and the 18 characters of "Alexandra Ironhide" leave 120 - 19 = 101.
    const struct {
        uint32_t tab;
        const wchar_t* name;
        uint32_t kept;  // characters of a long line the message line keeps
        const wchar_t* head;
    } cases[] = {
        {0, nullptr, 120, L"!"},
        {5, L"Bob", 116, L"\"Bob,"},
        {5, L"Alexandra Ironhide", 101, L"\"Alexandra Ironhide,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        Restart();
        Choose(c.tab, c.name);
        Type(Message(), std::wstring(200, L'x'));
        EXPECT_EQ(Text(Message()).size(), c.kept);
        Enter();
        // The whole line fits the server's line of a designator and 120 characters.
        EXPECT_EQ(Sent(), std::vector<std::wstring>{c.head + std::wstring(c.kept, L'x')});
        // The total is the same on each row: 1 + 0 + 120, 1 + 4 + 116 and 1 + 19 + 101 are all
        // 121.
        EXPECT_EQ(Sent()[0].size(), 1 + (c.name ? StrLen(c.name) + 1 : 0) + c.kept);
    }
}

TEST_F(GmChatSendTest, UpAndDownWalkTheHistory) {
    Say(0, nullptr, L"one");
    Say(0, nullptr, L"two");
    Choose(0);
    Key(KEY_UP);
    EXPECT_EQ(Text(Message()), L"two");
    Key(KEY_UP);
    EXPECT_EQ(Text(Message()), L"one");
    Key(KEY_DOWN);
    EXPECT_EQ(Text(Message()), L"two");
}

TEST_F(GmChatSendTest, AnInsertedTextIsKeptWholeWhenItFitsAndRefusedWhenItDoesNot) {
    // The rows stand on both sides of the limit: "ab" with 118 makes 120 and fits, with 119 it
    // makes 121 and does not. For Bob the limit lies at 116.
    const struct {
        uint32_t tab;
        const wchar_t* name;
        const wchar_t* typed;
        uint32_t inserted;
        bool fits;
    } cases[] = {
        {0, nullptr, L"", 120, true},  {0, nullptr, L"ab", 118, true},  {0, nullptr, L"ab", 119, false},
        {5, L"Bob", L"", 116, true},   {5, L"Bob", L"", 117, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + std::to_string(c.inserted));
        Restart();
        FrameSendMessage(m_chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
        Choose(c.tab, c.name);
        Type(Message(), c.typed);
        // Closed again with the typed text in it, so that the insertion has to reopen the window
        // on the same tab and add to what was there.
        FrameSendMessage(m_chat, GM_CHAT_MSG_CLOSE, nullptr, nullptr);
        std::wstring insert(c.inserted, L'y');
        FrameBroadcast(UI_MSG_CHAT_INSERT_TEXT, insert.data(), 0);
        EXPECT_FALSE(IsClosed());
        EXPECT_EQ(Tab(), int32_t(c.tab));
        EXPECT_EQ(Text(Message()), c.fits ? c.typed + insert : std::wstring(c.typed));
        // A refused text is not shortened to fit: the line stays as typed, and one print message
        // tells of the refusal.
        EXPECT_EQ(Heard(UI_MSG_CHAT_PRINT), c.fits ? std::vector<uint32_t>{} : std::vector<uint32_t>{7});
    }
}

TEST_F(GmChatSendTest, ALineWithACharacterNoScriptKnowsIsMarkedAndNotSent) {
    // Tab 2 has a colour of its own; on tab 0, whose colour is already white, the marking could
    // not be told apart.
    Choose(2);
    Type(Message(), L"a");
    EXPECT_EQ(LineColor(), 0xFF00FF60u);
    EXPECT_FALSE(HintShown());
    // U+E000 opens Unicode's private use area and belongs to no script. It stands last because a
    // hex escape takes in every hex digit that follows it.
    std::wstring odd = L"b\xE000";
    FrameBroadcast(UI_MSG_CHAT_INSERT_TEXT, odd.data(), 0);
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(LineColor(), 0xFFFFFFFFu);
    // Enter leaves the refused text in the line, whereas it clears a blank one.
    Enter();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Text(Message()), L"ab\xE000");
    Key(KEY_ESCAPE);
    EXPECT_FALSE(HintShown());
    Choose(2);
    Type(Message(), L"/who");
    EXPECT_EQ(LineColor(), 0xFFFFFFFFu);
}

TEST_F(GmChatSendTest, EachTabColoursTheMessageLine) {
    const uint32_t colors[] = {0xFFFFFFFF, 0xFFFFC060, 0xFF00FF60, 0xFF80C0FF, 0xFFFFC0C4, 0xFFE0E0E0};
    for (uint32_t tab = 0; tab < 6; ++tab) {
        Choose(tab, L"Bob");
        Type(Message(), L"x");
        EXPECT_EQ(LineColor(), colors[tab]) << tab;
    }
}
