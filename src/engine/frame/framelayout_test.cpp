/*
 * Checks frame geometry by building frames through the public calls, running a layout pass and
 * comparing the resulting rectangles with numbers that can be worked out by hand. Coordinates grow
 * to the right and upward, so a rectangle is its lower left corner followed by its upper right
 * one. Positions are read back after a pass, because that is when anchors, margins and measured
 * sizes are turned into rectangles. Handlers installed on a frame play the part of a real class
 * and answer measuring, margin or hit messages. The later tests cover margins placement, shown and
 * enabled state, and the interface scale, which belongs to no single frame.
 */
#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"

namespace {

class FrameLayoutTest : public FrameTest {
protected:
    // A 300 x 300 parent with its lower left corner at (100, 50) on the screen.
    uint32_t Parent() {
        uint32_t parent = Create();
        FrameSetRect(parent, Vec2{100, 50}, Vec2{300, 300});
        return parent;
    }

    // The window rectangle relative to the parent's client origin after a layout pass.
    MathRect Placed(uint32_t frameId) {
        // The pass has to come before the read, so a test can change a frame and call this again
        // to see the effect. It is a pass over the interface, not over this frame alone, so
        // handlers of other frames may run too.
        IFrameLayoutPass();
        Vec2 position;
        Vec2 size;
        FrameGetRects(frameId, &position, &size, nullptr, nullptr);
        return {position.x, position.y, position.x + size.x, position.y + size.y};
    }

