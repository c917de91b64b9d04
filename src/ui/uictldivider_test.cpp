#include "ui/uictldivider.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/gr/grmodelint.h"

namespace {

TEST(UiCtlDivider, MarginsAndThickness) {
    const float p = FrameGetPixelSize();
    const struct {
        uint32_t style;
        MathRect margins;
        Vec2 measured;
    } cases[] = {
        // Horizontal: one pixel high, eight with its margins; the length stays as it was, so that
        // a window measuring its contents is not stretched to the space it is offered.
        {0, {0, 3 * p, 0, 4 * p}, {5, p}},
        {UI_CTL_DIVIDER_VERTICAL, {3 * p, 0, 3 * p, 0}, {p, 7}},
        {UI_CTL_DIVIDER_THICK, {0, 0, 0, 0}, {5, 12 * p}},
        // Thick vertical: twelve pixels wide, no margins.
        {UI_CTL_DIVIDER_THICK | UI_CTL_DIVIDER_VERTICAL, {0, 0, 0, 0}, {12 * p, 7}},
    };
    for (const auto& c : cases) {
        uint32_t divider = FrameCreate(0, c.style, 0, UiCtlDividerProc, nullptr, nullptr);
        MathRect margins = IFrameNonClientMargins(IFrameGet(divider));
        EXPECT_EQ(margins.x1, c.margins.x1) << c.style;
        EXPECT_EQ(margins.y1, c.margins.y1) << c.style;
        EXPECT_EQ(margins.x2, c.margins.x2) << c.style;
        EXPECT_EQ(margins.y2, c.margins.y2) << c.style;
        Vec2 size = {5, 7};
        FrameMsgMeasure measure = {300, 200, &size};
        IFrameSend(IFrameGet(divider), FRAME_MSG_MEASURE, &measure, nullptr);
        EXPECT_EQ(size.x, c.measured.x) << c.style;
        EXPECT_EQ(size.y, c.measured.y) << c.style;
        FrameDestroy(divider);
    }
}

// A vertical divider lays its piece out along x and turns it up into its own width.
TEST(UiCtlDivider, VerticalPieceTurnsUpright) {
    for (uint32_t style : {0u, UI_CTL_DIVIDER_THICK}) {
        uint32_t divider = FrameCreate(0, style | UI_CTL_DIVIDER_VERTICAL, 0, UiCtlDividerProc, nullptr, nullptr);
        FrameSetRect(divider, Vec2{0, 0}, Vec2{12, 100});
        IFrameLayoutPass();
        IFrameContentPass(0);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(divider), 0, &models);
        ASSERT_EQ(models.Count(), 1u) << style;
        const GrMatrix* world = IGrModelGetWorldMatrix(IGrModelGet(models[0]), 0);
        ASSERT_TRUE(world);
        // x' = w - y, y' = x, w the client width.
        float width = 12 - IFrameNonClientMargins(IFrameGet(divider)).x1 * 2;
        EXPECT_EQ(world->m[0][0], 0) << style;
        EXPECT_EQ(world->m[0][1], -1) << style;
        EXPECT_EQ(world->m[0][3], width) << style;
        EXPECT_EQ(world->m[1][0], 1) << style;
        EXPECT_EQ(world->m[1][3], 0) << style;
        FrameDestroy(divider);
    }
}

}  // namespace
