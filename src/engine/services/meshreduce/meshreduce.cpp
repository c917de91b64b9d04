// Implements meshreduce.h: the reducer's records, its build from a mesh and its adjacency, the
// edge costs, the collapse queue, the collapses and the output.
#include "engine/services/meshreduce/meshreduce.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"
#include "engine/services/meshreduce/meshreducecorners.h"
#include "engine/services/meshreduce/meshreducelines.h"
#include "engine/services/meshreduce/meshreducevec.h"
#include "engine/services/meshreduce/meshreducework.h"

namespace {

const float INF = std::numeric_limits<float>::infinity();
const uint16_t EDGE_BORDER = 2;
const uint16_t EDGE_SEAM = 4;
const uint16_t EDGE_RECOST = 8;  // listed for costing again, while the list is made

const uint32_t NONE = UINT32_MAX;

const uint16_t NO_GROUP = UINT16_MAX;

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
    uint32_t next;  // NONE at the end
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
    uint16_t group;  // NO_GROUP when the vertex is alone at its position
    uint16_t locked;
};

struct MeshEdge {
    uint32_t key;
    uint32_t ring;  // the first use, NONE when none is left
    float priority;
    uint16_t collapseVertex;
    uint16_t flags;
};

// A queue entry carries its edge's priority, so that sifting reads the heap array alone.
struct MeshQueued {
    float priority;
    uint32_t edge;
};

struct CollapsePair {
    uint32_t removed;
    uint32_t kept;
    uint32_t edge;
};


// The key of the edge between two vertices of a 16-bit mesh, the same both ways.
uint32_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (a << 16 | b) : (b << 16 | a);
}

// Square roots of the error terms: the base library's table root, 0 below zero, infinity kept.
float SqrtOrZero(float x) {
    if (!(x > 0))
        return 0;
    if (x == INF)
        return INF;
    return MathSqrt(x);
}

// A triangle folds flat when the length of its normal falls below this.
const float FOLD_LENGTH = 0.001f;

// Whether the table root of `lengthSq` is below FOLD_LENGTH. The table is far closer than a
// factor of three to the true root, so longer normals need no root at all.
bool FoldsFlat(float lengthSq) {
    if (lengthSq >= FOLD_LENGTH * FOLD_LENGTH * 10)
        return false;
    return SqrtOrZero(lengthSq) < FOLD_LENGTH;
}

float ExactLength(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

MeshQuadric QuadricOfPlane(float a, float b, float c, float d, float w) {
    MeshQuadric q;
    q.m[0] = w * a * a;
    q.m[1] = w * a * b;
    q.m[2] = w * a * c;
    q.m[3] = w * a * d;
    q.m[4] = w * b * b;
    q.m[5] = w * b * c;
    q.m[6] = w * b * d;
    q.m[7] = w * c * c;
    q.m[8] = w * c * d;
    q.m[9] = w * d * d;
    q.weight = w;
    return q;
}

// The sum of two quadrics, term by term.
MeshQuadric QuadricSum(const MeshQuadric& a, const MeshQuadric& b) {
    MeshQuadric sum;
    _mm_storeu_ps(&sum.m[0], _mm_add_ps(_mm_loadu_ps(&a.m[0]), _mm_loadu_ps(&b.m[0])));
    _mm_storeu_ps(&sum.m[4], _mm_add_ps(_mm_loadu_ps(&a.m[4]), _mm_loadu_ps(&b.m[4])));
    sum.m[8] = a.m[8] + b.m[8];
    sum.m[9] = a.m[9] + b.m[9];
    sum.weight = a.weight + b.weight;
    return sum;
}

void QuadricAdd(MeshQuadric* to, const MeshQuadric& q) {
    *to = QuadricSum(*to, q);
}

void UvQuadricAdd(MeshUvQuadric* to, const MeshUvQuadric& q) {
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
    static uint32_t UseOf(uint32_t triangle, uint32_t side) { return triangle << 2 | side; }
    uint32_t StartOf(uint32_t edgeUse) const { return m_triangles[TriangleOf(edgeUse)].corner[SideOf(edgeUse)]; }
    uint32_t EndOf(uint32_t edgeUse) const {
        uint32_t side = SideOf(edgeUse);
        return m_triangles[TriangleOf(edgeUse)].corner[side == 2 ? 0 : side + 1];
    }
    MeshEdgeUse& Side(uint32_t edgeUse) { return m_triangles[TriangleOf(edgeUse)].side[SideOf(edgeUse)]; }
    const MeshEdgeUse& Side(uint32_t edgeUse) const {
        return m_triangles[TriangleOf(edgeUse)].side[SideOf(edgeUse)];
    }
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
        return group == NO_GROUP ? nullptr : &m_groups[group];
    }
    // The two edge uses that meet at a corner (a vertex use), in their own numbers' order: the
    // order in which collapses have always created edges and costed them, ties included.
    static void EdgesAtCorner(uint32_t corner, uint32_t edgeUses[2]) {
        uint32_t arriving = SideOf(corner) == 0 ? corner + 2 : corner - 1;
        edgeUses[0] = std::min(corner, arriving);
        edgeUses[1] = std::max(corner, arriving);
    }
    void ListAppend(uint32_t* head, uint32_t use);
    void ListRemove(uint32_t* head, uint32_t use);
    uint32_t FindEdge(uint32_t a, uint32_t b) const;
    uint32_t FindOrCreateEdge(uint32_t a, uint32_t b);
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
    CMeshCornerLists m_corners;  // per vertex, the vertex uses that start there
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
    std::vector<uint32_t> m_folded;
    std::vector<uint32_t> m_cornerCounts;
    std::vector<uint32_t> m_sharedFaces;
    std::vector<CollapsePair> m_pairs;
};

