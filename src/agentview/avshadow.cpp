// Implements avshadow.h.
#include "agentview/avshadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grtexture.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/mapquery.h"
#include "pref/pref.h"

namespace {

const uint32_t BLOB_TEXTURE_FILE = 9087;
const uint32_t BLOB_TEXTURE_FLAGS = 32;
const uint32_t SHADOW_LAYER_FLAGS = 10;
const float BLOB_SCALE = 0.75f;
// The cap applies after scaling, so it is reached at a scaled model radius of 200 (200 x 0.75 =
// 150).
const float BLOB_MAX_RADIUS = 150.0f;
// Shadows fade out between these camera distances; farther with the highest detail setting.
const float FADE_NEAR = 1000.0f;
const float FADE_FAR = 1500.0f;
const float FADE_FAR_DETAILED = 2500.0f;
const uint32_t PREF_DETAIL = 4;
const int32_t DETAIL_HIGHEST = 4;
const float DARKNESS_MAX = 0.75f;
const uint32_t DEFAULT_MODE = 0;

// One shadow behind an HShadow. It owns its overlay, while the blob texture on it belongs to the
// module.
class CShadow : public CHandleObject {
public:
    // The timed part of the fade, from 1 (full) down to 0 (gone); the distance part is worked out
    // anew in each update.
    float fade = 1;
    float fadeRate = 0;  // per second; positive fades out
    float alpha = 0;
    HMapOverlay overlay = nullptr;

    ~CShadow() override { HandleCloseSafe(overlay); }
};

struct ShadowModule {
    uint32_t mode = DEFAULT_MODE;
    HGrTexture blob = nullptr;
};

ShadowModule& Module() {
    static ShadowModule s_module;
    return s_module;
}

CShadow* ShadowOf(HShadow shadow) {
    return static_cast<CShadow*>(HandleGet(shadow, 0));
}

float AsFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

uint32_t ByteOf(uint32_t word, uint32_t index) {
    return word >> (8 * index) & 0xFF;
}

// Sizes the blob from the model's bounding cylinder: radius 100 at scale 1.5 gives 112.5, and
// radius 300 at scale 1 gives 225, cut to 150. Without a model the radius stays 0. An overlay that
// already exists is only resized.
void BuildBlob(CShadow* shadow, HModel model) {
    float radius = 0, top = 0, bottom = 0;
    if (model)
        ModelGetBoundingCylinder(model, 1, &radius, &top, &bottom);
    float scale = model ? ModelGetScale(model) : 1.0f;
    float r = std::min(radius * scale * BLOB_SCALE, BLOB_MAX_RADIUS);
    if (shadow->overlay) {
        MapOverlaySetSize(shadow->overlay, r);
        return;
    }
    HGrTexture blob = Module().blob;
    shadow->overlay = MapOverlayCreate(r, 1, &blob, &SHADOW_LAYER_FLAGS);
}

// The overlay colour of `alpha`: the map's shadow colour darkened as far as its light allows.
uint32_t ShadowColor(float alpha) {
    // Words 0 and 2 are read as packed colours, words 1 and 3 as the bits of floats.
    uint32_t env[5];
    MapGetEnvColors(MAP_ENV_COLORS_CURRENT, env);
    float bias = AsFloat(env[1]);
    // Rec. 709 weights for green, red and blue, which add up to 1, so the sum stays within 0 to
    // 255 before env[3] scales it.
    float luminance = (0.71516f * float(ByteOf(env[2], 1)) + 0.212671f * float(ByteOf(env[2], 2)) +
                       0.072169f * float(ByteOf(env[2], 0))) *
                      AsFloat(env[3]);
    // Less light gives a darker shadow: luminance 127.5 with no bias gives 0.5, while luminance 0
    // would give 1 and is held at 0.75.
    float darkness = std::min(1.0f - luminance / 255.0f + bias, DARKNESS_MAX);
    uint32_t color = 0xFF000000;
    for (uint32_t i = 0; i < 3; ++i) {
        // With alpha 1, darkness 0.5 and a colour byte of 200 the channel is 155. Alpha scales the
        // channels, as the top byte stays 0xFF. The clamp comes before the cast because a negative
        // float has no defined unsigned value.
        float channel = std::round(alpha * (255.0f - darkness * float(ByteOf(env[0], i))));
        color |= uint32_t(std::clamp(channel, 0.0f, 255.0f)) << (8 * i);
    }
    return color;
}

// The shadow's alpha after `seconds` at camera `distance`.
float Fade(CShadow* shadow, float seconds, float distance) {
    float far = AvShadowFarDistance();
    // At distance 1250 this is 0.5 with the far limit at 1500 and about 0.83 with 2500. Past the
    // limit it turns negative, which the clamp below brings to 0.
    float distanceAlpha = distance > FADE_NEAR ? (far - distance) / (far - FADE_NEAR) : 1.0f;
    if (shadow->fadeRate != 0) {
        shadow->fade = std::clamp(shadow->fade - shadow->fadeRate * seconds, 0.0f, 1.0f);
        if (shadow->fade == 0 || shadow->fade == 1)
            shadow->fadeRate = 0;
    }
    // The weaker of the two fades wins; they are not multiplied. Distance 0.5 with a timed fade of
    // 0.8 gives 0.5.
    float alpha = std::clamp(std::min(distanceAlpha, shadow->fade), 0.0f, 1.0f);
    if (shadow->overlay)
        MapOverlaySetColor(shadow->overlay, ShadowColor(alpha));
    return alpha;
}

}  // namespace

