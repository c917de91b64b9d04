// The character client: the local copy of the characters' state and the character messages of
// the game server. The preferences send the character's block through it.
//
// Interim: the character client is not built yet; each function logs its call at debug level.
#pragma once

#include <cstdint>

// Sends the character preference block of `bytes` bytes (at most 256) to the game server when the
// character client is connected, else does nothing. Interim: it is never connected.
void CharCliSetPrefs(uint32_t bytes, const void* data);
