// Implements gmcamview.h.
#include "ui/game/gmcamview.h"

#include <algorithm>
#include <cmath>

#include "ui/game/gmcammath.h"

namespace {

// Holds the camera's goals and the current values that trail them: turning, pitching and zooming
// move a goal, and `snap` moves the current value along with it. Yaw is circular, so a turn wraps
// its goal and then shifts the current yaw by a full turn where the two lie too far apart.
// Infinity marks a yaw that is not set yet, which adding a turn and unwrapping both test for
// first. While the persist flag is set, goal changes are also recorded in separate values that can
// be taken up again later.
const float VIEW_PI = 3.14159265f;
const float VIEW_TWO_PI = 6.28318531f;
const float ZOOM_NEAR = 25.0f;
const float ZOOM_FAR = 900.0f;
const float CURVE_EXPONENT = 0.35f;

const GmCamPoint UNSET_POINT = {{GM_CAM_UNSET, GM_CAM_UNSET, GM_CAM_UNSET}, {GM_CAM_UNSET, GM_CAM_UNSET, GM_CAM_UNSET}};

bool Persists(const GmCamView& view) {
    return (view.m_flags & GM_CAM_VIEW_PERSIST) != 0;
}

}  // namespace

void GmCamViewInit(GmCamView* view, float fov) {
    view->m_manual = 1;
    // The curve runs from 30 degrees down at the far end to 22.5 degrees up at the near end.
    view->m_pitchFar = VIEW_PI / 6;
    view->m_pitchNear = -VIEW_PI / 8;
    view->m_curveFar = ZOOM_FAR;
    view->m_curveNear = ZOOM_NEAR;
    view->m_pitch = 0;
    view->m_distance = GM_CAM_VIEW_START_DISTANCE;
    view->m_height = 0;
    view->m_flags = 0;
    view->m_inputYaw = 0;
    view->m_persistentPitch = GM_CAM_VIEW_START_PITCH;
    view->m_persistentDistance = GM_CAM_VIEW_START_DISTANCE;
    view->m_walkTimer = GM_CAM_UNSET;
    view->m_inputTimer = GM_CAM_UNSET;
    view->m_clickTimer = GM_CAM_UNSET;
    view->m_selectionTimer = GM_CAM_UNSET;
    view->m_wheelTimer = GM_CAM_UNSET;
    view->m_targetYaw = GM_CAM_UNSET;
    view->m_targetPitch = GM_CAM_VIEW_START_PITCH;
    view->m_targetDistance = GM_CAM_VIEW_START_DISTANCE;
    view->m_zoomFar = ZOOM_FAR;
    view->m_zoomNear = ZOOM_NEAR;
    view->m_lineList.SetCount(0);
    // The reset has to follow the assignment of the flags, since it clears one bit of them and
    // keeps the rest. It also supplies what is not set above, such as the yaw, the rate and the
    // smoothed points.
    GmCamViewReset(view, fov);
}

void GmCamViewReset(GmCamView* view, float fov) {
    view->m_flags &= ~GM_CAM_VIEW_FREE_LOOK;
    view->m_yaw = GM_CAM_UNSET;
    view->m_persistentAngle = GM_CAM_UNSET;
    view->m_rate = 6.0f;
    view->m_resetTimer = 0;
    view->m_targetHeight = 0;
    view->m_fov = {fov, fov};
    view->m_eye = UNSET_POINT;
    view->m_behindEye = UNSET_POINT;
    view->m_target = UNSET_POINT;
}

void GmCamViewAddYaw(GmCamView* view, float angle, bool snap) {
    // Infinity plus a turn is no angle: the yaw would become NaN for good.
    if (view->m_targetYaw == GM_CAM_UNSET)
        return;
    view->m_targetYaw = view->m_targetYaw + angle;
    // One correction is enough for turns of up to 2 pi: a goal of 3.0 turned by 0.5 gives 3.5,
    // which becomes about -2.78.
    if (view->m_targetYaw > VIEW_PI)
        view->m_targetYaw -= VIEW_TWO_PI;
    else if (view->m_targetYaw < -VIEW_PI)
        view->m_targetYaw += VIEW_TWO_PI;
    if (Persists(*view))
        view->m_persistentAngle = view->m_targetYaw;
    if (snap)
        view->m_yaw = view->m_targetYaw;
    else
        GmCamViewUnwrapYaw(view);
}

