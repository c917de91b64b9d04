// The server-wait dialog: a line of text and one cancel button, put up by a screen that waits for
// a server reply. It is made hidden and shows itself only when the wait lasts 3 seconds. The
// button tells the parent 7 and leaves the dialog to it; the parent destroys it when the reply
// comes or the wait is cancelled.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Create with FrameCreate(parent, 0, child code, DlgNetCancelProc, nullptr, nullptr).
uint32_t DlgNetCancelProc(const FrameMsgHdr* hdr, void* data, void* result);
