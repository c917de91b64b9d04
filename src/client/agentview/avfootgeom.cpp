// Implements avfootgeom.h.
#include "client/agentview/avfootgeom.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "engine/gr/grmatrix.h"

namespace {

// Side length of a terrain tile in world units; grid lines lie at its multiples.
const float TILE = 96.0f;
// The quad's half width and half length at scale 1.
const float HALF_WIDTH = 3.5f;
const float HALF_LENGTH = 7.0f;
// The tile diagonal runs from each tile's corner (x0, y0) to (x0 + 96, y0 + 96).
const float DIAGONAL = 0.70710677f;
// Distances within this of zero count as lying on the line, and such a vertex goes to both pieces
// without a new cut.
const float ON_PLANE = 1e-8f;

// A convex piece of the quad: a quad cut by lines keeps at most 4 + one vertex per cut, and
// within one tile triangle at most 7.
const uint32_t PIECE_VERTICES = 16;

// Holds indices into the print's own vertex list, in order around the outline. Triangulate relies
// on that order and on the piece being convex.
struct Piece {
    uint32_t count = 0;
    uint32_t vertex[PIECE_VERTICES];
    void Add(uint32_t index) {
        ASSERT_MSG(count < PIECE_VERTICES, "count < PIECE_VERTICES");
        vertex[count++] = index;
    }
};

// The sign of the expression tells front (positive) from back. The callers pass (a, b) of unit
// length, so it is a distance in world units.
struct Plane {
    float a, b, d;  // a x + b y + d; vertical planes only
};

// Cuts the print along the terrain's triangle edges so that it can follow the ground. The caller
// seeds m_pieces with the whole quad, calls Split for each line and Triangulate last; vertices go
// straight into the output.
class FootCutter {
public:
    FootCutter(FootGroundFn ground, void* context, FootBuild* out) : m_ground(ground), m_context(context), m_out(out) {}

    // The height comes from the ground callback, so corners and cut points alike rest on the
    // ground. The returned index does not yet include `base`.
    uint32_t AddVertex(float x, float y, float u, float v) {
        m_out->vertices.Add({x, y, m_ground(x, y, m_context), u, v});
        return m_out->vertices.Count() - 1;
    }

    // Splits every piece that existed before this plane; a split piece keeps its front part in
    // place and appends its back part.
    void Split(const Plane& plane) {
        // Fixed before the loop because back pieces are appended during it; they already lie on
        // one side of this plane.
        uint32_t existing = m_pieces.Count();
        for (uint32_t i = 0; i < existing; ++i) {
            Piece back;
            Piece front;
            if (SplitPiece(m_pieces[i], plane, &front, &back)) {
                m_pieces[i] = front;
                m_pieces.Add(back);
            }
        }
    }

    void Triangulate(uint32_t base) {
        for (const Piece& piece : m_pieces) {
            // A fan from the first vertex: a piece of five gives three triangles. Indices are
            // narrowed to 16 bits, so `base` plus the vertex count must not exceed 65536.
            for (uint32_t i = 1; i + 1 < piece.count; ++i) {
                m_out->indices.Add(uint16_t(base + piece.vertex[0]));
                m_out->indices.Add(uint16_t(base + piece.vertex[i]));
                m_out->indices.Add(uint16_t(base + piece.vertex[i + 1]));
            }
        }
    }

    TArray<Piece> m_pieces;

private:
    float Distance(uint32_t index, const Plane& plane) const {
        const FootVertex& v = m_out->vertices[index];
        return plane.a * v.x + plane.b * v.y + plane.d;
    }

    // Returns false, with both outputs empty, unless vertices lie strictly on both sides; a piece
    // that only touches the line stays whole.
    bool SplitPiece(const Piece& piece, const Plane& plane, Piece* front, Piece* back) {
        float distance[PIECE_VERTICES];
        bool anyFront = false, anyBack = false;
        for (uint32_t i = 0; i < piece.count; ++i) {
            distance[i] = Distance(piece.vertex[i], plane);
            anyFront |= distance[i] > ON_PLANE;
            anyBack |= distance[i] < -ON_PLANE;
        }
        if (!anyFront || !anyBack)
            return false;
        for (uint32_t i = 0; i < piece.count; ++i) {
            uint32_t next = (i + 1) % piece.count;
            float d = distance[i], dn = distance[next];
            bool inFront = d > ON_PLANE, behind = d < -ON_PLANE;
            if (inFront)
                front->Add(piece.vertex[i]);
            else if (behind)
                back->Add(piece.vertex[i]);
            else {
                front->Add(piece.vertex[i]);
                back->Add(piece.vertex[i]);
            }
            bool crosses = (inFront && dn < -ON_PLANE) || (behind && dn > ON_PLANE);
            if (!crosses)
                continue;
            // The two distances have opposite signs, so the divisor is never zero. With d = 3 and
            // dn = -1, t is 0.75, three quarters of the way to the next vertex.
            float t = d / (d - dn);
            // Copies: adding a vertex may move the array.
            FootVertex a = m_out->vertices[piece.vertex[i]];
            FootVertex b = m_out->vertices[piece.vertex[next]];
            uint32_t cut = AddVertex(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.u + t * (b.u - a.u),
                                     a.v + t * (b.v - a.v));
            // Added between the edge's two ends, which keeps both outlines in order.
            front->Add(cut);
            back->Add(cut);
        }
        return true;
    }

