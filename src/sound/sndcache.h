// The sound data cache: turns a file name into playable data. Each file used in a distinct way
// (plain, or with pan, pitch or 3D) has one entry that loads the file, recognises sound scripts,
// has short sounds decoded into one device sound in memory or marks long ones for streaming, and
// hands duplicates to the instances that play it. Entries without sounds are freed oldest first
// once the cache holds more bytes than its budget.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "sound/snddecode.h"
#include "sound/snddev.h"
#include "sound/sndscript.h"
#include "sound/sndsound.h"

const uint32_t SND_NAME_CHARS = 260;

// An entry's key in the table: its name and the request bits that make it distinct.
struct SndCacheLookup {
    const wchar_t* name;
    uint32_t flags;
};
struct SndCacheKey {
    using Arg = const SndCacheLookup&;
    const wchar_t* m_name;
    uint32_t m_flags;
    static uint32_t Hash(Arg key);
    bool Equals(Arg key) const;
};

// Not polymorphic: the table finds an entry through the key at its very start.
class CSndCacheImp {
public:
    SndCacheKey m_key;  // first field: the table's key
    THashLink<CSndCacheImp> m_hashLink;
    TLink<CSndCacheImp> m_pendingLink;
    TLink<CSndCacheImp> m_lruLink;
    TList<CSoundImp> m_sounds;
    HFile m_file = nullptr;
    bool m_usable = true;
    SndWaveFormat m_format = {};
    uint32_t m_flags = 0;
    SndDeviceSound* m_master = nullptr;
    uint64_t m_cacheBytes = 0;
    HSndScriptCode m_code = nullptr;
    const void* m_data = nullptr;
    uint32_t m_dataBytes = 0;
    uint32_t m_bufferSize = 0;
    HDecodeTask m_task = nullptr;
    bool m_decoding = false;
    bool m_skipped = false;  // data skipped (quiet type, too many decodes): reopen on the next request
    SndFilterChain* m_filter = nullptr;
    float m_level = 0.0f;
    wchar_t m_name[SND_NAME_CHARS];

    CSndCacheImp();
    // Slot 0.
    void Destroy();
    // Slots 1, 2: an instance starts or stops using the entry.
    void AddSound(CSoundImp* sound);
    void RemoveSound(CSoundImp* sound);
    // Slots 3, 11: a stream buffer ends or starts counting against the budget.
    void EndStreamBuffer();
    void StartStreamBuffer();
    const SndWaveFormat* GetFormat() const { return &m_format; }
    const wchar_t* GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_flags; }
    // Slot 7: a duplicate of the master device sound for a new instance, or null.
    SndDeviceSound* GetDeviceSound();
    // Slot 8: a decode task for a streaming instance.
    HDecodeTask CreateStreamTask();
    // Slot 9.
    int PollTask(HDecodeTask* task, SndDeviceSound** sound);
    // Slot 10.
    void MarkUnusable() { m_usable = false; }
    // Slots 12, 13: the level filter advanced by `ms`, and the current level.
    float AdvanceLevel(uint32_t ms);
    float GetLevel() const { return m_level; }
    // Slot 14.
    bool HasScript() const { return m_code != nullptr; }

    // Loads, decodes and starts waiting sounds as far as the data allows.
    void Service();
};

// Plays `name` (SndCreate's part): finds or creates the entry, creates the instance, services it.
void SndCachePlay(const wchar_t* name, CSoundHandle* handle, const SndInfo& info, uint32_t flags);
// Services every entry that has sounds waiting for data (per frame).
void SndCacheServicePending();
// Frees the oldest entries without sounds while the cache is over its budget (per frame).
void SndCacheTrim();
// Every instance of every entry refreshes its volume when its type is `type`.
void SndCacheRefreshType(uint32_t type);
// Destroys every entry that holds no script code (device change).
void SndCacheFlush();
// Destroys every entry.
void SndCacheShutdown();
// The budget from the physical memory in megabytes.
void SndCacheSetBudget(uint32_t memoryMb);
uint64_t SndCacheGetBudget();
uint64_t SndCacheGetBytes();
uint32_t SndCacheGetDecodes();

// --- For tests only ---
// Puts a ready entry for `name` with `flags` holding a device sound made from `pcm`, as if its
// file had been loaded and decoded.
bool SndCacheTestInsert(const wchar_t* name, uint32_t flags, const SndWaveFormat& format, const void* pcm,
                        uint32_t bytes);
uint32_t SndCacheTestEntryCount();
