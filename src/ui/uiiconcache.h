// The icon caches' machinery: a small cache of textures by key that builds a texture on first use
// and, once full, lets the least recently used one go. The item, PvP and skill icons keep one each.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "engine/gr/grtexture.h"

class CUiIconCache {
public:
    // Builds the texture of `key` (not 0); null when there is none to show.
    typedef HGrTexture (*CreateFunc)(uint64_t key);

    CUiIconCache(uint32_t maximum, CreateFunc create);
    ~CUiIconCache() { Flush(); }
    CUiIconCache(const CUiIconCache&) = delete;
    CUiIconCache& operator=(const CUiIconCache&) = delete;

    // The texture of `key` (not 0), kept by the cache: built when absent, the least recently used
    // entry going when the cache is full; the key becomes the most recently used.
    HGrTexture Get(uint64_t key);
    // Lets the texture of `key` go; nothing when it is not cached.
    void Drop(uint64_t key);
    // Lets every texture go.
    void Flush();
    uint32_t Count() const { return m_count; }

private:
    struct Entry {
        THashKeyVal<uint64_t> m_key;  // first, as the hash table reads it
        HGrTexture m_texture;
        THashLink<Entry> m_hashLink;
        TLink<Entry> m_useLink;
    };

    void Destroy(Entry* entry);

    uint32_t m_maximum;
    CreateFunc m_create;
    uint32_t m_count = 0;
    TList<Entry> m_byUse;  // least recently used at the head
    THashTable<Entry, THashKeyVal<uint64_t>> m_byKey;
};
