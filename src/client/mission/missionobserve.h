// The observe table: the games that can be watched, as the game server lists them; the
// observer-mode match browser lists them, shows a card per game and asks to observe one.
#pragma once

#include <cstdint>

const uint32_t MISSION_OBSERVE_TEAMS = 2;
const uint32_t MISSION_OBSERVE_NAME_CHARS = 48;

struct MissionCliObserveTeam {
    uint32_t value;
    uint32_t flagA;
    uint32_t flagB;
    uint32_t values[5];
    uint32_t value16;
    uint32_t value8;
    const wchar_t* name;
};

struct MissionCliObserveEntry {
    uint32_t gameKey;
    uint32_t mapId;
    uint32_t minutes;  // how long the game has been running
    uint32_t values[3];
    uint32_t teamCount;  // at most 2; the other team records are zero
    MissionCliObserveTeam teams[MISSION_OBSERVE_TEAMS];
};

uint32_t MissionCliObserveGetCount();
// The entry at `index` of the last complete list, null past the end.
const MissionCliObserveEntry* MissionCliObserveGetEntry(uint32_t index);
const MissionCliObserveEntry* MissionCliObserveFind(uint32_t gameKey);
// Asks for the list, at most once every 15 seconds; sooner, the list at hand is announced again.
void MissionCliObserveRequestList();
// Asks to observe the game of `gameKey`, which the list must hold.
void MissionCliObserveGame(uint32_t gameKey);

// Receive entries of messages 0x19C and 0x19D (missionmsg.cpp).
int MissionCliOnObserveEntry(const void* record, void* param);
int MissionCliOnObserveListEnd(const void* record, void* param);
