// Geosets: creation and its checks, groups and placements, index replacement, the back end's view,
// and picks checked against a brute-force ray test in Python and against sampled triangles.
#include "engine/gr/grgeoset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtransform.h"
#include "testkit/death.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Stands for "no sample found". The sampling test relies on it twice: a finite value means a
// sample lies inside the shape, and a pick that reports a hit where even the wider shape has no
// sample fails, because no distance reaches infinity.
const float INF = std::numeric_limits<float>::infinity();

// Three indices form one triangle, and triangles may share positions. The index type matches the
// 16-bit list the geoset takes, so both vectors can be passed on as they are.
struct Mesh {
    std::vector<GrVec3> positions;
    std::vector<uint16_t> indices;
};

// A soup of random triangles inside the cube of half size 1 around `centre`.
Mesh RandomMesh(std::mt19937* random, uint32_t vertexCount, uint32_t triangleCount, const GrVec3& centre) {
    std::uniform_real_distribution<float> coord(-1, 1);
    Mesh mesh;
    for (uint32_t i = 0; i < vertexCount; ++i)
        mesh.positions.push_back({centre.x + coord(*random), centre.y + coord(*random), centre.z + coord(*random)});
    // The three indices of a triangle always differ, but their winding is left to chance, so a
    // soup holds front-facing and back-facing triangles for any ray. At least three vertices are
    // needed, otherwise the search for `c` cannot end.
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint16_t a = uint16_t((*random)() % vertexCount);
        // Steps 1 to vertexCount - 1 places on from `a`, wrapping round, so `b` never equals `a`.
        // With 24 vertices and a = 23, a remainder of 0 gives 24 % 24 = 0 and a remainder of 22
        // gives 46 % 24 = 22.
        uint16_t b = uint16_t((a + 1 + (*random)() % (vertexCount - 1)) % vertexCount);
        uint16_t c;
        do {
            c = uint16_t((*random)() % vertexCount);
        } while (c == a || c == b);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    return mesh;
}

// Passes no take-over flags, so the mesh keeps its vectors and can still serve as reference data
// after the call. The caller closes the handle.
HGrGeoset MakeGeoset(const Mesh& mesh) {
    return GrGeosetCreate(uint32_t(mesh.positions.size()), GR_FVF_POSITION, mesh.positions.data(),
                          uint32_t(mesh.indices.size()), mesh.indices.data(), 0);
}

