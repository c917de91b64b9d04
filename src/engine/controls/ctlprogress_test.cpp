// The progress bar: counting at a rate, the automatic texts, when text shows and what redraws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/fr_test.h"

namespace {

// A skin that keeps the texts the bar asks to draw.
std::vector<std::wstring> s_texts;
// Stands on top of the real bar class. It notes the text and still passes the message on, so the
// bar goes on working as usual.
uint32_t CtlProgressTestSkinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlProgressProc;
        return 0;
    }
    if (hdr->msgId == CTLPROGRESS_MSG_DRAW_TEXT)
        s_texts.push_back(static_cast<const FrameTextRecord*>(data)->text);
    return FrameDefProc(hdr, data, result);
}

// Gives each test a parent that counts arrivals and a device to draw on.
class CtlProgressTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        FrameTestRegisterFonts();
        // The list is shared by the whole file, so texts of an earlier test have to go.
        s_texts.clear();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            if (static_cast<FrameNotifyRecord*>(data)->notifyId == CTLPROGRESS_NOTIFY_ARRIVED)
                ++m_arrived;
            return true;
        });
    }
    // Draws once before returning, so that the layers marked by creation are done and a test sees
    // just the effect of its own changes.
    uint32_t Bar(uint32_t style, Vec2 size = Vec2{200, 20}) {
        uint32_t id = FrameCreate(m_parent, style, 0, CtlProgressTestSkinProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, size);
        Draw();
        return id;
    }
    // Layout comes first because drawing works from the rectangles it sets.
    void Draw() {
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        m_device.EndFrame();
    }
    uint32_t Current(uint32_t id) {
        uint32_t current = 0;
        FrameSendMessage(id, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &current);
        return current;
    }
    // Sends the time straight to the frame, which makes the step exact and still reaches a bar
    // that has ended its own subscription.
    void Tick(uint32_t id, float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFrameSend(IFrameGet(id), FRAME_MSG_TIME, &time, nullptr);
    }
    void Set(uint32_t id, uint32_t msgId, uint32_t value) {
        FrameSendMessage(id, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
    }

    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
    int m_arrived = 0;
};

// Each tick is worth 1.5 increments. Upward from 0 this gives 1, then 3 with the carried half,
// then 4 and 6; downward from 5 it gives 4, 2, 1 and 0. The fifth tick shows that a finished count
// neither moves nor notifies again. Steps of 0.375 s are exact in binary, so rounding cannot shift
// the values.
TEST_F(CtlProgressTest, ACountKeepsItsRemainderAndStopsAtTheEndWithANotification) {
    struct Case {
        float rate;
        uint32_t start;
        std::vector<uint32_t> values;
    };
    const Case cases[] = {
        {4, 0, {1, 3, 4, 6, 6}},
        {-4, 5, {4, 2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        m_arrived = 0;
        uint32_t id = Bar(0);
        Set(id, CTLPROGRESS_MSG_SET_MAX, 6);
        Set(id, CTLPROGRESS_MSG_SET_CURRENT, c.start);
        CtlProgressSetIncrementsPerSecond(id, c.rate);
        std::vector<uint32_t> values;
        for (size_t step = 0; step < c.values.size(); ++step) {
            Tick(id, 0.375f);
            values.push_back(Current(id));
        }
        EXPECT_EQ(values, c.values) << c.rate;
        EXPECT_EQ(m_arrived, 1) << c.rate;
    }
}

// Covers rounding down (300 / 7 is 42), a maximum of 0, and both styles set together, where the
// percentage wins.
TEST_F(CtlProgressTest, TheAutomaticTextsShowThePercentageOrTheValues) {
    struct Case {
        uint32_t style;
        uint32_t max;
        uint32_t current;
        const wchar_t* text;
    };
    const Case cases[] = {
        {CTL_PROGRESS_STYLE_PERCENT, 100, 50, L"50%"},     {CTL_PROGRESS_STYLE_PERCENT, 7, 3, L"42%"},
        {CTL_PROGRESS_STYLE_PERCENT, 0, 3, L"0%"},         {CTL_PROGRESS_STYLE_VALUES, 7, 3, L"3 / 7"},
        {CTL_PROGRESS_AUTO_TEXT_STYLE_MASK, 8, 2, L"25%"},
    };
    for (const Case& c : cases) {
        uint32_t id = Bar(c.style);
        Set(id, CTLPROGRESS_MSG_SET_MAX, c.max);
        Set(id, CTLPROGRESS_MSG_SET_CURRENT, c.current);
        // Bar has already drawn once and left the text of the value 0 in the list.
        s_texts.clear();
        Draw();
        EXPECT_EQ(s_texts, std::vector<std::wstring>{c.text}) << c.style << " " << c.max;
    }
    // Lower than 0.85 font heights, or taller than wide: no text.
    for (Vec2 size : {Vec2{200, 13}, Vec2{20, 200}}) {
        uint32_t id = Bar(CTL_PROGRESS_STYLE_PERCENT, size);
        // A changed value asks for the text again, so an empty list below is due to the size
        // alone.
        Set(id, CTLPROGRESS_MSG_SET_CURRENT, 10);
        s_texts.clear();
        Draw();
        EXPECT_TRUE(s_texts.empty()) << size.y;
    }
}

TEST_F(CtlProgressTest, OnlyAChangedValueRedrawsTheBar) {
    uint32_t id = Bar(0);
    Set(id, CTLPROGRESS_MSG_SET_CURRENT, 40);
    // 0x10 is the bit of the bar's layer.
    EXPECT_TRUE(IFrameGet(id)->content.invalid & 0x10);
    Draw();
    Set(id, CTLPROGRESS_MSG_SET_CURRENT, 40);
    // 40 percent of the default maximum of 100 is the value already set, so nothing is to be
    // redrawn.
    Set(id, CTLPROGRESS_MSG_SET_PERCENT, 40);
    EXPECT_FALSE(IFrameGet(id)->content.invalid & 0x10);
    Set(id, CTLPROGRESS_MSG_SET_PERCENT, 50);
    EXPECT_EQ(Current(id), 50u);
    EXPECT_TRUE(IFrameGet(id)->content.invalid & 0x10);
}

// The rectangle is 10 wide and 80 high; turned, it is 80 wide and 10 high.
TEST_F(CtlProgressTest, AVerticalRectTurnsAQuarterTurn) {
    MathRect rect = {2, 10, 12, 90};
    EXPECT_TRUE(CtlProgressRectIsVertical(rect));
    CtlProgressRotateRect(&rect);
    EXPECT_FLOAT_EQ(rect.x1, 10);
    EXPECT_FLOAT_EQ(rect.y1, -12);
    EXPECT_FLOAT_EQ(rect.x2, 90);
    EXPECT_FLOAT_EQ(rect.y2, -2);
}

}  // namespace
