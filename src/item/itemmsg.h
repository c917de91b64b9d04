// The item client's messages of channel 0: client-to-server ids 99 to 115, 117 to 133 and
// server-to-client ids 308 to 328, 330 to 364.
#pragma once

#include "net/msg/msg.h"

// The item tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* ItemMsgGetTables();
