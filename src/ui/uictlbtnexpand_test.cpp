/*
 * Sends mouse messages straight to an expand button and checks its checked state, the
 * notifications its parent receives, its margins and its models. The fixture clears the shared
 * s_expandNotes, then builds a parent whose procedure records notifications, with the button as
 * its child, and runs a layout pass before each test body. The image numbers are checked
 * separately, without a frame.
 */
#include "ui/uictlbtnexpand.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"

namespace {

std::vector<uint32_t> s_expandNotes;

uint32_t ExpandParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Ids below 6 are left to the default handling; recorded ones stop here.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_expandNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiCtlBtnExpandTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_expandNotes.clear();
        m_parent = FrameCreate(0, 0, 0, ExpandParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{200, 200});
        m_button = FrameCreate(m_parent, 0, 1, UiCtlBtnExpandProc, nullptr, nullptr);
        FrameSetRect(m_button, Vec2{10, 10}, Vec2{16, 16});
        IFrameLayoutPass();
    }
    void TearDown() override { FrameDestroy(m_parent); }
    void Mouse(uint32_t msgId, uint32_t buttons) {
        FrameMsgMouse mouse = {0, 0, 5, 5, 1, buttons, 0};
        IFrameSend(IFrameGet(m_button), msgId, &mouse, nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_button = 0;
};

TEST_F(UiCtlBtnExpandTest, OpensAndClosesWhenTheMouseButtonGoesDown) {
    Mouse(FRAME_MSG_MOUSE_DOWN, 1);
    EXPECT_TRUE(CtlBtnIsChecked(m_button));
    // The change of state (7) is notified before the click (6).
    EXPECT_EQ(s_expandNotes, (std::vector<uint32_t>{7, 6}));
    Mouse(FRAME_MSG_MOUSE_UP, 0);
    EXPECT_TRUE(CtlBtnIsChecked(m_button));
    // The release adds nothing, because the button already acted on the press.
    EXPECT_EQ(s_expandNotes.size(), 2u);
    Mouse(FRAME_MSG_MOUSE_DOWN, 1);
    EXPECT_FALSE(CtlBtnIsChecked(m_button));
    // The list keeps growing through the test, so the second press appears as 8 and 6 behind the
    // first pair.
    EXPECT_EQ(s_expandNotes, (std::vector<uint32_t>{7, 6, 8, 6}));
}

TEST_F(UiCtlBtnExpandTest, HasNoMarginsAndNoCheckMark) {
    MathRect m = IFrameNonClientMargins(IFrameGet(m_button));
    EXPECT_EQ(m.x1, 0);
    EXPECT_EQ(m.y1, 0);
    EXPECT_EQ(m.x2, 0);
    EXPECT_EQ(m.y2, 0);
    IFrameContentPass(0);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(m_button), 0, &models);
    // A single model in layer 0 means that the background part drew there and no check mark was
    // added beside it.
    EXPECT_EQ(models.Count(), 1u);
}

// Open and closed stay apart whatever else changes; a disabled button shows its state too.
TEST(UiCtlBtnExpand, ImageByState) {
    EXPECT_EQ(UiCtlBtnExpandImage(false, false), 0u);
    EXPECT_EQ(UiCtlBtnExpandImage(false, true), 1u);
    EXPECT_EQ(UiCtlBtnExpandImage(true, false), 2u);
    EXPECT_EQ(UiCtlBtnExpandImage(true, true), 3u);
}

}  // namespace
