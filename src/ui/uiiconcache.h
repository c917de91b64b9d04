// The icon caches' machinery: a small cache of textures by key that builds a texture on first use
// and, once full, lets the least recently used one go. The item, PvP and skill icons keep one each.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gr/grtexture.h"

class CUiIconCache {
public:
    // Builds the texture of `key` (not 0); null when there is none to show.
    typedef HGrTexture (*CreateFunc)(uint64_t key);

    CUiIconCache(uint32_t maximum, CreateFunc create) : m_maximum(maximum), m_create(create) {}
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
    uint32_t Count() const { return uint32_t(m_entries.size()); }

private:
    struct Entry {
        uint64_t key;
        HGrTexture texture;
        uint64_t lastUse;
    };

    void Release(Entry& entry);

    uint32_t m_maximum;
    CreateFunc m_create;
    uint64_t m_clock = 0;
    std::vector<Entry> m_entries;
};