// A retired record, the last retired first, else a new one at the end of `records`.
template <class T>
uint32_t TakeRecord(std::vector<T>* records, std::vector<uint32_t>* retired) {
    if (retired->empty()) {
        records->emplace_back();
        return uint32_t(records->size() - 1);
    }
    uint32_t record = retired->back();
    retired->pop_back();
    return record;
}

void CMeshReduce::ListAppend(uint32_t* head, uint32_t use) {
    Side(use).next = NONE;
    while (*head != NONE)
        head = &Side(*head).next;
    *head = use;
}

void CMeshReduce::ListRemove(uint32_t* head, uint32_t use) {
    while (*head != use)
        head = &Side(*head).next;
    *head = Side(use).next;
}

// A live edge has a use on a side of a triangle at each of its ends, so it is found among the
// triangles around the end with fewer corners, which a collapse has mostly loaded already. A side
// whose corners have moved but whose edge has not yet followed still names the edge of its old
// corners: only a side whose edge carries the key of a and b is taken.
uint32_t CMeshReduce::FindEdge(uint32_t a, uint32_t b) const {
    uint32_t key = EdgeKey(a, b);
    if (m_corners.Count(b) < m_corners.Count(a))
        std::swap(a, b);
    const uint32_t* corners = m_corners.Begin(a);
    for (uint32_t i = 0, count = m_corners.Count(a); i < count; ++i) {
        const MeshTriangle& triangle = m_triangles[TriangleOf(corners[i])];
        uint32_t side = SideOf(corners[i]);
        uint32_t next = side == 2 ? 0 : side + 1;
        uint32_t prev = side == 0 ? 2 : side - 1;
        if (triangle.corner[next] == b && m_edges[triangle.side[side].edge].key == key)
            return triangle.side[side].edge;
        if (triangle.corner[prev] == b && m_edges[triangle.side[prev].edge].key == key)
            return triangle.side[prev].edge;
    }
    return NONE;
}

uint32_t CMeshReduce::FindOrCreateEdge(uint32_t a, uint32_t b) {
    uint32_t found = FindEdge(a, b);
    if (found != NONE)
        return found;
    uint32_t key = EdgeKey(a, b);
    uint32_t edge = TakeRecord(&m_edges, &m_freeEdges);
    m_edges[edge] = MeshEdge{key, NONE, 0, 0, 0};
    // The queue's places follow the edge records: a new record gets its place, a reused one keeps it.
    m_heapPos.resize(m_edges.size());
    m_heapPos[edge] = -1;
    return edge;
}

// The edge from a to b of triangle t while the reducer is built. When the triangle `across` it
// (through the same vertices, from the adjacency) came earlier, its side from b to a holds the
// edge already: no lookup is needed for half of a closed surface's sides.
uint32_t CMeshReduce::BuildEdge(uint32_t t, uint32_t a, uint32_t b, int32_t across) {
    if (across >= 0 && uint32_t(across) < t && Face(across).live) {
        for (uint32_t side = UseOf(across, 0); side < UseOf(across, 3); ++side)
            if (StartOf(side) == b && EndOf(side) == a)
                return Side(side).edge;
    }
    return FindOrCreateEdge(a, b);
}

