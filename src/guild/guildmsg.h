// The guild client's messages of channel 0: client-to-server ids 177 to 189 and server-to-client
// ids 277 to 307.
#pragma once

#include "net/msg/msg.h"

// The guild tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* GuildMsgGetTables();
