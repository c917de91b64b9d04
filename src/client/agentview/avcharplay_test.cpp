// Animation playback on a character view: entering an animation sets its state masks and clears
// the current one's; without a model a sequence runs a second at normal speed.
#include <gtest/gtest.h>

#include <limits>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"

namespace {

class AvCharPlayTest : public AvTest {
protected:
    static CCharView* AddPlayChar(AgentId agent) {
        CreateArgs args;
        args.agent = agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(agent, 0);
        return AvCharFind(agent);
    }
};

}  // namespace

TEST_F(AvCharPlayTest, EnteringAnimationsKeepsTheirStateMasks) {
    CCharView* view = AddPlayChar(3);
    ASSERT_NE(nullptr, view);
    struct Step {
        uint32_t animation;
        uint32_t stateBits;  // of 0x1, 0x2, 0x8, 0x20, 0x400
    } steps[] = {{17, 0x8}, {35, 0x20}, {3, 0x20}, {12, 0x2}, {36, 0x1}, {7, 0x0}, {62, 0x400}, {0, 0x0}};
    for (const Step& step : steps) {
        view->PlayAnim(step.animation);
        EXPECT_EQ(step.animation, view->m_animation);
        EXPECT_EQ(step.stateBits, view->m_animState & 0x42B) << step.animation;
        EXPECT_EQ(1.0f, view->m_animScale);
        EXPECT_EQ(-1, view->m_seqIndex);
        EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_NEW_SEQUENCE);
    }
    view->StartSequence(CHAR_ANIM_KEY_NONE, -1, 0.0f);
    EXPECT_EQ(1.0f, view->m_animScale);
    EXPECT_EQ(1.0f, view->m_seqLength);
}

TEST_F(AvCharPlayTest, MotionChoosesTheLocomotionRowAndDirection) {
    CCharView* view = AddPlayChar(4);
    ASSERT_NE(nullptr, view);
    view->m_facing = {1, 0};
    struct Case {
        float x, y;
        uint32_t player, viewFlags, baseFlags;
        uint32_t animation;
    } cases[] = {
        {0, 0, 0, 0, 0, CHAR_ANIM_NONE},
        {0, 0, 0, 0, VIEW_FLAG_TURNING_LEFT, 31},
        {0, 0, 0, 0, VIEW_FLAG_TURNING_RIGHT, 32},
        {315, 0, 1, 0, 0, 30},                 // a player at exactly 315: the sprint row
        {315, 0, 0, 0, 0, 24},                 // anyone else: the run row
        {315, 0, 0, CHAR_VIEW_ALERT, 0, 21},   // or the alert row
        {149, 0, 0, CHAR_VIEW_ALERT, 0, 17},   // walking
        {-200, 0, 0, 0, 0, 18},                // backwards
        {0, 200, 0, 0, 0, 26},                 // sideways, cross product below 0
        {0, -200, 0, 0, 0, 25},                // sideways, cross product from 0
        {200, 100, 0, 0, 0, 28},               // d = 0.894: between ahead and the side
        {200, -100, 0, 0, 0, 27},
        {-200, 100, 0, 0, 0, 20},
        {-200, -100, 0, 0, 0, 19},
    };
    for (const Case& c : cases) {
        view->m_motion = {c.x, c.y, 0};
        view->m_playerId = c.player;
        view->m_viewFlags = c.viewFlags;
        view->m_flags = (view->m_flags & ~(VIEW_FLAG_TURNING_LEFT | VIEW_FLAG_TURNING_RIGHT)) | c.baseFlags;
        EXPECT_EQ(c.animation, view->GetLocomotionAnimation()) << c.x << ", " << c.y;
    }
    view->m_playerId = 0;
    view->m_viewFlags = 0;
}

TEST_F(AvCharPlayTest, StandingPlaysTheIdleOfTheStatusAndMotionTakesOverByPriority) {
    CCharView* view = AddPlayChar(5);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(2u, view->m_animation);  // created standing: the default idle
    view->m_motion = {300, 0, 0};
    view->m_facing = {1, 0};
    view->PlayLocomotion();
    EXPECT_EQ(24u, view->m_animation);
    view->PlayAnim(53);  // priority 384: the run does not replace it
    view->PlayLocomotion();
    EXPECT_EQ(53u, view->m_animation);
    view->m_motion = {0, 0, 0};
    view->PlayAnim(17);  // a walk lets the idle replace it once the motion stops
    view->PlayLocomotion();
    EXPECT_EQ(2u, view->m_animation);
    view->m_viewFlags |= CHAR_VIEW_SHOWN_DEAD;
    EXPECT_EQ(61u, view->GetStandAnimation());
    view->m_viewFlags &= ~CHAR_VIEW_SHOWN_DEAD;
    view->m_viewFlags |= CHAR_VIEW_ALERT;
    for (int i = 0; i < 20; ++i) {
        uint32_t idle = view->GetDefaultIdle();
        EXPECT_TRUE(idle == 7 || idle == 3) << idle;
    }
    view->m_viewFlags &= ~CHAR_VIEW_ALERT;
}

TEST_F(AvCharPlayTest, TheAlertStanceLastsFourSecondsAfterItsLastEntry) {
    CCharView* view = AddPlayChar(6);
    ASSERT_NE(nullptr, view);
    ASSERT_EQ(2u, view->m_animation);
    view->EnterAlert();
    EXPECT_EQ(3u, view->m_animation);
    TriggerUpdate(3.5f);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_ALERT);
    view->EnterAlert();  // renewed: four seconds from now
    TriggerUpdate(3.5f);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_ALERT);
    EXPECT_EQ(3u, view->m_animation);
    TriggerUpdate(0.6f);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_ALERT);
    EXPECT_EQ(2u, view->m_animation);
    // Left early, its trigger goes with it.
    view->EnterAlert();
    view->LeaveAlert(false);
    EXPECT_EQ(nullptr, view->FindTrigger(CHAR_TRIGGER_ALERT_END));
    EXPECT_EQ(2u, view->m_animation);
}
