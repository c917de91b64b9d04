// Queries of the drawn surface, of terrainquery.h: the altitude under a disc on the chunks'
// meshes and the profile of a segment along them.
#include "engine/map/terrain/terrainquery.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/terrain/terrainmesh.h"
#include "engine/map/terrain/terrainupdate.h"
#include "engine/services/gridwalker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Starting value of the height minimum, so a walk that reached nothing leaves std::min unchanged.
const float PROFILE_INF = std::numeric_limits<float>::infinity();
const uint32_t PROFILE_MESH_BUDGET = 3;
// Limit on the triangles visited in one chunk; reaching it logs a message and ends that chunk's
// part of the profile.
const uint32_t MAX_PROFILE_STEPS = 1000;
// A squared length: a remainder shorter than about 3.16 units is not followed any further.
const float MIN_STEP_SQ = 10.0f;
// Compared on each axis separately, not as a distance.
const float PROFILE_MERGE = 0.1f;
// Distance in world units from an edge's line within which a parallel segment still counts as
// lying on it.
const float PARALLEL_TOLERANCE = 0.0001f;

// Scratch shared by the whole line query: TerrainQueryLine resets it and adds the start,
// ProfileChunk appends to it chunk by chunk, and AppendSimplified copies it out. Two line queries
// must therefore not overlap.
TArray<Vec3> s_profile;

// Finds the highest ground, the smallest z, of one chunk's drawn mesh under a disc. Boxes fully
// covered are answered from the peak table, the others triangle by triangle.
class MeshAltitude final : public TerrainMeshVisitor {
public:
    MeshAltitude(const Terrain* terrain, const TerrainChunk* chunk, const TerrainDisc& disc)
        : m_terrain(terrain), m_chunk(chunk), m_disc(disc) {}

    uint32_t VisitBox(const MapRect& rect, uint32_t box) override {
        const Vec2 corners[4] = {{rect.x0, rect.y1}, {rect.x1, rect.y1}, {rect.x0, rect.y0}, {rect.x1, rect.y0}};
        uint32_t inside = 0;
        for (const Vec2& c : corners) {
            const float dx = c.x - m_disc.x, dy = c.y - m_disc.y;
            inside += dx * dx + dy * dy < m_disc.radius * m_disc.radius;
        }
        // A disc is convex, so four covered corners mean the whole box is covered and its peak
        // settles it without visiting triangles.
        if (inside == 4) {
            m_zMin = std::min(m_zMin, BoxPeak(box));
            touched = true;
            return MESH_BOX_DONE;
        }
        if (inside)
            return MESH_BOX_KEEP;
        // The disc can reach a box without covering any corner, for example when it lies inside
        // it. The test uses the disc's bounding square, so it may keep a box the disc just misses;
        // the triangle tests then sort that out.
        const bool overlaps = rect.x0 <= m_disc.x + m_disc.radius && m_disc.x - m_disc.radius <= rect.x1 &&
                              rect.y0 <= m_disc.y + m_disc.radius && m_disc.y - m_disc.radius <= rect.y1;
        return overlaps ? MESH_BOX_KEEP : MESH_BOX_DROP;
    }

    bool KeepTriangle(const Vec3 t[3], bool split) override {
        Vec3 r[3];
        for (uint32_t k = 0; k < 3; ++k)
            r[k] = {t[k].x - m_disc.x, t[k].y - m_disc.y, t[k].z};
        // Coordinates are relative to the disc's centre by now. A split triangle is tested for
        // reach only, as its descendants are drawn in its place; the altitude is asked of unsplit
        // triangles.
        return DiscTriangleTest(r[0], r[1], r[2], m_disc.radius, split ? 0 : DISC_TEST_ALTITUDE, &m_zMin, nullptr);
    }

    // The height was already taken in KeepTriangle, so only the hit is left to record.
    void AddTriangle(const Vec3*) override { touched = true; }

    float ZMin() const { return m_zMin; }

