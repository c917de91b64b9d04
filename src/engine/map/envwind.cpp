// The environment's wind: the blended direction, gusting toward a slowly turning direction, handed
// to the models as the wind their cloth and particle clouds feel.
#include <cmath>

#include "engine/map/envint.h"
#include "engine/model/model.h"

namespace {

// Scales `v` to unit length; a zero vector stays zero.
Vec3 Unit(Vec3 v) {
    if (v.x * v.x + v.y * v.y + v.z * v.z > 0)
        MathNormalizeFast3(&v);
    return v;
}

bool SameWind(const EnvRecord& a, const EnvRecord& b) {
    return a.windYaw == b.windYaw && a.windPitch == b.windPitch && a.windGust == b.windGust &&
           a.windSpeed == b.windSpeed;
}

}  // namespace

Vec3 EnvGustingWind(float clock, float yaw, float pitch, float gust, float speed, Vec3* direction) {
    const Vec3 turning = Unit({std::sin(3.223f * clock + 0.1243123f), std::sin(2.223f * clock), 0});
    *direction = {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
    const Vec3 d = *direction;
    const Vec3 w = Unit({d.x + gust * (turning.x - d.x), d.y + gust * (turning.y - d.y), d.z + gust * (turning.z - d.z)});
    return {w.x * speed, w.y * speed, w.z * speed};
}

void EnvUpdateWind(Environment* env, float dt, const EnvRecord& previous, const EnvRecord& next) {
    if (!(next.windGust > 0) && SameWind(next, previous))
        return;
    env->windClock += dt;
    const Vec3 wind =
        EnvGustingWind(env->windClock, next.windYaw, next.windPitch, next.windGust, next.windSpeed, &env->windDirection);
    const float vector[3] = {wind.x, wind.y, wind.z};
    ModelSetWindVector(vector);
}
