// The party client: the player's party, invitations and the party search, kept from the game
// server's party messages (partymsg.h).
//
// Interim: the party client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void PartyCliReceive(const void* record);

// The game connection ended: every party record is forgotten. Interim: logs its call at debug level.
void PartyCliReset();

// A party member targets the agent `value`. Interim: logs its call at debug level.
void PartyCliSetPlayerTarget(uint32_t player, uint32_t value);

// The agent stops being a minion of `party`. Interim: logs its call at debug level.
void PartyCliMinionRemove(uint32_t party, uint32_t agent);

// The agent becomes a minion of `party`. Interim: logs its call at debug level.
void PartyCliMinionAdd(uint32_t party, uint32_t agent);

// Whether the player's own party holds player `player`, respectively the agent `agent` (a hero,
// henchman or minion). Interim: the party is not kept, 0.
uint32_t PartyCliOwnPartyHasPlayer(uint32_t player);
uint32_t PartyCliOwnPartyHasAgent(uint32_t agent);
