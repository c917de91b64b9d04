// The scroll bar: the position rule, the thumb's size, what arrows, keys, drags, animated scrolls
// and range requests tell the parent; and the drag-model control's content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "testkit/death.h"

namespace {

// A skin over the bar that keeps the thumb rectangle it is asked to draw.
MathRect s_thumb;
// Names the scroll bar as its base class, then hands every message but the base query, draw
// requests included, to FrameDefProc. The bar thus behaves as usual while the last rectangle
// requested for layer 4, the thumb, stays readable in s_thumb.
uint32_t CtlScrollTestSkinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlScrollProc;
        return 0;
    }
    if (hdr->msgId == FRAME_MSG_DRAW && static_cast<const FrameMsgDrawLayer*>(data)->value1 == 4)
        s_thumb = static_cast<const FrameMsgDrawLayer*>(data)->rect;
    return FrameDefProc(hdr, data, result);
}

// Each bar is a child of one parent that logs what it is told. The helpers send input straight to
// a frame, so a test needs no real pointer, keyboard or clock.
class CtlScrollTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        // The parent takes every new position, as the bar's owners do.
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            // Lower ids are not logged, so the expected lists hold only what the control itself
            // tells.
            if (record->notifyId < FRAME_NOTIFY_EX)
                return true;
            m_told.push_back(record->notifyId);
            if (record->notifyId == CTLSCROLL_NOTIFY_POSITION) {
                m_positions.push_back(int32_t(record->value));
                // The bar doesn't move itself, so without this answer CtlScrollGetPosition would
                // stay at its old value after a drag or an animated scroll.
                CtlScrollSetPosition(record->childId, int32_t(record->value));
            }
            return true;
        });
    }
    uint32_t Bar(uint32_t style, Vec2 size, CtlScrollRange range, uint32_t page) {
        uint32_t id = FrameCreate(m_parent, style, 0, CtlScrollTestSkinProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, size);
        CtlScrollSetRange(id, range);
        CtlScrollSetPageSize(id, page);
        // Lays out and draws at once, so s_thumb is filled and the parts have their places before
        // a test presses on them.
        Draw();
        return id;
    }
    void Draw() {
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        m_device.EndFrame();
    }
    void Mouse(uint32_t id, uint32_t msgId, Vec2 point, uint32_t buttons) {
        FrameMsgMouse mouse = {0, 0, point.x, point.y, 1, buttons, 0};
        // Goes to this frame whatever the point is, so a move far outside the bar still reaches
        // it.
        IFrameSend(IFrameGet(id), msgId, &mouse, nullptr);
    }
    void Send(uint32_t id, uint32_t msgId, void* data) { IFrameSend(IFrameGet(id), msgId, data, nullptr); }
    // Hands over the log and empties it, so each check sees only what was told since the previous
    // one. m_positions is kept.
    std::vector<uint32_t> Told() {
        std::vector<uint32_t> told = m_told;
        m_told.clear();
        return told;
    }

    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
    std::vector<uint32_t> m_told;
    std::vector<int32_t> m_positions;
};

TEST_F(CtlScrollTest, ThePositionStaysWithinTheRangeLessThePage) {
    struct Case {
        CtlScrollRange range;
        uint32_t page;
        int32_t set;
        int32_t position;
        bool canScroll;
    };
    const Case cases[] = {
        {{0, 9}, 3, 9, 7, true}, {{0, 9}, 3, 5, 5, true}, {{0, 9}, 3, -4, 0, true}, {{0, 9}, 10, 5, 0, false},
        {{0, 9}, 0, 9, 9, true}, {{5, 9}, 2, 0, 5, true}, {{0, 0}, 1, 3, 0, false},
    };
    for (const Case& c : cases) {
        uint32_t id = Bar(0, Vec2{12, 100}, c.range, c.page);
        // With range 0..9 and page 3 the highest position is 9 + 1 - 3 = 7, so setting 9 gives 7.
        // A page of 0 counts as 1 and lets 9 stand.
        CtlScrollSetPosition(id, c.set);
        EXPECT_EQ(CtlScrollGetPosition(id), c.position) << c.range.max << " " << c.page << " " << c.set;
        EXPECT_EQ(CtlScrollCanScroll(id), c.canScroll) << c.range.max << " " << c.page;
    }
}

