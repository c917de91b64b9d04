#include "ui/uictlskins.h"

#include <gtest/gtest.h>

#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"

namespace {

TEST(UiCtlSkins, SpinnerArrowImages) {
    EXPECT_EQ(UiCtlSpinnerArrowImage(1, false), 1u);
    EXPECT_EQ(UiCtlSpinnerArrowImage(1, true), 3u);
    EXPECT_EQ(UiCtlSpinnerArrowImage(2, false), 0u);
    EXPECT_EQ(UiCtlSpinnerArrowImage(2, true), 2u);
}

// A product message box gives its buttons the product button and its text the product view.
TEST(UiCtlSkins, MessageBoxPushesTheProductClasses) {
    DlgMsgCreate create = {TextEncode(1145)};
    uint32_t box = FrameCreate(0, DLG_MSG_STYLE_BTN_5, 0, UiCtlMsgBoxProc, &create, nullptr);
    uint32_t button = FrameGetChild(box, DLGMSG_CHILD_BUTTON_5);
    ASSERT_TRUE(button);
    // The box's buttons have the art style: the product button's margins, not the engine's.
    EXPECT_EQ(IFrameNonClientMargins(IFrameGet(button)).x1, 10);
    EXPECT_TRUE(FrameGetChild(box, DLGMSG_CHILD_TEXT));
    FrameDestroy(box);
}

TEST(UiCtlSkins, SliderSizes) {
    uint32_t slider = FrameCreate(0, 0, 0, UiCtlSliderProc, nullptr, nullptr);
    CtlSliderSizes sizes = {0, 0, 0};
    FrameSendMessage(slider, CTLSLIDER_MSG_GET_SIZES, &sizes, nullptr);
    EXPECT_EQ(sizes.trackThickness, 16);
    EXPECT_EQ(sizes.thumbHeight, 32);
    EXPECT_EQ(sizes.thumbWidth, 32);
    FrameDestroy(slider);
}

}  // namespace
