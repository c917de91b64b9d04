// Implements meshreduce.h: the reducer's records, its build from a mesh and its adjacency, the
// edge costs, the collapse queue, the collapses and the output.
#include "engine/services/meshreduce/meshreduce.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"

namespace {

const float INF = std::numeric_limits<float>::infinity();
const uint32_t EDGE_BORDER = 2;
const uint32_t EDGE_SEAM = 4;

struct MeshVertex;
struct MeshEdge;
struct MeshEdgeUse;
struct MeshFace;
struct MeshFaceUse;

// Welded copies of one position, pointing into the reducer's copy of the adjacency's runs.
struct MeshSharedGroup {
    uint32_t count;
    const uint16_t* members;
};

struct MeshVertexUse {
    MeshVertex* vPtr;
    MeshEdgeUse* euPtr;
    MeshVertexUse* next;
    MeshVertexUse* prev;
    uint32_t visit;
};

struct MeshVertex {
    MeshUvQuadric uvQuadric;
    uint32_t index;
    uint32_t locked;
    Vec3 position;
    MeshQuadric quadric;
    MeshSharedGroup* shared;
    MeshVertexUse* ring;
    float u, v;
};

struct MeshEdge {
    uint32_t key;
    MeshEdgeUse* euPtr;
    int32_t heapPos;  // -1 when not queued
    float priority;
    uint32_t flags;
    MeshVertex* collapseVertex;
    uint32_t visit;
    MeshEdge* hashNext;
};

struct MeshEdgeUse {
    MeshEdge* edge;
    MeshVertexUse* vuPtr[2];
    MeshFaceUse* fuPtr;
    MeshEdgeUse* next;
    MeshEdgeUse* prev;
    uint32_t visit;
};

struct MeshFace {
    uint32_t highKey;
    uint32_t lowKey;
    MeshFaceUse* ring;
    uint32_t visit;
    MeshFace* hashNext;
};

struct MeshFaceUse {
    MeshFace* face;
    MeshEdgeUse* euPtr[3];
    MeshFaceUse* next;
    MeshFaceUse* prev;
    uint32_t visit;
};

// Rings are circular doubly linked lists; a new member goes before the head, at the end.
template <class T>
void RingLink(T** head, T* node) {
    if (!*head) {
        node->next = node->prev = node;
        *head = node;
        return;
    }
    T* first = *head;
    node->next = first;
    node->prev = first->prev;
    first->prev->next = node;
    first->prev = node;
}

template <class T>
void RingUnlink(T** head, T* node) {
    if (node->next == node) {
        *head = nullptr;
    } else {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (*head == node)
            *head = node->next;
    }
    node->next = node->prev = nullptr;
}

// Square roots of the error terms: the base library's table root, 0 below zero, infinity kept.
float SqrtOrZero(float x) {
    if (!(x > 0))
        return 0;
    if (x == INF)
        return INF;
    return MathSqrt(x);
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

void QuadricAdd(MeshQuadric* to, const MeshQuadric& q) {
    for (int i = 0; i < 10; ++i)
        to->m[i] += q.m[i];
    to->weight += q.weight;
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
    MeshEdge* FindEdge(uint32_t a, uint32_t b) const;
    MeshEdge* FindOrCreateEdge(uint32_t a, uint32_t b);
    void RetireEdge(MeshEdge* edge);
    MeshFace* FindOrCreateFace(uint32_t a, uint32_t b, uint32_t c);
    void RetireFace(MeshFace* face);
    void RemoveTriangle(MeshFaceUse* fu);
    void Corners(const MeshFace* face, MeshVertex* corners[3]) const;

    // Costs
    void CostEdge(MeshEdge* edge);
    void SetPriority(MeshEdge* edge, float priority);
    bool CheckFold(MeshVertex* v, MeshVertex* t);
    float TextureArea(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) const;

    // Collapses
    bool TryCollapse(MeshEdge* edge);
    void MoveVertex(MeshVertex* v, MeshVertex* t);

    // Queue
    void HeapPush(MeshEdge* edge);
    void HeapRemove(MeshEdge* edge);
    MeshEdge* HeapPop();
    bool HeapRise(uint32_t pos);
    void HeapSink(uint32_t pos);
    void HeapPlace(uint32_t pos, MeshEdge* edge) {
        m_heap[pos] = edge;
        edge->heapPos = int32_t(pos);
    }

    uint32_t m_texOffset = 0;
    bool m_hasTex = false;
    const uint8_t* m_vertexData = nullptr;
    uint32_t m_stride = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_visit = 0;

    std::vector<MeshEdge> m_edges;
    uint32_t m_edgesUsed = 0;
    std::vector<MeshEdgeUse> m_edgeUses;
    std::vector<MeshFace> m_faces;
    uint32_t m_facesUsed = 0;
    std::vector<MeshFaceUse> m_faceUses;
    std::vector<MeshEdge*> m_freeEdges;
    std::vector<MeshFace*> m_freeFaces;
    std::vector<MeshVertex> m_vertices;
    std::vector<MeshVertexUse> m_vertexUses;
    std::vector<uint16_t> m_groupMembers;
    std::vector<MeshSharedGroup> m_groups;
    std::vector<MeshEdge*> m_heap;
    std::vector<MeshEdge*> m_edgeBuckets;
    std::vector<MeshFace*> m_faceBuckets;
    uint32_t m_bucketShift = 0;
    // Scratch lists, per reducer so that reductions on different threads do not meet.
    std::vector<MeshEdge*> m_recost;
    std::vector<MeshVertexUse*> m_moving;
    std::vector<MeshFaceUse*> m_folded;
};

uint32_t BucketOf(uint32_t hash, uint32_t shift) {
    return uint32_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift);
}

uint32_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (a << 16 | b) : (b << 16 | a);
}

