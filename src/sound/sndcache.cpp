// The sound data cache of sndcache.h.
#include "sound/sndcache.h"

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/exe/filemgr.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/riff.h"
#include "base/rtl/str.h"
#include "sound/sndfilter.h"
#include "sound/sndint.h"

namespace {

// Pan, pitch and 3D change how the data is made, so each use has an entry of its own.
const uint32_t ENTRY_FLAGS = SND_FLAG_PAN | SND_FLAG_PITCH | SND_FLAG_3D;
const uint32_t SCRIPT_CHUNK_TYPE = 8;

// The table holds every entry until its Destroy. s_pending holds those that Service must visit
// again, and s_lru those without sounds, which SndCacheTrim may destroy. The links sit inside the
// entry, so one entry can be in the table and on a list at once.
THashTable<CSndCacheImp, SndCacheKey> s_table(PriqLinkOffset(&CSndCacheImp::m_hashLink));
TList<CSndCacheImp> s_pending(PriqLinkOffset(&CSndCacheImp::m_pendingLink));
TList<CSndCacheImp> s_lru(PriqLinkOffset(&CSndCacheImp::m_lruLink));
// Equals the sum of m_cacheBytes over the entries, so both must change together.
uint64_t s_cacheBytes;
uint64_t s_budget = 16777216;
// Counts running whole-file decodes only; stream tasks are not included.
uint32_t s_decodes;

// The data is unlocked while its file is still open. Clearing the fields makes a second call do
// nothing.
void CloseFile(CSndCacheImp* entry) {
    if (entry->m_data)
        FileUnlockData(entry->m_file, entry->m_data);
    entry->m_data = nullptr;
    entry->m_dataBytes = 0;
    if (entry->m_file)
        HandleClose(entry->m_file);
    entry->m_file = nullptr;
}

void AddBytes(CSndCacheImp* entry, uint64_t bytes) {
    entry->m_cacheBytes += bytes;
    s_cacheBytes += bytes;
}

void DestroyEntry(CSndCacheImp* entry) {
    entry->Destroy();
}

}  // namespace

// Flags are left out of the hash, so entries of one name with different flags share a hash value
// and Equals tells them apart.
uint32_t SndCacheKey::Hash(Arg key) {
    return StrHashI(key.name);
}

// key.flags holds all the flags of the request and is masked here, while m_flags was masked when
// the entry was made. Requests differing only in looping therefore share an entry.
bool SndCacheKey::Equals(Arg key) const {
    return m_flags == (key.flags & ENTRY_FLAGS) && !StrCmpI(m_name, key.name);
}

// The key points into the entry's own name buffer, so filling m_name also fills the key.
CSndCacheImp::CSndCacheImp() : m_sounds(PriqLinkOffset(&CSoundImp::m_entryLink)) {
    m_key.m_name = m_name;
    m_name[0] = 0;
}

// The sounds must be gone first, since they use this entry. m_decoding tells whether the open task
// was counted in s_decodes. The object is deleted at the end, so callers must not touch it
// afterwards.
void CSndCacheImp::Destroy() {
    ASSERT_MSG(!m_sounds.Head(), "!m_sounds.Head()");
    if (m_master)
        SndGetDevice()->ReleaseSound(m_master);
    m_master = nullptr;
    ASSERT_MSG(s_cacheBytes >= m_cacheBytes, "s_cacheBytes >= m_cacheBytes");
    s_cacheBytes -= m_cacheBytes;
    if (m_data)
        ASSERT_MSG(m_file, "m_file");
    CloseFile(this);
    if (m_code)
        HandleClose(m_code);
    if (m_task) {
        HandleClose(m_task);
        if (m_decoding)
            --s_decodes;
    }
    SndFilterRelease(m_filter);
    s_table.Remove(this);
    MemDeleteObject(this);
}

// Leaving s_lru keeps SndCacheTrim from destroying an entry in use; RemoveSound puts it back when
// the last sound goes.
void CSndCacheImp::AddSound(CSoundImp* sound) {
    m_sounds.Link(sound);
    m_lruLink.Unlink();
}

