// Altitude queries of terrainquery.h, on the full-resolution surface.
#include "engine/map/terrain/terrainquery.h"

#include "base/rtl/assertion.h"
#include "engine/gr/grmatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Finds the altitude and normal of the ground under a disc from the full-resolution heights.
// TerrainQueryAltitude clips the disc to ranges of tiles and chunks, walks the chunks and tests
// both triangles of each tile in coordinates centred on the disc. The results gather in two
// running values, the smallest z and the sum of the triangles' normals, from which the answer is
// made at the end. Smaller z is higher ground, so a minimum here is a peak.
const float INF = std::numeric_limits<float>::infinity();

bool InsideCircle(const Vec3& p, float r2) {
    return p.x * p.x + p.y * p.y < r2;
}

float CrossZ(float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

// Whether (px, py) lies in the triangle: the winding of the terrain's triangles gives <= 0.
bool InTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float px, float py) {
    // A point on an edge gives 0 and counts as inside, so no gap opens between neighbouring
    // triangles.
    return CrossZ(b.x - a.x, b.y - a.y, px - a.x, py - a.y) <= 0 && CrossZ(c.x - b.x, c.y - b.y, px - b.x, py - b.y) <= 0 &&
           CrossZ(a.x - c.x, a.y - c.y, px - c.x, py - c.y) <= 0;
}

// The edge from p along d against the circle of squared radius r2 around the origin.
bool EdgeDisc(const Vec3& p, const Vec3& d, float r2, float* edgeMin) {
    const Vec3 q{p.x + d.x, p.y + d.y, p.z + d.z};
    const bool pInside = InsideCircle(p, r2), qInside = InsideCircle(q, r2);
    bool hit = false;
    // An end inside the disc is ground under it.
    if (pInside) {
        *edgeMin = std::min(*edgeMin, p.z);
        hit = true;
    }
    if (qInside) {
        *edgeMin = std::min(*edgeMin, q.z);
        hit = true;
    }
    // z is linear along the edge, so with both ends inside its minimum is already taken.
    if (pInside && qInside)
        return true;
    // Solves |p + t * d|^2 = r2 for t. An edge from (-48, 0) to (48, 0) with r2 = 576 gives a =
    // 9216, b = -9216, c = 1728 and t = 0.25 and 0.75, the points x = -24 and x = 24.
    const float a = d.x * d.x + d.y * d.y;
    const float b = 2 * (p.x * d.x + p.y * d.y);
    const float c = p.x * p.x + p.y * p.y - r2;
    const float disc = b * b - 4 * a * c;
    // Must precede the root and the division: an edge without horizontal length has a = 0, and a
    // line that misses the circle has a negative disc.
    if (a == 0 || disc < 0)
        return hit;
    const float root = std::sqrt(disc);
    for (float t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
        if (t >= 0 && t <= 1) {
            *edgeMin = std::min(*edgeMin, p.z + t * d.z);
            hit = true;
        }
    }
    return hit;
}

// Scaled to about unit length, so that large and small triangles weigh the same in the sum. The
// operand order makes z negative, which is up.
Vec3 FastNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = GrVec3Cross(GrVec3Sub(c, b), GrVec3Sub(a, b));
    MathScale3(&n, n, MathRsqrtFast(n.x * n.x + n.y * n.y + n.z * n.z));
    return n;
}

}  // namespace

bool TerrainDiscRects(const Terrain* terrain, float x, float y, float radius, TerrainDiscArea* area) {
    ASSERT_MSG(radius > 0, "circle.radius");
    const MapRect& w = terrain->worldRect;
    const float x0 = std::max(x - radius, w.x0), x1 = std::min(x + radius, w.x1);
    const float y0 = std::max(y - radius, w.y0), y1 = std::min(y + radius, w.y1);
    // Written as a negation so that a NaN position is refused too.
    if (!(x0 < x1 && y0 < y1))
        return false;
    // Rows count down from the top edge, and the ends are exclusive: x from 2900 to 3100 with w.x0
    // = 0 gives columns 30 to 33 and chunks 0 to 2.
    area->c0 = MathFloorToUnsigned((x0 - w.x0) / XY_DIST);
    area->r0 = MathFloorToUnsigned((w.y1 - y1) / XY_DIST);
    area->c1 = std::min(terrain->dims[0], MathCeilToUnsigned((x1 - w.x0) / XY_DIST));
    area->r1 = std::min(terrain->dims[1], MathCeilToUnsigned((w.y1 - y0) / XY_DIST));
    area->chunkX0 = area->c0 / CHUNK_SIZE;
    area->chunkY0 = area->r0 / CHUNK_SIZE;
    area->chunkX1 = (area->c1 + CHUNK_SIZE - 1) / CHUNK_SIZE;
    area->chunkY1 = (area->r1 + CHUNK_SIZE - 1) / CHUNK_SIZE;
    return true;
}

