// The party window: its content by situation, its placement answer, and its size as it refits.
#include "ui/game/party/ptframe.h"

#include "ui/game/party/pt_test.h"

namespace {

class PtFrameTest : public PtTest {
protected:
    void TearDown() override {
        if (m_window)
            FrameDestroy(m_window);
        PtTest::TearDown();
    }
    // The window as the screen shows it: created and laid out once, so that it has a size to refit.
    uint32_t Open() {
        m_window = FrameCreate(0, 0x20, 89, PtFrameProc, nullptr, L"Party");
        IFrameLayoutPass();
        return m_window;
    }
    Vec2 LaidOutSize() const {
        IFrameLayoutPass();
        Vec2 size;
        FrameGetRects(m_window, nullptr, &size, nullptr, nullptr);
        return size;
    }
    uint32_t Placement() const {
        uint32_t placement = 99;
        FrameSendMessage(m_window, PT_FRAME_MSG_PLACEMENT, &placement, nullptr);
        return placement;
    }

    uint32_t m_window = 0;
};

TEST_F(PtFrameTest, TheContentFollowsWhereThePlayerIs) {
    const struct {
        uint32_t mapKind;
        uint32_t child;
        uint32_t placement;
    } cases[] = {{MISSION_MAP_OUTPOST, 1, 2}, {MISSION_MAP_GAME, 0, 0}};
    uint32_t party = 3;
    for (const auto& c : cases) {
        IMissionCliGetContext()->mapKind = c.mapKind;
        BuildOwn(party++, {LOCAL_PLAYER});
        Open();
        for (uint32_t code = 0; code < 3; ++code)
            EXPECT_EQ(FrameGetChild(m_window, code) != 0, code == c.child) << c.mapKind << " " << code;
        EXPECT_EQ(Placement(), c.placement);
        FrameDestroy(m_window);
        m_window = 0;
    }
}

// A content that wants less than the window's least width, whatever it is offered.
uint32_t NarrowContentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_MEASURE)
        return FrameDefProc(hdr, data, result);
    *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{60, 40};
    return 0;
}

// The size the refit asks for, before the layout pass lifts it to the default size as well.
TEST_F(PtFrameTest, RefittingKeepsTheWindowAtLeast200Wide) {
    BuildOwn(3, {LOCAL_PLAYER});
    Open();
    FramePushClass(FrameGetChild(m_window, 1), NarrowContentProc, 0);
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{100, 10});
    IFrameLayoutPass();
    Henchman(3, 40);
    FramePosition wished;
    FrameGetPosition(m_window, &wished);
    EXPECT_EQ(wished.x2 - wished.x1, 200.0f);
    EXPECT_GE(wished.y2 - wished.y1, 50.0f);
}

TEST_F(PtFrameTest, AMapWithoutPartyFormingSizesTheWindowFor150Units) {
    Map().kind = 1;
    Map().flags = 0x80000;
    BuildOwn(3, {LOCAL_PLAYER});
    Open();
    Vec2 size = LaidOutSize();
    Vec2 measured;
    FrameMeasure(&measured, m_window, Vec2{150, 0});
    EXPECT_EQ(size.x, measured.x);
    EXPECT_EQ(size.y, measured.y);
    EXPECT_EQ(Placement(), 3u);
}

}  // namespace
