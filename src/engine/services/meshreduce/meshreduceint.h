// The mesh reducer's own records and the class that collapses a mesh's edges (meshreduce.h): what
// the files of the reducer share, each taking one part of its work (the build, the links between
// its records, the costs, the fold check, the queue and the collapses).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/rtl/math.h"
#include "engine/services/meshreduce/meshreduce.h"
#include "engine/services/meshreduce/meshreducecorners.h"
#include "engine/services/meshreduce/meshreducelines.h"
#include "engine/services/meshreduce/meshreducevec.h"

const float MESH_INF = std::numeric_limits<float>::infinity();
const uint16_t MESH_EDGE_BORDER = 2;
const uint16_t MESH_EDGE_SEAM = 4;
const uint16_t MESH_EDGE_RECOST = 8;  // listed for costing again, while the list is made

const uint32_t MESH_NONE = UINT32_MAX;

const uint16_t MESH_NO_GROUP = UINT16_MAX;

// Welded copies of one position, pointing into the reducer's copy of the adjacency's runs.
struct MeshSharedGroup {
    uint32_t count;
    const uint16_t* members;
};

// Records refer to each other by 32-bit numbers into the reducer's arrays, and the uses of one
// triangle sit side by side: edge use e is side e % 4 of triangle e / 4 (a shift and a mask, where
// a third costs a multiplication), and vertex use e is its start, the corner where it leaves.

// An edge's uses are a list in the order they came to it, the first giving the edge its
// direction. A list, not a ring: an edge of a surface has one use or two, so finding the one
// before a use costs less than keeping a link to it.
struct MeshEdgeUse {
    uint32_t edge;
    uint32_t next;  // MESH_NONE at the end
};

// Triangles over the same three vertices make one face: a ring of them in the order they came to
// those vertices, the first of which gives the face its corners. Most faces have one triangle, so
// the ring is kept in the triangles themselves and found through the edges they share, not through
// a table of faces.
struct MeshFaceUse {
    uint32_t next;
    uint32_t prev;
    uint8_t live;   // 0 once the triangle is removed
    uint8_t first;  // the first triangle of its face
};

// Everything a collapse reads or rewrites of one triangle, on one cache line: a visit to a
// triangle anywhere in the mesh waits on one miss instead of one per array of its fields.
struct MeshTriangle {
    // The normal of its corners as they stand, and its squared length: the fold check compares
    // many normals before a collapse with the one after, and only a moved corner changes one.
    MeshPoint normal;
    MeshEdgeUse side[3];
    MeshFaceUse face;
    uint32_t corner[3];  // the vertex at the start of each side
};
static_assert(sizeof(MeshTriangle) == 64, "a triangle fills one cache line");

// The caller's vertices stay as they are: texture coordinates are read from them, positions from
// a copy side by side.
struct MeshVertex {
    MeshQuadric quadric;
    uint16_t group;  // MESH_NO_GROUP when the vertex is alone at its position
    uint16_t locked;
};

struct MeshEdge {
    uint32_t key;
    uint32_t ring;  // the first use, MESH_NONE when none is left
    float priority;
    uint16_t collapseVertex;
    uint16_t flags;
};

// A queue entry carries its edge's priority, so that sifting reads the heap array alone.
struct MeshQueued {
    float priority;
    uint32_t edge;
};

// A vertex beside another and the edge between them.
struct MeshNeighbour {
    uint32_t vertex;
    uint32_t edge;
};

struct MeshCollapsePair {
    uint32_t removed;
    uint32_t kept;
    uint32_t edge;
};

// Square roots of the error terms: the base library's table root, 0 below zero, infinity kept.
inline float MeshSqrtOrZero(float x) {
    if (!(x > 0))
        return 0;
    if (x == MESH_INF)
        return MESH_INF;
    return MathSqrt(x);
}

// The sum of two quadrics, term by term.
inline MeshQuadric MeshQuadricSum(const MeshQuadric& a, const MeshQuadric& b) {
    MeshQuadric sum;
    _mm_storeu_ps(&sum.m[0], _mm_add_ps(_mm_loadu_ps(&a.m[0]), _mm_loadu_ps(&b.m[0])));
    _mm_storeu_ps(&sum.m[4], _mm_add_ps(_mm_loadu_ps(&a.m[4]), _mm_loadu_ps(&b.m[4])));
    sum.m[8] = a.m[8] + b.m[8];
    sum.m[9] = a.m[9] + b.m[9];
    sum.weight = a.weight + b.weight;
    return sum;
}

inline void MeshQuadricAdd(MeshQuadric* to, const MeshQuadric& q) {
    *to = MeshQuadricSum(*to, q);
}

