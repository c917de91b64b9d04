// The character client's messages of channel 0: client-to-server ids 12 to 42, 44 to 96, 190 to 191
// and server-to-client ids 48 to 77, 79 to 83, 85 to 125, 127 to 252.
//
// Where a client message's first field is an agent id (w32.1) it is the agent the request concerns.
#pragma once

#include "net/msg/msg.h"

// The character tables of channel 0.
const MsgTables* CharMsgGetTables();

// Adds the character tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void CharMsgRegister();
