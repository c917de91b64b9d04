#include "engine/frame/frlayoutlist.h"

#include <gtest/gtest.h>

#include "engine/frame/frame_test.h"
#include "engine/frame/frtext.h"

namespace {

// A container of 300 x 100 whose children answer measuring with a size of their own, cut to what
// they are offered.
class FrameLayoutListTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_container = Create();
        FrameSetRect(m_container, Vec2{10, 10}, Vec2{300, 100});
        IFrameLayoutPass();
    }

    uint32_t Child(uint32_t code, float w, float h, uint32_t style = 0) {
        uint32_t child = Create(m_container, style, code);
        On(child, FRAME_MSG_MEASURE, [w, h](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* measure = static_cast<FrameMsgMeasure*>(data);
            *measure->result = {MathMinF(w, measure->availWidth), MathMinF(h, measure->availHeight)};
            return true;
        });
        return child;
    }

    // The child's lower left corner in the container and its size, as x y w h.
    MathRect Placed(uint32_t child) {
        IFrameLayoutPass();
        Vec2 position;
        Vec2 size;
        FrameGetRects(child, &position, &size, nullptr, nullptr);
        return {position.x, position.y, size.x, size.y};
    }

    uint32_t m_container = 0;
};

void ExpectRect(const MathRect& rect, const MathRect& expected, uint32_t flags) {
    EXPECT_FLOAT_EQ(rect.x1, expected.x1) << std::hex << flags;
    EXPECT_FLOAT_EQ(rect.y1, expected.y1) << std::hex << flags;
    EXPECT_FLOAT_EQ(rect.x2, expected.x2) << std::hex << flags;
    EXPECT_FLOAT_EQ(rect.y2, expected.y2) << std::hex << flags;
}

TEST_F(FrameLayoutListTest, ASingleItemGoesAgainstTheContainerWithItsMeasuredSize) {
    struct Case {
        uint32_t flags;
        float w;
        MathRect placed;  // x y w h
    };
    const Case cases[] = {
        {0x900, 60, {0, 40, 60, 20}},    // the left edge, centred vertically
        {0xA00, 60, {240, 40, 60, 20}},  // the right edge
        {0x0, 60, {120, 40, 60, 20}},    // the first item is always against the container
        {0x840, 60, {120, 0, 60, 20}},
        {0xC00, 60, {120, 80, 60, 20}},
        {0xA00, 400, {0, 40, 300, 20}},  // offered no more than the container
    };
    for (const Case& c : cases) {
        uint32_t child = Child(1, c.w, 20);
        FrameLayoutAddItem(m_container, 1, c.flags, FRAME_LAYOUT_PREVIOUS);
        ExpectRect(Placed(child), c.placed, c.flags);
        FrameDestroy(child);
        IFrameGet(m_container)->layoutList.Clear();
    }
}

TEST_F(FrameLayoutListTest, PopupAndOverlayChildrenAreOfferedOneUnitSquare) {
    const struct {
        uint32_t style;
        Vec2 size;
    } cases[] = {
        {0, {60, 20}},
        {FRAME_STYLE_POPUP, {1, 1}},
        {FRAME_STYLE_OVERLAY, {1, 1}},
    };
    for (const auto& c : cases) {
        uint32_t child = Child(1, 60, 20, c.style);
        FrameLayoutAddItem(m_container, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
        MathRect placed = Placed(child);
        EXPECT_FLOAT_EQ(placed.x2, c.size.x) << std::hex << c.style;
        EXPECT_FLOAT_EQ(placed.y2, c.size.y) << std::hex << c.style;
        FrameDestroy(child);
        IFrameGet(m_container)->layoutList.Clear();
    }
}

TEST_F(FrameLayoutListTest, ALargerChildIsPlacedAtZeroNotBelowIt) {
    // A child that ignores what it is offered.
    uint32_t child = Create(m_container, 0, 1);
    On(child, FRAME_MSG_MEASURE, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        *static_cast<FrameMsgMeasure*>(data)->result = {400, 150};
        return true;
    });
    FrameLayoutAddItem(m_container, 1, 0xA00, FRAME_LAYOUT_PREVIOUS);
    ExpectRect(Placed(child), {0, 0, 400, 150}, 0xA00);
}

