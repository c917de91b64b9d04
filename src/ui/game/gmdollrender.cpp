// The doll's lights and its render into the frame (gmdollint.h).
#include <cmath>

#include "engine/frame/frame.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransform.h"
#include "ui/game/gmdollint.h"

namespace {

const uint32_t DOLL_LIGHT_DIRECTIONAL = 0;
const uint32_t DOLL_LIGHT_ZONE_FLAGS = 1;

// A light's colours are words whose three low bytes are the light's colour bytes.
struct GmDollLightRow {
    uint32_t mainColor;
    float mainIntensity;
    uint32_t secondColor;
    float secondIntensity;
    float turn;  // about the vertical, from the viewing direction
    float tilt;  // about the horizontal axis across it
};
const GmDollLightRow DOLL_LIGHT_ROWS[DOLL_LIGHTS] = {
    {0xFFD1A486, 0.347f, 0xFF626270, 1.0f, 0.253866f, 0.507732f},
    {0xFF7DCDFF, 0.323232f, 0, 0, 0, 0},
};
const float DOLL_LIGHT_BOOST = 1.5f;
// The alternative material mode is brighter; the lights take half.
const float DOLL_LIGHT_DIMMED = 0.5f;

// Height grows toward negative z here, so up is -z and a point 34 units up has z = -34.
const Vec3 DOLL_UP = {0, 0, -1};
const float DOLL_FAR = 250.0f;
// The whole-figure eye: 110 units out, 7 degrees up; the close-up eye: level with the point.
const float DOLL_EYE_FAR_HORIZONTAL = 109.18f;
const float DOLL_EYE_FAR_RISE = -13.405627f;
const float DOLL_EYE_NEAR = 110.0f;
const uint32_t DOLL_CLEAR_COLOR = 0xFF000000;

// Takes the word by reference because the result points into it: a copied parameter would be gone
// on return. The bytes come in memory order, so on a little-endian machine 0xFFD1A486 reads as 86,
// A4, D1.
const uint8_t* DollColorBytes(const uint32_t& word) {
    return reinterpret_cast<const uint8_t*>(&word);
}

void DollSmooth(GmDollRecord* doll, float seconds) {
    MathSmoothCd(&doll->fov, seconds);
    MathSmoothCd(&doll->yaw, seconds);
    MathSmoothCd(&doll->zoom, seconds);
    MathSmoothCd3(&doll->lookAt, seconds);
}

void DollApplyPendingView(GmDollRecord* doll) {
    if (doll->built || !ModelIsBuilt(doll->m_model) || !ModelHasTransforms(doll->m_model))
        return;
    // Latched, so a pending view is handed over once, on the first render that finds the model
    // built and with transforms.
    doll->built = 1;
    if (doll->pendingView == DOLL_VIEWS)
        return;
    const uint32_t view = doll->pendingView;
    // Emptied before the call, so that clearing it cannot erase a view the call itself stores.
    doll->pendingView = DOLL_VIEWS;
    GmDollSetView(doll, view, doll->pendingAtOnce != 0);
}

// The whole-figure view follows a model that is still growing.
void DollFollowGoal(GmDollRecord* doll) {
    // With a zoom view set, the zoom alone decides the camera goal, and the whole-figure tracking
    // below is skipped.
    if (doll->zoomView != DOLL_VIEWS) {
        GmDollUpdateZoomGoal(doll);
        return;
    }
    GmDollViewGoal goal;
    if (doll->currentView != DOLL_VIEW_WHOLE || !GmDollComputeView(doll, DOLL_VIEW_WHOLE, &goal))
        return;
    const float point[3] = {goal.point.x, goal.point.y, goal.point.z};
    // Value and target move together, so the camera keeps up with the model without smoothing lag.
    // Only the point is taken from the goal; the field of view stays as the view set it.
    for (uint32_t i = 0; i < 3; ++i)
        doll->lookAt.value[i] = doll->lookAt.target[i] = point[i];
}

// The doll turns by moving the eye around it, not by rotating the model. At yaw 0 and zoom 0 the
// eye is 109.18 units along +x from the target and 13.4 higher; at zoom 1 it is 110 units out,
// with heightOffset added to z.
Vec3 DollEye(const GmDollRecord* doll, const Vec3& target) {
    const float c = std::cos(doll->yaw.value);
    const float s = std::sin(doll->yaw.value);
    const Vec3 whole = {target.x + DOLL_EYE_FAR_HORIZONTAL * c, target.y + DOLL_EYE_FAR_HORIZONTAL * s,
                        target.z + DOLL_EYE_FAR_RISE};
    const Vec3 close = {target.x + DOLL_EYE_NEAR * c, target.y + DOLL_EYE_NEAR * s, target.z + doll->heightOffset};
    Vec3 eye;
    MathLerp3(&eye, whole, close, doll->zoom.value);
    return eye;
}

void DollLight(GmDollRecord* doll) {
    const float factor = ModelGetMaterialMode() ? DOLL_LIGHT_DIMMED : 1.0f;
    // Horizontal direction from the eye to the target, leaving out the eye's rise. Taken from the
    // yaw each frame, it keeps the lights fixed relative to the viewer while the doll turns.
    const Vec3 viewing = {-std::cos(doll->yaw.value), -std::sin(doll->yaw.value), 0};
    for (uint32_t i = 0; i < DOLL_LIGHTS; ++i) {
        const GmDollLightRow& row = DOLL_LIGHT_ROWS[i];
        // The boost applies to the main colour only: the first row gives 0.347 * 1.5 = 0.5205, or
        // 0.26025 when dimmed.
        GrLightSetColor(doll->lights[i], DollColorBytes(row.mainColor), row.mainIntensity * DOLL_LIGHT_BOOST * factor);
        GrLightSetColorSecondary(doll->lights[i], DollColorBytes(row.secondColor), row.secondIntensity * factor);
        Vec3 turned;
        MathRotateAboutAxis(&turned, viewing, DOLL_UP, row.turn);
        // Horizontal and at right angles to the turned direction, so the tilt about it changes
        // only the light's steepness.
        Vec3 across = {-turned.y, turned.x, 0};
        MathNormalize3(&across);
        Vec3 direction;
        MathRotateAboutAxis(&direction, turned, across, row.tilt);
        GrLightSetDirection(doll->lights[i], direction, 0);
    }
}

void DollAnimate(GmDollRecord* doll, float seconds) {
    doll->drawList.SetCount(0);
    float step = seconds;
    // A paused doll is still animated, with a step of 0, because that call fills the draw list.
    // The frame in which the pause runs out is frozen whole: 0.05 s left and a 0.1 s frame leave
    // -0.05, and the next frame plays normally.
    if (doll->pause > 0) {
        step = 0;
        doll->pause -= seconds;
    }
    // With all parts hidden the list stays empty, so no part of the model is drawn.
    if (doll->partMask != -1)
        ModelAnimate(doll->m_model, step, &doll->drawList, 0);
}

void DollDraw(GmDollRecord* doll) {
    const bool ring = doll->ring && doll->ring->model && GrDeviceGetDebugMode(nullptr) == 0;
    const bool ownBackground = FrameTestStyles(doll->m_frame, DOLL_STYLE_OWN_BACKGROUND);
    // Added before the count and pointer are read, since adding can change both; the ring then
    // shares the model's camera and light zone.
    if (ring && !ownBackground)
        doll->drawList.Add(doll->ring->model);
    const uint32_t count = doll->drawList.Count();
    const HGrModel* models = doll->drawList.Ptr();
    GrModelsSetFrustum(count, models);
    GrModelsSetLightZone(count, models, doll->lightZone);
    const uint32_t none = 0;
    GrDevicePushHaze(nullptr);
    GrDeviceSetHaze(nullptr, &none, 0, 0);
    GrDeviceSetHazeHeight(nullptr, 0, 0);
    for (HGrLight light : doll->lights)
        GrLightEnable(light);
    if (ownBackground) {
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &DOLL_CLEAR_COLOR);
        if (ring)
            GmDollRingDraw(doll->ring, doll->m_frame);
    } else {
        // Only depth is cleared, so what is already on screen stays visible behind the doll but
        // cannot hide it.
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &none);
    }
    GrDeviceDraw(nullptr, count, models, 0);
    for (HGrLight light : doll->lights)
        GrLightDisable(light);
    GrDevicePopHaze(nullptr);
}

}  // namespace