void GmCamViewAddPitch(GmCamView* view, float angle, bool snap) {
    view->m_manual = 1;
    view->m_targetPitch = std::clamp(view->m_targetPitch + angle, -GM_CAM_VIEW_PITCH_LIMIT, GM_CAM_VIEW_PITCH_LIMIT);
    if (Persists(*view))
        view->m_persistentPitch = view->m_targetPitch;
    if (snap)
        view->m_pitch = view->m_targetPitch;
}

void GmCamViewAddDistance(GmCamView* view, float amount, bool snap) {
    // The near limit must not exceed the far one, or std::clamp is undefined. With the start
    // limits, 400 plus 600 stops at 900.
    view->m_targetDistance = std::clamp(view->m_targetDistance + amount, view->m_zoomNear, view->m_zoomFar);
    if (Persists(*view))
        view->m_persistentDistance = view->m_targetDistance;
    if (snap)
        view->m_distance = view->m_targetDistance;
}

void GmCamViewSetYawFromDirection(GmCamView* view, const Vec2& direction) {
    GmCamViewSetTargetYaw(view, std::atan2(direction.y, direction.x));
}

void GmCamViewSetTargetYaw(GmCamView* view, float yaw) {
    view->m_targetYaw = yaw;
    if (Persists(*view))
        view->m_persistentAngle = yaw;
    GmCamViewUnwrapYaw(view);
}

void GmCamViewTakePersistent(GmCamView* view) {
    view->m_flags |= GM_CAM_VIEW_PERSIST;
    view->m_targetYaw = view->m_persistentAngle;
    view->m_targetDistance = view->m_persistentDistance;
    GmCamViewUnwrapYaw(view);
}

// Only the current yaw moves, never the goal. With a yaw of 3.0 and a goal of -3.0 the difference
// is 6.0, so the yaw becomes about -3.28 and has 0.28 left to turn instead of 6.0.
void GmCamViewUnwrapYaw(GmCamView* view) {
    if (view->m_yaw == GM_CAM_UNSET)
        return;
    const float difference = view->m_yaw - view->m_targetYaw;
    if (difference > VIEW_PI)
        view->m_yaw -= VIEW_TWO_PI;
    else if (difference < -VIEW_PI)
        view->m_yaw += VIEW_TWO_PI;
}

float GmCamViewGetLookYaw(const GmCamView& view) {
    const Vec3& eye = view.m_eye.current;
    const Vec3& target = view.m_target.current;
    // While both points are unset, infinity minus infinity is NaN, which would otherwise pass
    // through atan2 into the result.
    const Vec3 look = MathReplaceNan3({target.x - eye.x, target.y - eye.y, target.z - eye.z}, -GM_CAM_UNSET);
    return std::atan2(look.y, look.x);
}

float GmCamPitchCurve(const GmCamView& view, float distance) {
    // Up to the near distance the curve is flat; a negative base would make its power NaN.
    const float base = std::pow(std::max(distance + 1 - view.m_curveNear, 0.0f), CURVE_EXPONENT);
    float k = 0;
    // Adding 1 to the distance makes the base exactly 1 at the near end, so k starts at 0. With
    // the start values a distance of 400 gives about 7.97 against an end of 10.71, so k is 0.72
    // and the pitch 0.26. Testing against the end first also avoids dividing by zero when near and
    // far are equal.
    if (base > 1) {
        const float end = std::pow(view.m_curveFar + 1 - view.m_curveNear, CURVE_EXPONENT);
        k = base >= end ? 1.0f : (base - 1) / (end - 1);
    }
    return view.m_pitchNear + (view.m_pitchFar - view.m_pitchNear) * k;
}
