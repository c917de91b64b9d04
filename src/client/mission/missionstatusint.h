// The state behind the mission's clock, status text and feats (missionstatus.h), kept in the
// mission client's record until the context reset.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "client/mission/missionstatus.h"

struct MissionClock {
    uint32_t limit;  // milliseconds; 0 counts up
    uint32_t time;   // the start while running, else the elapsed milliseconds
    uint32_t flags;  // bits 0 and 1 from the server, bit 2 running
    wchar_t* caption;
};

struct MissionFeatEntryBlock;

struct MissionFeatGroup {
    THashKeyVal<uint32_t> key;  // group << 16 | sub-group
    THashLink<MissionFeatGroup> hashLink;
    TArray<MissionFeatEntryBlock*> entries{64};
    uint32_t completedMs = 0;
    bool complete = false;
    ~MissionFeatGroup();
    void FreeEntries();
};

struct MissionStatus {
    MissionStatus();
    ~MissionStatus();

    MissionClock* clock = nullptr;
    TArray<wchar_t> text{128};
    uint32_t statusNumber = 0;
    THashTable<MissionFeatGroup, THashKeyVal<uint32_t>> feats;
};

// The calling thread's mission status, made at its first use.
MissionStatus* IMissionStatus();
