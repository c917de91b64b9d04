/*
 * Puts a group header or a bullet under a bare parent frame, works it by message or by a simulated
 * press, and reads the outcome back by message. The parent's procedure appends the notifications
 * it receives to a file-wide vector, since a frame procedure has no fixture to write to. SetUp
 * therefore empties that vector before each test, and destroying the parent in TearDown ends the
 * test's frames.
 */
#include "ui/uictlgroupheader.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/controls/ctlimglist.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> s_headerNotes;

uint32_t HeaderParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The id test comes first because data is a FrameNotifyRecord just for this message.
    // Notifications below FRAME_NOTIFY_EX take the default route, so they don't add to the counts
    // the tests check.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= FRAME_NOTIFY_EX) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        s_headerNotes.emplace_back(note.notifyId, note.value);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiCtlGroupHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_headerNotes.clear();
        m_parent = FrameCreate(0, 0, 0, HeaderParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{300, 100});
    }
    void TearDown() override { FrameDestroy(m_parent); }
    uint32_t Header(uint32_t style) {
        uint32_t header = FrameCreate(m_parent, style, 1, UiCtlGroupHeaderProc, nullptr, nullptr);
        FrameSetRect(header, Vec2{0, 0}, Vec2{200, 20});
        IFrameLayoutPass();
        return header;
    }
    static uint32_t IsOpen(uint32_t header) {
        // 2 is neither open nor closed, so a header that leaves the message unanswered fails
        // either expectation.
        uint32_t open = 2;
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_IS_OPEN, &open, nullptr);
        return open;
    }
    static void PressCheck(uint32_t header) {
        FrameMsgMouse mouse = {0, 0, 5, 5, 1, 1, 0};
        // Both halves of the press go straight to the check child, with no hit test to choose the
        // receiver.
        Frame* check = IFrameGet(FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_CHECK));
        IFrameSend(check, FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        mouse.buttonState = 0;
        IFrameSend(check, FRAME_MSG_MOUSE_UP, &mouse, nullptr);
    }

    uint32_t m_parent = 0;
};

TEST_F(UiCtlGroupHeaderTest, PressingTheCheckOpensAtOnceAndClosesAgain) {
    uint32_t header = Header(0);
    EXPECT_EQ(IsOpen(header), 0u);
    PressCheck(header);
    EXPECT_EQ(IsOpen(header), 1u);
    ASSERT_EQ(s_headerNotes.size(), 1u);
    EXPECT_EQ(s_headerNotes[0], std::make_pair(UI_CTL_GROUP_HEADER_NOTIFY_OPEN, uintptr_t(1)));
    PressCheck(header);
    EXPECT_EQ(IsOpen(header), 0u);
    EXPECT_EQ(s_headerNotes.back(), std::make_pair(UI_CTL_GROUP_HEADER_NOTIFY_OPEN, uintptr_t(0)));
}

TEST_F(UiCtlGroupHeaderTest, AFixedGroupHidesItsCheckYetOpensByMessage) {
    uint32_t header = Header(UI_CTL_GROUP_HEADER_STYLE_FIXED);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_CHECK)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_NAME)));
    // The new state travels in the data pointer itself, not in something it points to.
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(1), nullptr);
    EXPECT_EQ(IsOpen(header), 1u);
    // Opened by its owner, the group tells nobody: only the player's press is news.
    EXPECT_TRUE(s_headerNotes.empty());
}

TEST_F(UiCtlGroupHeaderTest, BulletShowsSetAndUnsetImages) {
    uint32_t bullet = FrameCreate(m_parent, 0, 2, UiCtlBulletProc, nullptr, nullptr);
    // 7 is neither expected index, so an unwritten result shows.
    uint32_t index = 7;
    CtlImageListGetImageIndex(bullet, &index);
    EXPECT_EQ(index, 0u);
    // Null data is state 0, and it selects image 1; the bullet starts on image 0.
    FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, nullptr, nullptr);
    CtlImageListGetImageIndex(bullet, &index);
    EXPECT_EQ(index, 1u);
    Vec2 size{0, 0};
    FrameMeasure(&size, bullet, Vec2{100, 100});
    // 10 x 10 and the margin of 2 on its right.
    EXPECT_EQ(size.x, 12);
    EXPECT_EQ(size.y, 10);
}

}  // namespace
