// The icon cache of uiiconcache.h.
#include "ui/uiiconcache.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"

HGrTexture CUiIconCache::Get(uint64_t key) {
    ASSERT_MSG(key, "id");
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry& e) { return e.key == key; });
    if (found == m_entries.end()) {
        HGrTexture texture = m_create(key);
        if (m_entries.size() >= m_maximum) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
            Release(*oldest);
            m_entries.erase(oldest);
        }
        m_entries.push_back(Entry{key, texture, 0});
        found = m_entries.end() - 1;
    }
    found->lastUse = ++m_clock;
    return found->texture;
}

void CUiIconCache::Drop(uint64_t key) {
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry& e) { return e.key == key; });
    if (found == m_entries.end())
        return;
    Release(*found);
    m_entries.erase(found);
}

void CUiIconCache::Flush() {
    for (Entry& entry : m_entries)
        Release(entry);
    m_entries.clear();
}

void CUiIconCache::Release(Entry& entry) {
    if (entry.texture)
        HandleClose(entry.texture);
    entry.texture = nullptr;
}