MeshEdge* CMeshReduce::FindEdge(uint32_t a, uint32_t b) const {
    uint32_t key = EdgeKey(a, b);
    for (MeshEdge* e = m_edgeBuckets[BucketOf(key, m_bucketShift)]; e; e = e->hashNext)
        if (e->key == key)
            return e;
    return nullptr;
}

MeshEdge* CMeshReduce::FindOrCreateEdge(uint32_t a, uint32_t b) {
    if (MeshEdge* found = FindEdge(a, b))
        return found;
    MeshEdge* edge;
    if (!m_freeEdges.empty()) {
        edge = m_freeEdges.back();
        m_freeEdges.pop_back();
    } else {
        ASSERT_MSG(m_edgesUsed < m_edges.size(), "oldPtr == newPtr");
        edge = &m_edges[m_edgesUsed++];
    }
    *edge = MeshEdge{};
    edge->key = EdgeKey(a, b);
    edge->heapPos = -1;
    MeshEdge*& bucket = m_edgeBuckets[BucketOf(edge->key, m_bucketShift)];
    edge->hashNext = bucket;
    bucket = edge;
    return edge;
}

void CMeshReduce::RetireEdge(MeshEdge* edge) {
    MeshEdge** at = &m_edgeBuckets[BucketOf(edge->key, m_bucketShift)];
    while (*at != edge)
        at = &(*at)->hashNext;
    *at = edge->hashNext;
    edge->hashNext = nullptr;
    if (edge->heapPos >= 0)
        HeapRemove(edge);
    m_freeEdges.push_back(edge);
}

void SortThree(uint32_t* a, uint32_t* b, uint32_t* c) {
    if (*a > *b)
        std::swap(*a, *b);
    if (*b > *c)
        std::swap(*b, *c);
    if (*a > *b)
        std::swap(*a, *b);
}

MeshFace* CMeshReduce::FindOrCreateFace(uint32_t a, uint32_t b, uint32_t c) {
    SortThree(&a, &b, &c);
    uint32_t high = c << 16 | a, low = b << 8;
    uint32_t bucket = BucketOf(high ^ low, m_bucketShift);
    for (MeshFace* f = m_faceBuckets[bucket]; f; f = f->hashNext)
        if (f->highKey == high && f->lowKey == low)
            return f;
    MeshFace* face;
    if (!m_freeFaces.empty()) {
        face = m_freeFaces.back();
        m_freeFaces.pop_back();
    } else {
        ASSERT_MSG(m_facesUsed < m_faces.size(), "oldPtr == newPtr");
        face = &m_faces[m_facesUsed++];
    }
    *face = MeshFace{};
    face->highKey = high;
    face->lowKey = low;
    face->hashNext = m_faceBuckets[bucket];
    m_faceBuckets[bucket] = face;
    return face;
}

