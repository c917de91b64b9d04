// Manifest buffers, their download and the mission-mask requests (missionmanifest.h).
#include "client/mission/missionmanifest.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/fifo.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/composite/composite.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncache.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg.h"
#include "engine/const/constskill.h"

namespace {

// Gathers manifest bytes in two buffers, decodes them into file and composite ids and downloads
// the files. MissionCliManifestSetPhase picks and empties a buffer, MissionCliManifestAppend fills
// it, and MissionCliManifestComplete decodes both and starts the download or drops them.
// OnDownloadDone then records the mission's version in the cache and takes the next step with the
// server, depending on the type. Between these calls the context holds the phase, type and
// mission, and the manifest holds the version; a downloadType of MANIFEST_TYPES means that nothing
// is in flight.
const uint32_t MANIFEST_BUFFER_CHUNK = 256;
// The server sends a manifest in pieces of at most 1024 bytes; a buffer grown past this is no
// manifest and is dropped rather than grown further.
const uint32_t MANIFEST_BUFFER_MAX_BYTES = 4u << 20;
// These two index MissionManifest::buffers and are the phase numbers that
// MissionCliManifestSetPhase takes.
const uint32_t MANIFEST_BUFFER_COMPOSITES = 0;
const uint32_t MANIFEST_BUFFER_FILES = 1;
const uint32_t SKILL_LIST_CHUNK = 64;
const uint32_t LANGUAGE_LAST = 10;

// Delta bytes of the manifest encoding.
const uint8_t DELTA_WORD = 254;
const uint8_t DELTA_DWORD = 255;

// One row per manifest type, indexed by the type number. A higher priority displaces a download in
// flight, and an equal one joins it.
struct ManifestType {
    uint32_t downloadFlags;
    uint32_t priority;
    bool callback;  // the completion procedure runs
    bool afterAll;  // once the file client has nothing left to do, not once the files arrived
};

// Type 2 has nothing to do on completion, but is told of it all the same: a download that never
// completed would outrank every later manifest of types 1 and 3 for the rest of the stay.
const ManifestType MANIFEST_TYPE_ROWS[MANIFEST_TYPES] = {
    {DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_END_HOLD, 3, true, false},
    {DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_HIGH_PRIORITY, 2, true, false},
    {DOWNLOAD_FLAG_CANCELABLE, 3, true, false},
    {DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_LOW_PRIORITY, 1, true, true},
};

}  // namespace

struct MissionManifest {
    TArray<uint8_t> buffers[2] = {TArray<uint8_t>(MANIFEST_BUFFER_CHUNK), TArray<uint8_t>(MANIFEST_BUFFER_CHUNK)};
    // The version that the cache records for manifestMission once the download is done.
    uint32_t value = 0;
    // Missions whose cached version differs from the server's, requested one at a time by
    // MissionCliManifestNextStep.
    TFifo<uintptr_t> missing;
    // Skill files found in manifests on a game map, held until a type 0 download completes and
    // posts them.
    TArray<uint32_t> skills{SKILL_LIST_CHUNK};
    TArray<uint32_t> skillIds;  // sorted
    MissionCache cache = {};
};

