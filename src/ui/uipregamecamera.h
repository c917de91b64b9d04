// The camera of the pre-game scene: it orbits the spot where the account's characters stand,
// with smoothed pitch, yaw, distance, field of view and focus, four presets that the pages and
// character creation choose, and mouse control within what the preset allows. Plain values; the
// scene owns one.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// Presets: the landscape (login, PvP/roleplay choice), the upper body and the close-up (creation)
// and the character (character select, creation).
const uint32_t UI_PREGAME_VIEW_LANDSCAPE = 0;
const uint32_t UI_PREGAME_VIEW_UPPER_BODY = 1;
const uint32_t UI_PREGAME_VIEW_CLOSE_UP = 2;
const uint32_t UI_PREGAME_VIEW_CHARACTER = 3;
const uint32_t UI_PREGAME_VIEWS = 4;

// Held-button flags of the mouse messages.
const uint32_t UI_PREGAME_HELD_LEFT = 0x2;
const uint32_t UI_PREGAME_HELD_RIGHT = 0x4;

struct UiPregameCamera {
    MathSmoothCdRecord pitch;     // radians, positive looks down
    MathSmoothCd2Record focus;    // offset toward the eye (negative: beyond the spot), height
    MathSmoothCdRecord distance;  // from the focus to the eye
    MathSmoothCdRecord fov;       // radians
    MathSmoothCdRecord yaw;       // radians within -pi..pi
    uint32_t viewMode;
    float height;          // the shown character's total height
    float heightPair[2];   // and its two reference heights
};

struct UiPregamePose {
    Vec3 eye;
    Vec3 focus;
};

// The initial camera: the landscape preset with its framing, every height 70.
void UiPregameCameraInit(UiPregameCamera* camera);
// Sets the targets of preset `mode` (below UI_PREGAME_VIEWS) and makes it current.
void UiPregameCameraSetPreset(UiPregameCamera* camera, uint32_t mode);

// A drag of (dx, dy) frame units with the held-button flags: the right button turns, the left zooms.
void UiPregameCameraDrag(UiPregameCamera* camera, float dx, float dy, uint32_t held);
// The wheel's delta, 120 a notch.
void UiPregameCameraWheel(UiPregameCamera* camera, int32_t delta);

// The focus height to frame the stored character heights in a visible height of `visible`.
float UiPregameCameraHeightTarget(const UiPregameCamera& camera, float visible);
// The pose at the spot from the current values, or from the targets.
UiPregamePose UiPregameCameraPose(const UiPregameCamera& camera, const Vec3& spot, bool targets);

// One frame of `seconds`: the slow pan of the landscape preset, then the smoothers.
void UiPregameCameraStep(UiPregameCamera* camera, float seconds);
