// Terrain queries against a numpy brute force over the same surface (tools/terrain/terrainref.py):
// altitudes under discs, normals, and the first hits of segments.
#include "engine/map/terrain/terrainquery.h"

#include "engine/map/terrain/mapgrid.h"
#include "testkit/death.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// 6144 units a side is 64 tiles of 96, so the vertex loops below run 0..64 inclusive. Vertex (0,
// 0) sits at (x0, y1), and rows run toward smaller y: column 10, row 20 is at (x0 + 960, y1 -
// 1920).
const MapRect RECT = {1000, -4000, 1000 + 6144, -4000 + 6144};

// Writes a single vertex and leaves the height bounds alone, so the callers run
// HeightGridComputeAllBounds once after their last write.
void SetHeight(Terrain* terrain, uint32_t x, uint32_t y, float h) {
    std::memcpy(MapGridElement(&terrain->mapMgr.heights, x, y), &h, 4);
}

// Hills, with a bumpy pattern on top: slopes up to about 1.5 units a unit.
Terrain* Hills(uint32_t flags = 0) {
    Terrain* terrain = TerrainNew(RECT, flags);
    // The waves span -200..200 and the bumps 0..120 in steps of 20, so with the -100 the ground
    // lies within -300..220, on both sides of z = 0. Vertex (0, 0) gets 200 * sin(0.3) - 100,
    // about -40.9.
    for (uint32_t y = 0; y <= 64; ++y)
        for (uint32_t x = 0; x <= 64; ++x)
            SetHeight(terrain, x, y,
                      200 * std::sin(0.15f * float(x) + 0.3f) * std::cos(0.12f * float(y)) +
                          20 * float((x * 37 + y * 11) % 7) - 100);
    HeightGridComputeAllBounds(&terrain->mapMgr);
    return terrain;
}

// slopeX is the change of z for each world unit along x: with 0.25 and offset 0, column 10 gets
// 0.25 * 960 = 240. As z grows downward, a positive slope falls toward +x.
Terrain* Plane(float slopeX, float offset) {
    Terrain* terrain = TerrainNew(RECT, 0);
    for (uint32_t y = 0; y <= 64; ++y)
        for (uint32_t x = 0; x <= 64; ++x)
            SetHeight(terrain, x, y, offset + slopeX * 96 * float(x));
    HeightGridComputeAllBounds(&terrain->mapMgr);
    return terrain;
}

// Runs the reference over the terrain's heights with `queries`; its answer lines.
std::istringstream Reference(const Terrain* terrain, const std::string& queries) {
    std::ostringstream input;
    // The input is the size in tiles and the corner of vertex (0, 0), here 64 64 1000 2144, then
    // (64 + 1) * (64 + 1) heights row by row, then the queries.
    input << terrain->dims[0] << " " << terrain->dims[1] << " " << terrain->worldRect.x0 << " "
          << terrain->worldRect.y1 << "\n";
    // Nine significant digits carry a float through text unchanged; the default six would hand the
    // reference a slightly different surface.
    input.precision(9);
    for (uint32_t y = 0; y <= terrain->dims[1]; ++y)
        for (uint32_t x = 0; x <= terrain->dims[0]; ++x)
            input << TerrainMapHeight(&terrain->mapMgr, x, y) << " ";
    input << "\n" << queries;
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainref.py"),
                                     input.str(), 300000);
    // An ASSERT cannot be used in a function that returns a value. After a failed run the callers
    // stop at their own ASSERT_TRUE on the first answer they cannot read.
    EXPECT_EQ(0, run.exitCode) << run.err;
    return std::istringstream(run.out);
}

// A linear congruential generator with a fixed seed, so each run tests the same cases. The state
// wraps modulo 2^32; the weak low 8 bits are dropped, and the 24 left fit a float exactly, as a
// fraction from 0 to just under 1.
struct Random {
    uint32_t state;
    float Next(float lo, float hi) {
        state = state * 1664525 + 1013904223;
        return lo + (hi - lo) * float(state >> 8) / float(1 << 24);
    }
};

}  // namespace

