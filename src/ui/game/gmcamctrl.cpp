// The operations the camera controllers share (gmcamint.h): standard rotation and zoom, steering,
// and the controlled character's heading as the follow cameras read it.
#include <algorithm>
#include <cmath>

#include "client/char/cli/chcliapi.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmcammath.h"

namespace {

const float ZOOM_PER_DRAG = 750.0f;
const float ZOOM_PER_STEP = 93.75f;
// A zoom drag closes in more slowly near the character: full speed from 400, a fifth at 100.
const float ZOOM_SLOW_FROM = 25.0f;
const float ZOOM_SLOW_SPAN = 375.0f;
const float ZOOM_SLOW_MIN = 0.2f;
const float ONE_DEGREE = 0.017453292f;

float HeadingYaw() {
    Vec2 heading;
    CharCliGetControlledFacing(&heading);
    return std::atan2(heading.y, heading.x);
}

}  // namespace

void GmCamController::OnInput(GmCamView* view, uint32_t flags, float a, float b) {
    GmCamInputStandard(view, flags, a, b);
}

void GmCamController::OnZoomStep(GmCamView* view, int32_t steps) {
    GmCamZoomStepStandard(view, steps);
}

void GmCamInputStandard(GmCamView* view, uint32_t flags, float a, float b) {
    const float turn = GM_CAM_TURN_PER_DRAG * IGmCamGlobals()->rotateSpeed;
    if (flags & GM_CAM_INPUT_ROTATE) {
        if (a != 0)
            GmCamViewAddYaw(view, a * turn, true);
        if (b != 0)
            GmCamViewAddPitch(view, b * turn, true);
        return;
    }
    if (!(flags & GM_CAM_INPUT_ZOOM) || b == 0)
        return;
    const float scale =
        b < 0 ? 1.0f : std::clamp((view->m_targetDistance - ZOOM_SLOW_FROM) / ZOOM_SLOW_SPAN, ZOOM_SLOW_MIN, 1.0f);
    GmCamViewAddDistance(view, -b * ZOOM_PER_DRAG * scale, true);
    view->m_wheelTimer = 0;
}

void GmCamZoomStepStandard(GmCamView* view, int32_t steps) {
    if (!steps)
        return;
    GmCamViewAddDistance(view, -float(steps) * ZOOM_PER_STEP, true);
    view->m_wheelTimer = 0;
}

void GmCamInputSteering(GmCamView* view, uint32_t flags, float a, float b, bool noteYaw) {
    if (view->m_flags & GM_CAM_VIEW_FREE_LOOK) {
        GmCamInputStandard(view, flags, a, b);
        return;
    }
    if (noteYaw)
        view->m_inputYaw = view->m_targetYaw;
    GmCamInputStandard(view, flags, a, b);
    GmCamHeadAlongYaw(*view);
}

void GmCamHeadAlongYaw(const GmCamView& view) {
    // Before its first solve the view has no yaw, and infinity has no direction.
    if (view.m_targetYaw == GM_CAM_UNSET)
        return;
    const Vec2 heading = {std::cos(view.m_targetYaw), std::sin(view.m_targetYaw)};
    CharCliSetFacing(&heading);
}

bool GmCamWalkIsLatest(const GmCamView& view) {
    return view.m_inputTimer > view.m_walkTimer && view.m_clickTimer > view.m_walkTimer;
}

bool GmCamHeadingAligned(const GmCamView& view) {
    return std::fabs(MathWrapAngle(view.m_targetYaw - HeadingYaw())) <= ONE_DEGREE;
}