// The vector must not be zero, since the division would then give no usable direction. The picks
// require a unit direction, and only then does the ray parameter equal the distance.
GrVec3 Normalise(GrVec3 v) {
    float length = std::sqrt(GrVec3Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

struct Ray {
    GrVec3 origin;
    GrVec3 direction;
};

// Rays from the sphere of radius 5 around `centre` toward random points of its unit cube.
std::vector<Ray> RandomRays(std::mt19937* random, uint32_t count, const GrVec3& centre) {
    std::uniform_real_distribution<float> coord(-1, 1);
    std::vector<Ray> rays;
    for (uint32_t i = 0; i < count; ++i) {
        // The origin lies 5 from the centre and a corner of the cube at most 1.74, so each ray
        // starts more than 3 units outside its own soup and has that soup ahead of it.
        GrVec3 from = Normalise({coord(*random), coord(*random), coord(*random)});
        from = {centre.x + 5 * from.x, centre.y + 5 * from.y, centre.z + 5 * from.z};
        GrVec3 to = {centre.x + coord(*random), centre.y + coord(*random), centre.z + coord(*random)};
        rays.push_back({from, Normalise(GrVec3Sub(to, from))});
    }
    return rays;
}

// Nearest hits of front-facing triangles in double precision (Möller-Trumbore), for triangle soups
// already in world space; "skip" marks a ray that passes within a hair of an edge or a triangle
// seen nearly edge-on, where float and double may rightly disagree.
const char* PYTHON_RAYS = R"(
import sys
data = sys.stdin.read().split()
pos = 0
def take(n):
    global pos
    values = [float(v) for v in data[pos:pos + n]]
    pos += n
    return values
def sub(a, b): return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
ntri = int(take(1)[0])
tris = [(take(3), take(3), take(3)) for _ in range(ntri)]
nray = int(take(1)[0])
out = []
for _ in range(nray):
    o = take(3)
    d = take(3)
    best = None
    skip = False
    for a, b, c in tris:
        e1 = sub(b, a)
        e2 = sub(c, a)
        n = cross(e1, e2)
        nn = dot(n, n) ** 0.5
        if nn == 0:
            continue
        facing = dot(n, d) / nn
        p = cross(d, e2)
        det = dot(e1, p)
        if abs(det) < 1e-12:
            continue
        s = sub(o, a)
        u = dot(s, p) / det
        q = cross(s, e1)
        v = dot(d, q) / det
        t = dot(e2, q) / det
        w = 1 - u - v
        margin = min(u, v, w)
        if abs(margin) < 1e-3 and t > 0:
            skip = True
        if margin < 0 or t <= 0:
            continue
        if abs(facing) < 1e-3:
            skip = True
        if facing > 0:
            continue
        if best is None or t < best:
            best = t
    out.append(('skip' if skip else ('none' if best is None else repr(best))))
print(' '.join(out))
)";

// Takes three consecutive corners per triangle and returns one word per ray, in ray order: "skip",
// "none" or the distance. The script reads plain numbers by position, so counts and values must be
// written in exactly the order it takes them.
std::vector<std::string> PythonRayHits(const std::vector<GrVec3>& triangles, const std::vector<Ray>& rays) {
    std::ostringstream input;
    // Nine significant digits are enough to bring every float back unchanged, so Python computes
    // with the same corners and rays as the geoset.
    input.precision(9);
    input << triangles.size() / 3 << '\n';
    for (const GrVec3& p : triangles)
        input << p.x << ' ' << p.y << ' ' << p.z << '\n';
    input << rays.size() << '\n';
    for (const Ray& ray : rays) {
        input << ray.origin.x << ' ' << ray.origin.y << ' ' << ray.origin.z << ' ' << ray.direction.x << ' '
              << ray.direction.y << ' ' << ray.direction.z << '\n';
    }
    // The script travels on the command line, which leaves standard input free for the numbers.
    LinuxResult result = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(PYTHON_RAYS), input.str());
    // An ASSERT cannot be used in a function that returns a value. After a failed run the list
    // comes back short, and the size check in CompareWithPython stops the comparison.
    EXPECT_EQ(0, result.exitCode) << result.err;
    std::istringstream words(result.out);
    std::vector<std::string> hits;
    std::string word;
    while (words >> word)
        hits.push_back(word);
    return hits;
}

// All three lists run in parallel, one entry per ray. The distance in `picked` counts only where
// Python found a hit; on a miss it is merely printed in the failure message.
void CompareWithPython(const std::vector<std::string>& expected, const std::vector<float>& picked,
                       const std::vector<bool>& hit) {
    ASSERT_EQ(expected.size(), picked.size());
    uint32_t compared = 0;
    uint32_t hits = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == "skip")
            continue;
        ++compared;
        if (expected[i] == "none") {
            EXPECT_FALSE(hit[i]) << "ray " << i << " at " << picked[i];
            continue;
        }
        ++hits;
        EXPECT_TRUE(hit[i]) << "ray " << i;
        // The tolerance allows for the pick working in floats while the reference is computed in
        // double precision.
        EXPECT_NEAR(std::stod(expected[i]), picked[i], 1e-3) << "ray " << i;
    }
    // These two checks keep the test from passing on empty ground. With 120 rays at least 109 must
    // be compared, and of 120 compared rays more than 30 must hit something.
    EXPECT_GT(compared, expected.size() * 9 / 10);
    EXPECT_GT(hits, compared / 4);
}

// Every test gets a device on the test back end and an identity world matrix, so that GrGeosetPick
// sees mesh positions as world positions. The device is closed in TearDown, while `m_ddi` still
// exists.
class GrGeoset : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrTransformIdentity(GR_TRANSFORM_WORLD);
    }
    void TearDown() override { HandleClose(m_device); }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// The nearest distance along a ray to any point of the front-facing triangles inside the cylinder
