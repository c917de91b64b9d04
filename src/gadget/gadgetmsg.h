// The gadget client's messages of channel 0: server-to-client ids 262 to 276.
//
// The gadget client sends nothing of its own.
#pragma once

#include "net/msg/msg.h"

// The gadget tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* GadgetMsgGetTables();
