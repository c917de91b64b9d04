// The guard's record of its address ranges (heapint.h).
//
// Records never move once made, so the guard may hold on to one; the table from allocation
// granules to records is open addressing with linear probing, grown before half its slots are used.
#include "base/os/win32/exe/heapint.h"

#include <windows.h>

namespace {

const size_t RANGE_RECORDS_PER_SLAB = 4096;
const size_t RANGE_FIRST_SLOTS = 4096;

struct PooledRange {
    HeapGuardRange range;  // first, so that a record's address is its pool entry's
    PooledRange* nextFree;
};

struct GranuleSlot {
    // Tables and slabs come from VirtualAlloc zero-filled, so a new table is empty without any
    // set-up.
    uintptr_t granule;  // 0: empty, as no reservation starts in the lowest granule
    HeapGuardRange* range;
};

PooledRange* s_freeRecords;
GranuleSlot* s_slots;
size_t s_slotCount;
size_t s_slotsUsed;

// Log2 of the system's allocation granularity, computed on the first call and then kept: for 65536
// the loop stops at 16.
size_t GranuleShift() {
    static size_t s_shift = [] {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        size_t shift = 0;
        while ((size_t(1) << shift) < system.dwAllocationGranularity)
            ++shift;
        return shift;
    }();
    return s_shift;
}

uintptr_t GranuleOf(const void* address) {
    return uintptr_t(address) >> GranuleShift();
}

// Taken from the last byte, not the one after it. With 64 KB granules, a range of 0x10000 bytes at
// 0x10000 ends at 0x1FFFF and so stays in granule 1.
uintptr_t LastGranuleOf(const HeapGuardRange* range) {
    return GranuleOf(range->base + range->reserved - 1);
}

// The mask works only because the slot count is a power of two: it starts at 4096 and doubles. A
// home depends on that count, so growing the table means placing each entry anew.
size_t HomeOf(uintptr_t granule) {
    return size_t((uint64_t(granule) * 0x9E3779B97F4A7C15ull) >> 32) & (s_slotCount - 1);
}

size_t NextSlot(size_t slot) {
    return (slot + 1) & (s_slotCount - 1);
}

GranuleSlot* NewSlots(size_t count) {
    return static_cast<GranuleSlot*>(
        VirtualAlloc(nullptr, count * sizeof(GranuleSlot), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// Needs a free slot, or the probe would not end; ReserveSlots has to come first. Duplicates are
// not looked for.
void PutSlot(uintptr_t granule, HeapGuardRange* range) {
    size_t slot = HomeOf(granule);
    while (s_slots[slot].granule)
        slot = NextSlot(slot);
    s_slots[slot] = GranuleSlot{granule, range};
    ++s_slotsUsed;
}

// Room for `more` slots at under half the table in use.
bool ReserveSlots(size_t more) {
    // With 2000 slots used and 100 more wanted, 4200 exceeds 4096 and the count becomes 8192.
    size_t count = s_slotCount ? s_slotCount : RANGE_FIRST_SLOTS;
    while ((s_slotsUsed + more) * 2 > count)
        count *= 2;
    if (count == s_slotCount)
        return true;
    // Allocated before the old table is touched, so a failure leaves that one whole and in use.
    GranuleSlot* slots = NewSlots(count);
    if (!slots)
        return false;
    GranuleSlot* old = s_slots;
    size_t oldCount = s_slotCount;
    s_slots = slots;
    s_slotCount = count;
    // PutSlot counts the entries again as they move over.
    s_slotsUsed = 0;
    for (size_t slot = 0; slot < oldCount; ++slot) {
        if (old[slot].granule)
            PutSlot(old[slot].granule, old[slot].range);
    }
    if (old)
        VirtualFree(old, 0, MEM_RELEASE);
    return true;
}

// The granule must be in the table: unlike IHeapGuardRangeFind, this probe does not stop at an
// empty slot.
size_t SlotOf(uintptr_t granule) {
    size_t slot = HomeOf(granule);
    while (s_slots[slot].granule != granule)
        slot = NextSlot(slot);
    return slot;
}

// Linear probing without tombstones: later entries of the probe run move back into the hole.
void EraseSlot(size_t hole) {
    for (size_t next = NextSlot(hole); s_slots[next].granule; next = NextSlot(next)) {
        size_t home = HomeOf(s_slots[next].granule);
        // An entry may move back unless its home lies after the hole and up to `next`, going round
        // the table's end. With hole 5 and next 7, home 6 stays and home 5 moves; with hole 4094
        // and next 1, home 4095 stays and home 4000 moves.
        bool reachesHole = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (reachesHole) {
            s_slots[hole] = s_slots[next];
            hole = next;
        }
    }
    s_slots[hole] = GranuleSlot{};
    --s_slotsUsed;
}

HeapGuardRange* NewRecord() {
    if (!s_freeRecords) {
        PooledRange* slab = static_cast<PooledRange*>(VirtualAlloc(
            nullptr, RANGE_RECORDS_PER_SLAB * sizeof(PooledRange), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!slab)
            return nullptr;
        for (size_t i = 0; i < RANGE_RECORDS_PER_SLAB; ++i)
            slab[i].nextFree = i + 1 < RANGE_RECORDS_PER_SLAB ? &slab[i + 1] : nullptr;
        s_freeRecords = slab;
    }
    PooledRange* record = s_freeRecords;
    s_freeRecords = record->nextFree;
    return &record->range;
}

}  // namespace

HeapGuardRange* IHeapGuardRangeAdd(uint8_t* base, size_t reserved, size_t committed) {
    size_t granules = size_t(GranuleOf(base + reserved - 1) - GranuleOf(base)) + 1;
    // Table space comes before the record, so when either allocation fails no slot points at a
    // half-made range.
    if (!ReserveSlots(granules))
        return nullptr;
    HeapGuardRange* range = NewRecord();
    if (!range)
        return nullptr;
    *range = HeapGuardRange{base, reserved, committed, nullptr, 0, false, false};
    // One slot for each granule touched, so an address anywhere in the range is found through its
    // own granule.
    for (uintptr_t granule = GranuleOf(base); granule <= LastGranuleOf(range); ++granule)
        PutSlot(granule, range);
    return range;
}

HeapGuardRange* IHeapGuardRangeFind(const void* address) {
    // Also covers the time before the first range, when there is no table to probe.
    if (!s_slotsUsed)
        return nullptr;
    uintptr_t granule = GranuleOf(address);
    for (size_t slot = HomeOf(granule); s_slots[slot].granule; slot = NextSlot(slot)) {
        if (s_slots[slot].granule != granule)
            continue;
        HeapGuardRange* range = s_slots[slot].range;
        // A range may end inside its last granule, so a matching granule alone does not prove that
        // the address is within it.
        bool inside = static_cast<const uint8_t*>(address) >= range->base &&
                      static_cast<const uint8_t*>(address) < range->base + range->reserved;
        return inside ? range : nullptr;
    }
    return nullptr;
}

void IHeapGuardRangeRemove(HeapGuardRange* range) {
    // Each slot is looked up afresh because EraseSlot may have moved the remaining ones.
    for (uintptr_t granule = GranuleOf(range->base); granule <= LastGranuleOf(range); ++granule)
        EraseSlot(SlotOf(granule));
    PooledRange* record = reinterpret_cast<PooledRange*>(range);
    record->nextFree = s_freeRecords;
    s_freeRecords = record;
}
