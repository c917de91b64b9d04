// The game camera's view state, which every camera controller and the solver work on, and the small
// operations on it that the controllers share: turning, pitching and zooming toward goals, the pitch
// that goes with a distance, and the reset of a view. World z grows downward; angles are radians;
// yaw is atan2 of the horizontal viewing direction and pitch is positive when the eye looks down.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

// Flags of GmCamView::m_flags.
const uint32_t GM_CAM_VIEW_FREE_LOOK = 0x1;
const uint32_t GM_CAM_VIEW_INVERT_Y = 0x2;
const uint32_t GM_CAM_VIEW_NO_OBSTACLES = 0x4;
const uint32_t GM_CAM_VIEW_OBSERVER = 0x8;     // the eyes stay 100 above the ground
const uint32_t GM_CAM_VIEW_NO_CLEARANCE = 0x10;
const uint32_t GM_CAM_VIEW_PERSIST = 0x20;     // goal changes are copied to the persistent values

// A view's pitch stays within 54 degrees either way; a reset view looks from this distance and
// pitch.
const float GM_CAM_VIEW_PITCH_LIMIT = 0.9424779f;
const float GM_CAM_VIEW_START_DISTANCE = 400.0f;
const float GM_CAM_VIEW_START_PITCH = 0.224f;

// +infinity: a yaw or point not set yet, an event that never happened.
const float GM_CAM_UNSET = __builtin_huge_valf();

// A point smoothed over time: where it is and the goal it last moved toward.
struct GmCamPoint {
    Vec3 current;
    Vec3 goal;
};

struct GmCamFov {
    float current;
    float goal;
};

struct GmCamView {
    int32_t m_manual;  // 0: pitch follows distance by the pitch curve; 1: the player's pitch
    float m_pitchFar;
    float m_pitchNear;
    float m_curveFar;
    float m_curveNear;
    float m_yaw;
    float m_pitch;
    float m_distance;
    float m_height;
    uint32_t m_flags;
    float m_inputYaw;
    float m_persistentAngle;
    float m_persistentPitch;
    float m_persistentDistance;
    float m_rate;
    // Seconds since the walking module's input, the player's rotation or zoom, the last world
    // click, the last selection, the last reset and the last zoom through a controller.
    float m_walkTimer;
    float m_inputTimer;
    float m_clickTimer;
    float m_selectionTimer;
    float m_resetTimer;
    float m_wheelTimer;
    float m_targetYaw;
    float m_targetPitch;
    float m_targetDistance;
    float m_zoomFar;
    float m_zoomNear;
    float m_targetHeight;
    GmCamPoint m_eye;
    GmCamPoint m_behindEye;
    GmCamPoint m_target;
    GmCamFov m_fov;
    TArray<Vec3> m_lineList{21};  // the terrain profile of the clearance
};

// Fills `view` with its start values (pitch curve, limits, goals and persistent values) and resets
// it with `fov` as field of view.
void GmCamViewInit(GmCamView* view, float fov);

// Clears free look, unsets the yaw, the persistent yaw and the smoothed points (each snaps on its
// next use), restarts the rate and the reset timer, zeroes the target height and takes `fov` as
// the field of view. Limits, goals and the other flags stay.
void GmCamViewReset(GmCamView* view, float fov);

// Target yaw += angle, wrapped into -pi..pi; with `snap` the yaw jumps there, else it is unwrapped
// toward it. A turn before the view has a target yaw (the first solve gives it one) is dropped.
void GmCamViewAddYaw(GmCamView* view, float angle, bool snap);
// Manual pitch: target pitch += angle, within +-54 degrees.
void GmCamViewAddPitch(GmCamView* view, float angle, bool snap);
// Target distance += amount, within the zoom limits.
void GmCamViewAddDistance(GmCamView* view, float amount, bool snap);
// Target yaw = the yaw of `direction`.
void GmCamViewSetYawFromDirection(GmCamView* view, const Vec2& direction);
// Target yaw = `yaw`, copied to the persistent yaw under GM_CAM_VIEW_PERSIST, and the yaw unwrapped.
void GmCamViewSetTargetYaw(GmCamView* view, float yaw);
// Sets GM_CAM_VIEW_PERSIST and takes the persistent yaw and distance as goals: a controller that
// follows the character resumes where the last one left.
void GmCamViewTakePersistent(GmCamView* view);
// Moves the yaw by 2 pi once when it lies more than pi from the target yaw, so that smoothing turns
// the short way.
void GmCamViewUnwrapYaw(GmCamView* view);
// The yaw of the view's smoothed target point seen from its smoothed eye (parts that are not
// numbers count as -infinity).
float GmCamViewGetLookYaw(const GmCamView& view);

// The pitch the curve gives `distance`: pitch near up to curve near, rising with distance^0.35 to
// pitch far at curve far.
float GmCamPitchCurve(const GmCamView& view, float distance);
