// The water's per-frame step: the wave, the choice and building of the technique, and the render
// state of its model.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/map/waterint.h"

namespace {

const float WATER_TWO_PI = 6.28318530718f;
// Radians per second, giving periods of about 22, 6.7 and 2.7 seconds. With the weights below,
// whose sum is 1.5, the wave stays within -1.5..1.5.
const float WAVE_RATES[3] = {0.28611958f, 0.93360853f, 2.3271058f};
const float WAVE_WEIGHTS[3] = {0.75f, 0.5f, 0.25f};
const uint32_t NOISE_GREY = 0xFF808080;
const uint32_t PATTERN_BLACK = 0xFF000000;
// The 32 noise layers cycle every 3 seconds.
const float NOISE_LAYERS_PER_SECOND = 32.0f / 3.0f;

// Process-wide: the waves and scrolls run on across maps.
struct WaterClocks {
    float phase[3];
    float patternScroll[2];
    float noiseScroll[2];
    // Counted in noise layers, not seconds; AnimateNoise wraps it at WATER_NOISE_LAYERS.
    float noiseClock;
    // The layer whose material was last chosen for the model. AnimateNoise and SetColorTexture
    // both rely on it.
    int32_t noiseLayer;
};
WaterClocks s_clocks;

void FetchConstants(MapWater* water) {
    if (water->constantsFetched)
        return;
    // The names must stay in the order of the WaterConstant enumerators, because SetWaterConstant
    // indexes the fetched handles by enumerator.
    const char* names[WATER_CONSTANTS] = {"waterAbsorption", "waterFresnel", "waterPattern", "waterSpecularColor"};
    for (uint32_t i = 0; i < WATER_CONSTANTS; ++i)
        water->constants[i] = GrMaterialConstGet(names[i]);
    water->constantsFetched = true;
}

float AdvanceWave(float dt) {
    float wave = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        s_clocks.phase[i] += dt * WAVE_RATES[i];
        // Sine repeats after a full turn, so the wrap does not disturb the wave. It keeps the
        // phase small, where adding a short dt to a float still has precision.
        if (s_clocks.phase[i] >= WATER_TWO_PI)
            s_clocks.phase[i] -= WATER_TWO_PI;
        wave += WAVE_WEIGHTS[i] * std::sin(s_clocks.phase[i]);
    }
    return wave;
}

// A positive p[6], the Fresnel strength, selects one of the two shader techniques, and p[7], the
// sun colour's factor, decides between them. Otherwise p[2], the perturbation scale, decides. With
// p[6] = 0.5 and p[7] = 0 the answer is FRESNEL; with p[6] and p[2] both 0 it is NOISE. This is a
// wish: ChooseTechnique may settle for less.
int32_t WantedTechnique(const WaterSettings& settings) {
    const float* p = settings.waterParams;
    if (p[6] > 0)
        return p[7] != 0 ? WATER_TECHNIQUE_SPECULAR : WATER_TECHNIQUE_FRESNEL;
    return p[2] > 0 ? WATER_TECHNIQUE_PERTURBED : WATER_TECHNIQUE_NOISE;
}

void BuildTextures(MapWater* water) {
    // A reset may leave textures behind when the wanted technique was not allowed: start afresh.
    WaterReleaseTextures(water);
    // The textures of every technique are made here, since ChooseTechnique has yet to find out
    // which one the device accepts. Refresh then drops the surplus through WaterReleaseUnused.
    water->textureColor = WaterCreateColorTexture(water->color);
    water->textureFresnel = WaterCreateFresnelTexture();
    // The names lie back to back, each with its own terminator, and an empty one ends the list.
    // The pointer does not move past that empty name, so with two names layers 0 and 1 come from
    // files and layers 2 to 31 are plain grey.
    const wchar_t* name = water->noiseNames.Ptr();
    for (uint32_t layer = 0; layer < WATER_NOISE_LAYERS; ++layer) {
        if (name[0]) {
            water->textureNoise[layer] = GrTextureCreateFromFile(name, 0);
            name += wcslen(name) + 1;
        } else {
            water->textureNoise[layer] = GrTextureCreateSolid(NOISE_GREY);
        }
    }
    const wchar_t* pattern = water->patternName.Ptr();
    water->texturePattern = pattern[0] ? GrTextureCreateFromFile(pattern, 0) : GrTextureCreateSolid(PATTERN_BLACK);
    const wchar_t* perturbation = water->perturbationName.Ptr();
    water->texturePerturbation =
        perturbation[0] ? GrTextureCreateFromFile(perturbation, 0) : WaterCreatePerturbationTexture();
    // The result can be ignored here: no material has been built on the old target yet.
    WaterRefreshReflection(water);
    water->textureSpecular = WaterCreateSpecularTexture();
}

