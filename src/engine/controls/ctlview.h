// The scrolling view: shows one page frame, usually larger than the view, through a clipping child
// and scrolls it with a vertical and a horizontal scroll bar that it makes and drops as the page's
// size needs, below an optional header. Its own messages sit at the top of the message range, so
// every lower control message sent to the view reaches the page. The auto-complete list and the
// message box show their contents through it. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Styles: a page lower than the view sits at its bottom; a narrower page at its right; where the
// bars go (one of left and right, one of bottom and top); enabled bars show even when the page fits.
const uint32_t CTL_VIEW_STYLE_PAGE_BOTTOM = 0x2000;
const uint32_t CTL_VIEW_STYLE_PAGE_RIGHT = 0x4000;
const uint32_t CTL_VIEW_STYLE_SCROLL_ON_BOTTOM = 0x8000;
const uint32_t CTL_VIEW_STYLE_SCROLL_ON_LEFT = 0x10000;
const uint32_t CTL_VIEW_STYLE_SCROLL_ON_RIGHT = 0x20000;
const uint32_t CTL_VIEW_STYLE_SCROLL_ON_TOP = 0x40000;
const uint32_t CTL_VIEW_STYLE_SCROLL_ALWAYS = 0x80000;

// Children by child code.
const uint32_t CTL_VIEW_CHILD_CLIP = 0;  // its child 0 is the page
const uint32_t CTL_VIEW_CHILD_HEADER = 1;
const uint32_t CTL_VIEW_CHILD_HORZ_SCROLL = 2;
const uint32_t CTL_VIEW_CHILD_VERT_SCROLL = 3;

// Messages; the view sends every other control message on to the page.
const uint32_t CTL_VIEW_MSG_SHOW_HEADER = 0x7FFFFFF3;     // data: flag
const uint32_t CTL_VIEW_MSG_SET_SCROLL_POS = 0x7FFFFFF4;  // data: the vertical position
const uint32_t CTL_VIEW_MSG_CREATE_PAGE = 0x7FFFFFF5;     // data: CtlViewChild
const uint32_t CTL_VIEW_MSG_SET_STEP = 0x7FFFFFF6;        // data: the signed step
const uint32_t CTL_VIEW_MSG_SET_HORZ_SCROLL_POS = 0x7FFFFFF7;
const uint32_t CTL_VIEW_MSG_CREATE_HEADER = 0x7FFFFFF8;         // data: CtlViewChild
const uint32_t CTL_VIEW_MSG_SHOW_RECT = 0x7FFFFFF9;             // data: MathRect in page units
const uint32_t CTL_VIEW_MSG_SHOW_SCROLL_BARS = 0x7FFFFFFA;      // data: flag
const uint32_t CTL_VIEW_MSG_GET_VERT_SCROLL_DATA = 0x7FFFFFFB;  // result: CtlViewScrollData
const uint32_t CTL_VIEW_MSG_GET_PAGE_FRAME = 0x7FFFFFFC;        // result: uint32_t
const uint32_t CTL_VIEW_MSG_GET_SCROLL_CLASS = 0x7FFFFFFD;      // asked of itself: result FrameProc, null
const uint32_t CTL_VIEW_MSG_GET_HORZ_SCROLL_DATA = 0x7FFFFFFE;  // result: CtlViewScrollData
const uint32_t CTL_VIEW_MSG_GET_HEADER_FRAME = 0x7FFFFFFF;      // result: uint32_t

// Notification after a layout that changed the page's size; the value points at a CtlViewPageInfo.
const uint32_t CTL_VIEW_NOTIFY_PAGE_SIZE = 0x7FFFFFFF;

// A page or header to create; also the view's optional create parameter (its page).
struct CtlViewChild {
    uint32_t style;
    FrameProc proc;
    void* param;
};

// A bar's page size, range and position; all zero without the bar.
struct CtlViewScrollData {
    int32_t pageSize;
    int32_t min;
    int32_t max;
    int32_t position;
};

struct CtlViewPageInfo {
    float width;
    float height;
    CtlViewScrollData horz;
    CtlViewScrollData vert;
};

// The view's class; its create parameter is a CtlViewChild for the page, or null.
uint32_t CtlViewProc(const FrameMsgHdr* hdr, void* data, void* result);
// The clipping child's class: it passes its children's notifications up.
uint32_t CtlViewClipProc(const FrameMsgHdr* hdr, void* data, void* result);

// Replaces the page, respectively the header.
void CtlViewCreatePage(uint32_t frameId, const CtlViewChild& page);
void CtlViewCreateHeader(uint32_t frameId, const CtlViewChild& header);
uint32_t CtlViewGetPageFrame(uint32_t frameId);
uint32_t CtlViewGetHeaderFrame(uint32_t frameId);  // 0 without one
void CtlViewShowHeader(uint32_t frameId, bool show);
// Whether the bars that exist are shown.
void CtlViewShowScrollBars(uint32_t frameId, bool show);
// The wheel's and the arrows' step in frame units (32 at creation).
void CtlViewSetStep(uint32_t frameId, int32_t step);
// Moves to a position of the vertical, respectively horizontal, bar when it exists.
void CtlViewSetScrollPos(uint32_t frameId, int32_t position);
void CtlViewSetHorzScrollPos(uint32_t frameId, int32_t position);
// Scrolls the least that brings the rectangle of the page into view.
void CtlViewShowRect(uint32_t frameId, const MathRect& rect);
CtlViewScrollData CtlViewGetVertScrollData(uint32_t frameId);
CtlViewScrollData CtlViewGetHorzScrollData(uint32_t frameId);
