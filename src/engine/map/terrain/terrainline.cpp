// Segment hits and coordinate queries of terrainquery.h.
#include "engine/map/terrain/terrainquery.h"

#include "base/rtl/assertion.h"
#include "engine/services/gridwalker.h"

#include <algorithm>
#include <cmath>

namespace {

// Finds where a segment first meets the ground or the water, and turns world points and rectangles
// into vertex indices. A segment query walks the chunks under the segment, rejects each by its
// bounding box, walks the tiles of those left and tests the two triangles of each tile. Hits are
// passed back as t, the fraction of the way from a to b, which only TerrainIntersectLine turns
// into a distance. Columns count from worldRect.x0 and rows count down from worldRect.y1, so every
// conversion flips y.
const float MAX_LINE_RANGE = 40000.0f;

// A point p lies on the plane when Dot(n, p) + d is 0; otherwise that sum is its signed distance,
// positive on the side n points to.
struct Plane {
    Vec3 n;
    float d;
};

// t is measured between a and b; u serves only to tell which way the segment runs against a
// normal.
struct Segment {
    Vec3 a, b, u;   // u: unit direction
};

// The plane through the triangle, its normal facing up (-z) for the terrain's winding.
Plane TrianglePlane(const Vec3& a, const Vec3& b, const Vec3& c) {
    // The cross product of the edges leaving b. For a flat tile of side 1 with a at the top left,
    // b at the top right and c at the bottom left, cb is (-1, -1, 0), ab is (-1, 0, 0) and n comes
    // out as (0, 0, -1).
    const Vec3 cb{c.x - b.x, c.y - b.y, c.z - b.z}, ab{a.x - b.x, a.y - b.y, a.z - b.z};
    Vec3 n{cb.y * ab.z - cb.z * ab.y, cb.z * ab.x - cb.x * ab.z, cb.x * ab.y - cb.y * ab.x};
    MathNormalize3(&n);
    return {n, -(n.x * a.x + n.y * a.y + n.z * a.z)};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Only a surface facing the segment stops it: one rising from below passes.
bool PlaneHit(const Plane& plane, const Segment& s, float* t) {
    if (Dot(plane.n, s.u) > 0)
        return false;
    const float ea = Dot(plane.n, s.a) + plane.d, eb = Dot(plane.n, s.b) + plane.d;
    // An end exactly on the plane still counts as a hit. With distances 3 and -1, t is 3 / 4. Past
    // this test ea == eb can only mean that both are 0, and t is then 0 instead of 0 / 0.
    if ((ea > 0 && eb > 0) || (ea < 0 && eb < 0))
        return false;
    *t = ea == eb ? 0 : ea / (ea - eb);
    return *t >= 0;
}

Vec3 At(const Segment& s, float t) {
    return {s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y), s.a.z + t * (s.b.z - s.a.z)};
}

// The tile is split along the diagonal from v10 to v01. PlaneHit writes t before the point is
// checked against the triangle, so t means something only when this returns true.
bool TileHit(const Terrain* terrain, uint32_t c, uint32_t r, const Segment& s, float* t) {
    const MapRect& w = terrain->worldRect;
    const float left = w.x0 + XY_DIST * float(c), right = left + XY_DIST;
    const float top = w.y1 - XY_DIST * float(r), bottom = top - XY_DIST;
    const TerrainMapMgr* map = &terrain->mapMgr;
    const Vec3 v00{left, top, TerrainMapHeight(map, c, r)}, v10{right, top, TerrainMapHeight(map, c + 1, r)};
    const Vec3 v01{left, bottom, TerrainMapHeight(map, c, r + 1)}, v11{right, bottom, TerrainMapHeight(map, c + 1, r + 1)};
    if (PlaneHit(TrianglePlane(v00, v10, v01), s, t)) {
        const Vec3 p = At(s, *t);
        // The upper left half. Staying on this side of the diagonal also keeps the point within
        // right and bottom, so those edges need no test of their own. Both halves include the
        // diagonal, which leaves no gap between them.
        if (p.x >= left && p.y <= top && top - p.y <= right - p.x)
            return true;
    }
    if (PlaneHit(TrianglePlane(v10, v11, v01), s, t)) {
        const Vec3 p = At(s, *t);
        if (p.x <= right && p.y >= bottom && p.y - bottom <= p.x - left)
            return true;
    }
    return false;
}

// a0 and a1 may come in either order, but b0 must not exceed b1. Ranges that only touch overlap.
bool Overlaps(float a0, float a1, float b0, float b1) {
    return std::min(a0, a1) <= b1 && std::max(a0, a1) >= b0;
}

bool ChunkHit(const Terrain* terrain, uint32_t cx, uint32_t cy, const Segment& s, float* t) {
    float box[6];
    TerrainGetChunkBounds(&terrain->mapMgr, &terrain->worldRect.x0, cx, cy, box);
    // The z test relies on blockBounds matching the current heights: if heights change without
    // HeightGridComputeBounds, a chunk can be rejected although the segment meets it.
    if (!Overlaps(s.a.x, s.b.x, box[0], box[2]) || !Overlaps(s.a.y, s.b.y, box[1], box[3]) ||
        !Overlaps(s.a.z, s.b.z, box[4], box[5]))
        return false;
    CGridWalker tiles;
    GridWalkerInit(&tiles, {box[0], box[1], box[2], box[3]}, CHUNK_SIZE, CHUNK_SIZE);
    if (!GridWalkerStartRay(&tiles, {s.a.x, s.a.y}, {s.b.x, s.b.y}))
        return false;
    do {
        // The walker's cells are local to the chunk, while TileHit wants tiles of the whole
        // terrain: with 32 tiles a chunk, cell 5 of chunk 2 is tile 69.
        if (TileHit(terrain, cx * CHUNK_SIZE + tiles.m_cell[0], cy * CHUNK_SIZE + tiles.m_cell[1], s, t))
            return true;
    } while (GridWalkerStep(&tiles));
    return false;
}

int IntersectSegment(const Terrain* terrain, const Vec3& a, const Vec3& b, float* t) {
    Segment s{a, b, {b.x - a.x, b.y - a.y, b.z - a.z}};
    MathNormalize3(&s.u);
    const MapRect& w = terrain->worldRect;
    float tWater = 0;
    bool water = false;
    if (terrain->flags & TERRAIN_FLAG_WATER_CLAMP) {
        // The water is the plane z = 0, facing up. A segment from z = -10 down to z = 30 meets it
        // at t = 10 / 40 = 0.25, which counts only if that point lies over the terrain.
        const Plane surface{{0, 0, -1}, 0};
        if (PlaneHit(surface, s, &tWater)) {
            const Vec3 p = At(s, tWater);
            water = p.x >= w.x0 && p.x < w.x1 && p.y >= w.y0 && p.y < w.y1;
        }
    }
    *t = 0;
    CGridWalker chunks;
    GridWalkerInit(&chunks, {w.x0, w.y0, w.x1, w.y1}, terrain->chunkDims[0], terrain->chunkDims[1]);
    if (!GridWalkerStartRay(&chunks, {a.x, a.y}, {b.x, b.y}))
        return 0;
    do {
        float hit;
        // The first chunk with a hit ends the walk; water crossed earlier on the segment still
        // wins through the smaller t.
        if (ChunkHit(terrain, chunks.m_cell[0], chunks.m_cell[1], s, &hit)) {
            *t = water ? std::min(hit, tWater) : hit;
            return 1;
        }
    } while (GridWalkerStep(&chunks));
    if (water) {
        *t = tWater;
        return 1;
    }
    return 0;
}

}  // namespace

