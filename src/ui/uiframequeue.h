// The frame queue: pop-up panels (announcements, notices, dialogue lines) that the in-game view
// adds while another may still be on screen. Every queue frame is a placement container with a
// priority; across all of them exactly one queued frame is shown at a time, the highest priority
// first and, within one priority, the oldest. When it leaves, the next one shows.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/uiplacementcontainer.h"

// Create parameter: a pointer to the queue frame's priority (uint32_t), which must be given.
uint32_t UiFrameQueueProc(const FrameMsgHdr* hdr, void* data, void* result);

// Control messages of a queue frame.
const uint32_t UI_FRAME_QUEUE_MSG_CLEAR = 73;        // destroys every queued frame
const uint32_t UI_FRAME_QUEUE_MSG_CLOSE_CHILD = 74;  // data: child code
const uint32_t UI_FRAME_QUEUE_MSG_ADD = 75;          // data: UiPlacementItem; result: the new frame id
const uint32_t UI_FRAME_QUEUE_MSG_GET_CHILD = 77;    // data: child code; result: its frame id

// Control messages the queue sends its frames.
const uint32_t UI_FRAME_QUEUE_MSG_SHOWN = 70;     // the frame is now the one shown
const uint32_t UI_FRAME_QUEUE_MSG_MAY_HIDE = 71;  // result word (preset 1): 0 keeps it on screen
const uint32_t UI_FRAME_QUEUE_MSG_WAITING = 72;   // another frame waits behind it

// Notifications a queued frame sends its queue (value: the frame itself).
const uint32_t UI_FRAME_QUEUE_NOTIFY_DONE = 6;        // leave the queue and hide
const uint32_t UI_FRAME_QUEUE_NOTIFY_LEAVE = 7;       // leave the queue, stay as it is
const uint32_t UI_FRAME_QUEUE_NOTIFY_HIDE = 8;        // hide, stay queued
const uint32_t UI_FRAME_QUEUE_NOTIFY_ENQUEUE = 9;     // queue again
const uint32_t UI_FRAME_QUEUE_NOTIFY_IS_SHOWN = 10;   // result word: 1 when it is the frame shown
// Result word: 1 when a later sibling waits. Not 11: the in-game view takes 11 from its notices'
// queue as the word to end the program.
const uint32_t UI_FRAME_QUEUE_NOTIFY_IS_BEHIND = 12;

// The most frames one queue frame keeps waiting behind the shown one; adding one more destroys the
// oldest waiting frame (logged once per queue frame).
const uint32_t UI_FRAME_QUEUE_WAITING_MAX = 64;

// Asks the queue of the queued frame `frame` whether `frame` is the one shown now; false for a
// frame outside any queue.
bool UiFrameQueueIsShown(uint32_t frame);

// A queued frame's user word holds its place in the queue; this value (in its low 32 bits) marks a
// frame out of the queue, which a frame may set on itself to be shown without queuing.
const uint32_t UI_FRAME_QUEUE_NOT_QUEUED = 0xFFFFFFFF;

// Published with a pointer to a word: 1 when a queued frame was shown, 0 when one was hidden.
const uint32_t UI_MSG_FRAME_QUEUE_CHANGED = 0x1000009A;
