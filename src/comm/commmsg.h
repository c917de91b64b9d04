// The communication client's messages of channel 0: client-to-server ids 98 and server-to-client
// ids 261.
#pragma once

#include "net/msg/msg.h"

// The communication tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* CommMsgGetTables();