int TerrainIntersectLineAny(const Terrain* terrain, const Vec3& a, const Vec3& b, float* t) {
    ASSERT_MSG(terrain, "terrain");
    return IntersectSegment(terrain, a, b, t);
}

// The range goes in as the greatest length to search and comes back as the distance to the hit,
// provided direction has unit length. A range of 50000 is cut to 40000, so a hit at t = 0.25 gives
// 10000. Without a hit it keeps its value.
int TerrainIntersectLine(const Terrain* terrain, const Vec3& start, const Vec3& direction, float* range) {
    ASSERT_MSG(terrain, "terrain");
    const float r = std::min(*range, MAX_LINE_RANGE);
    const Vec3 end{start.x + direction.x * r, start.y + direction.y * r, start.z + direction.z * r};
    float t;
    if (!IntersectSegment(terrain, start, end, &t))
        return 0;
    *range = t * r;
    return 1;
}

Vec2 TerrainGetElementSize(uint32_t element) {
    switch (element) {
        case TERRAIN_ELEMENT_CHUNK:
            return {TERRAIN_CHUNK_DIST, TERRAIN_CHUNK_DIST};
        case TERRAIN_ELEMENT_TILE:
            return {XY_DIST, XY_DIST};
    }
    ASSERT_NO_SWITCH_CASE(element);
    return {0, 0};
}

