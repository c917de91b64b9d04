// The trade client's messages of channel 0: client-to-server ids 0 to 7 and server-to-client ids 0
// to 9.
#pragma once

#include "engine/net/msg/msg.h"

// The trade tables of channel 0.
const MsgTables* TradeMsgGetTables();

// Adds the trade tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void TradeMsgRegister();
