// The account client's messages of channel 0: server-to-client ids 15 to 29.
//
// The account client sends nothing of its own.
#pragma once

#include "engine/net/msg/msg.h"

// The account tables of channel 0.
const MsgTables* AccountMsgGetTables();

// Adds the account tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void AccountMsgRegister();