void CMeshReduce::RetireFace(MeshFace* face) {
    MeshFace** at = &m_faceBuckets[BucketOf(face->highKey ^ face->lowKey, m_bucketShift)];
    while (*at != face)
        at = &(*at)->hashNext;
    *at = face->hashNext;
    face->hashNext = nullptr;
    m_freeFaces.push_back(face);
}

// The corners of a face, read from its first use: the start vertices of its three edge uses.
void CMeshReduce::Corners(const MeshFace* face, MeshVertex* corners[3]) const {
    const MeshFaceUse* fu = face->ring;
    for (int k = 0; k < 3; ++k)
        corners[k] = fu->euPtr[k]->vuPtr[0]->vPtr;
}

void CMeshReduce::RemoveTriangle(MeshFaceUse* fu) {
    for (int k = 0; k < 3; ++k) {
        MeshEdgeUse* eu = fu->euPtr[k];
        for (int end = 0; end < 2; ++end) {
            MeshVertexUse* vu = eu->vuPtr[end];
            RingUnlink(&vu->vPtr->ring, vu);
        }
        MeshEdge* edge = eu->edge;
        RingUnlink(&edge->euPtr, eu);
        if (!edge->euPtr)
            RetireEdge(edge);
    }
    MeshFace* face = fu->face;
    RingUnlink(&face->ring, fu);
    fu->face = nullptr;
    if (!face->ring)
        RetireFace(face);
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
    m_stride = GrFvfGetVertexSize(format);
    ASSERT_MSG(m_stride >= 3 * sizeof(float), "vertexSize >= sizeof(Coord3f)");
    m_hasTex = (format & GR_FVF_TEXCOORDS(1)) != 0;
    m_texOffset = m_hasTex ? GrFvfGetVertexSize(format & 0xFF) : 0;
    m_vertexData = static_cast<const uint8_t*>(vertices);
    m_indexCount = indexCount;
    uint32_t triangles = indexCount / 3;

    // Every array is reserved for its maximum before the first record is taken: records are
    // found by pointer and must never move. A live edge holds at least one of the indexCount
    // edge uses and a live face one of the face uses, and retired records are taken again
    // before new ones, so these counts are never passed.
    m_edges.assign(indexCount, MeshEdge{});
    m_faces.assign(triangles, MeshFace{});
    m_edgeUses.assign(indexCount, MeshEdgeUse{});
    m_faceUses.assign(triangles, MeshFaceUse{});
    m_vertexUses.assign(size_t(indexCount) * 2, MeshVertexUse{});
    m_freeEdges.reserve(m_edges.size());
    m_freeFaces.reserve(m_faces.size());
    m_heap.reserve(m_edges.size());
    uint32_t bits = 4;
    while ((1u << bits) < indexCount && bits < 20)
        ++bits;
    m_bucketShift = 64 - bits;
    m_edgeBuckets.assign(size_t(1) << bits, nullptr);
    m_faceBuckets.assign(size_t(1) << bits, nullptr);

    m_vertices.assign(vertexCount, MeshVertex{});
    for (uint32_t i = 0; i < vertexCount; ++i) {
        MeshVertex& v = m_vertices[i];
        v.index = i;
        const uint8_t* at = m_vertexData + size_t(m_stride) * i;
        std::memcpy(&v.position, at, sizeof(v.position));
        if (m_hasTex) {
            std::memcpy(&v.u, at + m_texOffset, sizeof(float));
            std::memcpy(&v.v, at + m_texOffset + sizeof(float), sizeof(float));
        }
    }

    const TArray<uint16_t>& runs = adjacency->m_sharedGroups;
    m_groupMembers.assign(runs.begin(), runs.end());
    for (size_t at = 0; at < m_groupMembers.size();) {
        uint32_t count = m_groupMembers[at];
        ASSERT_MSG(at + 1 + count <= m_groupMembers.size(), "run inside m_sharedGroups");
        m_groups.push_back({count, &m_groupMembers[at + 1]});
        at += 1 + count;
    }
    for (MeshSharedGroup& group : m_groups) {
        for (uint32_t i = 0; i < group.count; ++i) {
            ASSERT_MSG(group.members[i] < vertexCount, "member < vertexCount");
            MeshVertex* v0 = &m_vertices[group.members[i]];
            ASSERT_MSG(v0->shared == nullptr, "v0->shared == NULL");
            v0->shared = &group;
        }
    }

    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t c[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        ASSERT_MSG(c[0] < vertexCount && c[1] < vertexCount && c[2] < vertexCount, "index < vertexCount");
        MeshFaceUse* fu = &m_faceUses[t];
        // A triangle that repeats a vertex covers nothing: it takes no part and is not written.
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            continue;
        for (uint32_t k = 0; k < 3; ++k) {
            MeshEdge* edge = FindOrCreateEdge(c[k], c[(k + 1) % 3]);
            if (adjacency->m_sharedAdj[3 * t + k] == -1)
                edge->flags |= EDGE_BORDER;
            if (adjacency->m_indexAdj[3 * t + k] != adjacency->m_sharedAdj[3 * t + k])
                edge->flags |= EDGE_SEAM;
            MeshEdgeUse* eu = &m_edgeUses[3 * t + k];
            eu->edge = edge;
            eu->fuPtr = fu;
            fu->euPtr[k] = eu;
        }
        MeshFace* face = FindOrCreateFace(c[0], c[1], c[2]);

        const Vec3& p0 = m_vertices[c[0]].position;
        const Vec3& p1 = m_vertices[c[1]].position;
        const Vec3& p2 = m_vertices[c[2]].position;
        float area = ExactLength(Cross(Sub(p1, p0), Sub(p2, p0))) * 0.5f;
        // A triangle of no area has no plane and adds nothing.
        if (area > 0) {
            GrPlane plane = GrPlaneFromPoints(p0, p1, p2);
            MeshQuadric q = QuadricOfPlane(plane.x, plane.y, plane.z, plane.d, area);
            for (uint32_t k = 0; k < 3; ++k)
                QuadricAdd(&m_vertices[c[k]].quadric, q);
        }

        for (uint32_t k = 0; k < 3; ++k) {
            MeshEdgeUse* eu = fu->euPtr[k];
            for (uint32_t end = 0; end < 2; ++end) {
                MeshVertexUse* vu = &m_vertexUses[2 * (3 * t + k) + end];
                MeshVertex* v = &m_vertices[c[(k + end) % 3]];
                vu->vPtr = v;
                vu->euPtr = eu;
                RingLink(&v->ring, vu);
                eu->vuPtr[end] = vu;
            }
            RingLink(&eu->edge->euPtr, eu);
        }
        fu->face = face;
        RingLink(&face->ring, fu);
    }

    if (m_hasTex) {
        for (MeshVertex& v : m_vertices) {
            float w = v.quadric.weight;
            v.uvQuadric = {w, w * v.u, w * v.v, w * (v.u * v.u + v.v * v.v)};
        }
    }

    // Borders and seams hold their line: a plane through the side, upright on the triangle,
    // weighted by the triangle's area and scaled up.
    for (uint32_t e = 0; e < m_edgesUsed; ++e) {
        MeshEdge* edge = &m_edges[e];
        if (!edge->euPtr || !(edge->flags & (EDGE_BORDER | EDGE_SEAM)))
            continue;
        MeshVertex* p = edge->euPtr->vuPtr[0]->vPtr;
        MeshVertex* q = edge->euPtr->vuPtr[1]->vPtr;
        float scale = 0;
        if (edge->flags & EDGE_BORDER)
            scale += borderWeight;
        if (edge->flags & EDGE_SEAM)
            scale += seamWeight;
        MeshEdgeUse* eu = edge->euPtr;
        do {
            MeshVertex* corner[3];
            Corners(eu->fuPtr->face, corner);
            Vec3 n = Cross(Sub(corner[1]->position, corner[0]->position),
                           Sub(corner[2]->position, corner[0]->position));
            float area = ExactLength(n) * 0.5f;
            float lengthSq = Dot(n, n);
            if (lengthSq > 0 && lengthSq < INF) {
                float k = MathRsqrtFast(lengthSq);
                n = {n.x * k, n.y * k, n.z * k};
                Vec3 m;
                MathNormalizeCopy3(&m, Cross(n, Sub(q->position, p->position)));
                MeshQuadric c = QuadricOfPlane(m.x, m.y, m.z, -Dot(m, p->position), area);
                for (int i = 0; i < 10; ++i)
                    c.m[i] *= scale;
                QuadricAdd(&p->quadric, c);
                QuadricAdd(&q->quadric, c);
            }
            eu = eu->next;
        } while (eu != edge->euPtr);
    }

    // Welded copies carry identical quadrics, so twins across a seam cost alike.
    for (const MeshSharedGroup& group : m_groups) {
        MeshQuadric q{};
        MeshUvQuadric uv{};
        for (uint32_t i = 0; i < group.count; ++i) {
            QuadricAdd(&q, m_vertices[group.members[i]].quadric);
            UvQuadricAdd(&uv, m_vertices[group.members[i]].uvQuadric);
        }
        for (uint32_t i = 0; i < group.count; ++i) {
            m_vertices[group.members[i]].quadric = q;
            m_vertices[group.members[i]].uvQuadric = uv;
        }
    }
}