int TerrainPointToCoord(const Terrain* terrain, const Vec2& point, int32_t coord[2]) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT_MSG(coord, "coord");
    const float dx = point.x - terrain->worldRect.x0, dy = terrain->worldRect.y1 - point.y;
    // Coordinates name vertices, not tiles, so a point up to half a tile outside the edge still
    // belongs to the edge vertex.
    const float half = XY_DIST / 2;
    // Written so that a point that is not a number lies outside too.
    if (!(dx >= -half && dy >= -half && dx < XY_DIST * float(terrain->dims[0]) + half &&
          dy < XY_DIST * float(terrain->dims[1]) + half))
        return 0;
    coord[0] = MathRoundToInt(dx / XY_DIST);
    coord[1] = MathRoundToInt(dy / XY_DIST);
    return 1;
}

TerrainVertexRect TerrainGetVertexRect(const Terrain* terrain) {
    ASSERT_MSG(terrain, "terrain");
    return {0, 0, terrain->dims[0] + 1, terrain->dims[1] + 1};
}

int TerrainRectToVertexRect(const Terrain* terrain, const MapRect& rect, uint32_t alignment,
                            TerrainVertexRect* vertexRect, uint32_t centre[2], int32_t counts[2]) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT_MSG(vertexRect, "vertexRect");
    const MapRect& w = terrain->worldRect;
    ASSERT_MSG(w.x1 >= w.x0, "worldRect.x1 >= worldRect.x0");
    ASSERT_MSG(w.y1 >= w.y0, "worldRect.y1 >= worldRect.y0");
    // The rounding below masks off low bits, which works only for a power of two.
    ASSERT_MSG(MathBitCount(alignment) == 1, "MathBitCount(alignment) == 1");
    const float hx = (rect.x1 - rect.x0) / 2, hy = (rect.y1 - rect.y0) / 2;
    // The centre snaps to a vertex and the half sizes are kept. In tiles, 1.2 to 4.0 has its
    // centre at 2.6, which snaps to 3, so the range becomes 1.6 to 4.4.
    const float cx = XY_DIST * float(MathRoundToInt((rect.x0 + hx) / XY_DIST));
    const float cy = XY_DIST * float(MathRoundToInt((rect.y0 + hy) / XY_DIST));
    // Counted before clipping, so the counts are the full size even when the rectangle hangs over
    // the edge or misses the terrain. The range 1.6 to 4.4 gives 4 - 2 + 1 = 3.
    if (counts) {
        counts[0] = MathRoundToInt((cx + hx) / XY_DIST) - MathRoundToInt((cx - hx) / XY_DIST) + 1;
        counts[1] = MathRoundToInt((cy + hy) / XY_DIST) - MathRoundToInt((cy - hy) / XY_DIST) + 1;
    }
    const float left = std::max(cx - hx, w.x0), right = std::min(cx + hx, w.x1);
    const float bottom = std::max(cy - hy, w.y0), top = std::min(cy + hy, w.y1);
    *vertexRect = {0, 0, 0, 0};
    // A rectangle beside the terrain clips to nothing.
    if (left > right || bottom > top)
        return 0;
    // The end indices are exclusive, hence the + 1; the world's top edge gives the first row.
    TerrainVertexRect v{MathRoundToUnsigned((left - w.x0) / XY_DIST), MathRoundToUnsigned((w.y1 - top) / XY_DIST),
                        MathRoundToUnsigned((right - w.x0) / XY_DIST) + 1,
                        MathRoundToUnsigned((w.y1 - bottom) / XY_DIST) + 1};
    // The start rounds down and the end up: at alignment 8, 13 to 22 becomes 8 to 24. The end is
    // held to dims, not to dims + 1 as in TerrainGetVertexRect.
    if (alignment > 1) {
        const uint32_t mask = alignment - 1;
        v.x0 &= ~mask;
        v.y0 &= ~mask;
        v.x1 = std::min((v.x1 + mask) & ~mask, terrain->dims[0]);
        v.y1 = std::min((v.y1 + mask) & ~mask, terrain->dims[1]);
    }
    *vertexRect = v;
    if (centre) {
        centre[0] = MathRoundToUnsigned((std::min(std::max(cx, w.x0), w.x1) - w.x0) / XY_DIST);
        centre[1] = MathRoundToUnsigned((w.y1 - std::min(std::max(cy, w.y0), w.y1)) / XY_DIST);
    }
    // After alignment the rectangle can be empty: with 64 tiles and alignment 32, 64 to 65 becomes
    // 64 to 64. The result is then 0, though vertexRect and centre have been written.
    return v.x0 < v.x1 && v.y0 < v.y1 ? 1 : 0;
}
