// The slider: an integer value in a range chosen by dragging a thumb along a track, pressing the
// track (the thumb walks toward the pointer) or the arrow keys. It keeps its position as a
// fraction of the range, so drags are continuous while the values told are whole. Skins answer
// its size question and draw its layers. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Style: vertical (else horizontal).
const uint32_t CTLSLIDER_STYLE_VERTICAL = 0x2000;

// Messages.
const uint32_t CTLSLIDER_MSG_SET_RANGE = 70;  // data: CtlSliderRange
const uint32_t CTLSLIDER_MSG_SET_VALUE = 71;  // data: the value
const uint32_t CTLSLIDER_MSG_GET_VALUE = 72;  // data: int32_t* out
const uint32_t CTLSLIDER_MSG_GET_SIZES = 73;  // data: CtlSliderSizes* out, answered by skins first

// Notifications: the left button went down (value 0); the value changed (value: the new one);
// the left button went up (value: the final one).
const uint32_t CTLSLIDER_NOTIFY_PRESSED = 6;
const uint32_t CTLSLIDER_NOTIFY_CHANGED = 7;
const uint32_t CTLSLIDER_NOTIFY_RELEASED = 8;

struct CtlSliderRange {
    int32_t min;
    int32_t max;
};

struct CtlSliderSizes {
    float trackThickness;
    float thumbHeight;
    float thumbWidth;
};

// The slider's class; its create parameter points at a CtlSliderRange, or is null.
uint32_t CtlSliderProc(const FrameMsgHdr* hdr, void* data, void* result);

void CtlSliderSetRange(uint32_t frameId, CtlSliderRange range);

// Moves the thumb to `value` (within the range) without telling the parent.
void CtlSliderSetValue(uint32_t frameId, int32_t value);
int32_t CtlSliderGetValue(uint32_t frameId);
