// Collision geosets of the surface under a disc or a quadrilateral footprint, of terrainquery.h.
#include "engine/map/terrain/terrainquery.h"

#include "base/os/win32/ossys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/map/terrain/terrainmesh.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>

namespace {

// A geoset's 16-bit indices reach 16383 vertices: whole triangles up to that.
const uint32_t GEOSET_MAX_VERTICES = 16383;
const uint32_t DRAWN_MESH_BUDGET = 3;

// Shared by the collectors, which append to it, and Finish, which reads it. Each query empties it
// first, so one query must finish before another starts.
TArray<Vec3> s_geosetScratch;

class GeosetCollector : public TerrainMeshVisitor {
public:
    // Vertices are not shared between triangles, so the count is always a multiple of three and
    // Finish can number the indices in sequence.
    void AddTriangle(const Vec3 triangle[3]) override { s_geosetScratch.AddRange(triangle, 3); }
};

// Rectangles that only touch count as overlapping, so a triangle lying right on the border is not
// lost.
bool RectsOverlap(const MapRect& a, const MapRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

class DiscCollector final : public GeosetCollector {
public:
    explicit DiscCollector(const TerrainDisc& disc)
        : m_disc(disc), m_square{disc.x - disc.radius, disc.y - disc.radius, disc.x + disc.radius,
                                 disc.y + disc.radius} {}

    // A coarse test against the square around the disc. With radius 10 at the origin, a box
    // starting at (9, 9) is kept although its nearest corner is about 12.7 away; KeepTriangle then
    // decides for each triangle.
    uint32_t VisitBox(const MapRect& rect, uint32_t) override {
        return RectsOverlap(rect, m_square) ? MESH_BOX_KEEP : MESH_BOX_DROP;
    }
    bool KeepTriangle(const Vec3 t[3], bool) override {
        Vec3 r[3];
        // Moves the triangle so that the disc's centre is the origin in x and y, as the test is
        // given only a radius; z stays as it is.
        for (uint32_t k = 0; k < 3; ++k)
            r[k] = {t[k].x - m_disc.x, t[k].y - m_disc.y, t[k].z};
        float zMin = 0;
        return DiscTriangleTest(r[0], r[1], r[2], m_disc.radius, 0, &zMin, nullptr);
    }

private:
    TerrainDisc m_disc;
    MapRect m_square;
};

// Whether two convex polygons of the plane overlap (touching counts): no edge of either
// separates them.
bool ConvexOverlap(const Vec2* a, uint32_t na, const Vec2* b, uint32_t nb) {
    // Two convex shapes are apart exactly when some edge of one gives a separating axis, so the
    // edges of both must be tried, those of `a` first.
    for (uint32_t pass = 0; pass < 2; ++pass) {
        const Vec2* p = pass ? b : a;
        const uint32_t np = pass ? nb : na;
        for (uint32_t i = 0; i < np; ++i) {
            const Vec2 e = {p[(i + 1) % np].x - p[i].x, p[(i + 1) % np].y - p[i].y};
            // The edge's perpendicular, left unnormalised because both shapes are projected on the
            // same axis and only compared. An edge of zero length gives a zero axis, on which all
            // projections are 0 and nothing is separated.
            const Vec2 axis = {-e.y, e.x};
            float minA = 3.4e38f, maxA = -3.4e38f, minB = 3.4e38f, maxB = -3.4e38f;
            for (uint32_t k = 0; k < na; ++k) {
                const float d = a[k].x * axis.x + a[k].y * axis.y;
                minA = std::min(minA, d);
                maxA = std::max(maxA, d);
            }
            for (uint32_t k = 0; k < nb; ++k) {
                const float d = b[k].x * axis.x + b[k].y * axis.y;
                minB = std::min(minB, d);
                maxB = std::max(maxB, d);
            }
            // For unit squares at x 0..1 and 2..3, the axis (-1, 0) gives -1..0 and -3..-2; maxB =
            // -2 is below minA = -1, so they are apart. The strict comparison lets touching shapes
            // overlap.
            if (maxA < minB || maxB < minA)
                return false;
        }
    }
    return true;
}

class QuadCollector final : public GeosetCollector {
public:
    // The corners must follow each other round a convex outline, in either direction, because
    // ConvexOverlap takes consecutive points as edges.
    explicit QuadCollector(const Vec2 quad[4]) { std::copy(quad, quad + 4, m_quad); }

    uint32_t VisitBox(const MapRect& rect, uint32_t) override {
        const Vec2 corners[4] = {{rect.x0, rect.y0}, {rect.x1, rect.y0}, {rect.x1, rect.y1}, {rect.x0, rect.y1}};
        return ConvexOverlap(corners, 4, m_quad, 4) ? MESH_BOX_KEEP : MESH_BOX_DROP;
    }
    bool KeepTriangle(const Vec3 t[3], bool) override {
        const Vec2 corners[3] = {{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}};
        return ConvexOverlap(corners, 3, m_quad, 4);
    }

private:
    Vec2 m_quad[4];
};

// Appends the triangles the collector keeps from the chunks under `bounds`. When there is no chunk
// rectangle the scratch stays empty, and Finish then drops the geoset.
void Collect(Terrain* terrain, const MapRect& bounds, TerrainMeshVisitor* collector) {
    uint32_t rect[4];
    if (!TerrainLiveChunkRect(terrain, bounds, rect))
        return;
    for (uint32_t cy = rect[1]; cy < rect[3]; ++cy) {
        for (uint32_t cx = rect[0]; cx < rect[2]; ++cx) {
            TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, cx, cy);
            // Without a live record there is no chunk mesh to walk, so the triangles come from the
            // terrain grid.
            if (!chunk) {
                TerrainGridWalkChunk(terrain, cx, cy, collector);
                continue;
            }
            // Must come before the walk, which reads the mesh of this same chunk.
            TerrainCompleteChunk(&terrain->update, terrain, chunk, DRAWN_MESH_BUDGET);
            TerrainMeshWalkChunk(terrain, chunk, collector);
        }
    }
}

// Turns the scratch into the caller's geoset, rebuilding only when the stamp differs. On entry
// *geoset must be null or a handle the caller owns, since it is closed before being replaced.
void Finish(HGrGeoset* geoset, uint32_t* stamp, uint32_t* changed) {
    uint32_t count = s_geosetScratch.Count();
    if (!count) {
        *stamp = 0;
        // An empty result reports a change each time, even when the geoset was null already.
        HandleCloseSafe(*geoset);
        *geoset = nullptr;
        *changed = 1;
        return;
    }
    if (count > GEOSET_MAX_VERTICES) {
        // A footprint this large is the caller's mistake; its geoset keeps what the indices reach.
        LogMsg(2, "Terrain: a geoset query collected %u vertices, keeping %u", count, GEOSET_MAX_VERTICES);
        // 16383 is 3 * 5461, so the cut falls between two triangles.
        count = GEOSET_MAX_VERTICES;
    }
    uint32_t hash = 0;
    // Hashes the raw vertex bytes in the order collected, after the cut, so triangles beyond the
    // limit do not affect the stamp.
    HashBytes(&hash, s_geosetScratch.Ptr(), size_t(count) * sizeof(Vec3));
    const uint32_t newStamp = hash ^ count;
    // The handle is checked too: a matching stamp with a null geoset must still build one.
    if (newStamp == *stamp && *geoset) {
        *changed = 0;
        return;
    }
    *stamp = newStamp;
    HandleCloseSafe(*geoset);
    // The indices simply count 0, 1, 2 and so on. GR_GEOSET_TAKE_INDICES hands this block to the
    // geoset, so it must not be freed here.
    uint16_t* indices = static_cast<uint16_t*>(MemAlloc(count * sizeof(uint16_t), 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = uint16_t(i);
    *geoset = GrGeosetCreate(count, GR_FVF_POSITION, s_geosetScratch.Ptr(), count, indices, GR_GEOSET_TAKE_INDICES);
    *changed = 1;
}

}  // namespace

void TerrainQueryGeoset(Terrain* terrain, const TerrainDisc& disc, HGrGeoset* geoset, uint32_t* stamp,
                        uint32_t* changed) {
    ASSERT_CLIENT_TERRAIN(terrain);
    s_geosetScratch.SetCount(0);
    // A radius of zero or less collects nothing, but Finish still runs so that the caller's old
    // geoset is closed and its stamp reset.
    if (disc.radius > 0) {
        DiscCollector collector(disc);
        Collect(terrain, {disc.x - disc.radius, disc.y - disc.radius, disc.x + disc.radius, disc.y + disc.radius},
                &collector);
    }
    Finish(geoset, stamp, changed);
}

void TerrainQueryGeosetRect(Terrain* terrain, const Vec2 quad[4], HGrGeoset* geoset, uint32_t* stamp,
                            uint32_t* changed) {
    ASSERT_CLIENT_TERRAIN(terrain);
    s_geosetScratch.SetCount(0);
    // Starts as the first corner alone and grows over the other three; starting from zeros would
    // wrongly pull the origin into the bounds.
    MapRect bounds = {quad[0].x, quad[0].y, quad[0].x, quad[0].y};
    for (uint32_t k = 1; k < 4; ++k) {
        bounds.x0 = std::min(bounds.x0, quad[k].x);
        bounds.y0 = std::min(bounds.y0, quad[k].y);
        bounds.x1 = std::max(bounds.x1, quad[k].x);
        bounds.y1 = std::max(bounds.y1, quad[k].y);
    }
    QuadCollector collector(quad);
    Collect(terrain, bounds, &collector);
    Finish(geoset, stamp, changed);
}

// The scratch is static and not tied to a terrain, so its memory needs this separate call.
void TerrainGeosetScratchRelease() {
    s_geosetScratch.Clear();
}
