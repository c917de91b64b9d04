// Implements meshreduceint.h: the cost of collapsing each edge, its end to remove and its
// priority in the queue.
#include "engine/services/meshreduce/meshreduceint.h"

#include <cmath>

namespace {

// The quadric's errors at two points, the first in the low lane: an edge is costed from both
// ends. Each lane takes the operations of x'Qx written out term by term, in the same order, so
// it is rounded exactly as one point at a time would be.
void PositionErrors(const MeshQuadric& q, float weight, const Vec3& a, const Vec3& b, float* errorA, float* errorB) {
    *errorA = *errorB = 0;
    // Written so that a NaN weight also leaves both errors at 0, as zero and negative weights do,
    // before anything is divided by it.
    if (!(weight > 0))
        return;
    __m128 x = _mm_setr_ps(a.x, b.x, 0, 0), y = _mm_setr_ps(a.y, b.y, 0, 0), z = _mm_setr_ps(a.z, b.z, 0, 0);
    auto term = [](float m) { return _mm_set1_ps(m); };
    auto twice = [](float m) { return _mm_set1_ps(2 * m); };
    __m128 s = _mm_mul_ps(_mm_mul_ps(term(q.m[0]), x), x);
    s = _mm_add_ps(s, _mm_mul_ps(_mm_mul_ps(twice(q.m[1]), x), y));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_mul_ps(twice(q.m[2]), x), z));
    s = _mm_add_ps(s, _mm_mul_ps(twice(q.m[3]), x));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_mul_ps(term(q.m[4]), y), y));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_mul_ps(twice(q.m[5]), y), z));
    s = _mm_add_ps(s, _mm_mul_ps(twice(q.m[6]), y));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_mul_ps(term(q.m[7]), z), z));
    s = _mm_add_ps(s, _mm_mul_ps(twice(q.m[8]), z));
    s = _mm_add_ps(s, term(q.m[9]));
    float values[4];
    _mm_storeu_ps(values, s);
    *errorA = MeshSqrtOrZero(std::fabs(values[0]) / weight);
    *errorB = MeshSqrtOrZero(std::fabs(values[1]) / weight);
}

// For w 2, wu 2, wv 0 and wuu 2, the point (1, 0) gives e = 2 - 4 + 2 = 0 and no error; (0, 0)
// gives e = 2 and an error of about 0.67.
float TextureError(const MeshUvQuadric& q, float u, float v) {
    if (!(q.w > 0))
        return 0;
    float e = q.w * (u * u + v * v) - 2 * (u * q.wu + v * q.wv) + q.wuu;
    return MeshSqrtOrZero(q.w * MeshSqrtOrZero(e / q.w) * 1.4142135f / 6.2831855f);
}

float Blend(float texture, float w, float position, float weight) {
    float sum = w + weight;
    float value = texture * w + position;
    if (!(sum > 0))
        return value > 0 ? MESH_INF : 0;
    return value / sum;
}

}  // namespace

// The ends are read from the head of the edge's ring, so the edge must still have a triangle side
// in it. CostEdge leaves an edge that is not queued out of the queue; its callers push it.
void CMeshReduce::CostEdge(uint32_t edge) {
    uint32_t head = m_edges[edge].ring;
    uint32_t pIndex = StartOf(head), qIndex = EndOf(head);
    const MeshVertex& p = m_vertices[pIndex];
    const MeshVertex& q = m_vertices[qIndex];
    // The kept vertex takes over the removed one's quadric in MoveVertex, so both directions are
    // judged by the sum.
    MeshQuadric sum = MeshQuadricSum(p.quadric, q.quadric);
    float weight = sum.weight;
    float w = 0, texQ = 0, texP = 0;
    if (m_hasTex) {
        MeshUvQuadric uv = m_uvQuadrics[pIndex];
        MeshUvQuadricAdd(&uv, m_uvQuadrics[qIndex]);
        float pUv[2], qUv[2];
        Uv(pIndex, pUv);
        Uv(qIndex, qUv);
        w = uv.w;
        texQ = TextureError(uv, qUv[0], qUv[1]);
        texP = TextureError(uv, pUv[0], pUv[1]);
    }
    float atQ, atP;
    PositionErrors(sum, weight, Position(qIndex), Position(pIndex), &atQ, &atP);
    // costP is the cost of removing p: the error is taken at q, where the surface would end up,
    // and p's own lock forbids it.
    float costP = Blend(texQ, w, p.locked ? MESH_INF : atQ * weight, weight);
    float costQ = Blend(texP, w, q.locked ? MESH_INF : atP * weight, weight);

    float priority;
    uint32_t removed, kept;
    // A tie removes q. If just one end is locked, the other is removed; if both are, the priority
    // is MESH_INF.
    if (costQ > costP) {
        priority = costP;
        removed = pIndex;
        kept = qIndex;
    } else {
        priority = costQ;
        removed = qIndex;
        kept = pIndex;
    }
    // Stored even when the priority stays the same, because TryCollapse reads the end to remove
    // from here. Vertex numbers must fit in 16 bits.
    m_edges[edge].collapseVertex = uint16_t(removed);

    bool folds = !CheckFold(removed, kept);
    const MeshSharedGroup* group = GroupOf(removed);
    // TryCollapse moves every welded copy of the removed vertex, so a fold around any one of them
    // counts.
    if (!folds && group) {
        for (uint32_t i = 0; i < group->count && !folds; ++i) {
            uint32_t g = group->members[i];
            if (g != removed && !CheckFold(g, kept))
                folds = true;
        }
    }
    // A fold delays the collapse without forbidding it: a cost of 0.5 is queued as 2.
    if (folds)
        priority *= 4;
    SetPriority(edge, priority);
}

inline void CMeshReduce::SetPriority(uint32_t edge, float priority) {
    if (m_edges[edge].priority == priority)
        return;
    m_edges[edge].priority = priority;
    // A queued edge is taken out and pushed again to find its new place; one outside the queue
    // only records its priority.
    if (m_heapPos[edge] >= 0) {
        HeapRemove(edge);
        HeapPush(edge);
    }
}

void CMeshReduce::CostAllEdges() {
    for (uint32_t e = 0; e < m_edges.size(); ++e) {
        // An edge with an empty ring has no side for CostEdge to read its ends from.
        if (m_edges[e].ring == MESH_NONE)
            continue;
        CostEdge(e);
        if (m_heapPos[e] < 0)
            HeapPush(e);
    }
}
