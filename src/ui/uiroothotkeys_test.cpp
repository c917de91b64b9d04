/*
 * Tests the root's hot keys on real frames: the states in which the exit menu and the options
 * dialog open, what the menu's buttons broadcast, and the toggles for the interface and the net
 * graph. A listener frame answers the state query from s_hotkeyState and collects the logouts,
 * while keys are sent directly to a root that has the hot-key class. A test sets a state, presses
 * a key and then looks at the root's children or at the collected logouts. The last test checks
 * the dialog's place with the program's forms loaded.
 */
#include "ui/uiroot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/os/win32/oskeys.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmforms_test.h"
#include "ui/uiapi.h"
#include "ui/uigame.h"
#include "ui/uioptions.h"

namespace {

// The state the listener answers with. SetUp does not reset it, so each fixture test sets it,
// mostly through Press.
uint32_t s_hotkeyState = UI_STATE_NONE;
std::vector<UiMsgLogout> s_hotkeyLogouts;

uint32_t HotkeyListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_QUERY_UI_STATE:
        *static_cast<uint32_t*>(result) = s_hotkeyState;
        return 0;
    case UI_MSG_LOGOUT:
        s_hotkeyLogouts.push_back(*static_cast<const UiMsgLogout*>(data));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// The same numbers as the constants in uiroothotkeys.cpp, which are local to that file; both have
// to change together.
const uint32_t UI_TEST_KEY_EXIT = 135;
const uint32_t UI_TEST_KEY_OPTIONS = 141;
const uint32_t UI_TEST_KEY_CUSTOMIZE = 193;

// A stand-in root with the hot-key class pushed, and a listener that answers the UI state.
class UiRootHotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_hotkeyLogouts.clear();
        m_listener = FrameCreate(0, 0, 0, HotkeyListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_QUERY_UI_STATE);
        FrameSubscribe(m_listener, UI_MSG_LOGOUT);
        m_root = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
        // The frame below the class has only the default procedure, so the menu and the dialog can
        // come from the hot-key class alone.
        FramePushClass(m_root, UiRootHotkeyProc, 0);
    }
    void TearDown() override {
        FrameDestroy(m_root);
        FrameDestroy(m_listener);
        TextFlushTempBuffers();
    }

    // The state is set before the send because the handler asks for it while it handles the key.
    // The message goes straight to the frame, so key registration and focus play no part.
    void Press(uint32_t key, UiState state) {
        s_hotkeyState = state;
        FrameMsgKey message = {key, 0, 0};
        IFrameSend(IFrameGet(m_root), FRAME_MSG_KEY_DOWN, &message, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_root, code); }

    uint32_t m_listener = 0;
    uint32_t m_root = 0;
};

TEST_F(UiRootHotkeyTest, ExitMenuNeverOnLoginLoadingOrLoggingOut) {
    for (UiState state : {UI_STATE_ACCOUNT_EDIT, UI_STATE_LOGIN, UI_STATE_LOADING, UI_STATE_LOGGING_OUT}) {
        Press(UI_TEST_KEY_EXIT, state);
        EXPECT_EQ(Child(UI_ROOT_CHILD_EXIT_MENU), 0u) << state;
    }
    // The same press in an allowed state opens the menu, which shows that the refusals above were
    // due to the state.
    Press(UI_TEST_KEY_EXIT, UI_STATE_CHAR_SELECT);
    ASSERT_NE(Child(UI_ROOT_CHILD_EXIT_MENU), 0u);
    // Outside the world the menu has the second button.
    EXPECT_EQ(FrameTestStyles(Child(UI_ROOT_CHILD_EXIT_MENU), DLG_MSG_STYLE_BTN_2), DLG_MSG_STYLE_BTN_2);
}

