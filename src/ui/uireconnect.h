// The reconnect dialog: an icon, the caller's message and Yes and No buttons, offered when the
// player may rejoin the game they were last in. With the countdown the Yes button waits three
// seconds while a timer text counts them down. It tells its parent 6 for Yes and 7 for No and
// stays open until the parent closes it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter; required.
struct UiReconnectParam {
    uint32_t countdown;
    const wchar_t* message;  // coded
};

// Children.
const uint32_t UI_RECONNECT_CHILD_ICON = 0;
const uint32_t UI_RECONNECT_CHILD_MESSAGE = 1;
const uint32_t UI_RECONNECT_CHILD_TIMER = 2;
const uint32_t UI_RECONNECT_CHILD_YES = 3;
const uint32_t UI_RECONNECT_CHILD_NO = 4;

uint32_t UiReconnectProc(const FrameMsgHdr* hdr, void* data, void* result);
