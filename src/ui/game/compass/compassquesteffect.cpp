// The quest flash of compassquesteffect.h.
#include "ui/game/compass/compassquesteffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmsprite.h"

namespace {

const uint32_t EFFECT_ART = 111831;
const uint32_t EFFECT_PARTS = 2;
const GmSpriteTexRect EFFECT_TEX_RECTS[EFFECT_PARTS] = {{0, 0, 1, 1}, {0, 0, 1, 1}};
const uint32_t EFFECT_LAYER = 4;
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

struct CompassQuestEffect {
    float size;
    uint32_t frameId;
    HGrModel model;
    MathSmoothCdRecord scale;
    float time;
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

}  // namespace

uint32_t CompassQuestEffectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!obj");
        const auto* size = static_cast<const float*>(*static_cast<void**>(data));
        ASSERT(size);
        auto* effect = MemNewObject<CompassQuestEffect>(__FILE__, __LINE__);
        *effect = {*size, hdr->frameId, GmSpriteCreate(EFFECT_PARTS, EFFECT_TEX_RECTS, EFFECT_ART),
                   MathSmoothCdRecord{EFFECT_SMOOTH_TIME, EFFECT_MIN_SCALE, 0, 0}, 0};
        *hdr->param = effect;
        // Placed and coloured (transparent) at once, so the frames before its first render show nothing.
        EffectAdvance(effect, 0);
        FrameSubscribe(hdr->frameId, FRAME_MSG_RENDER);
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (auto* effect = static_cast<CompassQuestEffect*>(*hdr->param)) {
            HandleCloseSafe(effect->model);
            MemDeleteObject(effect);
            *hdr->param = nullptr;
        }
        break;
    case FRAME_MSG_DRAWN:
        if (auto* effect = static_cast<CompassQuestEffect*>(*hdr->param); effect && effect->model)
            FrameContentSetModels(hdr->frameId, 1, &effect->model, EFFECT_LAYER);
        return 0;
    case FRAME_MSG_RENDER:
        if (auto* effect = static_cast<CompassQuestEffect*>(*hdr->param); effect && data)
            if (!EffectAdvance(effect, *static_cast<const float*>(data)))
                return 0;
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
