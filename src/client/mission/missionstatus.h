// The mission's clock, status text and feats: a count-up or count-down clock with its caption,
// server text collected in pieces, team announcements in team colours, and the feat groups the
// feat windows request and read.
#pragma once

#include <cstdint>

const uint32_t MISSION_FEAT_TEXTS = 8;

struct MissionCliFeatEntry {
    uint32_t group;
    uint32_t value;
    uint32_t subGroup;
    uint32_t index;
    uint32_t number;
    const wchar_t* name;
    uint32_t textCount;
    const wchar_t* texts[MISSION_FEAT_TEXTS];
};

// The clock's milliseconds: elapsed without a limit, else what is left (0 once reached); 0 and
// answers 0 without a clock.
uint32_t MissionCliClockGet(uint32_t* ms);
// The entry `index` of a feat group, null when the group or the entry is missing.
const MissionCliFeatEntry* MissionCliFeatGetEntry(uint32_t group, uint32_t subGroup, uint32_t index);
// Announces a group completed less than a minute ago at once; otherwise asks the server for it.
void MissionCliFeatRequest(uint32_t group, uint32_t subGroup);

// Receive entries (missionmsg.cpp).
int MissionCliOnTextFlushColored(const void* record, void* param);  // 0x179
int MissionCliOnTextFlush(const void* record, void* param);         // 0x17A
int MissionCliOnClockRemove(const void* record, void* param);       // 0x17D
int MissionCliOnClockAdjust(const void* record, void* param);       // 0x17E
int MissionCliOnClockStart(const void* record, void* param);        // 0x17F
int MissionCliOnClockStop(const void* record, void* param);         // 0x180
int MissionCliOnClockCaption(const void* record, void* param);      // 0x181
int MissionCliOnStatusNumber(const void* record, void* param);      // 0x186
int MissionCliOnTeamAnnouncement(const void* record, void* param);  // 0x18F
int MissionCliOnFeatEntry(const void* record, void* param);         // 0x191
int MissionCliOnFeatComplete(const void* record, void* param);      // 0x192
int MissionCliOnTextAppend(const void* record, void* param);        // 0x1AE