    FootGroundFn m_ground;
    void* m_context;
    FootBuild* m_out;
};

}  // namespace

// Lays a flat quad around `p`, cuts it where it crosses tile borders and diagonals, and replaces
// the contents of `out`. `forward` should be a unit vector perpendicular to `normal`, or the
// print's size changes.
void FootprintBuild(const Vec3& p, const Vec3& forward, const Vec3& normal, float size, uint32_t kind, uint32_t row,
                    uint32_t base, FootGroundFn ground, void* context, FootBuild* out) {
    out->vertices.SetCount(0);
    out->indices.SetCount(0);
    Vec3 side = GrVec3Scale(GrVec3Cross(normal, forward), HALF_WIDTH * size);
    Vec3 fwd = GrVec3Scale(forward, HALF_LENGTH * size);
    // The kind picks the half of the texture, and a random bit one of its two quarter-wide images.
    float ua = kind < 2 ? 0.5f : 0.0f;
    if (RandomGet() & 1)
        ua += 0.25f;
    float ub = ua + 0.25f;
    bool mirrored = (kind & 1) != 0;
    if (mirrored)
        std::swap(ua, ub);
    // Points the way u grows across the quad, hence the flip for mirrored prints; `back` likewise
    // points the way v grows.
    out->side = mirrored ? GrVec3Scale(side, -1) : side;
    out->back = GrVec3Scale(fwd, -1);
    float va = row == 1 ? 0.5f : 0.0f;
    float vb = row == 1 ? 1.0f : 0.5f;

    FootCutter cutter(ground, context, out);
    Piece quad;
    // The corners go round the outline, as Piece needs, starting at the front edge.
    quad.Add(cutter.AddVertex(p.x - side.x + fwd.x, p.y - side.y + fwd.y, ua, va));
    quad.Add(cutter.AddVertex(p.x + side.x + fwd.x, p.y + side.y + fwd.y, ub, va));
    quad.Add(cutter.AddVertex(p.x + side.x - fwd.x, p.y + side.y - fwd.y, ub, vb));
    quad.Add(cutter.AddVertex(p.x - side.x - fwd.x, p.y - side.y - fwd.y, ua, vb));
    cutter.m_pieces.Add(quad);

    float minX = out->vertices[0].x, maxX = minX, minY = out->vertices[0].y, maxY = minY;
    for (const FootVertex& v : out->vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    int32_t tx0 = int32_t(std::floor(minX / TILE)), tx1 = int32_t(std::ceil(maxX / TILE));
    int32_t ty0 = int32_t(std::floor(minY / TILE)), ty1 = int32_t(std::ceil(maxY / TILE));
    // The line through tile corner (k, ty0). It continues as the diagonal of the tiles it meets
    // further up, so one plane serves them all.
    auto diagonal = [ty0](int32_t k) { return Plane{-DIAGONAL, DIAGONAL, DIAGONAL * (k * TILE) - DIAGONAL * (ty0 * TILE)}; };
    if (tx1 - tx0 <= 1 && ty1 - ty0 <= 1) {
        cutter.Split(diagonal(tx0));
    } else {
        for (int32_t i = tx0; i <= tx1; ++i)
            cutter.Split({1, 0, -i * TILE});
        for (int32_t j = ty0; j <= ty1; ++j)
            cutter.Split({0, 1, -j * TILE});
        int32_t span = (tx1 - tx0) + (ty1 - ty0);
        // For tiles 5 to 7 by 4 to 5, k runs from 4 to 6: 5 and 6 are the two tiles' diagonals,
        // while 4 only touches the corner (480, 480) and cuts nothing.
        for (int32_t k = tx0 - (ty1 - ty0); k < tx0 - (ty1 - ty0) + span; ++k)
            cutter.Split(diagonal(k));
    }
    cutter.Triangulate(base);
}
