// The character client: the local copy of the characters' state and the character messages of
// the game server (chclimsg.h). The preferences send the character's block through it.
//
// Interim: the character client is not built yet; each function logs its call at debug level,
// but for the move request, which it sends.
#pragma once

#include <cstdint>

// The stats of a character.
const uint32_t CHAR_STATS = 15;
// The sources an agent's value may come from.
const uint32_t CHAR_SOURCE_AGENT_INDEXES = 5;
// The bit of hint ids that the client makes itself, never the server.
const uint32_t HINT_ID_BIT_CLIENT = 0x10000000;

// Sends the character preference block of `bytes` bytes (at most 256) to the game server when the
// character client is connected, else does nothing. Interim: it is never connected.
void CharCliSetPrefs(uint32_t bytes, const void* data);

// Asks the game server to move the controlled character to the map position (`x`, `y`) on
// `plane` (game message 70). False when no game connection takes it.
bool CharCliMoveToPoint(float x, float y, uint32_t plane);

// Takes the character message `record` of the game server, its values checked against their
// ranges. Interim: logs the message and its fields at debug level.
void CharCliReceive(const void* record);