void CMeshReduce::Lock(uint32_t lockCount, const uint16_t* locks) {
    for (uint32_t i = 0; i < lockCount; ++i) {
        ASSERT_MSG(locks[i] < m_vertices.size(), "lock < vertexCount");
        m_vertices[locks[i]].locked = 1;
    }
}

float PositionError(const MeshQuadric& q, float weight, const Vec3& x) {
    if (!(weight > 0))
        return 0;
    float s = q.m[0] * x.x * x.x + 2 * q.m[1] * x.x * x.y + 2 * q.m[2] * x.x * x.z + 2 * q.m[3] * x.x +
              q.m[4] * x.y * x.y + 2 * q.m[5] * x.y * x.z + 2 * q.m[6] * x.y + q.m[7] * x.z * x.z +
              2 * q.m[8] * x.z + q.m[9];
    return SqrtOrZero(std::fabs(s) / weight);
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

void CMeshReduce::CostEdge(MeshEdge* edge) {
    MeshVertex* p = edge->euPtr->vuPtr[0]->vPtr;
    MeshVertex* q = edge->euPtr->vuPtr[1]->vPtr;
    MeshQuadric sum = p->quadric;
    QuadricAdd(&sum, q->quadric);
    float weight = sum.weight;
    MeshUvQuadric uv{};
    if (m_hasTex) {
        uv = p->uvQuadric;
        UvQuadricAdd(&uv, q->uvQuadric);
    }
    float w = m_hasTex ? uv.w : 0;
    float texQ = m_hasTex ? TextureError(uv, q->u, q->v) : 0;
    float texP = m_hasTex ? TextureError(uv, p->u, p->v) : 0;
    float costP = Blend(texQ, w, p->locked ? INF : PositionError(sum, weight, q->position) * weight, weight);
    float costQ = Blend(texP, w, q->locked ? INF : PositionError(sum, weight, p->position) * weight, weight);

    float priority;
    MeshVertex* removed;
    MeshVertex* kept;
    if (costQ > costP) {
        priority = costP;
        removed = p;
        kept = q;
    } else {
        priority = costQ;
        removed = q;
        kept = p;
    }
    edge->collapseVertex = removed;

    bool folds = !CheckFold(removed, kept);
    if (!folds && removed->shared) {
        for (uint32_t i = 0; i < removed->shared->count && !folds; ++i) {
            MeshVertex* g = &m_vertices[removed->shared->members[i]];
            if (g != removed && !CheckFold(g, kept))
                folds = true;
        }
    }
    if (folds)
        priority *= 4;
    SetPriority(edge, priority);
}

void CMeshReduce::SetPriority(MeshEdge* edge, float priority) {
    if (edge->priority == priority)
        return;
    edge->priority = priority;
    if (edge->heapPos >= 0) {
        HeapRemove(edge);
        HeapPush(edge);
    }
}

float CMeshReduce::TextureArea(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) const {
    if (!m_hasTex)
        return 0;
    float du = c->u - a->u, dv = c->v - a->v;
    float baseSq = du * du + dv * dv;
    if (!(baseSq > 0) || baseSq == INF)
        return 0;
    float base = MathSqrt(baseSq);
    float k = MathRsqrtFast(baseSq);
    float nu = dv * k, nv = -du * k;
    float h = (nu * b->u + nv * b->v) - (nu * a->u + nv * a->v);
    return std::fabs(h * base * 0.5f);
}

bool CMeshReduce::CheckFold(MeshVertex* v, MeshVertex* t) {
    float oldLength = 0, oldArea = 0, newArea = 0;
    if (!v->ring)
        return true;
    uint32_t stamp = ++m_visit;
    MeshVertexUse* vu = v->ring;
    do {
        MeshFace* face = vu->euPtr->fuPtr->face;
        if (face && face->visit != stamp) {
            face->visit = stamp;
            MeshVertex* c[3];
            Corners(face, c);
            Vec3 nOld = Cross(Sub(c[1]->position, c[0]->position), Sub(c[2]->position, c[0]->position));
            oldLength += SqrtOrZero(Dot(nOld, nOld));
            oldArea += TextureArea(c[0], c[1], c[2]);
            for (int k = 0; k < 3; ++k)
                if (c[k] == v)
                    c[k] = t;
            if (c[0] != c[1] && c[1] != c[2] && c[2] != c[0]) {
                Vec3 nNew = Cross(Sub(c[1]->position, c[0]->position), Sub(c[2]->position, c[0]->position));
                float newLength = SqrtOrZero(Dot(nNew, nNew));
                if (newLength < 0.001f && oldLength >= 0.001f)
                    return false;
                if (!(Dot(nOld, nNew) >= 0.001f))
                    return false;
                newArea += TextureArea(c[0], c[1], c[2]);
            }
        }
        vu = vu->next;
    } while (vu != v->ring);
    return oldArea * 0.6f <= newArea;
}

// The queue: a min-heap on the float priority in an array, parent of i at (i - 1) / 2.
void CMeshReduce::HeapPush(MeshEdge* edge) {
    uint32_t pos = uint32_t(m_heap.size());
    m_heap.push_back(edge);
    edge->heapPos = int32_t(pos);
    HeapRise(pos);
}

bool CMeshReduce::HeapRise(uint32_t pos) {
    MeshEdge* edge = m_heap[pos];
    bool moved = false;
    while (pos > 0) {
        uint32_t parent = (pos - 1) / 2;
        if (!(edge->priority < m_heap[parent]->priority))
            break;
        HeapPlace(pos, m_heap[parent]);
        pos = parent;
        moved = true;
    }
    HeapPlace(pos, edge);
    return moved;
}

void CMeshReduce::HeapSink(uint32_t pos) {
    MeshEdge* edge = m_heap[pos];
    uint32_t count = uint32_t(m_heap.size());
    for (;;) {
        uint32_t left = 2 * pos + 1;
        if (left >= count)
            break;
        uint32_t child = left;
        if (left + 1 < count && m_heap[left + 1]->priority < m_heap[left]->priority)
            child = left + 1;
        if (m_heap[child]->priority > edge->priority)
            break;
        HeapPlace(pos, m_heap[child]);
        pos = child;
    }
    HeapPlace(pos, edge);
}

void CMeshReduce::HeapRemove(MeshEdge* edge) {
    uint32_t pos = uint32_t(edge->heapPos);
    edge->heapPos = -1;
    MeshEdge* last = m_heap.back();
    m_heap.pop_back();
    if (last == edge)
        return;
    HeapPlace(pos, last);
    if (pos > 0 && m_heap[(pos - 1) / 2]->priority > last->priority)
        HeapRise(pos);
    else
        HeapSink(pos);
}

MeshEdge* CMeshReduce::HeapPop() {
    MeshEdge* top = m_heap[0];
    HeapRemove(top);
    return top;
}

struct CollapsePair {
    uint16_t removed;
    uint16_t kept;
};

// Checks the twins of an edge and collapses them all. Returns false when the edge went back
// into the queue instead (a costlier twin, or a locked vertex on the removed side).
bool CMeshReduce::TryCollapse(MeshEdge* edge) {
    MeshVertex* p = edge->euPtr->vuPtr[0]->vPtr;
    MeshVertex* q = edge->euPtr->vuPtr[1]->vPtr;
    MeshVertex* v = edge->collapseVertex;
    MeshVertex* o = v == p ? q : p;
    bool removeFirst = v == p;

    CollapsePair pairs[64];
    MeshEdge* pairEdges[64];
    uint32_t pairCount = 0;
    std::vector<CollapsePair> bigPairs;
    std::vector<MeshEdge*> bigEdges;
    auto addPair = [&](MeshEdge* e, MeshVertex* r, MeshVertex* k) {
        CollapsePair pair{uint16_t(r->index), uint16_t(k->index)};
        if (pairCount < 64) {
            pairs[pairCount] = pair;
            pairEdges[pairCount] = e;
        } else {
            bigPairs.push_back(pair);
            bigEdges.push_back(e);
        }
        ++pairCount;
    };
    if (!p->shared && !q->shared) {
        addPair(edge, v, o);
    } else {
        uint32_t pCount = p->shared ? p->shared->count : 1;
        uint32_t qCount = q->shared ? q->shared->count : 1;
        for (uint32_t a = 0; a < pCount; ++a) {
            MeshVertex* i = p->shared ? &m_vertices[p->shared->members[a]] : p;
            for (uint32_t b = 0; b < qCount; ++b) {
                MeshVertex* j = q->shared ? &m_vertices[q->shared->members[b]] : q;
                MeshEdge* twin = FindEdge(i->index, j->index);
                if (!twin || i == j)
                    continue;
                // Copies welded to one position can share an edge; it is one pair, not two.
                bool seen = false;
                for (uint32_t n = 0; n < pairCount && !seen; ++n)
                    seen = (n < 64 ? pairEdges[n] : bigEdges[n - 64]) == twin;
                if (seen)
                    continue;
                twin->collapseVertex = removeFirst ? i : j;
                addPair(twin, removeFirst ? i : j, removeFirst ? j : i);
            }
        }
    }
    auto pairAt = [&](uint32_t n) { return n < 64 ? pairs[n] : bigPairs[n - 64]; };
    auto edgeAt = [&](uint32_t n) { return n < 64 ? pairEdges[n] : bigEdges[n - 64]; };

    // The collapse waits until it is the costliest of its twins.
    for (uint32_t n = 0; n < pairCount; ++n) {
        MeshEdge* twin = edgeAt(n);
        if (twin->priority > edge->priority) {
            edge->priority = twin->priority;
            HeapPush(edge);
            return false;
        }
    }
    // Welded copies may be locked differently: a locked vertex never disappears, so such an edge
    // is never collapsed.
    bool locked = v->locked != 0;
    for (uint32_t n = 0; n < pairCount && !locked; ++n)
        locked = m_vertices[pairAt(n).removed].locked != 0;
    if (v->shared) {
        for (uint32_t i = 0; i < v->shared->count && !locked; ++i)
            locked = m_vertices[v->shared->members[i]].locked != 0;
    }
    if (locked) {
        edge->priority = INF;
        HeapPush(edge);
        return false;
    }

    for (uint32_t n = 0; n < pairCount; ++n) {
        CollapsePair pair = pairAt(n);
        MeshEdge* twin = FindEdge(pair.removed, pair.kept);
        while (twin && twin->euPtr)
            RemoveTriangle(twin->euPtr->fuPtr);
        MoveVertex(&m_vertices[pair.removed], &m_vertices[pair.kept]);
    }
    if (v->shared) {
        for (uint32_t i = 0; i < v->shared->count; ++i) {
            MeshVertex* g = &m_vertices[v->shared->members[i]];
            MeshVertex* target = o;
            if (o->shared) {
                float best = (g->u - o->u) * (g->u - o->u) + (g->v - o->v) * (g->v - o->v);
                for (uint32_t j = 0; j < o->shared->count; ++j) {
                    MeshVertex* h = &m_vertices[o->shared->members[j]];
                    float d = (g->u - h->u) * (g->u - h->u) + (g->v - h->v) * (g->v - h->v);
                    if (m_hasTex && d < best) {
                        best = d;
                        target = h;
                    }
                }
            }
            MoveVertex(g, target);
        }
    }
    return true;
}

void CMeshReduce::MoveVertex(MeshVertex* v, MeshVertex* t) {
    if (v == t)
        return;
    m_moving.clear();
    if (v->ring) {
        MeshVertexUse* vu = v->ring;
        do {
            m_moving.push_back(vu);
            vu = vu->next;
        } while (vu != v->ring);
    }
    for (MeshVertexUse* vu : m_moving) {
        RingUnlink(&v->ring, vu);
        RingLink(&t->ring, vu);
        vu->vPtr = t;
    }
    m_folded.clear();
    for (MeshVertexUse* vu : m_moving) {
        MeshEdgeUse* eu = vu->euPtr;
        MeshFaceUse* fu = eu->fuPtr;
        if (!fu->face)
            continue;
        MeshEdge* edge = FindOrCreateEdge(eu->vuPtr[0]->vPtr->index, eu->vuPtr[1]->vPtr->index);
        if (edge != eu->edge) {
            MeshEdge* old = eu->edge;
            RingUnlink(&old->euPtr, eu);
            if (!old->euPtr)
                RetireEdge(old);
            eu->edge = edge;
            RingLink(&edge->euPtr, eu);
        }
        MeshVertex* c[3] = {fu->euPtr[0]->vuPtr[0]->vPtr, fu->euPtr[1]->vuPtr[0]->vPtr, fu->euPtr[2]->vuPtr[0]->vPtr};
        MeshFace* face = FindOrCreateFace(c[0]->index, c[1]->index, c[2]->index);
        if (face != fu->face) {
            MeshFace* old = fu->face;
            RingUnlink(&old->ring, fu);
            if (!old->ring)
                RetireFace(old);
            fu->face = face;
            RingLink(&face->ring, fu);
        }
        // Only a twin moved onto a copy that shares its triangle gets here; such a triangle
        // covers nothing and goes.
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            m_folded.push_back(fu);
    }
    for (MeshFaceUse* fu : m_folded)
        if (fu->face)
            RemoveTriangle(fu);

    QuadricAdd(&t->quadric, v->quadric);
    UvQuadricAdd(&t->uvQuadric, v->uvQuadric);

    if (!t->ring)
        return;
    uint32_t stamp = ++m_visit;
    m_recost.clear();
    MeshVertexUse* vu = t->ring;
    do {
        MeshEdge* edge = vu->euPtr->edge;
        if (edge->visit != stamp) {
            edge->visit = stamp;
            m_recost.push_back(edge);
        }
        vu = vu->next;
    } while (vu != t->ring);
    for (MeshEdge* edge : m_recost) {
        CostEdge(edge);
        if (edge->heapPos < 0)
            HeapPush(edge);
    }
}

void CMeshReduce::RunByError(float maxError) {
    for (uint32_t e = 0; e < m_edgesUsed; ++e) {
        MeshEdge* edge = &m_edges[e];
        if (!edge->euPtr)
            continue;
        CostEdge(edge);
        if (edge->heapPos < 0)
            HeapPush(edge);
    }
    while (!m_heap.empty()) {
        if (!(m_heap[0]->priority < maxError))
            break;
        MeshEdge* top = HeapPop();
        if (top->priority == INF)
            break;
        TryCollapse(top);
    }
}

void CMeshReduce::RunToFaceCount(uint32_t targetFaces) {
    uint32_t triangles = m_indexCount / 3;
    ASSERT_MSG(targetFaces <= triangles, "targetFaces <= indexCount / 3");
    uint32_t budget = (triangles - targetFaces) / 2;
    for (uint32_t e = 0; e < m_edgesUsed; ++e) {
        MeshEdge* edge = &m_edges[e];
        if (!edge->euPtr)
            continue;
        CostEdge(edge);
        if (edge->heapPos < 0)
            HeapPush(edge);
    }
    while (!m_heap.empty() && budget) {
        --budget;
        MeshEdge* top = HeapPop();
        if (top->priority == INF)
            break;
        if (!TryCollapse(top))
            ++budget;
    }
}

void CMeshReduce::Write(TArray<uint16_t>* out) const {
    for (const MeshFaceUse& fu : m_faceUses) {
        if (!fu.face)
            continue;
        for (int k = 0; k < 3; ++k)
            out->Add(uint16_t(fu.euPtr[k]->vuPtr[0]->vPtr->index));
    }
}

}  // namespace

void MeshReduceByError(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                       const MeshReduceAdjacency* adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* out) {
    CMeshReduce reducer;
    reducer.Build(format, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight);
    reducer.Lock(lockCount, locks);
    reducer.RunByError(maxError);
    reducer.Write(out);
}

void MeshReduceToFaceCount(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                           const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                           const MeshReduceAdjacency* adjacency, uint32_t targetFaces, float borderWeight,
                           float seamWeight, TArray<uint16_t>* out) {
    CMeshReduce reducer;
    reducer.Build(format, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight);
    reducer.Lock(lockCount, locks);
    reducer.RunToFaceCount(targetFaces);
    reducer.Write(out);
}
