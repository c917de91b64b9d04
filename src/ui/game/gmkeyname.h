// How the game screen names a control key in its texts: by the keyboard key the player presses
// for it. The chat reminders and the skill tooltip's hints use it.
#pragma once

#include <cstdint>

// Coded text naming control key `key`: the first keyboard key that the key remap table maps to it,
// or the control key's own name when none does.
const wchar_t* GmKeyGetName(uint32_t key);
