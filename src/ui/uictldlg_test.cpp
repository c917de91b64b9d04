#include "ui/uictldlg.h"

#include <gtest/gtest.h>

#include "engine/event/event.h"
#include "engine/frame/frnonclient.h"
#include "ui/uictldlg_test.h"

namespace {

TEST(UiCtlDlg, MarginsByFlags) {
    const struct {
        uint32_t flags;
        MathRect margins;
    } cases[] = {
        {0, {14, 16, 14, 10}},
        {UI_CTL_DLG_THIN, {9, 10, 9, 3}},
        {UI_CTL_DLG_CLOSE, {14, 16, 14, 16}},
        {UI_CTL_DLG_TITLE | UI_CTL_DLG_CLOSE, {14, 16, 14, 30}},
        // A corner variant implies the title bar.
        {UI_CTL_DLG_CORNER_B | UI_CTL_DLG_THIN, {9, 10, 9, 23}},
    };
    for (const auto& c : cases) {
        MathRect m = UiCtlDlgMargins(c.flags);
        EXPECT_EQ(m.x1, c.margins.x1) << c.flags;
        EXPECT_EQ(m.y1, c.margins.y1) << c.flags;
        EXPECT_EQ(m.x2, c.margins.x2) << c.flags;
        EXPECT_EQ(m.y2, c.margins.y2) << c.flags;
    }
}

TEST(UiCtlDlg, HitPartsByFlags) {
    const uint32_t none = FRAME_NC_CLIENT;
    const struct {
        uint32_t flags;
        float x, y;
        uint32_t part;
    } cases[] = {
        // 300 x 200 dialogs.
        {UI_CTL_DLG_CORNER_B, 280, 10, 10},
        {UI_CTL_DLG_CORNER_A, 272, 23, 9},
        {UI_CTL_DLG_CORNER_A | UI_CTL_DLG_CORNER_B, 299, 0, 6},
        {UI_CTL_DLG_CORNER_A, 271, 10, none},
        {UI_CTL_DLG_CORNER_A, 280, 24, none},
        // Close button: 16 square, 8 in and 2 down from the corner with a title bar.
        {UI_CTL_DLG_CLOSE | UI_CTL_DLG_TITLE, 276, 182, FRAME_NC_CLOSE},
        {UI_CTL_DLG_CLOSE | UI_CTL_DLG_TITLE, 292, 190, FRAME_NC_CAPTION},
        // Without a title bar it reaches 2 above the frame, 10 in.
        {UI_CTL_DLG_CLOSE, 274, 186, FRAME_NC_CLOSE},
        {UI_CTL_DLG_CLOSE, 290, 190, none},
        {UI_CTL_DLG_TITLE, 10, 180, FRAME_NC_CAPTION},
        {UI_CTL_DLG_TITLE, 10, 179, none},
        {0, 10, 190, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCtlDlgHitTest(c.flags, c.x, c.y, 300, 200, none), c.part) << c.flags << " " << c.x << "," << c.y;
}

// The player clicks the close button where it is drawn: every point of the drawn button, a pixel
// in from its edges, answers the close part, and lies in the frame, which alone gets the click.
TEST(UiCtlDlg, TheCloseButtonAnswersWhereItIsDrawn) {
    const uint32_t flagWords[] = {UI_CTL_DLG_CLOSE | UI_CTL_DLG_TITLE, UI_CTL_DLG_CLOSE,
                                  UI_CTL_DLG_CLOSE | UI_CTL_DLG_CORNER_A | UI_CTL_DLG_CORNER_B | UI_CTL_DLG_TITLE,
                                  UI_CTL_DLG_CLOSE | UI_CTL_DLG_THIN};
    const float p = FrameGetPixelSize();
    for (uint32_t flags : flagWords) {
        uint32_t dialog = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FramePushClass(dialog, UiCtlDlgProc, flags);
        FrameSetRect(dialog, Vec2{100, 100}, Vec2{300, 200});
        IFrameLayoutPass();
        IFrameContentPass(0);
        const MathRect drawn = UiCtlDlgTestCloseRect(dialog);
        ASSERT_GT(drawn.x2, drawn.x1) << flags;
        for (float x : {drawn.x1 + p, drawn.x2 - p}) {
            for (float y : {drawn.y1 + p, drawn.y2 - p}) {
                EXPECT_EQ(IFrameHitTest(IFrameGet(dialog), Vec2{x, y}), FRAME_NC_CLOSE)
                    << flags << " at " << x << "," << y;
            }
        }
        FrameDestroy(dialog);
    }
}

// The close button lights while the pointer is over the button itself, not anywhere over the
// dialog, and shows pressed while the player holds it, even once the pointer slid off it.
TEST(UiCtlDlg, TheCloseButtonLightsUnderThePointerAndShowsPressedWhileHeld) {
    uint32_t dialog = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    FramePushClass(dialog, UiCtlDlgProc, UI_CTL_DLG_CLOSE | UI_CTL_DLG_TITLE);
    FrameSetRect(dialog, Vec2{100, 100}, Vec2{300, 200});
    IFrameLayoutPass();
    IFrameContentPass(0);
    const MathRect close = UiCtlDlgTestCloseRect(dialog);
    ASSERT_GT(close.x2, close.x1);
    const Vec2 button = {(close.x1 + close.x2) / 2, (close.y1 + close.y2) / 2};
    const Vec2 body = {250, 200};
    const Vec2 outside = {20, 20};
    const UiTestCloseBoxStep steps[] = {
        {"over the body", EVENT_MOUSE_MOVE, IFrameOnMouseMove, body, 0, 0},
        {"over the button", EVENT_MOUSE_MOVE, IFrameOnMouseMove, button, 0, 1},
        {"pressed on it", EVENT_BUTTON_DOWN, IFrameOnButtonDown, button, 1, 2},
        {"held, slid onto the body", EVENT_MOUSE_MOVE, IFrameOnMouseMove, body, 1, 2},
        {"released over the body", EVENT_BUTTON_UP, IFrameOnButtonUp, body, 0, 0},
        {"back over the button", EVENT_MOUSE_MOVE, IFrameOnMouseMove, button, 0, 1},
        {"from the button onto the body", EVENT_MOUSE_MOVE, IFrameOnMouseMove, body, 0, 0},
        {"off the dialog", EVENT_MOUSE_MOVE, IFrameOnMouseMove, outside, 0, 0},
    };
    UiTestCheckCloseBoxSteps(dialog, steps);
    EXPECT_TRUE(FrameIsValid(dialog)) << "released off the button, the dialog stays";
    FrameDestroy(dialog);
}

}  // namespace
