/*
 * Builds a counting semaphore from a shared memory block, a spin lock and an event. Create either
 * fills a new block or joins an existing one of the same name, waiting until its maker marks it
 * ready. Enter takes a count under the spin lock, or registers as a waiter, drops the lock and
 * sleeps on the event before trying again. Leave raises the count under the same lock and signals
 * the event for registered waiters. The counters may be touched only while the lock is held, apart
 * from their first filling.
 */
#include "External/Src/Aud/win32/src/MeteredSection.h"

#include <windows.h>

#include "External/Src/Aud/src/aud_memory.h"

// The block every user of one section shares; named sections share it across processes.
struct AudMeteredBlock {
    // Stays 0, as new page-file memory does, until the creator has filled in the counters.
    volatile LONG ready;
    volatile LONG lock;
    LONG waiters;  // these three only under the spin lock
    LONG available;
    LONG maximum;
};

namespace {

const size_t NAME_CHARS_MAX = 128;

}  // namespace

// Belongs to one Create call: its own handles and its own view of the block. Other users of the
// same name hold different ones.
struct AudMeteredSection {
    HANDLE event;
    HANDLE mapping;
    AudMeteredBlock* block;
};

namespace {

void TakeSpinLock(AudMeteredBlock* block) {
    // The exchange returns the old value, so 0 means this thread has just taken the lock.
    while (InterlockedExchange(&block->lock, 1) != 0)
        Sleep(1);
}

void ReleaseSpinLock(AudMeteredBlock* block) {
    InterlockedExchange(&block->lock, 0);
}

// Also serves a half-built section: Create allocates it zeroed, so parts not yet made are null and
// skipped.
void Destroy(AudMeteredSection* section) {
    if (section->block)
        UnmapViewOfFile(section->block);
    if (section->mapping)
        CloseHandle(section->mapping);
    if (section->event)
        CloseHandle(section->event);
    AudMemFree(section, __FILE__, __LINE__, 0);
}

}  // namespace

AudMeteredSection* AudMeteredSectionCreate(int32_t initialCount, int32_t maximumCount, const wchar_t* name) {
    if (maximumCount <= 0 || initialCount < 0 || maximumCount < initialCount ||
        (name && wcslen(name) > NAME_CHARS_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    AudMeteredSection* section =
        static_cast<AudMeteredSection*>(AudMemCalloc(sizeof(AudMeteredSection), __FILE__, __LINE__, 0));
    if (!section)
        return nullptr;

    // A named section's event and mapping carry prefixes of their own, so that the two kernel
    // objects never collide on the one name.
    wchar_t eventName[NAME_CHARS_MAX + 8];
    wchar_t mappingName[NAME_CHARS_MAX + 8];
    if (name) {
        // A name of 128 characters, the six-letter prefix and the terminator take 135 of the 136
        // places.
        wsprintfW(eventName, L"AudMSe%s", name);
        wsprintfW(mappingName, L"AudMSm%s", name);
    }
    // Auto-reset and initially unsignalled, so a signal releases a single waiting thread.
    section->event = CreateEventW(nullptr, FALSE, FALSE, name ? eventName : nullptr);
    if (!section->event) {
        Destroy(section);
        return nullptr;
    }
    section->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(AudMeteredBlock),
                                          name ? mappingName : nullptr);
    // Must be read before any other call can replace the last error. Opening an existing mapping
    // also succeeds, and this is the only sign of it.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!section->mapping) {
        Destroy(section);
        return nullptr;
    }
    section->block =
        static_cast<AudMeteredBlock*>(MapViewOfFile(section->mapping, FILE_MAP_WRITE, 0, 0, sizeof(AudMeteredBlock)));
    if (!section->block) {
        Destroy(section);
        return nullptr;
    }
    if (existed) {
        // The counters belong to the first creator, so the counts passed by a later one are
        // ignored.
        while (!section->block->ready)
            Sleep(0);
        return section;
    }
    section->block->lock = 0;
    section->block->waiters = 0;
    section->block->available = initialCount;
    section->block->maximum = maximumCount;
    // Set last, with a full barrier, so that whoever sees it also sees the filled counters.
    InterlockedExchange(&section->block->ready, 1);
    return section;
}

// Being woken grants no count. The thread loops and competes again, and if another took the count
// first it registers and sleeps once more.
uint32_t AudMeteredSectionEnter(AudMeteredSection* section, uint32_t timeoutMs) {
    AudMeteredBlock* block = section->block;
    for (;;) {
        TakeSpinLock(block);
        if (block->available > 0) {
            block->available--;
            ReleaseSpinLock(block);
            return 0;
        }
        block->waiters++;
        ResetEvent(section->event);
        ReleaseSpinLock(block);
        if (WaitForSingleObject(section->event, timeoutMs) == WAIT_TIMEOUT)
            return WAIT_TIMEOUT;
    }
}

int32_t AudMeteredSectionLeave(AudMeteredSection* section, int32_t releaseCount, int32_t* previousCount) {
    AudMeteredBlock* block = section->block;
    TakeSpinLock(block);
    if (previousCount)
        *previousCount = block->available;
    // The sum is made in 64 bits, since a large release could overflow 32 bits and slip under the
    // maximum.
    if (releaseCount < 0 || int64_t(block->available) + releaseCount > block->maximum) {
        ReleaseSpinLock(block);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    block->available += releaseCount;
    for (int32_t i = 0; i < releaseCount && block->waiters > 0; i++) {
        // Counted off here on the waiter's behalf; a woken thread that finds no count adds itself
        // again in Enter.
        block->waiters--;
        SetEvent(section->event);
    }
    ReleaseSpinLock(block);
    return 1;
}

// Closes this user's handles and view. Windows keeps a named block alive while others still hold
// it.
void AudMeteredSectionClose(AudMeteredSection* section) {
    if (section)
        Destroy(section);
}
