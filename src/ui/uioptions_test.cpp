/*
 * Opens the dialog in its in-game, menu and customization variants and checks which pages are
 * enabled, which page comes up, what is broadcast, and how the window position is stored and
 * restored. Each test drives real frames: the fixture makes a parent and a listener, and the
 * dialog is destroyed and created anew to see what survives it. The remembered page and the window
 * preferences outlive a dialog, so they are reset around each test.
 */
#include "ui/uioptions.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/uictlplace.h"

namespace {

// The broadcast values in order of arrival, 1 for customization shown and 0 for another page.
std::vector<uint32_t> s_customizeShown;

uint32_t CustomizeListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Copies the value, as the data points at the sender's local variable.
    if (hdr->msgId == UI_MSG_CUSTOMIZE_SHOWN)
        s_customizeShown.push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

class UiOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DlgOptionsTestResetPage();
        s_customizeShown.clear();
        // Subscribed before any dialog exists, so the broadcast sent during creation is caught
        // too.
        m_listener = FrameCreate(0, 0, 0, CustomizeListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CUSTOMIZE_SHOWN);
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
    }
    void TearDown() override {
        // The dialog is a child of m_parent and goes first, while its id is still valid.
        Close();
        FrameDestroy(m_parent);
        FrameDestroy(m_listener);
        for (uint32_t pref : {UI_OPTIONS_WINDOW_PREF, UI_OPTIONS_WINDOW_PREF_MENU})
            PrefResetWindow(pref);
        TextFlushTempBuffers();
    }

    // Closes an open dialog first, so two calls in a row act as closing and reopening it.
    void Open(uint32_t style) {
        Close();
        m_dialog = FrameCreate(m_parent, style, 0, DlgOptionsProc, nullptr, L"Options");
    }
    void Close() {
        if (m_dialog)
            FrameDestroy(m_dialog);
        // Zero marks no dialog, which lets TearDown and Open call Close at any time.
        m_dialog = 0;
    }
    uint32_t Pages() const { return FrameGetChild(m_dialog, UI_OPTIONS_CHILD_PAGES); }
    // As a press of the page's tab: the page control shows the page, then tells the dialog.
    void SwitchTo(uint32_t page) {
        CtlPageShowPage(Pages(), page);
        FrameNotify(Pages(), CTL_PAGE_NOTIFY_CHANGED, page, nullptr);
    }

    uint32_t m_listener = 0;
    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

TEST_F(UiOptionsTest, BeforeTheGameKeysAndCustomizationAreDisabled) {
    const struct {
        uint32_t style;
        bool laterPagesEnabled;
    } cases[] = {{UI_OPTIONS_STYLE_MENU, false}, {0, true}};
    for (const auto& c : cases) {
        Open(c.style);
        for (uint32_t page = 0; page < UI_OPTIONS_PAGES; ++page) {
            // Key bindings and customization are the last two codes, 3 and 4, so one comparison
            // separates them from the pages offered everywhere.
            bool expected = page < UI_OPTIONS_PAGE_KEYS || c.laterPagesEnabled;
            EXPECT_EQ(CtlPageIsPageEnabled(Pages(), page), expected) << c.style << " page " << page;
            // A disabled page still has a frame.
            EXPECT_NE(CtlPageGetPageFrame(Pages(), page), 0u) << page;
        }
    }
}

TEST_F(UiOptionsTest, TheRememberedPageOpensOnlyWhenEnabled) {
    Open(0);
    SwitchTo(UI_OPTIONS_PAGE_KEYS);
    Open(0);
    EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(UI_OPTIONS_PAGE_KEYS));
    // Key bindings are still remembered here but disabled, so the menu variant falls back to the
    // general page.
    Open(UI_OPTIONS_STYLE_MENU);
    EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(UI_OPTIONS_PAGE_GENERAL));
    SwitchTo(UI_OPTIONS_PAGE_SOUND);
    Open(UI_OPTIONS_STYLE_MENU);
    EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(UI_OPTIONS_PAGE_SOUND));
}

