// The game server's message catalogue (channel 0): the client modules' tables, each registered
// by its module, in the catalogue's order, at the program's start, before main. The game-server
// client adds its own game commands when it starts (GcApiInitialize) and unregisters the channel
// at shutdown.
#pragma once

#include <cstdint>

#include "engine/net/msg/msg.h"

// Has the agent, communication, account, character, cinematic, gadget, guild, item, mission,
// party and trade modules register their tables on channel 0, in that order. The program's start-up
// (clientstart.cpp) calls it before main; a second call is a fatal assertion.
void ClientMsgRegister();

// For tests: the eleven modules' tables in the order of registration, their number in `*count`.
const MsgTables* const* ClientMsgTestGetTables(uint32_t* count);
