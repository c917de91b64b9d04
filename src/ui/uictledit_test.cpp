#include "ui/uictledit.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"

namespace {

TEST(UiCtlEdit, InputMethodIndicatorImages) {
    const struct {
        uint32_t language, status, image;
    } cases[] = {
        {1, 0, 0},            // off
        {4, 1, 4},            // on: the language's own image
        {2, 0x10000, 5},      // traditional Chinese modes from 4
        {2, 0x80000, 12},
        {3, 0x10000, 16},     // simplified Chinese modes from 15
        {3, 0x80000, 23},
        // Past the list, or a mode word under another language: image 0.
        {3, 0x90000, 0},
        {3, 0xFFFF0000, 0},
        {1, 0x10000, 0},
        {4, 0x20000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCtlEditImeImage(c.language, c.status), c.image) << c.language << " " << std::hex << c.status;
}

TEST(UiCtlEdit, FieldMargins) {
    uint32_t field = FrameCreate(0, 0, 0, UiCtlEditProc, nullptr, nullptr);
    MathRect margins = IFrameNonClientMargins(IFrameGet(field));
    EXPECT_EQ(margins.x1, 6);
    EXPECT_EQ(margins.y1, 3);
    EXPECT_EQ(margins.x2, 6);
    EXPECT_EQ(margins.y2, 3);
    FrameDestroy(field);
}

}  // namespace
