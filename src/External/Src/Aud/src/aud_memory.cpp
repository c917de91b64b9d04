/*
 * Allocates, resizes and frees blocks, charging each one to the thread that asked for it. That
 * thread's slot number is written in the block's header, so a later free or resize takes the bytes
 * off the right counter whichever thread makes it. The slot table and counters are changed only
 * between EnterLock and LeaveLock. A mark and a later reading of the same thread's counter give
 * what the work in between used.
 */
#include "External/Src/Aud/src/aud_memory.h"

#include <cstring>

#include "External/Src/Aud/src/aud_thread.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

const size_t HEADER_BYTES = 16;
const uint32_t THREAD_SLOTS_NAMED = AUD_MEMORY_THREAD_SLOTS - 1;

struct BlockHeader {
    uint32_t size;
    uint32_t reserved[2];
    uint32_t slot;
};
static_assert(sizeof(BlockHeader) == HEADER_BYTES, "the header is 16 bytes");

struct MemoryManager {
    int32_t current;
    int32_t slotBytes[AUD_MEMORY_THREAD_SLOTS + 1];  // indexed by slot 1..32
    uint32_t slotThread[THREAD_SLOTS_NAMED + 1];     // indexed by slot 1..31, 0 = free
    int32_t peak;
    void* (*alloc)(size_t);
    void* (*realloc)(void*, size_t);
    void (*free)(void*);
    AudCritSect* lock;
};

// Zero-initialised before any constructor runs, so allocations from static initialisers work.
MemoryManager s_memory = {0, {}, {}, 0, AudOsMemAlloc, AudOsMemRealloc, AudOsMemFree, nullptr};

bool EnterLock() {
    // Threads may allocate for the first time together: the lock is made once, by the first of
    // them, while the others wait for it to be ready.
    static const bool made = AudCritSectCreate(&s_memory.lock, true) == AudResOk;
    if (!made)
        return false;
    AudCritSectEnter(s_memory.lock);
    return true;
}

void LeaveLock() {
    AudCritSectLeave(s_memory.lock);
}

// The caller must hold the lock. The scan goes on past a free slot because the thread's own may
// lie behind it: with slot 1 free and the thread in slot 3, it answers 3 and claims nothing.
uint32_t SlotOf(uint32_t threadId) {
    uint32_t freeSlot = 0;
    for (uint32_t slot = 1; slot <= THREAD_SLOTS_NAMED; slot++) {
        if (s_memory.slotThread[slot] == threadId)
            return slot;
        if (!s_memory.slotThread[slot] && !freeSlot)
            freeSlot = slot;
    }
    if (!freeSlot)
        return AUD_MEMORY_THREAD_SLOTS;
    s_memory.slotThread[freeSlot] = threadId;
    s_memory.slotBytes[freeSlot] = 0;
    return freeSlot;
}

uint32_t CallingThread() {
    uint32_t id;
    AudOsThreadId(&id);
    return id;
}

void Count(int32_t bytes, uint32_t slot) {
    s_memory.current += bytes;
    s_memory.slotBytes[slot] += bytes;
    if (s_memory.current > s_memory.peak)
        s_memory.peak = s_memory.current;
}

BlockHeader* HeaderOf(const void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(const_cast<void*>(block)) - HEADER_BYTES);
}

}  // namespace

void* AudMemAllocate(size_t bytes, const char* file, uint32_t line, uint32_t type, bool clear) {
    (void)file, (void)line, (void)type;
    // The size test comes first, so a refused size returns without the lock held. It keeps the sum
    // with the header within 32 bits: the largest size let through, 0xFFFFFFEF, makes 0xFFFFFFFF.
    if (bytes > UINT32_MAX - HEADER_BYTES || !EnterLock())
        return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(s_memory.alloc(bytes + HEADER_BYTES));
    if (!header) {
        LeaveLock();
        return nullptr;
    }
    header->size = uint32_t(bytes);
    header->reserved[0] = header->reserved[1] = 0;
    header->slot = SlotOf(CallingThread());
    Count(int32_t(bytes), header->slot);
    void* block = reinterpret_cast<uint8_t*>(header) + HEADER_BYTES;
    if (clear)
        memset(block, 0, bytes);
    LeaveLock();
    return block;
}

