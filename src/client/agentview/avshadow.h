// Agent shadows: dark overlays laid on the ground under characters, faded with the camera
// distance and tinted by the map's light. Every shadow starts as a blob, one shared round texture
// scaled to its model. By the shadow mode (0 to 4, the views' shadow preference), the shadows
// nearest the focus agent get a real one instead: their model drawn from the sun into a texture of
// a shadow group, which their overlay shows stretched along the sun. Shadows move between blob and
// group textures by fading out and in. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "engine/model/model.h"

typedef HHandle HShadow;

const uint32_t AV_SHADOW_MODES = 5;

void AvShadowStartup();
void AvShadowShutdown();

// A shadow of `model` (null: the smallest blob) at `position`; `first` marks the focus agent's,
// which sorts before every other and reassigns the group textures at once. Closing the handle
// ends it.
HShadow AvShadowCreate(HModel model, const Vec3& position, bool first);
// Lays the shadow at `position` on `plane`, fading it over `seconds` and by the camera
// `distance`; whether it drew `model` advanced by `seconds` x `rate` (the caller's model then
// advances by 0 this frame).
bool AvShadowUpdate(HShadow shadow, HModel model, const Vec3& position, uint32_t plane, float seconds, float rate,
                    float distance);
// Fades the shadow out over `seconds` (0: it stays).
void AvShadowSetFade(HShadow shadow, float seconds);
// The camera distance at which shadows have faded out: farther with the highest detail setting.
float AvShadowFarDistance();

// The shadow mode; a mode of AV_SHADOW_MODES or more is logged and the mode stays.
void AvShadowSetMode(uint32_t mode);
uint32_t AvShadowGetMode();

// Once per frame: the group textures go to the shadows nearest `focus`'s view, through a fade out
// and in of those that change.
void AvShadowUpdateProximity(AgentId focus);
// Once per frame: once the changing shadows have faded out, they swap textures and fade in.
void AvShadowFinishTransitions();

// For tests: the alpha (0..1) of the shadow's last update, its group (-1: blob) and texture
// index (-1: none), and whether it is changing textures.
float AvShadowTestAlpha(HShadow shadow);
int32_t AvShadowTestGroup(HShadow shadow);
int32_t AvShadowTestIndex(HShadow shadow);
bool AvShadowTestInTransition(HShadow shadow);
// The sun elevation (radians) shadows are cast from for the map's sun `angle`: kept between 40
// and 85 degrees, 40 for no number.
float AvShadowSunElevation(float angle);
// For tests: the sun elevation's sine.
float AvShadowTestSunSine();
