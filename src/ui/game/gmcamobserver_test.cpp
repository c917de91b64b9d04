// The observer cameras: a marker the character client does not know, or placed nowhere, gives
// none; a known one is followed from above; the overview's first frame on a view without a yaw
// keeps its picture; and seeded mutations of the markers the game server sends neither crash nor
// assert when the cameras follow them.
#include <cmath>
#include <cstring>

#include "client/char/cli/chcliapi.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/gmcam_test.h"

namespace {

const uint32_t OBSERVED_MARKER = 31;

class GmCamWatch : public GmCamTest {
protected:
    void TearDown() override {
        CharCliMarkerRemove(OBSERVED_MARKER);
        GmCamTest::TearDown();
    }
};

}  // namespace

TEST_F(GmCamWatch, AMarkerTheCharacterClientDoesNotKnowGivesNoCamera) {
    CTestLogCapture log;
    GmCamSetMode(GM_CAM_MODE_OBSERVER, 1);
    GmCamSetMarker(999);
    EXPECT_TRUE(log.Has(L"Observer camera: marker 999 unknown or misplaced"));
    EXPECT_EQ(IGmCamGet()->m_controller, nullptr);
    EXPECT_FALSE(Frames(2, 0.1f));
    // Nor does one the game server placed nowhere.
    CharCliMarkerSet(OBSERVED_MARKER, NAN, 1200, 0, 0, 0, 0, L"m");
    GmCamSetMarker(OBSERVED_MARKER);
    EXPECT_EQ(IGmCamGet()->m_controller, nullptr);
}

TEST_F(GmCamWatch, AKnownMarkerIsWatchedFromAboveItsGround) {
    CharCliMarkerSet(OBSERVED_MARKER, 1000, 1200, 0, 0, 0, 0, L"m");
    GmCamSetMode(GM_CAM_MODE_OBSERVER, 1);
    GmCamSetMarker(OBSERVED_MARKER);
    ASSERT_NE(IGmCamGet()->m_controller, nullptr);
    Vec3 eye, target;
    ASSERT_TRUE(Frames(30, 0.2f, &eye, &target));
    // The default ground lies at -100; the observed point 100 above it.
    EXPECT_NEAR(target.x, 1000.0f, 1.0f);
    EXPECT_NEAR(target.y, 1200.0f, 1.0f);
    EXPECT_NEAR(target.z, -200.0f, 1.0f);
    EXPECT_LE(eye.z, -200.0f);  // the eye stays 100 above the ground
    EXPECT_EQ(View()->m_zoomFar, 1400.0f);
}

TEST_F(GmCamWatch, TheOverviewsFirstFrameOnAViewWithoutAYawGivesAWholePicture) {
    // Before its first solve the view has no yaw: the overview's turn toward the crowd is dropped.
    CharCliMarkerSet(OBSERVED_MARKER, 1000, 1200, 0, 0, 0, 0, L"m");
    GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, 1);
    GmCamSetMarker(OBSERVED_MARKER);
    Vec3 eye;
    ASSERT_TRUE(Frames(3, 0.1f, &eye));
    EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
    EXPECT_TRUE(std::isfinite(View()->m_targetYaw));
}

TEST_F(GmCamWatch, MutatedMarkersNeitherCrashNorAssert) {
    std::string sample;
    for (float value : {1000.0f, 1200.0f})
        sample.append(reinterpret_cast<const char*>(&value), 4);
    for (uint32_t word : {0u, 3u, 4u, 5u, 1u})
        sample.append(reinterpret_cast<const char*>(&word), 4);
    TestFuzz({sample}, 0x6D3D, 600, [](const uint8_t* data, size_t bytes) {
        if (bytes < 28)
            return;
        float x, y;
        uint32_t words[5];
        std::memcpy(&x, data, 4);
        std::memcpy(&y, data + 4, 4);
        std::memcpy(words, data + 8, 20);
        CharCliMarkerSet(OBSERVED_MARKER, x, y, words[0], words[1], words[2], words[3], L"m");
        GmCamReset();
        GmCamSetMode(words[4] & 1 ? GM_CAM_MODE_OBSERVER_OVERVIEW : GM_CAM_MODE_OBSERVER, 1);
        GmCamSetMarker(OBSERVED_MARKER);
        Frames(3, 0.1f);
        GmCamRotate(GM_CAM_INPUT_ROTATE, 5, 5);
        GmCamZoom(1);
        Frames(2, 0.1f);
    });
}