// (slope 0) or cone (slope > 0) around it, from points sampled on every triangle.
float SampledNearest(const Mesh& mesh, const Ray& ray, bool cone, float size, uint32_t steps) {
    // A brute-force bound for the exact picks: it can only miss nearer points lying between
    // samples, so its result is never below the true nearest distance, apart from rounding.
    float best = INF;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const GrVec3& a = mesh.positions[mesh.indices[t]];
        const GrVec3& b = mesh.positions[mesh.indices[t + 1]];
        const GrVec3& c = mesh.positions[mesh.indices[t + 2]];
        // The normal (b - a) x (c - a) points along the ray on a back face. A product of exactly
        // 0, a triangle seen edge-on, is kept, as the pick also answers such triangles.
        if (GrVec3Dot(GrVec3Cross(GrVec3Sub(b, a), GrVec3Sub(c, a)), ray.direction) > 0)
            continue;
        // Keeping i + j <= steps keeps u + v <= 1, so samples stay within the triangle and include
        // its three corners. With 120 steps this makes 121 * 122 / 2 = 7381 samples per triangle.
        for (uint32_t i = 0; i <= steps; ++i) {
            for (uint32_t j = 0; i + j <= steps; ++j) {
                float u = float(i) / float(steps);
                float v = float(j) / float(steps);
                GrVec3 p = {a.x + u * (b.x - a.x) + v * (c.x - a.x), a.y + u * (b.y - a.y) + v * (c.y - a.y),
                            a.z + u * (b.z - a.z) + v * (c.z - a.z)};
                GrVec3 w = GrVec3Sub(p, ray.origin);
                // Splits the offset from the origin into its length along the ray and the
                // remainder at right angles to it. The along part is the distance a pick reports,
                // the remainder decides whether the sample is inside.
                float along = GrVec3Dot(w, ray.direction);
                GrVec3 across = {w.x - along * ray.direction.x, w.y - along * ray.direction.y,
                                 w.z - along * ray.direction.z};
                float radial = std::sqrt(GrVec3Dot(across, across));
                // A cone widens with distance: size 0.05 allows a radius of 0.25 at distance 5.
                // The cylinder keeps its radius. Samples behind the origin are ruled out by the
                // test on `along` below.
                float limit = cone ? size * along : size;
                if (along > 0 && radial <= limit && along < best)
                    best = along;
            }
        }
    }
    return best;
}

}  // namespace

TEST_F(GrGeoset, RayPicksEqualABruteForceRayTest) {
    // The fixed seed repeats the same meshes and rays from run to run, so a failing ray number can
    // be looked at again.
    std::mt19937 random(1234);
    std::vector<GrVec3> triangles;
    std::vector<Ray> rays;
    std::vector<float> picked;
    std::vector<bool> hit;
    for (uint32_t m = 0; m < 6; ++m) {
        GrVec3 centre = {float(m) * 10, -3, 2};
        Mesh mesh = RandomMesh(&random, 24, 40, centre);
        HGrGeoset geoset = MakeGeoset(mesh);
        ASSERT_NE(nullptr, geoset);
        for (const Ray& ray : RandomRays(&random, 40, centre)) {
            // The pick accepts only hits nearer than the value passed in, so it has to start far
            // beyond the mesh for every ray; a value left from the previous ray would hide farther
            // hits.
            float distance = 1e30f;
            hit.push_back(GrGeosetPick(geoset, ray.origin, ray.direction, 0, &distance));
            picked.push_back(distance);
            rays.push_back(ray);
        }
        // The same soup for Python, with the other meshes' rays aimed elsewhere.
        for (uint16_t index : mesh.indices)
            triangles.push_back(mesh.positions[index]);
        HandleClose(geoset);
    }
    CompareWithPython(PythonRayHits(triangles, rays), picked, hit);
}