void CSndCacheImp::RemoveSound(CSoundImp* sound) {
    m_sounds.Unlink(sound);
    if (!m_sounds.Head())
        s_lru.Link(this);
}

// Undoes one StartStreamBuffer, so the calls must pair up and m_bufferSize must be the same in
// both.
void CSndCacheImp::EndStreamBuffer() {
    ASSERT_MSG(s_cacheBytes >= m_bufferSize, "s_cacheBytes >= m_bufferSize");
    ASSERT_MSG(m_cacheBytes >= m_bufferSize, "m_cacheBytes >= m_bufferSize");
    s_cacheBytes -= m_bufferSize;
    m_cacheBytes -= m_bufferSize;
}

void CSndCacheImp::StartStreamBuffer() {
    AddBytes(this, m_bufferSize);
}

// Hands out a duplicate and keeps the master for later sounds. Streaming entries have no master
// and must not come here.
SndDeviceSound* CSndCacheImp::GetDeviceSound() {
    if (!m_usable)
        return nullptr;
    ASSERT_MSG(!(m_flags & SND_FLAG_STREAMING), "!(m_flags & SND_FLAG_STREAMING)");
    if (!m_master)
        return nullptr;
    SndDeviceSound* sound = SndGetDevice()->DuplicateSound(m_master);
    if (sound)
        return sound;
    // The device ran out: give up the data rather than keep bytes nobody can play.
    SndGetDevice()->ReleaseSound(m_master);
    m_master = nullptr;
    ASSERT_MSG(s_cacheBytes >= m_cacheBytes, "s_cacheBytes >= m_cacheBytes");
    s_cacheBytes -= m_cacheBytes;
    // Zeroed so that Destroy does not subtract the same bytes again.
    m_cacheBytes = 0;
    return nullptr;
}

// Reads from the entry's locked file data, which is why a streaming entry keeps its file open
// until Destroy.
HDecodeTask CSndCacheImp::CreateStreamTask() {
    return SndDecodeTaskCreate(m_file, m_data, m_dataBytes, m_flags, m_filter);
}

int CSndCacheImp::PollTask(HDecodeTask* task, SndDeviceSound** sound) {
    return SndDecodeTaskPoll(task, sound, &m_bufferSize, &m_format);
}

float CSndCacheImp::AdvanceLevel(uint32_t ms) {
    if (m_filter)
        m_level = SndFilterAdvance(m_filter, ms);
    return m_level;
}

