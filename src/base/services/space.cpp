#include "base/services/space.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/lock.h"
#include "base/rtl/hash.h"
#include "base/rtl/priqueue.h"

namespace {

// The free queue keeps the largest released buffer on top.
class CSpaceSizeLink : public TPriLink {
public:
    uint32_t m_size = 0;  // of the buffer
    bool Precedes(const TPriLink& other) const override {
        return m_size > static_cast<const CSpaceSizeLink&>(other).m_size;
    }
};

typedef THashKeyVal<uintptr_t> SpaceKey;

struct SpaceRec {
    SpaceKey m_buffer;  // the key of the hash table, so the first field
    CSpaceSizeLink m_freeLink;
    THashLink<SpaceRec> m_hashLink;

    void* Buffer() const { return reinterpret_cast<void*>(m_buffer.m_value); }
    bool IsFree() const { return m_freeLink.IsLinked(); }
};

class CSpacePool {
public:
    CSpacePool() : m_freeQueue(&SpaceRec::m_freeLink), m_table(PriqLinkOffset(&SpaceRec::m_hashLink)) {
        OsCritSectInit(&m_lock);
    }

    // Every buffer must have come back by now.
    ~CSpacePool() {
        for (SpaceRec* rec = m_table.Head(); rec; rec = m_table.Head()) {
            ASSERT_MSG(rec->IsFree(), "spaceReleased");
            Drop(rec);
        }
        OsCritSectDestroy(&m_lock);
    }

    void* Alloc(uint32_t bytes) {
        CScopedLock lock(&m_lock);
        SpaceRec* rec;
        if (m_freeQueue.Count() && bytes <= SPACE_KEEP_BYTES) {
            rec = m_freeQueue.Top();
            m_freeQueue.Remove(rec);
            if (rec->m_freeLink.m_size < bytes)
                Grow(rec, bytes);
        } else {
            rec = MemNewObject<SpaceRec>(__FILE__, __LINE__);
            rec->m_buffer.m_value = reinterpret_cast<uintptr_t>(MemAlloc(bytes, 0, __FILE__, __LINE__));
            rec->m_freeLink.m_size = bytes;
            Add(rec);
        }
        void* buffer = rec->Buffer();
        return buffer;
    }

    void Free(void* buffer) {
        CScopedLock lock(&m_lock);
        SpaceRec* rec = Find(buffer);
        ASSERT_MSG(rec, "space");
        if (rec->m_freeLink.m_size <= SPACE_KEEP_BYTES)
            m_freeQueue.Add(rec);
        else
            Drop(rec);
    }

    uint32_t RecordCount() {
        CScopedLock lock(&m_lock);
        uint32_t count = 0;
        for (SpaceRec* rec = m_table.Head(); rec; rec = m_table.Next(rec))
            ++count;
        return count;
    }

    uint32_t FreeSizes(uint32_t* sizes, uint32_t maxSizes) {
        CScopedLock lock(&m_lock);
        uint32_t count = 0;
        for (SpaceRec* rec = m_table.Head(); rec; rec = m_table.Next(rec)) {
            if (rec->IsFree() && count < maxSizes)
                sizes[count] = rec->m_freeLink.m_size;
            count += rec->IsFree();
        }
        return count;
    }

    uint32_t SizeOf(const void* buffer) {
        CScopedLock lock(&m_lock);
        SpaceRec* rec = Find(buffer);
        uint32_t size = rec ? rec->m_freeLink.m_size : 0;
        return size;
    }

    void DropFree() {
        CScopedLock lock(&m_lock);
        while (SpaceRec* rec = m_freeQueue.Top())
            Drop(rec);
    }

private:
    SpaceRec* Find(const void* buffer) const { return m_table.Find(reinterpret_cast<uintptr_t>(buffer)); }

    void Add(SpaceRec* rec) { m_table.Add(rec, SpaceKey::Hash(rec->m_buffer.m_value)); }

    // Makes the buffer of `rec` exactly `bytes` long, in place when the heap can; its contents
    // need not survive. The record is filed again under the buffer's new address.
    void Grow(SpaceRec* rec, uint32_t bytes) {
        m_table.Remove(rec);
        void* buffer = MemRealloc(rec->Buffer(), bytes, MEM_IN_PLACE, __FILE__, __LINE__);
        if (!buffer) {
            MemFree(rec->Buffer());
            buffer = MemAlloc(bytes, 0, __FILE__, __LINE__);
        }
        rec->m_buffer.m_value = reinterpret_cast<uintptr_t>(buffer);
        rec->m_freeLink.m_size = bytes;
        Add(rec);
    }

    // Frees the buffer of `rec` and the record, which leaves the table and the free queue.
    void Drop(SpaceRec* rec) {
        MemFree(rec->Buffer());
        MemDeleteObject(rec);
    }

    OsCritSect m_lock;
    TPriQueue<SpaceRec> m_freeQueue;
    THashTable<SpaceRec, SpaceKey> m_table;
};

// Made by the first use or, at the latest, by the static initialiser below, and destroyed at exit.
CSpacePool& Pool() {
    static CSpacePool s_pool;
    return s_pool;
}

[[maybe_unused]] CSpacePool& s_poolAtStart = Pool();

}  // namespace

void* SpaceAlloc(uint32_t bytes, bool zero) {
    ASSERT(bytes > 0);
    void* buffer = Pool().Alloc(bytes);
    // Outside the lock: the buffer is the caller's alone by now.
    if (zero)
        std::memset(buffer, 0, bytes);
    return buffer;
}

void SpaceFree(void* buffer) {
    Pool().Free(buffer);
}

uint32_t SpaceTestRecordCount() {
    return Pool().RecordCount();
}

uint32_t SpaceTestFreeSizes(uint32_t* sizes, uint32_t maxSizes) {
    return Pool().FreeSizes(sizes, maxSizes);
}

uint32_t SpaceTestSizeOf(const void* buffer) {
    return Pool().SizeOf(buffer);
}

void SpaceTestDropFree() {
    Pool().DropFree();
}
