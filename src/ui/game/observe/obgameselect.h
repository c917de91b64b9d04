// The observer windows of the in-game view. The match browser, the floating dialog
// "ObserveSelect", lists the matches that can be watched, observes the one the player picks and,
// in its automatic mode, picks the next of a shuffled rotation every 15 seconds. The camera panel,
// the view's child 86 "ObserveAuto" while the local player observes a match, has one check box that
// lets the camera follow the action by itself and a second that hides the interface; both choices
// are kept in the preferences.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Ends a pending observe request: the match browser may ask again.
const uint32_t UI_MSG_OBSERVE_REQUEST_ENDED = 0x1000010B;

// Children of the match browser.
const uint32_t OB_SELECT_CHILD_EXPLANATION = 0;
const uint32_t OB_SELECT_CHILD_LIST = 1;
const uint32_t OB_SELECT_CHILD_EMPTY = 2;
const uint32_t OB_SELECT_CHILD_CLOSE = 3;
const uint32_t OB_SELECT_CHILD_OBSERVE = 4;
const uint32_t OB_SELECT_CHILD_COUNTDOWN = 5;

uint32_t ObGameSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

uint32_t ObGameSelectAutoProc(const FrameMsgHdr* hdr, void* data, void* result);
