// The pre-game camera of uipregamecamera.h.
#include "ui/uipregamecamera.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"

namespace {

const float CAMERA_PI = 3.14159265f;
const float CAMERA_SMOOTH_TIME = 1.0f;
const float CAMERA_WIDE_FOV = 1.3089970f;   // 75 degrees
const float CAMERA_CLOSE_FOV = 0.87266469f;  // 50 degrees
// In radians, a little over one degree.
const float CAMERA_LOOK_DOWN = 0.019005800f;
const float CAMERA_LANDSCAPE_DISTANCE = 100;
// Written as its bits: the preset is a hair above 120.
const uint32_t CAMERA_UPPER_BODY_DISTANCE_BITS = 0x42F00001;
const float CAMERA_CLOSE_UP_DISTANCE = 85;
const float CAMERA_LANDSCAPE_FOCUS[2] = {-50, 75};
const float CAMERA_CHARACTER_FOCUS_HEIGHT = 70;
// This is 0.08 degrees in radians, so 4500 units of dragging make a full turn.
const float CAMERA_TURN_PER_UNIT = 0.0013962634f;
// The limits are about -14 and +54 degrees; a positive pitch raises the eye.
const float CAMERA_PITCH_MIN = -0.24504423f;
const float CAMERA_PITCH_MAX = 0.94247788f;
const float CAMERA_DRAG_ZOOM = -750;
const float CAMERA_WHEEL_NOTCH = 120;
const float CAMERA_WHEEL_ZOOM = 13.75f;
const float CAMERA_DISTANCE_MIN = 85;
const float CAMERA_DISTANCE_MAX = 250;
// Radians per second: one full turn of the landscape takes about 628 seconds.
const float CAMERA_PAN_PER_SECOND = 0.01f;

struct ViewRights {
    bool pitch, yaw, zoom;
};
// Indexed by viewMode, so the rows must follow the numbers of the presets. The first row allows
// nothing, the second just turning, the last two everything.
const ViewRights CAMERA_RIGHTS[UI_PREGAME_VIEWS] = {
    {false, false, false}, {false, true, false}, {true, true, true}, {true, true, true}};

// The bytes are copied because C++ does not allow reading an integer through a float pointer. The
// result is one step above 120, about 120.0000076.
float UpperBodyDistance() {
    float distance;
    static_assert(sizeof(distance) == sizeof(CAMERA_UPPER_BODY_DISTANCE_BITS), "a float is 32 bits");
    std::memcpy(&distance, &CAMERA_UPPER_BODY_DISTANCE_BITS, sizeof(distance));
    return distance;
}

// Moving value and target together makes the change immediate; with the target left behind, the
// smoothing would pull the camera back.
void SetBoth(MathSmoothCdRecord* record, float value) {
    record->value = value;
    record->target = value;
}

float Clamp(float value, float low, float high) {
    return value < low ? low : value > high ? high : value;
}

// From a distance of 100 one notch inward gives 86.25, and the next would give 72.5 but stops at
// 85.
void Zoom(UiPregameCamera* camera, float amount) {
    if (!CAMERA_RIGHTS[camera->viewMode].zoom)
        return;
    SetBoth(&camera->distance, Clamp(camera->distance.value + amount, CAMERA_DISTANCE_MIN, CAMERA_DISTANCE_MAX));
}

}  // namespace

// Values and targets start equal, so the camera rests in the landscape view and does not glide
// into it.
void UiPregameCameraInit(UiPregameCamera* camera) {
    camera->pitch = {CAMERA_SMOOTH_TIME, 0, 0, 0};
    camera->focus = {CAMERA_SMOOTH_TIME,
                     {CAMERA_LANDSCAPE_FOCUS[0], CAMERA_LANDSCAPE_FOCUS[1]},
                     {CAMERA_LANDSCAPE_FOCUS[0], CAMERA_LANDSCAPE_FOCUS[1]},
                     {0, 0}};
    camera->distance = {CAMERA_SMOOTH_TIME, CAMERA_LANDSCAPE_DISTANCE, CAMERA_LANDSCAPE_DISTANCE, 0};
    camera->fov = {CAMERA_SMOOTH_TIME, CAMERA_WIDE_FOV, CAMERA_WIDE_FOV, 0};
    camera->yaw = {CAMERA_SMOOTH_TIME, 0, 0, 0};
    camera->viewMode = UI_PREGAME_VIEW_LANDSCAPE;
    camera->height = CAMERA_CHARACTER_FOCUS_HEIGHT;
    camera->heightPair[0] = camera->heightPair[1] = CAMERA_CHARACTER_FOCUS_HEIGHT;
}

