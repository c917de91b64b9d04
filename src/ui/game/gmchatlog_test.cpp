// The chat log: the lines it keeps and the item each takes, their time and fading, the channels
// the player hides, time stamps in front of stored lines, template groups turned into links and
// the clicks on links.
#include "ui/game/gmchat_test.h"

#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"

namespace {

const uint32_t LINE_TEXT = 900;  // "first<p>second": a paragraph mark of the server's markup

// The fixture looks at the log from outside: MakeLog makes it without the chat window, Print and
// Say feed it, and Items lists what it kept. Text is decoded after a line arrives, so a test of
// shown text or heights has to wait first.
class GmChatLogTest : public GmChatTest {
protected:
    // The log alone, as the window holds it.
    void MakeLog() {
        m_log = FrameCreate(0, 0, GM_CHAT_TEST_LOG, GmChatLogProc, nullptr, L"Log");
        FrameSetRect(m_log, Vec2{0, 0}, Vec2{400, 160});
        IFrameLayoutPass();
    }
    void TearDown() override {
        // The log is destroyed before the base class's own tear-down. The handle is 0 in a test
        // that opened the whole window, where the log is the window's child.
        if (m_log)
            FrameDestroy(m_log);
        GmChatTest::TearDown();
    }
    uint32_t View() const { return FrameGetChild(m_log, 0); }
    uint32_t List() const { return CtlViewGetPageFrame(View()); }
    void SetInteractive(uint32_t interactive) {
        FrameSendMessage(m_log, GM_CHAT_LOG_MSG_INTERACTIVE, reinterpret_cast<void*>(uintptr_t(interactive)), nullptr);
    }
    // The items in list order: code and frame.
    std::vector<std::pair<uint32_t, uint32_t>> Items() const {
        std::vector<std::pair<uint32_t, uint32_t>> items;
        uint32_t item = 0;
        uint32_t code = 0;
        // The code goes in by value and comes back through the pointer, so each step starts from
        // the item found before. The walk ends when the list answers item 0.
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            items.push_back({code, item});
            CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return items;
    }
    static uint32_t RichText(uint32_t item) { return FrameGetChild(item, 0); }
    static std::wstring Coded(uint32_t item) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(RichText(item), &coded);
        return coded.Ptr();
    }
    static std::wstring Shown(uint32_t item) {
        TArray<wchar_t> decoded;
        CtlTextMlGetDecodedText(RichText(item), &decoded);
        return decoded.Count() ? decoded.Ptr() : L"";
    }
    bool IsShown(uint32_t code) const { return CtlFrameListIsItemShown(List(), code); }
    // A line as the chat shows it: the chat client keeps it (as the root does) and the log hears it.
    static void Print(uint32_t channel, const std::wstring& coded) {
        ChatCliLogAddLine(coded.c_str(), channel);
        CommCliPrint(channel, coded.c_str());
    }
    static std::wstring Numbered(uint32_t n) {
        return TextEncodeArgs(8, TEXT_PARAM_STR1, (L"line " + std::to_wstring(n)).c_str(), TEXT_PARAM_END);
    }
    static bool EndsWith(const std::wstring& text, const std::wstring& tail) {
        // The log puts coded text of its own in front of a line, so tests compare the tail. The
        // size is tested first because the subtraction would wrap for a shorter text.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    // A server's line of `speaker` on `channel`, as the character client publishes it.
    static void Say(uint32_t channel, const wchar_t* speaker, const std::wstring& message) {
        CharCliChatServerMessageLine line = {channel, message.c_str(), speaker, 0, 0};
        FrameBroadcast(UI_MSG_CHAT_SERVER_MESSAGE, &line, 0);
    }
    static std::wstring Literal(const wchar_t* text) {
        return TextEncodeArgs(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
    }
    // Waits until every item shows its rewritten text, so that each has its height.
    bool AwaitAllShown() {
        return Await([&] {
            for (const auto& item : Items()) {
                if (Shown(item.second).empty())
                    return false;
            }
            return true;
        });
    }
    // Waits until the last item shows its rewritten text.
    std::wstring AwaitShown(uint32_t item) {
        EXPECT_TRUE(Await([&] { return !Shown(item).empty(); }));
        return Shown(item);
    }

    uint32_t m_log = 0;
};

}  // namespace

TEST_F(GmChatLogTest, LinesOfTheSystemChannelNeverShow) {
    MakeLog();
    Print(7, Numbered(1));
    EXPECT_TRUE(Items().empty());
    // The line on channel 3 proves that the log was listening, so the empty list above is the
    // channel's doing.
    Print(3, Numbered(2));
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_TRUE(EndsWith(Coded(Items()[0].second), Numbered(2)));
}

// The first 512 lines take codes 0 to 511. The next one takes over code 0 and moves it to the end,
// so the list then starts with 1. The view scrolls up by the height of the line that went, which
// keeps the reader's text in place.
TEST_F(GmChatLogTest, The513thLineTakesTheFirstItemAndAReaderOfOlderLinesKeepsHisPlace) {
    MakeLog();
    for (uint32_t n = 0; n < CHAT_LOG_SIZE; ++n)
        Print(3, Numbered(n));
    SetInteractive(1);
    ASSERT_TRUE(AwaitAllShown());
    Draw();
    Vec2 size = {0, 0};
    FrameGetRects(Items()[0].second, nullptr, &size, nullptr, nullptr);
    ASSERT_GT(size.y, 10.0f);
    // 512 lines of more than 10 each come to over 5120 in a view of 160, so position 1000 is far
    // from both ends and the change measured below comes from the removed line, not from clamping.
    CtlViewSetScrollPos(View(), 1000);
    Print(3, Numbered(CHAT_LOG_SIZE));
    ASSERT_TRUE(AwaitAllShown());
    Draw();
    std::vector<std::pair<uint32_t, uint32_t>> items = Items();
    ASSERT_EQ(items.size(), size_t(CHAT_LOG_SIZE));
    EXPECT_EQ(items.front().first, 1u);
    EXPECT_EQ(items.back().first, 0u);
    EXPECT_TRUE(EndsWith(Coded(items.back().second), Numbered(CHAT_LOG_SIZE)));
    EXPECT_EQ(CtlViewGetVertScrollData(View()).position, 1000 - int32_t(std::lround(size.y)));
}

TEST_F(GmChatLogTest, TimeStampsSwitchedOnAfter600LinesGoToTheItemsInTheirOrder) {
    MakeLog();
    const uint32_t lines = 600;
    for (uint32_t n = 0; n < lines; ++n)
        Print(3, Numbered(n));
    std::vector<std::pair<uint32_t, uint32_t>> items = Items();
    ASSERT_EQ(items.size(), size_t(CHAT_LOG_SIZE));
    std::wstring unstamped = TextConcatCoded(TextEncode(1), Numbered(lines - CHAT_LOG_SIZE).c_str());
    ASSERT_EQ(Coded(items[0].second), unstamped);
    PrefSetFlag(GM_CHAT_TEST_PREF_TIME_STAMPS, 1);
    for (uint32_t i = 0; i < items.size(); ++i) {
        std::wstring coded = Coded(items[i].second);
        ASSERT_TRUE(EndsWith(coded, Numbered(lines - CHAT_LOG_SIZE + i))) << i;
        ASSERT_GT(coded.size(), Numbered(lines - CHAT_LOG_SIZE + i).size() + 2) << i;
    }
    EXPECT_NE(Coded(items[0].second), unstamped);
    PrefSetFlag(GM_CHAT_TEST_PREF_TIME_STAMPS, 0);
    EXPECT_EQ(Coded(items[0].second), unstamped);
}

// The line's time runs out between 18.4 and 18.6 seconds. The fade then goes from 1.0 to 1.5 on
// the clock given to Draw, so 1.25 is halfway, at opacity 0.5.
TEST_F(GmChatLogTest, ALineFadesAfterItsTimeWhileTheWindowIsNotOpenInFull) {
    MakeLog();
    Print(3, Numbered(1));
    uint32_t item = Items()[0].second;
    Draw();
    IFrameTimersTick(18.4f);
    Draw(1.0f);
    EXPECT_EQ(FrameGetOpacity(item), 1.0f);
    IFrameTimersTick(0.2f);
    Draw(1.25f);
    EXPECT_NEAR(FrameGetOpacity(item), 0.5f, 0.01f);
    Draw(1.5f);
    EXPECT_EQ(FrameGetOpacity(item), 0.0f);
    // Open in full, every line shows; closed again, the expired ones go.
    SetInteractive(1);
    EXPECT_EQ(FrameGetOpacity(item), 1.0f);
    EXPECT_TRUE(IsShown(Items()[0].first));
    SetInteractive(0);
    EXPECT_FALSE(IsShown(Items()[0].first));
}

// The line is stored but not printed, so the log gets it from the replay when it is made. Its
// expiry must not start a fade, which would begin at full opacity and flash the old line;
// Draw(1.0f) is where that would show.
TEST_F(GmChatLogTest, StoredLinesComeBackUnseenAndStayUnseenWhenTheirTimeIsUp) {
    ChatCliLogAddLine(Numbered(1).c_str(), 3);
    MakeLog();
    ASSERT_EQ(Items().size(), 1u);
    uint32_t item = Items()[0].second;
    Draw();
    EXPECT_EQ(FrameGetOpacity(item), 0.0f);
    IFrameTimersTick(19.0f);
    Draw(1.0f);
    EXPECT_EQ(FrameGetOpacity(item), 0.0f);
    SetInteractive(1);
    EXPECT_EQ(FrameGetOpacity(item), 1.0f);
}

TEST_F(GmChatLogTest, AFilteredChannelHidesAtOnceAndComesBackAtFullOpacity) {
    MakeLog();
    Print(9, Numbered(1));
    Print(3, Numbered(2));
    IFrameTimersTick(19.0f);
    Draw(3.0f);
    std::vector<std::pair<uint32_t, uint32_t>> items = Items();
    EXPECT_EQ(FrameGetOpacity(items[0].second), 0.0f);
    // Flag 7 filters channel 9 and leaves channel 3 alone. Hiding is separate from fading: the
    // second line's time is up as well, but its item still counts as shown.
    PrefSetFlag(7, 1);
    EXPECT_FALSE(IsShown(items[0].first));
    EXPECT_TRUE(IsShown(items[1].first));
    PrefSetFlag(7, 0);
    EXPECT_TRUE(IsShown(items[0].first));
    EXPECT_EQ(FrameGetOpacity(items[0].second), 1.0f);
}

TEST_F(GmChatLogTest, TemplateGroupsBecomeLinksWhereTheChannelAllowsThem) {
    AccountTemplateDataSkill build = {};
    build.profPrimary = 1;
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(build, &code);
    ASSERT_EQ(AccountCliTemplateCodeGetType(code.Ptr()), 0u);
    std::wstring group = L"[Mine;" + std::wstring(code.Ptr()) + L"]";
    const std::wstring links = L"<a=2 color=@Quest>[Skill template: </a><a=2 color=4292927712><quote=4>Mine</a>"
                               L"<a=2 color=@Quest>]</a>";
    // The number in a quote mark is the count of literal characters after it. "see " gives 4, a
    // message that starts with a group gives an empty run of 0, and "bad [Mine;zz] [x;" stays one
    // run of 17 because neither bracket holds a valid template. Channel 3 leaves even a valid
    // group as plain text.
    const struct {
        uint32_t channel;
        std::wstring message;
        std::wstring shown;  // after the speaker
    } cases[] = {
        {14, L"see " + group + L" now", L"<quote=4>see " + links + L"<quote=4> now"},
        {14, group, L"<quote=0>" + links},
        {3, L"see " + group, L"<quote=" + std::to_wstring(4 + group.size()) + L">see " + group},
        {14, L"bad [Mine;zz] [x;", L"<quote=17>bad [Mine;zz] [x;"},
    };
    MakeLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.message));
        Say(c.channel, L"Ann", Literal(c.message.c_str()));
        uint32_t item = Items().back().second;
        EXPECT_TRUE(Await([&] { return Shown(item) == L"<a=1>Ann</a>: " + c.shown; })) << testing::PrintToString(Shown(item));
    }
    // The name link opens the template it names.
    uint32_t item = Items()[0].second;
    // Anchor 2 is the number the template links carry, and item 0 is the first case's line. The
    // template goes out as its name and code joined by a bar.
    FrameNotify(RichText(item), CTLTEXTML_NOTIFY_ANCHOR, 2, nullptr);
    EXPECT_EQ(Heard(UI_MSG_TEMPLATES_CODE_OPEN), std::vector<uint32_t>{0});
    EXPECT_EQ(LastHeardText(UI_MSG_TEMPLATES_CODE_OPEN), L"Mine|" + std::wstring(code.Ptr()));
}