void* AudMemRealloc(void* block, size_t bytes, const char* file, uint32_t line, uint32_t type) {
    if (!block)
        return AudMemAllocate(bytes, file, line, type, false);
    if (bytes > UINT32_MAX - HEADER_BYTES || !EnterLock())
        return nullptr;
    BlockHeader* old = HeaderOf(block);
    // Copied out before the resize, since the old header may be gone once the block has moved.
    uint32_t oldSize = old->size;
    uint32_t oldSlot = old->slot;
    BlockHeader* header = static_cast<BlockHeader*>(s_memory.realloc(old, bytes + HEADER_BYTES));
    if (!header) {
        LeaveLock();
        return nullptr;
    }
    // The old bytes come off first, so the peak does not see both sizes at once. A 100-byte block
    // of slot 2 resized to 150 by the thread of slot 3 takes 100 from slot 2, adds 150 to slot 3
    // and raises the total by 50.
    Count(-int32_t(oldSize), oldSlot);
    header->size = uint32_t(bytes);
    header->slot = SlotOf(CallingThread());
    Count(int32_t(bytes), header->slot);
    LeaveLock();
    return reinterpret_cast<uint8_t*>(header) + HEADER_BYTES;
}

AudResult AudMemFree(void* block, const char* file, uint32_t line, uint32_t type) {
    (void)file, (void)line, (void)type;
    if (!block)
        return AudResOk;
    if (!EnterLock())
        return AudResNoMemory;
    BlockHeader* header = HeaderOf(block);
    Count(-int32_t(header->size), header->slot);
    header->slot = 0;
    s_memory.free(header);
    LeaveLock();
    return AudResOk;
}

uint32_t AudMemRegisterThread(uint32_t threadId) {
    if (!threadId)
        threadId = CallingThread();
    if (!EnterLock())
        return AUD_MEMORY_THREAD_SLOTS;
    uint32_t slot = SlotOf(threadId);
    LeaveLock();
    return slot;
}

void AudMemUnregisterThread(uint32_t threadId) {
    if (!threadId)
        threadId = CallingThread();
    if (!EnterLock())
        return;
    // Threads sharing slot 32 have no entry in this table, so nothing is found for them and the
    // shared counter stays.
    for (uint32_t slot = 1; slot <= THREAD_SLOTS_NAMED; slot++) {
        if (s_memory.slotThread[slot] == threadId) {
            s_memory.slotThread[slot] = 0;
            s_memory.slotBytes[slot] = 0;
        }
    }
    LeaveLock();
}

void AudMemMark(int32_t* mark) {
    *mark = AudMemSlotBytes(AudMemRegisterThread(0));
}

// A mark of 1000 and a counter of 1600 give 600; the answer is negative when more was freed than
// allocated. In slot 32 the blocks of the other threads sharing it count too.
int32_t AudMemBytesSinceMark(int32_t mark) {
    return AudMemSlotBytes(AudMemRegisterThread(0)) - mark;
}

int32_t AudMemCurrent() {
    return s_memory.current;
}

int32_t AudMemPeak() {
    return s_memory.peak;
}

int32_t AudMemSlotBytes(uint32_t slot) {
    return slot >= 1 && slot <= AUD_MEMORY_THREAD_SLOTS ? s_memory.slotBytes[slot] : 0;
}

uint32_t AudMemBlockSize(const void* block) {
    return HeaderOf(block)->size;
}

uint32_t AudMemBlockSlot(const void* block) {
    return HeaderOf(block)->slot;
}

// `bytes` matters only for the first reference; later callers get the same block whatever they ask
// for. The reference is counted even when the allocation fails, so each acquire needs its release.
void* AudSharedBufferAcquire(AudSharedBuffer* buffer, size_t bytes) {
    if (!buffer->references)
        buffer->data = AudMemAlloc(bytes, __FILE__, __LINE__, 0);
    buffer->references++;
    return buffer->data;
}

void AudSharedBufferRelease(AudSharedBuffer* buffer) {
    if (!buffer->references)
        return;
    if (--buffer->references == 0) {
        AudMemFree(buffer->data, __FILE__, __LINE__, 0);
        buffer->data = nullptr;
    }
}
