// The compass's hero command buttons: which point of the crown is which button, which image each
// button shows in each state, and the buttons at work in the compass frame: a release on a button
// chooses its command unless the party lacks that hero, and a hovered button shows its tooltip.
#include "ui/game/compass/compassaicontrol.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/compass/compass_test.h"

namespace {

// A compass frame of 256 x 281.6: the button size is 256 and the disc's square reaches the top.
const Vec2 BUTTON_TEST_FRAME = {256, 281.6f};
const float BUTTON_TEST_SIDE = 256;
// The middle of the ring's band, in units of the button size.
const float BUTTON_TEST_REACH = 0.42f;

// The frame point at `reach` from the ring's centre whose angle has cosine `cosine`, in the upper
// half (`upper`) or the lower one.
Vec2 RingPoint(float cosine, float reach = BUTTON_TEST_REACH, bool upper = true) {
    float sine = std::sqrt(1 - cosine * cosine) * (upper ? 1 : -1);
    return {BUTTON_TEST_SIDE * (0.5f + reach * cosine), BUTTON_TEST_FRAME.y - BUTTON_TEST_SIDE * (0.5f - reach * sine)};
}

TEST(CompassAiControlImage, ShowsEachButtonsState) {
    const struct {
        uint32_t button;
        bool available, hovered, current, placed;
        uint32_t image;
    } cases[] = {
        {0, true, false, false, false, 0},  {1, true, false, false, true, 9},   {2, true, true, false, false, 6},
        {3, true, true, false, true, 15},   {1, true, true, true, false, 13},   {2, true, false, true, true, 18},
        {3, false, true, true, true, 23},   {COMPASS_BUTTON_NONE, true, false, false, false, 26},
        {COMPASS_BUTTON_NONE, true, true, false, false, 26}, {COMPASS_BUTTON_NONE, true, false, false, true, 24},
        {COMPASS_BUTTON_NONE, true, true, false, true, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.image, CompassAiControlImage(c.button, c.available, c.hovered, c.current, c.placed))
            << c.button << " " << c.available << c.hovered << c.current << c.placed;
    }
}

class CompassAiControlTest : public CompassTest {
protected:
    void TearDown() override {
        if (m_control)
            CompassAiControlDestroy(m_control);
        CompassTest::TearDown();
    }
    void Create() { m_control = CompassAiControlCreate(CompassLayoutFor(BUTTON_TEST_FRAME), nullptr); }
    CompassButtonHit Hit(Vec2 point) const { return CompassAiControlHitTest(m_control, 0, point); }

    CompassAiControl* m_control = nullptr;
};

TEST_F(CompassAiControlTest, TheUpperHalfOfTheRingIsCutIntoButtonsByAngle) {
    CompassTestEnterMap(MISSION_MAP_GAME, 3);
    Create();
    const struct {
        Vec2 point;
        uint32_t button;
        bool inRing;
    } cases[] = {
        {RingPoint(-0.4f), 0, true},
        {RingPoint(-0.1f), 1, true},
        {RingPoint(0.2f), 2, true},
        {RingPoint(0.5f), 3, true},
        // Beyond the buttons on either side, in the lower half, and off the band.
        {RingPoint(-0.6f), COMPASS_BUTTON_NONE, true},
        {RingPoint(0.95f), COMPASS_BUTTON_NONE, true},
        {RingPoint(-0.1f, BUTTON_TEST_REACH, false), COMPASS_BUTTON_NONE, false},
        {RingPoint(-0.1f, 0.3f), COMPASS_BUTTON_NONE, false},
        {RingPoint(-0.1f, 0.49f), COMPASS_BUTTON_NONE, false},
    };
    for (const auto& c : cases) {
        CompassButtonHit hit = Hit(c.point);
        EXPECT_EQ(c.button, hit.button) << c.point.x << ", " << c.point.y;
        EXPECT_FALSE(hit.clear);
        EXPECT_FALSE(hit.blocked);
        EXPECT_EQ(c.inRing, CompassAiControlInRing(m_control, c.point)) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(CompassAiControlTest, TheClearButtonCountsOnlyWhileAFlagIsPlaced) {
    CompassTestEnterMap(MISSION_MAP_GAME, 1);
    Create();
    const Vec2 clear = RingPoint(0.75f);
    EXPECT_FALSE(Hit(clear).clear);
    CharCliMsgPoint point = {120, -80, 0, 0};
    CommandMoveToPoint(COMPASS_TEST_HERO_AGENT + 1, &point);
    EXPECT_TRUE(Hit(clear).clear);
    EXPECT_EQ(COMPASS_BUTTON_NONE, Hit(clear).button);
}

TEST_F(CompassAiControlTest, AButtonOfAHeroThePartyLacksIsBlocked) {
    CompassTestEnterMap(MISSION_MAP_GAME, 2);
    Create();
    EXPECT_FALSE(Hit(RingPoint(0.2f)).blocked);
    CompassButtonHit third = Hit(RingPoint(0.5f));
    EXPECT_EQ(3u, third.button);
    EXPECT_TRUE(third.blocked);
}

class CompassButtonFrameTest : public CompassOpenTest {
protected:
    void Open() {
        m_compass = FrameCreate(0, 0, 13, CompassProc, nullptr, L"Compass");
        FrameSetRect(m_compass, Vec2{0, 0}, BUTTON_TEST_FRAME);
        IFrameLayoutPass();
        IFrameContentPass(0);
    }
    void Mouse(uint32_t msgId, Vec2 point) const {
        FrameMsgMouse mouse = {0, 0, point.x, point.y, 1, 0, 0};
        IFrameSend(IFrameGet(m_compass), msgId, &mouse, nullptr);
    }
    uint32_t Command() const { return FrameSendMessage(m_compass, COMPASS_MSG_GET_COMMAND, nullptr, nullptr); }
};

TEST_F(CompassButtonFrameTest, AReleaseOnAButtonChoosesItsCommandUnlessThePartyLacksTheHero) {
    CompassTestEnterMap(MISSION_MAP_GAME, 2);
    Open();
    Mouse(FRAME_MSG_MOUSE_UP, RingPoint(-0.1f));
    EXPECT_EQ(1u, Command());
    Mouse(FRAME_MSG_MOUSE_UP, RingPoint(0.5f));
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command()) << "no third hero";
    Mouse(FRAME_MSG_MOUSE_UP, RingPoint(-0.4f));
    EXPECT_EQ(0u, Command());
    // Off the buttons the command ends.
    Mouse(FRAME_MSG_MOUSE_UP, Vec2{128, 60});
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
}

TEST_F(CompassButtonFrameTest, AHoveredButtonShowsItsTooltipUntilTheMouseLeaves) {
    CompassTestEnterMap(MISSION_MAP_GAME, 1);
    Open();
    Mouse(FRAME_MSG_MOUSE_MOVE, RingPoint(-0.1f));
    IFrameContentPass(0);
    EXPECT_TRUE(FrameHasTooltip(m_compass));
    // The button of a hero the party lacks is not hovered: the first one stays.
    Mouse(FRAME_MSG_MOUSE_MOVE, RingPoint(0.2f));
    IFrameContentPass(0);
    EXPECT_TRUE(FrameHasTooltip(m_compass));
    IFrameSend(IFrameGet(m_compass), FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameHasTooltip(m_compass));
}

}  // namespace
