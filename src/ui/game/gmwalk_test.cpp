// The walking controller as the player drives it, on a clock the test steps: the requests it
// gives the character client and when.
#include "ui/game/gmwalk.h"

#include <cmath>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/event/event.h"
#include "engine/gr/grtransform.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmwalk_test.h"

namespace {

const uint32_t WALK_PLAYER = 21;
const AgentId WALK_AGENT = 5;
const float FULL_TURN_RATE = 2.0944f;

class GmWalkTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        // The event context's clock takes over the test's.
        EventTestAdvance(0);
        AddView(WALK_AGENT, 50, 50);
        const CharCliClassInfo info = {};
        CharCliPlayerSet(WALK_PLAYER, WALK_AGENT, &info, L"Walker");
        AvSetControlledAgent(WALK_AGENT);
        GmCamSetAgent(WALK_AGENT);
        Frames(1, 0.1f);
        LookAtGround();
        GmWalkClear();
        GmWalkSetPlayer(WALK_PLAYER);
        GmWalkSetDoubleTap(1);
        GmWalkRequestLog::Start();
    }
    void TearDown() override {
        GmWalkRequestLog::Stop();
        GmWalkClear();
        CharCliPlayerRemove(WALK_PLAYER);
        GmCamTest::TearDown();
    }

    // The view looks down at the ground east of the character: the middle of the screen is
    // (450, 50) on the ground.
    static void LookAtGround() {
        Vec3 feet;
        AvAgentGetPosition(&feet, WALK_AGENT);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.3f, 48000, 4.0f / 3.0f, GR_PERSPECTIVE_VERTICAL);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {50, 50, feet.z - 800}, {450, 50, feet.z}, {0, 0, -1});
    }

    // `ms` milliseconds pass, then the controller's time step.
    static void Step(uint32_t ms) {
        EventTestAdvance(ms);
        GmWalkUpdate(float(ms) / 1000);
    }
    static void Press(uint32_t key) {
        bool handled;
        GmWalkKeyDown(key, &handled);
        EXPECT_TRUE(handled) << key;
    }
    static void Release(uint32_t key) {
        bool handled;
        GmWalkKeyUp(key, &handled);
    }
    static std::vector<GmWalkRequest> Take(GmWalkRequestKind kind) { return GmWalkRequestLog::Take(kind); }
    static float Angle(const Vec2& v) { return std::atan2(v.y, v.x); }
};

}  // namespace

// A second tap of forward within 0.2 s runs on after the key is let go; a later one is a first tap
// again, and letting it go leaves the character standing.
TEST_F(GmWalkTest, ADoubleTapWithinAFifthOfASecondAutoRuns) {
    const struct {
        uint32_t gapMs;
        bool runsOn;
    } cases[] = {{120, true}, {199, true}, {200, false}, {350, false}};
    for (const auto& c : cases) {
        GmWalkSetPlayer(WALK_PLAYER);
        Press(GM_WALK_KEY_FORWARD);
        Step(50);
        Release(GM_WALK_KEY_FORWARD);
        Step(c.gapMs - 50);
        Press(GM_WALK_KEY_FORWARD);
        Release(GM_WALK_KEY_FORWARD);
        GmWalkRequestLog::Requests().clear();
        Step(30);
        EXPECT_EQ(!Take(GM_WALK_REQUEST_DIRECTION).empty(), c.runsOn) << c.gapMs;
        // Auto-run walks on after the tap's timer ran out.
        Step(300);
        Step(600);
        EXPECT_TRUE(Take(GM_WALK_REQUEST_STOP).empty()) << c.gapMs;
    }
}

// Holding the left button on the ground walks toward the cursor from 750 ms on, re-aiming every
// 100 ms.
TEST_F(GmWalkTest, HoldingTheButtonOnTheGroundWalksAfterThreeQuartersOfASecond) {
    GmWalkClickToMove({0, 0});
    const std::vector<GmWalkRequest> click = Take(GM_WALK_REQUEST_POINT);
    ASSERT_EQ(click.size(), 1u);
    EXPECT_NEAR(click[0].point.position.x, 450, 1);
    EXPECT_NEAR(click[0].point.position.y, 50, 1);
    Step(749);
    EXPECT_TRUE(GmWalkRequestLog::Requests().empty());
    Step(1);
    std::vector<GmWalkRequest> walk = Take(GM_WALK_REQUEST_DIRECTION);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_NEAR(walk[0].direction.x, 1, 1e-3);
    EXPECT_NEAR(walk[0].direction.y, 0, 1e-3);
    EXPECT_EQ(walk[0].distance, 768);
    EXPECT_EQ(walk[0].send, 1u);
    // The cursor moves: the next aim waits its 100 ms.
    GmWalkMouseMove({0.5f, 0});
    Step(99);
    EXPECT_TRUE(Take(GM_WALK_REQUEST_DIRECTION).empty());
    Step(1);
    walk = Take(GM_WALK_REQUEST_DIRECTION);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_GT(std::fabs(walk[0].direction.y), 0.1f);
    EXPECT_TRUE(GmCamIsModeSet(GM_CAM_MODE_MOUSE_WALK));
    GmWalkLeftUp();
    EXPECT_FALSE(GmCamIsModeSet(GM_CAM_MODE_MOUSE_WALK));
    EXPECT_EQ(Take(GM_WALK_REQUEST_STOP).size(), 1u);
}

