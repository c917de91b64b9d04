// Implements meshreduceint.h: the reducer's build from a mesh and its adjacency, the quadrics of
// its planes, borders and seams, its locks, and the output.
#include "engine/services/meshreduce/meshreduceint.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"

namespace {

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

}  // namespace

// The edge from a to b of triangle t while the reducer is built. When the triangle `across` it
// (through the same vertices, from the adjacency) came earlier, its side from b to a holds the
// edge already: no lookup is needed for half of a closed surface's sides.
inline uint32_t CMeshReduce::BuildEdge(uint32_t t, uint32_t a, uint32_t b, int32_t across) {
    if (across >= 0 && uint32_t(across) < t && Face(across).live) {
        for (uint32_t side = UseOf(across, 0); side < UseOf(across, 3); ++side)
            if (StartOf(side) == b && EndOf(side) == a)
                return Side(side).edge;
    }
    return FindOrCreateEdge(a, b);
}

void CMeshReduce::Build(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                        const uint16_t* indices, const MeshReduceAdjacency* adjacency, float borderWeight,
                        float seamWeight) {
    ASSERT_MSG(indexCount % 3 == 0, "indexCount % 3 == 0");
    ASSERT_MSG(vertexCount && vertices, "vertexCount && vertex");
    ASSERT_MSG(indexCount && indices, "indexCount && index");
    ASSERT_MSG(adjacency && adjacency->m_indexAdj.Count() == indexCount && adjacency->m_sharedAdj.Count() == indexCount,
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
    m_triangles.Assign(triangles, MeshTriangle{{}, {}, MeshFaceUse{MESH_NONE, MESH_NONE, 0, 0}, {}});
    m_freeEdges.clear();
    m_freeEdges.reserve(indexCount);
    m_heap.clear();
    m_heap.reserve(indexCount);
    m_heapPos.clear();
    m_heapPos.reserve(indexCount);

    m_vertices.assign(vertexCount, MeshVertex{{}, MESH_NO_GROUP, 0});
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
    // A group has two members or more, so their number fits below MESH_NO_GROUP.
    for (uint32_t g = 0; g < m_groups.size(); ++g) {
        const MeshSharedGroup& group = m_groups[g];
        for (uint32_t i = 0; i < group.count; ++i) {
            ASSERT_MSG(group.members[i] < vertexCount, "member < vertexCount");
            MeshVertex& v0 = m_vertices[group.members[i]];
            ASSERT_MSG(v0.group == MESH_NO_GROUP, "v0->shared == NULL");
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
            uint32_t edge = BuildEdge(t, c[k], c[NextSide(k)], adjacency->m_indexAdj[3 * t + k]);
            if (adjacency->m_sharedAdj[3 * t + k] == -1)
                m_edges[edge].flags |= MESH_EDGE_BORDER;
            if (adjacency->m_indexAdj[3 * t + k] != adjacency->m_sharedAdj[3 * t + k])
                m_edges[edge].flags |= MESH_EDGE_SEAM;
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
                MeshQuadricAdd(&m_vertices[c[k]].quadric, q);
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
        if (m_edges[e].ring != MESH_NONE && (m_edges[e].flags & (MESH_EDGE_BORDER | MESH_EDGE_SEAM)))
            AddConstraints(e, borderWeight, seamWeight);

    // Welded copies carry identical quadrics, so twins across a seam cost alike.
    for (const MeshSharedGroup& group : m_groups) {
        MeshQuadric q{};
        MeshUvQuadric uv{};
        for (uint32_t i = 0; i < group.count; ++i) {
            MeshQuadricAdd(&q, m_vertices[group.members[i]].quadric);
            if (m_hasTex)
                MeshUvQuadricAdd(&uv, m_uvQuadrics[group.members[i]]);
        }
        for (uint32_t i = 0; i < group.count; ++i) {
            m_vertices[group.members[i]].quadric = q;
            if (m_hasTex)
                m_uvQuadrics[group.members[i]] = uv;
        }
    }
}

// The corners of a face, read from its first triangle: the start vertices of its three edge uses.
inline void CMeshReduce::Corners(uint32_t faceUse, uint32_t corners[3]) const {
    uint32_t first = FirstOfFace(faceUse);
    for (uint32_t k = 0; k < 3; ++k)
        corners[k] = m_triangles[first].corner[k];
}

// Borders and seams hold their line: a plane through the side, upright on the triangle,
// weighted by the triangle's area and scaled up.
inline void CMeshReduce::AddConstraints(uint32_t edge, float borderWeight, float seamWeight) {
    uint32_t flags = m_edges[edge].flags;
    uint32_t head = m_edges[edge].ring;
    MeshVertex& p = m_vertices[StartOf(head)];
    MeshVertex& q = m_vertices[EndOf(head)];
    Vec3 pAt = Position(StartOf(head)), qAt = Position(EndOf(head));
    float scale = 0;
    if (flags & MESH_EDGE_BORDER)
        scale += borderWeight;
    if (flags & MESH_EDGE_SEAM)
        scale += seamWeight;
    for (uint32_t eu = head; eu != MESH_NONE; eu = Side(eu).next) {
        uint32_t corner[3];
        Corners(TriangleOf(eu), corner);
        Vec3 c0 = Position(corner[0]);
        Vec3 n = Cross(Sub(Position(corner[1]), c0), Sub(Position(corner[2]), c0));
        float lengthSq = Dot(n, n);
        float area = std::sqrt(lengthSq) * 0.5f;
        if (lengthSq > 0 && lengthSq < MESH_INF) {
            float k = MathRsqrtFast(lengthSq);
            n = {n.x * k, n.y * k, n.z * k};
            Vec3 m;
            MathNormalizeCopy3(&m, Cross(n, Sub(qAt, pAt)));
            MeshQuadric c = QuadricOfPlane(m.x, m.y, m.z, -Dot(m, pAt), area);
            for (int i = 0; i < 10; ++i)
                c.m[i] *= scale;
            MeshQuadricAdd(&p.quadric, c);
            MeshQuadricAdd(&q.quadric, c);
        }
    }
}

void CMeshReduce::Lock(uint32_t lockCount, const uint16_t* locks) {
    for (uint32_t i = 0; i < lockCount; ++i) {
        ASSERT_MSG(locks[i] < m_vertices.size(), "lock < vertexCount");
        m_vertices[locks[i]].locked = 1;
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