namespace {

MissionManifest* Manifest() {
    return IMissionCliGetContext()->manifest;
}

void EmptyBuffers(MissionManifest* manifest) {
    manifest->buffers[0].SetCount(0);
    manifest->buffers[1].SetCount(0);
}

// MANIFEST_TYPES and MISSIONS lie one past the valid values and stand for no download and no
// mission.
void ForgetDownload(MissionCliContext* context) {
    context->downloadType = MANIFEST_TYPES;
    context->manifestMission = MISSIONS;
    context->manifest->value = 0;
}

void OnDownloadDone();

void CancelDownload(MissionCliContext* context) {
    // The callback is withdrawn before the cancel, so a cancelled download cannot end in
    // OnDownloadDone and be recorded as present.
    DownloadCancelCallback(OnDownloadDone);
    DownloadCancelAll();
    ForgetDownload(context);
}

// Type 3 records the mission and goes on to the next one. Type 0 records it only on a game map but
// reports to the server on any map. Types 1 and 2 just clear the state, so that they no longer
// outrank later manifests.
void OnDownloadDone() {
    MissionCliContext* context = IMissionCliGetContext();
    MissionManifest* manifest = context->manifest;
    if (context->downloadType == 3) {
        IMissionCacheMark(&manifest->cache, context->manifestMission, manifest->value);
        IMissionCacheSave(&manifest->cache);
        MissionCliManifestNextStep();
    } else if (context->downloadType == 0) {
        if (context->mapKind == MISSION_MAP_GAME) {
            IMissionCacheMark(&manifest->cache, context->manifestMission, manifest->value);
            IMissionCacheSave(&manifest->cache);
            if (manifest->skills.Count()) {
                MissionManifestSkills skills = {manifest->skills.Count(), manifest->skills.Ptr()};
                IMissionCliPost(UI_MSG_MANIFEST_SKILLS_READY, &skills);
                // The message carries a pointer into this list, so it is emptied only after the
                // post.
                manifest->skills.SetCount(0);
            }
        }
        MissionMsgSendManifestDone();
    }
    // Comes last, because the branches above still read the mission and the version.
    ForgetDownload(context);
}

// Whether a download in flight lets a manifest of `type` go on, cancelling it when `type` wins.
bool TakesPrecedence(MissionCliContext* context, uint32_t type) {
    if (context->downloadType >= MANIFEST_TYPES)
        return true;
    uint32_t current = MANIFEST_TYPE_ROWS[context->downloadType].priority;
    uint32_t wanted = MANIFEST_TYPE_ROWS[type].priority;
    // Type 0 (priority 3) cancels a running type 1 (2). Type 2 beside type 0 is 3 against 3, so
    // both go on. Type 3 (1) against type 0 is refused and its manifest dropped.
    if (wanted > current)
        CancelDownload(context);
    return wanted >= current;
}

// The binary search needs skillIds sorted, as MissionCliBuildSkillIdSet leaves it; while that set
// is empty nothing is added.
void AddSkillFiles(const TArray<uint32_t>& files, MissionManifest* manifest) {
    const TArray<uint32_t>& set = manifest->skillIds;
    for (uint32_t fileId : files) {
        if (std::binary_search(set.begin(), set.end(), fileId))
            manifest->skills.Add(fileId);
    }
}

// Reads a little-endian number of `width` bytes and moves *at past it. With too few bytes left it
// returns false and changes neither *at nor *out. *at must not exceed `bytes`, or the subtraction
// would wrap.
bool ReadBytes(const uint8_t* data, uint32_t bytes, uint32_t* at, uint32_t width, uint32_t* out) {
    if (bytes - *at < width)
        return false;
    *out = 0;
    std::memcpy(out, data + *at, width);
    *at += width;
    return true;
}

void LanguageChanged(uint32_t language, bool (*send)(uint32_t)) {
    if (language > LANGUAGE_LAST)
        return;
    if (MissionCliIsConnected())
        send(language);
    // Done even when not connected, so that missions marked under the old language do not count
    // for the new one.
    IMissionCacheClearMask(&Manifest()->cache);
}

}  // namespace

MissionManifest* IMissionManifestCreate() {
    return MemNewObject<MissionManifest>(__FILE__, __LINE__);
}

void IMissionManifestDestroy(MissionManifest* manifest) {
    MemDeleteObject(manifest);
}

