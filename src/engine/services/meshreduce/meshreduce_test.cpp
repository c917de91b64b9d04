// Mesh reduction: collapses by error bound and by budget on generated grids and on spheres and
// tori made by openscad and converted by assimp, compared with meshoptimizer's simplifier.
#include "engine/services/meshreduce/meshreduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/services/meshreduce/meshreducedraw_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t FORMAT_POSITION = GR_FVF_POSITION;
const uint32_t FORMAT_TEXTURED = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);

struct Mesh {
    uint32_t format = FORMAT_POSITION;
    std::vector<float> data;  // vertices of GrFvfGetVertexSize(format) bytes
    std::vector<uint16_t> indices;

    uint32_t Floats() const { return GrFvfGetVertexSize(format) / 4; }
    uint32_t VertexCount() const { return uint32_t(data.size() / Floats()); }
    const float* Pos(uint32_t v) const { return &data[size_t(v) * Floats()]; }
    void Add(float x, float y, float z, float u = 0, float v = 0) {
        data.insert(data.end(), {x, y, z});
        if (format & GR_FVF_TEXCOORDS(1))
            data.insert(data.end(), {u, v});
    }
};

// A square of n x n unit cells in the z = 0 plane, wound toward +z, its texture coordinates
// running 0 to 1 across it. With `seam` the middle column exists twice: the right half uses copies whose u is one higher, as a texture that
// wraps there would.
Mesh Grid(uint32_t n, bool textured, bool seam) {
    Mesh mesh;
    mesh.format = textured ? FORMAT_TEXTURED : FORMAT_POSITION;
    std::vector<std::vector<uint16_t>> left(n + 1, std::vector<uint16_t>(n + 1));
    std::vector<std::vector<uint16_t>> right = left;
    for (uint32_t y = 0; y <= n; ++y) {
        for (uint32_t x = 0; x <= n; ++x) {
            float u = float(x) / float(n), v = float(y) / float(n);
            left[y][x] = right[y][x] = uint16_t(mesh.VertexCount());
            mesh.Add(float(x), float(y), 0, u, v);
            if (seam && x == n / 2) {
                right[y][x] = uint16_t(mesh.VertexCount());
                mesh.Add(float(x), float(y), 0, u + 1, v);
            }
        }
    }
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            const auto& at = x >= n / 2 ? right : left;
            uint16_t a = at[y][x], b = at[y][x + 1], c = at[y + 1][x], d = at[y + 1][x + 1];
            mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, c});
        }
    }
    return mesh;
}

std::vector<uint16_t> ReduceByError(const Mesh& mesh, const std::vector<uint16_t>& locks, float maxError) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(GrFvfGetVertexSize(mesh.format), mesh.VertexCount(), mesh.data.data(),
                             uint32_t(mesh.indices.size()), mesh.indices.data(), 0.1f, &adjacency);
    TArray<uint16_t> out;
    MeshReduceByError(mesh.format, mesh.VertexCount(), mesh.data.data(), uint32_t(mesh.indices.size()),
                      mesh.indices.data(), uint32_t(locks.size()), locks.data(), &adjacency, maxError, 100, 100,
                      &out);
    return std::vector<uint16_t>(out.begin(), out.end());
}

std::vector<uint16_t> ReduceToFaces(const Mesh& mesh, const std::vector<uint16_t>& locks, uint32_t faces) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(GrFvfGetVertexSize(mesh.format), mesh.VertexCount(), mesh.data.data(),
                             uint32_t(mesh.indices.size()), mesh.indices.data(), 0.1f, &adjacency);
    TArray<uint16_t> out;
    MeshReduceToFaceCount(mesh.format, mesh.VertexCount(), mesh.data.data(), uint32_t(mesh.indices.size()),
                          mesh.indices.data(), uint32_t(locks.size()), locks.data(), &adjacency, faces, 100, 100,
                          &out);
    return std::vector<uint16_t>(out.begin(), out.end());
}

