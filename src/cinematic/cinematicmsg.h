// The cinematic client's messages of channel 0: client-to-server ids 97 and server-to-client ids
// 253 to 260.
#pragma once

#include "net/msg/msg.h"

// The cinematic tables of channel 0, which the catalogue registers at start-up (net/gamemsg).
const MsgTables* CinematicMsgGetTables();
