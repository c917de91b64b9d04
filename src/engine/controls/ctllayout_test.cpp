// The row and column layout: what it measures and where it places children of known sizes.
#include <gtest/gtest.h>

#include "engine/controls/ctllayout.h"
#include "engine/frame/frame_test.h"
#include "testkit/death.h"

namespace {

using Ui::CLayout;

// Checks CLayout with stub children that answer the measure message with a set size, on a panel of
// 300 by 200. The layout tests build a node list, compare what Measure returns, then call Place
// and read back the rectangles the children got. Expected rectangles are x1, y1, x2, y2 with y
// growing upwards, so a child at the top ends at 200. The last test feeds in lists and codes that
// must end in an assertion.
class CtlLayoutTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_panel = Create();
        FrameSetRect(m_panel, Vec2{0, 0}, Vec2{300, 200});
        m_layout.SetFrame(m_panel);
    }
    void TearDown() override {
        // The nodes are released before the base fixture shuts down, not afterwards in the
        // layout's destructor.
        m_layout.Clear();
        FrameTest::TearDown();
    }
    // A child with `code` that wants `size` (clamped to the measure's limits).
    uint32_t Child(uint32_t code, Vec2 size, uint32_t style = 0) {
        uint32_t id = Create(m_panel, style, code);
        // `size` is captured by value because the handler runs long after Child has returned.
        On(id, FRAME_MSG_MEASURE, [size](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            FrameMsgMeasure* measure = static_cast<FrameMsgMeasure*>(data);
            *measure->result = size;
            return true;
        });
        return id;
    }
    // The child's window rectangle in the panel after placing into the panel's client area.
    MathRect Placed(uint32_t id) {
        // The pass has to run before the rectangles are read, so that they reflect the latest
        // Place.
        IFrameLayoutPass();
        Vec2 position = {0, 0};
        Vec2 size = {0, 0};
        FrameGetRects(id, &position, &size, nullptr, nullptr);
        return {position.x, position.y, position.x + size.x, position.y + size.y};
    }
    void ExpectRect(const MathRect& got, const MathRect& expected, const char* what) {
        EXPECT_FLOAT_EQ(got.x1, expected.x1) << what;
        EXPECT_FLOAT_EQ(got.y1, expected.y1) << what;
        EXPECT_FLOAT_EQ(got.x2, expected.x2) << what;
        EXPECT_FLOAT_EQ(got.y2, expected.y2) << what;
    }

    uint32_t m_panel = 0;
    CLayout m_layout;
};

// The centred frame takes the middle of the space the flowing ones left.
TEST_F(CtlLayoutTest, AColumnStacksFlowingFramesFromTheTopAndCentresAFrameWithoutFlow) {
    uint32_t first = Child(1, Vec2{100, 30});
    uint32_t second = Child(2, Vec2{80, 20});
    uint32_t centred = Child(3, Vec2{40, 10});
    m_layout.BeginColumn(3, 3, false);
    m_layout.AddFrame(1, 0, 0, true);
    m_layout.AddFrame(2, 0, 0, true);
    m_layout.AddFrame(3, 1, 1, false);
    m_layout.EndGroup();
    // The width is the largest of 100, 80 and 40; the height is 30 + 20, as the centred child does
    // not flow and adds nothing.
    Vec2 size = m_layout.Measure(Vec2{300, 200});
    EXPECT_FLOAT_EQ(size.x, 100);
    EXPECT_FLOAT_EQ(size.y, 50);
    // The column fills the panel. The first two children take 200 to 170 and 170 to 150 from the
    // top, and the third sits in the middle of 0 to 150.
    m_layout.Place(MathRect{0, 0, 300, 200});
    ExpectRect(Placed(first), {0, 170, 100, 200}, "first");
    ExpectRect(Placed(second), {0, 150, 80, 170}, "second");
    ExpectRect(Placed(centred), {130, 70, 170, 80}, "centred");
}

TEST_F(CtlLayoutTest, AHiddenFrameTakesNoSpaceUnlessItsNodeKeepsIt) {
    Child(1, Vec2{50, 30});
    uint32_t hidden = Child(2, Vec2{60, 40}, FRAME_STYLE_HIDDEN);
    uint32_t last = Child(3, Vec2{20, 10});
    m_layout.BeginRow(0, 0, false);
    m_layout.AddFrame(1, 0, 0, true);
    CLayout::SizeNode* node = m_layout.AddFrame(2, 0, 0, true);
    m_layout.AddFrame(3, 0, 0, true);
    m_layout.EndGroup();
    // Without the hidden child the row is 50 + 20 wide and as high as the taller visible child,
    // 30.
    Vec2 size = m_layout.Measure(Vec2{300, 200});
    EXPECT_FLOAT_EQ(size.x, 70);
    EXPECT_FLOAT_EQ(size.y, 30);
    m_layout.Place(MathRect{0, 0, 300, 200});
    EXPECT_FLOAT_EQ(Placed(last).x1, 50);

    // The list is not rebuilt: the next Measure reads the changed node, giving 50 + 60 + 20 = 130
    // wide and 40 high, and the last child moves to 50 + 60 = 110.
    node->SetKeepSpace(true);
    size = m_layout.Measure(Vec2{300, 200});
    EXPECT_FLOAT_EQ(size.x, 130);
    EXPECT_FLOAT_EQ(size.y, 40);
    m_layout.Place(MathRect{0, 0, 300, 200});
    EXPECT_FLOAT_EQ(Placed(hidden).x1, 50);
    EXPECT_FLOAT_EQ(Placed(last).x1, 110);
}

