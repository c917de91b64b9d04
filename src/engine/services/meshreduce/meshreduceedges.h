// The reducer's index of its edges by their two vertices: open addressing with linear probing, the
// key beside the record number in each slot. A look-up reads one slot and its neighbours, mostly
// one cache line, where a chain of records costs a miss per link; the reducer looks edges up on
// every collapse. Removal shifts the slots after a removed one back, so no markers pile up.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rtl/assertion.h"

class CMeshEdgeTable {
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    // The key of the edge between two vertices of a 16-bit mesh, the same both ways; a vertex
    // never pairs with itself in a key, so no key is NONE.
    static uint32_t Key(uint32_t a, uint32_t b) { return a < b ? (a << 16 | b) : (b << 16 | a); }

    // Empties the table, with room for about `expected` edges before it grows.
    void Reset(uint32_t expected) {
        uint32_t bits = 4;
        while ((size_t(1) << bits) < size_t(expected) + expected / 2 + 1 && bits < 31)
            ++bits;
        m_slots.assign(size_t(1) << bits, Slot{NONE, NONE});
        m_shift = 64 - bits;
        m_mask = (uint32_t(1) << bits) - 1;
        m_count = 0;
    }

    // The record filed under `key`, NONE when there is none.
    uint32_t Find(uint32_t key) const {
        for (uint32_t at = Home(key);; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.key == key)
                return slot.record;
            if (slot.key == NONE)
                return NONE;
        }
    }

    // Starts loading the slot where a look-up for `key` begins: look-ups land anywhere in the
    // table, and a caller that knows its next keys overlaps their misses.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&m_slots[Home(key)]); }

    // Files `record` under `key`, which must not be filed yet.
    void Insert(uint32_t key, uint32_t record) {
        // Past seven tenths full, probes grow long: the table doubles.
        if (10 * (size_t(m_count) + 1) > 7 * m_slots.size())
            Grow();
        Place(key, record);
        ++m_count;
    }

    // Takes `key`, which must be filed, out of the table.
    void Remove(uint32_t key) {
        uint32_t hole = Home(key);
        while (m_slots[hole].key != key) {
            ASSERT_MSG(m_slots[hole].key != NONE, "removed edge is filed");
            hole = (hole + 1) & m_mask;
        }
        // Each later slot of the run moves into the hole unless its home lies after the hole,
        // where a look-up for it would no longer pass the hole.
        for (uint32_t at = (hole + 1) & m_mask; m_slots[at].key != NONE; at = (at + 1) & m_mask) {
            uint32_t home = Home(m_slots[at].key);
            if (((at - home) & m_mask) >= ((at - hole) & m_mask)) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = Slot{NONE, NONE};
        --m_count;
    }

private:
    struct Slot {
        uint32_t key;
        uint32_t record;
    };

    uint32_t Home(uint32_t key) const { return uint32_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void Place(uint32_t key, uint32_t record) {
        uint32_t at = Home(key);
        while (m_slots[at].key != NONE)
            at = (at + 1) & m_mask;
        m_slots[at] = Slot{key, record};
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        uint32_t bits = 64 - m_shift + 1;
        m_slots.assign(size_t(1) << bits, Slot{NONE, NONE});
        m_shift = 64 - bits;
        m_mask = (uint32_t(1) << bits) - 1;
        for (const Slot& slot : old)
            if (slot.key != NONE)
                Place(slot.key, slot.record);
    }

    std::vector<Slot> m_slots;
    uint32_t m_shift = 60;
    uint32_t m_mask = 15;
    uint32_t m_count = 0;
};
