// How the feat windows read the mission client's feat entries: which of the entry's fields is
// the detail flag, the score and the names. Only this file knows the mapping.
#pragma once

#include <algorithm>
#include <cstdint>

#include "client/mission/missionstatus.h"

// A detail tooltip shows at most this many names: its children's codes for more would meet.
const uint32_t FEAT_NAMES_MAX = 8;

inline uint32_t FeatEntryFeat(const MissionCliFeatEntry& entry) {
    return entry.group;
}
inline uint32_t FeatEntryPeriod(const MissionCliFeatEntry& entry) {
    return entry.subGroup;
}
// 0-based; also the entry's index in its period.
inline uint32_t FeatEntryRank(const MissionCliFeatEntry& entry) {
    return entry.index;
}
inline bool FeatEntryHasDetail(const MissionCliFeatEntry& entry) {
    return entry.value != 0;
}
inline uint32_t FeatEntryScore(const MissionCliFeatEntry& entry) {
    return entry.number;
}
// The text that shows the names on the entry's row.
inline const wchar_t* FeatEntryNamesText(const MissionCliFeatEntry& entry) {
    return entry.name;
}
inline uint32_t FeatEntryNameCount(const MissionCliFeatEntry& entry) {
    return std::min(entry.textCount, FEAT_NAMES_MAX);
}
inline const wchar_t* FeatEntryName(const MissionCliFeatEntry& entry, uint32_t index) {
    return entry.texts[index];
}
