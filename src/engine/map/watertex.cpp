// The water's generated textures (Fresnel ramp, perturbation, glint, colour) and its reflection
// render target; which textures each technique reads.
#include <algorithm>
#include <cmath>

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgmem.h"
#include "engine/map/waterint.h"

namespace {

// Only x carries information in the Fresnel ramp: WaterCreateFresnelTexture writes the same value
// down a whole column, so four rows are enough.
const Coord2u FRESNEL_DIMS(256, 4);
const Coord2u PERTURBATION_DIMS(256, 256);
const Coord2u SPECULAR_DIMS(256, 256);
const Coord2u COLOR_DIMS(64, 64);
// Below this much video memory the high reflection quality is not affordable.
const uint32_t WATER_HIGH_QUALITY_MEMORY = 0x4000000;

// A texture of `format` and `dims` with a full mip chain, each level filled by `fill` (level,
// level dims, the level's bytes).
template <class Fill>
HGrTexture CreateGenerated(uint32_t format, const Coord2u& dims, Fill fill) {
    // The bits are a temporary: `fill` must write every texel of its level here, because the block
    // is freed as soon as the texture has been created from it.
    uint32_t levels = ImgCalcLevelCount(dims);
    ImgLevels bits = ImgAlloc(format, dims, levels, nullptr);
    for (uint32_t level = 0; level < levels; ++level)
        fill(level, ImgCalcLevelDims(dims, level), bits[level]);
    HGrTexture texture = GrTextureCreate(bits, format, dims, levels, GR_TEXTURE_FORCE_MIP_LEVELS);
    MemFree(bits);
    return texture;
}

// Comparing with value / 2 instead of doubling first keeps `power` from overflowing for large
// values. For 1280 the loop takes 512 to 1024 and stops, since 1024 is above 640. A value of 0
// gives 1, so callers that need 0 must test for it themselves.
uint32_t PowerOfTwoAtMost(uint32_t value) {
    uint32_t power = 1;
    while (power <= value / 2)
        power *= 2;
    return power;
}

// Clearing the handle matters as much as closing it: WaterRefreshReflection tests the field for
// null to decide whether a target has to be created.
void Release(HGrTexture* texture) {
    HandleCloseSafe(*texture);
    *texture = nullptr;
}

}  // namespace

// A range test, so it depends on the order of the enumerators: NOISE through SPECULAR must be
// contiguous, with NONE and PATTERN outside.
bool WaterUsesReflection(int32_t technique) {
    return technique >= WATER_TECHNIQUE_NOISE && technique <= WATER_TECHNIQUE_SPECULAR;
}

bool WaterUsesColor(int32_t technique) {
    return technique == WATER_TECHNIQUE_NOISE || technique == WATER_TECHNIQUE_PERTURBED;
}

bool WaterUsesNoise(int32_t technique) {
    return technique == WATER_TECHNIQUE_NOISE;
}

bool WaterUsesPerturbation(int32_t technique) {
    return technique >= WATER_TECHNIQUE_PERTURBED && technique <= WATER_TECHNIQUE_SPECULAR;
}

bool WaterUsesFresnel(int32_t technique) {
    return technique == WATER_TECHNIQUE_FRESNEL || technique == WATER_TECHNIQUE_SPECULAR;
}

bool WaterUsesSpecular(int32_t technique) {
    return technique == WATER_TECHNIQUE_SPECULAR;
}

HGrTexture WaterCreateFresnelTexture() {
    return CreateGenerated(GR_FORMAT_A8, FRESNEL_DIMS, [](uint32_t, const Coord2u& dims, uint8_t* bytes) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            // Brightness falls as 1 / (1 + x / width)^8. At x = 0 the texel is 255, halfway it is
            // 255 / 25.6, floored to 9, and at the right edge 1. Using x relative to the level's
            // width lets each mip level evaluate the same curve instead of averaging the one
            // above.
            float falloff = std::pow(1.0f + float(x) / float(dims.x), 8.0f);
            uint8_t value = uint8_t(std::floor(255.0f / falloff));
            for (uint32_t y = 0; y < dims.y; ++y)
                bytes[y * dims.x + x] = value;
        }
    });
}

HGrTexture WaterCreatePerturbationTexture() {
    return CreateGenerated(GR_FORMAT_VU88, PERTURBATION_DIMS, [](uint32_t level, const Coord2u& dims, uint8_t* bytes) {
        // Each mip level has three quarters of the amplitude of the one before: 1, 0.75, 0.5625
        // and so on. The distortion therefore fades where the water is minified.
        float e = std::pow(0.75f, float(level));
        for (uint32_t y = 0; y < dims.y; ++y) {
            for (uint32_t x = 0; x < dims.x; ++x) {
                float u = float(x) / float(dims.x) - 0.5f;
                float v = float(y) / float(dims.y) - 0.5f;
                float a = 55 * (v + u), b = 140 * (v + u), c = 80 * (0.85f * v - u), d = 150 * (0.85f * u - v);
                // The four amplitudes add up to 112 at level 0, so the sum stays within -112..112
                // and fits a signed byte. Raising them beyond 127 in total would make the
                // conversion below wrap.
                float first = 32 * e * std::sin(a) + 32 * e * std::sin(c) + 24 * e * std::sin(b) + 24 * e * std::sin(d);
                float second = 32 * e * std::cos(a) + 32 * e * std::cos(c) + 24 * e * std::cos(b) + 24 * e * std::cos(d);
                uint8_t* texel = bytes + 2 * (y * dims.x + x);
                // The two components are signed. Going through int8_t keeps the two's complement
                // pattern, so -5 is stored as 251.
                texel[0] = uint8_t(int8_t(std::lround(first)));
                texel[1] = uint8_t(int8_t(std::lround(second)));
            }
        }
    });
}

