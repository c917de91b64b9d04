// The item client's messages of channel 0: client-to-server ids 99 to 115, 117 to 133 and
// server-to-client ids 308 to 328, 330 to 364.
#pragma once

#include "engine/net/msg/msg.h"

// The item tables of channel 0.
const MsgTables* ItemMsgGetTables();

// Adds the item tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void ItemMsgRegister();
