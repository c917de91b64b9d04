// Implements avmanager.h: picking the agent under the mouse, with the hover upkeep.
#include "client/agentview/avmanagerint.h"

#include <cmath>

#include "engine/gr/grtransform.h"
#include "engine/map/mapquery.h"

namespace {

// Turns a screen point into a world ray that ends at the terrain, scores the visible views of a
// matching kind against it and returns the best one. One loop over the manager's table makes two
// kinds of test: the view's own hit test and, until that has produced a hit, a test of the models
// it put in the render collection. A hit of the first kind beats a model hit. The same loop
// rebuilds the hovered list, so DropStaleHovers has to run before it: UpdateHover trusts a hover
// flag that is still set.
const float AV_PICK_LENGTH = 5000.0f;
const float AV_PICK_MIN_DISTANCE = 500.0f;  // without a controlled agent
// With the controlled agent 1000 units from the ray's origin, a view must score above 900 to be
// hit, which keeps out views between the camera and that agent.
const float AV_PICK_CONTROLLED_SHARE = 0.9f;
const float AV_PICK_BIAS_WEIGHT = 200.0f;
const float AV_MODEL_PICK_MIN_SCORE = 20.0f;
// A hovered view keeps the hover within a wider slack than one needs to start it.
const float AV_HOVER_KEEP_SLACK = 0.125f;
const float AV_HOVER_START_SLACK = 0.025f;

struct AvRay {
    Vec3 origin;
    Vec3 direction;
    float length;
};

AvRay PickRay(float x, float y) {
    AvRay ray;
    ray.origin = GrTransformScreenToWorld(x, y, 0);
    Vec3 farPoint = GrTransformScreenToWorld(x, y, 1);
    Vec3 d = {farPoint.x - ray.origin.x, farPoint.y - ray.origin.y, farPoint.z - ray.origin.z};
    float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Coinciding near and far points give a zero direction here instead of a division by zero.
    float k = lengthSq > 0 ? 1.0f / std::sqrt(lengthSq) : 0.0f;
    ray.direction = {d.x * k, d.y * k, d.z * k};
    ray.length = AV_PICK_LENGTH;
    // The length goes in as the 5000 limit and is passed by address so that the terrain hit can
    // replace it; all later tests and score caps use the result.
    MapIntersectTerrain(ray.origin, ray.direction, &ray.length);
    return ray;
}

float MinimumDistance(const Vec3& nearPoint) {
    CAgentView* controlled = ManagerFindAgent(ManagerGetControlledAgent());
    if (!controlled)
        return AV_PICK_MIN_DISTANCE;
    float dx = controlled->m_position.x - nearPoint.x;
    float dy = controlled->m_position.y - nearPoint.y;
    float dz = controlled->m_position.z - nearPoint.z;
    return AV_PICK_CONTROLLED_SHARE * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The first pass: hovered views that no longer qualify lose the flag; the list is rebuilt after.
void DropStaleHovers(AvManager& manager, uint32_t mask, const AvRay& ray) {
    bool active = ManagerIsActive();
    for (CAgentView* view : manager.hovered) {
        // MatchKind needs somewhere to write the bias; this pass does not use it.
        float bias;
        bool keep = IManagerIsVisible(view) && view->MatchKind(mask, &bias) && active &&
                    view->HitCylinderNear(ray.origin, ray.direction, ray.length, AV_HOVER_KEEP_SLACK);
        if (!keep)
            view->SetFlag(VIEW_FLAG_HOVERED, false);
    }
    // UpdateHover adds the views that kept their flag again, so entries left here would appear
    // twice.
    manager.hovered.SetCount(0);
}

void UpdateHover(AvManager& manager, CAgentView* view, const AvRay& ray) {
    // A flag still set means the view has just passed the wider keep slack, so the narrower start
    // slack is not asked of it.
    if (view->m_flags & VIEW_FLAG_HOVERED) {
        manager.hovered.Add(view);
        return;
    }
    if (view->HitCylinderNear(ray.origin, ray.direction, ray.length, AV_HOVER_START_SLACK)) {
        view->SetFlag(VIEW_FLAG_HOVERED, true);
        manager.hovered.Add(view);
    }
}

// The best score of the view's models from the last render collection, or +infinity.
float PickModels(const AvManager& manager, CAgentView* view, const AvRay& ray) {
    float best = INFINITY;
    for (uint32_t i = 0; i < view->m_renderCount; ++i) {
        uint32_t index = uint32_t(view->m_renderFirst) + i;
        // The stored range may reach past the current collection; the rest of it is then skipped.
        if (index >= manager.renderModels.Count())
            break;
        float distance = ray.length;
        if (view->PickModel(manager.renderModels[index], ray.origin, ray.direction, &distance))
            best = std::min(best, distance);
    }
    return best;
}

}  // namespace

CAgentView* ManagerPickAgent(uint32_t mask, float x, float y) {
    AvManager& manager = IAvManager();
    AvRay ray = PickRay(x, y);
    float minimum = MinimumDistance(ray.origin);
    DropStaleHovers(manager, mask, ray);
    bool active = ManagerIsActive();

    CAgentView* hit = nullptr;
    float hitBest = ray.length;
    CAgentView* modelHit = nullptr;
    float modelBest = ray.length;
    for (CAgentView* view : manager.table) {
        float bias;
        if (!view || !IManagerIsVisible(view) || !view->MatchKind(mask, &bias))
            continue;
        if (active)
            UpdateHover(manager, view, ray);
        float distance = hitBest;
        if (view->HitTest(ray.origin, ray.direction, &distance)) {
            // The bias works as extra distance: bias 1 at 300 units scores 500. The cap lets a
            // biased hit near the ray's end still count: on a ray of 1000, bias 1 at 900 gives
            // 1000 instead of 1100 and passes the test below while nothing better is found.
            float score = std::min(bias * AV_PICK_BIAS_WEIGHT + distance, ray.length);
            // On equal scores the later view in the table wins.
            if (score > minimum && score <= hitBest) {
                hit = view;
                hitBest = score;
            }
        }
        // A hit outranks models whatever their score, so testing them further would be wasted
        // work.
        if (hit)
            continue;
        float modelDistance = PickModels(manager, view, ray);
        if (modelDistance == INFINITY)
            continue;
        float score = std::min(bias * AV_PICK_BIAS_WEIGHT + modelDistance, ray.length);
        if (score > AV_MODEL_PICK_MIN_SCORE && score <= modelBest) {
            modelHit = view;
            modelBest = score;
        }
    }
    return hit ? hit : modelHit;
}
