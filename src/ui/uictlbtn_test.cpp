/*
 * Checks the product button's lookups against literal values, then its margins through real
 * frames. Art, margins, check images and minimum widths take their flags and state as plain
 * arguments, so those tests need no frame. The last test creates one button without the art style
 * and one with it, and destroys both itself.
 */
#include "ui/uictlbtn.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"

namespace {

TEST(UiCtlBtn, ArtByState) {
    const struct {
        uint32_t classFlags, style;
        // Passed on as checkedOrPushed, so it covers both a held button and a checked one.
        bool enabled, pressed;
        uint32_t art;
    } cases[] = {
        {0, 0x20000, true, false, 134705},
        {0, 0x20000, true, true, 134704},
        {0, 0x20000, false, true, 134703},          // disabled wins
        {0, 0x224000, true, true, 195338},          // a pressed default button
        {0, 0x420000, true, false, 134702},
        {0, 0x224000, false, false, 134703},        // the default style keeps the disabled art
        {UI_CTL_BTN_COMPACT, 0x224000, true, true, 134708},
        {UI_CTL_BTN_COMPACT, 0x20000, false, false, 134707},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCtlBtnArt(c.classFlags, c.style, c.enabled, c.pressed), c.art) << std::hex << c.style;
}

TEST(UiCtlBtn, MarginsShiftWhilePressed) {
    // 10 and 10 become 11 and 9, and 11 and 9 become 10 and 10: each pair still adds up to 20.
    MathRect regular = UiCtlBtnMargins(0, true);
    EXPECT_EQ(regular.x1, 11);
    EXPECT_EQ(regular.y1, 10);
    EXPECT_EQ(regular.x2, 9);
    EXPECT_EQ(regular.y2, 10);
    MathRect compact = UiCtlBtnMargins(UI_CTL_BTN_COMPACT, true);
    EXPECT_EQ(compact.x1, 6);
    EXPECT_EQ(compact.y1, 4);
    EXPECT_EQ(compact.x2, 8);
    EXPECT_EQ(compact.y2, 7);
    EXPECT_EQ(UiCtlBtnMargins(0, false).y1, 11);
}

TEST(UiCtlBtn, CheckImagesAndWidths) {
    EXPECT_EQ(UiCtlBtnCheckImage(true, false, false), 0u);
    EXPECT_EQ(UiCtlBtnCheckImage(true, false, true), 1u);
    EXPECT_EQ(UiCtlBtnCheckImage(true, true, false), 2u);
    EXPECT_EQ(UiCtlBtnCheckImage(true, true, true), 3u);
    // Pushed is set in both disabled cases to show that it does not change the image.
    EXPECT_EQ(UiCtlBtnCheckImage(false, true, true), 4u);
    EXPECT_EQ(UiCtlBtnCheckImage(false, false, true), 5u);
    // With both flags set the smaller width wins.
    EXPECT_EQ(UiCtlBtnMinWidth(UI_CTL_BTN_MIN_100 | UI_CTL_BTN_MIN_120), 100);
    EXPECT_EQ(UiCtlBtnMinWidth(UI_CTL_BTN_MIN_120), 120);
    EXPECT_EQ(UiCtlBtnMinWidth(0), 0);
}

// Without the product style a button has no margins of its own, not even the engine's.
TEST(UiCtlBtn, PlainButtonsKeepNoMargins) {
    uint32_t plain = FrameCreate(0, 0x8000, 0, UiCtlBtnProc, nullptr, nullptr);
    MathRect m = IFrameNonClientMargins(IFrameGet(plain));
    EXPECT_EQ(m.x1, 0);
    EXPECT_EQ(m.y2, 0);
    // 0x20000 is the art style, which makes the procedure write the regular margins, starting with
    // 10.
    uint32_t product = FrameCreate(0, 0x20000, 0, UiCtlBtnProc, nullptr, nullptr);
    EXPECT_EQ(IFrameNonClientMargins(IFrameGet(product)).x1, 10);
    FrameDestroy(plain);
    FrameDestroy(product);
}

}  // namespace
