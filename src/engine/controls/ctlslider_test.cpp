// The slider: values from fractions, track presses stepping toward the pointer, drags snapping on
// release, keys, its measure, and a range of span 0.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frtimer.h"

namespace {

// Drives a slider through real frame messages and checks both its value and what its parent hears.
// The fixture's parent frame writes each control notification into m_told as "id.value ", and Told
// returns that text and clears it, so each check covers only what happened since the last one.
// Slider runs a layout and a content pass before returning, because the slider learns its thumb
// and track sizes when drawn.
class CtlSliderTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told += std::to_string(record->notifyId) + "." + std::to_string(int32_t(record->value)) + " ";
            return true;
        });
    }
    // A horizontal slider 100 x 16: the 8-wide thumb runs along a track of 92.
    uint32_t Slider(CtlSliderRange range) {
        uint32_t id = FrameCreate(m_parent, 0, 0, CtlSliderProc, &range, nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{100, 16});
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        m_device.EndFrame();
        return id;
    }
    void Mouse(uint32_t id, uint32_t msgId, float x, uint32_t buttons) {
        // A y of 8 is halfway down the 16-high slider, so whether a press hits the thumb depends
        // on x alone.
        FrameMsgMouse mouse = {0, 0, x, 8, 1, buttons, 0};
        IFrameSend(IFrameGet(id), msgId, &mouse, nullptr);
    }
    void Send(uint32_t id, uint32_t msgId, void* data) { IFrameSend(IFrameGet(id), msgId, data, nullptr); }
    std::string Told() {
        std::string told = m_told;
        m_told.clear();
        return told;
    }

    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
    std::string m_told;
};

TEST_F(CtlSliderTest, SettingAValueMovesTheThumbSilentlyAndSpanTenMeasures80By16) {
    uint32_t id = Slider({0, 10});
    CtlSliderSetValue(id, 5);
    EXPECT_EQ(CtlSliderGetValue(id), 5);
    EXPECT_EQ(Told(), "");
    Vec2 size = {0, 0};
    FrameMeasure(&size, id, Vec2{0, 0});
    EXPECT_FLOAT_EQ(size.x, 80);
    EXPECT_FLOAT_EQ(size.y, 16);
    FrameMsgKey left = {KEY_LEFT, 0, 0};
    CtlSliderSetValue(id, 0);
    // Already at the minimum, so the step is clamped away and nothing is told.
    Send(id, FRAME_MSG_KEY_DOWN, &left);
    EXPECT_EQ(CtlSliderGetValue(id), 0);
    EXPECT_EQ(Told(), "");
    FrameMsgKey right = {KEY_RIGHT, 0, 0};
    Send(id, FRAME_MSG_KEY_DOWN, &right);
    EXPECT_EQ(Told(), "7.1 ");
}

TEST_F(CtlSliderTest, APressOnTheTrackStepsTowardThePointerWithoutOvershooting) {
    uint32_t id = Slider({0, 10});
    CtlSliderSetValue(id, 5);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 80, 1);  // the target: (80 - 4) / 92, about 0.83
    // The press is told first with value 0, then the immediate step from 5 to 6.
    EXPECT_EQ(Told(), "6.0 7.6 ");
    FrameMsgTimer timer = {0, 0.25f};
    // Two ticks reach 7 and 8. The other two are refused, since 0.9 lies farther from 0.83 than
    // 0.8 does.
    for (int i = 0; i < 4; ++i)
        Send(id, FRAME_MSG_TIMER, &timer);
    EXPECT_EQ(Told(), "7.7 7.8 ");
    Mouse(id, FRAME_MSG_MOUSE_UP, 80, 0);
    EXPECT_EQ(Told(), "8.8 ");
}

TEST_F(CtlSliderTest, ADraggedThumbSnapsToTheNearerValueOnRelease) {
    uint32_t id = Slider({0, 10});
    CtlSliderSetValue(id, 5);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 50, 1);  // the thumb's centre
    Mouse(id, FRAME_MSG_MOUSE_MOVE, 73, 1);  // fraction 0.75
    // The press at the centre changes nothing. The move gives (73 - 4) / 92 = 0.75, and 7.5 rounds
    // up to 8.
    EXPECT_EQ(Told(), "6.0 7.8 ");
    Mouse(id, FRAME_MSG_MOUSE_UP, 71, 0);  // fraction 0.728
    // 7.28 rounds down to 7, which is told by the release alone, with no separate change
    // notification.
    EXPECT_EQ(Told(), "8.7 ");
    EXPECT_EQ(CtlSliderGetValue(id), 7);
}

TEST_F(CtlSliderTest, ASpanOfZeroStaysAtTheMinimum) {
    uint32_t id = Slider({3, 3});
    CtlSliderSetValue(id, 3);
    FrameMsgKey right = {KEY_RIGHT, 0, 0};
    Send(id, FRAME_MSG_KEY_DOWN, &right);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 80, 1);
    Mouse(id, FRAME_MSG_MOUSE_UP, 80, 0);
    EXPECT_EQ(CtlSliderGetValue(id), 3);
    // The press and release are still told, but neither the key nor the track press changes the
    // value.
    EXPECT_EQ(Told(), "6.0 8.3 ");
}

}  // namespace
