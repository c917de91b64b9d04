// The gamepads of osinput.h, read through XInput from the system folder.
#include <windows.h>
#include <xinput.h>

#include <cmath>
#include <cstdlib>

#include "base/os/win32/osinput.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/assertion.h"

namespace {

typedef DWORD(WINAPI* XInputGetStateProc)(DWORD index, XINPUT_STATE* state);

// Newest first: whichever the system has.
const wchar_t* const XINPUT_NAMES[] = {L"xinput1_4.dll", L"xinput9_1_0.dll", L"xinput1_3.dll", L"xinput1_1.dll"};

// Sticks rest within this much of the centre without meaning anything.
const float STICK_DEAD_ZONE = 0.24f;

struct XInputLibrary {
    HMODULE module = nullptr;
    XInputGetStateProc getState = nullptr;
    bool loaded = false;
};

XInputLibrary s_xinput;

// The library stays mapped: XInput runs a device thread of its own that may still be inside it
// while the process ends, and freeing the library under it faults.
void UnloadXInput() {
    s_xinput.module = nullptr;
    s_xinput.getState = nullptr;
    s_xinput.loaded = false;
}

void LoadXInput() {
    s_xinput.loaded = true;
    for (const wchar_t* name : XINPUT_NAMES) {
        s_xinput.module = OsLoadSystemLibrary(name);
        if (s_xinput.module)
            break;
    }
    s_xinput.getState = OsGetProc<XInputGetStateProc>(s_xinput.module, "XInputGetState");
    static bool s_registered = false;
    if (!s_registered) {
        s_registered = true;
        std::atexit(UnloadXInput);
    }
}

struct ButtonBit {
    WORD source;
    uint32_t bit;
};

const ButtonBit BUTTON_BITS[] = {
    {XINPUT_GAMEPAD_A, 1},
    {XINPUT_GAMEPAD_B, 2},
    {XINPUT_GAMEPAD_X, 3},
    {XINPUT_GAMEPAD_Y, 4},
    {XINPUT_GAMEPAD_START, 5},
    {XINPUT_GAMEPAD_BACK, 6},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, 7},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, 8},
    {XINPUT_GAMEPAD_LEFT_THUMB, 11},
    {XINPUT_GAMEPAD_RIGHT_THUMB, 12},
    {XINPUT_GAMEPAD_DPAD_DOWN, 13},
    {XINPUT_GAMEPAD_DPAD_LEFT, 14},
    {XINPUT_GAMEPAD_DPAD_UP, 15},
    {XINPUT_GAMEPAD_DPAD_RIGHT, 16},
};

float Clamp1(float value) {
    return value < -1 ? -1 : value > 1 ? 1 : value;
}

}  // namespace

Vec2 OsInputGamepadStick(int16_t rawX, int16_t rawY) {
    // Raw 0 lies half a step off the centre of the signed scale; that remainder is kept.
    float x = (float(rawX) + 0.5f) / 32767.5f;
    float y = (float(rawY) + 0.5f) / 32767.5f;
    float squared = x * x + y * y;
    if (squared < STICK_DEAD_ZONE * STICK_DEAD_ZONE)
        return {0, 0};
    // Exact: the table-based root is off by enough that a full push would not reach 1.
    float magnitude = std::sqrt(squared);
    float scale = (MathMinF(magnitude, 1.0f) - STICK_DEAD_ZONE) / (1 - STICK_DEAD_ZONE);
    return {Clamp1(x / magnitude * scale), Clamp1(y / magnitude * scale)};
}

bool OsInputGetGamepad(uint32_t index, OsGamepadState* state) {
    ASSERT_MSG(index < OS_INPUT_MAX_GAMEPADS, "index < OS_INPUT_MAX_GAMEPADS");
    if (index >= OS_INPUT_MAX_GAMEPADS)
        return false;
    if (!s_xinput.loaded)
        LoadXInput();
    if (!s_xinput.getState)
        return false;
    XINPUT_STATE raw = {};
    if (s_xinput.getState(index, &raw) != ERROR_SUCCESS)
        return false;
    const XINPUT_GAMEPAD& pad = raw.Gamepad;
    Vec2 left = OsInputGamepadStick(pad.sThumbLX, pad.sThumbLY);
    Vec2 right = OsInputGamepadStick(pad.sThumbRX, pad.sThumbRY);
    uint32_t buttons = 0;
    for (const ButtonBit& entry : BUTTON_BITS) {
        if (pad.wButtons & entry.source)
            buttons |= 1u << entry.bit;
    }
    if (pad.bLeftTrigger)
        buttons |= 1u << 9;
    if (pad.bRightTrigger)
        buttons |= 1u << 10;
    *state = {left.x, left.y, right.x, right.y, pad.bLeftTrigger / 255.0f, pad.bRightTrigger / 255.0f, buttons};
    return true;
}
