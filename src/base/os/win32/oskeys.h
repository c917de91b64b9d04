// The program's keys, modifiers and mouse buttons: the values every input event and key binding
// carries. Keys below KEYS are physical keys, named by their place on a US keyboard whatever
// layout the player uses; values from KEYS on are the program's command keys that a key remap
// produces. No Windows header is needed to read them, nor to ask what a key gives.
#pragma once

#include <cstdint>

enum OsKey : uint32_t {
    KEY_ALT = 0,
    KEY_CTRL = 1,
    KEY_SHIFT = 2,
    KEY_APOSTROPHE = 3,
    KEY_BACKSLASH = 4,
    KEY_CAPS_LOCK = 5,
    KEY_COMMA = 6,
    KEY_DASH = 7,
    KEY_EQUAL = 8,
    KEY_ESCAPE = 9,
    KEY_LBRACKET = 10,
    KEY_NUM_LOCK = 11,
    KEY_PERIOD = 12,
    KEY_RBRACKET = 13,
    KEY_SEMICOLON = 14,
    KEY_SLASH = 15,
    KEY_SNAPSHOT = 16,
    KEY_TILDE = 17,
    KEY_BACKSPACE = 18,
    KEY_DELETE = 19,
    KEY_ENTER = 20,
    KEY_SPACE = 21,
    KEY_TAB = 22,
    KEY_END = 23,
    KEY_HOME = 24,
    KEY_INSERT = 25,
    KEY_PAGE_DOWN = 26,
    KEY_PAGE_UP = 27,
    KEY_DOWN = 28,
    KEY_LEFT = 29,
    KEY_RIGHT = 30,
    KEY_UP = 31,
    KEY_F1 = 32,
    KEY_F2 = 33,
    KEY_F3 = 34,
    KEY_F4 = 35,
    KEY_F5 = 36,
    KEY_F6 = 37,
    KEY_F7 = 38,
    KEY_F8 = 39,
    KEY_F9 = 40,
    KEY_F10 = 41,
    KEY_F11 = 42,
    KEY_F12 = 43,
    KEY_0 = 48,  // to KEY_9 = 57, as in ASCII
    KEY_9 = 57,
    KEY_A = 65,  // to KEY_Z = 90, as in ASCII
    KEY_Q = 81,
    KEY_W = 87,
    KEY_Z = 90,
    KEY_NUMPAD_ADD = 91,
    KEY_NUMPAD_DECIMAL = 92,
    KEY_NUMPAD_DIVIDE = 93,
    KEY_NUMPAD_MULTIPLY = 94,
    KEY_NUMPAD_0 = 95,  // to KEY_NUMPAD_9 = 104
    KEY_NUMPAD_7 = 102,
    KEY_NUMPAD_9 = 104,
    KEY_NUMPAD_ENTER = 105,
    KEY_NUMPAD_SUBTRACT = 106,
    KEY_KANA = 112,
    KEY_KANJI = 113,
    KEY_RALT = 114,
    KEY_RCTRL = 115,
    KEY_UNKNOWN = 116,  // any key without a place of its own
    KEYS = 117,         // also: no key
};

// Modifier mask bits, one per modifier key.
const uint32_t KEY_MOD_ALT = 1u << KEY_ALT;
const uint32_t KEY_MOD_CTRL = 1u << KEY_CTRL;
const uint32_t KEY_MOD_SHIFT = 1u << KEY_SHIFT;

// Mouse buttons.
enum OsButton : uint32_t { OS_BUTTON_LEFT, OS_BUTTON_MIDDLE, OS_BUTTON_RIGHT, OS_BUTTON_X1, OS_BUTTON_X2, BUTTONS };

// The character printed on the physical key `key` in the player's current layout: the unshifted
// UTF-16 unit, upper case for letters; 0 when the key has no place of its own or gives none.
uint32_t OsInputKeyToChar(uint32_t key);
