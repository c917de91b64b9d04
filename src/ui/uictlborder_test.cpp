/*
 * Checks the margins produced by combinations of border flags, by pushing the border class on a
 * fresh frame and reading that frame's non-client margins. The cases cover the default row, the
 * precedence of QUOTE over PANEL, a flag that plays no part in the choice, and the overlay.
 */
#include "ui/uictlborder.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"

namespace {

TEST(UiCtlBorder, MarginsByClassFlags) {
    const struct {
        uint32_t flags;
        MathRect margins;
    } cases[] = {
        {0, {6, 4, 6, 4}},
        {UI_CTL_BORDER_QUOTE | UI_CTL_BORDER_PANEL, {4, 9, 4, 10}},
        {UI_CTL_BORDER_LIST | UI_CTL_BORDER_HALF_TRANSPARENT, {6, 4, 6, 4}},
        // The overlay leaves the margins to the classes below it.
        {UI_CTL_BORDER_OVERLAY | UI_CTL_BORDER_PANEL, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint32_t frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FramePushClass(frame, UiCtlBorderProc, c.flags);
        MathRect margins = IFrameNonClientMargins(IFrameGet(frame));
        // The flags are printed on failure, since the loop runs the same four checks for each
        // case.
        EXPECT_EQ(margins.x1, c.margins.x1) << c.flags;
        EXPECT_EQ(margins.y1, c.margins.y1) << c.flags;
        EXPECT_EQ(margins.x2, c.margins.x2) << c.flags;
        EXPECT_EQ(margins.y2, c.margins.y2) << c.flags;
        FrameDestroy(frame);
    }
}

}  // namespace
