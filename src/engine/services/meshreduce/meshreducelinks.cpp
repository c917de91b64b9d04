// Implements meshreduceint.h: the links between the reducer's records, that is the edges found
// and made by their ends, each edge's list of uses, the faces that triangles over the same vertices
// share, and the triangles removed.
#include "engine/services/meshreduce/meshreduceint.h"

namespace {

// The key of the edge between two vertices of a 16-bit mesh, the same both ways.
uint32_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (a << 16 | b) : (b << 16 | a);
}

}  // namespace

// A live edge has a use on a side of a triangle at each of its ends, so it is found among the
// triangles around the end with fewer corners, which a collapse has mostly loaded already. A side
// whose corners have moved but whose edge has not yet followed still names the edge of its old
// corners: only a side whose edge carries the key of a and b is taken.
uint32_t CMeshReduce::FindEdge(uint32_t a, uint32_t b) const {
    uint32_t key = EdgeKey(a, b);
    if (m_corners.Count(b) < m_corners.Count(a))
        std::swap(a, b);
    uint32_t found = MESH_NONE;
    VisitNeighbours(a, [&](uint32_t neighbour, uint32_t edge) {
        if (neighbour != b || m_edges[edge].key != key)
            return false;
        found = edge;
        return true;
    });
    return found;
}

uint32_t CMeshReduce::FindOrCreateEdge(uint32_t a, uint32_t b) {
    uint32_t found = FindEdge(a, b);
    return found != MESH_NONE ? found : CreateEdge(a, b);
}

uint32_t CMeshReduce::CreateEdge(uint32_t a, uint32_t b) {
    // A retired record, the last retired first, else a new one at the end.
    uint32_t edge;
    if (m_freeEdges.empty()) {
        edge = uint32_t(m_edges.size());
        m_edges.emplace_back();
    } else {
        edge = m_freeEdges.back();
        m_freeEdges.pop_back();
    }
    m_edges[edge] = MeshEdge{EdgeKey(a, b), MESH_NONE, 0, 0, 0};
    // The queue's places follow the edge records: a new record gets its place, a reused one keeps it.
    m_heapPos.resize(m_edges.size());
    m_heapPos[edge] = -1;
    return edge;
}

// A live triangle over the same three vertices as `faceUse`, found among the others on `edge`,
// one of its sides, whose far corner is `apex`; MESH_NONE when it is the only one. Every triangle
// of a face has a side on each of the face's edges, and a triangle whose corners have moved but
// whose face has not yet followed is not on an edge of its new corners, so the one found is always
// of the face `faceUse` joins. A triangle on the edge has both its ends among its corners, so it
// covers the same three vertices when the third of its corners is the apex.
uint32_t CMeshReduce::FindFaceMate(uint32_t faceUse, uint32_t edge, uint32_t apex) const {
    for (uint32_t eu = m_edges[edge].ring; eu != MESH_NONE; eu = Side(eu).next) {
        uint32_t other = TriangleOf(eu);
        const uint32_t* c = m_triangles[other].corner;
        if (other != faceUse && Face(other).live && (c[0] == apex || c[1] == apex || c[2] == apex))
            return other;
    }
    return MESH_NONE;
}

// Joins the face of `mate` at its end, or starts a face of its own when `mate` is MESH_NONE.
void CMeshReduce::JoinFace(uint32_t faceUse, uint32_t mate) {
    MeshFaceUse& added = Face(faceUse);
    added.live = 1;
    if (mate == MESH_NONE) {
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
        if (m_edges[edge].ring == MESH_NONE)
            RetireEdge(edge);
    }
    LeaveFace(faceUse);
    Face(faceUse).live = 0;
}
