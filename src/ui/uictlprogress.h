// The machinery every product bar shares: how full a bar is, where its fill strip's leading edge
// stands, and the eased colour blends of its fill and border. The bar classes draw with them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// How long a colour change blends, in seconds.
const float UI_CTL_PROGRESS_BLEND_SECONDS = 0.5f;

// value / maximum, 0 when the maximum is 0; values a server sends beyond the maximum or below
// zero (or not numbers) give a full respectively empty bar.
float UiCtlProgressFillFraction(float value, float maximum);

// The leading edge of a fill strip over [left, right] for `fraction`, whose image marks the edge
// with its columns `a` and `b`, rounded to a whole unit.
float UiCtlProgressFillPosition(float left, float right, float fraction, float a, float b);

// 3s² - 2s³ of s = 1 - a / b, clamped to 0..1; 1 when b is not positive.
float UiCtlEase(float a, float b);

// A colour on its way from the colour shown when it was asked for to the new one.
struct UiCtlColorBlend {
    float remaining = 0;  // seconds
    uint32_t source = 0xFFFFFFFF;
    uint32_t target = 0xFFFFFFFF;
};

// The colour `blend` shows now, per channel.
uint32_t UiCtlColorBlendGet(const UiCtlColorBlend& blend);
// Starts a blend from the colour shown now to `color`.
void UiCtlColorBlendStart(UiCtlColorBlend* blend, uint32_t color);
// Advances the blend by `elapsed` seconds; false when it had already ended.
bool UiCtlColorBlendStep(UiCtlColorBlend* blend, float elapsed);

// The plain product bar over the engine progress bar: a fill strip with a marker at its edge, a
// border, rate arrows, and fill and border colours that blend to a new colour.
uint32_t UiCtlProgressProc(const FrameMsgHdr* hdr, void* data, void* result);

// Messages of the product bars beyond the engine's.
const uint32_t UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR = 80;  // data: pointer to ARGB
const uint32_t UI_CTL_PROGRESS_MSG_SET_FILL_COLOR = 81;    // data: pointer to ARGB
const uint32_t UI_CTL_PROGRESS_MSG_SET_RATE_ARROWS = 82;   // data: signed count, 0 none