    bool touched = false;

private:
    // The highest vertex of a box the disc covers.
    float BoxPeak(uint32_t box) const {
        const ChunkBoxTables& boxes = ChunkBoxTablesGet();
        const uint32_t x0 = CHUNK_SIZE * m_chunk->x, y0 = CHUNK_SIZE * m_chunk->y;
        const TerrainMapMgr* map = &m_terrain->mapMgr;
        // Splittable boxes have a stored peak: an index into the vertex table, whose entries are
        // offsets from the chunk's corner. The remaining boxes are single tiles, and comparing
        // their four corners is enough.
        if (box < CHUNK_SPLITTABLE_BOXES) {
            const uint8_t* v = ChunkTriTablesGet().vertex[m_chunk->m_peakField[box]];
            return TerrainMapHeight(map, x0 + v[0], y0 + v[1]);
        }
        const uint32_t c = x0 + boxes.origin[box][0], r = y0 + boxes.origin[box][1];
        return std::min({TerrainMapHeight(map, c, r), TerrainMapHeight(map, c + 1, r), TerrainMapHeight(map, c, r + 1),
                         TerrainMapHeight(map, c + 1, r + 1)});
    }

    const Terrain* m_terrain;
    const TerrainChunk* m_chunk;
    TerrainDisc m_disc;
    float m_zMin = PROFILE_INF;
};

// The unsplit triangle of a chunk's drawn mesh under a point, found by descending boxes and nodes.
class TriangleAt final : public TerrainMeshVisitor {
public:
    explicit TriangleAt(const Vec2& point) : m_point(point) {}

    // Edges are inclusive, so a point on a shared edge lies in both boxes; the first one that
    // yields a triangle wins and the rest are dropped.
    uint32_t VisitBox(const MapRect& rect, uint32_t) override {
        if (found)
            return MESH_BOX_DROP;
        return m_point.x >= rect.x0 && m_point.x <= rect.x1 && m_point.y >= rect.y0 && m_point.y <= rect.y1
                   ? MESH_BOX_KEEP
                   : MESH_BOX_DROP;
    }
    // Children lie within their parent in plan, so a parent that misses the point can be dropped
    // with everything below it.
    bool KeepTriangle(const Vec3 t[3], bool) override { return !found && Contains(t); }
    void AddTriangle(const Vec3 t[3]) override {
        std::copy(t, t + 3, triangle);
        found = true;
    }

    bool found = false;
    // Holds a result only once found is set.
    Vec3 triangle[3];

private:
    bool Contains(const Vec3 t[3]) const {
        // The mesh's triangles are wound clockwise seen from above; points on an edge count.
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec3& a = t[k];
            const Vec3& b = t[(k + 1) % 3];
            // A positive cross product puts the point left of the edge, which is outside. For the
            // triangle (0, 0), (96, 0), (0, -96), the second edge gives -7296 for (10, -10),
            // inside, and 2304 for (60, -60), outside.
            if ((b.x - a.x) * (m_point.y - a.y) - (b.y - a.y) * (m_point.x - a.x) > 0)
                return false;
        }
        return true;
    }

    Vec2 m_point;
};

// Compares x and y exactly. That works because the same node of the same chunk yields the same
// coordinates in the same order on each walk.
bool SameTriangle(const Vec3* a, const Vec3* b) {
    for (uint32_t k = 0; k < 3; ++k)
        if (a[k].x != b[k].x || a[k].y != b[k].y)
            return false;
    return true;
}

