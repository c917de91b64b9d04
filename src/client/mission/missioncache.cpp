// The mission cache in memory and in archive file 5 (missioncache.h).
#include "client/mission/missioncache.h"

#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/riff.h"
#include "base/rtl/time.h"

namespace {

const uint32_t CACHE_RIFF_TYPE = 4;
const uint32_t CHUNK_HEADER = 0;
const uint32_t CHUNK_MASK = 1;
const uint32_t CHUNK_VERSIONS = 2;
// Eight bytes of cache time, then four bytes of mission count.
const uint32_t HEADER_BYTES = 12;
const uint32_t VERSIONS_BYTES = MISSIONS * 4;
// A mask older than a day is no longer trusted: the server sends those manifests again.
const uint64_t CACHE_MASK_LIFETIME = 864000000000ull;

// Copies the chunk only when its size is exactly `bytes`, so a shorter or longer one leaves `out`
// untouched. The unlock runs on both outcomes; only a missing chunk skips it.
bool ReadChunk(HRiff riff, uint32_t id, uint32_t bytes, void* out) {
    uint32_t size = 0;
    const void* data = RiffChunkLock(riff, id, &size);
    if (!data)
        return false;
    bool fits = size == bytes;
    if (fits)
        std::memcpy(out, data, bytes);
    RiffChunkUnlock(riff, id);
    return fits;
}

// May return false with `cache` already partly overwritten, for instance when the mask fits but
// the versions chunk does not. The caller has to discard the contents then.
bool ReadContainer(uint32_t bytes, const void* data, MissionCache* cache) {
    if (RiffGetType(bytes, data) != CACHE_RIFF_TYPE)
        return false;
    HRiff riff = RiffOpen(0, bytes, data);
    if (!riff)
        return false;
    // Zeroed because the copies below run even when the header chunk was not read.
    uint8_t header[HEADER_BYTES] = {};
    bool read = ReadChunk(riff, CHUNK_HEADER, HEADER_BYTES, header) &&
                ReadChunk(riff, CHUNK_MASK, MISSION_MASK_BYTES, cache->mask) &&
                ReadChunk(riff, CHUNK_VERSIONS, VERSIONS_BYTES, cache->versions);
    HandleClose(riff);
    uint32_t missions = 0;
    std::memcpy(&cache->time, header, 8);
    std::memcpy(&missions, header + 8, 4);
    // The mask and versions are indexed by mission, so a file written for another mission count is
    // refused.
    return read && missions == MISSIONS;
}

bool ReadFile(MissionCache* cache) {
    HFile file = FileOpenId(MISSION_CACHE_FILE_ID, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    bool read = data && ReadContainer(bytes, data, cache);
    if (data)
        FileUnlockData(file, data);
    HandleClose(file);
    return read;
}

void WriteChunk(HRiff riff, uint32_t id, uint32_t bytes, const void* data) {
    TArray<uint8_t>* buffer = RiffChunkWriteLock(riff, id);
    buffer->AddRange(static_cast<const uint8_t*>(data), bytes);
    RiffChunkWriteUnlock(riff, id);
}

}  // namespace

// Reads the file only while the loaded flag is clear; later calls return at once. A failed read
// leaves an empty cache marked dirty, so the next save writes a file.
void IMissionCacheLoad(MissionCache* cache) {
    if (cache->flags & MISSION_CACHE_LOADED)
        return;
    if (!ReadFile(cache)) {
        std::memset(cache, 0, sizeof(*cache));
        cache->flags = MISSION_CACHE_LOADED | MISSION_CACHE_DIRTY;
        return;
    }
    uint64_t now = TimeGetFileTime();
    // A time later than now counts as expired too; an age of exactly the lifetime still passes.
    if (cache->time <= now && now - cache->time <= CACHE_MASK_LIFETIME) {
        cache->flags = MISSION_CACHE_LOADED;
        return;
    }
    // Only the mask is dropped. The versions stay, but IMissionCacheMark ignores a version whose
    // bit is clear.
    std::memset(cache->mask, 0, sizeof(cache->mask));
    cache->time = now;
    cache->flags = MISSION_CACHE_LOADED | MISSION_CACHE_DIRTY;
}

// Writes nothing unless the cache is both loaded and changed since.
void IMissionCacheSave(MissionCache* cache) {
    const uint32_t due = MISSION_CACHE_LOADED | MISSION_CACHE_DIRTY;
    if ((cache->flags & due) != due)
        return;
    cache->flags &= ~MISSION_CACHE_DIRTY;
    uint8_t header[HEADER_BYTES];
    const uint32_t missions = MISSIONS;
    std::memcpy(header, &cache->time, 8);
    std::memcpy(header + 8, &missions, 4);
    HRiff riff = RiffCreate(CACHE_RIFF_TYPE);
    WriteChunk(riff, CHUNK_HEADER, HEADER_BYTES, header);
    WriteChunk(riff, CHUNK_MASK, MISSION_MASK_BYTES, cache->mask);
    WriteChunk(riff, CHUNK_VERSIONS, VERSIONS_BYTES, cache->versions);
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    uint32_t error = 0;
    HFile file = FileOpenId(MISSION_CACHE_FILE_ID, FILE_OPEN_WRITE, &error);
    if (!file || !FileWrite(file, bytes.Ptr(), bytes.Count()))
        LogMsg(2, "Mission cache not written (error %u)", error);
    if (file)
        HandleClose(file);
}

// Changes memory only; the file waits for IMissionCacheSave. Mission 300, for example, is bit 4
// (0x10) of mask byte 37.
void IMissionCacheMark(MissionCache* cache, uint32_t mission, uint32_t version) {
    if (mission >= MISSIONS) {
        LogMsg(2, "Manifest of mission %u not kept: no such mission", mission);
        return;
    }
    IMissionCacheLoad(cache);
    uint8_t bit = uint8_t(1u << (mission % 8));
    uint8_t& byte = cache->mask[mission / 8];
    // A repeat of a known version leaves the dirty flag alone, which spares a rewrite of the file.
    if ((byte & bit) && cache->versions[mission] == version)
        return;
    byte |= bit;
    cache->versions[mission] = version;
    cache->flags |= MISSION_CACHE_DIRTY;
}

void IMissionCacheClearMask(MissionCache* cache) {
    // Loading first keeps the file's versions and sets the loaded flag, without which the save
    // below would do nothing.
    IMissionCacheLoad(cache);
    std::memset(cache->mask, 0, sizeof(cache->mask));
    cache->flags |= MISSION_CACHE_DIRTY;
    cache->time = TimeGetFileTime();
    IMissionCacheSave(cache);
}

// Clears the flags as well, so unsaved marks are lost and the next load reads the file again.
void IMissionCacheForget(MissionCache* cache) {
    std::memset(cache, 0, sizeof(*cache));
}
