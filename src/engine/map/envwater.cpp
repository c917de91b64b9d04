// The environment's hand-over to the map water: its textures and, each frame, the blended water
// settings with the sun.
#include <algorithm>
#include <cmath>

#include "engine/map/env.h"
#include "engine/map/envint.h"
#include "engine/map/water.h"

namespace {

// Hands the environment's water settings to the map water. EnvBindWater gives it the global
// record's texture names and skips null ones; EnvUpdateWater later sends a name only when it
// differs between the two records, with null turned into an empty string. Each update also passes
// on the height, parameters, wind, colors and sun, and stores the state it gets back in the
// environment.
const wchar_t* NameOrEmpty(const wchar_t* name) {
    return name ? name : L"";
}

// Rounds to the nearest integer and then clamps, so a bright sun saturates instead of wrapping:
// 200 at intensity 1.5 gives 300, stored as 255.
uint8_t ScaledByte(uint8_t channel, float intensity) {
    return uint8_t(std::clamp(std::lround(float(channel) * intensity), 0L, 255L));
}

}  // namespace

void EnvBindWater(const Environment* env, MapWater* water) {
    const EnvRecord& global = env->envGlobal.record;
    if (global.waterPatternTexture)
        WaterSetPatternName(water, global.waterPatternTexture);
    if (global.waterPerturbationTexture)
        WaterSetPerturbationName(water, global.waterPerturbationTexture);
}

void EnvUpdateWater(Environment* env, MapWater* water, float dt, const Vec3& focus, const EnvRecord& previous,
                    const EnvRecord& next) {
    // Names come from the pool, one copy per text: comparing addresses compares the names.
    if (next.waterPatternTexture != previous.waterPatternTexture)
        WaterSetPatternName(water, NameOrEmpty(next.waterPatternTexture));
    if (next.waterPerturbationTexture != previous.waterPerturbationTexture)
        WaterSetPerturbationName(water, NameOrEmpty(next.waterPerturbationTexture));

    WaterSettings settings;
    settings.waterHeight = next.waterHeight;
    settings.farDistance = ENV_FAR_DISTANCE;
    std::copy(next.waterParams, next.waterParams + WATER_PARAMS, settings.waterParams);
    const Vec3& wind = env->windDirection;
    // Only the horizontal part counts, scaled to length 1: a wind of x 0.3 and y 0.4 has length
    // 0.5 and becomes 0.6 and 0.8. A vertical or zero wind gives 0 and 0 instead of a division by
    // zero.
    float horizontal = std::sqrt(wind.x * wind.x + wind.y * wind.y);
    settings.windX = horizontal > 0 ? wind.x / horizontal : 0;
    settings.windY = horizontal > 0 ? wind.y / horizontal : 0;
    // The water takes its color bytes in the order blue, green, red, alpha, and the sun below in
    // the same order without alpha.
    const EnvColor4* colors[2] = {&next.waterColor0, &next.waterColor1};
    uint8_t* out[2] = {settings.waterColor0, settings.waterColor1};
    for (uint32_t i = 0; i < 2; ++i) {
        out[i][0] = colors[i]->b;
        out[i][1] = colors[i]->g;
        out[i][2] = colors[i]->r;
        out[i][3] = colors[i]->a;
    }
    const uint8_t sun[3] = {ScaledByte(next.sunColor.b, next.sunIntensity), ScaledByte(next.sunColor.g, next.sunIntensity),
                            ScaledByte(next.sunColor.r, next.sunIntensity)};
    int32_t state = 0;
    WaterUpdate(water, dt, focus, env->lights.sunDirection, sun, settings, &state);
    env->waterState = uint32_t(state);
}
