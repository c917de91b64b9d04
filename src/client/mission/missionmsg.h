// The mission client's messages of channel 0: client-to-server ids 134 to 148 and server-to-client
// ids 365 to 432.
//
// Player ids travel as w32.5 in the map messages 408 and 419.
#pragma once

#include <cstdint>

#include "engine/net/msg/msg.h"

// The tournament replacement, whose entry is the addition's.
const uint32_t MISSION_MSG_TOURN_REPLACE = 0x173;

// The mission tables of channel 0.
const MsgTables* MissionMsgGetTables();

// Adds the mission tables to channel 0; the program's start-up calls it once, in the catalogue's
// order, before the channel's first connection.
void MissionMsgRegister();

// --- Requests to the game server; each answers false when no game connection takes it ---

bool MissionMsgSendManifestDone();                                   // 0x86
bool MissionMsgSendGameViewClosed();                                 // 0x88
bool MissionMsgSendFeatGroupRequest(uint32_t group, uint32_t subGroup);  // 0x8B
bool MissionMsgSendObserveGame(uint32_t gameKey);                    // 0x8C
bool MissionMsgSendObserveListRequest();                             // 0x8D
// At most 112 bytes of mission mask (0x90); more is a fatal assertion.
bool MissionMsgSendMissionMask(uint32_t bytes, const uint8_t* mask);
bool MissionMsgSendManifestRequest(uint32_t mission);                // 0x91
bool MissionMsgSendTextLanguage(uint32_t language);                  // 0x92
bool MissionMsgSendAudioLanguage(uint32_t language);                 // 0x93
bool MissionMsgSendMatchRequest(uint32_t a, uint32_t b, uint32_t c);  // 0x94
