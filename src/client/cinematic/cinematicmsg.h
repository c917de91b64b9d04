// The cinematic client's messages of channel 0: client-to-server ids 97 and server-to-client ids
// 253 to 260.
#pragma once

#include "engine/net/msg/msg.h"

// The cinematic tables of channel 0.
const MsgTables* CinematicMsgGetTables();

// Adds the cinematic tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void CinematicMsgRegister();