void ApplyDeviceLimits(MapWater* water) {
    // Flags are only cleared here, never set, so a technique refused earlier remains refused.
    // Without render targets all the reflecting techniques go and the pattern alone remains.
    uint32_t caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
    if (!(caps & WATER_CAPS_RENDER_TARGETS)) {
        for (int32_t t = WATER_TECHNIQUE_NOISE; t <= WATER_TECHNIQUE_SPECULAR; ++t)
            water->allowed[t] = 0;
    }
    if (!(caps & WATER_CAPS_TEXTURE_STAGES) || !(caps & WATER_CAPS_DEPENDENT_READS)) {
        water->allowed[WATER_TECHNIQUE_FRESNEL] = 0;
        water->allowed[WATER_TECHNIQUE_SPECULAR] = 0;
    }
}

// The technique's materials (all 32 noise layers for the noise technique).
void BuildMaterials(MapWater* water, int32_t technique) {
    // Needed whenever a texture that the materials read has been replaced, as after a new
    // reflection target or colour texture. The old materials are released first because the slots
    // are overwritten.
    WaterReleaseMaterials(water);
    uint32_t layers = technique == WATER_TECHNIQUE_NOISE ? WATER_NOISE_LAYERS : 1;
    for (uint32_t layer = 0; layer < layers; ++layer)
        water->material[layer] = WaterCreateMaterial(water, technique, layer);
}

// The richest technique not above `wanted` whose material the device takes; the pattern alone
// when none does.
int32_t ChooseTechnique(MapWater* water, int32_t wanted) {
    // Walks down from the richest technique. If SPECULAR is wanted but fails validation, FRESNEL
    // is tried next, then PERTURBED, then NOISE. Only the material of layer 0 is kept; for the
    // noise technique Refresh adds the other 31, and for the pattern it builds the single
    // material.
    for (int32_t t = WATER_TECHNIQUE_SPECULAR; t >= WATER_TECHNIQUE_NOISE; --t) {
        if (t > wanted || !water->allowed[t])
            continue;
        WaterReleaseMaterials(water);
        HGrMaterial material = WaterCreateMaterial(water, t, 0);
        if (material && GrDeviceValidateMaterial(nullptr, material)) {
            water->material[0] = material;
            return t;
        }
        HandleCloseSafe(material);
        // Remembering the refusal also keeps Refresh quiet. When SPECULAR is wanted and FRESNEL
        // was chosen, the two differ on every frame, and only this cleared flag stops the whole
        // water from being rebuilt each time.
        water->allowed[t] = 0;
    }
    return WATER_TECHNIQUE_PATTERN;
}

