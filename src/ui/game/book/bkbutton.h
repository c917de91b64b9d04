// The book window's buttons and text children: the close and contents buttons, the page status
// button of the contents and the missing pages, the text styles of the pages' texts and the
// scroll view of their bodies. Pages and book-type frames create them as children.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The close button (this style bit) or the contents button (without it), 64 x 36.
const uint32_t BK_BUTTON_STYLE_CLOSE = 0x800000;
uint32_t BkButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

// The page status button, 22 x 22: its image is its state (0 to 2, or 3 following the mouse and
// enabled state) in the row of its kind.
const uint32_t BK_STATUS_MSG_SET_STATE = 81;  // data: the state
const uint32_t BK_STATUS_MSG_SET_KIND = 82;   // data: the kind
const uint32_t BK_STATUS_STATE_FIXED = 0;
const uint32_t BK_STATUS_STATE_FOLLOW = 3;
const uint32_t BK_STATUS_KIND_MISSING_MODEL = 2;
const uint32_t BK_STATUS_KIND_PRESENT = 3;
const uint32_t BK_STATUS_KIND_MISSING = 4;
const uint32_t BK_STATUS_KIND_UNAVAILABLE = 5;
uint32_t BkStatusButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
// The image the status button shows for `state` and `kind`, given whether it is disabled or pushed
// and whether the mouse is over it; 15 and above draw nothing.
uint32_t BkStatusButtonImage(uint32_t state, uint32_t kind, bool disabledOrPushed, bool hovered);

// Texts of the pages: title, header and small one-line texts, and the markup body.
uint32_t BkTextTitleProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkTextHeaderProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkTextSmallProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkTextMlBodyProc(const FrameMsgHdr* hdr, void* data, void* result);

// The scroll view of a page's body, and the art of its scroll bars.
uint32_t BkViewProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t BkScrollArtProc(const FrameMsgHdr* hdr, void* data, void* result);