// The z component of each triangle's doubled area vector.
std::vector<double> AreasZ(const Mesh& mesh, const std::vector<uint16_t>& indices) {
    std::vector<double> areas;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const float* a = mesh.Pos(indices[t]);
        const float* b = mesh.Pos(indices[t + 1]);
        const float* c = mesh.Pos(indices[t + 2]);
        areas.push_back(double(b[0] - a[0]) * (c[1] - a[1]) - double(b[1] - a[1]) * (c[0] - a[0]));
    }
    return areas;
}

// Every directed side between welded positions (equal coordinates) occurs once and has its
// reverse: a closed surface without cracks, however the copies of a seam were used.
::testing::AssertionResult WeldedClosed(const Mesh& mesh, const std::vector<uint16_t>& indices) {
    std::map<std::tuple<float, float, float>, uint32_t> ids;
    auto id = [&](uint16_t v) {
        const float* p = mesh.Pos(v);
        return ids.emplace(std::make_tuple(p[0], p[1], p[2]), uint32_t(ids.size())).first->second;
    };
    std::map<std::pair<uint32_t, uint32_t>, int> sides;
    for (size_t t = 0; t < indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            uint32_t a = id(indices[t + k]), b = id(indices[t + (k + 1) % 3]);
            if (a == b)
                return ::testing::AssertionFailure() << "triangle " << t / 3 << " folds to a line";
            if (++sides[{a, b}] > 1)
                return ::testing::AssertionFailure() << "side " << a << "-" << b << " occurs twice";
        }
    }
    for (const auto& side : sides)
        if (!sides.count({side.first.second, side.first.first}))
            return ::testing::AssertionFailure() << "side " << side.first.first << "-" << side.first.second
                                                 << " has no neighbour";
    return ::testing::AssertionSuccess();
}

std::set<uint16_t> Used(const std::vector<uint16_t>& indices) {
    return std::set<uint16_t>(indices.begin(), indices.end());
}

TEST(MeshReduce, NothingCollapsesWithoutRoom) {
    for (bool textured : {false, true}) {
        Mesh mesh = Grid(6, textured, textured);
        EXPECT_EQ(mesh.indices, ReduceToFaces(mesh, {}, uint32_t(mesh.indices.size() / 3))) << textured;
        EXPECT_EQ(mesh.indices, ReduceByError(mesh, {}, 0)) << textured;
        EXPECT_EQ(mesh.indices, ReduceByError(mesh, {}, -1)) << textured;
    }
}

TEST(MeshReduce, FlatGridKeepsItsBorderAndCoverage) {
    // Inside a plane every collapse is free; the border's constraint planes keep the outline, so
    // the result still covers the square exactly once, wound as before.
    const struct {
        const char* name;
        bool textured;
        bool seam;
        float bound;
    } cases[] = {{"positions", false, false, 1e-3f}, {"texture", true, false, 0.5f}, {"texture seam", true, true, 0.5f}};
    for (const auto& c : cases) {
        Mesh mesh = Grid(10, c.textured, c.seam);
        std::vector<uint16_t> out = ReduceByError(mesh, {}, c.bound);
        EXPECT_LT(out.size(), mesh.indices.size() / 2) << c.name;
        double sum = 0;
        for (double a : AreasZ(mesh, out)) {
            EXPECT_GT(a, 0) << c.name;
            sum += a;
        }
        EXPECT_NEAR(200.0, sum, 1e-3) << c.name;
        // The four corners hold the outline.
        std::set<std::pair<float, float>> corners;
        for (uint16_t v : out)
            if ((mesh.Pos(v)[0] == 0 || mesh.Pos(v)[0] == 10) && (mesh.Pos(v)[1] == 0 || mesh.Pos(v)[1] == 10))
                corners.emplace(mesh.Pos(v)[0], mesh.Pos(v)[1]);
        EXPECT_EQ(4u, corners.size()) << c.name;
    }
}