TEST_F(GmChatLogTest, ParagraphMarksOfTeamLinesEndQuotedRuns) {
    // Channel 11 takes the mark as markup and splits the quote into runs of 5 and 6. Channel 3
    // keeps its three characters as text, so the run is 5 + 3 + 6 = 14.
    AddTexts({{LINE_TEXT, L"first<p>second"}});
    MakeLog();
    Say(11, L"Ann", TextEncode(LINE_TEXT));
    EXPECT_EQ(AwaitShown(Items()[0].second), L"<a=1>Ann</a>: <quote=5>first<quote=6>second");
    Say(3, L"Ann", TextEncode(LINE_TEXT));
    EXPECT_EQ(AwaitShown(Items()[1].second), L"<a=1>Ann</a>: <quote=14>first<p>second");
}

TEST_F(GmChatLogTest, ClickingTheSpeakerStartsAWhisperAndWithTheModifierLooksForTheCharacter) {
    Open();
    // The log belongs to the window here, so TearDown must leave it alone. Items needs m_log, so
    // the list is reached through the window's child instead.
    m_log = 0;
    uint32_t log = Child(GM_CHAT_TEST_LOG);
    Say(3, L"Ann Lee", Literal(L"hello"));
    uint32_t list = CtlViewGetPageFrame(FrameGetChild(log, 0));
    uint32_t item = 0;
    uint32_t code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    ASSERT_TRUE(item);
    FrameSendMessage(m_chat, GM_CHAT_MSG_OPEN_FULL, nullptr, nullptr);
    ASSERT_TRUE(Await([&] { return !Shown(item).empty(); }));
    Draw();
    // Nobody of that name is here: the modifier selects nothing and changes nothing.
    FrameNotify(RichText(item), CTLTEXTML_NOTIFY_ANCHOR, 1, reinterpret_cast<void*>(1));
    EXPECT_EQ(Tab(), 0);
    // The item tells the log, the log tells the window, and the window goes to tab 5, the whisper
    // tab, with the name filled in and the focus on the message.
    FrameNotify(RichText(item), CTLTEXTML_NOTIFY_ANCHOR, 1, nullptr);
    EXPECT_EQ(Tab(), 5);
    EXPECT_EQ(Text(Name()), L"Ann Lee");
    EXPECT_TRUE(FrameHasFocus(Message()));
}
