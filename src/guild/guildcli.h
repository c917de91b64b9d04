// The guild client: the player's guild, its members and invitations, kept from the game server's
// guild messages (guildmsg.h).
//
// Interim: the guild client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void GuildCliReceive(const void* record);