void CMeshReduce::RetireEdge(uint32_t edge) {
    if (m_heapPos[edge] >= 0)
        HeapRemove(edge);
    m_freeEdges.push_back(edge);
}

// A live triangle over the same three vertices as `faceUse`, found among the others on `edge`,
// one of its sides, whose far corner is `apex`; NONE when it is the only one. Every triangle of a
// face has a side on each of the face's edges, and a triangle whose corners have moved but whose
// face has not yet followed is not on an edge of its new corners, so the one found is always of
// the face `faceUse` joins. A triangle on the edge has both its ends among its corners, so it
// covers the same three vertices when the third of its corners is the apex.
uint32_t CMeshReduce::FindFaceMate(uint32_t faceUse, uint32_t edge, uint32_t apex) const {
    for (uint32_t eu = m_edges[edge].ring; eu != NONE; eu = Side(eu).next) {
        uint32_t other = TriangleOf(eu);
        const uint32_t* c = m_triangles[other].corner;
        if (other != faceUse && Face(other).live && (c[0] == apex || c[1] == apex || c[2] == apex))
            return other;
    }
    return NONE;
}

uint32_t CMeshReduce::FirstOfFace(uint32_t faceUse) const {
    while (!Face(faceUse).first)
        faceUse = Face(faceUse).next;
    return faceUse;
}

// Joins the face of `mate` at its end, or starts a face of its own when `mate` is NONE.
void CMeshReduce::JoinFace(uint32_t faceUse, uint32_t mate) {
    MeshFaceUse& added = Face(faceUse);
    added.live = 1;
    if (mate == NONE) {
        added.next = added.prev = faceUse;
        added.first = 1;
        return;
    }
    uint32_t first = FirstOfFace(mate);
    added.first = 0;
    added.next = first;
    added.prev = Face(first).prev;
    Face(added.prev).next = faceUse;
    Face(first).prev = faceUse;
}

void CMeshReduce::LeaveFace(uint32_t faceUse) {
    const MeshFaceUse& left = Face(faceUse);
    if (left.next == faceUse)
        return;
    Face(left.prev).next = left.next;
    Face(left.next).prev = left.prev;
    if (left.first)
        Face(left.next).first = 1;
}

// Whether a traversal meets the face of `faceUse` for the first time; `first` is the triangle that
// gives the face its corners. A triangle alone in its face is met once, through its one corner
// at the vertex walked around; faces of several triangles are remembered until the next walk.
bool CMeshReduce::FirstVisitOfFace(uint32_t faceUse, uint32_t* first) {
    *first = faceUse;
    if (Face(faceUse).next == faceUse)
        return true;
    *first = FirstOfFace(faceUse);
    if (std::find(m_sharedFaces.begin(), m_sharedFaces.end(), *first) != m_sharedFaces.end())
        return false;
    m_sharedFaces.push_back(*first);
    return true;
}

// The corners of a face, read from its first triangle: the start vertices of its three edge uses.
void CMeshReduce::Corners(uint32_t faceUse, uint32_t corners[3]) const {
    uint32_t first = FirstOfFace(faceUse);
    for (uint32_t k = 0; k < 3; ++k)
        corners[k] = m_triangles[first].corner[k];
}

void CMeshReduce::StoreNormal(uint32_t faceUse) {
    const uint32_t* c = m_triangles[faceUse].corner;
    __m128 normal = MeshNormal(Point(c[0]), Point(c[1]), Point(c[2]));
    _mm_storeu_ps(&m_triangles[faceUse].normal.x, normal);
    m_triangles[faceUse].normal.w = MeshDot(normal, normal);
}

void CMeshReduce::RemoveTriangle(uint32_t faceUse) {
    for (uint32_t k = 0; k < 3; ++k) {
        uint32_t eu = UseOf(faceUse, k);
        m_corners.Remove(StartOf(eu), eu);
        uint32_t edge = Side(eu).edge;
        ListRemove(&m_edges[edge].ring, eu);
        if (m_edges[edge].ring == NONE)
            RetireEdge(edge);
    }
    LeaveFace(faceUse);
    Face(faceUse).live = 0;
}

