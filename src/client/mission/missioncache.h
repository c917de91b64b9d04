// The mission cache: per mission, the manifest version whose files were fetched, and the mask of
// missions whose content is known present, kept in archive file 5 as a container of type 4 with a
// time stamp; a mask older than a day is cleared on load (missionmanifest.h).
#pragma once

#include <cstdint>

#include "client/mission/missionmanifest.h"
#include "engine/const/constmission.h"

const uint32_t MISSION_CACHE_DIRTY = 0x2;
const uint32_t MISSION_CACHE_LOADED = 0x4;

struct MissionCache {
    uint32_t versions[MISSIONS];
    uint32_t flags;
    uint64_t time;  // file time of the last clearing of the mask
    uint8_t mask[MISSION_MASK_BYTES];
};

// Reads archive file 5 unless loaded; a missing or damaged file gives an empty cache to be saved.
void IMissionCacheLoad(MissionCache* cache);
// Writes archive file 5 when loaded and changed.
void IMissionCacheSave(MissionCache* cache);
// Records that `mission`'s content at `version` is present; loads first. A mission of MISSIONS or
// more is logged and ignored.
void IMissionCacheMark(MissionCache* cache, uint32_t mission, uint32_t version);
// Clears the mask, stamps the time and saves; loads first.
void IMissionCacheClearMask(MissionCache* cache);
// Forgets the cache in memory; the next use loads it again.
void IMissionCacheForget(MissionCache* cache);
