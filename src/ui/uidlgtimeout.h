// The time-out dialog: a two-button message box whose text is its creator's text with the seconds
// left, counted down once a second; at zero it acts as its first button (notification 9).
// Create it with the coded text as create parameter, push UiCtlDlgProc, caption buttons 4 and 6
// (message-box messages 76 and 78), then start it with DlgTimeoutStart.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t DlgTimeoutProc(const FrameMsgHdr* hdr, void* data, void* result);

// Starts the count of `seconds`; the text shows them at once.
void DlgTimeoutStart(uint32_t dialog, uint32_t seconds);
