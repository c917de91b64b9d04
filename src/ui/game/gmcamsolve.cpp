// Implements gmcamsolve.h.
#include "ui/game/gmcamsolve.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/gmcammath.h"
#include "ui/game/gmcamsmooth.h"
#include "ui/game/gmcamterrain.h"

namespace {

const float SOLVE_HALF_PI = 1.57079633f;
const float DEFAULT_RATE = 6.0f;
// An eye below its target stays at most this far under it.
const float BELOW_TARGET_MAX = 60.0f;
// Nothing of the view goes lower than this: the sea-level plane is z = 0, z grows downward.
const float SEA_CEILING = -20.0f;
// An observer's eyes stay this far above the ground.
const float OBSERVER_HEIGHT = 100.0f;
// Closer than this the eye is not pulled in front of obstacles nor lifted off the terrain.
const float OBSTACLE_MIN_DISTANCE = 55.0f;
// The sight solids that block the camera's view.
const uint32_t CAMERA_SIGHT_MASK = 4;
const float EYE_RADIUS = 50.0f;
const float POINT_RATE = 10.0f;

// Fills only what is unset, in this order because the yaw and the persistent angle both copy the
// target yaw. An infinite yaw left in place would turn the eye's position into no number.
void StartYaw(GmCamView* view, const Vec2& facing) {
    if (view->m_targetYaw == GM_CAM_UNSET)
        view->m_targetYaw = std::atan2(facing.y, facing.x);
    if (view->m_yaw == GM_CAM_UNSET)
        view->m_yaw = view->m_targetYaw;
    if (view->m_persistentAngle == GM_CAM_UNSET)
        view->m_persistentAngle = view->m_targetYaw;
    ASSERT_MSG(view->m_persistentAngle != GM_CAM_UNSET, "m_persistentAngle != (float)HUGE_VAL");
}

void MoveTowardGoals(GmCamView* view, float rate, float dt) {
    // The distance is clamped first because the pitch is read from the curve at that distance. In
    // manual mode both goals stay as the player's input left them.
    if (!view->m_manual) {
        view->m_targetDistance = std::clamp(view->m_targetDistance, view->m_zoomNear, view->m_zoomFar);
        view->m_targetPitch = GmCamPitchCurve(*view, view->m_targetDistance);
    }
    view->m_yaw = MathLerpAngleClamped(view->m_yaw, view->m_targetYaw, rate, dt);
    view->m_pitch = MathLerpAngleClamped(view->m_pitch, view->m_targetPitch, rate, dt);
    view->m_distance = MathLerpClamped(view->m_distance, view->m_targetDistance, rate, dt);
    view->m_height = MathLerpClamped(view->m_height, view->m_targetHeight, rate, dt);
    if (view->m_manual && view->m_pitch < 0) {
        // This cosine equals the sine of the angle below the target. At a pitch of -0.3 it is
        // 0.2955, so the distance is cut to 60 / 0.2955 = 203. The lower bound avoids dividing by
        // zero near a level view.
        const float below = std::max(std::cos(view->m_pitch + SOLVE_HALF_PI), 0.001f);
        // The near zoom limit wins over the cut. Only the current distance is cut, not its goal,
        // so the eye can move out again when the pitch rises.
        view->m_distance = std::max(view->m_zoomNear, std::min(view->m_distance, BELOW_TARGET_MAX / below));
    }
}

float ObserverFloor(const Vec3& eye) {
    // Smaller z is higher, so min raises a low eye and leaves a high one alone. Over ground at
    // -100 the eye ends at -200 or above.
    return std::min(eye.z, MapGetAltitude({eye.x, eye.y, 0, nullptr}, 0) - OBSERVER_HEIGHT);
}

// How far the eyes must rise to stay under the sea ceiling (0 or negative).
float SeaLift(const Vec3& eye, const Vec3& behind) {
    const float eyeLift = eye.z > SEA_CEILING ? SEA_CEILING - eye.z : 0.0f;
    const float behindLift = behind.z > SEA_CEILING ? SEA_CEILING - behind.z : 0.0f;
    // Takes the larger of the two rises: an eye at 30 needs -50, and both then move by that.
    return std::min(eyeLift, behindLift);
}

Vec3 InFrontOfObstacles(const Vec3& target, const Vec3& eye) {
    const float from[3] = {target.x, target.y, target.z};
    const float to[3] = {eye.x, eye.y, eye.z};
    // Starts at 1, the eye itself; a smaller fraction puts the eye nearer to the target.
    float fraction = 1;
    Vec3 seen = eye;
    if (MapHasLineOfSight(from, to, CAMERA_SIGHT_MASK, &fraction, 0))
        MathLerp3(&seen, target, eye, fraction);
    // The lift comes last, since the ground under the pulled-in place can differ from that under
    // the wanted one.
    return GmCamLiftAboveTerrain(seen, EYE_RADIUS);
}

void AdvanceTimers(GmCamView* view, float dt) {
    // An unset timer is infinite and stays so when `dt` is added.
    for (float* timer : {&view->m_walkTimer, &view->m_inputTimer, &view->m_clickTimer, &view->m_selectionTimer,
                         &view->m_resetTimer, &view->m_wheelTimer})
        *timer += dt;
}

}  // namespace

