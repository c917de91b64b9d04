// The placement control: while the interface customization page is on screen, one lies over each
// movable window of the interface (its target, a sibling), outlines and names it, and lets the
// player move it by dragging or with the arrow keys and move it by its resize handles. Every new
// placement is stored in the target's window preference.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter.
struct UiCtlPlaceTarget {
    uint32_t childCode;   // of the target among the control's siblings
    uint32_t windowPref;  // the target's window preference
};

uint32_t UiCtlPlaceProc(const FrameMsgHdr* hdr, void* data, void* result);

// Published when the customization page goes: the placement controls remove themselves.
const uint32_t UI_MSG_CUSTOMIZE_ENDED = 0x10000174;
// Published with a pointer to a word: 1 while the customization page is on screen, else 0.
const uint32_t UI_MSG_CUSTOMIZE_SHOWN = 0x10000175;
