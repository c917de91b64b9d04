// The doll's named camera views and its zoom (gmdollint.h).
#include <cmath>
#include <limits>

#include "ui/game/gmdollint.h"

namespace {

const float DOLL_TWO_PI = 6.2831853f;
// The camera stands 110 units from the look-at point.
const float DOLL_EYE_DISTANCE = 110.0f;
// The kind of model radius that frames a whole figure.
const uint32_t DOLL_RADIUS_KIND = 2;
// The whole-figure field of view of a model without a radius uses 70% of its height.
const float WHOLE_FIGURE_HEIGHT_SHARE = 0.7f;
// Where the zoom starts from: the look-at height of fitted dolls, respectively of others.
const float DOLL_ZOOM_BASE_FITTED = 34.0f;
const float DOLL_ZOOM_BASE = 40.12f;

const float DOLL_FOV_FROM_SIZE = std::numeric_limits<float>::infinity();

struct GmDollViewRow {
    uint32_t key;  // action point of the model the view looks at
    float zOffset;
    float fov;
    float heightOffset;
    bool yaw;  // the action point's direction turns the model toward the camera
};

const GmDollViewRow DOLL_VIEW_ROWS[DOLL_VIEWS] = {
    {0x8EBF, 8.7f, 0.22f, 0, false},     {0x8EBF, -13.5f, 0.51f, 0, true},
    {0x9A20, -9.5f, 0.53f, 0, false},    {0x9A20, 0.1f, DOLL_FOV_FROM_SIZE, 0, false},
    {0x9A20, 0, 0.09f, 0, false},        {0x9A20, 0.1f, 0.18f, -27.7f, false},
    {0x2483CC, 34, 0.907571f, 0, false}, {0x5F19EA9B, 3.7f, 0.42f, 0, false},
    {0x0932B878, 3.7f, 0.42f, 0, false}, {0x8EBF, 0, 0.33f, 0, false},
    {0x8EBF, -20, 0.5f, 0, false},       {0x9A20, 0, 0.22f, 0, false},
    {0x0932A411, 12, 0.4f, 0, false},    {0x0932B878, 0, 0.25f, 0, false},
};

// Of target, target - 2 pi and target + 2 pi, the one nearest `value`, so that the model turns the
// short way.
float DollNearestTurn(float target, float value) {
    float best = target;
    for (float candidate : {target - DOLL_TWO_PI, target + DOLL_TWO_PI}) {
        if (std::fabs(candidate - value) < std::fabs(best - value))
            best = candidate;
    }
    return best;
}

void DollSetAtOnce(MathSmoothCdRecord* record, float value) {
    record->value = value;
    record->target = value;
}

void DollSetLookAt(GmDollRecord* doll, const Vec3& point, bool atOnce) {
    const float p[3] = {point.x, point.y, point.z};
    for (uint32_t i = 0; i < 3; ++i) {
        doll->lookAt.target[i] = p[i];
        if (atOnce)
            doll->lookAt.value[i] = p[i];
    }
}

}  // namespace