TEST(TerrainQuery, AltitudesAndNormalsMatchABruteForce) {
    Terrain* terrain = Hills();
    Random random{3};
    std::vector<TerrainDisc> discs;
    // Centres reach 100 units past the edges, so discs may overlap the border or miss the terrain.
    // Braces evaluate left to right, which fixes the order of the draws; a zero radius draws
    // nothing, so changing that pattern shifts all later discs.
    for (int i = 0; i < 30; ++i)
        discs.push_back({random.Next(RECT.x0 - 100, RECT.x1 + 100), random.Next(RECT.y0 - 100, RECT.y1 + 100),
                         i % 5 == 0 ? 0.0f : random.Next(1, 150)});
    // A disc over a vertex that is a local peak: the peak itself is the answer.
    discs.push_back({RECT.x0 + 96 * 10, RECT.y1 - 96 * 20, 40});
    std::ostringstream queries;
    queries.precision(9);
    for (const TerrainDisc& d : discs)
        queries << "A " << d.x << " " << d.y << " " << d.radius << "\n";
    std::istringstream answers = Reference(terrain, queries.str());
    // Answers come back one line for each query in the order written, so both loops must walk the
    // same list.
    for (const TerrainDisc& d : discs) {
        int touched;
        float altitude, nx, ny, nz;
        ASSERT_TRUE(answers >> touched >> altitude >> nx >> ny >> nz);
        // A value the query must overwrite: a miss has to store 0, not leave the output as it was.
        float ours = -1;
        Vec3 normal;
        EXPECT_EQ(touched, TerrainQueryAltitude(terrain, d, &ours, &normal)) << d.x << " " << d.y;
        if (!touched) {
            EXPECT_EQ(0.0f, ours);
            continue;
        }
        // Sampling can only miss the highest point, by at most the slope times the spacing.
        EXPECT_LE(ours, altitude + 0.01f) << d.x << " " << d.y << " " << d.radius;
        // The reference may report a point up to 2 units too low, so ours may be that much
        // smaller. For a reference of -120, anything from -122 to -119.99 passes.
        EXPECT_GE(ours, altitude - 2.0f) << d.x << " " << d.y << " " << d.radius;
        EXPECT_NEAR(nx, normal.x, 0.01f);
        EXPECT_NEAR(ny, normal.y, 0.01f);
        EXPECT_NEAR(nz, normal.z, 0.01f);
    }
    TerrainDestroy(terrain);
}

TEST(TerrainQuery, PointNormalsMatchTheTriangles) {
    Terrain* terrain = Hills();
    Random random{5};
    std::vector<Vec2> points;
    for (int i = 0; i < 40; ++i)
        points.push_back({random.Next(RECT.x0, RECT.x1 - 1), random.Next(RECT.y0 + 1, RECT.y1)});
    // The upper right corner of a tile lies in T1.
    points.push_back({RECT.x0 + 96 * 5 + 90, RECT.y1 - 96 * 7 - 2});
    std::ostringstream queries;
    queries.precision(9);
    for (const Vec2& p : points)
        queries << "N " << p.x << " " << p.y << "\n";
    std::istringstream answers = Reference(terrain, queries.str());
    for (const Vec2& p : points) {
        float nx, ny, nz;
        ASSERT_TRUE(answers >> nx >> ny >> nz);
        Vec3 normal;
        TerrainQueryNormal(terrain, p, &normal);
        // One triangle gives the answer, with no mean over sampled triangles, so the tolerance is
        // a hundred times tighter than for discs.
        EXPECT_NEAR(nx, normal.x, 1e-4f) << p.x << " " << p.y;
        EXPECT_NEAR(ny, normal.y, 1e-4f);
        EXPECT_NEAR(nz, normal.z, 1e-4f);
    }
    TerrainDestroy(terrain);
}

TEST(TerrainQuery, SegmentHitsMatchABruteForce) {
    Terrain* terrain = Hills();
    Random random{9};
    struct Case {
        Vec3 a, b;
    };
    std::vector<Case> cases;
    // Ends reach 500 units past the edges. Mostly a starts above b, so these segments tend to come
    // down onto the ground.
    for (int i = 0; i < 40; ++i) {
        const Vec3 a{random.Next(RECT.x0 - 500, RECT.x1 + 500), random.Next(RECT.y0 - 500, RECT.y1 + 500),
                     random.Next(-600, 100)};
        const Vec3 b{random.Next(RECT.x0 - 500, RECT.x1 + 500), random.Next(RECT.y0 - 500, RECT.y1 + 500),
                     random.Next(-300, 400)};
        // Every fourth segment runs the other way: up from below.
        cases.push_back(i % 4 == 3 ? Case{b, a} : Case{a, b});
    }
    // Almost vertical: 2000 units of z for half a unit in x and y. It starts 12 units right of and
    // 12 below the upper left corner of tile (3, 3) and runs along that tile's diagonal, from
    // above the highest ground to below the lowest.
    cases.push_back({{RECT.x0 + 300, RECT.y1 - 300, -1000}, {RECT.x0 + 300.5f, RECT.y1 - 300.5f, 1000}});
    std::ostringstream queries;
    queries.precision(9);
    for (const Case& c : cases)
        queries << "S " << c.a.x << " " << c.a.y << " " << c.a.z << " " << c.b.x << " " << c.b.y << " " << c.b.z << "\n";
    std::istringstream answers = Reference(terrain, queries.str());
    int hits = 0;
    for (const Case& c : cases) {
        int hit;
        float t;
        ASSERT_TRUE(answers >> hit >> t);
        float ours = -1;
        EXPECT_EQ(hit, TerrainIntersectLineAny(terrain, c.a, c.b, &ours)) << c.a.x << " " << c.a.y << " " << c.a.z;
        if (hit) {
            // The parameter is compared only on a hit. 2e-5 of a 2000-unit segment is 0.04 units.
            EXPECT_NEAR(t, ours, 2e-5f);
            ++hits;
        }
    }
    // Guards against a run in which both sides agree only because nearly every segment misses.
    EXPECT_GT(hits, 10);
    TerrainDestroy(terrain);
}

