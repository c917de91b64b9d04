// The camera's frame of gmcam.h: the shakes, the controller's update, the picture handed out and
// the fading of the controlled character when the camera comes close.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chclicamera.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcamint.h"

namespace {

// Gamepad rotation rates are turned into mouse drags of this many units a second.
const float RATE_TO_DRAG = 1600.0f;
// The controlled character fades from fully seen at 65 to gone at 55 from the camera.
const float FADE_FAR_SQ = 65.0f * 65.0f;
const float FADE_NEAR = 55.0f;
const float FADE_NEAR_SQ = FADE_NEAR * FADE_NEAR;
const float FADE_SPAN = 10.0f;
const uint32_t ALPHA_OPAQUE = 255;

Vec3 RandomOffset(float amplitude) {
    const float x = (RandomFloat() - 0.5f) * amplitude;
    const float y = (RandomFloat() - 0.5f) * amplitude;
    const float z = (RandomFloat() - 0.5f) * amplitude;
    return {x, y, z};
}

void DrawShakePoint(GmCamera* camera) {
    camera->m_shakePoints[0] = camera->m_shakePoints[1];
    camera->m_shakePoints[1] = camera->m_shakePoints[2];
    camera->m_shakePoints[2] = RandomOffset(camera->m_smoothAmplitude);
}

void AdvanceShake(GmCamera* camera, float dt) {
    if (camera->m_shakeTime != 0) {
        camera->m_shakeTime = std::max(0.0f, camera->m_shakeTime - dt);
        if (camera->m_shakePeriod != 0) {
            camera->m_shakePhase += dt / camera->m_smoothPeriod;
            // Three points are all the curve holds: a period far shorter than the frame (the game
            // server's value) renews them all at most, never loops on.
            for (uint32_t drawn = 0; camera->m_shakePhase >= 1; ++drawn) {
                if (drawn == 3) {
                    camera->m_shakePhase = std::isfinite(camera->m_shakePhase) ? std::fmod(camera->m_shakePhase, 1.0f) : 0;
                    break;
                }
                DrawShakePoint(camera);
                camera->m_shakePhase -= 1;
            }
        }
    }
    if (camera->m_shakeTime == 0 && camera->m_shakePeriod != 0) {
        camera->m_smoothPeriod = 0;
        camera->m_smoothAmplitude = 0;
        camera->m_shakePhase = 0;
        for (Vec3& point : camera->m_shakePoints)
            point = {0, 0, 0};
        camera->m_shakePeriod = 0;
    }
}

// The picture handed out: a view straight up or down is never given, the last good one instead.
void Output(GmCamera* camera, bool lookBehind, Vec3* eye, Vec3* target, float* fov) {
    const GmCamView& view = camera->m_view;
    *eye = lookBehind && camera->m_lookBehind ? view.m_behindEye.current : view.m_eye.current;
    *target = view.m_target.current;
    *fov = view.m_fov.current;
    ASSERT_MSG(*fov != 0.0f, "*fov != 0.0f");
    if (camera->m_shakeTime != 0) {
        Vec3 offset;
        if (camera->m_shakePeriod != 0)
            MathSplinePoint3(camera->m_shakePhase, camera->m_shakePoints[0], camera->m_shakePoints[1],
                             camera->m_shakePoints[2], &offset);
        else
            offset = RandomOffset(camera->m_jitter);
        MathAdd3(eye, *eye, offset);
        MathAdd3(target, *target, offset);
    }
    if (target->x != eye->x || target->y != eye->y) {
        camera->m_outputEye = *eye;
        camera->m_outputTarget = *target;
    } else {
        *eye = camera->m_outputEye;
        *target = camera->m_outputTarget;
    }
}

bool HasOverheadEffect(const GmCamera& camera) {
    for (GmCamEffect* effect = camera.m_effects.Head(); effect; effect = camera.m_effects.Next(effect)) {
        if (effect->m_skill == GM_CAM_SKILL_OVERHEAD)
            return true;
    }
    return false;
}

uint32_t FadeAlpha(float distanceSq) {
    if (distanceSq >= FADE_FAR_SQ)
        return ALPHA_OPAQUE;
    if (distanceSq <= FADE_NEAR_SQ)
        return 0;
    // The square root is approximate: just past 55 it may come out below.
    const int alpha = MathRoundToInt((MathSqrt(distanceSq) - FADE_NEAR) / FADE_SPAN * float(ALPHA_OPAQUE));
    return uint32_t(std::clamp(alpha, 0, int(ALPHA_OPAQUE)));
}

// The controlled character fades out as the camera comes into it.
void Fade(GmCamera* camera, const Vec3& eye, const Vec3& target) {
    // Looking from above, the camera never comes into the character.
    if (HasOverheadEffect(*camera))
        return;
    const float dx = eye.x - target.x, dy = eye.y - target.y, dz = eye.z - target.z;
    float distanceSq = dx * dx + dy * dy + dz * dz;
    if (std::isnan(distanceSq))
        distanceSq = GM_CAM_UNSET;
    const AgentId candidate = distanceSq < FADE_FAR_SQ ? AvGetControlledAgent() : 0;
    const uint32_t alpha = FadeAlpha(distanceSq);
    if (candidate == camera->m_fadedAgent && alpha == camera->m_fadedAlpha)
        return;
    const AgentId faded = camera->m_fadedAgent;
    if (faded && faded != candidate && AvValidate(faded)) {
        AvAgentSetAlpha(faded, ALPHA_OPAQUE);
        CharCliSetControlledFaded(0);
    }
    if (AvValidate(candidate)) {
        AvAgentSetAlpha(candidate, alpha);
        CharCliSetControlledFaded(alpha == 0 ? 1 : 0);
    }
    camera->m_fadedAgent = candidate;
    camera->m_fadedAlpha = alpha;
}

}  // namespace

