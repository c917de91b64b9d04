/*
 * Runs the placement control on a plain screen frame beside one sibling target, and checks where
 * the target, the control and the stored preference end up. The tests give the target a rectangle
 * where the case needs one, create the control and then drive it with sent or broadcast frame
 * messages, so no real mouse or keyboard is involved. All of them use one window preference, which
 * is reset before and after each test. A rectangle is read back through At, which first runs the
 * layout pass that brings it up to date.
 */
#include "ui/uictlplace.h"

#include <gtest/gtest.h>

#include "client/pref/pref.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"

namespace {

const uint32_t PLACE_TEST_PREF = 7;
const uint32_t PLACE_TEST_TARGET = 3;
const Vec2 PLACE_TEST_AT = {40, 50};
const Vec2 PLACE_TEST_SIZE = {60, 30};

// Answers the measure message with a fixed 60 x 30, so the target's own size is known whatever the
// default procedure would measure.
uint32_t PlacedWindowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure*>(data)->result = PLACE_TEST_SIZE;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiCtlPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the read, so m_before holds the reset placement that the drag and
        // double click tests compare with.
        PrefResetWindow(PLACE_TEST_PREF);
        PrefGetWindow(PLACE_TEST_PREF, &m_before);
        m_screen = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
        m_target = FrameCreate(m_screen, 0, PLACE_TEST_TARGET, PlacedWindowProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_screen);
        PrefResetWindow(PLACE_TEST_PREF);
    }
    void CreateControl() {
        // The create parameter is a local, so the pointer handed to FrameCreate is valid only
        // during this call.
        UiCtlPlaceTarget target = {PLACE_TEST_TARGET, PLACE_TEST_PREF};
        m_control = FrameCreate(m_screen, 0, 100, UiCtlPlaceProc, &target, nullptr);
    }
    static Vec2 At(uint32_t frame) {
        IFrameLayoutPass();
        Vec2 position = {-1, -1};
        FrameGetRects(frame, &position, nullptr, nullptr, nullptr);
        return position;
    }
    void Send(uint32_t msgId, void* data) { IFrameSend(IFrameGet(m_control), msgId, data, nullptr); }
    void Press(uint32_t flags, uint32_t part) {
        // The part goes in both as a bit and as a number: part 3 would give the mask 8.
        FrameMsgNonclient state = {flags, 1u << part, part, part};
        Send(FRAME_MSG_NC_MOUSE, &state);
    }

    PrefWindow m_before = {};
    uint32_t m_screen = 0;
    uint32_t m_target = 0;
    uint32_t m_control = 0;
};

// A target laid out only later is waited for and followed once it has a size.
TEST_F(UiCtlPlaceTest, ATargetLaidOutLaterIsFollowed) {
    // Created before the target has a rectangle; the layout pass and the time message that follow
    // give the control its chance to catch up.
    CreateControl();
    FrameSetRect(m_target, PLACE_TEST_AT, PLACE_TEST_SIZE);
    IFrameLayoutPass();
    FrameMsgTime time = {0.016f, 0.016f};
    Send(FRAME_MSG_TIME, &time);
    const Vec2 at = At(m_control);
    EXPECT_FLOAT_EQ(at.x, PLACE_TEST_AT.x);
    EXPECT_FLOAT_EQ(at.y, PLACE_TEST_AT.y);
    Vec2 size = {0, 0};
    FrameGetRects(m_control, nullptr, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, PLACE_TEST_SIZE.x);
}

// The arrow keys move the target a pixel at a time and store each move at once.
TEST_F(UiCtlPlaceTest, ArrowKeysMoveAndStoreAtOnce) {
    FrameSetRect(m_target, PLACE_TEST_AT, PLACE_TEST_SIZE);
    IFrameLayoutPass();
    CreateControl();
    const float pixel = FrameGetPixelSize();
    const struct {
        uint32_t key;
        Vec2 step;
    } cases[] = {{KEY_RIGHT, {1, 0}}, {KEY_UP, {0, 1}}, {KEY_LEFT, {-1, 0}}, {KEY_DOWN, {0, -1}}, {KEY_A, {0, 0}}};
    // The cases build on each other, each starting where the last one left the target. Up is +y,
    // and KEY_A checks that another key moves nothing.
    for (const auto& c : cases) {
        const Vec2 before = At(m_target);
        FrameMsgKey key = {c.key, 0, 0};
        Send(FRAME_MSG_KEY_DOWN, &key);
        const Vec2 after = At(m_target);
        EXPECT_NEAR(after.x - before.x, c.step.x * pixel, 0.01f) << c.key;
        EXPECT_NEAR(after.y - before.y, c.step.y * pixel, 0.01f) << c.key;
        const Vec2 control = At(m_control);
        EXPECT_NEAR(control.x, after.x, 0.01f);
        PrefWindow stored;
        PrefGetWindow(PLACE_TEST_PREF, &stored);
        EXPECT_NEAR(stored.x1, after.x, 0.01f) << c.key;
    }
}

