// The notice: one short line of text that the "NotifyText" queue of the in-game view shows in turn
// for as long as it takes to read, at least 4 seconds, between a fade in and a fade out.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t GM_NOTIFY_TEXT_CHILD_TEXT = 0;

// A queue item; its create parameter is the coded text. An empty or malformed text is logged and the item goes
// without being shown.
uint32_t GmNotifyTextProc(const FrameMsgHdr* hdr, void* data, void* result);