void Refresh(MapWater* water, const WaterSettings& settings) {
    int32_t wanted = WantedTechnique(settings);
    // A different technique counts only if it is still allowed. A new far distance forces a
    // rebuild in any case, as it is the water's radius.
    if ((wanted != water->technique && water->allowed[wanted]) || settings.farDistance != water->radius) {
        WaterReleaseModel(water);
        WaterReleaseMaterials(water);
        water->technique = WATER_TECHNIQUE_NONE;
        WaterReleaseTextures(water);
        water->radius = settings.farDistance;
    }
    if (water->model) {
        ASSERT_MSG(water->technique >= 0 && water->technique < WATER_TECHNIQUES,
                   "No valid case for switch variable 'm_technique'");
        // The reflection is checked on each update, so a change of screen size is picked up here.
        // The materials refer to the replaced target, hence model and materials are both rebuilt,
        // while the technique and the other textures stay.
        if (WaterUsesReflection(water->technique) && WaterRefreshReflection(water)) {
            WaterReleaseModel(water);
            BuildMaterials(water, water->technique);
            WaterBuildModel(water);
        }
        return;
    }
    // The order matters from here on. Materials read the textures, so those come first; the device
    // limits must be applied before ChooseTechnique looks at the flags; and unused textures can be
    // dropped only once the technique is known.
    BuildTextures(water);
    FetchConstants(water);
    WaterCreatePrograms(water);
    ApplyDeviceLimits(water);
    water->technique = ChooseTechnique(water, wanted);
    if (water->technique == WATER_TECHNIQUE_PATTERN)
        BuildMaterials(water, WATER_TECHNIQUE_PATTERN);
    else if (water->technique == WATER_TECHNIQUE_NOISE)
        for (uint32_t layer = 1; layer < WATER_NOISE_LAYERS; ++layer)
            water->material[layer] = WaterCreateMaterial(water, WATER_TECHNIQUE_NOISE, layer);
    WaterReleaseUnused(water, water->technique);
    // AnimateNoise changes the material only when its layer differs from this one, so a value left
    // by an earlier model must not survive. The noise clock itself runs on.
    s_clocks.noiseLayer = 0;
    WaterBuildModel(water);
}

// A texture transform that follows world positions: the generated camera-space coordinates are
// taken back to the world, then offset and scaled.
void WorldTextureTransform(const float offset[2], float scale) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE0);
    if (offset)
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {offset[0], offset[1], 0});
    // Scaling comes after the offset, so scroll offsets are in world units. A scale of 0.00025
    // repeats the texture every 4000 units.
    GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {scale, scale, scale});
}

void ScaleTextureTransform(float scale) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE1);
    GrTransformScaleXyz(GR_TRANSFORM_TEXTURE1, {scale, scale, scale});
}

// Camera space onto the reflection texture: the projection, then clip space (-1..1, y up) onto
// texture space (0..1, y down).
void ReflectionTextureTransform() {
    GrTransformLoad(GR_TRANSFORM_TEXTURE0, GrTransformGetCurrent(GR_TRANSFORM_PROJECTION));
    // Clip x of -1 and 1 become 0 and 1, while clip y of 1, the top, becomes 0 and -1 becomes 1.
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE0, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 0});
}

// Centres the glint texture on the sun's mirror image in the water.
void SpecularTextureTransform(const MapWater* water, const Vec3& focus, const Vec3& sunDirection, float size) {
    // The sun is placed at the water's radius from the focus, against the light's direction of
    // travel.
    GrVec3 sun = {focus.x - water->radius * sunDirection.x, focus.y - water->radius * sunDirection.y,
                  focus.z - water->radius * sunDirection.z};
    // Mirrors the point in the plane z = level: with the level at 10, a sun at 110 goes to -90.
    sun.z = 2 * water->level - sun.z;
    GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &sun);
    GrVec4 projected = {sun.x, sun.y, sun.z, 1};
    GrTransformProjectPoints(1, &projected);
    float x = projected.w != 0 ? projected.x / projected.w : 0;
    float y = projected.w != 0 ? projected.y / projected.w : 0;
    // `size` is half the glint's width in clip units. With size 0.25 the scale is 2; for a sun at
    // x = 0.3 the offset is 0.5 - 0.6 = -0.1, so clip 0.3 reads the texture at 0.5 and clip 0.55
    // reads it at 1. Zero is caught to avoid the division.
    float scale = size != 0 ? 1.0f / (2 * size) : 0;
    GrTransformLoad(GR_TRANSFORM_TEXTURE0, GrTransformGetCurrent(GR_TRANSFORM_PROJECTION));
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE0, {scale, -scale, 1}, {0.5f - x * scale, 0.5f + y * scale, 0});
}

