// The guild client: the player's guild, its members and invitations, kept from the game server's
// guild messages (guildmsg.h).
//
// Interim: the guild client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void GuildCliReceive(const void* record);

// The game connection was made: the own guild is unknown until the server names it. Interim: logs its call at debug level.
void GuildCliClearOwnGuild();

// The game connection ended: every guild record is released. Interim: logs its call at debug level.
void GuildCliReleaseGuilds();
