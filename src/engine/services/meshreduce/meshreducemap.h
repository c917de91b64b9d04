// A small open-addressed map from 64-bit keys to 32-bit values, sized once for a known number of
// entries, shared by the adjacency builder and the reducer for their side and cell tables.
#pragma once

#include <cstdint>
#include <vector>

class CMeshKeyMap {
public:
    explicit CMeshKeyMap(uint32_t capacity) {
        uint64_t slots = 16;
        while (slots < uint64_t(capacity) * 2)
            slots *= 2;
        m_mask = slots - 1;
        m_keys.assign(size_t(slots), 0);
        m_values.assign(size_t(slots), EMPTY);
    }

    // The value filed under `key`, or `missing`.
    int32_t Find(uint64_t key, int32_t missing) const {
        for (uint64_t slot = Hash(key) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_values[size_t(slot)] == EMPTY)
                return missing;
            if (m_keys[size_t(slot)] == key)
                return m_values[size_t(slot)];
        }
    }

    // Files `value` under `key` unless the key is present; answers whether it was added.
    bool Add(uint64_t key, int32_t value) {
        for (uint64_t slot = Hash(key) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_values[size_t(slot)] == EMPTY) {
                m_keys[size_t(slot)] = key;
                m_values[size_t(slot)] = value;
                return true;
            }
            if (m_keys[size_t(slot)] == key)
                return false;
        }
    }

private:
    // Values are triangle or record numbers, never this one.
    static const int32_t EMPTY = INT32_MIN;

    static uint64_t Hash(uint64_t key) {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        return key;
    }

    uint64_t m_mask = 0;
    std::vector<uint64_t> m_keys;
    std::vector<int32_t> m_values;
};
