// The id manager: hands out small integer ids for objects (frame ids, graphics ids) and maps them
// back. Id 0 is never handed out and always answers null; released ids are reused, the most
// recently released first. Managers lock nothing.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

template <class T>
class TIdMgr {
public:
    TIdMgr() { m_refArray.Add(nullptr); }

    // A new id for `object` (non-null).
    uint32_t New(T* object) {
        ASSERT(object);
        if (m_freeArray.Count()) {
            uint32_t id = m_freeArray.Pop();
            m_refArray[id] = object;
            return id;
        }
        return m_refArray.Add(object);
    }

    // The object of `id`; null for id 0. Any other id must be in use.
    T* Get(uint32_t index) const {
        ASSERT_MSG(index < m_refArray.Count(), "index < m_refArray.Count()");
        ASSERT(!index || m_refArray[index]);
        return m_refArray[index];
    }

    // The number of entries, id 0 and the free ones included: every id handed out lies below it.
    uint32_t Count() const { return m_refArray.Count(); }

    // The entry of `index` (below Count()) as it stands, null when free; for owners that keep a
    // marker of their own in an entry.
    T* Peek(uint32_t index) const {
        ASSERT_MSG(index < m_refArray.Count(), "index < m_refArray.Count()");
        return m_refArray[index];
    }

    // Replaces the object of `index`, which must be in use, by `object` (non-null).
    void Replace(uint32_t index, T* object) {
        ASSERT(object);
        ASSERT_MSG(index < m_refArray.Count(), "index < m_refArray.Count()");
        ASSERT(index && m_refArray[index]);
        m_refArray[index] = object;
    }

    // Whether `index` is an id in use.
    bool Exists(uint32_t index) const { return index < m_refArray.Count() && m_refArray[index]; }

    // Releases `id`, which must be in use, for reuse.
    void Delete(uint32_t index) {
        ASSERT_MSG(index < m_refArray.Count(), "index < m_refArray.Count()");
        ASSERT(m_refArray[index]);
        m_refArray[index] = nullptr;
        m_freeArray.Add(index);
    }

    // The next object in use from id `*cursor` on, the cursor moved past it; null at the end.
    T* Next(uint32_t* cursor) const {
        while (*cursor < m_refArray.Count()) {
            if (T* object = m_refArray[(*cursor)++])
                return object;
        }
        return nullptr;
    }

    // Releases every id; the objects belong to the caller.
    void Clear() {
        m_refArray.Clear();
        m_freeArray.Clear();
        m_refArray.Add(nullptr);
    }

private:
    TArray<T*> m_refArray;
    TArray<uint32_t> m_freeArray;
};
