// The screen effect's presets: the game server's camera effect and a game master's developer key
// blend one in, each with its levels, colour and wave.
#pragma once

#include <cstdint>

// Presets 0..8.
const uint32_t GM_SCREEN_EFFECT_PRESETS = 9;
// The blends in and out take a second.
const float GM_SCREEN_EFFECT_BLEND_SECONDS = 1.0f;

// Sets the effect's levels, colour and wave of preset `preset` (below GM_SCREEN_EFFECT_PRESETS)
// scaled by `q`, then blends the effect in.
void GmScreenEffectApply(uint32_t preset, float q);
