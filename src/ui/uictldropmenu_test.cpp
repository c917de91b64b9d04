/*
 * Drives a drop menu through a parent frame that answers its notifications, and checks when the
 * list opens, fills, closes and reports a choice. The fixture places the menu in the parent, and
 * PressButton sends a mouse-down straight to the menu's button. DropParentProc writes each
 * extended notification into s_dropNotes before it reacts, so a test can read back their order and
 * what was true at that moment. The list is looked up as a child of the menu, and an id of 0 means
 * closed. The notes are shared by all tests, so SetUp empties them before it creates frames.
 */
#include "ui/uictldropmenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"

namespace {

struct DropMenuNote {
    uint32_t notifyId;
    uintptr_t value;
    // Sampled while the notification is handled, because a test that looked afterwards could not
    // tell whether the list closed before or after it.
    bool listOpen;
};
std::vector<DropMenuNote> s_dropNotes;

// Fills the menu with an entry of value 11 and a disabled one of value 22 around a separator.
uint32_t DropParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The message id is tested first: data is read as a notify record only once the message is
    // known to be a notification.
    if (hdr->msgId != FRAME_MSG_NOTIFY || static_cast<const FrameNotifyRecord*>(data)->notifyId < FRAME_NOTIFY_EX)
        return FrameDefProc(hdr, data, result);
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    s_dropNotes.push_back({note.notifyId, note.value, FrameGetChild(note.childId, UI_CTL_DROP_MENU_CHILD_LIST) != 0});
    if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
        // Both entries carry the same text, so only the values 11 and 22 tell them apart.
        UiCtlDropMenuAdd first = {11, {nullptr, nullptr, nullptr, TextEncode(27)}};
        FrameSendMessage(note.childId, UI_CTL_DROP_MENU_MSG_ADD, &first, nullptr);
        FrameSendMessage(note.childId, UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR, nullptr, nullptr);
        UiCtlDropMenuAdd second = {22, {nullptr, nullptr, nullptr, TextEncode(27)}};
        FrameSendMessage(note.childId, UI_CTL_DROP_MENU_MSG_ADD_DISABLED, &second, nullptr);
    }
    return 0;
}

class UiCtlDropMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_dropNotes.clear();
        m_parent = FrameCreate(0, 0, 0, DropParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{300, 300});
        UiCtlDropMenuCreate create = {UiCtlDropMenuButtonProc, nullptr};
        m_menu = FrameCreate(m_parent, 0, 1, UiCtlDropMenuProc, &create, nullptr);
        FrameSetRect(m_menu, Vec2{100, 100}, Vec2{24, 24});
        IFrameLayoutPass();
    }
    void TearDown() override { FrameDestroy(m_parent); }
    uint32_t List() { return FrameGetChild(m_menu, UI_CTL_DROP_MENU_CHILD_LIST); }
    void PressButton() {
        FrameMsgMouse mouse = {0, 0, 5, 5, 1, 1, 0};
        Frame* button = IFrameGet(FrameGetChild(m_menu, UI_CTL_DROP_MENU_CHILD_BUTTON));
        IFrameSend(button, FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    // Sends the update message to the menu alone. A menu whose list has just closed needs this
    // before another press opens it.
    void NextFrame() { IFrameSend(IFrameGet(m_menu), FRAME_MSG_UPDATE, nullptr, nullptr); }
    // The code is the row's position in fill order, with the separator counted: 0 is value 11, 1
    // the separator, 2 value 22. It travels in the data pointer itself, not behind it.
    uint32_t Entry(uint32_t code) {
        uint32_t id = 0;
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void*>(uintptr_t(code)), &id);
        return id;
    }

    uint32_t m_parent = 0;
    uint32_t m_menu = 0;
};

// The parent fills the list the moment it opens; choosing an entry closes the list first and then
// tells the entry's value.
TEST_F(UiCtlDropMenuTest, OpensFillsAndTellsTheChoiceAfterClosing) {
    PressButton();
    ASSERT_TRUE(List());
    // Asserted rather than expected, since the next line indexes the vector.
    ASSERT_EQ(s_dropNotes.size(), 1u);
    EXPECT_EQ(s_dropNotes[0].notifyId, UI_CTL_DROP_MENU_NOTIFY_FILL);
    uint32_t entry = Entry(0);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(Entry(1));
    EXPECT_FALSE(FrameIsEnabled(Entry(2)));
    FrameMsgMouse release = {0, 0, 5, 5, 1, 0, 0};
    IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_UP, &release, nullptr);
    EXPECT_FALSE(List());
    ASSERT_EQ(s_dropNotes.size(), 2u);
    EXPECT_EQ(s_dropNotes[1].notifyId, UI_CTL_DROP_MENU_NOTIFY_CHOSEN);
    EXPECT_EQ(s_dropNotes[1].value, 11u);
    EXPECT_FALSE(s_dropNotes[1].listOpen);
}

// The press that closed the list (an ephemeral list goes as the mouse goes down outside it) does
// not open it again; a press on a later frame does.
TEST_F(UiCtlDropMenuTest, ThePressThatClosedTheListDoesNotReopenIt) {
    PressButton();
    ASSERT_TRUE(List());
    // Stands in for the mouse-down that closes the list. No update follows before the next press,
    // so both count as one frame.
    FrameDestroy(List());
    PressButton();
    EXPECT_FALSE(List());
    NextFrame();
    PressButton();
    EXPECT_TRUE(List());
    // A press on the button of an open menu closes it.
    PressButton();
    EXPECT_FALSE(List());
}

// A refill without a list sends no fill notification. With one open the count goes from 1, sent on
// opening, to 2.
TEST_F(UiCtlDropMenuTest, DisablingClosesTheListAndRefillingNeedsOne) {
    FrameSendMessage(m_menu, UI_CTL_DROP_MENU_MSG_REFILL, nullptr, nullptr);
    EXPECT_TRUE(s_dropNotes.empty());
    PressButton();
    FrameSendMessage(m_menu, UI_CTL_DROP_MENU_MSG_REFILL, nullptr, nullptr);
    EXPECT_EQ(s_dropNotes.size(), 2u);
    EXPECT_TRUE(Entry(2));
    FrameEnable(m_menu, false);
    EXPECT_FALSE(List());
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_menu, UI_CTL_DROP_MENU_CHILD_BUTTON)));
}

// The side is the smaller of the offered height and 24: 100 x 16 gives 16 x 16, and 100 x 100
// gives 24 x 24.
TEST_F(UiCtlDropMenuTest, TheButtonIsASquareOfAtMost24) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, m_menu, Vec2{100, 16});
    EXPECT_EQ(size.x, 16);
    EXPECT_EQ(size.y, 16);
    FrameMeasure(&size, m_menu, Vec2{100, 100});
    EXPECT_EQ(size.x, 24);
    EXPECT_EQ(size.y, 24);
}

}  // namespace
