// The guard-page mode of the client heap (heapint.h).
//
// Each block has an address range of its own: a read-only header page, the data pages, then one
// page that is never accessible. The block ends at that last page, moved back only as far as its
// alignment asks; those few bytes hold a pattern that is checked when the block is freed.
//
// Guarding is for tests, whose fuzz runs make and free blocks by the thousand, and every question
// to or change of the address space is dear there. So the guard tells its blocks from others by its
// own table of its ranges, and a small block's range costs one protection change each way: its
// data pages are made inaccessible when freed and, once out of the quarantine, made writable again
// for a later block of their size. The header page stays read-only from the range's making on.
#include "base/os/win32/exe/heapint.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const uint8_t GUARD_TAIL_FILL = 0xFD;
const uint8_t GUARD_NEW_FILL = 0xCD;
// Freed ranges stay inaccessible until this many later blocks were freed: long enough for a use
// after free to fault, short enough to keep the address space of a long fuzz run bounded.
const size_t GUARD_QUARANTINE = 4096;
// Ranges of up to this many committed pages stay committed while quarantined and are kept for
// reuse: the quarantine then holds at most 4096 x 32 KB. Larger ones give their pages back.
const size_t GUARD_KEPT_PAGES = 8;
const size_t GUARD_KEPT_PER_SIZE = 256;
// Under Wine on Linux a range takes four of the process's memory mappings (its header page, data
// pages, guard page and the rest of its allocation granule), of which the system allows 65530 to a
// process: a fuzz run whose reader kept many blocks took them all, and the next block, guarded or
// not, found no memory. Past this many ranges, quarantined and kept ones included, new blocks are
// not guarded.
const size_t GUARD_MAX_RANGES = 12288;

std::atomic<bool> s_on;
std::atomic<bool> s_everOn;
// Guards the range table, the quarantine, the kept ranges and the fields of every range record.
SRWLOCK s_lock = SRWLOCK_INIT;
HeapGuardRange* s_quarantine[GUARD_QUARANTINE];
size_t s_quarantineNext;
// Freed ranges left by the quarantine with their pages committed, by their count of committed pages.
HeapGuardRange* s_kept[GUARD_KEPT_PAGES + 1][GUARD_KEPT_PER_SIZE];
size_t s_keptCount[GUARD_KEPT_PAGES + 1];
size_t s_rangeCount;

size_t PageSize() {
    static size_t s_page = [] {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        return size_t(system.dwPageSize);
    }();
    return s_page;
}

uint8_t* DataOf(const HeapGuardRange* range) {
    return range->base + PageSize();
}

size_t DataBytesOf(const HeapGuardRange* range) {
    return range->committed - PageSize();
}

// Forgets the range before giving its addresses back, so that no later reservation there is taken
// for a guarded block.
void Release(HeapGuardRange* range) {
    AcquireSRWLockExclusive(&s_lock);
    void* base = range->base;
    IHeapGuardRangeRemove(range);
    --s_rangeCount;
    ReleaseSRWLockExclusive(&s_lock);
    VirtualFree(base, 0, MEM_RELEASE);
}

void Quarantine(HeapGuardRange* range, bool keepable) {
    AcquireSRWLockExclusive(&s_lock);
    range->freed = true;
    range->keepable = keepable;
    HeapGuardRange* oldest = s_quarantine[s_quarantineNext];
    s_quarantine[s_quarantineNext] = range;
    s_quarantineNext = (s_quarantineNext + 1) % GUARD_QUARANTINE;
    void* released = nullptr;
    if (oldest) {
        size_t pages = oldest->committed / PageSize();
        if (oldest->keepable && s_keptCount[pages] < GUARD_KEPT_PER_SIZE) {
            s_kept[pages][s_keptCount[pages]++] = oldest;
        } else {
            released = oldest->base;
            IHeapGuardRangeRemove(oldest);
            --s_rangeCount;
        }
    }
    ReleaseSRWLockExclusive(&s_lock);
    if (released)
        VirtualFree(released, 0, MEM_RELEASE);
}

// A kept range of `committed` bytes with its data pages made writable again, or null when none is kept.
HeapGuardRange* TakeKeptRange(size_t committed) {
    size_t pages = committed / PageSize();
    if (pages > GUARD_KEPT_PAGES)
        return nullptr;
    AcquireSRWLockExclusive(&s_lock);
    HeapGuardRange* range = s_keptCount[pages] ? s_kept[pages][--s_keptCount[pages]] : nullptr;
    ReleaseSRWLockExclusive(&s_lock);
    DWORD old;
    if (range && !VirtualProtect(DataOf(range), DataBytesOf(range), PAGE_READWRITE, &old)) {
        Release(range);
        return nullptr;
    }
    return range;
}

