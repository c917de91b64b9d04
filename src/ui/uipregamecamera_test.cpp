/*
 * Checks the pre-game camera's arithmetic without a scene or device. The tests start from
 * CameraIn, which initialises the landscape camera and then applies a preset, so the current
 * values are still the landscape's while the targets are already the preset's. They then drag,
 * wheel or step the camera, or ask it for a framing height or pose, and compare the results with
 * worked numbers. Drag and wheel act on the current values, which is why most expectations start
 * from distance 100.
 */
#include "ui/uipregamecamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

UiPregameCamera CameraIn(uint32_t mode) {
    UiPregameCamera camera;
    UiPregameCameraInit(&camera);
    UiPregameCameraSetPreset(&camera, mode);
    return camera;
}

TEST(UiPregameCamera, PresetsSetTargetsOnly) {
    UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_UPPER_BODY);
    // Compared bit by bit because the target is the float just above 120, which EXPECT_FLOAT_EQ
    // could not tell from 120 itself.
    uint32_t bits;
    std::memcpy(&bits, &camera.distance.target, sizeof(bits));
    EXPECT_EQ(bits, 0x42F00001u);
    EXPECT_EQ(camera.distance.value, 100);
    EXPECT_FLOAT_EQ(camera.pitch.target, 0.0190058f);
    UiPregameCameraSetPreset(&camera, UI_PREGAME_VIEW_CLOSE_UP);
    EXPECT_EQ(camera.distance.target, 85);
    EXPECT_FLOAT_EQ(camera.fov.target, 0.87266469f);
    // From the close-up the character preset keeps the distance; from the landscape it resets it.
    UiPregameCameraSetPreset(&camera, UI_PREGAME_VIEW_CHARACTER);
    EXPECT_EQ(camera.distance.target, 85);
    EXPECT_FLOAT_EQ(camera.fov.target, 1.3089970f);
    camera = CameraIn(UI_PREGAME_VIEW_CHARACTER);
    EXPECT_EQ(camera.distance.target, 100);
    EXPECT_FLOAT_EQ(camera.pitch.target, 0.0190058f);
}

TEST(UiPregameCamera, TurningWrapsAndTiltingStops) {
    UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_CHARACTER);
    camera.yaw.value = 3.1f;
    UiPregameCameraDrag(&camera, 100, 0, UI_PREGAME_HELD_RIGHT);
    // 100 units turn the camera by 0.1396: 3.1 becomes 3.2396, which is past pi, so a full turn
    // comes off and leaves about -3.0436.
    EXPECT_NEAR(camera.yaw.value, 3.1f + 0.13962634f - 2 * 3.14159265f, 1e-5);
    // The target must follow the drag, or the smoother would pull the yaw back.
    EXPECT_EQ(camera.yaw.target, camera.yaw.value);
    UiPregameCameraDrag(&camera, 0, -10000, UI_PREGAME_HELD_RIGHT);
    EXPECT_FLOAT_EQ(camera.pitch.value, 0.94247788f);
    UiPregameCameraDrag(&camera, 0, 10000, UI_PREGAME_HELD_RIGHT | UI_PREGAME_HELD_LEFT);
    EXPECT_FLOAT_EQ(camera.pitch.value, -0.24504423f);
    // Both buttons turn: the distance stayed.
    EXPECT_EQ(camera.distance.value, 100);
}

TEST(UiPregameCamera, ZoomStaysWithinItsRangeWhereThePresetAllowsIt) {
    const struct {
        uint32_t mode;
        int32_t wheel;
        float dragY;
        float distance;
    } cases[] = {
        {UI_PREGAME_VIEW_LANDSCAPE, -1200, 0, 100}, {UI_PREGAME_VIEW_UPPER_BODY, -1200, 0, 100},
        {UI_PREGAME_VIEW_UPPER_BODY, 0, -1, 100},   {UI_PREGAME_VIEW_CLOSE_UP, -120, 0, 113.75f},
        {UI_PREGAME_VIEW_CHARACTER, 120, 0, 86.25f}, {UI_PREGAME_VIEW_CHARACTER, 1200, 0, 85},
        {UI_PREGAME_VIEW_CHARACTER, 0, -1, 250},    {UI_PREGAME_VIEW_CLOSE_UP, 0, 0.02f, 85},
    };
    // A notch moves the distance by 13.75 from its current value of 100, not from the target: the
    // close-up gives 113.75 although its target is 85. Ten notches in would reach -37.5 and stop
    // at 85.
    for (const auto& c : cases) {
        UiPregameCamera camera = CameraIn(c.mode);
        UiPregameCameraWheel(&camera, c.wheel);
        UiPregameCameraDrag(&camera, 0, c.dragY, UI_PREGAME_HELD_LEFT);
        EXPECT_FLOAT_EQ(camera.distance.value, c.distance) << c.mode << " " << c.wheel << " " << c.dragY;
    }
}

// Without a character shown the heights of construction hold: 70 all.
TEST(UiPregameCamera, FramingUsesTheStoredHeights) {
    UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_CHARACTER);
    // A view of 60 cannot hold a height of 70, so the focus goes to 40 and the top edge lands at
    // 40 + 30 = 70. A view of 80 can, so the focus is the middle, 35.
    EXPECT_FLOAT_EQ(UiPregameCameraHeightTarget(camera, 60), 70 - 30);
    EXPECT_FLOAT_EQ(UiPregameCameraHeightTarget(camera, 80), 35);
    camera.viewMode = UI_PREGAME_VIEW_UPPER_BODY;
    EXPECT_FLOAT_EQ(UiPregameCameraHeightTarget(camera, 80), 70 - 32);
    EXPECT_FLOAT_EQ(UiPregameCameraHeightTarget(camera, 100), 35);
}

TEST(UiPregameCamera, ThePoseOrbitsTheSpotWithUpAlongMinusZ) {
    UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_LANDSCAPE);
    const Vec3 spot = {10, 20, 30};
    UiPregamePose pose = UiPregameCameraPose(camera, spot, false);
    EXPECT_FLOAT_EQ(pose.focus.x, 10);
    EXPECT_FLOAT_EQ(pose.focus.y, 20 - 50);
    EXPECT_FLOAT_EQ(pose.focus.z, 30 - 75);
    EXPECT_FLOAT_EQ(pose.eye.y, 20 - 50 + 100);
    // A quarter turn swings the eye from +y to +x, and a pitch of 30 degrees lifts it by 100 * 0.5
    // = 50, which is towards -z.
    camera.yaw.target = 3.14159265f / 2;
    camera.pitch.target = 3.14159265f / 6;
    pose = UiPregameCameraPose(camera, spot, true);
    EXPECT_NEAR(pose.focus.x, 10 - 50, 1e-4);
    EXPECT_NEAR(pose.eye.x, 10 - 50 + 100 * std::cos(3.14159265f / 6), 1e-3);
    EXPECT_NEAR(pose.eye.z, 30 - 75 - 50, 1e-3);
}

TEST(UiPregameCamera, TheLandscapePansSlowly) {
    UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_LANDSCAPE);
    // Value and target start equal, so the smoother adds nothing and the change is the pan alone:
    // 0.01 radians in one second, wrapped past pi.
    camera.yaw.value = camera.yaw.target = 3.14f;
    UiPregameCameraStep(&camera, 1);
    EXPECT_NEAR(camera.yaw.value, 3.15f - 2 * 3.14159265f, 1e-5);
    camera = CameraIn(UI_PREGAME_VIEW_CHARACTER);
    UiPregameCameraStep(&camera, 1);
    EXPECT_EQ(camera.yaw.value, 0);
}

}  // namespace
