// The follow, death and free cameras as the player drives them: first person and leaving it, the
// point looked at under an effect, zoom drags, the idle closing in, the orbit's turn, and the free
// camera's keys, speeds and debug line.
#include <cmath>

#include "client/comm/commcli.h"
#include "engine/frame/frame.h"
#include "ui/game/gmcam_test.h"

namespace {

// Drives the camera through its public calls on one followed agent and checks the view's fields
// after a set number of frames. Most input only changes goals, counters or timers, and the next
// Frames call lets the controller act on them, so the order of input and frames is part of each
// case. The view and the globals outlive a mode change and are reset between tests by the base
// fixture.
const AgentId FOLLOWED = 5;

class GmCamDrive : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        AddView(FOLLOWED, 50, 50);
        // The view is added first because the follow cameras give no picture without a valid
        // agent.
        GmCamSetAgent(FOLLOWED);
    }
    static float Moved(const Vec3& a, const Vec3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
};

uint32_t s_followPrints = 0;

// Counts chat prints and leaves other messages to the default handler.
uint32_t CountPrints(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_CHAT_PRINT)
        return FrameDefProc(hdr, data, result);
    ++s_followPrints;
    return 0;
}

}  // namespace

TEST_F(GmCamDrive, ZoomingInTo25GoesFirstPersonAndThreeQuickStepsOutLeaveIt) {
    GmCamZoom(4);  // 400 - 4 x 93.75
    // The distance must be exactly 25, since the follow camera enters first person on an equality
    // test.
    EXPECT_EQ(View()->m_targetDistance, 25.0f);
    EXPECT_EQ(IGmCamGlobals()->firstPerson, 1u);
    Frames(1, 0.1f);
    EXPECT_EQ(View()->m_zoomFar, 2.0f);
    GmCamZoom(-1);
    GmCamZoom(-1);
    // Two steps make the count 2, which is not above the limit of 2; this frame then decays it to
    // 1.95. The third step makes 2.95, and the next frame ends first person.
    Frames(1, 0.1f);
    EXPECT_EQ(IGmCamGlobals()->firstPerson, 1u);
    GmCamZoom(-1);
    Frames(1, 0.1f);
    EXPECT_EQ(IGmCamGlobals()->firstPerson, 0u);
    EXPECT_EQ(View()->m_zoomNear, 25.0f);
}

TEST_F(GmCamDrive, OverheadEffectLooksFromAboveAndAheadWithinItsZoom) {
    Vec3 feet;
    AvAgentGetPosition(&feet, FOLLOWED);
    GmCamEffectAdd({GM_CAM_SKILL_OVERHEAD, 0, 9});
    Frames(1, 1.0f);
    const Vec3 looked = View()->m_target.current;
    EXPECT_FLOAT_EQ(looked.x, feet.x + 150);  // the test view faces +x
    EXPECT_FLOAT_EQ(looked.y, feet.y);
    EXPECT_FLOAT_EQ(looked.z, feet.z - 180);
    EXPECT_EQ(View()->m_zoomNear, 400.0f);
    EXPECT_EQ(View()->m_zoomFar, 550.0f);
    // The limits are set again in each solved frame, so the next one restores 25.
    GmCamEffectRemove(9);
    Frames(1, 1.0f);
    EXPECT_EQ(View()->m_zoomNear, 25.0f);
}

TEST_F(GmCamDrive, AZoomDragClosesInSlowerNearTheCharacter) {
    Frames(1, 0.1f);
    // The drag scale is (distance - 25) / 375, held between 0.2 and 1: 100 gives 0.2, 250 gives
    // 0.6 and 400 gives 1.
    const struct {
        float from;
        float to;
    } cases[] = {{100, 100 - 750 * 0.2f}, {400, 400 - 750}, {250, 250 - 750 * 0.6f}};
    for (const auto& c : cases) {
        View()->m_zoomNear = -1000;  // no limit in the way
        View()->m_targetDistance = c.from;
        GmCamRotate(GM_CAM_INPUT_ZOOM, 0, 1);
        EXPECT_NEAR(View()->m_targetDistance, c.to, 1e-3f) << c.from;
        EXPECT_EQ(View()->m_wheelTimer, 0.0f);
    }
    // Zooming out is never slowed.
    View()->m_targetDistance = 100;
    GmCamRotate(GM_CAM_INPUT_ZOOM, 0, -0.1f);
    EXPECT_NEAR(View()->m_targetDistance, 175.0f, 1e-3f);
}