bool DiscTriangleTest(const Vec3& a, const Vec3& b, const Vec3& c, float radius, uint32_t mode, float* zMin,
                      Vec3* normalSum) {
    const float r2 = radius * radius;
    float edgeMin = INF;
    bool hit = EdgeDisc(a, GrVec3Sub(b, a), r2, &edgeMin);
    // The call stands before `|| hit` because it must lower edgeMin even after an earlier hit.
    hit = EdgeDisc(b, GrVec3Sub(c, b), r2, &edgeMin) || hit;
    hit = EdgeDisc(c, GrVec3Sub(a, c), r2, &edgeMin) || hit;
    // With no edge touched, the disc is either wholly inside the triangle or apart from it, and
    // its centre tells which.
    if (!hit && !InTriangle(a, b, c, 0, 0))
        return false;

    if (mode & DISC_TEST_ALTITUDE) {
        *zMin = std::min(*zMin, edgeMin);
        Vec3 n = GrVec3Cross(GrVec3Sub(c, b), GrVec3Sub(a, b));
        MathNormalize3(&n);
        const float d = -(n.x * a.x + n.y * a.y + n.z * a.z);
        if (n.x == 0 && n.y == 0) {
            *zMin = std::min(*zMin, a.z);
        } else if (n.z != 0) {
            // The plane is highest on the circle in the horizontal direction of its slope.
            const float slope = std::sqrt(n.x * n.x + n.y * n.y);
            float best = INF, bestX = 0, bestY = 0;
            // Tries both ends of the slope and keeps the smaller z: n = (0.6, 0, -0.8), d = 0 and
            // radius 10 give 7.5 at x = 10 and -7.5 at x = -10.
            for (float sign : {1.0f, -1.0f}) {
                const float px = sign * radius * n.x / slope, py = sign * radius * n.y / slope;
                const float z = -(d + n.x * px + n.y * py) / n.z;
                if (z < best) {
                    best = z;
                    bestX = px;
                    bestY = py;
                }
            }
            // After an edge hit the point may lie past the triangle, where the plane isn't ground;
            // without one the whole disc is inside.
            if (!hit || InTriangle(a, b, c, bestX, bestY))
                *zMin = std::min(*zMin, best);
        }
    }
    if (mode & DISC_TEST_NORMAL)
        MathAdd3(normalSum, *normalSum, FastNormal(a, b, c));
    return true;
}

bool TerrainChunkTileAltitude(const Terrain* terrain, const TerrainDisc& disc, const TerrainDiscArea& area,
                              uint32_t cx, uint32_t cy, uint32_t mode, float* zMin, Vec3* normalSum) {
    const MapRect& w = terrain->worldRect;
    auto vertex = [&](uint32_t c, uint32_t r) {
        return Vec3{w.x0 + XY_DIST * float(c) - disc.x, w.y1 - XY_DIST * float(r) - disc.y,
                    TerrainMapHeight(&terrain->mapMgr, c, r)};
    };
    bool touched = false;
    // Cut to both the chunk and the area, so a tile is tested under one chunk only.
    const uint32_t rEnd = std::min(area.r1, (cy + 1) * CHUNK_SIZE);
    const uint32_t cEnd = std::min(area.c1, (cx + 1) * CHUNK_SIZE);
    for (uint32_t r = std::max(area.r0, cy * CHUNK_SIZE); r < rEnd; ++r) {
        for (uint32_t c = std::max(area.c0, cx * CHUNK_SIZE); c < cEnd; ++c) {
            const Vec3 v00 = vertex(c, r), v10 = vertex(c + 1, r), v01 = vertex(c, r + 1), v11 = vertex(c + 1, r + 1);
            touched = DiscTriangleTest(v00, v10, v01, disc.radius, mode, zMin, normalSum) || touched;
            touched = DiscTriangleTest(v10, v11, v01, disc.radius, mode, zMin, normalSum) || touched;
        }
    }
    return touched;
}

int TerrainFinishAltitude(const Terrain* terrain, bool touched, float zMin, float* altitude, Vec3* normal) {
    if (altitude) {
        // A query that touched nothing leaves zMin infinite, so it too counts as a hit on the
        // water plane.
        if ((terrain->flags & TERRAIN_FLAG_WATER_CLAMP) && zMin > 0) {
            *altitude = 0;
            if (normal)
                *normal = {0, 0, -1};
            return 1;
        }
        *altitude = touched ? zMin : 0;
    }
    return touched ? 1 : 0;
}

int TerrainQueryAltitude(const Terrain* terrain, const TerrainDisc& disc, float* altitude, Vec3* normal) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT_MSG(disc.radius >= 0, "circle.radius >= 0");
    // A radius of at least 1 lets a point query meet the assertion in TerrainDiscRects, which
    // wants more than 0.
    const TerrainDisc query = {disc.x, disc.y, std::max(disc.radius, 1.0f)};
    TerrainDiscArea area;
    if (!TerrainDiscRects(terrain, query.x, query.y, query.radius, &area)) {
        if (altitude)
            *altitude = 0;
        return 0;
    }
    const uint32_t mode = (altitude ? DISC_TEST_ALTITUDE : 0) | (normal ? DISC_TEST_NORMAL : 0);
    float zMin = INF;
    Vec3 sum{0, 0, 0};
    bool touched = false;
    for (uint32_t cy = area.chunkY0; cy < area.chunkY1; ++cy)
        for (uint32_t cx = area.chunkX0; cx < area.chunkX1; ++cx)
            touched = TerrainChunkTileAltitude(terrain, query, area, cx, cy, mode, &zMin, &sum) || touched;
    // Scaled only after a touch, as a zero sum has no direction.
    if (normal) {
        *normal = {0, 0, 0};
        if (touched)
            MathScale3(normal, sum, MathRsqrtFast(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z));
    }
    return TerrainFinishAltitude(terrain, touched, zMin, altitude, normal);
}
