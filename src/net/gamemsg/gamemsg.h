// The game server's message catalogue (channel 0): the client modules' tables, registered in
// the catalogue's order at the program's start, before main. The game-server client adds its
// own game commands when it starts (GcApiInitialize) and unregisters the channel at shutdown.
#pragma once

#include <cstdint>

#include "net/msg/msg.h"

// Registers the tables of the agent, communication, account, character, cinematic, gadget, guild,
// item, mission, party and trade modules on channel 0, in that order; once per process, before
// the channel's first connection. A second registration is a fatal assertion.
void GameMsgRegister();

// For tests: the eleven modules' tables in the order of registration, their number in `*count`.
const MsgTables* const* GameMsgTestGetTables(uint32_t* count);
