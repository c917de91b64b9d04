// The page control: a tab control holding pages (child frames of the caller's class) and, for
// each, a button in a tab row along its top; pressing a button shows its page and hides the one
// shown before. The row can wrap, shrinks its buttons to fit otherwise, and can hide itself while
// one page exists. A derived class supplies the looks. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles: the tab row hides while at most one page exists; the measured height, respectively
// width, is the current page's (either also updates the layout on a page change); the row wraps.
const uint32_t CTL_PAGE_STYLE_SINGLE = 0x2000;
const uint32_t CTL_PAGE_STYLE_PAGE_HEIGHT = 0x8000;
const uint32_t CTL_PAGE_STYLE_PAGE_WIDTH = 0x10000;
const uint32_t CTL_PAGE_STYLE_WRAP = 0x20000;

// Messages.
const uint32_t CTL_PAGE_MSG_ADD_PAGE = 70;         // data: CtlPageAdd; result: uint32_t page frame or null
const uint32_t CTL_PAGE_MSG_DISABLE_PAGE = 71;     // data: page code
const uint32_t CTL_PAGE_MSG_ENABLE_PAGE = 72;      // data: page code
const uint32_t CTL_PAGE_MSG_GET_CURRENT = 73;      // result: int32_t
const uint32_t CTL_PAGE_MSG_GET_PAGE_FRAME = 74;   // data: page code; result: uint32_t
const uint32_t CTL_PAGE_MSG_GET_PAGE_CODE = 75;    // data: button code; result: uint32_t
const uint32_t CTL_PAGE_MSG_IS_PAGE_ENABLED = 76;  // data: page code; result: uint32_t
const uint32_t CTL_PAGE_MSG_SHOW_PAGE = 77;        // data: page code, no notification
const uint32_t CTL_PAGE_MSG_GET_ART = 78;          // to itself: data the single-page flag; result CtlPageArt

// Notifications: a button press changed the page (value: its code); a page's own notification
// (value: a CtlPageNotify).
const uint32_t CTL_PAGE_NOTIFY_CHANGED = 6;
const uint32_t CTL_PAGE_NOTIFY_PAGE = 7;

struct CtlPageAdd {
    const wchar_t* caption;  // the button's create parameter, a coded caption
    uint32_t style;
    uint32_t code;  // at least 0 as int32_t; its button has the code ~code
    FrameProc proc;
    void* param;
};

// The looks: classes pushed on every page and button (null: none) and the tab row's measures.
struct CtlPageArt {
    FrameProc pageProc;
    FrameProc buttonProc;
    float xStart;
    float gap;
    float overlap;
    float rowHeight;
    float minButtonWidth;
};

struct CtlPageNotify {
    uint32_t code;
    uint32_t notifyId;
    uintptr_t value;
};

// The control's class; it reads no create parameter.
uint32_t CtlPageProc(const FrameMsgHdr* hdr, void* data, void* result);

// Adds a page and its button; the first page becomes the current one. Answers the page frame.
uint32_t CtlPageAddPage(uint32_t frameId, const CtlPageAdd& add);
uint32_t CtlPageGetPageFrame(uint32_t frameId, uint32_t pageCode);
uint32_t CtlPageGetPageCode(uint32_t frameId, uint32_t buttonCode);
bool CtlPageIsPageEnabled(uint32_t frameId, uint32_t pageCode);
int32_t CtlPageGetCurrent(uint32_t frameId);
// Shows the page without notification.
void CtlPageShowPage(uint32_t frameId, uint32_t pageCode);
// Disables, respectively enables, the page's button.
void CtlPageEnablePage(uint32_t frameId, uint32_t pageCode, bool enable);
