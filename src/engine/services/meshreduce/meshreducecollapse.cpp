// Implements meshreduceint.h: the collapses: an edge and its twins across seams, the triangles they
// remove and the vertices they move, and the edges costed again around the kept vertex.
#include "engine/services/meshreduce/meshreduceint.h"

// Checks the twins of an edge and collapses them all. Returns false when the edge went back
// into the queue instead (a costlier twin, or a locked vertex on the removed side).
bool CMeshReduce::TryCollapse(uint32_t edge) {
    uint32_t head = m_edges[edge].ring;
    uint32_t p = StartOf(head), q = EndOf(head);
    uint32_t v = m_edges[edge].collapseVertex;
    uint32_t o = v == p ? q : p;
    bool removeFirst = v == p;
    const MeshSharedGroup* pGroup = GroupOf(p);
    const MeshSharedGroup* qGroup = GroupOf(q);

    m_pairs.clear();
    if (!pGroup && !qGroup) {
        m_pairs.push_back({v, o, edge});
    } else {
        uint32_t pCount = pGroup ? pGroup->count : 1;
        uint32_t qCount = qGroup ? qGroup->count : 1;
        for (uint32_t a = 0; a < pCount; ++a) {
            uint32_t i = pGroup ? pGroup->members[a] : p;
            for (uint32_t b = 0; b < qCount; ++b) {
                uint32_t j = qGroup ? qGroup->members[b] : q;
                uint32_t twin = FindEdge(i, j);
                if (twin == MESH_NONE || i == j)
                    continue;
                // Copies welded to one position can share an edge; it is one pair, not two.
                bool seen = false;
                for (const MeshCollapsePair& pair : m_pairs)
                    seen = seen || pair.edge == twin;
                if (seen)
                    continue;
                m_edges[twin].collapseVertex = uint16_t(removeFirst ? i : j);
                m_pairs.push_back({removeFirst ? i : j, removeFirst ? j : i, twin});
            }
        }
    }

    // The collapse waits until it is the costliest of its twins.
    for (const MeshCollapsePair& pair : m_pairs) {
        float twinPriority = m_edges[pair.edge].priority;
        if (twinPriority > m_edges[edge].priority) {
            m_edges[edge].priority = twinPriority;
            HeapPush(edge);
            return false;
        }
    }
    // Welded copies may be locked differently: a locked vertex never disappears, so such an edge
    // is never collapsed.
    bool locked = m_vertices[v].locked != 0;
    for (const MeshCollapsePair& pair : m_pairs)
        locked = locked || m_vertices[pair.removed].locked != 0;
    const MeshSharedGroup* vGroup = GroupOf(v);
    if (vGroup) {
        for (uint32_t i = 0; i < vGroup->count && !locked; ++i)
            locked = m_vertices[vGroup->members[i]].locked != 0;
    }
    if (locked) {
        m_edges[edge].priority = MESH_INF;
        HeapPush(edge);
        return false;
    }

    // The triangles on the edge go first and then the removed ends move: the records of both,
    // which lie anywhere in their arrays, are all loaded at once before the first is rewritten.
    for (uint32_t eu = m_edges[edge].ring; eu != MESH_NONE; eu = Side(eu).next) {
        uint32_t faceUse = TriangleOf(eu);
        __builtin_prefetch(&m_triangles[faceUse]);
        for (uint32_t k = 0; k < 3; ++k)
            m_corners.PrefetchRun(m_triangles[faceUse].corner[k]);
    }
    for (const MeshCollapsePair& pair : m_pairs)
        PrefetchCorners(pair.removed);
    // Then the edges of those triangles, which may retire: their records and their places in the
    // queue.
    for (uint32_t eu = m_edges[edge].ring; eu != MESH_NONE; eu = Side(eu).next) {
        for (uint32_t side = UseOf(TriangleOf(eu), 0); side < UseOf(TriangleOf(eu), 3); ++side) {
            uint32_t sideEdge = Side(side).edge;
            __builtin_prefetch(&m_edges[sideEdge]);
            __builtin_prefetch(&m_heapPos[sideEdge]);
        }
    }
    for (const MeshCollapsePair& pair : m_pairs) {
        for (uint32_t twin = FindEdge(pair.removed, pair.kept); twin != MESH_NONE && m_edges[twin].ring != MESH_NONE;)
            RemoveTriangle(TriangleOf(m_edges[twin].ring));
        MoveVertex(pair.removed, pair.kept);
    }
    if (!vGroup)
        return true;
    const MeshSharedGroup* oGroup = GroupOf(o);
    for (uint32_t i = 0; i < vGroup->count; ++i) {
        uint32_t g = vGroup->members[i];
        float gv[2];
        Uv(g, gv);
        uint32_t target = o;
        if (oGroup) {
            float ov[2];
            Uv(o, ov);
            float best = (gv[0] - ov[0]) * (gv[0] - ov[0]) + (gv[1] - ov[1]) * (gv[1] - ov[1]);
            for (uint32_t j = 0; j < oGroup->count; ++j) {
                float h[2];
                Uv(oGroup->members[j], h);
                float d = (gv[0] - h[0]) * (gv[0] - h[0]) + (gv[1] - h[1]) * (gv[1] - h[1]);
                if (m_hasTex && d < best) {
                    best = d;
                    target = oGroup->members[j];
                }
            }
        }
        MoveVertex(g, target);
    }
    return true;
}

// Starts loading the triangles that a move of v rewrites.
inline void CMeshReduce::PrefetchCorners(uint32_t v) const {
    const uint32_t* corners = m_corners.Begin(v);
    for (uint32_t i = 0, count = m_corners.Count(v); i < count; ++i)
        __builtin_prefetch(&m_triangles[TriangleOf(corners[i])]);
}

