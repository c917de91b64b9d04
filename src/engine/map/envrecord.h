// The settings of one environment (haze, sun lights, screen tint, clouds, sky, water, wind) as the
// map's environments blend them, the built-in defaults, and the pool that shares their file names.
//
// Colours are bytes blue, green, red (then alpha), the order of a little-endian 0xAARRGGBB word.
// Heights are measured upward; angles are radians. Names are pooled wide strings: two records that
// name the same file hold the same pointer, so records compare and copy names without string work.
#pragma once

#include <cstdint>

// Blocks of settings an environment may define (blockFlags).
const uint32_t ENV_BLOCK_CLOUDS = 0x1;
const uint32_t ENV_BLOCK_SCREEN = 0x2;
const uint32_t ENV_BLOCK_HAZE = 0x4;
const uint32_t ENV_BLOCK_LIGHTS = 0x8;
const uint32_t ENV_BLOCK_EXTRA_NAME = 0x20;
const uint32_t ENV_BLOCK_SKY = 0x40;
const uint32_t ENV_BLOCK_WATER = 0x80;
const uint32_t ENV_BLOCK_WIND = 0x100;
const uint32_t ENV_BLOCK_ALL = 0xFFFFFFFF;

const uint32_t ENV_WATER_PARAMS = 9;
const uint32_t ENV_WATER_TYPES = 4;
const uint32_t ENV_WATER_FLAGS = 0x7;

struct EnvColor3 {
    uint8_t b, g, r;
};

inline bool EnvColor3Equal(const EnvColor3& a, const EnvColor3& b) {
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

struct EnvColor4 {
    uint8_t b, g, r, a;
};

struct EnvRecord {
    float centreX, centreY;
    float innerRadiusSq;  // circle: weight 1 inside; polygon: squared fade distance from the edge
    float outerRadiusSq;  // circle: weight 0 from here; polygon: furthest vertex from the centre
    uint32_t blockFlags;
    // Clouds.
    float cloudOpacity, cloudFadeBand, cloudHeight, cloudTexScale, cloudSpeed;
    const wchar_t* cloudTexture;
    // Screen effect.
    float screenValue0, screenValue1, screenValue2;
    EnvColor3 screenColor;
    // Haze.
    EnvColor3 hazeColor;
    float hazeStart, hazeEnd, hazeHeight0, hazeHeight1;
    // Lights; only the global environment's sunAngle counts.
    EnvColor3 secondColor;
    float secondIntensity;
    EnvColor3 sunColor;
    float sunIntensity;
    float sunAngle;
    const wchar_t* extraName;
    // Sky.
    float skyCloudDomeScale, skyHazeOffset, skyHazeRange;
    const wchar_t* skyRamp;
    const wchar_t* skyAlpha;
    const wchar_t* skyClouds;
    float skyScroll1, skyScroll2;
    float sunSize;
    const wchar_t* sunTexture;
    // Water.
    uint32_t waterType, waterFlags;
    float waterHeight;
    float waterParams[ENV_WATER_PARAMS];
    EnvColor4 waterColor0, waterColor1;
    const wchar_t* waterPatternTexture;
    const wchar_t* waterPerturbationTexture;
    // Wind.
    float windYaw, windPitch, windGust, windSpeed;
};

// The built-in settings: every block defined, no names.
extern const EnvRecord EnvDefaultRecord;

// The pooled copy of `name` with one more reference (null for null); found without regard to case.
const wchar_t* EnvNameAcquire(const wchar_t* name);
// Drops one reference of a pooled name (nothing for null); the last one frees it.
void EnvNameRelease(const wchar_t* name);

// The two above over the eight names of a record.
void EnvRecordAcquireNames(const EnvRecord& record);
// Replaces each name of `record` by its pooled copy, taking a reference.
void EnvRecordPoolNames(EnvRecord* record);
void EnvRecordReleaseNames(const EnvRecord& record);

// Copies the blocks of `source` (everything after blockFlags) over `target`, which keeps its centre,
// radii and blockFlags. Names are copied as they are: the caller moves their references.
void EnvRecordCopyBlocks(EnvRecord* target, const EnvRecord& source);

// The lights block as five words: the second colour (an opaque ARGB word), its intensity, the sun
// colour, its intensity and the sun angle (floats as their bits).
void EnvRecordGetLights(const EnvRecord& record, uint32_t out[5]);
