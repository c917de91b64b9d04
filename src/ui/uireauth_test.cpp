/*
 * Creates the panel without a parent and works it through its children: presses on the button,
 * closing notifications sent in the dialog's name, and a layout of known size. The dialog opened
 * is the real one, found by its child code.
 */
#include "ui/uireauth.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"

namespace {

class UiReauthTest : public ::testing::Test {
protected:
    void SetUp() override { m_panel = FrameCreate(0, 0, 1, UiReauthProc, nullptr, nullptr); }
    void TearDown() override {
        FrameDestroy(m_panel);
        TextFlushTempBuffers();
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_panel, code); }
    // Walks all the siblings and counts, because a lookup by code gives a single frame and would
    // not show a second dialog.
    uint32_t DialogCount() const {
        uint32_t count = 0;
        for (uint32_t child = FrameGetRelative(m_panel, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_panel, FRAME_REL_NEXT_SIBLING, child))
            count += FrameGetChildCode(child) == UI_REAUTH_DIALOG;
        return count;
    }
    // The dialog ends as it does: it tells the panel how, then goes.
    void CloseDialog(uint32_t notifyId) {
        uint32_t dialog = Child(UI_REAUTH_DIALOG);
        FrameNotify(dialog, notifyId, 0, nullptr);
        FrameDestroy(dialog);
    }

    uint32_t m_panel = 0;
};

TEST_F(UiReauthTest, PressingTwiceOpensTheDialogOnce) {
    CtlBtnPress(Child(UI_REAUTH_BUTTON));
    CtlBtnPress(Child(UI_REAUTH_BUTTON));
    EXPECT_EQ(DialogCount(), 1u);
    EXPECT_FALSE(FrameIsEnabled(Child(UI_REAUTH_BUTTON)));
}

// However the dialog ended, the player can ask again.
TEST_F(UiReauthTest, ClosingTheDialogEnablesTheButtonAgain) {
    // Both closing codes run on the same panel, so the second press also depends on the button
    // having been enabled again by the first closing.
    for (uint32_t closing : {6u, 7u}) {
        CtlBtnPress(Child(UI_REAUTH_BUTTON));
        CloseDialog(closing);
        EXPECT_TRUE(FrameIsEnabled(Child(UI_REAUTH_BUTTON))) << closing;
        EXPECT_EQ(DialogCount(), 0u);
    }
}

TEST_F(UiReauthTest, TextSitsAboveTheCentredButton) {
    FrameSetRect(m_panel, {0, 0}, {400, 200});
    IFrameLayoutPass();
    Vec2 textAt = {0, 0}, textSize = {0, 0}, buttonAt = {0, 0}, buttonSize = {0, 0};
    FrameGetRects(Child(UI_REAUTH_TEXT), &textAt, &textSize, nullptr, nullptr);
    FrameGetRects(Child(UI_REAUTH_BUTTON), &buttonAt, &buttonSize, nullptr, nullptr);
    // From 400 x 200: 0.125 * 400 = 50, 0.45 * 200 = 90, 0.75 * 400 = 300 and 0.5 * 200 = 100.
    EXPECT_FLOAT_EQ(textAt.x, 50);
    EXPECT_FLOAT_EQ(textAt.y, 90);
    EXPECT_FLOAT_EQ(textSize.x, 300);
    EXPECT_FLOAT_EQ(textSize.y, 100);
    // The button's width comes from measuring, so only its centre, 400 / 2, is fixed. A width
    // above zero keeps an empty frame from passing.
    EXPECT_GT(buttonSize.x, 0);
    EXPECT_FLOAT_EQ(buttonAt.x + buttonSize.x / 2, 200);
    EXPECT_FLOAT_EQ(buttonAt.y, 50);
}

}  // namespace