// The order matters: the goals are blended first, the points are built from the blended values,
// then corrected for ground, sea and obstacles, and only the corrected points are smoothed.
void GmCamSolve(GmCamView* view, float dt, float rate, const Vec3& target, const Vec2& facing, float fov) {
    StartYaw(view, facing);
    // Eases from the last rate so that the camera does not lurch after a slow controller: from 0.2
    // a frame of 0.1 s gives 0.2 + 0.1 x 5.8 = 0.78.
    if (rate == DEFAULT_RATE)
        rate = view->m_rate + std::clamp(dt, 0.0f, 1.0f) * (DEFAULT_RATE - view->m_rate);
    view->m_rate = rate;
    MoveTowardGoals(view, rate, dt);

    // A target at z 500 is looked at as if it stood at -20.
    Vec3 point = {target.x, target.y, std::min(target.z + view->m_height, SEA_CEILING)};
    const float cy = std::cos(view->m_yaw), sy = std::sin(view->m_yaw);
    float eyePitch = view->m_pitch, behindPitch = view->m_pitch;
    // The look-behind eye lies on the opposite side of the target, so its terrain is tested along
    // the reversed direction and may give another pitch.
    if (!(view->m_flags & (GM_CAM_VIEW_OBSERVER | GM_CAM_VIEW_NO_CLEARANCE))) {
        eyePitch = GmCamClearancePitch(view, {cy, sy}, view->m_pitch, view->m_distance, point);
        behindPitch = GmCamClearancePitch(view, {-cy, -sy}, view->m_pitch, view->m_distance, point);
    }
    const float d = view->m_distance;
    // A positive pitch lowers z and so raises the eye above the point.
    Vec3 eye = {point.x - d * std::cos(eyePitch) * cy, point.y - d * std::cos(eyePitch) * sy,
                point.z - d * std::sin(eyePitch)};
    Vec3 behind = {point.x + d * std::cos(behindPitch) * cy, point.y + d * std::cos(behindPitch) * sy,
                   point.z - d * std::sin(behindPitch)};
    if ((view->m_flags & GM_CAM_VIEW_OBSERVER) && !(view->m_flags & GM_CAM_VIEW_NO_CLEARANCE)) {
        eye.z = ObserverFloor(eye);
        behind.z = ObserverFloor(behind);
    }
    // The target point rises with both eyes, which keeps the angle of view; lifting the eyes alone
    // would tilt it.
    const float lift = SeaLift(eye, behind);
    if (lift != 0) {
        eye.z += lift;
        behind.z += lift;
        point.z += lift;
    }
    // Runs after the sea lift so that the line is tested from the final target point. The
    // look-behind eye is not pulled in.
    if (!(view->m_flags & GM_CAM_VIEW_NO_OBSTACLES) && view->m_distance > OBSTACLE_MIN_DISTANCE)
        eye = InFrontOfObstacles(point, eye);

    // GM_CAM_UNSET as the speed means no cap. Goals 500 or more from the last are taken at once,
    // which also places the points of a new view in its first frame.
    GmCamSmoothPoint(&view->m_eye, dt, GM_CAM_UNSET, POINT_RATE, eye, true);
    GmCamSmoothPoint(&view->m_behindEye, dt, GM_CAM_UNSET, POINT_RATE, behind, true);
    GmCamSmoothPoint(&view->m_target, dt, GM_CAM_UNSET, POINT_RATE, point, true);
    GmCamSmoothFov(&view->m_fov, dt, fov);
    // Advanced last, so a controller's update sees the timers as the previous solved frame left
    // them.
    AdvanceTimers(view, dt);
}