TEST_F(GrGeoset, GroupPicksPlaceEachGroupByItsMatrix) {
    // Three groups of random triangles, each group moved and turned by its own matrix.
    std::mt19937 random(99);
    const uint32_t GROUP_VERTICES = 12;
    // The members follow the vertex format given at creation, position first and then the 32-bit
    // group index, because the array is handed over as raw vertex data.
    struct Vertex {
        GrVec3 p;
        uint32_t group;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    GrMatrix matrices[3];
    std::vector<GrVec3> placed;
    for (uint32_t group = 0; group < 3; ++group) {
        Mesh mesh = RandomMesh(&random, GROUP_VERTICES, 15, {0, 0, 0});
        float angle = 0.7f * float(group + 1);
        // A turn about z with the translation in the fourth column. Group 1 turns by 1.4 radians
        // and moves by (1, 0.5, -0.3). A pure rotation keeps the winding, so front faces stay
        // front faces for the reference as well.
        GrAxis rows[3] = {{std::cos(angle), -std::sin(angle), 0, float(group)},
                          {std::sin(angle), std::cos(angle), 0, 0.5f},
                          {0, 0, 1, -float(group) * 0.3f}};
        GrMatrixFromRows(&matrices[group], rows);
        for (const GrVec3& p : mesh.positions)
            vertices.push_back({p, group});
        for (uint16_t index : mesh.indices) {
            // Mesh indices start at 0 for each group, while the geoset has one vertex list: index
            // 3 of group 2 becomes 3 + 2 * 12 = 27.
            indices.push_back(uint16_t(index + group * GROUP_VERTICES));
            // The reference gets corners already placed in world space, whereas the geoset keeps
            // them unplaced and receives the matrices with each pick. Equal answers show that each
            // group was placed by its own matrix.
            placed.push_back(GrMatrixTransformPoint(matrices[group], mesh.positions[index]));
        }
    }
    // Null transform counts stand for one transform per group. No placements are needed, since the
    // pick below takes its matrices directly by group.
    HGrGeoset geoset = GrGeosetCreateGrouped(uint32_t(vertices.size()), GR_FVF_POSITION | GR_FVF_GROUP,
                                             vertices.data(), uint32_t(indices.size()), indices.data(), 3, nullptr, 0,
                                             nullptr, 0);
    ASSERT_NE(nullptr, geoset);
    CIGrGeoset* object = IGrGeosetGet(geoset);
    // The rays aim around (1, 0.5, 0), the mean x and y of the three group translations, so that
    // all groups have a chance of being hit.
    std::vector<Ray> rays = RandomRays(&random, 120, {1, 0.5f, 0});
    std::vector<float> picked;
    std::vector<bool> hit;
    for (const Ray& ray : rays) {
        float distance = 1e30f;
        hit.push_back(IGrGeosetPick(object, matrices, ray.origin, ray.direction, 0, &distance));
        picked.push_back(distance);
    }
    CompareWithPython(PythonRayHits(placed, rays), picked, hit);
    HandleClose(geoset);
}

TEST_F(GrGeoset, ConeAndCylinderPicksAgreeWithSampling) {
    std::mt19937 random(55);
    const uint32_t STEPS = 120;
    uint32_t checked = 0;
    for (uint32_t m = 0; m < 3; ++m) {
        GrVec3 centre = {0, 0, 0};
        Mesh mesh = RandomMesh(&random, 12, 10, centre);
        HGrGeoset geoset = MakeGeoset(mesh);
        for (const Ray& ray : RandomRays(&random, 12, centre)) {
            for (int cone = 0; cone < 2; ++cone) {
                float size = cone ? 0.05f : 0.2f;
                // The slack must exceed the sample spacing. An edge inside the cube is at most
                // 3.47 long, so with 120 steps some sample lies within 0.029 of any triangle
                // point; the cylinder grows by 0.08, and the cone by about 0.1 at distance 5.
                float slack = cone ? 0.02f : 0.08f;
                float distance = 1e30f;
                bool found = cone ? GrGeosetPick(geoset, ray.origin, ray.direction, size, &distance)
                                  : GrGeosetPickCylinder(geoset, ray.origin, ray.direction, size, &distance);
                // Exact answers lie at or below every sample inside the shape, and not below the
                // samples of a slightly wider shape by more than the sample spacing.
                float inside = SampledNearest(mesh, ray, cone != 0, size, STEPS);
                // The exact nearest point may fall between samples and have none inside the shape
                // itself. The wider shape takes in a neighbouring sample, which gives a lower
                // bound to hold the pick against.
                float wider = SampledNearest(mesh, ray, cone != 0, size + slack, STEPS);
                if (inside < INF) {
                    EXPECT_TRUE(found);
                    EXPECT_LE(distance, inside + 1e-3f);
                    ++checked;
                }
                if (found)
                    EXPECT_GE(distance, wider - 0.1f);
                else
                    EXPECT_EQ(1e30f, distance);
            }
        }
        HandleClose(geoset);
    }
    // There are 3 * 12 * 2 = 72 picks; more than ten must have had a sample inside, or the upper
    // bound was hardly tested.
    EXPECT_GT(checked, 10u);
}

TEST_F(GrGeoset, PartsCasesOfPicking) {
    // Two triangles sharing the diagonal x + y = 0, facing the ray from -z.
    const GrVec3 quad[4] = {{-1, -1, 5}, {-1, 1, 5}, {1, -1, 5}, {1, 1, 5}};
    // Both triangles have the same winding, with normals toward -z, so a ray going to +z meets two
    // front faces.
    const uint16_t two[6] = {0, 1, 2, 2, 1, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION, quad, 6, two, 0);
    float distance = 100;
    // A ray through the shared edge hits.
    EXPECT_TRUE(GrGeosetPick(geoset, {0.25f, -0.25f, 0}, {0, 0, 1}, 0, &distance));
    EXPECT_FLOAT_EQ(5, distance);
    // A nearer distance already found stays.
    distance = 4;
    // The quad lies at 5, beyond the 4 already found, so the pick returns false and must leave the
    // caller's distance alone.
    EXPECT_FALSE(GrGeosetPick(geoset, {0, 0.5f, 0}, {0, 0, 1}, 0, &distance));
    EXPECT_EQ(4, distance);
    // From behind the triangles face away.
    distance = 100;
    EXPECT_FALSE(GrGeosetPick(geoset, {0, 0.5f, 10}, {0, 0, -1}, 0, &distance));
    // Everything behind the origin: no hit at once.
    EXPECT_FALSE(GrGeosetPick(geoset, {0, 0.5f, 6}, {0, 0, 1}, 0, &distance));
    // The world matrix places the geoset.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, 2});
    // `distance` is still 100 here because the two misses before left it unchanged. The quad at z
    // = 5 moved by 2 is met at 7.
    EXPECT_TRUE(GrGeosetPick(geoset, {0, 0.5f, 0}, {0, 0, 1}, 0, &distance));
    EXPECT_FLOAT_EQ(7, distance);
    // The world matrix stays set between picks, so it goes back to identity before the next
    // checks, which expect unmoved distances.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    // A cylinder that holds a whole triangle reports its nearest corner.
    distance = 100;
    // The corners lie about 1.41 from the axis, well within radius 3, so no triangle edge crosses
    // the cylinder's surface and the answer has to come from the corners.
    EXPECT_TRUE(GrGeosetPickCylinder(geoset, {0, 0, 0}, {0, 0, 1}, 3, &distance));
    EXPECT_FLOAT_EQ(5, distance);
    HandleClose(geoset);

    // A triangle seen edge-on answers its nearest corner.
    const GrVec3 edgeOn[3] = {{-1, -1, 3}, {1, 1, 4}, {-1, -1, 6}};
    const uint16_t one[3] = {0, 1, 2};
    geoset = GrGeosetCreate(3, GR_FVF_POSITION, edgeOn, 3, one, 0);
    distance = 100;
    EXPECT_TRUE(GrGeosetPick(geoset, {0, 0, 0}, {0, 0, 1}, 0, &distance));
    // The ray enters this triangle at z = 3.5, halfway along the edge from 3 to 4, yet the
    // expected answer is the corner at 3: an edge-on triangle gets its nearest corner, not the
    // crossing.
    EXPECT_FLOAT_EQ(3, distance);
    HandleClose(geoset);

    // A triangle around the origin whose plane crosses the ray behind it is not hit there.
    const GrVec3 slanted[3] = {{-4, -2, -3}, {0, 3, -1}, {4, -2, 1}};
    geoset = GrGeosetCreate(3, GR_FVF_POSITION, slanted, 3, one, 0);
    distance = 100;
    // The plane meets the ray's line at z = -1, behind the origin, though the corner at z = 1 lies
    // ahead. Checking for corners ahead is therefore not enough; the distance itself must be
    // tested. From z = -5 the same crossing lies 4 ahead.
    EXPECT_FALSE(GrGeosetPick(geoset, {0, 0, 0}, {0, 0, 1}, 0, &distance));
    EXPECT_EQ(100, distance);
    EXPECT_TRUE(GrGeosetPick(geoset, {0, 0, -5}, {0, 0, 1}, 0, &distance));
    EXPECT_FLOAT_EQ(4, distance);
    HandleClose(geoset);

    // Collecting: the corners of every triangle the ray crosses, in model space.
    geoset = GrGeosetCreate(4, GR_FVF_POSITION, quad, 6, two, 0);
    TArray<GrVec3> corners;
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, 2});
    // At (0.5, 0.5) x + y is above 0, so only the second triangle is crossed. Its first corner is
    // quad[2], and its z stays 5 although the world matrix moves the geoset by 2.
    GrGeosetCollectTriangles(geoset, {0.5f, 0.5f, 0}, {0, 0, 1}, 0, &corners);
    ASSERT_EQ(3u, corners.Count());
    EXPECT_EQ(1.0f, corners[0].x);
    EXPECT_EQ(5.0f, corners[0].z);
    // Collecting appends, so the earlier corners must go before the next count.
    corners.Clear();
    // The axis runs through the shared diagonal, so the thin cylinder touches both triangles and
    // yields two times three corners.
    GrGeosetCollectTriangles(geoset, {0, 0, 0}, {0, 0, 1}, 0.1f, &corners);
    EXPECT_EQ(6u, corners.Count());
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    HandleClose(geoset);
}