void GmCamUpdate(float dt, Vec3* eye, Vec3* target, float* fov) {
    GmCamera* camera = IGmCamGet();
    AdvanceShake(camera, dt);
    if (!camera->m_controller)
        return;
    GmCamView* view = &camera->m_view;
    if (camera->m_rotateRate.x != 0 || camera->m_rotateRate.y != 0) {
        camera->m_controller->OnInput(view, GM_CAM_INPUT_ROTATE, camera->m_rotateRate.x * dt * RATE_TO_DRAG,
                                      camera->m_rotateRate.y * dt * RATE_TO_DRAG);
        view->m_inputTimer = 0;
    }
    // The cut-scene camera may replace itself during its update.
    if (!camera->m_controller->Update(view, dt, camera->m_agent))
        return;
    Output(camera, true, eye, target, fov);
    Fade(camera, *eye, *target);
}

void GmCamGetPosition(Vec3* eye, Vec3* target, float* fov) {
    ASSERT_MSG(eye, "position");
    ASSERT_MSG(target, "target");
    ASSERT_MSG(fov, "fov");
    *eye = {0, 0, 0};
    *target = {0, 0, 0};
    *fov = 0;
    Output(IGmCamGet(), true, eye, target, fov);
}

void GmCamGetViewDirection(Vec3* direction, uint32_t lookBehind) {
    Vec3 eye, target;
    float fov;
    Output(IGmCamGet(), lookBehind != 0, &eye, &target, &fov);
    MathSub3(direction, target, eye);
}

void GmCamShake(float amplitude, float seconds) {
    GmCamera* camera = IGmCamGet();
    camera->m_jitter = amplitude;
    camera->m_shakeTime = seconds;
}

void GmCamShakeSmooth(float amplitude, float period, float seconds) {
    GmCamera* camera = IGmCamGet();
    camera->m_smoothAmplitude = amplitude;
    camera->m_smoothPeriod = period;
    camera->m_shakePhase = 0;
    for (Vec3& point : camera->m_shakePoints)
        point = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        DrawShakePoint(camera);
    camera->m_jitter = 0;
    camera->m_shakeTime = seconds;
    camera->m_shakePeriod = period;
}
