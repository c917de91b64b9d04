// The party client's messages of channel 0: client-to-server ids 150 to 176 and server-to-client
// ids 433 to 484.
#pragma once

#include "net/msg/msg.h"

// The party tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* PartyMsgGetTables();
