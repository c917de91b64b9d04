/*
 * Keeps ids in a power-of-two table where a lookup walks upward from the id's low bits until it
 * meets the id or an empty slot. That walk relies on ids never being removed singly. Changing the
 * slot count discards the contents, so growth first copies the held ids out and then adds them
 * again.
 */
#include "base/services/idcache.h"

#include "base/rtl/assertion.h"

namespace {

// The smallest power of two not below `n`.
uint32_t SlotCountFor(uint64_t n) {
    // Above 2^31 the shift below would overflow to 0 and the loop would never end. Zero gives one
    // slot.
    ASSERT_MSG(n <= 0x80000000u, "slots <= 0x80000000");
    uint32_t count = 1;
    while (count < n)
        count <<= 1;
    return count;
}

void SetSlotCount(IdCache* cache, uint32_t count) {
    cache->m_slots.SetCount(count);
    cache->m_slots.ZeroRange(0, count);
    cache->m_mask = count - 1;
    cache->m_count = 0;
}

}  // namespace

void IdCacheInit(IdCache* cache, uint32_t capacity) {
    if (cache->m_count)
        return;
    // Doubled in 64 bits so that a large capacity cannot wrap.
    SetSlotCount(cache, SlotCountFor(2 * uint64_t(capacity)));
}

bool IdCacheAdd(IdCache* cache, uint32_t id) {
    ASSERT(id);
    ASSERT(cache->m_slots.Count());
    uint32_t start = id & cache->m_mask;
    uint32_t index = start;
    while (uint32_t held = cache->m_slots[index]) {
        if (held == id)
            return false;
        index = (index + 1) & cache->m_mask;
        // Back at the start means that the table is full.
        ASSERT(index != start);
    }
    cache->m_slots[index] = id;
    ++cache->m_count;
    return true;
}

void IdCacheAddMany(IdCache* cache, uint32_t count, const uint32_t* ids) {
    ASSERT(ids || !count);
    // Duplicates count here, so the table may grow early. With 8 slots, 5 ids fit (15 < 16) and 6
    // do not; with no slots the test fails even for no ids, and a table is built.
    if ((uint64_t(cache->m_count) + count) * 3 < uint64_t(cache->m_slots.Count()) * 2) {
        for (uint32_t i = 0; i < count; ++i)
            IdCacheAdd(cache, ids[i]);
        return;
    }
    // Rebuild for the ids held and the new ones together, at most half full.
    TArray<uint32_t> all;
    for (uint32_t held : cache->m_slots)
        if (held)
            all.Add(held);
    all.AddRange(ids, count);
    SetSlotCount(cache, SlotCountFor(2 * uint64_t(all.Count())));
    for (uint32_t id : all)
        IdCacheAdd(cache, id);
}

bool IdCacheFind(const IdCache* cache, uint32_t id) {
    // Also keeps the probe away from a cache without slots.
    if (!cache->m_count)
        return false;
    uint32_t start = id & cache->m_mask;
    uint32_t index = start;
    do {
        uint32_t held = cache->m_slots[index];
        // Tested before the match, so id 0 is never found.
        if (!held)
            return false;
        if (held == id)
            return true;
        index = (index + 1) & cache->m_mask;
    } while (index != start);
    return false;
}

void IdCacheClear(IdCache* cache) {
    cache->m_slots.ZeroRange(0, cache->m_slots.Count());
    cache->m_count = 0;
}