void SetColorTexture(MapWater* water, const uint8_t color0[4]) {
    // Alpha is held within 1..254, and SetShaderConstants applies the same limits. The clamped
    // colour is what gets stored and compared; comparing the raw one would find a difference on
    // every frame for alpha 0 or 255 and rebuild the materials each time.
    uint8_t alpha = color0[3] == 0 ? 1 : color0[3] == 255 ? 254 : color0[3];
    const uint8_t color[4] = {color0[0], color0[1], color0[2], alpha};
    if (std::memcmp(color, water->color, 4) == 0)
        return;
    std::memcpy(water->color, color, 4);
    HandleCloseSafe(water->textureColor);
    water->textureColor = WaterCreateColorTexture(water->color);
    // The materials read the colour texture: they take the new one.
    BuildMaterials(water, water->technique);
    // The rebuild replaced the material the model was using, so the model is handed the new one
    // for the layer now showing.
    uint32_t layer = water->technique == WATER_TECHNIQUE_NOISE ? uint32_t(s_clocks.noiseLayer) : 0;
    GrModelSetMaterial(water->model, 0, water->material[layer]);
}

void SetWaterConstant(MapWater* water, WaterConstant constant, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    GrDeviceSetConstant(nullptr, water->constants[constant], value);
}

void SetShaderConstants(MapWater* water, const WaterSettings& s, const uint8_t sunColor[3]) {
    const uint8_t* c0 = s.waterColor0;
    const uint8_t* c1 = s.waterColor1;
    float a = c0[3] == 0 ? 1 : c0[3] == 255 ? 254 : c0[3];
    // Settings colours are stored blue first and the constants take red first, hence the reversed
    // indices.
    SetWaterConstant(water, WATER_CONSTANT_ABSORPTION, c0[2] / 255.0f, c0[1] / 255.0f, c0[0] / 255.0f, a / 255.0f);
    SetWaterConstant(water, WATER_CONSTANT_PATTERN, c1[2] / 255.0f, c1[1] / 255.0f, c1[0] / 255.0f, c1[3] / 255.0f);
    float fresnel = s.waterParams[6];
    SetWaterConstant(water, WATER_CONSTANT_FRESNEL, fresnel, fresnel, fresnel, fresnel);
    if (water->technique == WATER_TECHNIQUE_SPECULAR) {
        // The sun colour's bytes are brought to 0..1 and multiplied by p[7] in one step: with p[7]
        // = 1 a byte of 255 gives 1.
        float k = s.waterParams[7] / 255.0f;
        SetWaterConstant(water, WATER_CONSTANT_SPECULAR_COLOR, sunColor[2] * k, sunColor[1] * k, sunColor[0] * k, 1);
    }
}

void AnimateNoise(MapWater* water, float dt) {
    // A frame of 0.1 seconds advances the clock by about 1.07 layers. The mask below needs a power
    // of two number of layers; it also turns a clock of -0.5 into layer 31.
    s_clocks.noiseClock = std::fmod(s_clocks.noiseClock + dt * NOISE_LAYERS_PER_SECOND, float(WATER_NOISE_LAYERS));
    int32_t layer = int32_t(std::floor(s_clocks.noiseClock)) & int32_t(WATER_NOISE_LAYERS - 1);
    if (layer == s_clocks.noiseLayer)
        return;
    s_clocks.noiseLayer = layer;
    ASSERT_MSG(water->material[layer], "m_material[layer]");
    GrModelSetMaterial(water->model, 0, water->material[layer]);
}

