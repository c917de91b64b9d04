// The account client's messages of channel 0: server-to-client ids 15 to 29.
//
// The account client sends nothing of its own.
#pragma once

#include "net/msg/msg.h"

// The account tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* AccountMsgGetTables();
