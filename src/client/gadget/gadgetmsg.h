// The gadget client's messages of channel 0: server-to-client ids 262 to 276.
//
// The gadget client sends nothing of its own.
#pragma once

#include "engine/net/msg/msg.h"

// The gadget tables of channel 0.
const MsgTables* GadgetMsgGetTables();

// Adds the gadget tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void GadgetMsgRegister();