TEST(TerrainQuery, LevelAndSlopedGround) {
    Terrain* level = Plane(0, -50);
    float altitude;
    Vec3 normal;
    // A disc of radius 0 must still touch the ground beneath it.
    EXPECT_EQ(1, TerrainQueryAltitude(level, {RECT.x0 + 500, RECT.y0 + 500, 0}, &altitude, &normal));
    EXPECT_EQ(-50.0f, altitude);
    EXPECT_NEAR(-1.0f, normal.z, 0.005f);
    // Straight down from 500 above: range 500, the rest of the range untouched on a miss.
    float range = 100000;
    EXPECT_EQ(1, TerrainIntersectLine(level, {RECT.x0 + 700, RECT.y0 + 900, -550}, {0, 0, 1}, &range));
    EXPECT_NEAR(500.0f, range, 0.01f);
    // Set above the 40000 limit on purpose: a miss must hand back 100000 itself, not a clamped
    // range.
    range = 100000;
    EXPECT_EQ(0, TerrainIntersectLine(level, {RECT.x0 + 700, RECT.y0 + 900, -550}, {0, 0, -1}, &range));
    EXPECT_EQ(100000.0f, range);
    // The altitude still holds -50 from the first query, so the 0 below shows that a miss writes
    // it.
    EXPECT_EQ(0, TerrainQueryAltitude(level, {RECT.x1 + 500, RECT.y0 + 500, 10}, &altitude, nullptr));
    EXPECT_EQ(0.0f, altitude);
    TerrainDestroy(level);

    const float k = 0.25f;
    Terrain* slope = Plane(k, 0);
    // z shrinks toward -x here: a disc of radius R reports the z at its centre less k R.
    const float x = RECT.x0 + 3000.5f;
    EXPECT_EQ(1, TerrainQueryAltitude(slope, {x, RECT.y0 + 3000, 50}, &altitude, nullptr));
    // The centre lies at 0.25 * 3000.5 = 750.125; the highest ground is 50 units toward -x, 12.5
    // less, so the answer is 737.625.
    EXPECT_NEAR(k * (x - RECT.x0) - k * 50, altitude, 0.01f);
    TerrainQueryDiscNormal(slope, {x, RECT.y0 + 3000, 400}, &normal);
    // The plane's normal is (k, 0, -1) made unit length. The factor 192 cancels: 48 / 197.9 gives
    // 0.2425 for x, and z is -0.9701.
    const float length = std::sqrt(k * 192 * k * 192 + 192 * 192);
    EXPECT_NEAR(k * 192 / length, normal.x, 0.005f);
    EXPECT_NEAR(0.0f, normal.y, 0.005f);
    EXPECT_NEAR(-192 / length, normal.z, 0.005f);
    Vec3 point;
    TerrainQueryNormal(slope, {x, RECT.y0 + 3000}, &point);
    // 95 is just under the 96 at which weighting starts, so the result must equal the point normal
    // exactly.
    TerrainQueryDiscNormal(slope, {x, RECT.y0 + 3000, 95}, &normal);
    EXPECT_EQ(point.x, normal.x);
    EXPECT_EQ(point.z, normal.z);
    TerrainDestroy(slope);
}

