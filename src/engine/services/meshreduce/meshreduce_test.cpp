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

TEST(MeshReduce, ArbitraryMeshesReduceWithoutFault) {
    // Downloaded meshes reach the reducer after their indices are checked, nothing more: repeated
    // and folded triangles, copies at one position, stray locks. Seeded, a few hundred meshes.
    uint32_t state = 0x5EED;
    auto next = [&](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (int round = 0; round < 300; ++round) {
        Mesh mesh;
        mesh.format = next(2) ? FORMAT_TEXTURED : FORMAT_POSITION;
        uint32_t vertices = 3 + next(60);
        uint32_t grid = 1 + next(4);
        for (uint32_t v = 0; v < vertices; ++v)
            mesh.Add(float(next(grid)) * 0.05f, float(next(grid)), float(next(3)) * 0.5f, float(next(4)) * 0.25f,
                     float(next(4)) * 0.25f);
        uint32_t triangles = 1 + next(80);
        for (uint32_t t = 0; t < 3 * triangles; ++t)
            mesh.indices.push_back(uint16_t(next(vertices)));
        std::vector<uint16_t> locks;
        for (uint32_t l = next(4); l > 0; --l)
            locks.push_back(uint16_t(next(vertices)));
        std::vector<uint16_t> byError = ReduceByError(mesh, locks, float(next(100)) * 0.1f);
        std::vector<uint16_t> byBudget = ReduceToFaces(mesh, locks, next(triangles + 1));
        for (const std::vector<uint16_t>* out : {&byError, &byBudget}) {
            ASSERT_EQ(0u, out->size() % 3) << round;
            ASSERT_LE(out->size(), mesh.indices.size()) << round;
            for (uint16_t i : *out)
                ASSERT_LT(i, vertices) << round;
        }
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
