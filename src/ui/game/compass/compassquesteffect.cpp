// The quest flash of compassquesteffect.h.
#include "ui/game/compass/compassquesteffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/rtl/assertion.h"
#include "ui/game/gmsprite.h"
#include "ui/game/gmspriteeffect.h"

namespace {

const uint32_t EFFECT_ART = 111831;
const uint32_t EFFECT_PARTS = 2;
const GmSpriteTexRect EFFECT_TEX_RECTS[EFFECT_PARTS] = {{0, 0, 1, 1}, {0, 0, 1, 1}};
const float EFFECT_SMOOTH_TIME = 0.5f;
// The sprite grows toward full size for the first half of its life and shrinks for the second;
// never quite to nothing, which would leave the spring no size to turn.
const float EFFECT_MIN_SCALE = 0.0001f;
const float EFFECT_GROW_UNTIL = 0.5f;
const float EFFECT_FADE = 0.1f;
const float EFFECT_MAX_OPACITY = 0.85f;
const uint32_t EFFECT_ORANGE = 0xFF8019;
const float EFFECT_PI = std::numbers::pi_v<float>;
// Each part's size against the flash's and its turn over the flash's life (clockwise positive).
const float EFFECT_PART_SCALE[EFFECT_PARTS] = {1.0f, 1.65f};
const float EFFECT_PART_TURN[EFFECT_PARTS] = {-0.9f * EFFECT_PI, 1.5f * EFFECT_PI};

struct CompassQuestEffect : GmSpriteEffect {
    float size = 0;
    MathSmoothCdRecord scale = {EFFECT_SMOOTH_TIME, EFFECT_MIN_SCALE, 0, 0};
    float time = 0;
};

// Returns false once the flash is over and its frame destroyed.
bool EffectAdvance(CompassQuestEffect* effect, float seconds) {
    effect->time += seconds;
    float progress = std::min(effect->time / COMPASS_QUEST_EFFECT_SECONDS, 1.0f);
    effect->scale.target = progress < EFFECT_GROW_UNTIL ? 1 : EFFECT_MIN_SCALE;
    MathSmoothCd(&effect->scale, seconds);
    if (effect->model) {
        uint32_t alpha = uint32_t(std::floor(GmSpriteFade(progress, EFFECT_FADE) * EFFECT_MAX_OPACITY * 255));
        uint32_t color = alpha << 24 | EFFECT_ORANGE;
        GrModelSetColor(effect->model, &color);
        Vec2 size = {0, 0};
        FrameGetRects(effect->frameId, nullptr, &size, nullptr, nullptr);
        for (uint32_t part = 0; part < EFFECT_PARTS; ++part)
            GmSpritePlace(effect->model, part, Vec2{size.x / 2, size.y / 2},
                          effect->scale.value * EFFECT_PART_SCALE[part] * effect->size,
                          EFFECT_PART_TURN[part] * progress);
    }
    if (effect->time > COMPASS_QUEST_EFFECT_SECONDS) {
        FrameDestroy(effect->frameId);
        return false;
    }
    return true;
}

void EffectInit(CompassQuestEffect* effect, const void* createParam) {
    ASSERT(createParam);
    effect->size = *static_cast<const float*>(createParam);
    effect->model = GmSpriteCreate(EFFECT_PARTS, EFFECT_TEX_RECTS, EFFECT_ART);
    // Placed and coloured (transparent) at once, so the frames before its first render show nothing.
    EffectAdvance(effect, 0);
}

}  // namespace

uint32_t CompassQuestEffectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return GmSpriteEffectProc<CompassQuestEffect, EffectInit, EffectAdvance>(hdr, data, result);
}
