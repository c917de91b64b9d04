// Implements meshreduceint.h: the fold check, which holds back collapses that would turn triangles
// over or flatten them.
#include "engine/services/meshreduce/meshreduceint.h"

#include <cmath>

namespace {

// A triangle folds flat when the length of its normal falls below this.
const float FOLD_LENGTH = 0.001f;

// Whether the table root of `lengthSq` is below FOLD_LENGTH. The table is far closer than a
// factor of three to the true root, so longer normals need no root at all.
bool FoldsFlat(float lengthSq) {
    if (lengthSq >= FOLD_LENGTH * FOLD_LENGTH * 10)
        return false;
    return MeshSqrtOrZero(lengthSq) < FOLD_LENGTH;
}

}  // namespace

// Whether a traversal meets the face of `faceUse` for the first time; `first` is the triangle that
// gives the face its corners. A triangle alone in its face is met once, through its one corner
// at the vertex walked around; faces of several triangles are remembered until the next walk.
inline bool CMeshReduce::FirstVisitOfFace(uint32_t faceUse, uint32_t* first) {
    *first = faceUse;
    if (Face(faceUse).next == faceUse)
        return true;
    *first = FirstOfFace(faceUse);
    if (std::find(m_sharedFaces.begin(), m_sharedFaces.end(), *first) != m_sharedFaces.end())
        return false;
    m_sharedFaces.push_back(*first);
    return true;
}

// Read only with texture coordinates: without them every area is 0.
inline float CMeshReduce::TextureArea(uint32_t a, uint32_t b, uint32_t c) const {
    float ta[2], tb[2], tc[2];
    Uv(a, ta);
    Uv(b, tb);
    Uv(c, tc);
    float du = tc[0] - ta[0], dv = tc[1] - ta[1];
    float baseSq = du * du + dv * dv;
    if (!(baseSq > 0) || baseSq == MESH_INF)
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
            oldLength = FoldsFlat(oldNormal.w) ? oldLength + MeshSqrtOrZero(oldNormal.w) : FOLD_LENGTH;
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