TEST_F(UiOptionsTest, TheCustomizationVariantStartsThereAndRemembersNothing) {
    Open(0);
    SwitchTo(UI_OPTIONS_PAGE_GRAPHICS);
    // Drops the broadcasts of the first dialog, so that only those of the customization variant
    // are compared below.
    s_customizeShown.clear();
    Open(UI_OPTIONS_STYLE_CUSTOMIZE);
    EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(UI_OPTIONS_PAGE_CUSTOMIZE));
    SwitchTo(UI_OPTIONS_PAGE_SOUND);
    SwitchTo(UI_OPTIONS_PAGE_CUSTOMIZE);
    // Opening sends the first 1, and the two switches send 0 and 1.
    EXPECT_EQ(s_customizeShown, (std::vector<uint32_t>{1, 0, 1}));
    // Graphics comes back although sound and customization were shown since, because that variant
    // remembers nothing.
    Open(0);
    EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(UI_OPTIONS_PAGE_GRAPHICS));
}

TEST_F(UiOptionsTest, AStoredLeftUpperPositionPlacesTheDialog) {
    // The open bit does not matter, while a right anchor or the form flag keeps the stored numbers
    // from being used.
    const struct {
        uint32_t flags;
        bool placed;
    } cases[] = {
        {PREF_WINDOW_LEFT | PREF_WINDOW_UPPER, true},
        {PREF_WINDOW_LEFT | PREF_WINDOW_UPPER | PREF_WINDOW_OPEN, true},
        {PREF_WINDOW_RIGHT | PREF_WINDOW_UPPER, false},
        {PREF_WINDOW_FORM, false},
    };
    for (const auto& c : cases) {
        PrefSetWindow(UI_OPTIONS_WINDOW_PREF_MENU, {c.flags, 30, 40, 330, 440});
        Open(UI_OPTIONS_STYLE_MENU);
        FramePosition position;
        FrameGetPosition(m_dialog, &position);
        EXPECT_EQ(position.flags == (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP), c.placed) << c.flags;
        if (c.placed) {
            EXPECT_FLOAT_EQ(position.x1, 30) << c.flags;
            // Up is y2, so the stored upper offset of 40 is read from there.
            EXPECT_FLOAT_EQ(position.y2, 40) << c.flags;
        }
    }
}

TEST_F(UiOptionsTest, MovingTheDialogStoresItsPlaceForItsVariant) {
    const struct {
        uint32_t style;
        uint32_t pref;
        uint32_t other;
        bool shown;
    } cases[] = {
        {0, UI_OPTIONS_WINDOW_PREF, UI_OPTIONS_WINDOW_PREF_MENU, false},
        {UI_OPTIONS_STYLE_MENU, UI_OPTIONS_WINDOW_PREF_MENU, UI_OPTIONS_WINDOW_PREF, true},
    };
    for (const auto& c : cases) {
        // Both preferences start at their defaults, which is what the check on the other variant's
        // preference relies on.
        for (uint32_t pref : {UI_OPTIONS_WINDOW_PREF, UI_OPTIONS_WINDOW_PREF_MENU})
            PrefResetWindow(pref);
        // Sets the open bit beforehand, to see that storing a position keeps it.
        PrefSetWindowShown(c.pref, c.shown);
        Open(c.style);
        FrameSetRect(m_dialog, {50, 60}, {300, 200});
        // Brings the layout up to date, so that the handler reads the new rectangle.
        IFrameLayoutPass();
        // Sent by hand, as at the end of a drag.
        IFrameSend(IFrameGet(m_dialog), FRAME_MSG_MOVE_END, nullptr, nullptr);
        PrefWindow window;
        PrefGetWindow(c.pref, &window);
        EXPECT_EQ(window.flags, (PREF_WINDOW_LEFT | PREF_WINDOW_UPPER) | (c.shown ? PREF_WINDOW_OPEN : 0)) << c.style;
        EXPECT_FLOAT_EQ(window.x1, 50) << c.style;
        // The other variant's preference must stay untouched.
        EXPECT_TRUE(PrefIsWindowDefault(c.other)) << c.style;
        // Opened again, the dialog is where it was left.
        FramePosition left;
        FrameGetPosition(m_dialog, &left);
        Open(c.style);
        FramePosition reopened;
        FrameGetPosition(m_dialog, &reopened);
        EXPECT_EQ(reopened.flags, left.flags) << c.style;
        EXPECT_FLOAT_EQ(reopened.x1, left.x1) << c.style;
        EXPECT_FLOAT_EQ(reopened.y2, left.y2) << c.style;
        EXPECT_FLOAT_EQ(reopened.x2, left.x2) << c.style;
        EXPECT_FLOAT_EQ(reopened.y1, left.y1) << c.style;
    }
}

}  // namespace
