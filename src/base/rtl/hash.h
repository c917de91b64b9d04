// Intrusive hash tables: a full list of every node in insertion order plus one list per slot,
// both threaded through the THashLink that each node embeds, so adding never allocates a node.
// Slot counts are powers of two and double by themselves while slots fill up. Tables lock
// nothing; their owner's lock guards them. Also the value hashes HashDword and HashQword.
//
// A node keeps its key in its first field, one of the key types below, and its THashLink
// anywhere (SetLinkOffset says where):
//     struct Entry { THashKeyVal<uint32_t> m_key; THashLink<Entry> m_link; ... };
//     THashTable<Entry, THashKeyVal<uint32_t>> table(offsetof(Entry, m_link));
//     table.Add(&entry, HashDword(entry.m_key.m_value));
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/str.h"

// The seed and the 256-word table of the table-driven byte hash, shared with the OS layer's
// HashBytes and the compressor's dictionary search.
const uint32_t HASH_SEED = 0x325D1EAE;
extern const uint32_t HASH_TABLE[256];

// The byte hash of the four, respectively eight, bytes of `key` in memory (little-endian) order.
uint32_t HashDword(uint32_t key);
uint32_t HashQword(uint64_t key);

// One step of the byte hash: `hash` continued over `byte`.
inline uint32_t HashStep(uint32_t hash, uint8_t byte) {
    return hash + (HASH_TABLE[hash >> 24] ^ HASH_TABLE[byte] ^ (hash >> 6));
}

// --- Key types: each hashes its key and tells whether a node's key equals a wanted one ---

// A 32-bit (HashDword) or 64-bit (HashQword) value.
template <class V>
struct THashKeyVal {
    using Arg = V;
    V m_value;
    static uint32_t Hash(V key) {
        static_assert(sizeof(V) == 4 || sizeof(V) == 8, "32-bit or 64-bit keys");
        if constexpr (sizeof(V) == 4)
            return HashDword(uint32_t(key));
        else
            return HashQword(uint64_t(key));
    }
    bool Equals(V key) const { return m_value == key; }
};

// A 32-bit value that is already well spread, used as its own hash.
struct THashKeyRaw {
    using Arg = uint32_t;
    uint32_t m_value;
    static uint32_t Hash(uint32_t key) { return key; }
    bool Equals(uint32_t key) const { return m_value == key; }
};

// A wide name compared without regard to the case of A-Z; the node owns the text.
struct THashKeyStrI {
    using Arg = const wchar_t*;
    const wchar_t* m_str;
    static uint32_t Hash(const wchar_t* key) { return StrHashI(key); }
    bool Equals(const wchar_t* key) const { return !StrCmpI(m_str, key); }
};

// An 8-bit name compared with regard to case; the node owns the text.
struct THashKeyStrA {
    using Arg = const char*;
    const char* m_str;
    static uint32_t Hash(const char* key) { return StrHashA(key); }
    bool Equals(const char* key) const { return !StrCmpA(m_str, key); }
};

template <class T>
struct THashLink {
    uint32_t m_hash = 0;          // written by Add
    TLink<T> m_linkToFull;        // in the table's full list
    TLink<T> m_linkToSlot;        // in its slot's list

    bool IsLinked() const { return m_linkToFull.IsLinked(); }
    // Takes the node out of its table.
    void Unlink() {
        m_linkToFull.Unlink();
        m_linkToSlot.Unlink();
    }
};

template <class T, class K>
class THashTable {
public:
    static const uint32_t HASH_DEFAULT_SLOTS = 8;
    static const uint32_t HASH_SLOT_LIMIT = 1024;
    // A slot that holds this many nodes doubles the slot count on the next Add into it.
    static const uint32_t HASH_SLOT_CROWDED = 4;