TEST_F(CtlLayoutTest, FlowingChildrenWiderThanTheRowAreClampedToTheWidthLeft) {
    struct Case {
        Vec2 maximum;
        float width;
    };
    // A limit of 100 leaves the three children 60, 40 and 0; 150 leaves 60, 60 and 30; a limit of
    // 0 means none, so all 180 count.
    const Case cases[] = {{{100, 50}, 100}, {{150, 50}, 150}, {{0, 0}, 180}};
    Child(1, Vec2{60, 10});
    Child(2, Vec2{60, 10});
    Child(3, Vec2{60, 10});
    m_layout.BeginRow(0, 0, false);
    for (uint32_t code = 1; code <= 3; ++code)
        m_layout.AddFrame(code, 0, 0, true);
    m_layout.EndGroup();
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m_layout.Measure(c.maximum).x, c.width) << c.maximum.x;
}

TEST_F(CtlLayoutTest, DimsLimitMarginsAndGapsShapeTheSizes) {
    uint32_t fixed = Child(1, Vec2{100, 25});
    uint32_t minimum = Child(2, Vec2{10, 10});
    m_layout.BeginColumn(0, 0, false);
    CLayout::SizeNode* node = m_layout.AddFrame(1, 0, 0, true);
    // Only the width is fixed, so the height of 25 still comes from the child.
    node->SetMaxDims(Vec2{40, 0}, CLayout::DIMS_FIXED);
    node->SetMargins(MathRect{5, 2, 5, 3});
    m_layout.AddMargin(7, 0, 0);
    // The minimum raises the child's 10 by 10 to 30 by 20.
    m_layout.AddFrameNode(2, CLayout::LEFT | CLayout::TOP | CLayout::FLOW_V, Vec2{30, 20}, CLayout::DIMS_MIN);
    m_layout.EndGroup();
    Vec2 size = m_layout.Measure(Vec2{300, 200});
    // The fixed width of 40 plus side margins of 5 and 5 outweighs the minimum child's 30.
    EXPECT_FLOAT_EQ(size.x, 50);
    EXPECT_FLOAT_EQ(size.y, 25 + 5 + 7 + 20);
    m_layout.Place(MathRect{0, 0, 300, 200});
    // The column spans 143 to 200. The top margin of 3 puts the first child at 197 to 172; the
    // bottom margin of 2 and the gap of 7 then lower the space to 163, where the second child
    // starts.
    ExpectRect(Placed(fixed), {5, 172, 45, 197}, "fixed");
    ExpectRect(Placed(minimum), {0, 143, 30, 163}, "minimum");
}

TEST_F(CtlLayoutTest, AnEmptyLayoutMeasuresNothingAndPlacesNothing) {
    Vec2 size = m_layout.Measure(Vec2{300, 200});
    EXPECT_FLOAT_EQ(size.x, 0);
    EXPECT_FLOAT_EQ(size.y, 0);
    m_layout.Place(MathRect{0, 0, 300, 200});
}

TEST_F(CtlLayoutTest, BadListsAndCodesAreFatal) {
    Child(1, Vec2{10, 10});
    // This has to come while the list is still empty, before BeginColumn adds a root.
    EXPECT_ASSERTION(m_layout.AddFrame(1, 0, 0, true), "m_nodes.Count() != 0");
    EXPECT_ASSERTION(CLayout::PlacementFlags(4, 0, false), "No valid case for switch variable 'hPlace'");
    EXPECT_ASSERTION(m_layout.AddMargin(3, 3, 0), "!IS_TRUE(marginFlags & (FILL_H | FILL_V))");
    EXPECT_ASSERTION(CLayout::ValidateMarginFlags(CLayout::FILL_H | CLayout::LEFT | CLayout::TOP),
                     "!(marginFlags & FILL_H && marginFlags & (LEFT | RIGHT))");
    // The column is left open, so the last entry is a frame instead of the closing null that both
    // passes demand.
    m_layout.BeginColumn(0, 0, false);
    m_layout.AddFrame(1, 0, 0, true);
    EXPECT_ASSERTION(m_layout.Measure(Vec2{0, 0}), "*m_nodes.Top() == NULL");
    EXPECT_ASSERTION(m_layout.Place(MathRect{0, 0, 10, 10}), "*m_nodes.Top() == NULL");
}

}  // namespace