TEST(MeshReduce, LockedAndUnusedVerticesStayAsTheyWere) {
    // A curved sheet: in a plane every collapse is free and the fold check's factor of 4 leaves
    // a free collapse free.
    Mesh mesh = Grid(10, false, false);
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v)
        mesh.data[3 * v + 2] = 0.5f * std::sin(mesh.data[3 * v]) * std::cos(0.7f * mesh.data[3 * v + 1]);
    // Vertex 121 is used by no triangle.
    mesh.Add(0.5f, 0.5f, 0);
    std::vector<uint16_t> locks;
    for (uint16_t v = 0; v < 121; v += 7)
        locks.push_back(v);
    for (std::vector<uint16_t> out : {ReduceByError(mesh, locks, 1.0f), ReduceToFaces(mesh, locks, 100)}) {
        std::set<uint16_t> used = Used(out);
        for (uint16_t v : locks)
            EXPECT_TRUE(used.count(v)) << v;
        EXPECT_FALSE(used.count(121));
        EXPECT_LT(out.size(), mesh.indices.size());
    }
    // With every vertex locked each edge costs infinity and nothing moves.
    std::vector<uint16_t> all;
    for (uint16_t v = 0; v < 121; ++v)
        all.push_back(v);
    EXPECT_EQ(mesh.indices, ReduceByError(mesh, all, 1e30f));
    EXPECT_EQ(mesh.indices, ReduceToFaces(mesh, all, 1));
}

TEST(MeshReduce, BudgetCountsCollapses) {
    // (200 - target) / 2 collapses, each removing two triangles inside and one on the border.
    Mesh mesh = Grid(10, false, false);
    for (uint32_t target : {200u, 199u, 150u, 100u, 50u}) {
        uint32_t budget = (200 - target) / 2;
        size_t faces = ReduceToFaces(mesh, {}, target).size() / 3;
        EXPECT_LE(faces, 200u - budget) << target;
        EXPECT_GE(faces, 200u - 2 * budget) << target;
        EXPECT_GE(faces, target - 1) << target;
    }
}

TEST(MeshReduce, CollapsesThatFlattenATriangleWait) {
    // Vertices 3, 5, 6 and 8 lie 0.00004 off lines of the others: some collapses leave a
    // triangle whose normal is shorter than 0.001 though it still faces its old way. Such a
    // collapse costs four times as much, and the budget goes to others first.
    Mesh mesh;
    const float positions[][3] = {
        {20, 10, 0.002f},     {30, 10, 0},          {30, 40, 0},     {10, 10.0000401f, 0},      {20, 20, 0.001f},
        {20, 10.0000401f, 0}, {40, 30.0000401f, 0}, {20, 0, 0.001f}, {20, 40.0000801f, 0.001f}, {0, 0, 0.001f}};
    for (const auto& p : positions)
        mesh.Add(p[0], p[1], p[2]);
    mesh.indices = {2, 1, 9, 3, 7, 4, 4, 5, 7, 7, 5, 3, 5, 9, 1, 3, 9, 1, 8, 4, 9, 2, 6, 4, 8, 3, 1};
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 9, 3, 7, 4, 4, 1, 7, 7, 1, 3, 3, 9, 1, 8, 4, 9, 8, 3, 1}),
              ReduceToFaces(mesh, {}, 4));
}

TEST(MeshReduce, OutputIsAppendedAndKeepsTheInputOrder) {
    Mesh mesh = Grid(4, false, false);
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(12, mesh.VertexCount(), mesh.data.data(), uint32_t(mesh.indices.size()),
                             mesh.indices.data(), 0.1f, &adjacency);
    TArray<uint16_t> out;
    out.Add(7);
    MeshReduceToFaceCount(mesh.format, mesh.VertexCount(), mesh.data.data(), uint32_t(mesh.indices.size()),
                          mesh.indices.data(), 0, nullptr, &adjacency, 32, 100, 100, &out);
    ASSERT_EQ(mesh.indices.size() + 1, out.Count());
    EXPECT_EQ(7, out[0]);
    EXPECT_EQ(0, std::memcmp(mesh.indices.data(), &out[1], mesh.indices.size() * 2));
}

