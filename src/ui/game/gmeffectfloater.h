// The effect floater: a short keyframed animation of one model that its creator hands over, its
// opacity, position and scale each following a track of keys. The effect monitor pops its icons in
// with it and the damage monitor jitters a struck skill. At the end it tells its parent and stays
// in its last state until the parent destroys it.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

// Easing of the segment that ends at a key, from the previous key's value a to this key's b at
// fraction u: linear, cubic (u³), cube root (u^(1/3)); any other value holds a for the segment.
const uint32_t GM_EFFECT_FLOATER_EASE_LINEAR = 1;
const uint32_t GM_EFFECT_FLOATER_EASE_CUBIC = 2;
const uint32_t GM_EFFECT_FLOATER_EASE_CUBE_ROOT = 3;

// A key of a scalar track. `step` is the time in seconds from the previous key; the first key's
// step and easing are never used.
struct GmEffectFloaterKey {
    float step;
    uint32_t easing;
    float value;
};

// A key of the position track; x and y ease with the same fraction.
struct GmEffectFloaterPointKey {
    float step;
    uint32_t easing;
    float x;
    float y;
};

// The create parameter. The floater takes a handle of its own to `model`; the creator keeps and
// closes its own. `rect` is the model's geometry {x0, y0, x1, y1}. Every track needs a key.
struct GmEffectFloaterCreate {
    HGrModel model;
    MathRect rect;
    float widthFactor;
    float heightFactor;
    const GmEffectFloaterKey* opacityKeys;
    uint32_t opacityCount;
    const GmEffectFloaterPointKey* positionKeys;
    uint32_t positionCount;
    const GmEffectFloaterKey* scaleKeys;
    uint32_t scaleCount;
};

// Frame style: position and scale are fractions of the floater's frame, not units.
const uint32_t GM_EFFECT_FLOATER_STYLE_RELATIVE = 0x1000;
// Told to the parent once, in the time step that reaches the end of the longest track.
const uint32_t GM_EFFECT_FLOATER_NOTIFY_DONE = 6;

// The floater's frame procedure; its create parameter is a GmEffectFloaterCreate.
uint32_t GmEffectFloaterProc(const FrameMsgHdr* hdr, void* data, void* result);
