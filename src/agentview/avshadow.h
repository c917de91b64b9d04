// Agent shadows: dark overlays laid on the ground under characters, faded with the camera
// distance and tinted by the map's light. Every shadow is a blob, one shared round texture scaled
// to its model. The shadow mode (0 to 4) is the views' shadow preference. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/model/model.h"

typedef HHandle HShadow;

const uint32_t AV_SHADOW_MODES = 5;

void AvShadowStartup();
void AvShadowShutdown();

// A shadow of `model` (null: the smallest blob) at `position`; `first` marks the focus agent's.
// Closing the handle ends it.
HShadow AvShadowCreate(HModel model, const Vec3& position, bool first);
// Lays the shadow at `position` on `plane`, fading it over `seconds` and by the camera
// `distance`; whether it drew `model` advanced by `seconds` x `rate` (the caller's model then
// advances by 0 this frame).
bool AvShadowUpdate(HShadow shadow, HModel model, const Vec3& position, uint32_t plane, float seconds, float rate,
                    float distance);
// The camera distance at which shadows have faded out: farther with the highest detail setting.
float AvShadowFarDistance();
// Fades the shadow out over `seconds` (0: it stays).
void AvShadowSetFade(HShadow shadow, float seconds);

// The shadow mode; a mode of AV_SHADOW_MODES or more is logged and the mode stays.
void AvShadowSetMode(uint32_t mode);
uint32_t AvShadowGetMode();

// For tests: the alpha (0..1) of the shadow's last update.
float AvShadowTestAlpha(HShadow shadow);