TEST_F(FrameLayoutListTest, ItemsBesideASiblingFollowTheirRelationsAndAlignments) {
    // The sibling sits in the middle: 120..180 by 40..60.
    struct Case {
        uint32_t flags;
        float w, h;
        MathRect placed;
    };
    const Case cases[] = {
        {FRAME_LAYOUT_RIGHT_OF, 40, 10, {180, 45, 40, 10}},  // vertically by the sibling's cell
        {FRAME_LAYOUT_LEFT_OF, 40, 10, {80, 45, 40, 10}},
        {FRAME_LAYOUT_ABOVE, 40, 10, {130, 60, 40, 10}},
        {FRAME_LAYOUT_BELOW, 40, 10, {130, 30, 40, 10}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_ALIGN_LOWER, 40, 10, {180, 40, 40, 10}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_ALIGN_UPPER, 40, 10, {180, 50, 40, 10}},
        {FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_ALIGN_LEFT, 40, 10, {120, 60, 40, 10}},
        {FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_ALIGN_RIGHT, 40, 10, {140, 60, 40, 10}},
        {FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_CENTRE, 20, 10, {140, 60, 20, 10}},
        // The relation wins over an alignment on the same axis.
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_ALIGN_LEFT, 40, 10, {180, 45, 40, 10}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_MATCH_SIBLING, 40, 10, {180, 40, 40, 20}},
        {FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_MATCH_SIBLING, 40, 10, {120, 60, 60, 10}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_AT_LEAST_SIBLING, 40, 10, {180, 40, 40, 20}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_AT_MOST_SIBLING, 40, 80, {180, 40, 40, 20}},
        {FRAME_LAYOUT_RIGHT_OF, 40, 80, {180, 10, 40, 80}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_FILL_WIDTH, 40, 10, {180, 45, 120, 10}},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_FILL_HEIGHT, 40, 10, {180, 0, 40, 100}},
        // Only 120 is left to the right: the rest is cut, and the position kept inside.
        {FRAME_LAYOUT_RIGHT_OF, 200, 10, {180, 45, 120, 10}},
    };
    for (const Case& c : cases) {
        uint32_t sibling = Child(1, 60, 20);
        uint32_t child = Child(2, c.w, c.h);
        FrameLayoutAddItem(m_container, 1, 0, FRAME_LAYOUT_PREVIOUS);
        FrameLayoutAddItem(m_container, 2, c.flags, 1);
        ExpectRect(Placed(sibling), {120, 40, 60, 20}, 0);
        ExpectRect(Placed(child), c.placed, c.flags);
        FrameDestroy(sibling);
        FrameDestroy(child);
        IFrameGet(m_container)->layoutList.Clear();
    }
}