// The format is a 2-byte count, a 4-byte first id, then steps to the following ids. The bytes 03
// 00, 10 00 00 00, 00, FE 05 00 give 16, then 17 (0 + 1), then 277 (5 + 255 more). The count is
// only tested for zero; the end of the data ends the list. If the data stops inside a step, the
// ids read so far are kept.
void MissionManifestDecode(uint32_t bytes, const uint8_t* data, TArray<uint32_t>* ids) {
    ASSERT(ids);
    ASSERT(data || !bytes);
    ids->SetCount(0);
    uint32_t at = 0;
    uint32_t count = 0;
    uint32_t id = 0;
    if (!ReadBytes(data, bytes, &at, 2, &count) || !count || !ReadBytes(data, bytes, &at, 4, &id))
        return;
    ids->Add(id);
    while (at < bytes) {
        uint8_t delta = data[at++];
        uint32_t step = delta + 1u;
        if (delta == DELTA_WORD) {
            if (!ReadBytes(data, bytes, &at, 2, &step))
                return;
            // One-byte steps reach 254 (delta 253 plus 1), so the word form starts at 255 for a
            // word of 0. The four-byte form is used as it stands.
            step += 255;
        } else if (delta == DELTA_DWORD && !ReadBytes(data, bytes, &at, 4, &step)) {
            return;
        }
        id += step;
        ids->Add(id);
    }
}

void MissionCliManifestSetPhase(uint32_t phase) {
    ASSERT(phase < MISSION_MANIFEST_PHASES);
    // Only the chosen buffer is emptied; the other keeps what an earlier phase put there.
    Manifest()->buffers[phase].SetCount(0);
    IMissionCliGetContext()->manifestPhase = phase;
}

void MissionCliManifestAppend(uint32_t bytes, const uint8_t* data) {
    MissionCliContext* context = IMissionCliGetContext();
    if (context->manifestPhase >= MISSION_MANIFEST_PHASES) {
        LogMsg(2, "Manifest data without a phase dropped");
        return;
    }
    TArray<uint8_t>& buffer = context->manifest->buffers[context->manifestPhase];
    // Added in 64 bits, so a large `bytes` cannot wrap the sum and slip under the limit.
    if (uint64_t(buffer.Count()) + bytes > MANIFEST_BUFFER_MAX_BYTES) {
        LogMsg(2, "Manifest buffer %u grew past %u bytes: dropped", context->manifestPhase,
               MANIFEST_BUFFER_MAX_BYTES);
        buffer.SetCount(0);
        return;
    }
    buffer.AddRange(data, bytes);
}

void MissionCliManifestComplete(uint32_t type, uint32_t mission, uint32_t value) {
    ASSERT(type < MANIFEST_TYPES);
    MissionCliContext* context = IMissionCliGetContext();
    MissionManifest* manifest = context->manifest;
    if (context->mapKind == MISSION_MAPS) {
        LogMsg(2, "Manifest of type %u for mission %u without a map dropped", type, mission);
        EmptyBuffers(manifest);
        return;
    }
    const ManifestType& row = MANIFEST_TYPE_ROWS[type];
    // Only type 3 has the low priority flag, so only that type is dropped while a loading screen
    // is up.
    if ((row.downloadFlags & DOWNLOAD_FLAG_LOW_PRIORITY) && DownloadIsLoadingScreenActive()) {
        EmptyBuffers(manifest);
        return;
    }
    // This may cancel the running download and reset the context, so it has to come before the new
    // state is stored below.
    if (!TakesPrecedence(context, type)) {
        EmptyBuffers(manifest);
        return;
    }
    TArray<uint32_t> files;
    TArray<uint32_t> composites;
    const TArray<uint8_t>& fileBuffer = manifest->buffers[MANIFEST_BUFFER_FILES];
    const TArray<uint8_t>& compositeBuffer = manifest->buffers[MANIFEST_BUFFER_COMPOSITES];
    // Decoding empties its output list first, so the files of composites can be added to `files`
    // only after this.
    MissionManifestDecode(fileBuffer.Count(), fileBuffer.Ptr(), &files);
    MissionManifestDecode(compositeBuffer.Count(), compositeBuffer.Ptr(), &composites);
    if (type == 0 && context->mapKind == MISSION_MAP_OUTPOST)
        CompositeEnumDefaultFiles(&files);
    CompositeEnumManifestFiles(composites.Count(), composites.Ptr(), &files);
    if (type != 2 && context->mapKind == MISSION_MAP_GAME)
        AddSkillFiles(files, manifest);
    // The state is stored before the download is requested and the callback set, since
    // OnDownloadDone depends on it however soon it runs.
    manifest->value = value;
    context->manifestMission = mission;
    context->manifestPhase = MANIFEST_PHASE_NONE;
    context->downloadType = type;
    DownloadRequestFiles(files.Count(), files.Ptr(), row.downloadFlags);
    if (row.callback)
        DownloadCallWhenDone(OnDownloadDone, row.afterAll);
    EmptyBuffers(manifest);
}

