/*
 * Maintains a binary heap in an array of node pointers while each node's embedded link mirrors its
 * array position. Placements go through LinkSet, which keeps the two in step; that is what lets a
 * node be removed from the middle without a search. The link offset has to be set before the first
 * node is added.
 */
#include "base/rtl/priqueue.h"

// The derived link is already destroyed here, so its Precedes can't be called. RemoveAt takes the
// node out of the array before it compares anything.
TPriLink::~TPriLink() {
    if (m_queue)
        m_queue->RemoveAt(m_index);
}

void TPriQueueBase::SetLinkOffset(int32_t linkOffset) {
    ASSERT(m_linkOffset == LINK_OFFSET_UNINIT);
    m_linkOffset = linkOffset;
}

void TPriQueueBase::LinkSet(void* node, uint32_t index) {
    TPriLink* link = LinkOf(node);
    link->m_queue = this;
    link->m_index = index;
}

void TPriQueueBase::Swap(uint32_t a, uint32_t b) {
    void* node = m_heap[a];
    m_heap[a] = m_heap[b];
    LinkSet(m_heap[a], a);
    m_heap[b] = node;
    LinkSet(node, b);
}

bool TPriQueueBase::SiftUp(uint32_t index) {
    bool moved = false;
    while (index > 0) {
        uint32_t parent = (index - 1) / 2;
        if (!Precedes(index, parent))
            break;
        Swap(index, parent);
        index = parent;
        moved = true;
    }
    return moved;
}

void TPriQueueBase::SiftDown(uint32_t index) {
    uint32_t count = m_heap.Count();
    for (;;) {
        uint32_t child = 2 * index + 1;
        if (child >= count)
            return;
        if (child + 1 < count && Precedes(child + 1, child))
            ++child;
        // On equal priorities the node keeps going down.
        if (Precedes(index, child))
            return;
        Swap(index, child);
        index = child;
    }
}

void TPriQueueBase::AddNode(void* node) {
    ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
    TPriLink* priority = LinkOf(node);
    ASSERT(!priority->IsLinked());
    uint32_t index = m_heap.Add(node);
    LinkSet(node, index);
    SiftUp(index);
}

void TPriQueueBase::RemoveNode(void* node) {
    TPriLink* link = LinkOf(node);
    ASSERT(link->m_queue == this);
    RemoveAt(link->m_index);
}

void TPriQueueBase::RemoveAt(uint32_t index) {
    ASSERT(index < m_heap.Count());
    void* removed = m_heap[index];
    TPriLink* link = LinkOf(removed);
    link->m_queue = nullptr;
    link->m_index = 0;
    void* last = m_heap.Pop();
    if (last == removed)
        return;
    m_heap[index] = last;
    LinkSet(last, index);
    // The last node may come from another subtree and precede its new parent. In 1, 10, 2, 11, 12,
    // 3, 4, removing 11 puts 4 under 10, so it must rise.
    if (!SiftUp(index))
        SiftDown(index);
}

void TPriQueueBase::Clear() {
    for (uint32_t i = m_heap.Count(); i-- > 0;) {
        TPriLink* link = LinkOf(m_heap[i]);
        // Without this, a link destroyed later would call back into a queue that no longer holds
        // it.
        link->m_queue = nullptr;
        link->m_index = 0;
    }
    m_heap.Clear();
}
