// The chat window: its states and what each shows, the state and tab it keeps across windows, the
// tabs a player may choose, its keys with and without the focus, whispers and the half-typed lines
// that outlive it.
#include "ui/game/gmchat_test.h"

#include <algorithm>

#include "client/guild/guildcli.h"
#include "engine/controls/ctlbtn.h"

namespace {

struct Shown {
    bool filters;
    bool message;
    bool name;
    bool tabs;
};

class GmChatWindowTest : public GmChatTest {
protected:
    void ExpectShown(const Shown& shown, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(FrameIsShown(Child(GM_CHAT_TEST_BUTTON)));
        EXPECT_TRUE(FrameIsShown(Child(GM_CHAT_TEST_LOG)));
        EXPECT_EQ(FrameIsShown(Child(GM_CHAT_TEST_FILTERS)), shown.filters);
        EXPECT_EQ(FrameIsShown(Message()), shown.message);
        EXPECT_EQ(FrameIsShown(Name()), shown.name);
        EXPECT_EQ(FrameIsShown(Tabs()), shown.tabs);
    }
    // Whether a click inside the window lands on the window itself.
    bool TakesClicks() {
        IFrameLayoutPass();
        return IFrameHitTest(IFrameGet(m_chat), Vec2{200, 120}) != 0;
    }
    void Send(uint32_t msgId, const void* data = nullptr) {
        FrameSendMessage(m_chat, msgId, const_cast<void*>(data), nullptr);
    }
};

}  // namespace

TEST_F(GmChatWindowTest, TheStateButtonOpensTheClosedWindowInFullAndClosesItAgain) {
    Open();
    EXPECT_TRUE(IsClosed());
    ExpectShown({false, false, false, false}, "closed");
    CtlBtnPress(Child(GM_CHAT_TEST_BUTTON));
    EXPECT_FALSE(IsClosed());
    ExpectShown({true, true, false, true}, "full");
    EXPECT_EQ(PrefGetValue(GM_CHAT_TEST_PREF_STATE), 1u);
    CtlBtnPress(Child(GM_CHAT_TEST_BUTTON));
    EXPECT_TRUE(IsClosed());
    EXPECT_EQ(PrefGetValue(GM_CHAT_TEST_PREF_STATE), 0u);
}

TEST_F(GmChatWindowTest, ClosedAndEditOnlyWindowsLetClicksThroughToTheWorld) {
    Open();
    EXPECT_FALSE(TakesClicks());
    Send(GM_CHAT_MSG_OPEN_FULL);
    EXPECT_TRUE(TakesClicks());
    Send(GM_CHAT_MSG_CLOSE);
    Send(GM_CHAT_MSG_OPEN_EDIT);
    ExpectShown({false, true, false, true}, "edit");
    EXPECT_FALSE(TakesClicks());
    // An open window is not opened again in the other state.
    Send(GM_CHAT_MSG_OPEN_FULL);
    EXPECT_FALSE(TakesClicks());
}

// A fresh tab shows its border art over the button once it is drawn, focused or not.
TEST_F(GmChatWindowTest, EveryTabShowsItsBorderArtOverTheButton) {
    Open();
    Send(GM_CHAT_MSG_OPEN_FULL);
    Draw();
    for (int32_t page = 0; page < 6; ++page) {
        SCOPED_TRACE(page);
        uint32_t button = FrameGetChild(Tabs(), ~uint32_t(page));
        ASSERT_NE(button, 0u);
        uint32_t shownBorders = 0;
        for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
            TArray<HGrModel> models;
            IFrameContentAppendLayer(IFrameGet(button), layer, &models);
            for (HGrModel model : models) {
                // The art's 3 x 3 grid of pieces.
                bool border = FrameTestGeoset(model)->m_vertexCount == 16 && FrameTestGeoset(model)->m_indexCount == 54;
                shownBorders += border && FrameTestPart(model).visible;
            }
        }
        EXPECT_EQ(shownBorders, 1u);
    }
}

TEST_F(GmChatWindowTest, TheStoredStateAndTabChooseHowTheWindowOpens) {
    const struct {
        uint32_t state;
        uint32_t tab;
        const wchar_t* name;  // the name line's unsent text
        bool closed;
        int32_t openTab;
    } cases[] = {
        {0, 3, nullptr, true, 3},
        {7, 2, nullptr, true, 2},  // not a state: closed
        {1, 4, nullptr, false, 4},
        {2, 5, nullptr, false, 0},  // the whisper tab without a name
        {2, 5, L"Bob", false, 5},
        {1, 9, nullptr, false, 0},
        {1, 0xFFFFFFFA, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state * 100 + c.tab);
        PrefSetValue(GM_CHAT_TEST_PREF_STATE, c.state);
        PrefSetValue(GM_CHAT_TEST_PREF_TAB, c.tab);
        ChatCliSetWhisperFragment(c.name ? c.name : L"", 0);
        Open();
        EXPECT_EQ(IsClosed(), c.closed);
        EXPECT_EQ(Tab(), c.openTab);
        Close();
    }
}

TEST_F(GmChatWindowTest, TheFirstChatInAnOutpostOpensTheEditLineWithItsPrompt) {
    SetMapKind(MISSION_MAP_OUTPOST);
    PrefSetFlag(47, 1);
    Open();
    EXPECT_FALSE(IsClosed());
    EXPECT_FALSE(TakesClicks());
    FrameSetFocus(Message());
    Type(Message(), L"hello");
    Enter();
    EXPECT_EQ(PrefGetFlag(47), 0u);
    EXPECT_EQ(Sent(), std::vector<std::wstring>{L"!hello"});
    EXPECT_TRUE(IsClosed());
}

