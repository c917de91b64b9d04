// Interning of the graphics core's shared objects (materials, collages, shaders, material sources
// and programs): an object equal to a live one is that one. Each object embeds a node by which it
// sits in its kind's table; the tables hold no references, and an object leaves its table when it
// is destroyed (its node unlinks itself).
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"

// What is looked for: its hash and how to tell whether a table's object equals it.
struct GrInternQuery {
    uint32_t hash;
    bool (*equals)(const void* object, const void* wanted);
    const void* wanted;
};

struct GrInternKey {
    using Arg = const GrInternQuery&;
    const void* object;

    static uint32_t Hash(const GrInternQuery& query) { return query.hash; }
    bool Equals(const GrInternQuery& query) const { return query.equals(object, query.wanted); }
};

struct GrInternNode {
    GrInternKey key = {nullptr};
    THashLink<GrInternNode> link;
};

class CGrInternTable {
public:
    CGrInternTable() : m_table(int32_t(offsetof(GrInternNode, link))) {}

    // The object equal to the query, or null.
    void* Find(const GrInternQuery& query) const {
        GrInternNode* node = m_table.Find(query);
        return node ? const_cast<void*>(node->key.object) : nullptr;
    }
    // Adds `object` under the query's hash through its own `node`.
    void Add(GrInternNode* node, const void* object, uint32_t hash) {
        node->key.object = object;
        m_table.Add(node, hash);
    }

private:
    THashTable<GrInternNode, GrInternKey> m_table;
};

// The table-driven byte hash continued over `bytes` bytes.
inline uint32_t GrHashBytes(uint32_t hash, const void* bytes, size_t count) {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        hash = HashStep(hash, at[i]);
    return hash;
}
