// The base view: turning at its rate, the focus distance, the distance fade, the hover cylinder
// (straight-down rays included), the name-tag states and views without a model.
#include "client/agentview/avview.h"

#include <cmath>

#include "client/agentview/avview_test.h"

using AvViewTest = AvTest;

// A positive angle, with y growing from x, must set the left flag and a negative one the right
// flag. The heading is compared after a single TurnToward, so each row gives one step: 3 rad turns
// at 3 * 20/pi = 19.1 rad/s, which is 0.191 rad in 10 ms.
TEST_F(AvViewTest, TurnsTowardTheAgentAtItsRate) {
    const struct {
        float angle;
        float elapsed;
        float heading;
    } cases[] = {
        {0.017453292f, 0.001f, 0.005f},    // one degree is turned at the least rate, 5 rad/s
        {0.0087f, 0.001f, 0.0087f},        // below one degree the facing snaps
        {3.0f, 0.01f, 3.0f * 0.063661976f},  // 20/pi per second and radian
        {-1.0f, 0.01f, -0.063661976f},
    };
    AgentId agent = 0;
    for (const auto& c : cases) {
        CreateArgs args;
        // Agents of earlier rows still exist, so each row takes a new id, starting at 1.
        args.agent = ++agent;
        args.x = 50;
        args.y = 50;
        args.facingX = std::cos(c.angle);
        args.facingY = std::sin(c.angle);
        Create(args);
        // The view is a local and is not filed with the manager, unlike those of AddView, so it
        // ends with its row.
        AvTestView view(agent, AV_KIND_GADGET);
        // Start from the +x axis whatever the constructor chose, so that the row's angle is
        // exactly the turn still to make.
        view.m_heading = 0;
        view.m_facing = {1, 0};
        EXPECT_EQ(view.TurnToward(c.elapsed), 1);
        EXPECT_NEAR(view.m_heading, c.heading, 1e-5f) << c.angle;
        EXPECT_TRUE(view.m_flags & (c.angle > 0 ? VIEW_FLAG_TURNING_LEFT : VIEW_FLAG_TURNING_RIGHT));
    }
}

TEST_F(AvViewTest, NearTheFocusIsStrictlyWithin1500Units) {
    AvTestView* view = AddView(1, 50, 50);
    for (float distance : {1500.0f, 1499.0f}) {
        // The focus shares the view's y and z, so the offset along x is the whole distance. The
        // far row runs first and must leave the flag clear; the near one must then set it.
        ManagerSetFocusPoint({50 + distance, 50, view->m_position.z});
        view->Update(0.016f);
        EXPECT_EQ((view->m_flags & VIEW_FLAG_NEAR_FOCUS) != 0, distance < 1500) << distance;
    }
}

// At 4875 half of the 250-unit band is left: 255 * 0.5 = 127.5, expected as 127. The cinematic
// mode lifts an alpha of 100 to 255 unless the view keeps its alpha.
TEST_F(AvViewTest, FadesOutBetween4750And5000UnitsAndTakesFullAlphaInCinematics) {
    AvTestView* view = AddView(1, 50, 50);
    const struct {
        float distance;
        uint8_t alpha;
        uint32_t cinematic;
        bool keepAlpha;
        uint8_t fade;
    } cases[] = {
        {4750, 255, 0, false, 255}, {4875, 255, 0, false, 127}, {6000, 255, 0, false, 0},
        {1000, 100, 0, false, 100}, {1000, 100, AV_MODE_CINEMATIC, false, 255},
        {1000, 100, AV_MODE_CINEMATIC, true, 100},
    };
    for (const auto& c : cases) {
        // The camera stands on the view's own row and height, so the distance along x is the
        // camera distance.
        AvSetCamera({view->m_position.x - c.distance, 50, view->m_position.z}, view->m_position);
        view->SetAlpha(c.alpha);
        view->SetKeepAlpha(c.keepAlpha);
        // Clear before setting, or a row without the mode would inherit it from the row before.
        ManagerClearModes(AV_MODE_CINEMATIC);
        ManagerSetModes(c.cinematic);
        view->UpdateDistanceFade();
        EXPECT_EQ(view->m_fadeLevel, c.fade) << c.distance << " " << c.cinematic;
    }
}