void MissionCliManifestVersions(uint32_t count, const uint32_t* missions, const uint32_t* versions) {
    MissionManifest* manifest = Manifest();
    MissionCache* cache = &manifest->cache;
    for (uint32_t i = 0; i < count; ++i) {
        IMissionCacheLoad(cache);
        ASSERT_MSG(missions[i] < MISSIONS, "mission < MISSIONS");
        // With version 7 in the cache, a 7 from the server marks the mission as present, while an
        // 8 queues it for a request.
        if (cache->versions[missions[i]] == versions[i])
            IMissionCacheMark(cache, missions[i], versions[i]);
        else
            manifest->missing.Push(missions[i]);
    }
    IMissionCacheSave(cache);
    MissionCliManifestNextStep();
}

// Makes one request per call. With missions 4 and 9 missing, the first call asks for 4, the end of
// its type 3 download asks for 9, and the end of that one sends the mask.
void MissionCliManifestNextStep() {
    MissionManifest* manifest = Manifest();
    IMissionCacheLoad(&manifest->cache);
    if (manifest->missing.Count()) {
        uint32_t mission = uint32_t(manifest->missing.Peek());
        manifest->missing.Pop();
        MissionMsgSendManifestRequest(mission);
        return;
    }
    MissionMsgSendMissionMask(MISSION_MASK_BYTES, manifest->cache.mask);
}

void MissionCliManifestEnd() {
    MissionCliContext* context = IMissionCliGetContext();
    // A download cut off here leaves its mission unmarked. The cache is saved before it is
    // forgotten, or the marks made so far would be lost.
    if (context->downloadType < MANIFEST_TYPES)
        CancelDownload(context);
    IMissionCacheSave(&context->manifest->cache);
    IMissionCacheForget(&context->manifest->cache);
}

void MissionCliBuildSkillIdSet() {
    TArray<uint32_t>& set = Manifest()->skillIds;
    // Built once; later calls keep the set as it is.
    if (set.Count())
        return;
    // Room for two file ids per skill; ids of 0 are skipped, so fewer may be used.
    set.SetAlloc(2 * CONST_SKILLS, 0);
    for (uint32_t id = 0; id < CONST_SKILLS; ++id) {
        const ConstSkill* skill = ConstSkillGet(id);
        for (uint32_t fileId : {skill->fileId, skill->data144}) {
            if (fileId)
                set.Add(fileId);
        }
    }
    // AddSkillFiles searches this list by halves and relies on the order. Duplicates may remain
    // and do not disturb the search.
    std::sort(set.begin(), set.end());
}

void MissionCliTextLanguageChanged(uint32_t language) {
    LanguageChanged(language, MissionMsgSendTextLanguage);
}

void MissionCliAudioLanguageChanged(uint32_t language) {
    LanguageChanged(language, MissionMsgSendAudioLanguage);
}

// Loads the cache first, as MissionCliTestGetVersion does, and returns a pointer into it rather
// than a copy.
const uint8_t* MissionCliTestGetMask() {
    MissionCache* cache = &Manifest()->cache;
    IMissionCacheLoad(cache);
    return cache->mask;
}

uint32_t MissionCliTestGetVersion(uint32_t mission) {
    ASSERT(mission < MISSIONS);
    MissionCache* cache = &Manifest()->cache;
    IMissionCacheLoad(cache);
    return cache->versions[mission];
}
