// The communication client's messages of channel 0: client-to-server ids 98 and server-to-client
// ids 261.
#pragma once

#include "engine/net/msg/msg.h"

// The communication tables of channel 0.
const MsgTables* CommMsgGetTables();

// Adds the communication tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void CommMsgRegister();
