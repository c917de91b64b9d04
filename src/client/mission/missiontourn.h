// The tournaments the game server announces: two tables, so that a new list can arrive in a batch
// while the interface reads the old one, the player's registrations (entries), the matches of
// each stage, and the tournament reminder the in-game view shows.
#pragma once

#include <cstdint>

const uint32_t MISSION_TOURN_VALUES = 17;
const uint32_t MISSION_TOURN_NAME_CHARS = 32;

struct MissionCliTournament {
    uint32_t id;
    uint32_t selector;                          // 1: maps of type 4; 0: maps of type 15; else everywhere
    uint32_t name;                              // text id
    uint32_t values[MISSION_TOURN_VALUES + 1];  // values 1 to 17 at their numbers
    uint32_t delay;                             // seconds from the reference time to the next event
    uint32_t state;
    uint32_t referenceTime;  // seconds since 2001-01-01
};

struct MissionCliTournMatch {
    uint32_t value;
    wchar_t name[MISSION_TOURN_NAME_CHARS];
    wchar_t tag[5];
    int32_t values[MISSION_TOURN_VALUES + 1];  // values 1 to 17 at their numbers; value 1 may be -1
    uint32_t sequence;                         // 1, 2, 3 ... in the order stored
};

// The tournament of `id` in the current table, null when none.
const MissionCliTournament* MissionCliTournGetEntry(uint32_t id);
// The next tournament of the current table from `*cursor` (start at 0) on; null at the end.
const MissionCliTournament* MissionCliTournNext(uint32_t* cursor);
uint32_t MissionCliGetTournamentCount();
// The value of the player's first entry for tournament `key`, 0 without one.
uint32_t MissionCliTournGetEntryValue(uint32_t key);
const MissionCliTournMatch* MissionCliTournGetMatch(uint32_t id, uint32_t stage, uint32_t index);
uint32_t MissionCliTournGetMatchCount(uint32_t id, uint32_t stage);
// Asks for the matches of a stage: answers the milliseconds since the last request when that is
// under two seconds (nothing sent), else 0.
uint32_t MissionCliTournRequestMatches(uint32_t id, uint32_t stage);
// Recomputes the tournament reminder.
void MissionCliTournCheckReminder();

// Receive entries of messages 0x16E to 0x178 (missionmsg.cpp).
int MissionCliOnTournBatchBegin(const void* record, void* param);
int MissionCliOnTournBatchEnd(const void* record, void* param);
int MissionCliOnTournAdd(const void* record, void* param);  // 0x170 and 0x173
int MissionCliOnTournRemove(const void* record, void* param);
int MissionCliOnTournStagesCleared(const void* record, void* param);
int MissionCliOnTournEntryAdd(const void* record, void* param);
int MissionCliOnTournEntryRemove(const void* record, void* param);
int MissionCliOnTournEntryChange(const void* record, void* param);
int MissionCliOnTournMatch(const void* record, void* param);
int MissionCliOnTournMatchesStored(const void* record, void* param);