TEST_F(UiRootHotkeyTest, ExitMenuLeavesForCharacterSelectOrLogsOut) {
    const struct {
        UiState state;
        uint32_t button;
        bool leaves;
        // Expected in the logout: 1 for character select, 0 for logging out. Rows that do not
        // leave are not checked against it.
        uint32_t complete;
    } cases[] = {
        {UI_STATE_IN_WORLD, DLGMSG_NOTIFY_BUTTON_4, true, 1},
        {UI_STATE_IN_WORLD, DLGMSG_NOTIFY_BUTTON_6, true, 0},
        {UI_STATE_IN_WORLD, DLGMSG_NOTIFY_BUTTON_2, false, 0},
        {UI_STATE_CHAR_SELECT, DLGMSG_NOTIFY_BUTTON_4, false, 0},
        {UI_STATE_CHAR_SELECT, DLGMSG_NOTIFY_BUTTON_6, true, 0},
    };
    for (const auto& c : cases) {
        s_hotkeyLogouts.clear();
        // Every case ends with the menu closed, so this press builds a new one with the style and
        // buttons of the row's own state.
        Press(UI_TEST_KEY_EXIT, c.state);
        uint32_t menu = Child(UI_ROOT_CHILD_EXIT_MENU);
        ASSERT_NE(menu, 0u);
        EXPECT_EQ(FrameTestStyles(menu, DLG_MSG_STYLE_BTN_2), c.state == UI_STATE_IN_WORLD ? 0u : DLG_MSG_STYLE_BTN_2);
        FrameNotify(menu, c.button, 0, nullptr);
        EXPECT_EQ(Child(UI_ROOT_CHILD_EXIT_MENU), 0u) << c.state << " " << c.button;
        // Button 4 shows the difference by state: one logout in the world, none on character
        // select, where it only cancels.
        ASSERT_EQ(s_hotkeyLogouts.size(), c.leaves ? 1u : 0u) << c.state << " " << c.button;
        if (c.leaves) {
            EXPECT_EQ(s_hotkeyLogouts[0].request, 1u);
            EXPECT_EQ(s_hotkeyLogouts[0].complete, c.complete);
        }
    }
}

TEST_F(UiRootHotkeyTest, ExitMenuIgnoresButtonsWhileLoggingOut) {
    Press(UI_TEST_KEY_EXIT, UI_STATE_IN_WORLD);
    uint32_t menu = Child(UI_ROOT_CHILD_EXIT_MENU);
    ASSERT_NE(menu, 0u);
    // The state changes while the menu is open, so the refusal tested is the one in
    // OnExitMenuNotify and not the one that keeps the menu from opening.
    s_hotkeyState = UI_STATE_LOGGING_OUT;
    FrameNotify(menu, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    EXPECT_TRUE(s_hotkeyLogouts.empty());
    // Comparing with the old id shows that the same menu is still there.
    EXPECT_EQ(Child(UI_ROOT_CHILD_EXIT_MENU), menu);
}

TEST_F(UiRootHotkeyTest, OptionsKeyTogglesTheDialog) {
    for (UiState state : {UI_STATE_LOADING, UI_STATE_NONE}) {
        Press(UI_TEST_KEY_OPTIONS, state);
        EXPECT_EQ(Child(UI_ROOT_CHILD_OPTIONS), 0u) << state;
    }
    // The customization page only in the world.
    Press(UI_TEST_KEY_CUSTOMIZE, UI_STATE_CHAR_SELECT);
    EXPECT_EQ(Child(UI_ROOT_CHILD_OPTIONS), 0u);
    // Login refuses the exit menu but allows the options.
    Press(UI_TEST_KEY_OPTIONS, UI_STATE_LOGIN);
    ASSERT_NE(Child(UI_ROOT_CHILD_OPTIONS), 0u);
    // The mask covers the base style 0x20 and the bits 0x1000 and 0x2000. Outside the world only
    // the first of the two is set, which gives 0x1020.
    EXPECT_EQ(FrameTestStyles(Child(UI_ROOT_CHILD_OPTIONS), 0x3020), 0x1020u);
    // On the login screen the key bindings and the customization are not offered.
    uint32_t pages = FrameGetChild(Child(UI_ROOT_CHILD_OPTIONS), UI_OPTIONS_CHILD_PAGES);
    // Pages numbered below UI_OPTIONS_PAGE_KEYS must be enabled and all from it on disabled.
    for (uint32_t page = 0; page < UI_OPTIONS_PAGES; ++page)
        EXPECT_EQ(CtlPageIsPageEnabled(pages, page), page < UI_OPTIONS_PAGE_KEYS) << page;
    Press(UI_TEST_KEY_OPTIONS, UI_STATE_LOGIN);
    EXPECT_EQ(Child(UI_ROOT_CHILD_OPTIONS), 0u);
    // The dialog was closed just before, so this press opens a new one; in the world the
    // customization key gives 0x2020, without the 0x1000 of the login screen.
    Press(UI_TEST_KEY_CUSTOMIZE, UI_STATE_IN_WORLD);
    ASSERT_NE(Child(UI_ROOT_CHILD_OPTIONS), 0u);
    EXPECT_EQ(FrameTestStyles(Child(UI_ROOT_CHILD_OPTIONS), 0x3020), 0x2020u);
}

TEST_F(UiRootHotkeyTest, MapConnectionClosesMenuAndOptions) {
    s_hotkeyState = UI_STATE_IN_WORLD;
    FrameBroadcast(0x1000016C, nullptr, 0);  // as the exit key
    Press(UI_TEST_KEY_OPTIONS, UI_STATE_IN_WORLD);
    ASSERT_NE(Child(UI_ROOT_CHILD_EXIT_MENU), 0u);
    ASSERT_NE(Child(UI_ROOT_CHILD_OPTIONS), 0u);
    // One broadcast has to close both windows; no key is pressed in between.
    FrameBroadcast(0x1000010F, nullptr, 0);
    EXPECT_EQ(Child(UI_ROOT_CHILD_EXIT_MENU), 0u);
    EXPECT_EQ(Child(UI_ROOT_CHILD_OPTIONS), 0u);
}

// Frame id 0 will do, since hiding the interface does not use the root. The last press is needed
// as well as tested: the hidden flag is shared by the program, and later tests expect the
// interface shown.
TEST(UiRootKeys, HideTheInterfaceWithCtrlShiftOnly) {
    ASSERT_FALSE(UiRootTestIsUiHidden());
    UiRootOnKeyDown(0, FrameMsgKey{72, 0, KEY_MOD_CTRL});
    EXPECT_FALSE(UiRootTestIsUiHidden());
    UiRootOnKeyDown(0, FrameMsgKey{72, 0, KEY_MOD_CTRL | KEY_MOD_SHIFT});
    EXPECT_TRUE(UiRootTestIsUiHidden());
    UiRootOnKeyDown(0, FrameMsgKey{72, 0, KEY_MOD_CTRL | KEY_MOD_SHIFT});
    EXPECT_FALSE(UiRootTestIsUiHidden());
}

// Key 41 without Shift must do nothing. With Shift, graph 0 comes on, and the second press turns
// it off again.
TEST(UiRootKeys, NetGraphWithShiftShowsTrafficAlone) {
    UiRootOnKeyDown(0, FrameMsgKey{41, 0, 0});
    EXPECT_FALSE(UiRootTestIsNetGraphOn(0));
    UiRootOnKeyDown(0, FrameMsgKey{41, 0, KEY_MOD_SHIFT});
    EXPECT_TRUE(UiRootTestIsNetGraphOn(0));
    // Neither a game master nor of the server's login type.
    EXPECT_FALSE(UiRootTestIsNetGraphOn(1));
    EXPECT_FALSE(UiRootTestIsNetGraphOn(2));
    UiRootOnKeyDown(0, FrameMsgKey{41, 0, KEY_MOD_SHIFT});
    EXPECT_FALSE(UiRootTestIsNetGraphOn(0));
    // Switching off leaves the graph's handle and the timer in place; this releases them before
    // the next test.
    UiRootDestroyNetGraph();
}

}  // namespace

