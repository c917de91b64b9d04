// The guild client's messages of channel 0: client-to-server ids 177 to 189 and server-to-client
// ids 277 to 307.
#pragma once

#include "net/msg/msg.h"

// The guild tables of channel 0.
const MsgTables* GuildMsgGetTables();

// Adds the guild tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void GuildMsgRegister();