// Height of the triangle's plane at (x, y), by solving for the point's weights u and v along the
// two edges from the first vertex.
float PlaneZ(const Vec3 t[3], float x, float y) {
    const float d = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    // The three vertices are in line when seen from above, so no plane can be solved; the first
    // vertex's height stands in.
    if (d == 0)
        return t[0].z;
    const float u = ((x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (y - t[0].y)) / d;
    const float v = ((t[1].x - t[0].x) * (y - t[0].y) - (x - t[0].x) * (t[1].y - t[0].y)) / d;
    return t[0].z + u * (t[1].z - t[0].z) + v * (t[2].z - t[0].z);
}

struct Crossing {
    float t;   // along the segment
    float u;   // along the edge
    uint32_t edge;
};

// Where the segment p + t d (0 <= t <= 1) meets the triangle's edges in the plane; false without
// any, else the first (entry) and last (exit) crossing.
bool CrossEdges(const Vec3 tri[3], const Vec3& p, const Vec3& d, Crossing* entry, Crossing* exit) {
    bool any = false;
    // Keeps the smallest and the largest t seen so far. A single crossing becomes both entry and
    // exit.
    auto take = [&](float t, float u, uint32_t edge) {
        t = std::clamp(t, 0.0f, 1.0f);
        u = std::clamp(u, 0.0f, 1.0f);
        if (!any || t < entry->t)
            *entry = {t, u, edge};
        if (!any || t > exit->t)
            *exit = {t, u, edge};
        any = true;
    };
    for (uint32_t k = 0; k < 3; ++k) {
        const Vec3& a = tri[k];
        const Vec3& b = tri[(k + 1) % 3];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float denom = d.x * ey - d.y * ex;
        const float wx = a.x - p.x, wy = a.y - p.y;
        // Solves p + t d = a + u e by cross products: crossing with the edge removes u, crossing
        // with the segment removes t. A denominator near zero means that the two are parallel.
        if (std::fabs(denom) > 1e-12f) {
            const float t = (wx * ey - wy * ex) / denom;
            const float u = (wx * d.y - wy * d.x) / denom;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
                take(t, u, k);
            continue;
        }
        // Parallel: only a segment on the edge's line overlaps it.
        const float edgeLenSq = ex * ex + ey * ey;
        ASSERT_MSG(edgeLenSq > 0, "seg1Ray.y");
        if (std::fabs(wx * ey - wy * ex) / std::sqrt(edgeLenSq) > PARALLEL_TOLERANCE)
            continue;
        const float segLenSq = d.x * d.x + d.y * d.y;
        if (segLenSq == 0)
            continue;
        // Both ends of the edge as parameters along the segment, cut to 0 to 1 below. On a segment
        // of length 100, an edge from 20 to 60 gives 0.2 and 0.6, which become entry and exit.
        const float ta = (wx * d.x + wy * d.y) / segLenSq;
        const float tb = ((b.x - p.x) * d.x + (b.y - p.y) * d.y) / segLenSq;
        const float lo = std::max(0.0f, std::min(ta, tb)), hi = std::min(1.0f, std::max(ta, tb));
        if (lo > hi)
            continue;
        for (float t : {lo, hi}) {
            const float u = ((p.x + t * d.x - a.x) * ex + (p.y + t * d.y - a.y) * ey) / edgeLenSq;
            take(t, u, k);
        }
    }
    return any;
}

// Interpolates between the edge's two vertices alone, so neighbouring triangles agree on the
// height along their shared edge.
Vec3 EdgePoint(const Vec3 tri[3], const Crossing& c) {
    const Vec3& a = tri[c.edge];
    const Vec3& b = tri[(c.edge + 1) % 3];
    return {a.x + c.u * (b.x - a.x), a.y + c.u * (b.y - a.y), a.z + c.u * (b.z - a.z)};
}

MapRect ChunkRect(const Terrain* terrain, uint32_t cx, uint32_t cy) {
    const float x0 = terrain->worldRect.x0 + TERRAIN_CHUNK_DIST * float(cx);
    const float y1 = terrain->worldRect.y1 - TERRAIN_CHUNK_DIST * float(cy);
    return {x0, y1 - TERRAIN_CHUNK_DIST, x0 + TERRAIN_CHUNK_DIST, y1};
}

// Where the segment a -> b enters the rectangle, as a parameter (0 when it starts inside).
float EntryParameter(const MapRect& r, const Vec3& a, const Vec3& b) {
    float enter = 0;
    const float from[2] = {a.x, a.y}, to[2] = {b.x, b.y}, lo[2] = {r.x0, r.y0}, hi[2] = {r.x1, r.y1};
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const float d = to[axis] - from[axis];
        if (d == 0)
            continue;
        // On each axis the smaller parameter is the side met first, and the later of the two axes
        // is the entry. From x = 0 to 100 into 25 to 50, the axis gives 0.25. Only the entry is
        // computed, so the segment is expected to meet the rectangle.
        const float t0 = (lo[axis] - from[axis]) / d, t1 = (hi[axis] - from[axis]) / d;
        enter = std::max(enter, std::min(t0, t1));
    }
    return std::min(enter, 1.0f);
}