void CMeshReduce::Build(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                        const uint16_t* indices, const MeshReduceAdjacency* adjacency, float borderWeight,
                        float seamWeight) {
    ASSERT_MSG(indexCount % 3 == 0, "indexCount % 3 == 0");
    ASSERT_MSG(vertexCount && vertices, "vertexCount && vertex");
    ASSERT_MSG(indexCount && indices, "indexCount && index");
    ASSERT_MSG(adjacency && adjacency->m_indexAdj.Count() == indexCount &&
                   adjacency->m_sharedAdj.Count() == indexCount,
               "adjacency of this mesh");
    uint32_t stride = GrFvfGetVertexSize(format);
    ASSERT_MSG(stride >= 3 * sizeof(float), "vertexSize >= sizeof(Coord3f)");
    m_hasTex = (format & GR_FVF_TEXCOORDS(1)) != 0;
    m_texOffset = m_hasTex ? GrFvfGetVertexSize(format & 0xFF) : 0;
    m_vertexData = static_cast<const uint8_t*>(vertices);
    m_stride = stride;
    m_indexCount = indexCount;
    uint32_t triangles = indexCount / 3;

    // A live edge holds at least one of the indexCount edge uses, and retired edges are taken
    // again before new ones, so this reservation is never passed; only what is used gets touched.
    // The arrays may still hold the records of the workspace's last mesh.
    m_edges.clear();
    m_edges.reserve(indexCount);
    m_triangles.Assign(triangles, MeshTriangle{{}, {}, MeshFaceUse{NONE, NONE, 0, 0}, {}});
    m_freeEdges.clear();
    m_freeEdges.reserve(indexCount);
    m_heap.clear();
    m_heap.reserve(indexCount);
    m_heapPos.clear();
    m_heapPos.reserve(indexCount);

    m_vertices.assign(vertexCount, MeshVertex{{}, NO_GROUP, 0});
    m_points.resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        std::memcpy(&m_points[v], m_vertexData + size_t(m_stride) * v, sizeof(Vec3));
        m_points[v].w = 0;
    }
    if (m_hasTex)
        m_uvQuadrics.assign(vertexCount, MeshUvQuadric{});

    const TArray<uint16_t>& runs = adjacency->m_sharedGroups;
    m_groupMembers.assign(runs.begin(), runs.end());
    m_groups.clear();
    for (size_t at = 0; at < m_groupMembers.size();) {
        uint32_t count = m_groupMembers[at];
        ASSERT_MSG(at + 1 + count <= m_groupMembers.size(), "run inside m_sharedGroups");
        m_groups.push_back({count, &m_groupMembers[at + 1]});
        at += 1 + count;
    }
    // A group has two members or more, so their number fits below NO_GROUP.
    for (uint32_t g = 0; g < m_groups.size(); ++g) {
        const MeshSharedGroup& group = m_groups[g];
        for (uint32_t i = 0; i < group.count; ++i) {
            ASSERT_MSG(group.members[i] < vertexCount, "member < vertexCount");
            MeshVertex& v0 = m_vertices[group.members[i]];
            ASSERT_MSG(v0.group == NO_GROUP, "v0->shared == NULL");
            v0.group = uint16_t(g);
        }
    }

    // A triangle that repeats a vertex covers nothing: it takes no part and is not written.
    auto covers = [](const uint32_t c[3]) { return c[0] != c[1] && c[1] != c[2] && c[2] != c[0]; };
    m_cornerCounts.assign(vertexCount, 0);
    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t c[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        ASSERT_MSG(c[0] < vertexCount && c[1] < vertexCount && c[2] < vertexCount, "index < vertexCount");
        if (covers(c))
            for (uint32_t k = 0; k < 3; ++k)
                ++m_cornerCounts[c[k]];
    }
    m_corners.Reset(vertexCount, m_cornerCounts.data());

    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t c[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        if (!covers(c))
            continue;
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t edge = BuildEdge(t, c[k], c[(k + 1) % 3], adjacency->m_indexAdj[3 * t + k]);
            if (adjacency->m_sharedAdj[3 * t + k] == -1)
                m_edges[edge].flags |= EDGE_BORDER;
            if (adjacency->m_indexAdj[3 * t + k] != adjacency->m_sharedAdj[3 * t + k])
                m_edges[edge].flags |= EDGE_SEAM;
            m_triangles[t].side[k].edge = edge;
            m_triangles[t].corner[k] = c[k];
        }
        uint32_t mate = FindFaceMate(t, m_triangles[t].side[0].edge, c[2]);

        StoreNormal(t);
        float area = std::sqrt(m_triangles[t].normal.w) * 0.5f;
        // A triangle of no area has no plane and adds nothing.
        if (area > 0) {
            Vec3 p0 = Position(c[0]), p1 = Position(c[1]), p2 = Position(c[2]);
            GrPlane plane = GrPlaneFromPoints(p0, p1, p2);
            MeshQuadric q = QuadricOfPlane(plane.x, plane.y, plane.z, plane.d, area);
            for (uint32_t k = 0; k < 3; ++k)
                QuadricAdd(&m_vertices[c[k]].quadric, q);
        }

        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t eu = UseOf(t, k);
            m_corners.Append(c[k], eu);
            ListAppend(&m_edges[Side(eu).edge].ring, eu);
        }
        JoinFace(t, mate);
    }

    if (m_hasTex) {
        for (uint32_t i = 0; i < vertexCount; ++i) {
            float w = m_vertices[i].quadric.weight, uv[2];
            Uv(i, uv);
            m_uvQuadrics[i] = {w, w * uv[0], w * uv[1], w * (uv[0] * uv[0] + uv[1] * uv[1])};
        }
    }

    for (uint32_t e = 0; e < m_edges.size(); ++e)
        if (m_edges[e].ring != NONE && (m_edges[e].flags & (EDGE_BORDER | EDGE_SEAM)))
            AddConstraints(e, borderWeight, seamWeight);

    // Welded copies carry identical quadrics, so twins across a seam cost alike.
    for (const MeshSharedGroup& group : m_groups) {
        MeshQuadric q{};
        MeshUvQuadric uv{};
        for (uint32_t i = 0; i < group.count; ++i) {
            QuadricAdd(&q, m_vertices[group.members[i]].quadric);
            if (m_hasTex)
                UvQuadricAdd(&uv, m_uvQuadrics[group.members[i]]);
        }
        for (uint32_t i = 0; i < group.count; ++i) {
            m_vertices[group.members[i]].quadric = q;
            if (m_hasTex)
                m_uvQuadrics[group.members[i]] = uv;
        }
    }
}