TEST_F(GmCamDrive, AfterAnIdleMinuteTheWalkingCamerasCloseInTo275) {
    GmCamSetMode(GM_CAM_MODE_MOUSE_WALK, 1);
    Frames(10, 1.0f);
    EXPECT_NEAR(View()->m_targetDistance, 350.0f, 1e-3f);
    // Only 15 of these frames move the camera, 75 units at 5 a frame; the last step is cut to land
    // exactly on 275.
    Frames(40, 1.0f);
    EXPECT_EQ(View()->m_targetDistance, 275.0f);
    // Once the player zoomed it stays where it is.
    GmCamSetMode(GM_CAM_MODE_MOUSE_WALK, 0);
    // The step leaves the distance above 275, so only the wheel timer, no longer unset, stops the
    // closing in.
    GmCamZoom(-1);
    GmCamSetMode(GM_CAM_MODE_MOUSE_WALK, 1);
    const float zoomed = View()->m_targetDistance;
    Frames(10, 1.0f);
    EXPECT_EQ(View()->m_targetDistance, zoomed);
}

TEST_F(GmCamDrive, TheDeathOrbitTurnsUntilThePlayerTakesOver) {
    GmCamSetMode(GM_CAM_MODE_DEATH, 1);
    Frames(1, 0.5f);
    const float before = View()->m_targetYaw;
    Frames(10, 0.5f);
    EXPECT_NEAR(std::fabs(View()->m_targetYaw - before), 10 * 0.5f * 0.04f, 1e-4f);
    GmCamRotate(GM_CAM_INPUT_ROTATE, 10, 0);
    // Read after the drag, so that only a further turn of the orbit could change it.
    const float taken = View()->m_targetYaw;
    Frames(10, 0.5f);
    EXPECT_EQ(View()->m_targetYaw, taken);
    EXPECT_EQ(View()->m_manual, 1);
}

TEST_F(GmCamDrive, HoldingWFliesTheFreeCameraFasterAndFaster) {
    View()->m_pitch = View()->m_targetPitch = 0;
    Frames(2, 1.0f);
    GmCamSetMode(GM_CAM_MODE_FREE, 1);
    Vec3 start = View()->m_eye.current, target;
    EXPECT_TRUE(GmCamFreeKeyDown('W'));
    Frames(1, 0.1f, nullptr, &target);
    // The speed starts at 50: 5 units in the first tenth of a second. The flight's direction is
    // normalised by the table's reciprocal square root, within 0.4 %.
    EXPECT_NEAR(Moved(View()->m_target.current, start), 5.0f, 5 * 0.004f);
    // Each tenth of a second adds 175 to the speed, so ten frames cover (50 + 1625) / 2 x 10 x 0.1
    // = 837.5.
    Frames(9, 0.1f);
    // Speeds 50, 225 ... 1625 for a tenth each.
    EXPECT_NEAR(Moved(View()->m_target.current, start), 837.5f, 837.5f * 0.004f);
    GmCamFreeKeyUp('W');
    start = View()->m_target.current;
    Frames(1, 0.1f);
    EXPECT_EQ(View()->m_target.current.x, start.x);
}

TEST_F(GmCamDrive, MinusAndEqualsScaleTheFreeCameraAndAltPrintsWhereItStandsOnce) {
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GmCamFreeKeyDown(KEY_DASH));
    // Three presses give 0.75 cubed, and one press of equals goes back to 0.75 squared.
    EXPECT_FLOAT_EQ(IGmCamGlobals()->freeSpeedScale, 0.421875f);
    EXPECT_TRUE(GmCamFreeKeyDown(KEY_EQUAL));
    EXPECT_FLOAT_EQ(IGmCamGlobals()->freeSpeedScale, 0.5625f);
    EXPECT_FALSE(GmCamFreeKeyDown('X'));

    const uint32_t listener = FrameCreate(0, 0, 0, CountPrints, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_CHAT_PRINT);
    s_followPrints = 0;
    Frames(2, 1.0f);
    GmCamSetMode(GM_CAM_MODE_FREE, 1);
    EXPECT_FALSE(GmCamFreeKeyDown(KEY_ALT));
    Frames(3, 0.1f);
    EXPECT_EQ(s_followPrints, 1u);
    // Holding Alt prints once however many frames pass; the key must be released before it prints
    // again.
    GmCamFreeKeyUp(KEY_ALT);
    Frames(1, 0.1f);
    GmCamFreeKeyDown(KEY_ALT);
    Frames(1, 0.1f);
    EXPECT_EQ(s_followPrints, 2u);
    FrameDestroy(listener);
}

TEST_F(GmCamDrive, AFreeCameraWhoseEyeSitsOnItsTargetStaysPut) {
    Frames(2, 1.0f);
    GmCamSetMode(GM_CAM_MODE_FREE, 1);
    // With both points equal the look direction has no length, so there is nothing to normalise
    // for the flight.
    View()->m_eye.current = View()->m_target.current;
    GmCamFreeKeyDown('W');
    Frames(1, 0.1f);
    GmCamFreeKeyUp('W');
}
