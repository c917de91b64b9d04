// OS input: window messages become translated OsMsg records for the event layer and the native
// windows. Only what the native windows and the game window's procedure need is here so far,
// each function marked interim; the input queue, the key table, the hidden-cursor mode and the
// input method's records come with the input module itself.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/os/win32/oskeys.h"

// Translated message types.
enum OsMsgType : uint32_t {
    OS_MSG_CHAR = 0,
    OS_MSG_DEVICE_CHANGE = 1,
    OS_MSG_APP_0 = 2,
    OS_MSG_APP_1 = 3,
    OS_MSG_IME_CHAR = 7,
    OS_MSG_KEY_DOWN = 13,
    OS_MSG_KEY_UP = 14,
    OS_MSG_KILL_FOCUS = 15,
    OS_MSG_BUTTON_DOWN = 16,
    OS_MSG_MOUSE_LEAVE = 17,
    OS_MSG_MOUSE_MOVE = 18,
    OS_MSG_BUTTON_UP = 19,
    OS_MSG_CAPTURE_LOST = 20,
    OS_MSG_WHEEL = 21,
    OS_MSG_MOVE = 22,
    OS_MSG_ACTIVATE_APP = 23,
    OS_MSG_ACTIVATE = 24,
    OS_MSG_SET_FOCUS = 25,
    OS_MSG_SIZE = 26,
    OS_MSG_TIMER = 27,
};

// One translated message; a type sets only the fields it names, the others keep their values.
struct OsMsg {
    uint32_t type;
    int32_t x;
    int32_t y;
    uint32_t code;
    uint32_t flag;
    void* data;
};

// One window message as received.
struct OsInputMsg {
    HWND window;
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    void* data;  // owned data of an input-method message; null for window messages
};

// Translates `msg` into `osMsg`; false when it gives no message. WM_CLOSE destroys the window.
// Interim: characters, timer ticks, activation, focus, size, position, mouse buttons, moves and
// leave; keys and input-method messages give nothing until the input module exists.
bool OsInputTranslate(const OsInputMsg* msg, OsMsg* osMsg);

// The input method's verdict on a message of the game window (nonzero: handled). Interim: there
// is no input method and no input queue yet, so every message is left to the window.
int OsInputFilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