void SetRenderState(MapWater* water, float dt, const Vec3& focus, const Vec3& sunDirection,
                    const uint8_t sunColor[3], const WaterSettings& s) {
    const uint8_t* c0 = s.waterColor0;
    const uint8_t* c1 = s.waterColor1;
    const uint32_t color = uint32_t(c1[3]) << 24 | uint32_t(c1[2]) << 16 | uint32_t(c1[1]) << 8 | c1[0];
    GrModelSetColor(water->model, &color);
    // The water is hidden only when both colours are fully transparent. The early return also
    // halts the scrolls and the noise clock, while the wave goes on because WaterUpdate advances
    // it beforehand.
    water->visible = c0[3] != 0 || c1[3] != 0;
    if (!water->visible)
        return;
    const int32_t t = water->technique;
    const float* p = s.waterParams;

    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, water->level});
    GrModelSetTransform(water->model, 0);

    float step = dt * 0.01f * p[5];
    s_clocks.patternScroll[0] += step * s.windX;
    s_clocks.patternScroll[1] += step * s.windY;
    // The model calls take an index but no matrix, so each transform has to be loaded right before
    // its call. TEXTURE0 is reused for the pattern, the reflection, the glint and the noise in
    // turn.
    WorldTextureTransform(s_clocks.patternScroll, p[4] * 0.00025f);
    GrModelSetTexTransform0(water->model, 0);

    if (WaterUsesReflection(t)) {
        ReflectionTextureTransform();
        GrModelSetTexTransform0(water->model, 1);
    }
    if (t == WATER_TECHNIQUE_SPECULAR) {
        SpecularTextureTransform(water, focus, sunDirection, p[8]);
        GrModelSetTexTransform0(water->model, 3);
    }
    if (WaterUsesPerturbation(t)) {
        float noiseStep = p[3] * dt * 0.02f;
        // Subtracted, where the pattern's scroll is added: with factors of the same sign the
        // perturbation drifts against the pattern.
        s_clocks.noiseScroll[0] -= noiseStep * s.windX;
        s_clocks.noiseScroll[1] -= noiseStep * s.windY;
        WorldTextureTransform(s_clocks.noiseScroll, p[1] * 0.0005f);
        GrModelSetTexTransform0(water->model, 2);
        ScaleTextureTransform(p[2] * 0.04f);
        // One row per technique from PERTURBED to SPECULAR, which must be consecutive for `row` to
        // be right. Entries past the row's count are padding: the first row sets stage 2 alone,
        // the second stages 1 and 0, the third 1, 0 and 3.
        const uint32_t stages[][3] = {{2, 2, 2}, {1, 0, 0}, {1, 0, 3}};
        const uint32_t counts[3] = {1, 2, 3};
        uint32_t row = uint32_t(t - WATER_TECHNIQUE_PERTURBED);
        for (uint32_t i = 0; i < counts[row]; ++i)
            GrModelSetTexTransform1(water->model, stages[row][i]);
    } else if (t == WATER_TECHNIQUE_NOISE) {
        // No scroll here: this technique gets its motion from AnimateNoise cycling through the
        // layers.
        WorldTextureTransform(nullptr, p[1] * 0.001f);
        GrModelSetTexTransform0(water->model, 2);
    }
    // The first water colour reaches the simpler techniques as a texture and the Fresnel ones as a
    // shader constant, so only one of these two calls applies.
    if (WaterUsesColor(t))
        SetColorTexture(water, c0);
    if (WaterUsesFresnel(t))
        SetShaderConstants(water, s, sunColor);
    if (t == WATER_TECHNIQUE_NOISE && p[1] != 0)
        AnimateNoise(water, dt);
}

}  // namespace

// Refresh has to run before SetRenderState, which needs a model and a settled technique, and the
// level must be known before the transforms use it. `state` becomes nonzero only if the technique
// reflects, the first colour is not fully transparent and the second is not fully opaque.
void WaterUpdate(MapWater* water, float dt, const Vec3& focus, const Vec3& sunDirection, const uint8_t sunColor[3],
                 const WaterSettings& settings, int32_t* state) {
    float wave = AdvanceWave(dt);
    // With waterParams[0] = 0.5, a wave of 1 and a height of 10 the level is 1 - 10 = -9; the
    // height setting counts downwards.
    water->level = settings.waterParams[0] * 2 * wave - settings.waterHeight;
    Refresh(water, settings);
    SetRenderState(water, dt, focus, sunDirection, sunColor, settings);
    *state = WaterUsesReflection(water->technique) && settings.waterColor0[3] != 0 && settings.waterColor1[3] != 255;
}

void WaterTestResetClocks() {
    s_clocks = {};
}