// Sets just the targets; UiPregameCameraStep then glides toward them. What a case leaves out keeps
// its former target, such as the yaw in the landscape and upper body views.
void UiPregameCameraSetPreset(UiPregameCamera* camera, uint32_t mode) {
    ASSERT(mode < UI_PREGAME_VIEWS);
    switch (mode) {
    case UI_PREGAME_VIEW_LANDSCAPE:
        camera->pitch.target = 0;
        camera->distance.target = CAMERA_LANDSCAPE_DISTANCE;
        camera->fov.target = CAMERA_WIDE_FOV;
        break;
    case UI_PREGAME_VIEW_UPPER_BODY:
        camera->pitch.target = CAMERA_LOOK_DOWN;
        camera->distance.target = UpperBodyDistance();
        camera->fov.target = CAMERA_WIDE_FOV;
        break;
    case UI_PREGAME_VIEW_CLOSE_UP:
        camera->pitch.target = CAMERA_LOOK_DOWN;
        camera->distance.target = CAMERA_CLOSE_UP_DISTANCE;
        camera->fov.target = CAMERA_CLOSE_FOV;
        camera->yaw.target = 0;
        break;
    default:
        camera->fov.target = CAMERA_WIDE_FOV;
        // Coming from the landscape the character is shown from the front; otherwise the player's
        // own turn and zoom stay.
        if (camera->viewMode == UI_PREGAME_VIEW_LANDSCAPE) {
            camera->pitch.target = CAMERA_LOOK_DOWN;
            camera->distance.target = CAMERA_LANDSCAPE_DISTANCE;
            camera->yaw.target = 0;
        }
        break;
    }
    // Stored last, because the default case still needs the mode that is being left.
    camera->viewMode = mode;
}

// The right button turns and tilts and takes precedence: while it is held the zoom below is not
// reached.
void UiPregameCameraDrag(UiPregameCamera* camera, float dx, float dy, uint32_t held) {
    const ViewRights& rights = CAMERA_RIGHTS[camera->viewMode];
    if (held & UI_PREGAME_HELD_RIGHT) {
        if (dx != 0 && rights.yaw) {
            // Keeps the yaw within half a turn either way. From 3.14 a drag of 10 units gives
            // 3.15396, which wraps to about -3.12922. One correction suffices for steps shorter
            // than a full turn.
            float yaw = camera->yaw.value + CAMERA_TURN_PER_UNIT * dx;
            if (yaw > CAMERA_PI)
                yaw -= 2 * CAMERA_PI;
            else if (yaw < -CAMERA_PI)
                yaw += 2 * CAMERA_PI;
            SetBoth(&camera->yaw, yaw);
        }
        if (dy != 0 && rights.pitch)
            SetBoth(&camera->pitch,
                    Clamp(camera->pitch.value - CAMERA_TURN_PER_UNIT * dy, CAMERA_PITCH_MIN, CAMERA_PITCH_MAX));
        return;
    }
    if (held & UI_PREGAME_HELD_LEFT)
        Zoom(camera, CAMERA_DRAG_ZOOM * dy);
}

void UiPregameCameraWheel(UiPregameCamera* camera, int32_t delta) {
    if (delta == 0 || camera->viewMode == UI_PREGAME_VIEW_LANDSCAPE)
        return;
    // A positive delta brings the camera nearer: 120 shortens the distance by 13.75, and 60 by
    // 6.875, since the division is done in floats.
    Zoom(camera, -(float(delta) / CAMERA_WHEEL_NOTCH) * CAMERA_WHEEL_ZOOM);
}

// Chooses the focus height for the height that is visible. With height 70 and 50 visible the focus
// is at 45, so the view's upper edge meets 70; with 100 visible it is half the height, 35. The
// upper body view leaves a tenth of the visible height above: for 70 and 50 the focus is at 50 and
// the edge at 75. In both views the two formulas meet at the switch, so there is no jump.
float UiPregameCameraHeightTarget(const UiPregameCamera& camera, float visible) {
    if (camera.viewMode == UI_PREGAME_VIEW_UPPER_BODY) {
        float upper = camera.heightPair[1];
        return 0.8f * visible < upper ? upper - 0.4f * visible : upper / 2;
    }
    return camera.height > visible ? camera.height - visible / 2 : camera.height / 2;
}

// Computes the pose from the current values, or from the targets to learn where the camera will
// come to rest. With the spot at the origin, yaw and pitch 0, focus {-50, 75} and distance 100,
// the focus lies at (0, -50, -75) and the eye at (0, 50, -75).
UiPregamePose UiPregameCameraPose(const UiPregameCamera& camera, const Vec3& spot, bool targets) {
    float yaw = targets ? camera.yaw.target : camera.yaw.value;
    float pitch = targets ? camera.pitch.target : camera.pitch.value;
    float distance = targets ? camera.distance.target : camera.distance.value;
    const float* focus = targets ? camera.focus.target : camera.focus.value;
    float s = std::sin(yaw), c = std::cos(yaw);
    UiPregamePose pose;
    // Up is -z: the focus height lifts the focus toward negative z.
    pose.focus = Vec3{spot.x + focus[0] * s, spot.y + focus[0] * c, spot.z - focus[1]};
    float flat = std::cos(pitch);
    pose.eye = Vec3{pose.focus.x + distance * flat * s, pose.focus.y + distance * flat * c,
                    pose.focus.z - distance * std::sin(pitch)};
    return pose;
}

void UiPregameCameraStep(UiPregameCamera* camera, float seconds) {
    if (camera->viewMode == UI_PREGAME_VIEW_LANDSCAPE) {
        // The pan runs in the positive direction, so just the upper end needs wrapping. It sets
        // the target too, otherwise the smoothing that follows would work against it.
        float yaw = camera->yaw.value + CAMERA_PAN_PER_SECOND * seconds;
        if (yaw > CAMERA_PI)
            yaw -= 2 * CAMERA_PI;
        SetBoth(&camera->yaw, yaw);
    }
    MathSmoothCd(&camera->pitch, seconds);
    MathSmoothCd2(&camera->focus, seconds);
    MathSmoothCd(&camera->distance, seconds);
    MathSmoothCd(&camera->fov, seconds);
    MathSmoothCd(&camera->yaw, seconds);
}
