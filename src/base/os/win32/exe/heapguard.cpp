// The guard-page mode of the client heap (heapint.h).
//
// Each block has an address range of its own: a read-only header page, the data pages, then one
// page that is never accessible. The block ends at that last page, moved back only as far as its
// alignment asks; those few bytes hold a pattern that is checked when the block is freed.
//
// Guarding is for tests, whose fuzz runs make and free blocks by the thousand: reserving,
// committing and first touching new pages is most of a block's cost, so a small block's range is
// made inaccessible when freed and, once out of the quarantine, kept for a later block of its size.
#include "base/os/win32/exe/heapint.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const uint64_t GUARD_MAGIC = 0x4B76477561726442ull;
const uint8_t GUARD_TAIL_FILL = 0xFD;
const uint8_t GUARD_NEW_FILL = 0xCD;
// Freed ranges stay inaccessible until this many later blocks were freed: long enough for a use
// after free to fault, short enough to keep the address space of a long fuzz run bounded.
const size_t GUARD_QUARANTINE = 4096;
// Ranges of up to this many committed pages stay committed while quarantined and are kept for
// reuse: the quarantine then holds at most 4096 x 32 KB. Larger ones give their pages back.
const size_t GUARD_KEPT_PAGES = 8;
const size_t GUARD_KEPT_PER_SIZE = 256;

struct GuardHeader {
    uint64_t magic;
    void* block;
    size_t bytes;
    size_t committed;  // header page and data pages
};

std::atomic<bool> s_on;
std::atomic<bool> s_everOn;
SRWLOCK s_quarantineLock = SRWLOCK_INIT;
void* s_quarantine[GUARD_QUARANTINE];
size_t s_quarantineNext;
// Inaccessible committed ranges left by the quarantine, by their count of committed pages.
void* s_kept[GUARD_KEPT_PAGES + 1][GUARD_KEPT_PER_SIZE];
size_t s_keptCount[GUARD_KEPT_PAGES + 1];

size_t PageSize() {
    static size_t s_page = [] {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        return size_t(system.dwPageSize);
    }();
    return s_page;
}

GuardHeader* HeaderOf(const void* block) {
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(block, &info, sizeof(info)) || info.State != MEM_COMMIT || !info.AllocationBase)
        return nullptr;
    MEMORY_BASIC_INFORMATION base;
    if (!VirtualQuery(info.AllocationBase, &base, sizeof(base)) || base.State != MEM_COMMIT ||
        !(base.Protect & (PAGE_READONLY | PAGE_READWRITE)))
        return nullptr;
    GuardHeader* header = static_cast<GuardHeader*>(info.AllocationBase);
    return header->magic == GUARD_MAGIC && header->block == block ? header : nullptr;
}

uint8_t* TailOf(const GuardHeader* header) {
    return static_cast<uint8_t*>(header->block) + header->bytes;
}

uint8_t* EndOf(const GuardHeader* header) {
    return reinterpret_cast<uint8_t*>(const_cast<GuardHeader*>(header)) + header->committed;
}

// Committed pages of `range` while it is still committed, else 0.
size_t KeptPagesOf(void* range) {
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(range, &info, sizeof(info)) || info.State != MEM_COMMIT)
        return 0;
    return info.RegionSize / PageSize();
}

void Quarantine(void* range) {
    AcquireSRWLockExclusive(&s_quarantineLock);
    void* oldest = s_quarantine[s_quarantineNext];
    s_quarantine[s_quarantineNext] = range;
    s_quarantineNext = (s_quarantineNext + 1) % GUARD_QUARANTINE;
    size_t pages = oldest ? KeptPagesOf(oldest) : 0;
    bool kept = pages && pages <= GUARD_KEPT_PAGES && s_keptCount[pages] < GUARD_KEPT_PER_SIZE;
    if (kept)
        s_kept[pages][s_keptCount[pages]++] = oldest;
    ReleaseSRWLockExclusive(&s_quarantineLock);
    if (oldest && !kept)
        VirtualFree(oldest, 0, MEM_RELEASE);
}

// A kept range of `committed` bytes made writable again, or null when none is kept.
uint8_t* TakeKeptRange(size_t committed) {
    size_t pages = committed / PageSize();
    if (pages > GUARD_KEPT_PAGES)
        return nullptr;
    AcquireSRWLockExclusive(&s_quarantineLock);
    void* range = s_keptCount[pages] ? s_kept[pages][--s_keptCount[pages]] : nullptr;
    ReleaseSRWLockExclusive(&s_quarantineLock);
    DWORD old;
    if (range && !VirtualProtect(range, committed, PAGE_READWRITE, &old)) {
        VirtualFree(range, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<uint8_t*>(range);
}

uint8_t* NewRange(size_t committed) {
    uint8_t* range = static_cast<uint8_t*>(VirtualAlloc(nullptr, committed + PageSize(), MEM_RESERVE, PAGE_NOACCESS));
    if (range && !VirtualAlloc(range, committed, MEM_COMMIT, PAGE_READWRITE)) {
        VirtualFree(range, 0, MEM_RELEASE);
        return nullptr;
    }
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
    uint8_t* range = TakeKeptRange(committed);
    if (!range)
        range = NewRange(committed);
    if (!range)
        return nullptr;
    uint8_t* end = range + committed;
    // An empty block still lies before the guard page, so that freeing it finds its header.
    uint8_t* block = reinterpret_cast<uint8_t*>(uintptr_t(end - (bytes ? bytes : 1)) & ~uintptr_t(MEM_ALIGNMENT - 1));
    std::memset(block, (flags & MEM_ZERO) ? 0 : GUARD_NEW_FILL, bytes);
    std::memset(block + bytes, GUARD_TAIL_FILL, size_t(end - block) - bytes);
    *reinterpret_cast<GuardHeader*>(range) = GuardHeader{GUARD_MAGIC, block, bytes, committed};
    DWORD old;
    VirtualProtect(range, page, PAGE_READONLY, &old);
    return block;
}

bool IHeapGuardOwns(const void* block) {
    if (!s_everOn.load(std::memory_order_relaxed))
        return false;
    // No heap block lies in reserved or inaccessible pages: only a guarded block freed before.
    MEMORY_BASIC_INFORMATION info;
    bool freed = VirtualQuery(block, &info, sizeof(info)) &&
                 (info.State == MEM_RESERVE || (info.State == MEM_COMMIT && info.Protect == PAGE_NOACCESS));
    ASSERT_MSG(!freed, "Heap block freed twice");
    return HeaderOf(block) != nullptr;
}

size_t IHeapGuardSize(const void* block) {
    return HeaderOf(block)->bytes;
}

void IHeapGuardFree(void* block) {
    GuardHeader* header = HeaderOf(block);
    for (const uint8_t* tail = TailOf(header); tail < EndOf(header); ++tail)
        ASSERT_MSG(*tail == GUARD_TAIL_FILL, "Heap block overrun");
    void* range = header;
    size_t committed = header->committed;
    DWORD old;
    if (committed / PageSize() > GUARD_KEPT_PAGES || !VirtualProtect(range, committed, PAGE_NOACCESS, &old))
        VirtualFree(range, committed, MEM_DECOMMIT);
    Quarantine(range);
}
