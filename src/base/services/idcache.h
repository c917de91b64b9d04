// The id cache: a set of non-zero 32-bit ids with constant-time insertion and lookup, an open
// hash table probed upward from id AND mask. A cache is a plain object owned by its user, with no
// lock; it has no slots until IdCacheInit or IdCacheAddMany gives it some.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

struct IdCache {
    uint32_t m_count = 0;       // ids held
    uint32_t m_mask = 0;        // slot count minus 1
    TFArray<uint32_t> m_slots;  // a power of two of them; 0 marks an empty slot
};

// On a cache that holds no ids: makes room for `capacity` ids, the slot count being the smallest
// power of two not below 2 x capacity, every slot empty. A cache that holds ids is left alone.
void IdCacheInit(IdCache* cache, uint32_t capacity);

// Adds `id` (non-zero): true when it was added, false when it was there. The cache must have
// slots, and a free one: filling it up this way is a fatal assertion.
bool IdCacheAdd(IdCache* cache, uint32_t id);

// Adds the `count` ids at `ids` (non-zero; duplicates allowed), first growing the table so that it
// stays at most two thirds full.
void IdCacheAddMany(IdCache* cache, uint32_t count, const uint32_t* ids);

// Whether `id` is in the cache.
bool IdCacheFind(const IdCache* cache, uint32_t id);

// Empties the cache; it keeps its slots.
void IdCacheClear(IdCache* cache);
