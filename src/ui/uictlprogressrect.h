// The thin product bar: three pixels high, a black background and a one-pixel inset fill drawn
// with plain rectangles, which a pulse brightens to white before it settles back.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

uint32_t UiCtlProgressRectProc(const FrameMsgHdr* hdr, void* data, void* result);

// Messages beyond the engine's.
const uint32_t UI_CTL_PROGRESS_RECT_MSG_PULSE = 80;
const uint32_t UI_CTL_PROGRESS_RECT_MSG_SET_COLOR = 81;  // data: ARGB

// Where the background and the fill stand in a bar of `size` for `fraction`, with screen pixels
// of `pixel` units: the fill inset by a pixel, a whole number of pixels wide and never quite empty.
struct UiCtlProgressRectLayout {
    MathRect background;
    MathRect foreground;
};
UiCtlProgressRectLayout UiCtlProgressRectLayoutOf(Vec2 size, float fraction, float pixel);

// The background's and the fill's colours for `color` at `opacity`, the fill `pulse` of the way to white.
struct UiCtlProgressRectColors {
    uint32_t background;
    uint32_t foreground;
};
UiCtlProgressRectColors UiCtlProgressRectColorsOf(uint32_t color, float opacity, float pulse);

// One step of `dt` seconds of a critically damped spring taking `value` to `target` in about
// `smoothing` seconds.
void UiCtlProgressSpringStep(float* value, float* velocity, float target, float dt, float smoothing);
