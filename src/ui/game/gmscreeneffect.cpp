// The screen effect's presets of gmscreeneffect.h.
#include "ui/game/gmscreeneffect.h"

#include "base/rtl/assertion.h"
#include "engine/services/postproc/postproc.h"

namespace {

// Nine rows of effect levels feed the post-processing settings. GmScreenEffectApply picks a row by
// index, scales part of it by the caller's strength, sets blur, colour and wave, and starts the
// blend in last.
struct ScreenPreset {
    float a, b;     // motion blur amount and zoom
    float c, d, e;  // wave strength, frequency and speed
    float f;        // colour amount
    uint32_t color;
};

const ScreenPreset SCREEN_PRESETS[GM_SCREEN_EFFECT_PRESETS] = {
    {0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f, 0x005CFF},   {0.8f, 1.02f, 0.04f, 0.75757f, 1.0f, 0.0f, 0xFFFFFF},
    {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f, 0x439500},  {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f, 0x7878FC},
    {0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f, 0x1CF0F8},     {0.9f, 1.04f, 0.04f, 0.75757f, 1.0f, 0.0f, 0xFFFFFF},
    {0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f, 0x125FED},    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, 0x439500},
    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, 0x7878FC},
};

}  // namespace

void GmScreenEffectApply(uint32_t preset, float q) {
    ASSERT(preset < GM_SCREEN_EFFECT_PRESETS);
    const ScreenPreset& p = SCREEN_PRESETS[preset];
    // Zoom rests at 1, not 0, so only its distance from 1 is scaled: preset 0 at q 0.5 gives (1.01
    // - 1) * 0.5 + 1 = 1.005.
    PostProcEffectSetMotionBlur(p.a * q, (p.b - 1) * q + 1);
    PostProcEffectSetColor(p.f * q, 0xFF000000 | p.color, 1);
    // Only the strength follows q; frequency and speed keep the preset's values.
    PostProcEffectSetWave(p.c * q, p.d, p.e);
    PostProcEffectBlendIn(GM_SCREEN_EFFECT_BLEND_SECONDS);
}