TEST_F(GrGeoset, GroupsPlacementsAndIndexReplacement) {
    struct Vertex {
        GrVec3 p;
        uint32_t group;
        float uv[2];
    };
    std::vector<Vertex> vertices;
    // Vertices come in group order, ten to a group: 0 to 9, 10 to 19 and 20 to 29. The index list
    // below has one triangle in each.
    for (uint32_t i = 0; i < 30; ++i)
        vertices.push_back({{float(i), 0, 1}, i / 10, {0.5f, 0.5f}});
    std::vector<uint16_t> indices = {0, 1, 2, 10, 11, 12, 20, 21, 22};
    const uint32_t counts[3] = {1, 2, 1};
    // Read group after group by the counts 1, 2, 1: group 0 uses transform 0, group 1 blends 5 and
    // 2, group 2 uses 1. The largest is 5, hence the transform count of 6.
    const uint32_t placements[4] = {0, 5, 2, 1};
    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TEXCOORDS(1);
    HGrGeoset geoset = GrGeosetCreateGrouped(30, fvf, vertices.data(), 9, indices.data(), 3, counts, 4, placements, 0);
    ASSERT_NE(nullptr, geoset);
    CIGrGeoset* object = IGrGeosetGet(geoset);
    EXPECT_EQ(6u, IGrGeosetGetTransformCount(object));
    EXPECT_EQ(3u, IGrGeosetGetGroupCount(object));
    GrBound bounds[3];
    IGrGeosetGetGroupBounds(object, bounds);
    // Group 1 holds x from 10 to 19, whose middle is 14.5; bounds over all vertices would give
    // another centre.
    EXPECT_FLOAT_EQ(14.5f, bounds[1].m_center.x);

    // The back end reads vertices and indices by id; a replacement releases its copy, keeping the id.
    uint32_t id = object->GetId();
    // Plays the back end's part by reporting that it made a copy of this geoset. Without this the
    // replacements would have nothing to release and the queue check below would fail.
    DdiIdNotifyCreated(IGrDeviceGet(m_device)->GetId(), DDI_TYPE_GEOSET, id);
    const struct {
        uint32_t covered;
        uint32_t groups;
    } cases[] = {{15, 2}, {20, 3}, {0, 1}, {30, 3}};
    // Each case works on the result of the one before. Going from 0 covered vertices back to 30
    // shows that dropped groups return, and ending on 30 leaves the full geoset for the checks
    // that follow.
    for (const auto& c : cases) {
        // With no covered vertices even index 0 would reach too far, so that case passes an empty
        // list.
        EXPECT_TRUE(GrGeosetSetIndices(geoset, c.covered ? 3 : 0, indices.data(), c.covered, 0));
        EXPECT_EQ(c.groups, IGrGeosetGetGroupCount(object)) << c.covered;
    }
    EXPECT_EQ(id, object->GetId());
    std::vector<uint32_t> released = GrTestPeekQueue(m_device, 0);
    ASSERT_EQ(4u, released.size());  // only the first replacement found the back end's copy
    EXPECT_EQ((std::vector<uint32_t>{16, DDI_CMD_RELEASE, DDI_TYPE_GEOSET, id}), released);
    uint32_t count = 0;
    uint32_t covered = 0;
    const uint16_t* outIndices = nullptr;
    DdiGeosetGetIndices(id, &count, &outIndices, &covered);
    EXPECT_EQ(3u, count);
    EXPECT_EQ(30u, covered);
    const void* outVertices = nullptr;
    uint32_t outFvf = 0;
    DdiGeosetGetVertices(id, &count, &outVertices, &outFvf);
    EXPECT_EQ(30u, count);
    EXPECT_EQ(fvf, outFvf);
    // The vertices come back byte for byte in the format they were given, group indices and
    // texture coordinates included.
    EXPECT_EQ(0, std::memcmp(vertices.data(), outVertices, 30 * sizeof(Vertex)));
    // Indices beyond the covered vertices are refused and change nothing.
    const uint16_t pastCovered[3] = {0, 1, 29};
    // Index 29 would be fine for the 30 vertices but not for the 20 asked to be covered. The
    // covered count must still be 30 afterwards, not 20.
    EXPECT_FALSE(GrGeosetSetIndices(geoset, 3, pastCovered, 20, 0));
    EXPECT_EQ(30u, IGrGeosetGetVertexCount(object));

    // A set the geoset has is left alone; a set it lacks is filled.
    std::vector<float> dest(30 * 7, 9);
    // A destination vertex is 7 floats, 28 bytes: the position in floats 0 to 2, set 0 in 3 and 4,
    // set 1 in 5 and 6. The geoset has set 0 itself, so the 9 must survive.
    IGrGeosetFillTexCoord(object, dest.data(), GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), 28, nullptr, 0);
    EXPECT_EQ(9.0f, dest[3]);
    for (uint32_t i = 0; i < 30; ++i)
        std::memcpy(&dest[i * 7], &vertices[i].p, 12);
    // The mean is taken from the destination's positions, which is why they were copied in first.
    // For x from 0 to 29 it is 14.5, written to every vertex's set 1.
    IGrGeosetFillTexCoord(object, dest.data(), GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), 28, nullptr, 1);
    EXPECT_FLOAT_EQ(14.5f, dest[5]);
    const GrVec3 point = {3, 4, 5};
    IGrGeosetFillTexCoord(object, dest.data(), GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), 28, &point, 1);
    // Float 7 * 29 + 6 is the second coordinate of set 1 in the last vertex, so this also shows
    // that the fill reaches the end.
    EXPECT_EQ(4.0f, dest[7 * 29 + 6]);
    IGrGeosetZeroTexCoord(object, dest.data(), GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), 28, 1);
    EXPECT_EQ(0.0f, dest[7 * 29 + 6]);
    HandleClose(geoset);

    // Without placements the world transform count is 1; a copy takes new indices.
    const GrVec3 three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint16_t tri[3] = {0, 1, 2};
    geoset = GrGeosetCreate(3, GR_FVF_POSITION, three, 3, tri, 0);
    EXPECT_EQ(1u, IGrGeosetGetTransformCount(IGrGeosetGet(geoset)));
    const uint16_t reversed[3] = {0, 2, 1};
    HGrGeoset copy = GrGeosetCopy(geoset, 3, reversed, 0);
    EXPECT_NE(IGrGeosetGet(copy)->GetId(), IGrGeosetGet(geoset)->GetId());
    EXPECT_EQ(2u, IGrGeosetGet(copy)->m_data->m_indices[1]);
    HandleClose(copy);
    HandleClose(geoset);
}