    // Lets the frame answer message 52 with `size`.
    void MeasuresAs(uint32_t frameId, Vec2 size) {
        // The size is captured by value because the handler runs in a later layout pass, long
        // after this call has returned.
        On(frameId, FRAME_MSG_MEASURE, [size](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            *static_cast<FrameMsgMeasure*>(data)->result = size;
            return true;
        });
    }
};

// The checks are not fatal, so a wrong rectangle reports all of its bad edges at once; the traces
// set by the callers tell which table row it was.
void ExpectRect(const MathRect& actual, const MathRect& expected) {
    EXPECT_FLOAT_EQ(actual.x1, expected.x1);
    EXPECT_FLOAT_EQ(actual.y1, expected.y1);
    EXPECT_FLOAT_EQ(actual.x2, expected.x2);
    EXPECT_FLOAT_EQ(actual.y2, expected.y2);
}

// --- Anchors ---

TEST_F(FrameLayoutTest, AnchorsPlaceTheFrameInItsParent) {
    // The four numbers are read per axis. An anchored edge makes them gaps from that edge, so with
    // R the x values 50 and 10 give 300 - 50 = 250 and 300 - 10 = 290. Without an anchor on an
    // axis they are distances either side of the middle: 150 - 40 = 110 and 150 + 40 = 190. With
    // both edges anchored each number belongs to its own edge, as in 10 and 300 - 20 = 280.
    const uint32_t L = FRAME_ANCHOR_LEFT, R = FRAME_ANCHOR_RIGHT, B = FRAME_ANCHOR_BOTTOM, T = FRAME_ANCHOR_TOP;
    struct Case {
        FramePosition position;
        MathRect placed;
    } cases[] = {
        {{L | B, 5, 6, 25, 26}, {5, 6, 25, 26}},
        {{R | B, 50, 0, 10, 20}, {250, 0, 290, 20}},      // distances from the right edge
        {{L | T, 0, 50, 20, 10}, {0, 250, 20, 290}},      // distances below the upper edge
        {{B, 40, 0, 40, 20}, {110, 0, 190, 20}},          // centred horizontally
        {{L, 0, 10, 20, 30}, {0, 140, 20, 180}},          // centred vertically
        {{L | R | B | T, 10, 10, 20, 20}, {10, 10, 280, 280}},
        {{L | R | B, 200, 0, 200, 20}, {200, 0, 200, 20}},  // the gaps overlap: no width
    };
    uint32_t parent = Parent();
    for (const Case& entry : cases) {
        uint32_t child = Create(parent);
        FrameSetAnchors(child, entry.position);
        SCOPED_TRACE(entry.position.flags);
        ExpectRect(Placed(child), entry.placed);
        // Destroying the child keeps the rows independent, as all of them share one parent.
        FrameDestroy(child);
    }
}

TEST_F(FrameLayoutTest, AFrameHangingFromTheUpperEdgeIsMeasured) {
    uint32_t parent = Parent();
    uint32_t child = Create(parent);
    // Both vertical gaps below are 10, so the anchors give no height and the measured 30 is used:
    // the top stays at 300 - 10 = 290 and the bottom falls to 260. The width of 50 comes from the
    // anchors, and the measured width of 0 does not replace it.
    MeasuresAs(child, Vec2{0, 30});
    FrameSetAnchors(child, FramePosition{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 0, 10, 50, 10});
    ExpectRect(Placed(child), MathRect{0, 260, 50, 290});
}

TEST_F(FrameLayoutTest, SizesKeepTheAnchoredEdgeOrTheCentre) {
    uint32_t parent = Parent();
    uint32_t centred = Create(parent);
    FrameSetAnchors(centred, FramePosition{FRAME_ANCHOR_BOTTOM, 40, 0, 40, 20});
    // The frame spans 110 to 190 around the middle at 150; a width of 100 grows it evenly to 100
    // and 200.
    FrameSetWidth(centred, 100);
    ExpectRect(Placed(centred), MathRect{100, 0, 200, 20});

    uint32_t right = Create(parent);
    FrameSetAnchors(right, FramePosition{FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_TOP, 50, 50, 10, 10});
    // Before this the frame covers 250 to 290 on both axes. The right and upper edges at 290 stay,
    // so the new size reaches back to 290 - 100 = 190 and 290 - 60 = 230.
    FrameSetSize(right, Vec2{100, 60});
    ExpectRect(Placed(right), MathRect{190, 230, 290, 290});

    uint32_t both = Create(parent);
    FrameSetAnchors(both, FramePosition{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_BOTTOM, 10, 0, 10, 5});
    // A frame tied to both sides gets its width from the parent, 300 - 10 - 10 = 280, so the given
    // 5 has no effect. A negative height on the other axis ends up as 1, not as 0 or an inverted
    // rectangle.
    FrameSetWidth(both, 5);
    FrameSetHeight(both, -5);
    ExpectRect(Placed(both), MathRect{10, 0, 290, 1});
}

TEST_F(FrameLayoutTest, PositionsConvertFromTheLowerLeftCornerForAnyAnchors) {
    uint32_t parent = Parent();
    // The 0 stands for no anchors, where the position is held relative to the middle of the
    // parent.
    const uint32_t flags[] = {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_TOP, 0,
                              FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT | FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP};
    IFrameLayoutPass();  // the conversion reads the parent's client size
    for (uint32_t flag : flags) {
        uint32_t child = Create(parent);
        FrameSetRectAnchored(child, Vec2{30, 40}, Vec2{50, 60}, flag);
        SCOPED_TRACE(flag);
        ExpectRect(Placed(child), MathRect{30, 40, 80, 100});
        // Moving keeps the size of 50 x 60 and takes the position from the lower left corner
        // whatever the anchors are, so the same rectangle is expected for all four flag sets.
        FrameSetPosition(child, Vec2{1, 2});
        ExpectRect(Placed(child), MathRect{1, 2, 51, 62});
        FrameDestroy(child);
    }
}

// --- Popups, modal frames and filling ---

TEST_F(FrameLayoutTest, PopupsStayOnTheScreen) {
    // The screen here is 1024 x 768. A popup that crosses an edge is pushed back whole: 1000 + 100
    // passes 1024, so x becomes 1024 - 100 = 924, and 740 + 50 passes 768, so y becomes 768 - 50 =
    // 718. Only a size larger than the screen is reduced.
    struct Case {
        Vec2 position;
        Vec2 size;
        MathRect placed;
    } cases[] = {
        {{-20, 10}, {100, 50}, {0, 10, 100, 60}},
        {{1000, -30}, {100, 50}, {924, 0, 1024, 50}},
        {{10, 740}, {100, 50}, {10, 718, 110, 768}},
        {{-10, 0}, {2000, 50}, {0, 0, 1024, 50}},  // wider than the screen: cut to it
    };
    for (const Case& entry : cases) {
        uint32_t popup = Create(0, FRAME_STYLE_POPUP);
        FrameSetRect(popup, entry.position, entry.size);
        SCOPED_TRACE(entry.position.x);
        ExpectRect(Placed(popup), entry.placed);
        FrameDestroy(popup);
    }
}

TEST_F(FrameLayoutTest, ModalPopupsAreCentredAndFillingFramesTakeTheParentsClientArea) {
    uint32_t modal = Create(0, FRAME_STYLE_POPUP | FRAME_STYLE_MODAL);
    // The position given here is overridden by the centring: (1024 - 100) / 2 = 462 and (768 - 50)
    // / 2 = 359.
    FrameSetRect(modal, Vec2{0, 0}, Vec2{100, 50});
    ExpectRect(Placed(modal), MathRect{462, 359, 562, 409});

    uint32_t parent = Parent();
    On(parent, FRAME_MSG_NC_MARGINS, [](const FrameMsgHdr*, void*, void* result, uint32_t*) {
        *static_cast<MathRect*>(result) = MathRect{1, 2, 3, 4};
        return true;
    });
    // No rectangle is set on this frame. The parent's margins leave 300 - 1 - 3 = 296 by 300 - 2 -
    // 4 = 294, and the result starts at 0, 0 because it is relative to the client origin.
    uint32_t fill = Create(parent, FRAME_STYLE_FILL_PARENT);
    ExpectRect(Placed(fill), MathRect{0, 0, 296, 294});
    EXPECT_FLOAT_EQ(FrameGetNonClientMargins(parent).y2, 4.0f);
}

// --- The layout pass ---

TEST_F(FrameLayoutTest, AFrameWithoutAnySizeIsMeasuredAndStillLaidOut) {
    uint32_t frame = Create();
    ExpectRect(Placed(frame), MathRect{0, 0, 0, 0});
    // An empty rectangle alone could not tell a frame that was laid out from one the pass skipped,
    // so the state bit is checked as well.
    EXPECT_TRUE(IFrameGet(frame)->state & FRAME_STATE_LAID_OUT);

    MeasuresAs(frame, Vec2{40, 30});
    // A default of 0 leaves the height to measurement. The preferred size still reports the plain
    // measured width of 40, while the placed frame is max(40, 50) = 50 wide.
    FrameSetDefSize(frame, 50, 0);
    Vec2 preferred;
    FrameGetPreferredSize(&preferred, frame);
    EXPECT_FLOAT_EQ(preferred.x, 40.0f);
    ExpectRect(Placed(frame), MathRect{0, 0, 50, 30});  // raised to the default width
}

TEST_F(FrameLayoutTest, MeasuringAddsTheMarginsAndLimitsTheSpaceOffered) {
    uint32_t frame = Create();
    On(frame, FRAME_MSG_NC_MARGINS, [](const FrameMsgHdr*, void*, void* result, uint32_t*) {
        *static_cast<MathRect*>(result) = MathRect{1, 2, 3, 4};
        return true;
    });
    Vec2 offered = {};
    On(frame, FRAME_MSG_MEASURE, [&offered](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        FrameMsgMeasure* measure = static_cast<FrameMsgMeasure*>(data);
        offered = {measure->availWidth, measure->availHeight};
        *measure->result = {10, 20};
        return true;
    });
    Vec2 size;
    // The handler is offered the space inside the margins: 50 - 1 - 3 = 46. A limit of 0 means no
    // limit and is passed on as 100000, less the vertical margins 2 + 4. The answer of 10 x 20
    // then gets the margins added back, giving 14 x 26.
    FrameMeasure(&size, frame, Vec2{50, 0});
    EXPECT_FLOAT_EQ(offered.x, 46.0f);
    EXPECT_FLOAT_EQ(offered.y, 100000.0f - 6.0f);
    EXPECT_FLOAT_EQ(size.x, 14.0f);
    EXPECT_FLOAT_EQ(size.y, 26.0f);
}

TEST_F(FrameLayoutTest, ALayoutChangedDuringThePassIsHandledInTheSamePass) {
    uint32_t frame = Create();
    FrameSetRect(frame, Vec2{0, 0}, Vec2{10, 10});
    int layouts = 0;
    On(frame, FRAME_MSG_LAYOUT, [&layouts](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
        // Invalidating only on the first call lets the pass settle; doing it each time would keep
        // the frame in need of layout.
        if (++layouts == 1)
            FrameInvalidateLayout(hdr->frameId);
        return true;
    });
    IFrameLayoutPass();
    EXPECT_EQ(layouts, 2);
}

TEST_F(FrameLayoutTest, UnchangedFramesAreLeftAloneAndMovedOnesTold) {
    uint32_t parent = Parent();
    uint32_t child = Create(parent);
    FrameSetRect(child, Vec2{5, 5}, Vec2{10, 10});
    std::vector<FrameMsgMoved> moves;
    On(child, FRAME_MSG_MOVED, [&moves](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        moves.push_back(*static_cast<FrameMsgMoved*>(data));
        return true;
    });
    IFrameLayoutPass();
    // This check is fatal because the next lines index the first element.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_FLOAT_EQ(moves[0].x, 5.0f);
    EXPECT_FLOAT_EQ(moves[0].parentWidth, 300.0f);

    // The move of 0.05 sends no message, but the new position is not lost: once the parent moves,
    // the conversion below sees the child at 5.05.
    FrameSetRect(child, Vec2{5.05f, 5}, Vec2{10, 10});  // less than a tenth: no change
    IFrameLayoutPass();
    EXPECT_EQ(moves.size(), 1u);

    FrameSetRect(parent, Vec2{0, 0}, Vec2{300, 300});  // the parent moves its children with it
    IFrameLayoutPass();
    EXPECT_EQ(moves.size(), 2u);
    Vec2 point;
    // Id 0 stands for the root. With the parent now at 0, 0 the child's origin is (5.05, 5), so x
    // is 1 + 5.05 going out and y is 1 - 5 = -4 coming back.
    FrameConvertPoint(&point, child, Vec2{1, 1}, 0);
    EXPECT_FLOAT_EQ(point.x, 6.05f);
    FrameConvertPoint(&point, 0, Vec2{1, 1}, child);
    EXPECT_FLOAT_EQ(point.y, -4.0f);
}

TEST_F(FrameLayoutTest, ChildOffsetsShiftAndClipTheChildren) {
    uint32_t parent = Parent();
    uint32_t child = Create(parent);
    FrameSetRect(child, Vec2{0, 0}, Vec2{400, 10});
    // The offset is rounded to whole pixels, -20.4 to -20, before the child is shifted by it.
    FrameSetChildOffset(parent, Vec2{-20.4f, 0});
    IFrameLayoutPass();
    Vec2 position;
    FrameGetRects(child, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, -20.0f);
    // The clip rectangle is the parent's area in screen coordinates, 100 to 400 and 50 to 350. It
    // is not narrowed to the child, which is only 10 high.
    ExpectRect(FrameGetClipRect(child), MathRect{100, 50, 400, 350});
}

TEST_F(FrameLayoutTest, FramesOutsideTheirParentAreNotVisible) {
    uint32_t parent = Parent();
    FrameSetChildOffset(parent, Vec2{0, 0});
    uint32_t inside = Create(parent);
    FrameSetRect(inside, Vec2{10, 10}, Vec2{10, 10});
    uint32_t outside = Create(parent);
    // At x = 500 the frame lies wholly beyond the parent's width of 300, so it counts as not
    // visible although nobody hid it.
    FrameSetRect(outside, Vec2{500, 10}, Vec2{10, 10});
    IFrameLayoutPass();
    EXPECT_TRUE(FrameIsVisible(inside));
    EXPECT_FALSE(FrameIsVisible(outside));
    FrameShow(parent, false);
    // Hiding the parent leaves the child's own shown state alone; visibility also depends on the
    // frames above it.
    EXPECT_TRUE(FrameIsShown(inside));
    EXPECT_FALSE(FrameIsVisible(inside));
}

TEST_F(FrameLayoutTest, HitTestsIncludeTheLowerAndLeftEdgesOnly) {
    uint32_t low = Create();
    FrameSetRect(low, Vec2{0, 0}, Vec2{100, 10});
    uint32_t high = Create();
    FrameSetRect(high, Vec2{0, 758}, Vec2{100, 10});
    IFrameLayoutPass();
    // In a window 768 pixels high the bottom row is y = 0 and the top row y = 767.
    EXPECT_EQ(IFrameHitTest(IFrameGet(low), Vec2{5, 0}), 1u);
    EXPECT_EQ(IFrameHitTest(IFrameGet(high), Vec2{5, 767}), 1u);
    // The frame covers x from 0 up to but not including 100, so frames that touch never both claim
    // a point. For the same reason y = 768 misses the upper frame, which ends at 758 + 10.
    EXPECT_EQ(IFrameHitTest(IFrameGet(low), Vec2{100, 5}), 0u);
    EXPECT_EQ(IFrameHitTest(IFrameGet(high), Vec2{5, 768}), 0u);

    // The frame has the last word, in window and then in client coordinates.
    Vec2 seen = {};
    // Installed after the plain checks, since from here on this frame answers 7 in place of the
    // default 1.
    On(low, FRAME_MSG_HIT_CLIENT, [&seen](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        FrameMsgHitTest* test = static_cast<FrameMsgHitTest*>(data);
        seen = test->point;
        *test->result = 7;
        return true;
    });
    EXPECT_EQ(IFrameHitTest(IFrameGet(low), Vec2{5, 3}), 7u);
    EXPECT_FLOAT_EQ(seen.y, 3.0f);
}

// --- Margins placement ---

TEST_F(FrameLayoutTest, MarginsPlaceChildrenAndGiveUpTheirSpace) {
    // The free space starts as 100 x 50 and the child is 30 x 20. Placed right and top it sits at
    // 100 - 30 = 70 and 50 - 20 = 30; centred, at 70 / 2 = 35 and 30 / 2 = 15. Without a take flag
    // the margins stay as they were, and a frame that fills the width it takes closes them to x =
    // 50.
    struct Case {
        uint32_t flags;
        MathRect placed;
        MathRect marginsAfter;
    } cases[] = {
        {FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TAKE_WIDTH, {0, 0, 30, 20}, {30, 0, 100, 50}},
        {FRAME_PLACE_RIGHT | FRAME_PLACE_TOP | FRAME_PLACE_TAKE_WIDTH, {70, 30, 100, 50}, {0, 0, 70, 50}},
        {FRAME_PLACE_CENTER, {35, 15, 65, 35}, {0, 0, 100, 50}},
        {FRAME_PLACE_LEFT | FRAME_PLACE_TOP | FRAME_PLACE_TAKE_HEIGHT, {0, 30, 30, 50}, {0, 0, 100, 30}},
        {FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_BOTTOM | FRAME_PLACE_TAKE_WIDTH, {0, 0, 100, 20}, {50, 0, 50, 50}},
    };
    uint32_t parent = Parent();
    for (const Case& entry : cases) {
        uint32_t child = Create(parent);
        MathRect margins = {0, 0, 100, 50};
        // Mask, width and height are the input; the placement writes the last four.
        FrameMarginsParams params = {FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT, 30, 20, 0, 0, 0, 0};
        FrameMarginsPlace(child, entry.flags, &margins, &params);
        SCOPED_TRACE(entry.flags);
        ExpectRect(Placed(child), entry.placed);
        ExpectRect(margins, entry.marginsAfter);
        FrameDestroy(child);
    }
}

TEST_F(FrameLayoutTest, MarginSizesComeFromGivenLimitsAndMeasurement) {
    // The given width is 40 and the measured one 60: at most gives min(40, 60) = 40, at least
    // gives 60, and no mask bit uses the measurement.
    struct Case {
        uint32_t mask;
        float width;
    } cases[] = {
        {FRAME_MARGINS_WIDTH_MAX, 40},
        {FRAME_MARGINS_WIDTH_MIN, 60},
        {0, 60},
    };
    uint32_t child = Create();
    MeasuresAs(child, Vec2{60, 10});
    for (const Case& entry : cases) {
        MathRect margins = {0, 0, 100, 50};
        Vec2 occupied = {5, 0};
        FrameMarginsParams params = {entry.mask, 40, 0, 0, 0, 0, 0};
        FrameMarginsAdd(child, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TAKE_WIDTH, &margins, &occupied,
                        &params);
        EXPECT_FLOAT_EQ(params.resultWidth, entry.width);
        // The taken axis adds up, from 5 to 45 or 65, while the height has no take flag and
        // becomes max(0, 10).
        EXPECT_FLOAT_EQ(occupied.x, 5 + entry.width);
        EXPECT_FLOAT_EQ(occupied.y, 10.0f);
    }
}

TEST(FrameMarginsTest, AdjustingNeverInvertsTheMargins) {
    MathRect margins = {0, 0, 100, 50};
    FrameMarginsAdjust(200, FRAME_EDGE_LEFT, &margins);
    ExpectRect(margins, MathRect{100, 0, 100, 50});

    margins = {0, 0, 100, 50};
    Vec2 occupied = {0, 0};
    // Only the 100 units that were really free are counted, not the 200 asked for.
    FrameMarginsReserve(200, FRAME_EDGE_LEFT, &margins, &occupied);
    EXPECT_FLOAT_EQ(occupied.x, 100.0f);
    FrameMarginsReserve(10, FRAME_EDGE_BOTTOM | FRAME_EDGE_TOP, &margins, &occupied);
    EXPECT_FLOAT_EQ(occupied.y, 20.0f);
    // A negative amount gives space back: the upper edge went from 50 to 40 above and returns to
    // 45.
    FrameMarginsAdjust(-5, FRAME_EDGE_TOP, &margins);
    EXPECT_FLOAT_EQ(margins.y2, 45.0f);
}

// --- State and attributes ---

TEST_F(FrameLayoutTest, ShowAndEnableTellTheFrameOnlyOfChanges) {
    uint32_t frame = Create();
    // Empties the trace of what creation put there, so that the checks below see only their own
    // messages.
    TakeTrace();
    EXPECT_EQ(FrameShow(frame, true), 1u);
    EXPECT_EQ(TakeTrace(), "");
    FrameShow(frame, false);
    FrameShow(frame, false);
    EXPECT_EQ(TakeTrace(), "B:50 ");
    EXPECT_EQ(FrameEnable(frame, true), 1u);
    FrameEnable(frame, false);
    EXPECT_EQ(TakeTrace(), "B:12 ");

    uint32_t popup = Create(frame, FRAME_STYLE_POPUP);
    uint32_t inside = Create(popup);
    // The frame that owns the popup was disabled above, yet this holds: the search for a disabled
    // ancestor does not go past a popup.
    EXPECT_TRUE(FrameIsEnabledInTree(inside));
    FrameEnable(popup, false);
    EXPECT_FALSE(FrameIsEnabledInTree(inside));
}

TEST_F(FrameLayoutTest, TheInterfaceIsShownWhileItsCountIsNotNegative) {
    // The count goes -1, -2, -1 and back to 0, so two hides need two shows. Ending at 0 also
    // leaves the interface shown.
    EXPECT_FALSE(FrameShowUi(false));
    EXPECT_FALSE(FrameShowUi(false));
    EXPECT_FALSE(FrameShowUi(true));
    EXPECT_FALSE(FrameIsUiShown());
    EXPECT_TRUE(FrameShowUi(true));
}

// --- Interface scale ---

TEST_F(FrameLayoutTest, TheInterfaceScalesWithTheWindow) {
    // Diagonals under 1280 pixels are enlarged by 1 / 0.9: 800 x 600 has a diagonal of 1000 and
    // becomes 888.889 x 666.667. The 640 x 480 row departs from that and expects 792 x 594 with a
    // pixel of 1.
    struct Case {
        uint32_t width;
        uint32_t height;
        float uiWidth;
        float uiHeight;
        float pixel;
    } cases[] = {
        {1024, 768, 1024, 768, 1},  // a diagonal of exactly 1280 pixels
        {800, 600, 888.889f, 666.667f, 1.11111f},
        {640, 480, 792, 594, 1},
        {1280, 1024, 1280, 1024, 1},
        {1152, 864, 1152, 864, 1},
        {1024, 600, 1137.78f, 666.667f, 1.11111f},
    };
    for (const Case& entry : cases) {
        IFrameUiScaleUpdate(entry.width, entry.height);
        SCOPED_TRACE(entry.width);
        EXPECT_NEAR(FrameGetRootSize().x, entry.uiWidth, 0.01f);
        EXPECT_NEAR(FrameGetRootSize().y, entry.uiHeight, 0.01f);
        EXPECT_NEAR(FrameGetPixelSize(), entry.pixel, 1e-4f);
    }
}

TEST_F(FrameLayoutTest, ANewWindowSizeIsAnnouncedOnce) {
    uint32_t frame = Create();
    int announced = 0;
    On(frame, FRAME_MSG_SCREEN_SIZE, [&announced](const FrameMsgHdr*, void*, void*, uint32_t*) {
        ++announced;
        return true;
    });
    // The message goes to subscribers only, so the handler alone would not be reached.
    FrameSubscribe(frame, FRAME_MSG_SCREEN_SIZE);
    IFrameUiScaleUpdate(800, 600);
    IFrameUiScaleUpdate(800, 600);
    EXPECT_EQ(announced, 1);
}

TEST_F(FrameLayoutTest, ValuesSnapToThePixelGrid) {
    EXPECT_FLOAT_EQ(FrameRoundToPixel(2.005f), 2.0f);
    // Single values round up, with a small tolerance that lets 2.005 stay at 2; points round to
    // the nearest pixel instead.
    EXPECT_FLOAT_EQ(FrameRoundToPixel(2.02f), 3.0f);
    Vec2 point = FrameRoundPointToPixel(Vec2{2.4f, 2.6f});
    EXPECT_FLOAT_EQ(point.x, 2.0f);
    EXPECT_FLOAT_EQ(point.y, 3.0f);
    IFrameUiScaleUpdate(800, 600);
    // A pixel is 1.11111 units here, so 1.5 is rounded up to two pixels, 2.22222.
    EXPECT_NEAR(FrameRoundToPixel(1.5f), 2.22222f, 1e-4f);
}

TEST_F(FrameLayoutTest, AutomaticSizingPicksTheInterfaceSizeFromTheDisplayMode) {
    FrameTestRegisterFonts();
    CFrameTestDevice device;
    GrDeviceSetMode(nullptr, 0);
    EXPECT_FALSE(FrameIsUiSizeAuto());
    FrameSetUiSize(1);
    EXPECT_EQ(FrameRefreshUiSize(), 1);
    // Size 1 of the test fonts is 1.5 times size 0: one pixel is 2/3 of a unit.
    EXPECT_FLOAT_EQ(FrameGetPixelSize(), 1 / 1.5f);

    FrameSetUiSizeAuto(true);
    EXPECT_TRUE(FrameIsUiSizeAuto());
    FrameSetUiSize(0);
    // Both dimensions must reach a step, hence the rows one pixel short on either side: 1279 x
    // 1024 and 1280 x 1023 both stay at size 0.
    const struct {
        uint32_t width;
        uint32_t height;
        int32_t size;
    } cases[] = {
        {0, 0, -1},         {800, 600, -1},     {1023, 768, -1},    {1024, 767, -1}, {1024, 768, 0},
        {1279, 1024, 0},    {1280, 1023, 0},    {1280, 1024, 1},    {1599, 1200, 1}, {1600, 1199, 1},
        {1600, 1200, 2},    {2560, 1600, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_WIDTH, c.width);
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_HEIGHT, c.height);
        EXPECT_EQ(FrameRefreshUiSize(), c.size);
    }
    // The size given under automatic sizing is kept: turned off, the next one given holds again.
    GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_WIDTH, 1024);
    GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_HEIGHT, 768);
    FrameSetUiSize(2);
    EXPECT_EQ(FrameRefreshUiSize(), 0);
    EXPECT_FLOAT_EQ(FrameGetPixelSize(), 1);
    FrameSetUiSizeAuto(false);
    // Turning automatic sizing off does not bring in the 2 given before; the size stays at 0 until
    // another is set.
    EXPECT_EQ(FrameRefreshUiSize(), 0);
    FrameSetUiSize(-1);
    EXPECT_EQ(FrameRefreshUiSize(), -1);
    EXPECT_FLOAT_EQ(FrameGetPixelSize(), 1 / 0.9f);
    // The size is a global setting, so it is put back to 0 for the tests that follow.
    FrameSetUiSize(0);
}

}  // namespace