// A new range of `committed` bytes; null when the ranges are at their budget or no memory is left.
HeapGuardRange* NewRange(size_t committed) {
    AcquireSRWLockShared(&s_lock);
    bool full = s_rangeCount >= GUARD_MAX_RANGES;
    ReleaseSRWLockShared(&s_lock);
    if (full)
        return nullptr;
    size_t page = PageSize();
    size_t reserved = committed + page;
    uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS));
    if (!base)
        return nullptr;
    HeapGuardRange* range = nullptr;
    if (VirtualAlloc(base, page, MEM_COMMIT, PAGE_READONLY) &&
        VirtualAlloc(base + page, committed - page, MEM_COMMIT, PAGE_READWRITE)) {
        AcquireSRWLockExclusive(&s_lock);
        range = IHeapGuardRangeAdd(base, reserved, committed);
        s_rangeCount += range != nullptr;
        ReleaseSRWLockExclusive(&s_lock);
    }
    if (!range)
        VirtualFree(base, 0, MEM_RELEASE);
    return range;
}

}  // namespace

bool IHeapGuardIsOn() {
    return s_on.load(std::memory_order_relaxed);
}

void IHeapGuardSwitch(bool on) {
    if (on)
        s_everOn.store(true);
    s_on.store(on);
}

void* IHeapGuardAlloc(size_t bytes, uint32_t flags) {
    size_t page = PageSize();
    size_t dataBytes = (bytes + page - 1) / page * page;
    if (!dataBytes)
        dataBytes = page;
    size_t committed = page + dataBytes;
    HeapGuardRange* range = TakeKeptRange(committed);
    if (!range)
        range = NewRange(committed);
    if (!range)
        return nullptr;
    uint8_t* end = range->base + committed;
    // An empty block still lies before the guard page, so that its address is inside its range.
    uint8_t* block = reinterpret_cast<uint8_t*>(uintptr_t(end - (bytes ? bytes : 1)) & ~uintptr_t(MEM_ALIGNMENT - 1));
    std::memset(block, (flags & MEM_ZERO) ? 0 : GUARD_NEW_FILL, bytes);
    std::memset(block + bytes, GUARD_TAIL_FILL, size_t(end - block) - bytes);
    AcquireSRWLockExclusive(&s_lock);
    range->block = block;
    range->bytes = bytes;
    range->freed = false;
    range->keepable = false;
    ReleaseSRWLockExclusive(&s_lock);
    return block;
}

bool IHeapGuardOwns(const void* block) {
    if (!s_everOn.load(std::memory_order_relaxed))
        return false;
    AcquireSRWLockShared(&s_lock);
    const HeapGuardRange* range = IHeapGuardRangeFind(block);
    // No heap block lies in a freed range or in a guard page: only a guarded block freed before.
    bool freed = range && (range->freed || static_cast<const uint8_t*>(block) >= range->base + range->committed);
    bool owns = range && !freed && range->block == block;
    ReleaseSRWLockShared(&s_lock);
    ASSERT_MSG(!freed, "Heap block freed twice");
    return owns;
}

size_t IHeapGuardSize(const void* block) {
    AcquireSRWLockShared(&s_lock);
    size_t bytes = IHeapGuardRangeFind(block)->bytes;
    ReleaseSRWLockShared(&s_lock);
    return bytes;
}

void IHeapGuardFree(void* block) {
    AcquireSRWLockShared(&s_lock);
    HeapGuardRange* range = IHeapGuardRangeFind(block);
    ReleaseSRWLockShared(&s_lock);
    const uint8_t* end = range->base + range->committed;
    for (const uint8_t* tail = static_cast<const uint8_t*>(block) + range->bytes; tail < end; ++tail)
        ASSERT_MSG(*tail == GUARD_TAIL_FILL, "Heap block overrun");
    DWORD old;
    bool keepable = range->committed / PageSize() <= GUARD_KEPT_PAGES &&
                    VirtualProtect(DataOf(range), DataBytesOf(range), PAGE_NOACCESS, &old);
    if (!keepable)
        VirtualFree(range->base, range->committed, MEM_DECOMMIT);
    Quarantine(range, keepable);
}
