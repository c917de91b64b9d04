// The character a keyboard key gives: keys are numbered by their place on a US keyboard (the
// input layer's key codes), and the key-name table shows the character printed on that key in the
// player's own layout.
#pragma once

#include <cstdint>

// The unshifted character of key `key` (below 117) in the user's current keyboard layout, upper
// case for letters; 0 for a key without a virtual key or without a character.
uint32_t OsInputKeyToChar(uint32_t key);