// Borders and seams hold their line: a plane through the side, upright on the triangle,
// weighted by the triangle's area and scaled up.
void CMeshReduce::AddConstraints(uint32_t edge, float borderWeight, float seamWeight) {
    uint32_t flags = m_edges[edge].flags;
    uint32_t head = m_edges[edge].ring;
    MeshVertex& p = m_vertices[StartOf(head)];
    MeshVertex& q = m_vertices[EndOf(head)];
    Vec3 pAt = Position(StartOf(head)), qAt = Position(EndOf(head));
    float scale = 0;
    if (flags & EDGE_BORDER)
        scale += borderWeight;
    if (flags & EDGE_SEAM)
        scale += seamWeight;
    for (uint32_t eu = head; eu != NONE; eu = Side(eu).next) {
        uint32_t corner[3];
        Corners(TriangleOf(eu), corner);
        Vec3 c0 = Position(corner[0]);
        Vec3 n = Cross(Sub(Position(corner[1]), c0), Sub(Position(corner[2]), c0));
        float area = ExactLength(n) * 0.5f;
        float lengthSq = Dot(n, n);
        if (lengthSq > 0 && lengthSq < INF) {
            float k = MathRsqrtFast(lengthSq);
            n = {n.x * k, n.y * k, n.z * k};
            Vec3 m;
            MathNormalizeCopy3(&m, Cross(n, Sub(qAt, pAt)));
            MeshQuadric c = QuadricOfPlane(m.x, m.y, m.z, -Dot(m, pAt), area);
            for (int i = 0; i < 10; ++i)
                c.m[i] *= scale;
            QuadricAdd(&p.quadric, c);
            QuadricAdd(&q.quadric, c);
        }
    }
}

void CMeshReduce::Lock(uint32_t lockCount, const uint16_t* locks) {
    for (uint32_t i = 0; i < lockCount; ++i) {
        ASSERT_MSG(locks[i] < m_vertices.size(), "lock < vertexCount");
        m_vertices[locks[i]].locked = 1;
    }
}

// The quadric's errors at two points, the first in the low lane: an edge is costed from both
// ends. Each lane takes the operations of x'Qx written out term by term, in the same order, so
// it is rounded exactly as one point at a time would be.
void PositionErrors(const MeshQuadric& q, float weight, const Vec3& a, const Vec3& b, float* errorA, float* errorB) {
    *errorA = *errorB = 0;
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
    *errorA = SqrtOrZero(std::fabs(values[0]) / weight);
    *errorB = SqrtOrZero(std::fabs(values[1]) / weight);
}