bool GmDollComputeView(GmDollRecord* doll, uint32_t view, GmDollViewGoal* goal) {
    if (!doll->m_model || !ModelIsBuilt(doll->m_model))
        return false;
    if (!ModelHasTransforms(doll->m_model)) {
        doll->drawList.SetCount(0);
        ModelAnimate(doll->m_model, 0, &doll->drawList, 0);
    }
    const GmDollViewRow& row = DOLL_VIEW_ROWS[view];
    float centre[3] = {0, 0, 0};
    float radius = 0;
    const bool hasRadius = ModelGetRadius(doll->m_model, DOLL_RADIUS_KIND, centre, &radius);
    Vec3 position = {0, 0, 0};
    Vec3 forward = {0, 1, 0};
    if (!hasRadius || row.yaw) {
        TArray<GrVec3> positions;
        TArray<GrVec3> forwards;
        ModelFindActionPoints(doll->m_model, row.key, &positions, &forwards);
        if (positions.Count())
            position = positions[0];
        if (forwards.Count())
            forward = forwards[0];
    }
    goal->point =
        hasRadius ? Vec3{centre[0], centre[1], centre[2]} : Vec3{position.x, position.y, position.z - row.zOffset};
    goal->hasYaw = row.yaw;
    if (row.yaw) {
        doll->yaw.value = std::fmod(doll->yaw.value, DOLL_TWO_PI);
        goal->yaw = DollNearestTurn(std::atan2(-forward.y, -forward.x), doll->yaw.value);
    }
    goal->fov = row.fov;
    if (std::isinf(row.fov)) {
        const float scale = ModelGetScale(doll->m_model);
        float extent = scale * radius;
        if (!hasRadius) {
            float cylinderRadius = 0, top = 0, bottom = 0;
            ModelGetBoundingCylinder(doll->m_model, 0, &cylinderRadius, &top, &bottom);
            extent = WHOLE_FIGURE_HEIGHT_SHARE * std::fabs(-scale * top - position.z);
        }
        goal->fov = std::fmax(2 * std::atan2(extent, DOLL_EYE_DISTANCE), DOLL_FOV_MIN);
    }
    doll->heightOffset = row.heightOffset;
    return true;
}

void GmDollSetView(GmDollRecord* doll, uint32_t view, bool atOnce) {
    GmDollViewGoal goal;
    if (!GmDollComputeView(doll, view, &goal)) {
        doll->pendingView = view;
        doll->pendingAtOnce = atOnce;
        return;
    }
    if (doll->preview)
        goal.fov = DOLL_FOV_MIN;
    doll->currentView = view;
    float zoom;
    const bool zooming = doll->zoomView != DOLL_VIEWS;
    if (view == DOLL_VIEW_STANDARD && zooming && view != doll->zoomView) {
        // The standard view keeps the zoom the player chose, unless it is all the way in.
        if (doll->zoom.target > 0.9f)
            doll->zoom.target = 0;
        zoom = doll->zoom.target;
    } else {
        zoom = view == doll->zoomView ? 1.0f : 0.0f;
        DollSetLookAt(doll, goal.point, false);
        doll->fov.target = goal.fov;
        doll->zoom.target = zoom;
        if (goal.hasYaw)
            doll->yaw.target = goal.yaw;
    }
    if (!atOnce)
        return;
    DollSetLookAt(doll, Vec3{doll->lookAt.target[0], doll->lookAt.target[1], doll->lookAt.target[2]}, true);
    doll->fov.value = doll->fov.target;
    doll->yaw.value = doll->yaw.target;
    doll->zoom.value = zoom;
}

void GmDollZoom(GmDollRecord* doll, float amount) {
    const float zoom = std::fmin(std::fmax(doll->zoom.value + 2 * amount, 0.0f), 1.0f);
    DollSetAtOnce(&doll->zoom, zoom);
    GmDollUpdateZoomGoal(doll);
}

void GmDollUpdateZoomGoal(GmDollRecord* doll) {
    GmDollViewGoal goal = {
        {doll->lookAt.target[0], doll->lookAt.target[1], doll->lookAt.target[2]}, doll->fov.target, false, 0};
    if (doll->zoomView != DOLL_VIEWS)
        GmDollComputeView(doll, doll->zoomView, &goal);
    const float base = FrameTestStyles(doll->m_frame, DOLL_STYLE_FIT_HEIGHT) ? DOLL_ZOOM_BASE_FITTED : DOLL_ZOOM_BASE;
    const float zoom = doll->zoom.value;
    DollSetLookAt(doll, Vec3{zoom * goal.point.x, zoom * goal.point.y, -base + zoom * (goal.point.z + base)}, true);
    DollSetAtOnce(&doll->fov, (goal.fov - DOLL_FOV_STANDARD) * zoom + DOLL_FOV_STANDARD);
}