bool Locate(const Terrain* terrain, const TerrainChunk* chunk, const MapRect& rect, const Vec3& p, Vec3 triangle[3]) {
    // The computed entry point may be rounded to just outside the chunk, where every box would be
    // dropped; clamping brings it back to the border.
    const Vec2 at = {std::clamp(p.x, rect.x0, rect.x1), std::clamp(p.y, rect.y0, rect.y1)};
    TriangleAt finder(at);
    TerrainMeshWalkChunk(terrain, chunk, &finder);
    if (finder.found)
        std::copy(finder.triangle, finder.triangle + 3, triangle);
    return finder.found;
}

bool Inside(const MapRect& r, const Vec3& p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Walks one built chunk's drawn mesh from where the segment enters it, appending the crossings.
void ProfileChunk(Terrain* terrain, TerrainChunk* chunk, const Vec3& start, const Vec3& end) {
    // Must come before any walk, as TerrainMeshWalkChunk reads the chunk's selection and triangle
    // bits.
    TerrainCompleteChunk(&terrain->update, terrain, chunk, PROFILE_MESH_BUDGET);
    const MapRect rect = ChunkRect(terrain, chunk->x, chunk->y);
    const float enter = EntryParameter(rect, start, end);
    Vec3 p = {start.x + enter * (end.x - start.x), start.y + enter * (end.y - start.y), 0};
    // From here on the segment runs from the current position to the end, and is shortened with
    // each triangle passed.
    Vec3 d = {end.x - p.x, end.y - p.y, 0};
    Vec3 triangle[3];
    if (!Locate(terrain, chunk, rect, p, triangle))
        return;
    for (uint32_t step = 0; d.x * d.x + d.y * d.y >= MIN_STEP_SQ; ++step) {
        if (step == MAX_PROFILE_STEPS) {
            LogMsg(2, "Terrain: line profile of chunk (%u, %u) stopped after %u steps", chunk->x, chunk->y, step);
            return;
        }
        Crossing entry, exit;
        if (!CrossEdges(triangle, p, d, &entry, &exit)) {
            // No edge is met, so the segment ends inside this triangle; its end gets the height of
            // the plane.
            s_profile.Add({p.x + d.x, p.y + d.y, PlaneZ(triangle, p.x + d.x, p.y + d.y)});
            return;
        }
        s_profile.Add(EdgePoint(triangle, entry));
        const Vec3 out = EdgePoint(triangle, exit);
        // Share of the segment left after the exit. With 100 units left and an exit at 0.4, 60
        // remain; the step past the edge takes 1 of them, leaving p at 41 and d at 59.
        const float rest = 1 - exit.t;
        d = {d.x * rest, d.y * rest, 0};
        p = {out.x, out.y, 0};
        // One unit past the exit edge lies in the next triangle.
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        const float move = std::min(1.0f, length);
        if (length > 0) {
            p = {p.x + d.x / length * move, p.y + d.y / length * move, 0};
            d = {d.x / length * (length - move), d.y / length * (length - move), 0};
        }
        // The rest belongs to the neighbouring chunk, whose own call finds its entry point afresh.
        if (!Inside(rect, p))
            return;
        Vec3 next[3];
        if (!Locate(terrain, chunk, rect, p, next) || SameTriangle(next, triangle)) {
            p = {p.x + d.x, p.y + d.y, 0};
            d = {0, 0, 0};
            continue;
        }
        std::copy(next, next + 3, triangle);
    }
}

// The profile without vertices that all but repeat their successor, after what `out` holds.
void AppendSimplified(TArray<Vec3>* out) {
    const uint32_t n = s_profile.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const Vec3& v = s_profile[i];
        // Each vertex is compared with its direct successor, so a run of close vertices shrinks to
        // its last one. The final vertex is always kept, and a profile of two or fewer is copied
        // as it is.
        if (n > 2 && i + 1 < n) {
            const Vec3& next = s_profile[i + 1];
            if (std::fabs(v.x - next.x) <= PROFILE_MERGE && std::fabs(v.y - next.y) <= PROFILE_MERGE &&
                std::fabs(v.z - next.z) <= PROFILE_MERGE)
                continue;
        }
        out->Add(v);
    }
}

}  // namespace