float TextureError(const MeshUvQuadric& q, float u, float v) {
    if (!(q.w > 0))
        return 0;
    float e = q.w * (u * u + v * v) - 2 * (u * q.wu + v * q.wv) + q.wuu;
    return SqrtOrZero(q.w * SqrtOrZero(e / q.w) * 1.4142135f / 6.2831855f);
}

float Blend(float texture, float w, float position, float weight) {
    float sum = w + weight;
    float value = texture * w + position;
    if (!(sum > 0))
        return value > 0 ? INF : 0;
    return value / sum;
}

void CMeshReduce::CostEdge(uint32_t edge) {
    uint32_t head = m_edges[edge].ring;
    uint32_t pIndex = StartOf(head), qIndex = EndOf(head);
    const MeshVertex& p = m_vertices[pIndex];
    const MeshVertex& q = m_vertices[qIndex];
    MeshQuadric sum = QuadricSum(p.quadric, q.quadric);
    float weight = sum.weight;
    float w = 0, texQ = 0, texP = 0;
    if (m_hasTex) {
        MeshUvQuadric uv = m_uvQuadrics[pIndex];
        UvQuadricAdd(&uv, m_uvQuadrics[qIndex]);
        float pUv[2], qUv[2];
        Uv(pIndex, pUv);
        Uv(qIndex, qUv);
        w = uv.w;
        texQ = TextureError(uv, qUv[0], qUv[1]);
        texP = TextureError(uv, pUv[0], pUv[1]);
    }
    float atQ, atP;
    PositionErrors(sum, weight, Position(qIndex), Position(pIndex), &atQ, &atP);
    float costP = Blend(texQ, w, p.locked ? INF : atQ * weight, weight);
    float costQ = Blend(texP, w, q.locked ? INF : atP * weight, weight);

    float priority;
    uint32_t removed, kept;
    if (costQ > costP) {
        priority = costP;
        removed = pIndex;
        kept = qIndex;
    } else {
        priority = costQ;
        removed = qIndex;
        kept = pIndex;
    }
    m_edges[edge].collapseVertex = uint16_t(removed);

    bool folds = !CheckFold(removed, kept);
    const MeshSharedGroup* group = GroupOf(removed);
    if (!folds && group) {
        for (uint32_t i = 0; i < group->count && !folds; ++i) {
            uint32_t g = group->members[i];
            if (g != removed && !CheckFold(g, kept))
                folds = true;
        }
    }
    if (folds)
        priority *= 4;
    SetPriority(edge, priority);
}

void CMeshReduce::SetPriority(uint32_t edge, float priority) {
    if (m_edges[edge].priority == priority)
        return;
    m_edges[edge].priority = priority;
    if (m_heapPos[edge] >= 0) {
        HeapRemove(edge);
        HeapPush(edge);
    }
}

// Read only with texture coordinates: without them every area is 0.
float CMeshReduce::TextureArea(uint32_t a, uint32_t b, uint32_t c) const {
    float ta[2], tb[2], tc[2];
    Uv(a, ta);
    Uv(b, tb);
    Uv(c, tc);
    float du = tc[0] - ta[0], dv = tc[1] - ta[1];
    float baseSq = du * du + dv * dv;
    if (!(baseSq > 0) || baseSq == INF)
        return 0;
    float base = MathSqrt(baseSq);
    float k = MathRsqrtFast(baseSq);
    float nu = dv * k, nv = -du * k;
    float h = (nu * tb[0] + nv * tb[1]) - (nu * ta[0] + nv * ta[1]);
    return std::fabs(h * base * 0.5f);
}

