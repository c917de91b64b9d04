// The compass frame: its geometry against hand-worked values, and its commands as the player
// chooses them with keys and the frame toolkit's timer, drags and messages from other frames.
#include "ui/game/compass/compass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/compass/compass_test.h"
#include "ui/game/compass/compassgeom.h"

namespace {

// --- Geometry ---

TEST(CompassGeometry, MeasureKeepsTheAspectInsideTheOfferedSize) {
    // The height is 1.1 times the width. In 100 x 100 the height is the limit, so the width is 100
    // / 1.1 = 90.909; in 100 x 200 the width is the limit, so the height is 110.
    const struct {
        Vec2 offered;
        Vec2 expected;
    } cases[] = {
        {{100, 100}, {90.909f, 100}},
        {{100, 200}, {100, 110}},
        {{100, 110}, {100, 110}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        Vec2 measured = CompassMeasure(c.offered);
        EXPECT_NEAR(c.expected.x, measured.x, 1e-3f) << c.offered.x << " x " << c.offered.y;
        EXPECT_NEAR(c.expected.y, measured.y, 1e-3f) << c.offered.x << " x " << c.offered.y;
    }
}

// Of the 110 units of height the square takes the upper 100, as y grows upwards, and leaves a
// strip of 10 below it.
TEST(CompassGeometry, LayoutPutsTheDiscSquareBesideAStripForTheButtons) {
    CompassLayout layout = CompassLayoutFor(Vec2{100, 110});
    EXPECT_FLOAT_EQ(0, layout.square.x1);
    EXPECT_FLOAT_EQ(10, layout.square.y1);
    EXPECT_FLOAT_EQ(100, layout.square.x2);
    EXPECT_FLOAT_EQ(110, layout.square.y2);
    EXPECT_FLOAT_EQ(100, layout.buttonSize.x);
    EXPECT_FLOAT_EQ(100, layout.buttonSize.y);
}

// The square of the layout above; its centre is (50, 60).
const MathRect GEOMETRY_SQUARE = {0, 10, 100, 110};

TEST(CompassGeometry, WhatLiesAheadOfTheCameraIsDrawnAboveTheCentre) {
    // The rim lies 40.625 from the centre in a square of 100, which stands for 4500 world units.
    // In the last case each axis is offset by 4500 times the root of one half, so the distance is
    // again 4500 and the point lands on the rim.
    const float root = std::sqrt(0.5f);
    const struct {
        Vec2 direction;
        Vec2 world;
        Vec2 expected;
    } cases[] = {
        // The followed point sits in the middle of the disc.
        {{0, 1}, {1000, 2000}, {50, 60}},
        // 4500 units ahead reach the rim above the centre, 4500 to the right the rim to the right.
        {{0, 1}, {1000, 6500}, {50, 60 + 40.625f}},
        {{0, 1}, {5500, 2000}, {50 + 40.625f, 60}},
        // Looking east (+x), east is up and north is to the left.
        {{1, 0}, {5500, 2000}, {50, 60 + 40.625f}},
        {{1, 0}, {1000, 6500}, {50 - 40.625f, 60}},
        // Looking north-east, a point to the north-east is up.
        {{root, root}, {1000 + 4500 * root, 2000 + 4500 * root}, {50, 60 + 40.625f}},
    };
    for (const auto& c : cases) {
        Vec2 point = CompassProject(GEOMETRY_SQUARE, Vec2{1000, 2000}, c.direction, c.world);
        EXPECT_NEAR(c.expected.x, point.x, 1e-3f) << c.world.x << ", " << c.world.y;
        EXPECT_NEAR(c.expected.y, point.y, 1e-3f) << c.world.x << ", " << c.world.y;
    }
}

// Projects and then reverses it. The directions are of length 1, which the reversal relies on. The
// point (9000, 9000) lies well outside the 4500 units shown, so this also checks that projecting
// does not clamp to the rim.
TEST(CompassGeometry, UnprojectFindsTheWorldPointUnderACompassPoint) {
    const Vec2 directions[] = {{0, 1}, {1, 0}, {-0.6f, 0.8f}, {0.28f, -0.96f}};
    const Vec2 worlds[] = {{0, 0}, {-3000, 1200}, {250, -4400}, {9000, 9000}};
    const Vec2 centre = {-700, 300};
    for (Vec2 direction : directions) {
        for (Vec2 world : worlds) {
            Vec2 point = CompassProject(GEOMETRY_SQUARE, centre, direction, world);
            Vec2 back = CompassUnproject(GEOMETRY_SQUARE, centre, direction, point);
            // One compass unit is about 111 world units here (4500 / 40.625), so 0.05 allows only
            // for float rounding.
            EXPECT_NEAR(world.x, back.x, 0.05f) << direction.x << ", " << direction.y;
            EXPECT_NEAR(world.y, back.y, 0.05f) << direction.x << ", " << direction.y;
        }
    }
}

// --- The frame ---

const float COMPASS_TEST_KEY_SECONDS = 0.2f;

// Talks to the compass as other frames do, through its messages. Send puts the number itself into
// the data pointer, which suits the messages that take data by value; those that take a point need
// FrameSendMessage with an address.
class CompassFrameTest : public CompassOpenTest {
protected:
    static void EnterMap(uint32_t kind, uint32_t heroes) { CompassTestEnterMap(kind, heroes); }
    uint32_t Send(uint32_t msgId, uintptr_t value = 0) const {
        return FrameSendMessage(m_compass, msgId, reinterpret_cast<void*>(value), nullptr);
    }
    uint32_t Command() const { return Send(COMPASS_MSG_GET_COMMAND); }
    void Key(uint32_t key) const { Send(COMPASS_MSG_COMMAND_KEY, key); }
    // Moves the toolkit's timers on by hand, so no real time passes in these tests.
    static void Wait(float seconds) { IFrameTimersTick(seconds); }
};

// A key takes effect only after its waiting time of 0.2 seconds. After 0.1 nothing is selected
// yet; another 0.2 makes 0.3 in all, and command 2 is on.
TEST_F(CompassFrameTest, AKeyPressedOnceSelectsItsCommandWhenTheKeyTimeIsOver) {
    EnterMap(MISSION_MAP_GAME, 2);
    Open();
    Key(2);
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
    Wait(COMPASS_TEST_KEY_SECONDS / 2);
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
    Wait(COMPASS_TEST_KEY_SECONDS);
    EXPECT_EQ(2u, Command());
    EXPECT_EQ(1u, Send(COMPASS_MSG_COMMAND_SELECTED));
    // Once more deselects it; the cancel key ends any command at once.
    Key(2);
    Wait(COMPASS_TEST_KEY_SECONDS);
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
    Key(0);
    Wait(COMPASS_TEST_KEY_SECONDS);
    // Command 0 is a real selection, and "none" is 8, so the two must not be confused.
    EXPECT_EQ(0u, Command());
    Key(COMPASS_COMMANDS);
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
}

TEST_F(CompassFrameTest, AKeyPressedTwiceSelectsNothing) {
    EnterMap(MISSION_MAP_GAME, 1);
    Open();
    Key(1);
    Wait(COMPASS_TEST_KEY_SECONDS / 2);
    Key(1);
    Wait(COMPASS_TEST_KEY_SECONDS * 2);
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
}

TEST_F(CompassFrameTest, KeysOfCommandsThatCannotBeGivenAreIgnored) {
    const struct {
        uint32_t kind;
        uint32_t heroes;
        uint32_t key;
    } cases[] = {
        {MISSION_MAP_OUTPOST, 3, 0},  // no commands in an outpost
        {MISSION_MAP_GAME, 0, 0},     // nobody to command
        {MISSION_MAP_GAME, 2, 3},     // no third hero
    };
    for (const auto& c : cases) {
        // Each case needs a fresh compass and map, so the fixture is taken down and set up by
        // hand. The order keeps the calls paired with the framework's own SetUp before the test
        // and TearDown after it.
        TearDown();
        SetUp();
        EnterMap(c.kind, c.heroes);
        Open();
        Key(c.key);
        Wait(COMPASS_TEST_KEY_SECONDS * 2);
        EXPECT_EQ(COMPASS_COMMAND_NONE, Command()) << c.kind << " " << c.heroes << " " << c.key;
    }
}

TEST_F(CompassFrameTest, TellsWhichCommandFlagsArePlaced) {
    EnterMap(MISSION_MAP_GAME, 1);
    Open();
    EXPECT_EQ(0u, Send(COMPASS_MSG_FLAG_PLACED, 0));
    EXPECT_EQ(0u, Send(COMPASS_MSG_FLAG_PLACED, 1));
    CharCliMsgPoint point = {120, -80, 0, 0};
    // The flag is set through the client's order and not by a compass message, so the answer
    // follows the client's data. The hero is addressed by agent id, the base plus 1, while the
    // compass is asked by command number.
    CommandMoveToPoint(COMPASS_TEST_HERO_AGENT + 1, &point);
    EXPECT_EQ(1u, Send(COMPASS_MSG_FLAG_PLACED, 1));
    EXPECT_EQ(0u, Send(COMPASS_MSG_FLAG_PLACED, 2));
    // The point for all heroes is kept apart from the single heroes' points and answers for
    // command 0.
    CharCliSetServerPoint(5, 6, 0);
    EXPECT_EQ(1u, Send(COMPASS_MSG_FLAG_PLACED, 0));
    // Moved to (+inf, +inf), a flag is gone.
    point = {INFINITY, INFINITY, 0, 0};
    CommandMoveToPoint(COMPASS_TEST_HERO_AGENT + 1, &point);
    EXPECT_EQ(0u, Send(COMPASS_MSG_FLAG_PLACED, 1));
}

TEST_F(CompassFrameTest, AFlagDropOnTheWorldEndsTheCommand) {
    EnterMap(MISSION_MAP_GAME, 1);
    Open();
    Vec2 screen = {500, 400};
    // With no command selected the drop is refused with 0, so the 1 below comes from the selected
    // command and not from the point.
    EXPECT_EQ(0u, FrameSendMessage(m_compass, COMPASS_MSG_PLACE_AT_SCREEN, &screen, nullptr));
    Key(1);
    Wait(COMPASS_TEST_KEY_SECONDS);
    EXPECT_EQ(1u, FrameSendMessage(m_compass, COMPASS_MSG_PLACE_AT_SCREEN, &screen, nullptr));
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
}

TEST_F(CompassFrameTest, AFlagDragThatNobodyTakesEndsTheCommand) {
    EnterMap(MISSION_MAP_GAME, 1);
    Open();
    Key(0);
    Wait(COMPASS_TEST_KEY_SECONDS);
    ASSERT_EQ(0u, Command());
    // The next rendered frame starts the flag drag.
    float seconds = 0.016f;
    // Runs the per-frame update, which begins the pending drag; without it there would be no drag
    // for the next line to cancel.
    IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
    FrameDragDropCancel();
    EXPECT_EQ(COMPASS_COMMAND_NONE, Command());
}

// Draws first with only the text layer invalid and then with the whole frame invalid. It has no
// expectations of its own: it passes when both content passes run through.
TEST_F(CompassFrameTest, ARebuildOfSomeLayersGivesModelsOnlyToThose) {
    CharCliMarkerSet(5, 0, 0, 0, 0, 0x3, 4000, nullptr);
    Open();
    FrameInvalidateLayers(m_compass, 1u << FRAME_CONTENT_LAYER_TEXT);
    IFrameContentPass(0);
    FrameInvalidate(m_compass);
    IFrameContentPass(0);
}

TEST_F(CompassFrameTest, AQuestLocationThatIsNoPointIsIgnored) {
    Open();
    const struct {
        float x, y;
        bool shown;
    } cases[] = {{NAN, 0, false}, {0, -INFINITY, false}, {INFINITY, 5, false}, {1200, 2400, true}};
    // The cases share one open compass, so the order matters: the valid point comes last, because
    // a quest marker once shown would make the earlier checks of "not shown" fail.
    for (const auto& c : cases) {
        // Laid out like the compass's challenge notice: the id, then x and y.
        struct {
            uint32_t id;
            float x, y;
        } quest = {7, c.x, c.y};
        FrameBroadcast(0x1000014E, &quest, 0);
        // Child 0 of the compass exists only while the quest is shown, so its presence is the
        // test.
        EXPECT_EQ(c.shown, FrameGetChild(m_compass, 0) != 0) << c.x << ", " << c.y;
    }
}

// Asks through the frame, so the measure message is covered as well as the calculation: a width of
// 100 limits the height to 110 of the 200 offered.
TEST_F(CompassFrameTest, KeepsTheAspectWhenMeasured) {
    Open();
    Vec2 size = {};
    FrameMeasure(&size, m_compass, Vec2{100, 200});
    EXPECT_NEAR(100, size.x, 1e-3f);
    EXPECT_NEAR(110, size.y, 1e-3f);
}

}  // namespace
