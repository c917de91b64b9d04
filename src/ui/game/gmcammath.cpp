// Implements gmcammath.h.
#include "ui/game/gmcammath.h"

#include <algorithm>
#include <cmath>

namespace {

const float MATH_PI = 3.14159265f;
const float MATH_TWO_PI = 6.28318531f;

float BlendFactor(float rate, float dt) {
    return std::clamp(rate * dt, 0.0f, 1.0f);
}

}  // namespace

float MathWrapAngle(float angle) {
    // The remainder keeps its sign and lies within one turn, so the single correction below is
    // enough: 3.5 pi becomes 1.5 pi, then -0.5 pi.
    if (angle < -3 * MATH_PI || angle > 3 * MATH_PI)
        angle = std::fmod(angle, MATH_TWO_PI);
    if (angle > MATH_PI)
        angle -= MATH_TWO_PI;
    else if (angle < -MATH_PI)
        angle += MATH_TWO_PI;
    return angle;
}

float MathLerpClamped(float from, float to, float rate, float dt) {
    return from + BlendFactor(rate, dt) * (to - from);
}

float MathLerpAngleClamped(float from, float to, float rate, float dt, float* step) {
    from = MathWrapAngle(from);
    to = MathWrapAngle(to);
    // From 170 to -170 degrees with a factor of 0.5, the goal is raised to 190, the change is 10
    // and the result 180, instead of a swing back through 0.
    if (std::fabs(from - to) > MATH_PI) {
        if (from < to)
            from += MATH_TWO_PI;
        else
            to += MATH_TWO_PI;
    }
    const float change = BlendFactor(rate, dt) * (to - from);
    if (step)
        *step = change;
    return from + change;
}

Vec3 MathReplaceNan3(const Vec3& v, float value) {
    return {std::isnan(v.x) ? value : v.x, std::isnan(v.y) ? value : v.y, std::isnan(v.z) ? value : v.z};
}