bool CMeshReduce::CheckFold(uint32_t v, uint32_t t) {
    float oldLength = 0, oldArea = 0, newArea = 0;
    uint32_t count = m_corners.Count(v);
    if (!count)
        return true;
    m_sharedFaces.clear();
    const uint32_t* corners = m_corners.Begin(v);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t vu = corners[i];
        uint32_t first;
        if (!Face(TriangleOf(vu)).live || !FirstVisitOfFace(TriangleOf(vu), &first))
            continue;
        const MeshPoint& oldNormal = m_triangles[first].normal;
        // The old length is only compared with FOLD_LENGTH, and only grows: a normal whose root
        // reaches FOLD_LENGTH on its own takes the sum there without the root being taken.
        if (!(oldLength >= FOLD_LENGTH))
            oldLength = FoldsFlat(oldNormal.w) ? oldLength + SqrtOrZero(oldNormal.w) : FOLD_LENGTH;
        const uint32_t* c = m_triangles[first].corner;
        uint32_t c0 = c[0], c1 = c[1], c2 = c[2];
        if (m_hasTex)
            oldArea += TextureArea(c0, c1, c2);
        // The face holds v at one corner, which moves onto t; a face that holds t too folds away,
        // unless t is v itself (a welded copy checked against its own edge). A live face has three
        // distinct corners: faces that fold are removed before any is read.
        if ((c0 == t || c1 == t || c2 == t) && t != v)
            continue;
        c0 = c0 == v ? t : c0;
        c1 = c1 == v ? t : c1;
        c2 = c2 == v ? t : c2;
        __m128 newNormal = MeshNormal(Point(c0), Point(c1), Point(c2));
        if (oldLength >= FOLD_LENGTH && FoldsFlat(MeshDot(newNormal, newNormal)))
            return false;
        if (!(MeshDot(MeshLoad(oldNormal), newNormal) >= 0.001f))
            return false;
        if (m_hasTex)
            newArea += TextureArea(c0, c1, c2);
    }
    return oldArea * 0.6f <= newArea;
}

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

