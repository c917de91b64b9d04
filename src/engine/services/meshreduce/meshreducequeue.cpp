// Implements meshreduceint.h: the collapse queue.
#include "engine/services/meshreduce/meshreduceint.h"

// The queue: a min-heap on the float priority in an array, parent of i at (i - 1) / 2.
void CMeshReduce::HeapPush(uint32_t edge) {
    uint32_t pos = uint32_t(m_heap.size());
    m_heap.push_back({m_edges[edge].priority, edge});
    m_heapPos[edge] = int32_t(pos);
    HeapRise(pos);
}

void CMeshReduce::HeapRise(uint32_t pos) {
    MeshQueued entry = m_heap[pos];
    while (pos > 0) {
        uint32_t parent = (pos - 1) / 2;
        if (!(entry.priority < m_heap[parent].priority))
            break;
        HeapPlace(pos, m_heap[parent]);
        pos = parent;
    }
    HeapPlace(pos, entry);
}

inline void CMeshReduce::HeapSink(uint32_t pos) {
    MeshQueued entry = m_heap[pos];
    uint32_t count = uint32_t(m_heap.size());
    for (;;) {
        uint32_t left = 2 * pos + 1;
        if (left >= count)
            break;
        // The four grandchildren sit side by side, and one of them is read next but one step:
        // their line is loaded while this step compares.
        if (4 * pos + 3 < count)
            __builtin_prefetch(m_heap.data() + 4 * pos + 3);
        // Which child is smaller is a coin toss to a branch predictor: it is added, not branched on.
        uint32_t child = left;
        if (left + 1 < count)
            child += m_heap[left + 1].priority < m_heap[left].priority;
        if (m_heap[child].priority > entry.priority)
            break;
        HeapPlace(pos, m_heap[child]);
        pos = child;
    }
    HeapPlace(pos, entry);
}

void CMeshReduce::HeapRemove(uint32_t edge) {
    uint32_t pos = uint32_t(m_heapPos[edge]);
    m_heapPos[edge] = -1;
    MeshQueued last = m_heap.back();
    m_heap.pop_back();
    if (last.edge == edge)
        return;
    HeapPlace(pos, last);
    if (pos > 0 && m_heap[(pos - 1) / 2].priority > last.priority)
        HeapRise(pos);
    else
        HeapSink(pos);
}
