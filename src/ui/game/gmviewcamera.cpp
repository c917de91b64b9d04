// GmViewApplyCamera of gmviewint.h: the game camera as the view's 3D view, and the check that its
// frustum lies in the world.
#include <cmath>

#include "base/rtl/log.h"
#include "client/cinematic/cinematiccli.h"
#include "engine/gr/grtransform.h"
#include "param/param.h"
#include "ui/game/gmviewint.h"

namespace {

const float FAR_PLANE = 48000.0f;
// A frustum corner beyond this is a broken camera, not a far one.
const float FRUSTUM_LIMIT = 1000000.0f;
const uint32_t FRUSTUM_POINTS = 8;

// An invalid frustum is reported once until the camera is valid again: the camera is applied
// before every message.
bool s_invalidReported;

// The model camera takes only a positive field of view.
bool Usable(float fov) {
    return fov > 0 && std::isfinite(fov);
}

// The screen's corners on the near plane, then on the far plane.
void FrustumPoints(Vec3 points[FRUSTUM_POINTS]) {
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (uint32_t i = 0; i < FRUSTUM_POINTS; ++i)
        points[i] = GrTransformScreenToWorld(corners[i % 4][0], corners[i % 4][1], i >= 4);
}

// Every coordinate a number within the limit; a coordinate that is not a number fails too.
bool InsideLimit(const Vec3 points[FRUSTUM_POINTS]) {
    for (uint32_t i = 0; i < FRUSTUM_POINTS; ++i) {
        for (float coordinate : {points[i].x, points[i].y, points[i].z}) {
            if (!(coordinate >= -FRUSTUM_LIMIT && coordinate <= FRUSTUM_LIMIT))
                return false;
        }
    }
    return true;
}

void ReportInvalid(const Vec3& eye, const Vec3& target, float fov, const Vec3 points[FRUSTUM_POINTS]) {
    LogMsg(2, "Invalid frustum:");
    LogMsg(2, "Fov = %f", double(fov));
    LogMsg(2, "Position = %f, %f, %f", double(eye.x), double(eye.y), double(eye.z));
    LogMsg(2, "Target = %f, %f, %f", double(target.x), double(target.y), double(target.z));
    LogMsg(2, "Fov = %f", double(fov));
    for (uint32_t i = 0; i < FRUSTUM_POINTS; ++i)
        LogMsg(2, "Point %u: %f, %f, %f", i, double(points[i].x), double(points[i].y), double(points[i].z));
}

}  // namespace

void GmViewApplyCamera(uint32_t view, const Vec3& eye, const Vec3& target, float fov) {
    GmViewState* state = IGmViewGet();
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, GM_VIEW_WORLD_UP);
    // A cut-scene may give no usable field of view: the last one stands.
    if (Usable(fov))
        state->fov = fov;
    const bool diagonal = CinematicCliIsRunning() || ParamGetFlag(PARAM_FLAG_OLDFOV);
    FrameSetModelCamera(view, state->fov, FAR_PLANE, diagonal ? GR_PERSPECTIVE_DIAGONAL : GR_PERSPECTIVE_VERTICAL);
    Vec3 points[FRUSTUM_POINTS];
    FrustumPoints(points);
    if (InsideLimit(points)) {
        s_invalidReported = false;
        return;
    }
    if (!s_invalidReported)
        ReportInvalid(eye, target, state->fov, points);
    s_invalidReported = true;
    // The view stays neutral until the next application.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
}
