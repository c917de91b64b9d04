// The party client's messages of channel 0: client-to-server ids 150 to 176 and server-to-client
// ids 433 to 484.
#pragma once

#include "net/msg/msg.h"

// The party tables of channel 0.
const MsgTables* PartyMsgGetTables();

// Adds the party tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void PartyMsgRegister();