// Has to run before the first AvShadowCreate, since BuildBlob hands the loaded texture to the
// overlay it creates.
void AvShadowStartup() {
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(BLOB_TEXTURE_FILE, name);
    Module().blob = GrTextureCreateFromFile(name, BLOB_TEXTURE_FLAGS);
}

void AvShadowShutdown() {
    HandleCloseSafe(Module().blob);
    Module().blob = nullptr;
}

HShadow AvShadowCreate(HModel model, const Vec3& position, bool first) {
    (void)position;
    (void)first;
    CShadow* shadow = MemNewObject<CShadow>(__FILE__, __LINE__);
    BuildBlob(shadow, model);
    return HandleCreate(shadow, "HShadow", 0, nullptr, nullptr);
}

// Answers false on both paths: a blob never draws the model, so advancing it stays with the
// caller.
bool AvShadowUpdate(HShadow shadow, HModel model, const Vec3& position, uint32_t plane, float seconds, float rate,
                    float distance) {
    (void)model;
    (void)rate;
    CShadow* object = ShadowOf(shadow);
    object->alpha = Fade(object, seconds, distance);
    // Fade has already recoloured the overlay for alpha 0, so a faded shadow need not be moved.
    if (object->alpha == 0)
        return false;
    if (object->overlay)
        MapOverlayUpdate(object->overlay, {{position.x, position.y}, plane, 0}, {0, 1});
    return false;
}

float AvShadowFarDistance() {
    return PrefGetEnum(PREF_DETAIL) == DETAIL_HIGHEST ? FADE_FAR_DETAILED : FADE_FAR;
}

// Starts again from full strength, however far an earlier fade had come. Two seconds give a rate
// of 0.5 per second; 0 or less gives rate 0, which also ends a running fade.
void AvShadowSetFade(HShadow shadow, float seconds) {
    CShadow* object = ShadowOf(shadow);
    object->fade = 1;
    object->fadeRate = seconds > 0 ? 1.0f / seconds : 0;
}

void AvShadowSetMode(uint32_t mode) {
    if (mode >= AV_SHADOW_MODES) {
        LogMsg(2, "AvShadowSetMode: shadow mode %u out of range; the mode stays", mode);
        return;
    }
    Module().mode = mode;
}

uint32_t AvShadowGetMode() {
    return Module().mode;
}

float AvShadowTestAlpha(HShadow shadow) {
    return ShadowOf(shadow)->alpha;
}
