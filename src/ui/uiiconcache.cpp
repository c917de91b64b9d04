// The icon cache of uiiconcache.h.
#include "ui/uiiconcache.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"

// Keeps every entry in two structures: a hash table that finds it by key, and a list in order of
// use whose head is evicted when the cache is full. Get builds missing textures through the
// callback, and the cache closes them.
CUiIconCache::CUiIconCache(uint32_t maximum, CreateFunc create)
    : m_maximum(maximum),
      m_create(create),
      m_byUse(PriqLinkOffset(&Entry::m_useLink)),
      m_byKey(PriqLinkOffset(&Entry::m_hashLink)) {}

HGrTexture CUiIconCache::Get(uint64_t key) {
    ASSERT_MSG(key, "id");
    Entry* entry = m_byKey.Find(key);
    if (!entry) {
        entry = MemNewObject<Entry>(__FILE__, __LINE__);
        entry->m_key.m_value = key;
        entry->m_texture = m_create(key);
        m_byKey.Add(entry, THashKeyVal<uint64_t>::Hash(key));
        // The new entry joins the use list only below, so the head is the oldest of the others.
        if (m_count < m_maximum)
            ++m_count;
        else
            Destroy(m_byUse.Head());
    }
    // Puts a found entry, like a new one, at the recent end.
    m_byUse.Link(entry);
    return entry->m_texture;
}

void CUiIconCache::Drop(uint64_t key) {
    if (Entry* entry = m_byKey.Find(key)) {
        Destroy(entry);
        --m_count;
    }
}

void CUiIconCache::Flush() {
    while (Entry* entry = m_byUse.Head())
        Destroy(entry);
    m_count = 0;
}

// Leaves `m_count` alone: Get swaps one entry for another, Drop subtracts one and Flush resets it.
void CUiIconCache::Destroy(Entry* entry) {
    HandleCloseSafe(entry->m_texture);
    m_byKey.Remove(entry);
    m_byUse.Unlink(entry);
    MemDeleteObject(entry);
}