inline void MeshUvQuadricAdd(MeshUvQuadric* to, const MeshUvQuadric& q) {
    to->w += q.w;
    to->wu += q.wu;
    to->wv += q.wv;
    to->wuu += q.wuu;
}

class CMeshReduce {
public:
    void Build(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
               const uint16_t* indices, const MeshReduceAdjacency* adjacency, float borderWeight, float seamWeight);
    void Lock(uint32_t lockCount, const uint16_t* locks);
    void RunByError(float maxError);
    void RunToFaceCount(uint32_t targetFaces);
    void Write(TArray<uint16_t>* out) const;

private:
    // Records
    static uint32_t TriangleOf(uint32_t use) { return use >> 2; }
    static uint32_t SideOf(uint32_t use) { return use & 3; }
    // The sides of a triangle after and before `side`, round its three corners.
    static uint32_t NextSide(uint32_t side) { return side == 2 ? 0 : side + 1; }
    static uint32_t PrevSide(uint32_t side) { return side == 0 ? 2 : side - 1; }
    static uint32_t UseOf(uint32_t triangle, uint32_t side) { return triangle << 2 | side; }
    // The use of the side before `use` in its triangle: the one that arrives where `use` leaves.
    static uint32_t PrevUse(uint32_t use) { return SideOf(use) == 0 ? use + 2 : use - 1; }
    uint32_t StartOf(uint32_t edgeUse) const { return m_triangles[TriangleOf(edgeUse)].corner[SideOf(edgeUse)]; }
    uint32_t EndOf(uint32_t edgeUse) const {
        return m_triangles[TriangleOf(edgeUse)].corner[NextSide(SideOf(edgeUse))];
    }
    // The end of `edgeUse` that is not `v`.
    uint32_t OtherEnd(uint32_t edgeUse, uint32_t v) const {
        return StartOf(edgeUse) == v ? EndOf(edgeUse) : StartOf(edgeUse);
    }
    MeshEdgeUse& Side(uint32_t edgeUse) { return m_triangles[TriangleOf(edgeUse)].side[SideOf(edgeUse)]; }
    const MeshEdgeUse& Side(uint32_t edgeUse) const { return m_triangles[TriangleOf(edgeUse)].side[SideOf(edgeUse)]; }
    MeshFaceUse& Face(uint32_t faceUse) { return m_triangles[faceUse].face; }
    const MeshFaceUse& Face(uint32_t faceUse) const { return m_triangles[faceUse].face; }
    Vec3 Position(uint32_t v) const { return {m_points[v].x, m_points[v].y, m_points[v].z}; }
    __m128 Point(uint32_t v) const { return MeshLoad(m_points[v]); }
    // The first texture coordinates; (0, 0) without them.
    void Uv(uint32_t v, float uv[2]) const {
        uv[0] = uv[1] = 0;
        if (m_hasTex)
            std::memcpy(uv, m_vertexData + size_t(m_stride) * v + m_texOffset, 2 * sizeof(float));
    }
    const MeshSharedGroup* GroupOf(uint32_t v) const {
        uint16_t group = m_vertices[v].group;
        return group == MESH_NO_GROUP ? nullptr : &m_groups[group];
    }
    // The two edge uses that meet at a corner (a vertex use), in their own numbers' order: the
    // order in which collapses have always created edges and costed them, ties included.
    static void EdgesAtCorner(uint32_t corner, uint32_t edgeUses[2]) {
        uint32_t arriving = PrevUse(corner);
        edgeUses[0] = std::min(corner, arriving);
        edgeUses[1] = std::max(corner, arriving);
    }
    // Calls `visit`(neighbour, edge) for the two sides at each corner of v, until it answers true;
    // answers whether it did.
    template <class Visit>
    bool VisitNeighbours(uint32_t v, Visit visit) const {
        const uint32_t* corners = m_corners.Begin(v);
        for (uint32_t i = 0, count = m_corners.Count(v); i < count; ++i) {
            const MeshTriangle& triangle = m_triangles[TriangleOf(corners[i])];
            uint32_t side = SideOf(corners[i]);
            uint32_t prev = PrevSide(side);
            if (visit(triangle.corner[NextSide(side)], triangle.side[side].edge) ||
                visit(triangle.corner[prev], triangle.side[prev].edge))
                return true;
        }
        return false;
    }
    void ListAppend(uint32_t* head, uint32_t use);
    void ListRemove(uint32_t* head, uint32_t use);
    uint32_t FindEdge(uint32_t a, uint32_t b) const;
    uint32_t FindOrCreateEdge(uint32_t a, uint32_t b);
    // Makes the edge between a and b, which has none yet.
    uint32_t CreateEdge(uint32_t a, uint32_t b);
    uint32_t BuildEdge(uint32_t t, uint32_t a, uint32_t b, int32_t across);
    void RetireEdge(uint32_t edge);
    uint32_t FindFaceMate(uint32_t faceUse, uint32_t edge, uint32_t apex) const;
    uint32_t FirstOfFace(uint32_t faceUse) const;
    void JoinFace(uint32_t faceUse, uint32_t mate);
    void LeaveFace(uint32_t faceUse);
    bool FirstVisitOfFace(uint32_t faceUse, uint32_t* first);
    void RemoveTriangle(uint32_t faceUse);
    void Corners(uint32_t faceUse, uint32_t corners[3]) const;
    void StoreNormal(uint32_t faceUse);
    void AddConstraints(uint32_t edge, float borderWeight, float seamWeight);