// The sides that a move brings to t look up their edges to t among t's edges, listed once while
// t's own triangles alone are at t: a search of a short list that stays in the cache instead of a
// walk of t's triangles for each side.
inline void CMeshReduce::ListNeighbours(uint32_t t) {
    m_neighbours.clear();
    VisitNeighbours(t, [this](uint32_t neighbour, uint32_t edge) {
        m_neighbours.push_back({neighbour, edge});
        return false;
    });
}

// The edge from t to `other` among t's listed edges, else a new one, which joins the list.
inline uint32_t CMeshReduce::EdgeToNeighbour(uint32_t t, uint32_t other) {
    for (const MeshNeighbour& neighbour : m_neighbours)
        if (neighbour.vertex == other)
            return neighbour.edge;
    uint32_t edge = CreateEdge(t, other);
    m_neighbours.push_back({other, edge});
    return edge;
}

void CMeshReduce::MoveVertex(uint32_t v, uint32_t t) {
    if (v == t)
        return;
    ListNeighbours(t);
    m_moving.assign(m_corners.Begin(v), m_corners.Begin(v) + m_corners.Count(v));
    m_corners.MoveAll(v, t);
    for (uint32_t vu : m_moving) {
        m_triangles[TriangleOf(vu)].corner[SideOf(vu)] = t;
        StoreNormal(TriangleOf(vu));
    }
    // Each moved side looks up its edge to t, which reads the edges of the sides around t, and
    // may retire its edge to v.
    for (uint32_t vu : m_moving) {
        uint32_t edgeUses[2];
        EdgesAtCorner(vu, edgeUses);
        for (uint32_t eu : edgeUses)
            __builtin_prefetch(&m_edges[Side(eu).edge]);
    }
    m_folded.clear();
    for (uint32_t vu : m_moving) {
        uint32_t fu = TriangleOf(vu);
        if (!Face(fu).live)
            continue;
        uint32_t edgeUses[2];
        EdgesAtCorner(vu, edgeUses);
        for (uint32_t eu : edgeUses) {
            uint32_t edge = EdgeToNeighbour(t, OtherEnd(eu, t));
            uint32_t oldEdge = Side(eu).edge;
            if (edge != oldEdge) {
                ListRemove(&m_edges[oldEdge].ring, eu);
                if (m_edges[oldEdge].ring == MESH_NONE)
                    RetireEdge(oldEdge);
                Side(eu).edge = edge;
                ListAppend(&m_edges[edge].ring, eu);
            }
        }
        // The triangle's corners all moved with v, so its face is another: always one without v.
        const uint32_t* c = m_triangles[fu].corner;
        bool folded = c[0] == c[1] || c[1] == c[2] || c[2] == c[0];
        LeaveFace(fu);
        // Only a twin moved onto a copy that shares its triangle folds; such a triangle covers
        // nothing and goes before any face is read, so it keeps a face of its own meanwhile.
        uint32_t apex = StartOf(PrevUse(vu));
        JoinFace(fu, folded ? MESH_NONE : FindFaceMate(fu, Side(vu).edge, apex));
        if (folded)
            m_folded.push_back(fu);
    }
    for (uint32_t fu : m_folded)
        if (Face(fu).live)
            RemoveTriangle(fu);

    MeshVertex& kept = m_vertices[t];
    MeshQuadricAdd(&kept.quadric, m_vertices[v].quadric);
    if (m_hasTex)
        MeshUvQuadricAdd(&m_uvQuadrics[t], m_uvQuadrics[v]);

    m_recost.clear();
    m_farEnds.clear();
    const uint32_t* corners = m_corners.Begin(t);
    for (uint32_t i = 0, count = m_corners.Count(t); i < count; ++i) {
        uint32_t vu = corners[i];
        uint32_t edgeUses[2];
        EdgesAtCorner(vu, edgeUses);
        for (uint32_t eu : edgeUses) {
            uint32_t edge = Side(eu).edge;
            if (!(m_edges[edge].flags & MESH_EDGE_RECOST)) {
                m_edges[edge].flags |= MESH_EDGE_RECOST;
                m_recost.push_back(edge);
                // Costing reads the quadric at the far end and moves the edge in the queue, which
                // lie anywhere in their arrays.
                uint32_t far = OtherEnd(eu, t);
                __builtin_prefetch(&m_vertices[far]);
                __builtin_prefetch(&m_points[far]);
                m_corners.PrefetchRun(far);
                m_farEnds.push_back(far);
                if (m_heapPos[edge] >= 0)
                    __builtin_prefetch(&m_heap[m_heapPos[edge]]);
            }
        }
    }
    for (uint32_t edge : m_recost)
        m_edges[edge].flags &= uint16_t(~MESH_EDGE_RECOST);
    // The fold checks walk the fans around the far ends, which lie anywhere in the arrays: their
    // lists and then their triangles are loaded a level at a time, all far ends together.
    for (uint32_t far : m_farEnds)
        __builtin_prefetch(m_corners.Begin(far));
    for (uint32_t far : m_farEnds) {
        const uint32_t* fan = m_corners.Begin(far);
        for (uint32_t i = 0, count = m_corners.Count(far); i < count; ++i)
            __builtin_prefetch(&m_triangles[TriangleOf(fan[i])]);
    }
    for (uint32_t edge : m_recost) {
        CostEdge(edge);
        if (m_heapPos[edge] < 0)
            HeapPush(edge);
    }
}