TEST_F(GmChatWindowTest, LeavingTheGuildDisablesItsTabsAndMovesTheCurrentTabToTheFirstEnabledOne) {
    for (uint32_t guildTab : {2u, 1u}) {
        SCOPED_TRACE(guildTab);
        PrefSetValue(GM_CHAT_TEST_PREF_STATE, 1);
        PrefSetValue(GM_CHAT_TEST_PREF_TAB, guildTab);
        Open();
        ASSERT_EQ(Tab(), int32_t(guildTab));
        FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, 0);
        EXPECT_FALSE(CtlPageIsPageEnabled(Tabs(), 1));
        EXPECT_FALSE(CtlPageIsPageEnabled(Tabs(), 2));
        EXPECT_EQ(Tab(), 0);
        EXPECT_FALSE(IsClosed());
        FrameBroadcast(UI_MSG_GUILD_PLAYER_GUILD, nullptr, 0);
        EXPECT_TRUE(CtlPageIsPageEnabled(Tabs(), 1));
        EXPECT_TRUE(CtlPageIsPageEnabled(Tabs(), 2));
        EXPECT_EQ(Tab(), 0);
        Close();
    }
}

TEST_F(GmChatWindowTest, AnObserverChoosesNeitherTheAllNorTheTradeTab) {
    SetPlayerFlags(PLAYER_FLAG_OBSERVER);
    Open();
    for (uint32_t tab = 0; tab < 6; ++tab)
        EXPECT_EQ(CtlPageIsPageEnabled(Tabs(), tab), tab != 0 && tab != 4) << tab;
    EXPECT_EQ(Tab(), 1);
    EXPECT_EQ(GmChatIsCalloutKeyDown(), 0u);
}

// The player may bind the call-out to any key, not only those the OS tells the state of at once.
TEST_F(GmChatWindowTest, ACalloutBoundToALetterIsReadWithoutFailing) {
    uint32_t saved[KEYS], remap[KEYS];
    FrameGetKeyRemap(KEYS, saved);
    std::copy(saved, saved + KEYS, remap);
    const uint32_t calloutAction = 148;
    remap[KEY_W] = calloutAction;
    FrameSetKeyRemap(KEYS, remap);
    EXPECT_EQ(GmChatIsCalloutKeyDown(), 0u);
    FrameSetKeyRemap(KEYS, saved);
}

TEST_F(GmChatWindowTest, ShiftAndATabKeyInAnEmptyLineChooseTheTabAndTypeNothing) {
    Open();
    Send(GM_CHAT_MSG_OPEN_EDIT);
    FrameSetFocus(Message());
    Key(KEY_0 + 3, KEY_MOD_SHIFT, L'#');
    EXPECT_EQ(Tab(), 3);
    EXPECT_EQ(Text(Message()), L"");
    EXPECT_TRUE(FrameHasFocus(Message()));
    // In a line that holds text the same keys type.
    Type(Message(), L"x");
    Key(KEY_0 + 1, KEY_MOD_SHIFT, L'!');
    EXPECT_EQ(Tab(), 3);
    EXPECT_EQ(Text(Message()), L"x!");
}

TEST_F(GmChatWindowTest, TheWindowsKeysReachItWithoutTheFocus) {
    Open();
    FrameSetFocus(0);
    Key(KEY_0 + 4, KEY_MOD_SHIFT, L'$');
    EXPECT_FALSE(IsClosed());
    EXPECT_EQ(Tab(), 4);
    EXPECT_TRUE(FrameHasFocus(Message()));
    EXPECT_EQ(Text(Message()), L"");
    Key(KEY_ESCAPE);
    EXPECT_TRUE(IsClosed());
    Key(192);
    EXPECT_FALSE(IsClosed());
    EXPECT_TRUE(FrameHasFocus(Message()));
    EXPECT_EQ(Text(Message()), L"/");
}

TEST_F(GmChatWindowTest, AWhisperGoesToTheNameWithoutItsSuffixOrToTheLastPartner) {
    Open();
    Send(GM_CHAT_MSG_WHISPER, L"Ann Lee [Tag]");
    EXPECT_EQ(Tab(), 5);
    EXPECT_FALSE(IsClosed());
    ExpectShown({false, true, true, true}, "whisper");
    EXPECT_EQ(Text(Name()), L"Ann Lee");
    EXPECT_TRUE(FrameHasFocus(Message()));
    Close();
    // Without a name: the last partner fills an empty name line; a name line that holds a name
    // waits for the player.
    ChatCliSetWhisperFragment(L"", 0);
    Open();
    ChatCliAddWhisperName(L"Bo");
    Send(GM_CHAT_MSG_WHISPER, L"");
    EXPECT_EQ(Text(Name()), L"Bo");
    EXPECT_TRUE(FrameHasFocus(Message()));
    Send(GM_CHAT_MSG_WHISPER, nullptr);
    EXPECT_TRUE(FrameHasFocus(Name()));
    Key(KEY_TAB);
    EXPECT_TRUE(FrameHasFocus(Message()));
}

TEST_F(GmChatWindowTest, HalfTypedLinesAndTheirFocusOutliveTheWindow) {
    Open();
    Send(GM_CHAT_MSG_WHISPER, L"Cy");
    Type(Message(), L"half a line");
    Close();
    Open();
    EXPECT_EQ(Tab(), 5);
    EXPECT_EQ(Text(Name()), L"Cy");
    EXPECT_EQ(Text(Message()), L"half a line");
    EXPECT_TRUE(FrameHasFocus(Message()));
}