    THashTable() = default;
    explicit THashTable(int32_t hashLinkOffset) { SetLinkOffset(hashLinkOffset); }
    ~THashTable() { Destruct(); }
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    // Tells the table where its nodes keep their THashLink; only while it is empty. Gives the
    // table its first 8 slots.
    void SetLinkOffset(int32_t hashLinkOffset) {
        ASSERT(!m_fullList.Head());
        ASSERT(!m_slotListArray.Count());
        ASSERT(!m_slotMask);
        m_hashLinkOffset = hashLinkOffset;
        m_fullList.SetLinkOffset(hashLinkOffset + int32_t(offsetof(THashLink<T>, m_linkToFull)));
        if (!m_slotListArray.Count())
            SetSlotCount(HASH_DEFAULT_SLOTS);
    }

    // Sets the number of slots (a power of two, at least 2) and redistributes every node, each
    // slot keeping the full list's order.
    void SetSlotCount(uint32_t count) {
        ASSERT(!(count & (count - 1)));
        ASSERT(count >= 2);
        if (count == m_slotListArray.Count())
            return;
        m_slotListArray.Clear();
        m_slotListArray.SetCount(count);
        int32_t slotOffset = m_hashLinkOffset + int32_t(offsetof(THashLink<T>, m_linkToSlot));
        for (TList<T>& slot : m_slotListArray)
            slot.SetLinkOffset(slotOffset);
        m_slotMask = count - 1;
        for (T* node = m_fullList.Head(); node; node = m_fullList.Next(node))
            m_slotListArray[HashLinkOf(node)->m_hash & m_slotMask].Link(node);
    }
    uint32_t SlotCount() const { return m_slotListArray.Count(); }

    // Adds `node` under `hash` at the tail of the full list and of its slot. Duplicate keys are
    // allowed; Find answers the one added first.
    void Add(T* node, uint32_t hash) {
        ASSERT(m_slotListArray.Count());
        HashLinkOf(node)->m_hash = hash;
        uint32_t slot = hash & m_slotMask;
        uint32_t doubled = (m_slotMask + 1) * 2;
        if (doubled <= m_slotLimit && SlotHolds(slot, HASH_SLOT_CROWDED)) {
            SetSlotCount(doubled);
            slot = hash & m_slotMask;
        }
        m_fullList.Link(node);
        m_slotListArray[slot].Link(node);
    }

    // The first node added whose key equals `key`, or null.
    T* Find(typename K::Arg key) const {
        uint32_t hash = K::Hash(key);
        if (!m_slotListArray.Count())
            return nullptr;
        const TList<T>& slot = m_slotListArray[hash & m_slotMask];
        for (T* node = slot.Head(); node; node = slot.Next(node)) {
            if (HashLinkOf(node)->m_hash == hash && reinterpret_cast<const K*>(node)->Equals(key))
                return node;
        }
        return nullptr;
    }

    // Takes `node` out of the table.
    void Remove(T* node) { HashLinkOf(node)->Unlink(); }

    // Moves `node` to the tail of the full list, so that the head is the least recently used.
    void MoveToTail(T* node) {
        THashLink<T>& link = *HashLinkOf(node);
        ASSERT(link.m_linkToFull.IsLinked());
        m_fullList.Link(node);
    }

    // The full list, in insertion (or use) order.
    T* Head() const { return m_fullList.Head(); }
    T* Next(const T* node) const { return m_fullList.Next(node); }

    // Removes every node and frees the slots; the nodes themselves belong to the caller.
    void Destruct() {
        m_slotListArray.Clear();
        m_slotMask = 0;
        m_fullList.UnlinkAll();
    }

private:
    THashLink<T>* HashLinkOf(const T* node) const {
        return reinterpret_cast<THashLink<T>*>(reinterpret_cast<uintptr_t>(node) +
                                               uintptr_t(intptr_t(m_hashLinkOffset)));
    }

    bool SlotHolds(uint32_t slot, uint32_t count) const {
        const TList<T>& list = m_slotListArray[slot];
        uint32_t held = 0;
        for (T* node = list.Head(); node && held < count; node = list.Next(node))
            ++held;
        return held >= count;
    }

    TList<T> m_fullList;
    int32_t m_hashLinkOffset = LINK_OFFSET_UNINIT;
    TFArray<TList<T>> m_slotListArray;
    uint32_t m_slotMask = 0;
    uint32_t m_slotLimit = HASH_SLOT_LIMIT;
};
