// The trade client's messages of channel 0: client-to-server ids 0 to 7 and server-to-client ids 0
// to 9.
#pragma once

#include "net/msg/msg.h"

// The trade tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* TradeMsgGetTables();
