// Tests of the floating texts of atfloat.h.
#include <cmath>

#include "engine/text/text.h"
#include "ui/game/agenttext/at_test.h"
#include "ui/game/agenttext/atfloat.h"

namespace {

// Checks where floating texts stand, how they dodge one another and when they end, using frames
// under a test view. A test adds texts, then publishes an update by hand; the layout pass that
// follows lets positions be read back. The texts age by the seconds passed in, so their lifetimes
// can be worked out exactly.
class AtFloatTest : public AtTest {
protected:
    uint32_t AddFloat(uint32_t id, AgentId agent, uint32_t fast) {
        AtFloatInfo info = {agent, 0, TextEncode(1), 0xFFFFFFFF, 0, fast};
        return FrameCreate(m_view, 0, AT_FLOAT_CHILD_BASE + id, AtFloatProc, &info, nullptr);
    }
    static void Tick(float seconds) {
        FrameMsgUpdate update = {seconds, seconds, nullptr};
        IFramePublish(FRAME_MSG_UPDATE, &update, 0);
        IFrameLayoutPass();
    }
    static Vec2 Position(uint32_t frame) {
        Vec2 position;
        FrameGetRects(frame, &position, nullptr, nullptr, nullptr);
        return position;
    }
};

TEST_F(AtFloatTest, ALoneTextStaysOverItsAgent) {
    AddAgentAt(1, {0, 0, 98});
    const uint32_t text = AddFloat(1, 1, 1);
    EXPECT_FALSE(FrameIsShown(text));
    Tick(0);
    EXPECT_TRUE(FrameIsShown(text));
    Vec2 size;
    FrameMeasure(&size, text, {0, 0});
    // The placed rectangle is expected to be 3 wider than the measured text, with half of it left
    // of the view's centre.
    EXPECT_FLOAT_EQ(VIEW_WIDTH / 2 - (size.x + 3) / 2, Position(text).x);
}

TEST_F(AtFloatTest, TextsOverOneAgentMoveAsideInAlternateDirectionsAndAGapFurther) {
    AddAgentAt(1, {0, 0, 98});
    const uint32_t first = AddFloat(1, 1, 1);
    const uint32_t second = AddFloat(2, 1, 1);
    const uint32_t third = AddFloat(3, 1, 1);
    Tick(0);
    Vec2 size;
    FrameMeasure(&size, first, {0, 0});
    const float width = size.x + 3;
    const float centred = Position(first).x;
    EXPECT_FLOAT_EQ(VIEW_WIDTH / 2 - width / 2, centred);
    // Which side comes first depends on the texts separated earlier in the process, so the test
    // checks the size of one shift and then that the other is its opposite.
    const float secondShift = Position(second).x - centred;
    const float thirdShift = Position(third).x - centred;
    EXPECT_FLOAT_EQ(width + 4, std::fabs(secondShift));
    EXPECT_FLOAT_EQ(-secondShift, thirdShift);
}

TEST_F(AtFloatTest, TextsEndAfterRisingTheirDistance) {
    AddAgentAt(1, {0, 0, 98});
    // Fast texts rise 50 units at 40 a second, slow ones at 25.
    const struct {
        uint32_t fast;
        float alive;
    } cases[] = {{1, 1.25f}, {0, 2.0f}};
    uint32_t id = 0;
    for (const auto& c : cases) {
        const uint32_t text = AddFloat(++id, 1, c.fast);
        // A fast text has risen 1.2 * 40 = 48 of its 50 units here and 52 after the next tick; a
        // slow one 48.75, then 51.25.
        Tick(c.alive - 0.05f);
        EXPECT_TRUE(FrameIsValid(text)) << c.fast;
        Tick(0.1f);
        EXPECT_FALSE(FrameIsValid(text)) << c.fast;
    }
}

TEST_F(AtFloatTest, ATextWhoseAgentIsGoneStaysHiddenAndStillEnds) {
    // No agent is added, yet the rise goes on without a projection: 40 units after one second, 52
    // after 1.3.
    const uint32_t text = AddFloat(1, 5, 1);
    const uint32_t refused = AddFloat(2, 0x10000, 1);
    Tick(1.0f);
    EXPECT_FALSE(FrameIsShown(text));
    EXPECT_FALSE(FrameIsShown(refused));
    Tick(0.3f);
    EXPECT_FALSE(FrameIsValid(text));
    EXPECT_FALSE(FrameIsValid(refused));
}

}  // namespace