// Moves the entry as far as it can without waiting: file ready, data recognized, decode finished,
// sounds started. An early return leaves it on s_pending, and the next call resumes from the
// fields already set.
void CSndCacheImp::Service() {
    bool streaming = (m_flags & SND_FLAG_STREAMING) != 0;
    if (!m_master && !m_code && !streaming && m_usable) {
        if (!m_task) {
            if (!m_file && m_skipped) {
                // Skipped earlier as too quiet or too many: read the file again for this request.
                m_skipped = false;
                m_file = FileOpen(m_name, FILE_OPEN_READ, nullptr);
                // An earlier pass that skipped the sound may have taken the entry off the list,
                // and the reopened file may not be ready at once.
                if (!m_pendingLink.IsLinked())
                    s_pending.Link(this);
            }
            if (!m_file) {
                m_usable = false;
                goto start;
            }
            if (!FileIsReady(m_file))
                return;
            uint32_t bytes = 0;
            const void* data = FileLockData(m_file, &bytes);
            uint32_t type = m_flags & SND_FLAG_TYPE_MASK;
            if (bytes && RiffGetType(bytes, data) == SCRIPT_CHUNK_TYPE) {
                HRiff riff = RiffOpen(0, bytes, data);
                if (riff) {
                    m_code = SndScriptCodeCreate(m_name, riff);
                    HandleClose(riff);
                }
                // A script is charged at the size of its file, and the charge stays until Destroy.
                AddBytes(this, bytes);
                FileUnlockData(m_file, data);
                HandleClose(m_file);
                m_file = nullptr;
                if (!m_code)
                    m_usable = false;
                goto start;
            }
            if (!bytes) {
                FileUnlockData(m_file, data);
                HandleClose(m_file);
                m_file = nullptr;
                m_usable = false;
                goto start;
            }
            // With decodeTasks at 4 and four decodes running, a fifth one-shot of these types is
            // skipped, while a looping sound still gets its task.
            if (!(m_flags & SND_FLAG_LOOPING) && type <= SND_TYPE_INTERFACE &&
                (SndGetTypeVolume(type) < 0.01f || s_decodes >= SndGetPreset()->decodeTasks)) {
                // A quiet or excess one-shot is skipped rather than queued.
                FileUnlockData(m_file, data);
                HandleClose(m_file);
                m_file = nullptr;
                m_skipped = true;
                goto start;
            }
            // From here the entry owns the lock, and CloseFile gives it back.
            m_data = data;
            m_dataBytes = bytes;
            if (m_flags & SND_FLAG_LEVEL)
                m_filter = SndFilterCreate();
            if (SndDecodeShouldStream(data, bytes, m_flags)) {
                // Later calls then pass over the loading block, and the sounds make their own
                // tasks through StartStreaming.
                m_flags |= SND_FLAG_STREAMING;
                goto start;
            }
            m_task = SndDecodeTaskCreate(m_file, data, bytes, m_flags, m_filter);
            m_decoding = true;
            ++s_decodes;
        }
        SndDeviceSound* master = nullptr;
        // Zero means still decoding. A new task is polled in the same call, so a quick one can
        // finish at once.
        if (!SndDecodeTaskPoll(&m_task, &master, &m_bufferSize, &m_format))
            return;
        if (m_task)
            HandleClose(m_task);
        m_task = nullptr;
        if (m_decoding)
            --s_decodes;
        // Cleared with the count, so that Destroy does not lower s_decodes twice.
        m_decoding = false;
        m_master = master;
        // A failed decode makes the entry unusable for good, and nothing is charged for it.
        m_usable = master != nullptr;
        if (master)
            AddBytes(this, m_bufferSize);
        CloseFile(this);
    }

start:
    bool waiting = false;
    CSoundImp* next;
    for (CSoundImp* sound = m_sounds.Head(); sound; sound = next) {
        // Read before the body, because Destroy may take the sound off the list.
        next = m_sounds.Next(sound);
        if (sound->GetBuffer() || sound->GetContext() || sound->IsCulled())
            continue;
        // A stream that cannot start yet keeps the entry pending, and the sound is tried again on
        // the next pass.
        if ((m_flags & SND_FLAG_STREAMING) && m_usable && !sound->StartStreaming()) {
            waiting = true;
            continue;
        }
        int started = m_code ? sound->StartScript(m_code) : sound->Start();
        if (!started)
            sound->Destroy();
    }
    if (!waiting)
        m_pendingLink.Unlink();
    else if (!m_pendingLink.IsLinked())
        s_pending.Link(this);
    if (m_filter)
        SndFilterReset(m_filter);
}

// The name is cut to SND_NAME_CHARS before the lookup, as the stored one is, or an overlong name
// would never match its entry. A unique request returns without a new sound while the entry has
// one.
void SndCachePlay(const wchar_t* name, CSoundHandle* handle, const SndInfo& info, uint32_t flags) {
    SndCacheLookup lookup = {name, flags};
    wchar_t copy[SND_NAME_CHARS];
    StrCopy(copy, name, SND_NAME_CHARS);
    lookup.name = copy;
    CSndCacheImp* entry = s_table.Find(lookup);
    if (entry) {
        if ((flags & SND_FLAG_UNIQUE) && entry->m_sounds.Head())
            return;
    } else {
        entry = MemNewObject<CSndCacheImp>(__FILE__, __LINE__);
        entry->m_flags = flags;
        entry->m_key.m_flags = flags & ENTRY_FLAGS;
        StrCopy(entry->m_name, copy, SND_NAME_CHARS);
        s_table.Add(entry, SndCacheKey::Hash(lookup));
        uint32_t error = 0;
        entry->m_file = FileOpen(entry->m_name, FILE_OPEN_READ, &error);
        if (!entry->m_file) {
            uint32_t id = ExtractArchiveFileId(entry->m_name, nullptr);
            if (id)
                LogMsg(2, "Sound '%#08x' not found", id);
            else
                LogMsg(2, "Sound '%S' not found", entry->m_name);
            // The entry stays in the table, so later plays of a missing file neither open it nor
            // log again.
            entry->m_usable = false;
        }
        s_pending.Link(entry);
    }
    // The sound must exist before Service runs, as Service starts what it finds in m_sounds.
    SndSoundCreate(entry, handle, info, flags);
    entry->Service();
}