// A drag moves the target with the control; the preference changes only when the drag ends.
TEST_F(UiCtlPlaceTest, ADragIsStoredWhenItEnds) {
    FrameSetRect(m_target, PLACE_TEST_AT, PLACE_TEST_SIZE);
    IFrameLayoutPass();
    CreateControl();
    IFrameLayoutPass();
    Press(0, FRAME_NC_CAPTION);
    // Stands in for the drag by moving the control itself; the target must follow before anything
    // is stored.
    FrameSetRect(m_control, {140, 70}, PLACE_TEST_SIZE);
    const Vec2 moved = At(m_target);
    EXPECT_FLOAT_EQ(moved.x, 140);
    EXPECT_FLOAT_EQ(moved.y, 70);
    PrefWindow stored;
    PrefGetWindow(PLACE_TEST_PREF, &stored);
    EXPECT_EQ(stored.x1, m_before.x1);
    // The preference is read again only after both the part has gone back to 0 and the move end
    // message has arrived.
    Press(0, 0);
    Send(FRAME_MSG_MOVE_END, nullptr);
    PrefGetWindow(PLACE_TEST_PREF, &stored);
    EXPECT_NEAR(stored.x1, 140, 0.01f);
}

// Dragging the left handle keeps the target's own size against the control's right edge.
TEST_F(UiCtlPlaceTest, AHandleDragKeepsTheTargetsSize) {
    FrameSetRect(m_target, PLACE_TEST_AT, PLACE_TEST_SIZE);
    IFrameLayoutPass();
    CreateControl();
    IFrameLayoutPass();
    Press(0, FRAME_NC_LEFT);
    // The control now spans x 20 to 100. The target keeps its width of 60 against the right edge,
    // so its left edge is 100 - 60 = 40, where it began.
    FrameSetRect(m_control, {20, 50}, {80, 30});
    const Vec2 moved = At(m_target);
    EXPECT_FLOAT_EQ(moved.x, 40);
    EXPECT_FLOAT_EQ(moved.y, 50);
}

// A double click on the move area puts the window back as it was, open or closed as it is now.
TEST_F(UiCtlPlaceTest, ADoubleClickPutsTheWindowBack) {
    FrameSetRect(m_target, PLACE_TEST_AT, PLACE_TEST_SIZE);
    IFrameLayoutPass();
    CreateControl();
    FrameMsgKey key = {KEY_RIGHT, 0, 0};
    Send(FRAME_MSG_KEY_DOWN, &key);
    // Flipped after the move, so that putting back the whole preference, open state included,
    // would fail the test.
    const bool shown = !PrefGetWindowShown(PLACE_TEST_PREF);
    PrefSetWindowShown(PLACE_TEST_PREF, shown);
    Press(1, FRAME_NC_CAPTION);
    PrefWindow stored;
    PrefGetWindow(PLACE_TEST_PREF, &stored);
    EXPECT_EQ(stored.x1, m_before.x1);
    EXPECT_EQ(stored.y1, m_before.y1);
    EXPECT_EQ(PrefGetWindowShown(PLACE_TEST_PREF), shown);
    EXPECT_TRUE(FrameHasFocus(m_control));
}

// The handles are found before the move area.
TEST_F(UiCtlPlaceTest, HandlesAreHitBeforeTheMoveArea) {
    CreateControl();
    const struct {
        Vec2 point;
        uint32_t part;
    } cases[] = {
        {{1, 29}, FRAME_NC_TOP_LEFT},  {{59, 29}, FRAME_NC_TOP_RIGHT}, {{59, 1}, FRAME_NC_BOTTOM_RIGHT},
        {{1, 1}, FRAME_NC_BOTTOM_LEFT}, {{30, 29}, FRAME_NC_TOP},      {{59, 15}, FRAME_NC_RIGHT},
        {{30, 1}, FRAME_NC_BOTTOM},     {{1, 15}, FRAME_NC_LEFT},      {{20, 15}, FRAME_NC_CAPTION},
    };
    for (const auto& c : cases) {
        uint32_t part = 1;
        // The message carries the size 60 x 30 itself, so no layout is needed. Points count from
        // the bottom left: y 29 is at the top.
        FrameMsgHitTest hit = {c.point, 60, 30, &part};
        Send(FRAME_MSG_HIT_WINDOW, &hit);
        EXPECT_EQ(part, c.part) << c.point.x << "," << c.point.y;
    }
}

// The customization page shows and hides the controls and removes them when it goes.
TEST_F(UiCtlPlaceTest, TheCustomizationPageRulesTheControls) {
    CreateControl();
    uint32_t shown = 0;
    FrameBroadcast(UI_MSG_CUSTOMIZE_SHOWN, &shown, 0);
    EXPECT_FALSE(FrameIsShown(m_control));
    shown = 1;
    FrameBroadcast(UI_MSG_CUSTOMIZE_SHOWN, &shown, 0);
    EXPECT_TRUE(FrameIsShown(m_control));
    FrameBroadcast(UI_MSG_CUSTOMIZE_ENDED, nullptr, 0);
    EXPECT_FALSE(FrameIsValid(m_control));
}

}  // namespace