void GmDollLightsCreate(GmDollRecord* doll) {
    doll->lightZone = GrLightZoneCreate(DOLL_LIGHT_ZONE_FLAGS);
    for (uint32_t i = 0; i < DOLL_LIGHTS; ++i) {
        const GmDollLightRow& row = DOLL_LIGHT_ROWS[i];
        // The intensity given here lasts only until the first render, where DollLight sets it
        // again with the boost.
        doll->lights[i] = GrLightCreateInZone(doll->lightZone, DOLL_LIGHT_DIRECTIONAL, DollColorBytes(row.mainColor),
                                              row.mainIntensity);
        // The lights shine only while the doll draws.
        GrLightDisable(doll->lights[i]);
    }
}

void GmDollRender(GmDollRecord* doll, float seconds) {
    if (!doll->m_model)
        return;
    DollSmooth(doll, seconds);
    if (doll->ring)
        GmDollRingAdvance(doll->ring, seconds);
    // Both view steps come after the smoothing and before the look-at point is read, so a camera
    // placed at once shows in this same frame.
    DollApplyPendingView(doll);
    DollFollowGoal(doll);

    const Vec3 target = {doll->lookAt.value[0], doll->lookAt.value[1], doll->lookAt.value[2]};
    const Vec3 eye = DollEye(doll, target);
    DollLight(doll);

    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, DOLL_UP);
    FrameSetModelCamera(doll->m_frame, doll->fov.value, DOLL_FAR, GR_PERSPECTIVE_DIAGONAL);
    Vec3 ray = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    MathNormalize3(&ray);
    ModelViewPush();
    ModelViewSet(eye.x, eye.y, eye.z, ray.x, ray.y, ray.z);
    DollAnimate(doll, seconds);
    ModelViewPop();

    DollDraw(doll);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}
