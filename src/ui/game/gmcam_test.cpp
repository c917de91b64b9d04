// The camera object: the controller its modes choose and when it is rebuilt, the picture it hands
// out, the controlled character's fade against numpy's figures, the effects it keeps, its shakes
// and its standard view of a start position.
#include "ui/game/gmcam.h"

#include <cmath>

#include "testkit/logcapture.h"
#include "ui/game/gmcam_test.h"

namespace {

const AgentId CAM_AGENT = 5;

class GmCamObject : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        m_view = AddView(CAM_AGENT, 50, 50);
        AvSetControlledAgent(CAM_AGENT);
        GmCamSetAgent(CAM_AGENT);
    }
    // The picture once the eye stands `distance` level with the point looked at.
    void StandAt(float distance) {
        GmCamView* view = View();
        view->m_manual = 1;
        view->m_pitch = view->m_targetPitch = 0;
        view->m_distance = view->m_targetDistance = distance;
        Frames(2, 1.0f);
    }
    static GmCamController* Controller() { return IGmCamGet()->m_controller; }

    AvTestView* m_view = nullptr;
};

}  // namespace

TEST_F(GmCamObject, ModesChooseTheControllerAndOnlyAChangedKindRebuildsIt) {
    GmCamSetMode(GM_CAM_MODE_CINEMATIC, 1);
    EXPECT_EQ(IGmCamGet()->m_kind, uint32_t(GM_CAM_KIND_CINEMATIC));
    GmCamSetMode(GM_CAM_MODE_FREE, 1);
    EXPECT_EQ(IGmCamGet()->m_kind, uint32_t(GM_CAM_KIND_FREE));
    GmCamSetMode(GM_CAM_MODE_FREE, 0);
    EXPECT_EQ(IGmCamGet()->m_kind, uint32_t(GM_CAM_KIND_CINEMATIC));
    const GmCamController* cinematic = Controller();
    for (uint32_t mode : {uint32_t(GM_CAM_MODE_MOUSE_LOOK), uint32_t(GM_CAM_MODE_OUTPOST), uint32_t(GM_CAM_MODE_DEATH)}) {
        GmCamSetMode(mode, 1);
        EXPECT_EQ(Controller(), cinematic) << mode;
        EXPECT_TRUE(GmCamIsModeSet(mode));
    }
    GmCamSetMode(GM_CAM_MODE_CINEMATIC, 0);
    EXPECT_EQ(IGmCamGet()->m_kind, uint32_t(GM_CAM_KIND_ORBIT));
    GmCamReset();
    EXPECT_EQ(Controller(), nullptr);
    EXPECT_FALSE(GmCamIsModeSet(GM_CAM_MODE_DEATH));
}

TEST_F(GmCamObject, WithoutAFollowedAgentTheOutputsKeepTheirValues) {
    GmCamSetMode(GM_CAM_MODE_DEATH, 1);
    GmCamSetAgent(0);
    ASSERT_NE(Controller(), nullptr);
    EXPECT_FALSE(Frames(1, 0.1f));
    GmCamSetAgent(CAM_AGENT);
    EXPECT_TRUE(Frames(1, 0.1f));
}

TEST_F(GmCamObject, TheLookAtAgentToggles) {
    AddView(6, 250, 50);
    GmCamSetLookAtAgent(6);
    EXPECT_EQ(IGmCamGet()->m_lookAt, 6u);
    GmCamSetLookAtAgent(6);
    EXPECT_EQ(IGmCamGet()->m_lookAt, 0u);
    GmCamSetLookAtAgent(6);
    GmCamSetLookAtAgent(CAM_AGENT);
    EXPECT_EQ(IGmCamGet()->m_lookAt, 0u);
}

TEST_F(GmCamObject, AViewStraightDownIsNeverHandedOut) {
    Vec3 eye, target;
    float fov;
    StandAt(300);
    GmCamGetPosition(&eye, &target, &fov);
    const Vec3 goodEye = eye, goodTarget = target;
    // An eye right above its target, as a cut-scene may ask for.
    GmCamCinematicStep(View(), 0.1f, {50, 50, -800}, {50, 50, -100}, 1.0f, 0);
    GmCamGetPosition(&eye, &target, &fov);
    EXPECT_EQ(eye.x, goodEye.x);
    EXPECT_EQ(eye.z, goodEye.z);
    EXPECT_EQ(target.z, goodTarget.z);
}

TEST_F(GmCamObject, TheControlledCharacterFadesAsTheCameraComesIn) {
    const std::vector<double> figures = GmCamReference("numbers");
    ASSERT_EQ(figures.size(), 11u);
    // In, then out again: the figures are those at 65, 60 and 55.
    const struct {
        float distance;
        size_t figure;
    } steps[] = {{55, 10}, {60, 9}, {65, 8}};
    for (const auto& step : steps) {
        StandAt(step.distance);
        // The camera's square root is a table's, within 0.4 %: at 60 that is 6 steps of alpha.
        EXPECT_NEAR(double(m_view->m_alpha), figures[step.figure], step.distance == 60 ? 6.0 : 0.0) << step.distance;
    }
    // Looking from above, the character is never faded.
    GmCamEffectAdd({GM_CAM_SKILL_OVERHEAD, 0, 77});
    StandAt(300);
    m_view->m_alpha = 255;
    StandAt(40);
    EXPECT_EQ(m_view->m_alpha, 255);
}

TEST_F(GmCamObject, AnEffectNamedTwiceIsKeptOnce) {
    CTestLogCapture log;
    GmCamEffectAdd({GM_CAM_SKILL_OVERHEAD, 0, 77});
    GmCamEffectAdd({GM_CAM_SKILL_LOW, 0, 77});
    EXPECT_TRUE(log.Has(L"GmCamEffectAdd: effect 77 already added"));
    GmCamEffectRemove(77);
    EXPECT_EQ(IGmCamGet()->m_effects.Head(), nullptr);
    GmCamEffectRemove(77);
}

TEST_F(GmCamObject, ASmoothShakeFarShorterThanAFrameRenewsItsPointsAndEnds) {
    StandAt(300);
    Vec3 calm, shaken;
    Frames(1, 0.1f, &calm);
    GmCamShakeSmooth(20, 1e-30f, 0.5f);
    Frames(1, 0.1f, &shaken);
    EXPECT_NE(calm.x, shaken.x);
    Frames(5, 0.1f, &shaken);
    EXPECT_EQ(calm.x, shaken.x);
    EXPECT_EQ(IGmCamGet()->m_shakePeriod, 0.0f);
}

TEST_F(GmCamObject, TheStartViewLooksAtAPointAboveTheGroundFrom400) {
    Vec3 eye, target;
    GmCamComputeStartView({1000, 1000}, 0, &eye, &target);
    EXPECT_FLOAT_EQ(target.z, -180.0f);
    EXPECT_NEAR(target.x - eye.x, 400 * std::cos(0.224f), 1e-3f);
    EXPECT_NEAR(target.z - eye.z, 400 * std::sin(0.224f), 1e-3f);
    CTestLogCapture log;
    GmCamComputeStartView({-90000, 1000}, 0, &eye, &target);
    EXPECT_FLOAT_EQ(target.z, -80.0f);
    EXPECT_FALSE(log.Lines().empty());
}
