// OS input: every keyboard and mouse message of the game window passes through the OS input
// queue and comes out translated into an OsMsg record. The game window's procedure hands each
// message to OsInputFilterMessage; once per pump of the interactive event context the event
// layer's input step pumps the thread's Windows messages and reads the queue back. The native
// windows translate their messages directly. Keys are identified by their place on a US keyboard,
// whatever layout the player uses; typed text comes from the character messages. Everything runs
// on the thread that owns the game window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/os/win32/oskeys.h"
#include "base/rtl/math.h"

// Translated message types.
enum OsMsgType : uint32_t {
    OS_MSG_CHAR = 0,
    OS_MSG_DEVICE_CHANGE = 1,
    OS_MSG_APP_0 = 2,  // the graphics back end met a driver error
    OS_MSG_APP_1 = 3,  // the graphics device was reset
    // Input-method records, their payloads laid out in osimerecord.h.
    OS_MSG_IME_CANDIDATES_CHANGED = 4,  // data: candidate payload
    OS_MSG_IME_CANDIDATES_OPENED = 5,   // data: candidate payload
    OS_MSG_IME_CANDIDATES_CLOSED = 6,
    OS_MSG_IME_CHAR = 7,
    OS_MSG_IME_STATE = 8,      // x: 0 imm32, 1 text services; code: open state; flag: ImeLanguage
    OS_MSG_IME_READING = 9,    // data: reading payload
    OS_MSG_IME_READING_CLOSED = 10,
    OS_MSG_IME_SELECTION = 11,  // x: caret; code, flag: selection start and end
    OS_MSG_IME_COMPOSITION = 12,  // data: composition payload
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

// The flag of a key or character message that repeats a key already down.
const uint32_t OS_MSG_REPEAT = 0x4000;

// One translated message; a type sets only the fields it names, the others keep their values.
// Positions are client pixels (y down), or, while the cursor is hidden, the movement since the
// cursor was last parked.
struct OsMsg {
    uint32_t type;
    int32_t x;
    int32_t y;
    uint32_t code;  // key, button, character, wheel delta (signed) or state
    uint32_t flag;  // repeat, or double-click
    void* data;
};

// One window message as received; 20 bytes in the shipping build.
struct OsInputMsg {
    HWND window;
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    void* data;  // owned data of an input-method message; null for window messages
};
#if defined(__i386__)
static_assert(sizeof(OsInputMsg) == 20, "OsInputMsg is 20 bytes");
#endif

// --- The queue ---

// Queues a message of the game window and answers the input method's verdict, nonzero when it
// handled the message (the window procedure then skips the default procedure).
int OsInputFilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues `msg` as it is, the queue owning its data until it is read; true.
bool OsInputPost(const OsInputMsg& msg);

// Dispatches one waiting Windows message of the calling thread; false when none waited. `*quit`
// is set when it was WM_QUIT.
bool OsInputPumpMessage(bool* quit);

// The next queued message that translates into `osMsg`; false when the queue ran empty.
bool OsInputNext(OsMsg* osMsg);

// After every presented frame: drops what was queued two calls ago, read or not, and destroys
// `window` when a close request it held was never read.
void OsInputCompact(HWND window);

// Translates `msg` into `osMsg`; false when it gives no message. WM_CLOSE destroys the window.
bool OsInputTranslate(const OsInputMsg* msg, OsMsg* osMsg);

// Takes the next queued message as it was queued, untranslated; false when the queue ran empty.
// Its data, if any, passes to the caller.
bool OsInputTakeMessage(OsInputMsg* msg);

// --- The focused edit field, for the input method ---

// The field's text (`chars` UTF-16 units), its text rectangle in client pixels, and its caret and
// selection ends (either order), handed to the input method.
void OsInputSetEditText(const wchar_t* text, uint32_t chars);
void OsInputSetEditRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void OsInputSetEditSelection(int32_t cursor, int32_t start, int32_t end);

// --- The hidden cursor of mouse-look ---

// Hides the cursor and parks it in the middle of the focused window, so that mouse moves report
// movements; true when the cursor is hidden (already or now).
bool OsInputHideCursor();

// Shows the cursor again where it was when it was hidden.
void OsInputRestoreCursor();

// --- Keys ---

// Whether `key` is down right now: KEY_ALT, KEY_CTRL, KEY_SHIFT, KEY_SPACE or KEY_RIGHT only.
bool OsInputIsKeyDownAsync(uint32_t key);

// Whether Shift is down as the thread's messages have it; `key` must be KEY_SHIFT.
bool OsInputIsShiftDown(uint32_t key);

// Whether Caps Lock is on; `key` must be KEY_CAPS_LOCK.
bool OsInputIsKeyToggled(uint32_t key);

// Simulate a press (key down only) of Page Down, respectively Page Up.
void OsInputPressPageDown();
void OsInputPressPageUp();

// --- Gamepads ---

const uint32_t OS_INPUT_MAX_GAMEPADS = 4;

// Gamepad buttons are bits 1 to 16 (bit 0 is never set): 1 A, 2 B, 3 X, 4 Y, 5 Start, 6 Back,
// 7 and 8 the shoulders, 9 and 10 the triggers (any pull), 11 and 12 the stick presses, 13 down,
// 14 left, 15 up, 16 right on the d-pad.
const uint32_t GAMEPAD_BUTTON_COUNT = 17;

// One reading of a pad: sticks freed of their dead zone and scaled to -1..1 (y up), triggers 0..1.
struct OsGamepadState {
    float leftX;
    float leftY;
    float rightX;
    float rightY;
    float leftTrigger;
    float rightTrigger;
    uint32_t buttons;
};
static_assert(sizeof(OsGamepadState) == 28, "a gamepad reading is 28 bytes");

// Reads pad `index` (below OS_INPUT_MAX_GAMEPADS) into `state`; false when the system has no
// XInput library or no pad in that slot. The library is loaded from the system folder on the
// first read, once.
bool OsInputGetGamepad(uint32_t index, OsGamepadState* state);

// A stick's raw signed 16-bit position as -1..1 on both axes, 0 inside the dead zone.
Vec2 OsInputGamepadStick(int16_t rawX, int16_t rawY);

// Starts the media-center shell when this is a media-center edition of Windows and its shell
// exists.
void OsLaunchMediaCenter();
