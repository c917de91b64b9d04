// Mission manifests: the lists of content files a map or mission needs, which the game server
// sends in pieces and the mission client hands to the download front end, and the mission cache,
// the manifest versions already fetched per mission, kept in archive file 5 and reported to the
// server as a mask of missions. All on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t MISSION_MASK_BYTES = 112;
// The archive file of the mission cache.
const uint32_t MISSION_CACHE_FILE_ID = 5;

const uint32_t UI_MSG_MANIFEST_SKILLS_READY = 0x10000111;  // {count, pointer to the file ids}

// UI_MSG_MANIFEST_SKILLS_READY.
struct MissionManifestSkills {
    uint32_t count;
    const uint32_t* fileIds;
};

// The manifest state a mission client context owns.
struct MissionManifest;
MissionManifest* IMissionManifestCreate();
void IMissionManifestDestroy(MissionManifest* manifest);

// Replaces `ids` with the ids of a manifest buffer of `bytes` bytes: a 16-bit count (0: none), a
// 32-bit first id and one-byte, 254 + 16-bit or 255 + 32-bit deltas to the end. A buffer cut inside
// a field ends the list there.
void MissionManifestDecode(uint32_t bytes, const uint8_t* data, TArray<uint32_t>* ids);

// --- The game server's manifest messages ---

// Makes buffer `phase` (0 or 1) the one receiving data, emptied.
void MissionCliManifestSetPhase(uint32_t phase);
// Appends `bytes` bytes to the buffer receiving data; without one the data is logged and dropped.
void MissionCliManifestAppend(uint32_t bytes, const uint8_t* data);
// The manifest of `type` (below MANIFEST_TYPES) for `mission` at version `value` is complete: its
// files are requested unless a download of higher priority is in flight.
void MissionCliManifestComplete(uint32_t type, uint32_t mission, uint32_t value);
// The server's manifest versions of `count` (at most 16) missions, each below MISSIONS.
void MissionCliManifestVersions(uint32_t count, const uint32_t* missions, const uint32_t* versions);

// --- Steps of the stay ---

// Asks the server for the next missing mission's manifest, or sends the mask when none is missing.
void MissionCliManifestNextStep();
// The connection ended: the download in flight is cancelled and the cache saved and forgotten.
void MissionCliManifestEnd();
// Gathers the file ids of the constant skills, once per context.
void MissionCliBuildSkillIdSet();

// --- Languages ---

// The player chose text, respectively audio, language `language` (at most 10, else ignored): the
// server is told when connected and the mission mask is cleared.
void MissionCliTextLanguageChanged(uint32_t language);
void MissionCliAudioLanguageChanged(uint32_t language);

// --- For tests ---

// The mission mask as kept in memory (the cache is loaded first), MISSION_MASK_BYTES bytes.
const uint8_t* MissionCliTestGetMask();
// The manifest version kept for `mission` (below MISSIONS).
uint32_t MissionCliTestGetVersion(uint32_t mission);