void CMeshReduce::HeapSink(uint32_t pos) {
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

uint32_t CMeshReduce::HeapPop() {
    uint32_t top = m_heap[0].edge;
    HeapRemove(top);
    return top;
}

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
                if (twin == NONE || i == j)
                    continue;
                // Copies welded to one position can share an edge; it is one pair, not two.
                bool seen = false;
                for (const CollapsePair& pair : m_pairs)
                    seen = seen || pair.edge == twin;
                if (seen)
                    continue;
                m_edges[twin].collapseVertex = uint16_t(removeFirst ? i : j);
                m_pairs.push_back({removeFirst ? i : j, removeFirst ? j : i, twin});
            }
        }
    }

    // The collapse waits until it is the costliest of its twins.
    for (const CollapsePair& pair : m_pairs) {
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
    for (const CollapsePair& pair : m_pairs)
        locked = locked || m_vertices[pair.removed].locked != 0;
    const MeshSharedGroup* vGroup = GroupOf(v);
    if (vGroup) {
        for (uint32_t i = 0; i < vGroup->count && !locked; ++i)
            locked = m_vertices[vGroup->members[i]].locked != 0;
    }
    if (locked) {
        m_edges[edge].priority = INF;
        HeapPush(edge);
        return false;
    }

    // The triangles on the edge go first and then the removed ends move: the records of both,
    // which lie anywhere in their arrays, are all loaded at once before the first is rewritten.
    for (uint32_t eu = m_edges[edge].ring; eu != NONE; eu = Side(eu).next) {
        uint32_t faceUse = TriangleOf(eu);
        __builtin_prefetch(&m_triangles[faceUse]);
        for (uint32_t k = 0; k < 3; ++k)
            m_corners.PrefetchRun(m_triangles[faceUse].corner[k]);
    }
    for (const CollapsePair& pair : m_pairs)
        PrefetchCorners(pair.removed);
    // Then the edges of those triangles, which may retire: their records and their places in the
    // queue.
    for (uint32_t eu = m_edges[edge].ring; eu != NONE; eu = Side(eu).next) {
        for (uint32_t side = UseOf(TriangleOf(eu), 0); side < UseOf(TriangleOf(eu), 3); ++side) {
            uint32_t sideEdge = Side(side).edge;
            __builtin_prefetch(&m_edges[sideEdge]);
            __builtin_prefetch(&m_heapPos[sideEdge]);
        }
    }
    for (const CollapsePair& pair : m_pairs) {
        for (uint32_t twin = FindEdge(pair.removed, pair.kept); twin != NONE && m_edges[twin].ring != NONE;)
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
void CMeshReduce::PrefetchCorners(uint32_t v) const {
    const uint32_t* corners = m_corners.Begin(v);
    for (uint32_t i = 0, count = m_corners.Count(v); i < count; ++i)
        __builtin_prefetch(&m_triangles[TriangleOf(corners[i])]);
}

void CMeshReduce::MoveVertex(uint32_t v, uint32_t t) {
    if (v == t)
        return;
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
            uint32_t edge = FindOrCreateEdge(StartOf(eu), EndOf(eu));
            uint32_t oldEdge = Side(eu).edge;
            if (edge != oldEdge) {
                ListRemove(&m_edges[oldEdge].ring, eu);
                if (m_edges[oldEdge].ring == NONE)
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
        uint32_t apex = StartOf(SideOf(vu) == 0 ? vu + 2 : vu - 1);
        JoinFace(fu, folded ? NONE : FindFaceMate(fu, Side(vu).edge, apex));
        if (folded)
            m_folded.push_back(fu);
    }
    for (uint32_t fu : m_folded)
        if (Face(fu).live)
            RemoveTriangle(fu);

    MeshVertex& kept = m_vertices[t];
    QuadricAdd(&kept.quadric, m_vertices[v].quadric);
    if (m_hasTex)
        UvQuadricAdd(&m_uvQuadrics[t], m_uvQuadrics[v]);

    m_recost.clear();
    m_farEnds.clear();
    const uint32_t* corners = m_corners.Begin(t);
    for (uint32_t i = 0, count = m_corners.Count(t); i < count; ++i) {
        uint32_t vu = corners[i];
        uint32_t edgeUses[2];
        EdgesAtCorner(vu, edgeUses);
        for (uint32_t eu : edgeUses) {
            uint32_t edge = Side(eu).edge;
            if (!(m_edges[edge].flags & EDGE_RECOST)) {
                m_edges[edge].flags |= EDGE_RECOST;
                m_recost.push_back(edge);
                // Costing reads the quadric at the far end and moves the edge in the queue, which
                // lie anywhere in their arrays.
                uint32_t far = StartOf(eu) == t ? EndOf(eu) : StartOf(eu);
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
        m_edges[edge].flags &= uint16_t(~EDGE_RECOST);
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

void CMeshReduce::CostAllEdges() {
    for (uint32_t e = 0; e < m_edges.size(); ++e) {
        if (m_edges[e].ring == NONE)
            continue;
        CostEdge(e);
        if (m_heapPos[e] < 0)
            HeapPush(e);
    }
}

void CMeshReduce::RunByError(float maxError) {
    CostAllEdges();
    while (!m_heap.empty()) {
        if (!(m_heap[0].priority < maxError))
            break;
        uint32_t top = HeapPop();
        if (m_edges[top].priority == INF)
            break;
        TryCollapse(top);
    }
}

void CMeshReduce::RunToFaceCount(uint32_t targetFaces) {
    uint32_t triangles = m_indexCount / 3;
    ASSERT_MSG(targetFaces <= triangles, "targetFaces <= indexCount / 3");
    uint32_t budget = (triangles - targetFaces) / 2;
    CostAllEdges();
    while (!m_heap.empty() && budget) {
        --budget;
        uint32_t top = HeapPop();
        if (m_edges[top].priority == INF)
            break;
        if (!TryCollapse(top))
            ++budget;
    }
}

void CMeshReduce::Write(TArray<uint16_t>* out) const {
    uint32_t live = 0;
    for (uint32_t fu = 0; fu < m_triangles.Count(); ++fu)
        live += Face(fu).live;
    // Sized once: a large block that grows in steps is copied, and touched afresh, at each step.
    uint32_t at = out->Count();
    out->SetCount(at + 3 * live);
    for (uint32_t fu = 0; fu < m_triangles.Count(); ++fu) {
        if (!Face(fu).live)
            continue;
        for (uint32_t k = 0; k < 3; ++k)
            (*out)[at++] = uint16_t(m_triangles[fu].corner[k]);
    }
}

}  // namespace


void MeshReduceByError(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                       const MeshReduceAdjacency* adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* out) {
    TMeshWork<CMeshReduce> reducer;
    reducer->Build(format, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight);
    reducer->Lock(lockCount, locks);
    reducer->RunByError(maxError);
    reducer->Write(out);
}

void MeshReduceToFaceCount(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                           const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                           const MeshReduceAdjacency* adjacency, uint32_t targetFaces, float borderWeight,
                           float seamWeight, TArray<uint16_t>* out) {
    TMeshWork<CMeshReduce> reducer;
    reducer->Build(format, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight);
    reducer->Lock(lockCount, locks);
    reducer->RunToFaceCount(targetFaces);
    reducer->Write(out);
}
