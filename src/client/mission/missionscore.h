// The mission's score entries and team parties: what the game server says about the teams of a
// competitive map (which parties play for which team, their colours and whom they represent) and
// the scores, counters and timed objectives the score box and match panels show.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Score flags: the server's, and the client's running bit.
const uint32_t MISSION_SCORE_TIMED = 0x2;
const uint32_t MISSION_SCORE_RUNNING = 0x8;

// A score as UI_MSG_MISSION_SCORE_UPDATED carries it, valid only while broadcast.
struct MissionCliScore {
    uint32_t flags;
    uint32_t limit;  // milliseconds; 0 counts up
    const wchar_t* text1;
    uint32_t value1;
    const wchar_t* text2;
    uint32_t value2;
    uint32_t byte1;
    uint32_t byte2;
};

// The payload of UI_MSG_MISSION_SCORE_UPDATED.
struct MissionCliScoreUpdate {
    uint32_t id;
    const MissionCliScore* score;
};

// The time a timed score shows: the elapsed milliseconds without a limit, else what is left
// (0 once it is reached); 0 for a missing or untimed score.
uint32_t MissionCliScoreGetTime(uint32_t scoreId);

// Team parties flags.
const uint32_t TEAM_PARTY_FLAG_ACCOUNT = 0x1;
const uint32_t TEAM_PARTY_FLAG_GUILD = 0x2;
const uint32_t TEAM_PARTY_FLAG_EMBLEM = 0x4;

// Outside a game map there are no team parties: every accessor answers none.
uint32_t MissionCliTeamGetPartyCount();
// Appends every team party's team id.
void MissionCliTeamGetAll(TArray<uint32_t>* teams);
uint32_t MissionCliValidateTeam(uint32_t teamId);
// The party id of the `index`-th party of team `teamId`, 0 past the last.
uint32_t MissionCliTeamGetPartyId(uint32_t teamId, uint32_t index);
// The coded name of the party: its account's, its guild's or its own; text 3 for none.
const wchar_t* MissionCliPartyGetName(uint32_t partyId);
uint32_t MissionCliPartyGetTeamColor(uint32_t partyId);
uint32_t MissionCliPartyGetValue1(uint32_t partyId);
uint32_t MissionCliPartyGetValue2(uint32_t partyId);
// The guild emblem's seven words when the party shows it, else null.
const uint32_t* MissionCliPartyGetEmblem(uint32_t partyId);
// The party's value, 7 for a missing party.
uint32_t MissionCliPartyGetValue3(uint32_t partyId);

// Receive entries of messages 0x1A5 to 0x1A8 and 0x1AB to 0x1AD (missionmsg.cpp).
int MissionCliOnScoreSet(const void* record, void* param);
int MissionCliOnScoreRemove(const void* record, void* param);
int MissionCliOnScoreStart(const void* record, void* param);
int MissionCliOnScoreStop(const void* record, void* param);
int MissionCliOnTeamAccount(const void* record, void* param);
int MissionCliOnTeamPartyAdd(const void* record, void* param);
int MissionCliOnTeamGuild(const void* record, void* param);
