// The scroll bar: a horizontal or vertical bar with two arrows, a track and a proportional thumb
// over an integer range of positions. It never moves itself: arrows, track, thumb drags, keys,
// animated scrolls and requests to bring a range into view are told to the parent, which sets the
// position. The drag-model control shows one model, as the picture that follows a drag.
// Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

// Styles: horizontal (else vertical); reversed (notifications and thumb run the other way);
// arrows only.
const uint32_t CTLSCROLL_STYLE_HORIZONTAL = 0x2000;
const uint32_t CTLSCROLL_STYLE_REVERSED = 0x4000;
const uint32_t CTLSCROLL_STYLE_ARROWS_ONLY = 0x8000;

// Messages; queries answer through the result pointer.
const uint32_t CTLSCROLL_MSG_GET_METRICS = 70;    // asked of itself: data CtlScrollMetrics, zeroed
const uint32_t CTLSCROLL_MSG_GET_ELEMENT = 71;    // result: uint32_t
const uint32_t CTLSCROLL_MSG_GET_PAGE_SIZE = 72;  // result: uint32_t
const uint32_t CTLSCROLL_MSG_GET_POSITION = 73;   // result: int32_t
const uint32_t CTLSCROLL_MSG_GET_RANGE = 74;      // result: CtlScrollRange
const uint32_t CTLSCROLL_MSG_ANIMATE = 75;        // data: the signed delta
const uint32_t CTLSCROLL_MSG_SHOW_RANGE = 76;     // data: CtlScrollRange
const uint32_t CTLSCROLL_MSG_SET_PAGE_SIZE = 77;  // data: the page size
const uint32_t CTLSCROLL_MSG_SET_POSITION = 78;   // data: the position
const uint32_t CTLSCROLL_MSG_SET_RANGE = 79;      // data: CtlScrollRange

// Notifications: a step forward or back, a page forward or back, a new position (value).
const uint32_t CTLSCROLL_NOTIFY_STEP_FORWARD = 6;
const uint32_t CTLSCROLL_NOTIFY_STEP_BACK = 7;
const uint32_t CTLSCROLL_NOTIFY_PAGE_FORWARD = 8;
const uint32_t CTLSCROLL_NOTIFY_PAGE_BACK = 9;
const uint32_t CTLSCROLL_NOTIFY_POSITION = 10;

// The parts of the bar.
const uint32_t CTLSCROLL_NONE = 0;
const uint32_t CTLSCROLL_FORWARD_ARROW = 1;
const uint32_t CTLSCROLL_BACK_ARROW = 2;
const uint32_t CTLSCROLL_FORWARD_TRACK = 3;
const uint32_t CTLSCROLL_BACK_TRACK = 4;
const uint32_t CTLSCROLL_THUMB = 5;

struct CtlScrollRange {
    int32_t min;
    int32_t max;  // inclusive
};

// A skin's answer to message 70; 0 keeps the default (thickness 12, square arrows).
struct CtlScrollMetrics {
    float thickness;
    float arrowLength;
};

// The bar's class; it reads no create parameter.
uint32_t CtlScrollProc(const FrameMsgHdr* hdr, void* data, void* result);

// The part under the last press, the page size, the first visible position and the range.
uint32_t CtlScrollGetElement(uint32_t frameId);
uint32_t CtlScrollGetPageSize(uint32_t frameId);
int32_t CtlScrollGetPosition(uint32_t frameId);
CtlScrollRange CtlScrollGetRange(uint32_t frameId);

// Whether the page is smaller than the range: whether there is anything to scroll.
bool CtlScrollCanScroll(uint32_t frameId);

// Scrolls by `delta` positions over a quarter second, telling each new position.
void CtlScrollAnimate(uint32_t frameId, int32_t delta);

// Tells the position that brings `range` into view, when it sticks out of the view on one side.
void CtlScrollShowRange(uint32_t frameId, CtlScrollRange range);

// The page size (below 2: 1), the position and the range; the position is kept within
// min..max + 1 - page size (min when the page holds the whole range).
void CtlScrollSetPageSize(uint32_t frameId, uint32_t pageSize);
void CtlScrollSetPosition(uint32_t frameId, int32_t position);
void CtlScrollSetRange(uint32_t frameId, CtlScrollRange range);

// The drag-model control's class; its create parameter points at a model handle, or is null.
uint32_t CtlDragModelProc(const FrameMsgHdr* hdr, void* data, void* result);

// The model the control shows (null: none); the control keeps a second handle.
void CtlDragModelSetModel(uint32_t frameId, HGrModel model);
