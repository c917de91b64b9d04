// The image library's per-format registries: operations registered by static initialisers under
// a 32-bit key (a format, or a format with a direction or key folded in) and only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/hash.h"

// One registration: the key first, as the hash table compares it there.
template <class T>
struct TImgRegNode {
    THashKeyVal<uint32_t> m_key;
    THashLink<TImgRegNode<T>> m_link;
    T* m_object;
};

template <class T>
class TImgRegistry {
public:
    using Node = TImgRegNode<T>;

    // The table of one operation kind, made on first use so that registrations in any file's
    // static initialisers find it.
    static THashTable<Node, THashKeyVal<uint32_t>>& Table() {
        static THashTable<Node, THashKeyVal<uint32_t>> s_table(int32_t(offsetof(Node, m_link)));
        return s_table;
    }
    static void Add(Node* node, uint32_t key, T* object) {
        node->m_key.m_value = key;
        node->m_object = object;
        Table().Add(node, THashKeyVal<uint32_t>::Hash(key));
    }
    static void Remove(Node* node) { Table().Remove(node); }
    // The object registered under `key`, or null.
    static T* Find(uint32_t key) {
        Node* node = Table().Find(key);
        return node ? node->m_object : nullptr;
    }
};