HGrTexture WaterCreateSpecularTexture() {
    return CreateGenerated(GR_FORMAT_L8, SPECULAR_DIMS, [](uint32_t, const Coord2u& dims, uint8_t* bytes) {
        for (uint32_t y = 0; y < dims.y; ++y) {
            for (uint32_t x = 0; x < dims.x; ++x) {
                float u = float(x) / float(dims.x) - 0.5f;
                float v = float(y) / float(dims.y) - 0.5f;
                // The glint is a round spot: 255 in the centre, 25 at a distance of 0.15, and 0
                // after flooring along the borders. In the corners the distance passes 0.6 and the
                // base turns slightly negative, but the even power leaves a tiny positive value
                // that also floors to 0.
                float value = 255.0f * std::pow(1.0f - std::sqrt(u * u + v * v) / 0.6f, 8.0f);
                bytes[y * dims.x + x] = uint8_t(std::floor(std::clamp(value, 0.0f, 255.0f)));
            }
        }
    });
}

HGrTexture WaterCreateColorTexture(const uint8_t color[4]) {
    // The colour's bytes run blue, green, red, alpha. {0x10, 0x20, 0x30, 0xFF} becomes 0xFF302010.
    const uint32_t argb = uint32_t(color[3]) << 24 | uint32_t(color[2]) << 16 | uint32_t(color[1]) << 8 | color[0];
    return CreateGenerated(GR_FORMAT_ARGB8888, COLOR_DIMS, [argb](uint32_t, const Coord2u& dims, uint8_t* bytes) {
        uint32_t* texels = reinterpret_cast<uint32_t*>(bytes);
        std::fill(texels, texels + dims.x * dims.y, argb);
    });
}

Coord2u WaterReflectionDims(const Coord2u& screen, int32_t quality) {
    // Zero dims mean "no target" to WaterRefreshReflection. From 2 upwards even the halved low
    // quality sizes are at least 1.
    if (screen.x < 2 || screen.y < 2)
        return {0, 0};
    // A 1920x1080 screen gives 1024x512 at high quality and 512x256 at low quality, which halves
    // the powers of two before applying its own caps.
    uint32_t w = std::min(PowerOfTwoAtMost(screen.x), 1024u);
    uint32_t h = std::min(PowerOfTwoAtMost(screen.y), 512u);
    if (!quality) {
        w = std::min(PowerOfTwoAtMost(screen.x) / 2, 512u);
        h = std::min(PowerOfTwoAtMost(screen.y) / 2, 256u);
    }
    // The target is never taller than wide nor more than eight times as wide as high. At high
    // quality a 1024x100 screen starts as 1024x64 and ends as 512x64.
    if (w < h)
        h = w;
    if (w > 8 * h)
        w = 8 * h;
    return {w, h};
}

bool WaterRefreshReflection(MapWater* water) {
    // The downgrade is written back to the water, so later calls stay at low quality.
    if (water->reflectQuality && GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY) < WATER_HIGH_QUALITY_MEMORY)
        water->reflectQuality = 0;
    Coord2u screen(GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH), GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT));
    Coord2u dims = WaterReflectionDims(screen, water->reflectQuality);
    bool zero = !dims.x || !dims.y;
    // Nothing changes when the size is the same and the target exists or none is possible.
    // Returning true tells the caller that the texture handle was replaced and that materials
    // built on the old one must be rebuilt.
    if (dims == water->reflectionDims && (water->textureReflection || zero))
        return false;
    Release(&water->textureReflection);
    water->reflectionDims = dims;
    if (!zero) {
        water->textureReflection = GrTextureCreateTarget(dims, false);
        GrDeviceMarkTexturesUsed(nullptr, 1, &water->textureReflection);
    }
    return true;
}

// Trims the water to what `technique` reads, as told by the WaterUses functions. The pattern
// texture is left alone here; WaterReleaseTextures drops it.
void WaterReleaseUnused(MapWater* water, int32_t technique) {
    if (!WaterUsesReflection(technique)) {
        Release(&water->textureReflection);
        // The remembered size goes with the target, so the field never describes a texture that
        // has been released.
        water->reflectionDims = {0, 0};
    }
    if (!WaterUsesColor(technique))
        Release(&water->textureColor);
    if (!WaterUsesNoise(technique)) {
        for (HGrTexture& texture : water->textureNoise)
            Release(&texture);
    }
    if (!WaterUsesPerturbation(technique))
        Release(&water->texturePerturbation);
    if (!WaterUsesFresnel(technique))
        Release(&water->textureFresnel);
    if (!WaterUsesSpecular(technique))
        Release(&water->textureSpecular);
}

void WaterReleaseTextures(MapWater* water) {
    // NONE satisfies none of the WaterUses tests, which turns the trimming into a full release.
    WaterReleaseUnused(water, WATER_TECHNIQUE_NONE);
    Release(&water->texturePattern);
}
