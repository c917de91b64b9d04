// The intrusive priority queue: a binary min-heap of nodes, each embedding a priority link that
// knows its queue and its place in the heap, so a node can leave the queue in logarithmic time
// and leaves it by itself when its link is destroyed. Priorities compare by signed difference,
// so due times on a wrapping millisecond clock keep their order across the wrap. Users: the
// executive's timers, the event scheduler, the scratch-buffer pool. Queues lock nothing.
//
//     struct Timer { ...; TPriLinkTime m_due; };
//     TPriQueue<Timer> queue(&Timer::m_due);
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/list.h"

class TPriQueueBase;

// A node's place in a queue. Each kind of link holds its key and says which of two links goes
// first; the queue keeps the first one on top.
class TPriLink {
public:
    TPriLink() = default;
    TPriLink(const TPriLink&) = delete;
    TPriLink& operator=(const TPriLink&) = delete;
    // A queued link takes its node out of the queue.
    virtual ~TPriLink();

    bool IsLinked() const { return m_queue != nullptr; }

    // Whether this link strictly precedes `other` (of the same kind).
    virtual bool Precedes(const TPriLink& other) const = 0;

private:
    friend class TPriQueueBase;
    TPriQueueBase* m_queue = nullptr;
    uint32_t m_index = 0;
};

// A due time on a wrapping clock: earlier first, by signed difference.
class TPriLinkTime : public TPriLink {
public:
    int32_t m_priority = 0;
    bool Precedes(const TPriLink& other) const override {
        return PriorityBefore(m_priority, static_cast<const TPriLinkTime&>(other).m_priority);
    }
    static bool PriorityBefore(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)) < 0; }
};

// A due time and a sequence number that orders equal times, both by signed difference.
class TPriLinkTimeSeq : public TPriLink {
public:
    int32_t m_priority = 0;
    uint32_t m_sequence = 0;
    bool Precedes(const TPriLink& other) const override {
        const TPriLinkTimeSeq& o = static_cast<const TPriLinkTimeSeq&>(other);
        if (m_priority != o.m_priority)
            return TPriLinkTime::PriorityBefore(m_priority, o.m_priority);
        return int32_t(m_sequence - o.m_sequence) < 0;
    }
};

// The heap itself, over untyped node pointers.
class TPriQueueBase {
public:
    TPriQueueBase() = default;
    TPriQueueBase(const TPriQueueBase&) = delete;
    TPriQueueBase& operator=(const TPriQueueBase&) = delete;
    ~TPriQueueBase() { Clear(); }

    // Tells the queue where its nodes keep their link; once.
    void SetLinkOffset(int32_t linkOffset);

    uint32_t Count() const { return m_heap.Count(); }

    // Takes the node at heap position `index` out of the queue.
    void RemoveAt(uint32_t index);

    // Unqueues every node, last to first, and frees the heap.
    void Clear();

protected:
    void AddNode(void* node);
    void RemoveNode(void* node);
    void* TopNode() const { return m_heap.Count() ? m_heap[0] : nullptr; }
    void* NodeAt(uint32_t index) const { return m_heap[index]; }

private:
    TPriLink* LinkOf(void* node) const {
        return reinterpret_cast<TPriLink*>(reinterpret_cast<uintptr_t>(node) + uintptr_t(intptr_t(m_linkOffset)));
    }
    void LinkSet(void* node, uint32_t index);
    bool Precedes(uint32_t a, uint32_t b) const { return LinkOf(m_heap[a])->Precedes(*LinkOf(m_heap[b])); }
    void Swap(uint32_t a, uint32_t b);
    // Moves the node at `index` up while it strictly precedes its parent; answers whether it moved.
    bool SiftUp(uint32_t index);
    void SiftDown(uint32_t index);

    int32_t m_linkOffset = LINK_OFFSET_UNINIT;
    TArray<void*> m_heap;
};

// The byte position of the priority link `member` inside T. The link's virtual destructor makes
// node types non-standard-layout, where offsetof is only conditionally supported.
template <class T, class L>
int32_t PriqLinkOffset(L T::*member) {
    alignas(T) static const unsigned char probe[sizeof(T)] = {};
    const T* node = reinterpret_cast<const T*>(probe);
    return int32_t(reinterpret_cast<const char*>(&(node->*member)) - reinterpret_cast<const char*>(node));
}

template <class T>
class TPriQueue : public TPriQueueBase {
public:
    TPriQueue() = default;
    explicit TPriQueue(int32_t linkOffset) { SetLinkOffset(linkOffset); }
    template <class L>
    explicit TPriQueue(L T::*link) {
        SetLinkOffset(PriqLinkOffset(link));
    }

    // Queues `node`, which must not be queued already.
    void Add(T* node) { AddNode(node); }
    // The first node, or null when the queue is empty.
    T* Top() const { return static_cast<T*>(TopNode()); }
    // The node at heap position `index` (below Count()), for scans in storage order.
    T* At(uint32_t index) const { return static_cast<T*>(NodeAt(index)); }
    // Takes `node`, which must be in this queue, out of it.
    void Remove(T* node) { RemoveNode(node); }
};