// Turning while walking ramps up from 0.425 of full speed by the time the turn is held; turning
// in place turns at full speed at once.
TEST_F(GmWalkTest, TurningWhileWalkingRampsUpTurningInPlaceDoesNot) {
    Press(GM_WALK_KEY_FORWARD);
    Press(GM_WALK_KEY_TURN_LEFT);
    const struct {
        float heldSeconds;
        float rate;
    } ramp[] = {{0.0f, 0.425f}, {0.5f, 0.565f}, {0.75f, 0.752f}, {1.0f, 1.0f}};
    // Steps of an eighth of a second add up without rounding.
    float held = 0;
    for (const auto& step : ramp) {
        for (; held < step.heldSeconds; held += 0.125f)
            Step(125);
        GmWalkRequestLog::Requests().clear();
        Step(125);
        held += 0.125f;
        const std::vector<GmWalkRequest> rotations = Take(GM_WALK_REQUEST_ROTATION);
        ASSERT_EQ(rotations.size(), 1u) << step.heldSeconds;
        EXPECT_FLOAT_EQ(rotations[0].rotation, step.rate) << step.heldSeconds;
    }
    // The turn bends the camera's heading by the rate's share of two thirds of pi a second.
    Release(GM_WALK_KEY_FORWARD);
    Release(GM_WALK_KEY_TURN_LEFT);
    Step(50);
    Press(GM_WALK_KEY_FORWARD);
    Press(GM_WALK_KEY_TURN_LEFT);
    GmWalkRequestLog::Requests().clear();
    Step(100);
    const std::vector<GmWalkRequest> facings = Take(GM_WALK_REQUEST_FACING);
    ASSERT_EQ(facings.size(), 2u);
    EXPECT_NEAR(Angle(facings[1].direction) - Angle(facings[0].direction), 0.425f * 0.1f * FULL_TURN_RATE, 1e-4);
    // In place.
    Release(GM_WALK_KEY_FORWARD);
    Step(100);
    const std::vector<GmWalkRequest> rotations = Take(GM_WALK_REQUEST_ROTATION);
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_EQ(rotations[0].rotation, 1.0f);
}

// Forward stays held while the mouse walks; when the mouse walk ends with its stop, forward walks
// on: the stop forgot the destination, which counts as a change.
TEST_F(GmWalkTest, ForwardHeldThroughAMouseWalkKeepsWalking) {
    Press(GM_WALK_KEY_FORWARD);
    Step(50);
    ASSERT_EQ(Take(GM_WALK_REQUEST_DIRECTION).size(), 1u);
    GmWalkClickToMove({0, 0});
    Step(800);
    ASSERT_EQ(Take(GM_WALK_REQUEST_DIRECTION).size(), 1u);
    GmWalkLeftUp();
    ASSERT_EQ(Take(GM_WALK_REQUEST_STOP).size(), 1u);
    Step(50);
    const std::vector<GmWalkRequest> walk = Take(GM_WALK_REQUEST_DIRECTION);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk[0].forward, 1);
    EXPECT_EQ(walk[0].send, 1u);
}

// A game master's straight walk goes to the ground under the screen point, where a click there
// would walk, and gives no walk of the controller's own.
TEST_F(GmWalkTest, AGameMastersStraightWalkGoesToTheGroundUnderThePoint) {
    const struct { Vec2 point; } cases[] = {{{0, 0}}, {{0.5f, 0.2f}}, {{-0.4f, -0.3f}}};
    for (const auto& c : cases) {
        GmWalkDevMoveToScreenPoint(c.point);
        const std::vector<GmWalkRequest> straight = Take(GM_WALK_REQUEST_STRAIGHT);
        GmWalkClickToMove(c.point);
        const std::vector<GmWalkRequest> click = Take(GM_WALK_REQUEST_POINT);
        GmWalkLeftUp();
        Take(GM_WALK_REQUEST_STOP);
        ASSERT_EQ(straight.size(), 1u) << c.point.x << "," << c.point.y;
        ASSERT_EQ(click.size(), 1u);
        EXPECT_NEAR(straight[0].point.position.x, click[0].point.position.x, 0.01f);
        EXPECT_NEAR(straight[0].point.position.y, click[0].point.position.y, 0.01f);
    }
    GmWalkDevMoveToScreenPoint({0, 0});
    const std::vector<GmWalkRequest> ahead = Take(GM_WALK_REQUEST_STRAIGHT);
    ASSERT_EQ(ahead.size(), 1u);
    EXPECT_NEAR(ahead[0].point.position.x, 450, 1);
    EXPECT_NEAR(ahead[0].point.position.y, 50, 1);
}