// A seeded stream of small meshes as downloads can bring them after their indices are checked:
// repeated and folded triangles, copies at one position, stray locks.
class CArbitraryMeshes {
public:
    struct Case {
        Mesh mesh;
        std::vector<uint16_t> locks;
        float maxError;
        uint32_t faces;
    };

    Case Next() {
        Case c;
        Mesh& mesh = c.mesh;
        mesh.format = m_draw(2) ? FORMAT_TEXTURED : FORMAT_POSITION;
        uint32_t vertices = 3 + m_draw(60);
        uint32_t grid = 1 + m_draw(4);
        for (uint32_t v = 0; v < vertices; ++v)
            mesh.Add(float(m_draw(grid)) * 0.05f, float(m_draw(grid)), float(m_draw(3)) * 0.5f,
                     float(m_draw(4)) * 0.25f, float(m_draw(4)) * 0.25f);
        uint32_t triangles = 1 + m_draw(80);
        for (uint32_t t = 0; t < 3 * triangles; ++t)
            mesh.indices.push_back(uint16_t(m_draw(vertices)));
        for (uint32_t l = m_draw(4); l > 0; --l)
            c.locks.push_back(uint16_t(m_draw(vertices)));
        c.maxError = float(m_draw(100)) * 0.1f;
        c.faces = m_draw(triangles + 1);
        return c;
    }

private:
    CMeshTestDraw m_draw{0x5EED};
};

TEST(MeshReduce, ArbitraryMeshesReduceWithoutFault) {
    CArbitraryMeshes meshes;
    for (int round = 0; round < 300; ++round) {
        CArbitraryMeshes::Case c = meshes.Next();
        std::vector<uint16_t> byError = ReduceByError(c.mesh, c.locks, c.maxError);
        std::vector<uint16_t> byBudget = ReduceToFaces(c.mesh, c.locks, c.faces);
        for (const std::vector<uint16_t>* out : {&byError, &byBudget}) {
            ASSERT_EQ(0u, out->size() % 3) << round;
            ASSERT_LE(out->size(), c.mesh.indices.size()) << round;
            for (uint16_t i : *out)
                ASSERT_LT(i, c.mesh.VertexCount()) << round;
        }
    }
}

// FNV-1a over the indices, to compare whole outputs with recorded ones.
uint64_t HashIndices(uint64_t hash, const std::vector<uint16_t>& indices) {
    for (uint16_t i : indices) {
        hash = (hash ^ (i & 0xFF)) * 0x100000001B3ull;
        hash = (hash ^ (i >> 8)) * 0x100000001B3ull;
    }
    return hash;
}