TEST_F(FrameLayoutListTest, TheGapIsTheFontHeightOfTextStyleZero) {
    uint32_t first = Child(1, 60, 20);
    uint32_t second = Child(2, 40, 20);
    FrameLayoutAddItem(m_container, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
    FrameLayoutAddItem(m_container, 2, FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_GAP, FRAME_LAYOUT_PREVIOUS);
    ExpectRect(Placed(first), {0, 40, 60, 20}, 0);
    ASSERT_GT(FrameGetStyleFontHeight(0), 0);
    EXPECT_FLOAT_EQ(Placed(second).x1, 60 + FrameGetStyleFontHeight(0));
}

TEST_F(FrameLayoutListTest, AHiddenChildTakesNoRoomAndTheNextStartsAtItsPoint) {
    uint32_t first = Child(1, 60, 20);
    uint32_t hidden = Child(2, 50, 20, FRAME_STYLE_HIDDEN);
    uint32_t third = Child(3, 40, 10);
    FrameLayoutAddItem(m_container, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
    FrameLayoutAddItem(m_container, 2, FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_SKIP_HIDDEN, FRAME_LAYOUT_PREVIOUS);
    FrameLayoutAddItem(m_container, 3, FRAME_LAYOUT_RIGHT_OF, FRAME_LAYOUT_PREVIOUS);
    ExpectRect(Placed(third), {60, 45, 40, 10}, 0);
    // Shown again, it takes its room and pushes the next one along.
    FrameShow(hidden, true);
    FrameInvalidateLayout(m_container);
    ExpectRect(Placed(hidden), {60, 40, 50, 20}, 0);
    ExpectRect(Placed(third), {110, 45, 40, 10}, 0);
    (void)first;
}

TEST_F(FrameLayoutListTest, ACellItemStandsBesideTheWholeColumnOfItsSibling) {
    uint32_t first = Child(1, 60, 20);
    uint32_t wide = Child(2, 100, 10);
    uint32_t beside = Child(3, 20, 20);
    uint32_t cell = Child(4, 20, 20);
    FrameLayoutAddItem(m_container, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
    FrameLayoutAddItem(m_container, 2, FRAME_LAYOUT_BELOW | FRAME_LAYOUT_ALIGN_LEFT, FRAME_LAYOUT_PREVIOUS);
    FrameLayoutAddItem(m_container, 3, FRAME_LAYOUT_RIGHT_OF, 1);
    FrameLayoutAddItem(m_container, 4, FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_CELL, 1);
    ExpectRect(Placed(wide), {0, 30, 100, 10}, 0);
    EXPECT_FLOAT_EQ(Placed(beside).x1, 60);
    EXPECT_FLOAT_EQ(Placed(cell).x1, 100);
    (void)first;
}

TEST_F(FrameLayoutListTest, MeasuringAddsUpTheCells) {
    struct Case {
        uint32_t secondFlags;
        float width, height;
        float gaps;  // font heights of text style 0 between the row's filled cells
    };
    const Case cases[] = {
        // One row of the left column: 60 then 40 beside it; the taller sets the middle row's height.
        {FRAME_LAYOUT_RIGHT_OF, 100, 30, 0},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_NO_MEASURE_WIDTH, 60, 30, 0},
        {FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_NO_MEASURE_HEIGHT, 100, 20, 0},
        // Against the right edge: the two side cells of the row side by side, a gap between.
        {FRAME_LAYOUT_CONTAINER | FRAME_LAYOUT_ALIGN_RIGHT, 100, 30, 1},
        // In the centre: the centre cell plus twice the wider side, a gap between.
        {FRAME_LAYOUT_CONTAINER, 160, 30, 1},
    };
    float gap = FrameGetStyleFontHeight(0);
    for (const Case& c : cases) {
        Child(1, 60, 20);
        Child(2, 40, 30);
        FrameLayoutAddItem(m_container, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
        FrameLayoutAddItem(m_container, 2, c.secondFlags, FRAME_LAYOUT_PREVIOUS);
        Vec2 size;
        FrameMeasure(&size, m_container, Vec2{0, 0});
        EXPECT_FLOAT_EQ(size.x, c.width + c.gaps * gap) << std::hex << c.secondFlags;
        EXPECT_FLOAT_EQ(size.y, c.height) << std::hex << c.secondFlags;
        FrameDestroyChildren(m_container);
        IFrameGet(m_container)->layoutList.Clear();
    }
    // An empty list needs nothing, and popups are left out of the measure.
    Vec2 size;
    FrameMeasure(&size, m_container, Vec2{0, 0});
    EXPECT_EQ(size.x, 0);
    Child(1, 60, 20, FRAME_STYLE_POPUP);
    FrameLayoutAddItem(m_container, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
    FrameMeasure(&size, m_container, Vec2{0, 0});
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
}

TEST_F(FrameLayoutListTest, AnItemAgainstTheContainerBesideItsSiblingNeedsBothCellsApart) {
    // A 60-wide item and a 40-wide one against the container, the second also beside the first
    // with the gap g: the middle row alone would need 60 + 2 * 40 + g (or 40 + 2 * 60 + g), but
    // each cell stays on its own side of the centre, a gap from the other.
    struct Case {
        uint32_t firstFlags;
        uint32_t secondFlags;
        float width;  // without the gaps
        float gaps;
    };
    const uint32_t besideWithGap = FRAME_LAYOUT_CONTAINER | FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_GAP;
    const Case cases[] = {
        {FRAME_LAYOUT_CONTAINER, besideWithGap | FRAME_LAYOUT_ALIGN_LEFT, 60 + 2 * 40, 2},
        {FRAME_LAYOUT_CONTAINER | FRAME_LAYOUT_ALIGN_LEFT, besideWithGap, 40 + 2 * 60, 2},
        // Both at the sides, the rows already hold them apart.
        {FRAME_LAYOUT_CONTAINER | FRAME_LAYOUT_ALIGN_LEFT, besideWithGap | FRAME_LAYOUT_ALIGN_RIGHT, 100, 1},
    };
    float gap = FrameGetStyleFontHeight(0);
    ASSERT_GT(gap, 0);
    for (const Case& c : cases) {
        Child(1, 60, 20);
        Child(2, 40, 20);
        FrameLayoutAddItem(m_container, 1, c.firstFlags, FRAME_LAYOUT_PREVIOUS);
        FrameLayoutAddItem(m_container, 2, c.secondFlags, FRAME_LAYOUT_PREVIOUS);
        Vec2 size;
        FrameMeasure(&size, m_container, Vec2{0, 0});
        EXPECT_FLOAT_EQ(size.x, c.width + c.gaps * gap) << std::hex << c.secondFlags;
        EXPECT_FLOAT_EQ(size.y, 20) << std::hex << c.secondFlags;
        FrameDestroyChildren(m_container);
        IFrameGet(m_container)->layoutList.Clear();
    }
}

TEST_F(FrameLayoutListTest, AContainerWithoutASizeTakesTheRoomItsListNeeds) {
    uint32_t box = Create();
    FrameSetRect(box, Vec2{0, 0}, Vec2{0, 0});
    uint32_t child = Create(box, 0, 1);
    On(child, FRAME_MSG_MEASURE, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        *static_cast<FrameMsgMeasure*>(data)->result = {70, 25};
        return true;
    });
    FrameLayoutAddItem(box, 1, 0x900, FRAME_LAYOUT_PREVIOUS);
    IFrameLayoutPass();
    Vec2 size;
    FrameGetRects(box, nullptr, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, 70);
    EXPECT_FLOAT_EQ(size.y, 25);
    FrameGetRects(child, nullptr, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, 70);
}

}  // namespace
