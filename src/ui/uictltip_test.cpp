#include "ui/uictltip.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/text/text.h"

namespace {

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

TEST(UiCtlTip, MarginsMakeRoomForTheCloseBox) {
    for (uint32_t flags : {0u, UI_CTL_TIP_CLOSE_BOX}) {
        uint32_t frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FramePushClass(frame, UiCtlTipProc, flags);
        MathRect margins = IFrameNonClientMargins(IFrameGet(frame));
        EXPECT_EQ(margins.x1, 7);
        EXPECT_EQ(margins.y1, 9);
        EXPECT_EQ(margins.x2, 7);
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