// A rippled torus of rings x sides quads, so that collapses differ in cost.
Mesh Torus(uint32_t rings, uint32_t sides) {
    Mesh mesh;
    for (uint32_t i = 0; i < rings; ++i) {
        double a = 2 * 3.14159265358979 * i / rings;
        for (uint32_t j = 0; j < sides; ++j) {
            double b = 2 * 3.14159265358979 * j / sides;
            double r = 3 + 0.2 * std::sin(7 * a) * std::cos(5 * b);
            mesh.Add(float((10 + r * std::cos(b)) * std::cos(a)), float((10 + r * std::cos(b)) * std::sin(a)),
                     float(r * std::sin(b)));
        }
    }
    auto at = [&](uint32_t ring, uint32_t side) { return uint16_t((ring % rings) * sides + side % sides); };
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < sides; ++j)
            mesh.indices.insert(mesh.indices.end(),
                                {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    return mesh;
}

TEST(MeshReduce, ResultsStayAsRecorded) {
    // The order of collapses is the reducer's contract, ties included: any change to how the
    // records, the queue or the rings are kept must leave every output as it was.
    uint64_t arbitrary = 0xCBF29CE484222325ull;
    CArbitraryMeshes meshes;
    for (int round = 0; round < 300; ++round) {
        CArbitraryMeshes::Case c = meshes.Next();
        arbitrary = HashIndices(arbitrary, ReduceByError(c.mesh, c.locks, c.maxError));
        arbitrary = HashIndices(arbitrary, ReduceToFaces(c.mesh, c.locks, c.faces));
    }
    EXPECT_EQ(0x52F3BAD862D435EAull, arbitrary);

    Mesh seamed = Grid(16, true, true);
    std::vector<uint16_t> locks = {0, 5, 40, 41};
    const struct {
        const char* name;
        std::vector<uint16_t> out;
        uint64_t expected;
    } cases[] = {
        {"seamed grid by error", ReduceByError(seamed, locks, 0.5f), 0xE61BE5D9FC3112C4ull},
        {"seamed grid to 100 faces", ReduceToFaces(seamed, locks, 100), 0x47B923BC02EB09EAull},
        {"torus to half", ReduceToFaces(Torus(60, 40), {}, 60 * 40), 0x2E94E6D9C03D8299ull},
        {"torus by error", ReduceByError(Torus(60, 40), {7}, 0.05f), 0x95A66121BA4F3F3Full},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, HashIndices(0xCBF29CE484222325ull, c.out)) << c.name << " " << c.out.size();
}

TEST(MeshReduce, KeptWorkspaceLeavesNoTrace) {
    // Each call takes over the arrays of the last one: whatever a larger mesh with seams, texture
    // coordinates and locks left in them, a smaller mesh comes out as it did before it.
    const struct {
        const char* name;
        Mesh mesh;
        std::vector<uint16_t> locks;
    } cases[] = {{"plain torus", Torus(12, 8), {}}, {"seamed grid", Grid(6, true, true), {3}}};
    std::vector<std::vector<uint16_t>> before;
    for (const auto& c : cases) {
        before.push_back(ReduceToFaces(c.mesh, c.locks, uint32_t(c.mesh.indices.size() / 6)));
        before.push_back(ReduceByError(c.mesh, c.locks, 0.5f));
    }
    Mesh larger = Grid(30, true, true);
    ReduceToFaces(larger, {0, 7, 100}, 300);
    ReduceByError(larger, {0, 7, 100}, 0.5f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(before[2 * i], ReduceToFaces(c.mesh, c.locks, uint32_t(c.mesh.indices.size() / 6))) << c.name;
        EXPECT_EQ(before[2 * i + 1], ReduceByError(c.mesh, c.locks, 0.5f)) << c.name;
    }
}

// --- Spheres and tori from openscad, converted to OBJ by assimp ---

Mesh ScadMesh(const std::string& scad) {
    std::string command = "printf '%s' " + LinuxQuote(scad) +
                          " > m.scad && openscad -o m.stl m.scad >/dev/null 2>&1 && "
                          "assimp export m.stl m.obj -jiv >/dev/null && cat m.obj";
    LinuxResult result = LinuxRun({"openscad", "assimp-utils"}, command);
    EXPECT_EQ(0, result.exitCode) << result.err;
    Mesh mesh;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            float x, y, z;
            words >> x >> y >> z;
            mesh.Add(x, y, z);
        } else if (kind == "f") {
            for (int k = 0; k < 3; ++k) {
                std::string corner;
                words >> corner;
                mesh.indices.push_back(uint16_t(std::stoul(corner) - 1));
            }
        }
    }
    return mesh;
}

// The same surface with a spherical texture mapping: u runs around the z axis and wraps, so the
// triangles across the wrap use copies of their vertices with u one higher.
Mesh WithWrappedTexture(const Mesh& source) {
    Mesh mesh;
    mesh.format = FORMAT_TEXTURED;
    std::vector<float> us;
    for (uint32_t v = 0; v < source.VertexCount(); ++v) {
        const float* p = source.Pos(v);
        float u = float(std::atan2(p[1], p[0]) / (2 * 3.14159265358979) + 0.5);
        us.push_back(u);
        mesh.Add(p[0], p[1], p[2], u, p[2] * 0.05f);
    }
    std::map<uint16_t, uint16_t> copies;
    for (size_t t = 0; t < source.indices.size(); t += 3) {
        float lo = 2, hi = -1;
        for (int k = 0; k < 3; ++k) {
            lo = std::min(lo, us[source.indices[t + k]]);
            hi = std::max(hi, us[source.indices[t + k]]);
        }
        for (int k = 0; k < 3; ++k) {
            uint16_t v = source.indices[t + k];
            if (hi - lo > 0.5f && us[v] < 0.5f) {
                auto found = copies.find(v);
                if (found == copies.end()) {
                    const float* p = source.Pos(v);
                    found = copies.emplace(v, uint16_t(mesh.VertexCount())).first;
                    mesh.Add(p[0], p[1], p[2], us[v] + 1, p[2] * 0.05f);
                }
                v = found->second;
            }
            mesh.indices.push_back(v);
        }
    }
    return mesh;
}

