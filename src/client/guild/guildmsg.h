// The guild client's messages of channel 0: client-to-server ids 177 to 189 and server-to-client
// ids 277 to 307.
#pragma once

#include "engine/net/msg/msg.h"

// The message ids whose entries tell one message from another.
const uint32_t GUILD_MSG_STATUS_C = 285;
const uint32_t GUILD_MSG_FACTION = 289;
const uint32_t GUILD_MSG_STATUS_A = 292;
const uint32_t GUILD_MSG_LEVEL = 293;
const uint32_t GUILD_MSG_MEMBER_CHARACTER_NAME = 296;
const uint32_t GUILD_MSG_MEMBER_TEXT = 298;
const uint32_t GUILD_MSG_MEMBER_STATUS = 299;
const uint32_t GUILD_MSG_MEMBER_RANK = 300;
const uint32_t GUILD_MSG_STATUS_B = 303;

// The guild tables of channel 0.
const MsgTables* GuildMsgGetTables();

// Adds the guild tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void GuildMsgRegister();