TEST_F(CtlScrollTest, TheThumbIsProportionalButAtLeastHalfTheTrackUpTo32) {
    struct Case {
        CtlScrollRange range;
        uint32_t page;
        float track;  // between the 12-unit arrows of a 12-high horizontal bar
        float thumb;
    };
    const Case cases[] = {
        {{0, 99}, 1, 40, 20},
        {{0, 99}, 50, 200, 100},
        {{0, 9}, 10, 40, 40},
        {{0, 999}, 1, 200, 32},
    };
    for (const Case& c : cases) {
        // Cleared so that a bar that draws no thumb fails here instead of passing on the previous
        // case's rectangle.
        s_thumb = {};
        Bar(CTLSCROLL_STYLE_HORIZONTAL, Vec2{c.track + 24, 12}, c.range, c.page);
        // Page 50 of 100 positions on a 200-unit track gives 100. Page 1 of 100 on 40 units would
        // give 0.4, so half the track, 20, applies; on 200 units half would be 100, so the minimum
        // stops at 32.
        EXPECT_FLOAT_EQ(s_thumb.x2 - s_thumb.x1, c.thumb) << c.track << " " << c.page;
        EXPECT_FLOAT_EQ(s_thumb.x1, 12) << c.track << " " << c.page;
    }
}

TEST_F(CtlScrollTest, KeysTellStepsAndPagesTheOtherWayWhenReversed) {
    struct Case {
        uint32_t style;
        uint32_t key;
        uint32_t told;
    };
    const Case cases[] = {
        {0, KEY_DOWN, 6},
        {0, KEY_RIGHT, 6},
        {0, KEY_UP, 7},
        {0, KEY_PAGE_DOWN, 8},
        {0, KEY_PAGE_UP, 9},
        {CTLSCROLL_STYLE_REVERSED, KEY_DOWN, 7},
        {CTLSCROLL_STYLE_REVERSED, KEY_PAGE_DOWN, 9},
    };
    for (const Case& c : cases) {
        uint32_t id = Bar(c.style, Vec2{12, 100}, {0, 9}, 3);
        FrameMsgKey key = {c.key, 0, 0};
        Send(id, FRAME_MSG_KEY_DOWN, &key);
        EXPECT_EQ(Told(), std::vector<uint32_t>{c.told}) << c.style << " " << c.key;
    }
}

TEST_F(CtlScrollTest, AHeldArrowStepsAtOnceAndOnEachTimerWhileThePointerStaysOnIt) {
    // Vertical, 112 high: the back arrow is the top 12 units.
    uint32_t id = Bar(0, Vec2{12, 112}, {0, 99}, 10);
    // y grows upwards: 106 lies in the top arrow, which spans 100..112.
    Mouse(id, FRAME_MSG_MOUSE_DOWN, Vec2{6, 106}, 1);
    EXPECT_EQ(CtlScrollGetElement(id), CTLSCROLL_BACK_ARROW);
    EXPECT_EQ(Told(), std::vector<uint32_t>{7});
    FrameMsgTimer timer = {0, 0.5f};
    Send(id, FRAME_MSG_TIMER, &timer);
    Send(id, FRAME_MSG_TIMER, &timer);
    EXPECT_EQ(Told(), (std::vector<uint32_t>{7, 7}));
    // Leaves the arrow with the button still held, so the next timer must tell nothing.
    Mouse(id, FRAME_MSG_MOUSE_MOVE, Vec2{6, 50}, 1);
    Send(id, FRAME_MSG_TIMER, &timer);
    EXPECT_EQ(Told(), std::vector<uint32_t>{});
    Mouse(id, FRAME_MSG_MOUSE_UP, Vec2{6, 50}, 0);
    EXPECT_EQ(CtlScrollGetElement(id), CTLSCROLL_NONE);
    // The forward track, below the thumb, pages forward.
    Mouse(id, FRAME_MSG_MOUSE_DOWN, Vec2{6, 20}, 1);
    // The steps back were only logged, so the position is still 0 and the 32-unit thumb fills
    // 68..100, at the top of the track. The press at 20 is therefore below it.
    EXPECT_EQ(Told(), std::vector<uint32_t>{8});
}