void SndCacheServicePending() {
    CSndCacheImp* next;
    for (CSndCacheImp* entry = s_pending.Head(); entry; entry = next) {
        // Service may unlink the entry, so its successor is read first.
        next = s_pending.Next(entry);
        entry->Service();
    }
}

// Trims also when the bytes exactly equal the budget. Entries with sounds are not on s_lru, so the
// total can stay above it.
void SndCacheTrim() {
    while (s_cacheBytes >= s_budget) {
        CSndCacheImp* oldest = s_lru.Head();
        if (!oldest)
            return;
        DestroyEntry(oldest);
    }
}

void SndCacheRefreshType(uint32_t type) {
    for (CSndCacheImp* entry = s_table.Head(); entry; entry = s_table.Next(entry)) {
        for (CSoundImp* sound = entry->m_sounds.Head(); sound; sound = entry->m_sounds.Next(sound))
            sound->RefreshVolume(type);
    }
}

// Script entries are kept. The others must have no sounds left, as Destroy asserts.
void SndCacheFlush() {
    CSndCacheImp* next;
    for (CSndCacheImp* entry = s_table.Head(); entry; entry = next) {
        next = s_table.Next(entry);
        if (!entry->m_code)
            DestroyEntry(entry);
    }
}

// Takes the head anew each time, scripts included. Listed entries are also in the table, so both
// lists must end up empty.
void SndCacheShutdown() {
    while (CSndCacheImp* entry = s_table.Head())
        DestroyEntry(entry);
    ASSERT_MSG(!s_pending.Head(), "!s_pending.Head()");
    ASSERT_MSG(!s_lru.Head(), "!s_lru.Head()");
}

// 256 MB of memory gives a 16 MB budget, 384 gives 32 and 512 gives 64. Nothing is freed here; the
// new limit takes effect at the next SndCacheTrim.
void SndCacheSetBudget(uint32_t memoryMb) {
    if (memoryMb < 272)
        s_budget = 16777216;
    else if (memoryMb < 400)
        s_budget = 33554432;
    else
        s_budget = 67108864;
}

uint64_t SndCacheGetBudget() {
    return s_budget;
}

uint64_t SndCacheGetBytes() {
    return s_cacheBytes;
}

uint32_t SndCacheGetDecodes() {
    return s_decodes;
}

// Adds a finished entry without file or decode. The master is made first, so a failure leaves the
// cache unchanged. Having no sounds, the entry goes straight to s_lru and can be trimmed.
bool SndCacheTestInsert(const wchar_t* name, uint32_t flags, const SndWaveFormat& format, const void* pcm,
                        uint32_t bytes) {
    SndDeviceSound* master = SndGetDevice()->CreateSound(flags, &format, bytes, pcm);
    if (!master)
        return false;
    CSndCacheImp* entry = MemNewObject<CSndCacheImp>(__FILE__, __LINE__);
    entry->m_flags = flags;
    entry->m_key.m_flags = flags & ENTRY_FLAGS;
    StrCopy(entry->m_name, name, SND_NAME_CHARS);
    entry->m_format = format;
    entry->m_master = master;
    entry->m_bufferSize = bytes;
    AddBytes(entry, bytes);
    SndCacheLookup lookup = {entry->m_name, flags};
    s_table.Add(entry, SndCacheKey::Hash(lookup));
    s_lru.Link(entry);
    return true;
}

uint32_t SndCacheTestEntryCount() {
    uint32_t count = 0;
    for (CSndCacheImp* entry = s_table.Head(); entry; entry = s_table.Next(entry))
        ++count;
    return count;
}
