/*
 * Checks the tooltip panel's close box and margins, then the product tooltip's width limits and
 * text child. The hit test and the width limits are plain functions fed with numbers; the other
 * tests create frames, read their state and destroy them again. The lighting test runs the layout
 * and content passes itself, because its pointer positions are worked out from the panel's window
 * rectangle.
 */
#include "ui/uictltip.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/uictldlg_test.h"

namespace {

// For a panel whose right is 200 and top 100, the box runs from 180 up to but not including 196
// across, and from 80 up to but not including 96 upwards. The near edges belong to it, the far
// ones do not.
TEST(UiCtlTip, CloseBoxEdges) {
    const struct {
        Vec2 point;
        bool inside;
    } cases[] = {
        {{180, 80}, true},   // right - 20, top - 20
        {{195.9f, 95.9f}, true},
        {{196, 90}, false},  // right - 4
        {{190, 96}, false},  // top - 4
        {{179.9f, 90}, false},
        {{10, 10}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCtlTipInCloseBox(c.point, 200, 100), c.inside) << c.point.x << "," << c.point.y;
}

// The close box lights while the pointer is over the box itself, not anywhere over the panel, and
// shows pressed while the player holds it.
TEST(UiCtlTip, TheCloseBoxLightsUnderThePointerAndShowsPressedWhileHeld) {
    uint32_t panel = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    FramePushClass(panel, UiCtlTipProc, UI_CTL_TIP_CLOSE_BOX | CLASS_FLAG_DISPATCHABLE);
    FrameSetRect(panel, Vec2{100, 100}, Vec2{300, 200});
    IFrameLayoutPass();
    IFrameContentPass(0);
    const MathRect& window = IFrameGet(panel)->rect.window;
    // 12 in from the right and top edges is the middle of the box, which lies between 20 and 4
    // from each.
    const Vec2 box = {window.x2 - 12, window.y2 - 12};
    const Vec2 body = {250, 200};
    const Vec2 outside = {20, 20};
    // The steps build on each other, so their order matters. The last number is the expected look:
    // 0 plain, 1 lit, 2 pressed.
    const UiTestCloseBoxStep steps[] = {
        {"over the body", EVENT_MOUSE_MOVE, IFrameOnMouseMove, body, 0, 0},
        {"over the box", EVENT_MOUSE_MOVE, IFrameOnMouseMove, box, 0, 1},
        {"pressed on it", EVENT_BUTTON_DOWN, IFrameOnButtonDown, box, 1, 2},
        {"held, slid onto the body", EVENT_MOUSE_MOVE, IFrameOnMouseMove, body, 1, 2},
        {"released over the body", EVENT_BUTTON_UP, IFrameOnButtonUp, body, 0, 0},
        {"off the panel", EVENT_MOUSE_MOVE, IFrameOnMouseMove, outside, 0, 0},
    };
    UiTestCheckCloseBoxSteps(panel, steps);
    FrameDestroy(panel);
}

TEST(UiCtlTip, MarginsMakeRoomForTheCloseBox) {
    for (uint32_t flags : {0u, UI_CTL_TIP_CLOSE_BOX}) {
        uint32_t frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FramePushClass(frame, UiCtlTipProc, flags);
        MathRect margins = IFrameNonClientMargins(IFrameGet(frame));
        EXPECT_EQ(margins.x1, 7);
        EXPECT_EQ(margins.y1, 9);
        EXPECT_EQ(margins.x2, 7);
        // Only the top margin grows with the close box, from 9 to 20; the other three stay the
        // same.
        EXPECT_EQ(margins.y2, flags ? 20 : 9);
        FrameDestroy(frame);
    }
}

TEST(UiTip, WidthLimitsByStyle) {
    EXPECT_EQ(UiTipWidthLimit(UI_TIP_STYLE_NARROW, 1000), 200);
    EXPECT_EQ(UiTipWidthLimit(UI_TIP_STYLE_WIDE, 1000), 600);
    EXPECT_EQ(UiTipWidthLimit(0, 1000), 400);
    EXPECT_EQ(UiTipWidthLimit(0, 150), 150);
}

TEST(UiTip, ShowsItsTextInARichTextChild) {
    uint32_t tip = FrameCreate(0, 0, 0, UiTipProc, const_cast<wchar_t*>(TextEncode(1345)), nullptr);
    EXPECT_TRUE(FrameGetChild(tip, 0));
    FrameDestroy(tip);
}

}  // namespace
