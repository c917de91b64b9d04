// The cut-scene camera: a step without smoothing takes the script's camera as it is, a field of view
// that is no use keeps the last one, a mode left behind by a cut-scene that ended unannounced gives
// no picture, and seeded mutations of the script's cameras neither crash nor assert.
#include <cmath>
#include <cstring>

#include "client/cinematic/cinematiccli.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/gmcam_test.h"

namespace {

class GmCamCine : public GmCamTest {};

float CineFloatAt(const uint8_t* data, size_t index) {
    float value;
    std::memcpy(&value, data + 4 * index, 4);
    return value;
}

}  // namespace

TEST_F(GmCamCine, AStepWithoutSmoothingTakesTheScriptsCameraAsItIs) {
    const Vec3 eye = {100, 200, -300}, target = {160, 120, -250};
    EXPECT_FALSE(GmCamCinematicStep(View(), 0.05f, eye, target, 0.9f, 0));
    const GmCamView& view = *View();
    for (const GmCamPoint* point : {&view.m_eye, &view.m_target, &view.m_behindEye}) {
        EXPECT_EQ(point->current.x, point->goal.x);
        EXPECT_EQ(point->current.z, point->goal.z);
    }
    EXPECT_EQ(view.m_eye.current.x, 100.0f);
    EXPECT_EQ(view.m_target.current.y, 120.0f);
    // The look-behind eye is the eye mirrored through the target, at the eye's height.
    EXPECT_EQ(view.m_behindEye.current.x, 220.0f);
    EXPECT_EQ(view.m_behindEye.current.y, 40.0f);
    EXPECT_EQ(view.m_behindEye.current.z, -300.0f);
    EXPECT_EQ(view.m_fov.current, 0.9f);
    EXPECT_TRUE(GmCamCinematicStep(View(), 0.05f, eye, target, 0.9f, CINEMATIC_UPDATE_ENDED));
}

TEST_F(GmCamCine, AFieldOfViewOfNoUseKeepsTheLastOne) {
    CTestLogCapture log;
    for (float fov : {0.0f, NAN, INFINITY, -1.0f}) {
        GmCamCinematicStep(View(), 0.05f, {0, 0, -300}, {100, 0, -300}, fov, CINEMATIC_UPDATE_LOOK_AT_MOVING);
        EXPECT_FLOAT_EQ(View()->m_fov.current, 1.3089970f) << fov;  // 75 degrees at start
    }
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST_F(GmCamCine, ACutSceneModeWithoutAScriptGivesNoPicture) {
    AddView(5, 50, 50);
    GmCamSetAgent(5);
    GmCamSetMode(GM_CAM_MODE_CINEMATIC, 1);
    ASSERT_FALSE(CinematicCliIsRunning());
    EXPECT_FALSE(Frames(2, 0.1f));
}

TEST_F(GmCamCine, MutatedScriptCamerasNeitherCrashNorAssert) {
    std::string sample;
    for (float value : {100.0f, 200.0f, -300.0f, 160.0f, 120.0f, -250.0f, 0.9f})
        sample.append(reinterpret_cast<const char*>(&value), 4);
    const uint32_t flags = CINEMATIC_UPDATE_LOOK_AT_MOVING;
    sample.append(reinterpret_cast<const char*>(&flags), 4);
    TestFuzz({sample}, 0x6D3C, 4000, [&](const uint8_t* data, size_t bytes) {
        if (bytes < 32)
            return;
        uint32_t stepFlags;
        std::memcpy(&stepFlags, data + 28, 4);
        const Vec3 eye = {CineFloatAt(data, 0), CineFloatAt(data, 1), CineFloatAt(data, 2)};
        const Vec3 target = {CineFloatAt(data, 3), CineFloatAt(data, 4), CineFloatAt(data, 5)};
        GmCamCinematicStep(View(), 0.05f, eye, target, CineFloatAt(data, 6), stepFlags & 3);
        Vec3 shownEye, shownTarget, direction;
        float fov;
        GmCamGetPosition(&shownEye, &shownTarget, &fov);
        GmCamGetViewDirection(&direction, 1);
    });
}
