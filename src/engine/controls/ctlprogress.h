// The progress bar: a current value against a maximum shown as the filled part of its rectangle,
// from the left or, in a rectangle taller than wide, from the bottom. It can count by itself at a
// rate and tell when it arrives, and show a coded text or the percentage or value over maximum.
// It draws through messages to itself, so skins draw their own bars. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grmodel.h"

// Styles: the text is the percentage, respectively the value over the maximum (the percentage
// wins when both are set).
const uint32_t CTL_PROGRESS_STYLE_PERCENT = 0x2000;
const uint32_t CTL_PROGRESS_STYLE_VALUES = 0x4000;
const uint32_t CTL_PROGRESS_AUTO_TEXT_STYLE_MASK = 0x6000;

// Messages; queries answer through the result pointer.
const uint32_t CTLPROGRESS_MSG_GET_CURRENT = 70;  // result: uint32_t
const uint32_t CTLPROGRESS_MSG_GET_MAX = 71;      // result: uint32_t
const uint32_t CTLPROGRESS_MSG_SET_CURRENT = 72;  // data: the value
const uint32_t CTLPROGRESS_MSG_SET_RATE = 73;     // data: pointer to increments per second
const uint32_t CTLPROGRESS_MSG_SET_MAX = 74;      // data: the value
const uint32_t CTLPROGRESS_MSG_SET_PERCENT = 75;  // data: the percentage
const uint32_t CTLPROGRESS_MSG_SET_TEXT = 76;     // data: coded text or null
const uint32_t CTLPROGRESS_MSG_DRAW_TEXT = 77;    // to itself: FrameTextRecord
const uint32_t CTLPROGRESS_MSG_DRAW_BAR = 78;     // to itself: CtlProgressDraw
const uint32_t CTLPROGRESS_MSG_INVALIDATE = 79;   // data: part bits (0 and 1 the bar, 2 the text)

// Told to the parent when counting arrives at 0 or the maximum.
const uint32_t CTLPROGRESS_NOTIFY_ARRIVED = 6;

// What message 78 draws from.
struct CtlProgressDraw {
    FrameMsgDraw build;
    const wchar_t* text;  // null without a text
    uint32_t current;
    uint32_t max;
};

// The bar's class; it reads no create parameter (maximum 100, current 0).
uint32_t CtlProgressProc(const FrameMsgHdr* hdr, void* data, void* result);

uint32_t CtlProgressGetMax(uint32_t frameId);

// Counts by `incrementsPerSecond` (negative: down; 0 stops).
void CtlProgressSetIncrementsPerSecond(uint32_t frameId, float incrementsPerSecond);

// For skins: whether `rect` is taller than wide; `rect` turned a quarter turn; the models turned
// back, so that a bar laid out across fills upward.
bool CtlProgressRectIsVertical(const MathRect& rect);
void CtlProgressRotateRect(MathRect* rect);
void CtlProgressRotateModels(uint32_t count, const HGrModel* models);
