// The image library's internal layer: the per-format registries, filled by static initialisers
// under a 32-bit key (a format, or a format with a direction or key folded in) and only read
// afterwards, and the byte-order helpers of the file codecs.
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

// Little-endian fields of files, at any alignment.
inline uint32_t IImgLoad32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline uint16_t IImgLoad16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
inline void IImgStore32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}
inline void IImgStore16(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}
// `bytes` (up to 8) little-endian bytes as one value, and back.
inline uint64_t IImgLoadBytes(const uint8_t* p, uint32_t bytes) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}
inline void IImgStoreBytes(uint8_t* p, uint32_t bytes, uint64_t v) {
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
// Big-endian fields (PSD).
inline uint32_t IImgLoadBe32(const uint8_t* bytes) {
    return uint32_t(bytes[3]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[0]) << 24;
}
inline uint16_t IImgLoadBe16(const uint8_t* bytes) { return uint16_t(bytes[1] | bytes[0] << 8); }
inline void IImgStoreBe32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (24 - 8 * i));
}
inline void IImgStoreBe16(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value >> 8);
    bytes[1] = uint8_t(value);
}