    // Costs
    void CostAllEdges();
    void CostEdge(uint32_t edge);
    void SetPriority(uint32_t edge, float priority);
    bool CheckFold(uint32_t v, uint32_t t);
    float TextureArea(uint32_t a, uint32_t b, uint32_t c) const;

    // Collapses
    bool TryCollapse(uint32_t edge);
    void PrefetchCorners(uint32_t v) const;
    void ListNeighbours(uint32_t t);
    uint32_t EdgeToNeighbour(uint32_t t, uint32_t other);
    void MoveVertex(uint32_t v, uint32_t t);

    // Queue
    void HeapPush(uint32_t edge);
    void HeapRemove(uint32_t edge);
    uint32_t HeapPop();
    void HeapRise(uint32_t pos);
    void HeapSink(uint32_t pos);
    void HeapPlace(uint32_t pos, MeshQueued entry) {
        m_heap[pos] = entry;
        m_heapPos[entry.edge] = int32_t(pos);
    }

    bool m_hasTex = false;
    uint32_t m_indexCount = 0;
    const uint8_t* m_vertexData = nullptr;
    uint32_t m_stride = 0;
    uint32_t m_texOffset = 0;

    std::vector<MeshVertex> m_vertices;
    // The positions of the caller's vertices side by side, for the fold check's walks.
    std::vector<MeshPoint> m_points;
    std::vector<MeshUvQuadric> m_uvQuadrics;  // read only with texture coordinates
    CMeshCornerLists m_corners;               // per vertex, the vertex uses that start there
    TMeshLines<MeshTriangle> m_triangles;
    // Edges in the order they were first made; retired ones are taken again, last retired first,
    // before the array grows.
    std::vector<MeshEdge> m_edges;
    std::vector<uint32_t> m_freeEdges;
    std::vector<uint16_t> m_groupMembers;
    std::vector<MeshSharedGroup> m_groups;
    std::vector<MeshQueued> m_heap;
    // Per edge, its place in m_heap, -1 when not queued. Apart from the edges, so that the writes
    // of a sift land in a small array.
    std::vector<int32_t> m_heapPos;
    // Scratch lists, per reducer so that reductions on different threads do not meet.
    std::vector<uint32_t> m_recost;
    std::vector<uint32_t> m_farEnds;  // of the edges in m_recost
    std::vector<uint32_t> m_moving;
    std::vector<MeshNeighbour> m_neighbours;  // of the vertex that a move keeps
    std::vector<uint32_t> m_folded;
    std::vector<uint32_t> m_cornerCounts;
    std::vector<uint32_t> m_sharedFaces;
    std::vector<MeshCollapsePair> m_pairs;
};

// Small steps that several parts of the reducer take: defined here, so that each part has them
// inline as the one file that held them all did.
inline void CMeshReduce::ListAppend(uint32_t* head, uint32_t use) {
    Side(use).next = MESH_NONE;
    while (*head != MESH_NONE)
        head = &Side(*head).next;
    *head = use;
}

inline void CMeshReduce::ListRemove(uint32_t* head, uint32_t use) {
    while (*head != use)
        head = &Side(*head).next;
    *head = Side(use).next;
}

inline void CMeshReduce::RetireEdge(uint32_t edge) {
    if (m_heapPos[edge] >= 0)
        HeapRemove(edge);
    m_freeEdges.push_back(edge);
}

inline uint32_t CMeshReduce::FirstOfFace(uint32_t faceUse) const {
    while (!Face(faceUse).first)
        faceUse = Face(faceUse).next;
    return faceUse;
}

inline void CMeshReduce::LeaveFace(uint32_t faceUse) {
    const MeshFaceUse& left = Face(faceUse);
    if (left.next == faceUse)
        return;
    Face(left.prev).next = left.next;
    Face(left.next).prev = left.prev;
    if (left.first)
        Face(left.next).first = 1;
}

inline uint32_t CMeshReduce::HeapPop() {
    uint32_t top = m_heap[0].edge;
    HeapRemove(top);
    return top;
}