// Laid out by the program's forms, the options key opens the dialog in the middle of the root,
// inside it, with its version line and its pages in places of their own.
TEST_F(UiRootHotkeyTest, TheProgramsFormsPlaceTheOptionsDialog) {
    // Runs in the child process that EXPECT_EXIT starts, so the loaded forms do not affect other
    // tests. Faults are gathered as text and handed to GmTestEndLayoutChild, and exit code 0 means
    // that the layout passed.
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        Press(UI_TEST_KEY_OPTIONS, UI_STATE_LOGIN);
        const uint32_t options = Child(UI_ROOT_CHILD_OPTIONS);
        // The window rectangles are read only after this pass, which places the frames just
        // created.
        IFrameLayoutPass();
        // The version line measures by its font, which the tests lack.
        std::string wrong = GmTestMisplaced({{"options", m_root, UI_ROOT_CHILD_OPTIONS}}) +
                            GmTestMisplaced({{"pages", options, UI_OPTIONS_CHILD_PAGES}});
        const MathRect& dialog = IFrameGet(options)->rect.window;
        const Vec2 root = FrameGetRootSize();
        // The sum of two opposite edges is twice the dialog's middle, and the root's size is twice
        // its own, so nothing needs halving. A dialog from 200 to 600 in a root 800 wide gives 800
        // - 800 = 0. The limit of 2 allows the middle to be one unit off.
        if (std::abs((dialog.x1 + dialog.x2) - root.x) > 2 || std::abs((dialog.y1 + dialog.y2) - root.y) > 2)
            wrong += "the dialog stands at " + std::to_string(dialog.x1) + ", " + std::to_string(dialog.y1) + " to " +
                     std::to_string(dialog.x2) + ", " + std::to_string(dialog.y2) + ", off the middle of " +
                     std::to_string(root.x) + " x " + std::to_string(root.y) + "\n";
        GmTestEndLayoutChild(wrong);
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