// The sideways offsets straddle the limit: y = 95 is 45 off the axis and within 46.25, y = 97 is
// 47 off and outside. Vertical rays get no slack, so x = 75, 25 off the axis, misses the radius of
// 20.
TEST_F(AvViewTest, TheHoverCylinderWidensWithTheSlackAndTakesStraightDownRays) {
    AvTestView* view = AddView(1, 50, 50);
    // Heights shrink upwards: the position is at the feet and the head is 80 less, so the middle
    // is 40 less.
    float middle = view->m_position.z - 40;
    const struct {
        Vec3 origin;
        Vec3 direction;
        float maxDistance;
        float slack;
        bool hit;
    } cases[] = {
        {{-1000, 95, middle}, {1, 0, 0}, 5000, 0.025f, true},  // 1050 units away: 20 + 26.25
        {{-1000, 97, middle}, {1, 0, 0}, 5000, 0.025f, false},
        {{-1000, 200, middle}, {1, 0, 0}, 5000, 0.125f, true},  // 20 + 131.25
        {{-1000, 202, middle}, {1, 0, 0}, 5000, 0.125f, false},
        {{-1000, 50, middle}, {1, 0, 0}, 1000, 0.025f, false},  // beyond the length
        {{55, 50, middle - 1000}, {0, 0, 1}, 5000, 0.025f, true},
        {{75, 50, middle - 1000}, {0, 0, 1}, 5000, 0.025f, false},
        {{55, 50, middle - 1000}, {0, 0, 1}, 900, 0.025f, false},  // stops above the head
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->HitCylinderNear(c.origin, c.direction, c.maxDistance, c.slack), c.hit)
            << c.origin.x << " " << c.origin.y << " " << c.maxDistance;
    }
    // Goes in as the ray's reach and comes back as the entry point: the ray starts 1000 above the
    // middle and meets the head 40 above it, after 960.
    float distance = 5000;
    EXPECT_TRUE(view->HitTest({55, 50, middle - 1000}, {0, 0, 1}, &distance));
    EXPECT_NEAR(distance, 960, 0.01f);
}

// With both highlight and target set the highlight's priority wins. Suspension hides the tag even
// for kinds that otherwise show it at all distances.
TEST_F(AvViewTest, TagStatesFollowTheFlags) {
    const struct {
        uint32_t flags;
        bool tagged;
        bool proximityOnly;
        int32_t priority;
    } cases[] = {
        {0, false, false, -6},
        {VIEW_FLAG_HOVERED, true, false, -6},
        {VIEW_FLAG_HIGHLIGHTED | VIEW_FLAG_TARGETED, true, false, -4},
        {VIEW_FLAG_TARGETED, true, false, -5},
        {VIEW_FLAG_NEAR_FOCUS | VIEW_FLAG_NEAR_TAG_KINDS, true, true, -6},
        {VIEW_FLAG_NEAR_FOCUS | VIEW_FLAG_NEAR_TAG_KINDS | VIEW_FLAG_NO_NEAR_TAG, false, false, -6},
        {VIEW_FLAG_TAG_KINDS | VIEW_FLAG_SUSPENDED, false, false, -6},
    };
    for (const auto& c : cases) {
        AvTagState state = AvTagStateOf(c.flags);
        EXPECT_EQ(state.tagged, c.tagged) << std::hex << c.flags;
        EXPECT_EQ(state.proximityOnly, c.proximityOnly) << std::hex << c.flags;
        EXPECT_EQ(state.priority, c.priority) << std::hex << c.flags;
    }
}

TEST_F(AvViewTest, AViewWithoutAModelSkipsTheModelCalls) {
    AvTestView* view = AddView(1, 50, 50);
    view->SetGroundAlign(true);
    view->SetHighlighted(true);
    view->SetTargeted(true);
    // A scale of 0 must leave the scale at 1, and with it the test view's radius of 20.
    view->SetScale(0, true);
    EXPECT_EQ(view->m_scale, 1.0f);
    EXPECT_EQ(view->BodyRadius(), 20.0f);
    // The way along y = 50 stays clear of the square's hole at 100..200.
    Move(1, 250, 50);
    for (int i = 0; i < 3; ++i)
        Frame(16);
    view->Update(0.016f);
    // Only leaving x = 50 is checked, not how far the view has followed its agent.
    EXPECT_GT(view->m_position.x, 50.0f);
    view->SetHighlighted(false);
    view->SetTargeted(false);
    EXPECT_FALSE(view->m_flags & (VIEW_FLAG_HIGHLIGHTED | VIEW_FLAG_TARGETED));
}