TEST(TerrainQuery, WaterClampAndPlane) {
    Terrain* low = TerrainNew(RECT, TERRAIN_FLAG_WATER_CLAMP);
    for (uint32_t y = 0; y <= 64; ++y)
        for (uint32_t x = 0; x <= 64; ++x)
            SetHeight(low, x, y, x < 40 ? 50.0f : -80.0f);
    HeightGridComputeAllBounds(&low->mapMgr);
    float altitude;
    Vec3 normal;
    // Column 5 is ground at z = 50, below the water plane, so the plane answers in its place.
    EXPECT_EQ(1, TerrainQueryAltitude(low, {RECT.x0 + 500, RECT.y0 + 500, 5}, &altitude, &normal));
    EXPECT_EQ(0.0f, altitude);
    EXPECT_EQ(-1.0f, normal.z);
    // Over low ground the water plane stops the segment; over high ground the ground does.
    float t;
    EXPECT_EQ(1, TerrainIntersectLineAny(low, {RECT.x0 + 500, RECT.y0 + 500, -100}, {RECT.x0 + 500, RECT.y0 + 500, 100}, &t));
    // From -100 to 100 the plane z = 0 is met at 100 / 200; the ground at 50 would come later, at
    // 0.75.
    EXPECT_NEAR(0.5f, t, 1e-5f);
    const float highX = RECT.x0 + 96 * 50;
    EXPECT_EQ(1, TerrainIntersectLineAny(low, {highX, RECT.y0 + 500, -100}, {highX, RECT.y0 + 500, 100}, &t));
    // Column 50 stands at -80, above the plane, and is met first: 20 / 200.
    EXPECT_NEAR(0.1f, t, 1e-5f);
    TerrainDestroy(low);
}

TEST(TerrainQuery, OffTheTerrain) {
    Terrain* terrain = Plane(0, -10);
    Vec3 normal;
    TerrainQueryNormal(terrain, {RECT.x0 - 1, RECT.y0 + 5}, &normal);
    EXPECT_EQ(-1.0f, normal.z);
    // Every ordered comparison with NaN is false, so a range check must be phrased to reject it
    // rather than let it through.
    TerrainQueryNormal(terrain, {NAN, RECT.y0 + 5}, &normal);
    EXPECT_EQ(-1.0f, normal.z);
    TerrainQueryDiscNormal(terrain, {RECT.x0 - 1000, RECT.y0, 200}, &normal);
    EXPECT_EQ(-1.0f, normal.z);
    float altitude = 5;
    EXPECT_EQ(0, TerrainQueryAltitude(terrain, {NAN, 0, 3}, &altitude, nullptr));
    int32_t coord[2];
    // Half a tile is 48 units: 47 outside still snaps to column 0, while 49 is refused.
    EXPECT_EQ(1, TerrainPointToCoord(terrain, {RECT.x0 - 47, RECT.y1}, coord));
    EXPECT_EQ(0, coord[0]);
    EXPECT_EQ(0, TerrainPointToCoord(terrain, {RECT.x0 - 49, RECT.y1}, coord));
    EXPECT_EQ(0, TerrainPointToCoord(terrain, {NAN, RECT.y1}, coord));
    TerrainDestroy(terrain);
}

TEST(TerrainQuery, VertexRectangles) {
    Terrain* terrain = Plane(0, 0);
    TerrainVertexRect v = TerrainGetVertexRect(terrain);
    // 64 tiles have 65 vertex columns, and the end is exclusive.
    EXPECT_EQ(65u, v.x1);
    uint32_t centre[2];
    int32_t counts[2];
    ASSERT_EQ(1, TerrainRectToVertexRect(terrain, {RECT.x0 + 500, RECT.y0 + 700, RECT.x0 + 900, RECT.y0 + 1000}, 4, &v,
                                         centre, counts));
    for (uint32_t value : {v.x0, v.y0, v.x1, v.y1})
        EXPECT_EQ(0u, value % 4);
    // 64 is the last multiple of 4 within the 65 columns.
    EXPECT_LE(v.x1, 64u);
    EXPECT_EQ(0, TerrainRectToVertexRect(terrain, {RECT.x0 - 9000, 0, RECT.x0 - 8000, 100}, 1, &v, nullptr, nullptr));
    // 3 has two bits set, so it is not a power of two.
    EXPECT_ASSERTION(TerrainRectToVertexRect(terrain, RECT, 3, &v, nullptr, nullptr), "MathBitCount(alignment) == 1");
    EXPECT_EQ(96.0f, TerrainGetElementSize(TERRAIN_ELEMENT_TILE).x);
    // A chunk is 32 tiles of 96 units a side.
    EXPECT_EQ(3072.0f, TerrainGetElementSize(TERRAIN_ELEMENT_CHUNK).y);
    EXPECT_ASSERTION(TerrainGetElementSize(2), "No valid case for switch variable 'element'");
    TerrainDestroy(terrain);
}