TEST_F(CtlScrollTest, DraggingTheThumbTellsEachNewPosition) {
    // Horizontal, track 12..112: a 32-unit thumb, 68 units over 90 positions.
    uint32_t id = Bar(CTLSCROLL_STYLE_HORIZONTAL, Vec2{124, 12}, {0, 99}, 10);
    // The thumb starts at 12, so this press grabs it 8 units in; the drag keeps that offset.
    Mouse(id, FRAME_MSG_MOUSE_DOWN, Vec2{20, 6}, 1);
    ASSERT_EQ(CtlScrollGetElement(id), CTLSCROLL_THUMB);
    Mouse(id, FRAME_MSG_MOUSE_MOVE, Vec2{56, 6}, 1);
    ASSERT_EQ(m_positions.size(), 1u);
    // 36 units at 68 / 90 a position make 47.6, which rounds to 48.
    EXPECT_EQ(m_positions[0], 48);  // (56 - 12 - 8) / (68 / 90), 8 the grab offset
    EXPECT_EQ(CtlScrollGetPosition(id), 48);
    Mouse(id, FRAME_MSG_MOUSE_MOVE, Vec2{500, 6}, 1);
    // Dragging past the end stops at the last position, 99 + 1 - 10 = 90.
    EXPECT_EQ(CtlScrollGetPosition(id), 90);
}

TEST_F(CtlScrollTest, AnAnimatedScrollMovesTheWholeDeltaFastFirstInAQuarterSecond) {
    uint32_t id = Bar(0, Vec2{12, 100}, {0, 999}, 10);
    CtlScrollAnimate(id, 100);
    FrameMsgTime time = {0.05f, 0.05f};
    for (int i = 0; i < 6; ++i)
        Send(id, FRAME_MSG_TIME, &time);
    EXPECT_EQ(CtlScrollGetPosition(id), 100);
    // Each tick is a fifth of the quarter second, and the part left shrinks as a square: after one
    // tick 1 - 0.8 * 0.8 = 0.36, so 36. The fifth tick arrives at 100 and the sixth tells nothing
    // more.
    EXPECT_EQ(m_positions, (std::vector<int32_t>{36, 64, 84, 96, 100}));
}

TEST_F(CtlScrollTest, ARangeIsBroughtIntoViewFromTheSideItSticksOutOf) {
    struct Case {
        CtlScrollRange range;
        std::vector<int32_t> told;
    };
    const Case cases[] = {
        {{2, 4}, {2}}, {{13, 17}, {12}}, {{12, 20}, {12}}, {{5, 30}, {}}, {{11, 14}, {}}, {{0, 90}, {}},
    };
    for (const Case& c : cases) {
        uint32_t id = Bar(0, Vec2{12, 100}, {0, 99}, 5);
        CtlScrollSetPosition(id, 10);
        // Drops what the previous case told, since the log outlives each bar.
        m_positions.clear();
        CtlScrollShowRange(id, c.range);
        // The view is 10..14. Range 2..4 starts before it, so its start is told; 11..14 lies
        // inside, and 5..30 sticks out on both sides, so neither tells anything.
        EXPECT_EQ(m_positions, c.told) << c.range.min << " " << c.range.max;
    }
    uint32_t id = Bar(0, Vec2{12, 100}, {0, 99}, 5);
    EXPECT_ASSERTION(CtlScrollSetRange(id, CtlScrollRange{5, 4}), "range.max >= range.min");
}

TEST_F(CtlScrollTest, TheDragModelShowsItsModelOnLayer4) {
    HGrTexture texture = GrTestSolidTexture(0xFFFFFFFF);
    uint32_t texOp = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3E0, 0);
    HGrModel model = FrameModelQuad(MathRect{0, 0, 4, 4}, Vec2{0, 0}, Vec2{1, 1}, material);
    uint32_t id = FrameCreate(m_parent, 0, 0, CtlDragModelProc, &model, nullptr);
    FrameSetRect(id, Vec2{0, 0}, Vec2{10, 10});
    Draw();
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(id), 4, &models);
    ASSERT_EQ(models.Count(), 1u);
    // Compares model ids because the control keeps a handle of its own to the same model.
    EXPECT_EQ(FrameTestModelId(models[0]), FrameTestModelId(model));
    CtlDragModelSetModel(id, nullptr);
    Draw();
    // Appending adds to what the array holds, so the first result must go before the empty layer
    // is checked.
    models.SetCount(0);
    IFrameContentAppendLayer(IFrameGet(id), 4, &models);
    EXPECT_EQ(models.Count(), 0u);
    // The control's handle is separate, so the test still has to close the ones it made.
    HandleClose(model);
    HandleClose(material);
    HandleClose(texture);
}

}  // namespace