int TerrainQueryMeshAltitude(Terrain* terrain, const TerrainDisc& disc, float* altitude) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(disc.radius >= 0, "circle.radius >= 0");
    // A radius of at least 1 gives a point query an area to test against the triangles.
    const TerrainDisc query = {disc.x, disc.y, std::max(disc.radius, 1.0f)};
    TerrainDiscArea area;
    if (!TerrainDiscRects(terrain, query.x, query.y, query.radius, &area)) {
        *altitude = 0;
        return 0;
    }
    float zMin = PROFILE_INF;
    bool touched = false;
    for (uint32_t cy = area.chunkY0; cy < area.chunkY1; ++cy) {
        for (uint32_t cx = area.chunkX0; cx < area.chunkX1; ++cx) {
            TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, cx, cy);
            if (!chunk) {
                // The call stands before the || so that it runs even when touched is already set;
                // otherwise this chunk's tiles could not lower zMin.
                touched = TerrainChunkTileAltitude(terrain, query, area, cx, cy, DISC_TEST_ALTITUDE, &zMin, nullptr) ||
                          touched;
                continue;
            }
            TerrainCompleteChunk(&terrain->update, terrain, chunk, PROFILE_MESH_BUDGET);
            MeshAltitude walk(terrain, chunk, query);
            TerrainMeshWalkChunk(terrain, chunk, &walk);
            zMin = std::min(zMin, walk.ZMin());
            touched = touched || walk.touched;
        }
    }
    return TerrainFinishAltitude(terrain, touched, zMin, altitude, nullptr);
}

// Returns 1 when the segment meets the terrain's grid, else 0; in both cases the array ends up
// with at least two vertices. Vertices are appended to what the caller passes in.
int TerrainQueryLine(Terrain* terrain, const Vec3& start, const Vec3& end, TArray<Vec3>* lineVertices) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(lineVertices, "lineVertices");
    const MapRect& w = terrain->worldRect;
    CGridWalker chunks;
    GridWalkerInit(&chunks, {w.x0, w.y0, w.x1, w.y1}, terrain->chunkDims[0], terrain->chunkDims[1]);
    int result = 0;
    if (GridWalkerStartRay(&chunks, {start.x, start.y}, {end.x, end.y})) {
        s_profile.SetCount(0);
        float z = 0;
        // A start off the terrain gets z = 0 from this call, so its result needs no check.
        TerrainQueryMeshAltitude(terrain, {start.x, start.y, 0}, &z);
        s_profile.Add({start.x, start.y, z});
        do {
            // A chunk without a record adds no vertices, and the profile runs straight across it.
            if (TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, chunks.m_cell[0], chunks.m_cell[1]))
                ProfileChunk(terrain, chunk, start, end);
        } while (GridWalkerStep(&chunks));
        result = 1;
        AppendSimplified(lineVertices);
    }
    // Nothing beyond the start was found, as on terrain with no built chunks. Both ends are then
    // given at z = 0, replacing even a start height already found.
    if (lineVertices->Count() < 2) {
        lineVertices->SetCount(0);
        lineVertices->Add({start.x, start.y, 0});
        lineVertices->Add({end.x, end.y, 0});
    }
    return result;
}

// May run between line queries, as each one begins by resetting the scratch itself.
void TerrainProfileScratchRelease() {
    s_profile.Clear();
}
