// The mission client's messages of channel 0: client-to-server ids 134 to 148 and server-to-client
// ids 365 to 432.
//
// Player ids travel as w32.5 in the map messages 408 and 419.
#pragma once

#include "net/msg/msg.h"

// The mission tables of channel 0.
const MsgTables* MissionMsgGetTables();

// Adds the mission tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void MissionMsgRegister();
