// Names of keys: the keyboard's keys (the input layer's key codes) and the game's control keys,
// as coded text for the key-binding dialog and tooltips, and the default key map that preferences
// compare the player's bindings with.
#pragma once

#include <cstdint>

#include "base/os/win32/oskeys.h"

const uint32_t CONST_KEY_FIRST = 128;  // control keys: the game's actions
const uint32_t CONST_KEY_TERM = 298;

// Coded text naming keyboard key `key` (below KEYS) or control key `key` (CONST_KEY_FIRST to
// CONST_KEY_TERM - 1): the character the key gives on the player's layout where it gives one.
const wchar_t* ConstKeyGetName(uint32_t key);

// Coded text naming the action of control key `key`.
const wchar_t* ConstKeyGetActionName(uint32_t key);

// The control key bound by default to each keyboard key (KEYS entries).
const uint32_t* ConstKeyGetDefaultMap();
