// The agent layer's messages of channel 0: client-to-server ids 10 to 11 and server-to-client ids
// 30 to 47.
//
// Agent ids travel as u32 here.
#pragma once

#include "engine/net/msg/msg.h"

// The agent tables of channel 0.
const MsgTables* AgentMsgGetTables();

// Adds the agent tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void AgentMsgRegister();
