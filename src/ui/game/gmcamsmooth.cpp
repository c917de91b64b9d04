// Implements gmcamsmooth.h.
#include "ui/game/gmcamsmooth.h"

#include <algorithm>
#include <cmath>

namespace {

const float SMOOTH_PI = 3.14159265f;
const float SMOOTH_TWO_PI = 6.28318531f;
// Kept squared so that it compares with DistanceSq without a root.
const float JUMP_SQ = 500.0f * 500.0f;
const float SMOOTH_RATE = 10.0f;

float DistanceSq(const Vec3& a, const Vec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A point about a centre as distance, yaw and pitch.
struct Orbit {
    float distance;
    float yaw;
    float pitch;
};

// The yaw lies between -pi and pi, and a positive pitch points toward larger z.
// GmCamSmoothOrbitPoint turns the result back into a point with the same convention.
Orbit OrbitOf(const Vec3& point, const Vec3& centre) {
    const Vec3 d = {point.x - centre.x, point.y - centre.y, point.z - centre.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A point on the centre has no direction; rounding can carry the sine past 1.
    const float pitch = distance > 0 ? std::asin(std::clamp(d.z / distance, -1.0f, 1.0f)) : 0.0f;
    return {distance, std::atan2(d.y, d.x), pitch};
}

}  // namespace

void GmCamSmoothPoint(GmCamPoint* point, float dt, float maxSpeed, float rate, const Vec3& goal, bool snap) {
    // The jump is judged from the last goal, not from the current point, so a point lagging far
    // behind a steadily moving goal is still blended.
    if (snap && DistanceSq(goal, point->goal) >= JUMP_SQ) {
        point->current = goal;
        point->goal = goal;
        return;
    }
    point->goal = goal;
    Vec3 candidate;
    MathLerp3(&candidate, point->current, goal, std::clamp(rate * dt, 0.0f, 1.0f));
    Vec3 step;
    MathSub3(&step, candidate, point->current);
    // An infinite `maxSpeed` lifts the cap: the comparison below is then false, even for a `dt` of
    // 0, where the product is not a number.
    const float reach = dt * maxSpeed;
    // With `dt` 0.1 and a speed of 1000 a step of 300 is cut to 100 in the same direction.
    if (step.x * step.x + step.y * step.y + step.z * step.z > reach * reach) {
        MathNormalizeFast3(&step);
        MathScale3(&step, step, reach);
        MathAdd3(&candidate, point->current, step);
    }
    point->current = candidate;
}

void GmCamSmoothOrbitPoint(GmCamPoint* point, float dt, const Vec3& goal, const Vec3& centre) {
    // Saved before the new goal overwrites it, as the jump test needs both.
    const Vec3 lastGoal = point->goal;
    point->goal = goal;
    if (DistanceSq(goal, lastGoal) >= JUMP_SQ) {
        point->current = goal;
        return;
    }
    const Orbit from = OrbitOf(point->current, centre);
    Orbit to = OrbitOf(goal, centre);
    // Both yaws come from atan2, so one full turn is enough to correct them. From 3 to -3 the goal
    // becomes about 3.28, a turn of 0.28 instead of 6.
    if (to.yaw - from.yaw > SMOOTH_PI)
        to.yaw -= SMOOTH_TWO_PI;
    else if (to.yaw - from.yaw < -SMOOTH_PI)
        to.yaw += SMOOTH_TWO_PI;
    const float t = std::clamp(SMOOTH_RATE * dt, 0.0f, 1.0f);
    // Blending distance apart from the angles swings the point around the centre; a straight blend
    // between opposite sides would pass through it.
    const float distance = from.distance + t * (to.distance - from.distance);
    const float yaw = from.yaw + t * (to.yaw - from.yaw);
    const float pitch = from.pitch + t * (to.pitch - from.pitch);
    point->current = {centre.x + distance * std::cos(pitch) * std::cos(yaw),
                      centre.y + distance * std::cos(pitch) * std::sin(yaw), centre.z + distance * std::sin(pitch)};
}

void GmCamSmoothFov(GmCamFov* fov, float dt, float value) {
    fov->goal = value;
    // A step of 0.05 s closes half the gap; from 0.1 s on the whole gap is closed.
    fov->current += std::clamp(SMOOTH_RATE * dt, 0.0f, 1.0f) * (value - fov->current);
}