TEST_F(GrGeoset, BadDataIsRefusedWithAWarning) {
    // Must exist before the first refusal, as the warnings are counted below.
    CTestLogCapture log;
    struct Vertex {
        GrVec3 p;
        uint32_t group;
    };
    // The calls below declare three groups, so valid group indices are 0 to 2 and vertex 1 with
    // group 3 is the one at fault.
    const Vertex grouped[3] = {{{0, 0, 0}, 0}, {{1, 0, 0}, 3}, {{0, 1, 0}, 1}};
    const uint16_t tri[3] = {0, 1, 2};
    const uint16_t beyond[3] = {0, 1, 3};
    const GrVec3 plain[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const GrVec3 nan[3] = {{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 1, 0}};
    const uint32_t five[1] = {5};
    const uint32_t huge[1] = {0xFFFFFFFF};
    // Each call breaks one rule. This one asks for three groups although the format carries no
    // group indices.
    EXPECT_EQ(nullptr, GrGeosetCreateGrouped(3, GR_FVF_POSITION, plain, 3, tri, 3, nullptr, 0, nullptr, 0));
    EXPECT_EQ(nullptr, GrGeosetCreateGrouped(3, GR_FVF_POSITION | GR_FVF_GROUP, grouped, 3, tri, 3, nullptr, 0, nullptr,
                                             0));
    EXPECT_EQ(nullptr, GrGeosetCreate(3, GR_FVF_POSITION, plain, 3, beyond, 0));
    EXPECT_EQ(nullptr, GrGeosetCreate(3, GR_FVF_NORMAL, plain, 3, tri, 0));
    EXPECT_EQ(nullptr, GrGeosetCreate(3, GR_FVF_POSITION, nan, 3, tri, 0));
    // Five placements go with the count of five, so the lists agree and only the limit of four
    // blended transforms is broken.
    EXPECT_EQ(nullptr, GrGeosetCreateGrouped(3, GR_FVF_POSITION, plain, 3, tri, 1, five, 5, nullptr, 0));
    // The largest placement plus one is the transform count, and 0xFFFFFFFF + 1 would wrap to 0 in
    // 32 bits; the value is far above the limit of 4096 and must be refused.
    EXPECT_EQ(nullptr, GrGeosetCreateGrouped(3, GR_FVF_POSITION, plain, 3, tri, 1, nullptr, 1, huge, 0));
    // Exactly one warning for each of the seven refusals.
    EXPECT_EQ(7u, log.Lines().size());
    EXPECT_TRUE(log.Has(L"GrGeosetCreate(): vertex 1 names group 3"));

    // A refused geoset frees the blocks it was to take over.
    void* vertices = MemAllocCopy(plain, sizeof(plain), 0, __FILE__, __LINE__);
    void* indices = MemAllocCopy(beyond, sizeof(beyond), 0, __FILE__, __LINE__);
    // Index 3 is beyond the three vertices, so creation fails. The test does not free the blocks
    // afterwards: with the take-over flags they belong to the call, even when it returns null.
    EXPECT_EQ(nullptr, GrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, static_cast<uint16_t*>(indices),
                                      GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES));
}