// The largest distance of the input's vertices from our reduced surface and from
// meshopt_simplify's at the same index count, measured by numpy.
struct Distances {
    double ours = 0;
    double theirs = 0;
    size_t theirCount = 0;
};

Distances CompareWithMeshopt(const Mesh& mesh, const std::vector<uint16_t>& reduced) {
    std::string input;
    auto put32 = [&](uint32_t value) { input.append(reinterpret_cast<const char*>(&value), 4); };
    put32(mesh.VertexCount());
    put32(uint32_t(mesh.indices.size()));
    put32(uint32_t(reduced.size()));
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v)
        input.append(reinterpret_cast<const char*>(mesh.Pos(v)), 12);
    for (uint16_t i : mesh.indices)
        put32(i);
    for (uint16_t i : reduced)
        put32(i);
    std::string command = "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/meshref/meshref.py") +
                          " compare";
    LinuxResult result = LinuxRun({"python3", "python3-numpy", "libmeshoptimizer-dev"}, command, input);
    EXPECT_EQ(0, result.exitCode) << result.err;
    Distances d;
    std::istringstream(result.out) >> d.ours >> d.theirs >> d.theirCount;
    return d;
}

TEST(MeshReduce, ScadShapesReduceCloseToMeshoptimizer) {
    const struct {
        const char* name;
        const char* scad;
        float bound;
        float texturedBound;
    } cases[] = {
        {"sphere", "sphere(r=10, $fn=40);", 0.05f, 0.5f},
        {"torus", "rotate_extrude($fn=48) translate([10, 0]) circle(r=3, $fn=20);", 0.05f, 0.5f},
    };
    for (const auto& c : cases) {
        Mesh plain = ScadMesh(c.scad);
        ASSERT_GT(plain.indices.size(), 1000u) << c.name;
        for (bool textured : {false, true}) {
            Mesh mesh = textured ? WithWrappedTexture(plain) : plain;
            ASSERT_TRUE(WeldedClosed(mesh, mesh.indices)) << c.name;
            // Every thirteenth vertex is locked, as expansion locks its seam records' vertices.
            std::vector<uint16_t> locks;
            for (uint16_t v = 0; v < mesh.VertexCount(); v += 13)
                locks.push_back(v);
            std::vector<uint16_t> level1 = ReduceByError(mesh, locks, textured ? c.texturedBound : c.bound);
            SCOPED_TRACE(std::string(c.name) + (textured ? " textured" : " plain") + ": " +
                         std::to_string(mesh.indices.size()) + " -> " + std::to_string(level1.size()));
            EXPECT_LT(double(level1.size()), 0.9 * double(mesh.indices.size()));
            EXPECT_GT(level1.size(), 0u);
            std::set<uint16_t> used = Used(level1);
            for (uint16_t v : locks)
                EXPECT_TRUE(used.count(v)) << "locked vertex " << v << " removed";
            EXPECT_TRUE(WeldedClosed(mesh, level1));

            Distances d = CompareWithMeshopt(mesh, level1);
            std::printf("%s %s: %zu -> %zu indices, largest distance %.4f, meshopt %.4f at %zu\n", c.name,
                        textured ? "textured" : "plain", mesh.indices.size(), level1.size(), d.ours, d.theirs,
                        d.theirCount);
            EXPECT_GT(d.theirCount, 0u);
            EXPECT_LE(d.ours, 2 * d.theirs);
        }
    }
}

}  // namespace
