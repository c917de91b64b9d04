// The party client's messages of channel 0: client-to-server ids 150 to 176 and server-to-client
// ids 433 to 484.
#pragma once

#include "engine/net/msg/msg.h"

// The message ids whose entries tell one message from another.
const uint32_t PARTY_MSG_BATTLE_ADD = 434;
const uint32_t PARTY_MSG_INVITE_OUT_ADDED = 451;
const uint32_t PARTY_MSG_INVITE_OUT_REMOVED = 453;  // then 454 to 456
const uint32_t PARTY_MSG_PLAYER_FLAG2_CLEARED = 459;
const uint32_t PARTY_MSG_PLAYER_FLAG2_SET = 460;
const uint32_t PARTY_MSG_PLAYER_FLAG0_SET = 461;
const uint32_t PARTY_MSG_PLAYER_FLAG0_CLEARED = 462;
const uint32_t PARTY_MSG_PLAYER_TOGGLE = 464;

// The party tables of channel 0.
const MsgTables* PartyMsgGetTables();

// Adds the party tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void PartyMsgRegister();
