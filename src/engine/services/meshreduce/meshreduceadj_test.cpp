// Mesh adjacency: welding by position, neighbours through indices and through welded positions,
// and the runs of welded vertices.
#include "engine/services/meshreduce/meshreduceadj.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/death.h"

namespace {

struct P3 {
    float x, y, z;
};

struct AdjResult {
    bool repeated;
    std::vector<int32_t> indexAdj;
    std::vector<int32_t> sharedAdj;
    std::vector<uint16_t> groups;
};

AdjResult Build(const std::vector<P3>& positions, const std::vector<uint16_t>& indices, float weld) {
    MeshReduceAdjacency adjacency;
    AdjResult r;
    r.repeated = MeshReduceBuildAdjacency(sizeof(P3), uint32_t(positions.size()), positions.data(),
                                          uint32_t(indices.size()), indices.data(), weld, &adjacency);
    r.indexAdj.assign(adjacency.m_indexAdj.begin(), adjacency.m_indexAdj.end());
    r.sharedAdj.assign(adjacency.m_sharedAdj.begin(), adjacency.m_sharedAdj.end());
    r.groups.assign(adjacency.m_sharedGroups.begin(), adjacency.m_sharedGroups.end());
    return r;
}

TEST(MeshAdjacency, NeighboursOfSmallMeshes) {
    const struct {
        const char* name;
        std::vector<P3> positions;
        std::vector<uint16_t> indices;
        bool repeated;
        std::vector<int32_t> indexAdj;
        std::vector<int32_t> sharedAdj;
        std::vector<uint16_t> groups;
    } cases[] = {
        {"single triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, false, {-1, -1, -1}, {-1, -1, -1}, {}},
        {"two triangles over one side",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {0, 1, 2, 2, 1, 3},
         false,
         {-1, 1, -1, 0, -1, -1},
         {-1, 1, -1, 0, -1, -1},
         {}},
        // Vertices 3 and 4 are copies of 2 and 1 with other attributes: a seam along the side.
        {"seam between copies",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}},
         {0, 1, 2, 3, 4, 5},
         false,
         {-1, -1, -1, -1, -1, -1},
         {-1, 1, -1, 0, -1, -1},
         {2, 4, 1, 2, 3, 2}},
        // Triangles 0 and 1 both run 0 -> 1; the first keeps the side, so triangle 2's reverse
        // side finds triangle 0.
        {"repeated directed side",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
         {0, 1, 2, 0, 1, 3, 1, 0, 4},
         true,
         {2, -1, -1, 2, -1, -1, 0, -1, -1},
         {2, -1, -1, 2, -1, -1, 0, -1, -1},
         {}},
        // Vertex 3 is a copy of 1. Triangles 1 and 2 both run from that position to vertex 0,
        // triangle 1 first and through the copy: triangle 0's side 0 meets triangle 1 through
        // the positions and triangle 2 through the indices.
        {"index neighbour behind a welded one",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}},
         {0, 1, 2, 3, 0, 4, 1, 0, 4},
         true,
         {2, -1, -1, -1, -1, -1, 0, -1, -1},
         {1, -1, -1, 0, -1, -1, 0, -1, -1},
         {2, 3, 1}},
    };
    for (const auto& c : cases) {
        AdjResult r = Build(c.positions, c.indices, 0.1f);
        EXPECT_EQ(c.repeated, r.repeated) << c.name;
        EXPECT_EQ(c.indexAdj, r.indexAdj) << c.name;
        EXPECT_EQ(c.sharedAdj, r.sharedAdj) << c.name;
        EXPECT_EQ(c.groups, r.groups) << c.name;
    }
}

TEST(MeshAdjacency, WeldsWithinTheDistanceAcrossCellKeys) {
    // With weld 0.1 a cell is 1.0 wide in x + y + z: 0.99 and 1.01 lie in cells 0 and 1.
    const struct {
        const char* name;
        float weld;
        P3 first;
        P3 second;
        bool welded;
    } cases[] = {
        {"neighbouring cells, low first", 0.1f, {0.99f, 0, 0}, {1.01f, 0, 0}, true},
        {"neighbouring cells, high first", 0.1f, {1.01f, 0, 0}, {0.99f, 0, 0}, true},
        {"exactly the weld distance", 0.5f, {0, 0, 0}, {0.5f, 0, 0}, true},
        {"just beyond it", 0.5f, {0, 0, 0}, {0.5001f, 0, 0}, false},
        {"negative sums", 0.1f, {-0.99f, 0, 0}, {-1.01f, 0, 0}, true},
        {"same sum far apart", 0.1f, {1, 0, 0}, {0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        std::vector<P3> positions = {c.first, c.second, {5, 5, 5}};
        AdjResult r = Build(positions, {0, 1, 2}, c.weld);
        std::vector<uint16_t> expected;
        if (c.welded)
            expected = {2, 1, 0};
        EXPECT_EQ(expected, r.groups) << c.name;
    }
}

TEST(MeshAdjacency, WeldsToTheFirstPositionInKeyOrder) {
    // Cells are 1.0 wide in x + y + z. Vertex 2 lies within 0.1 of both earlier positions, which
    // lie 0.13 apart: vertex 1's position, under its own key, is probed before vertex 0's, under
    // the next key, although vertex 0 made its position first.
    std::vector<P3> positions = {{1.05f, 0, 0}, {0.92f, 0, 0}, {0.985f, 0, 0}};
    AdjResult r = Build(positions, {0, 1, 2}, 0.1f);
    EXPECT_EQ((std::vector<uint16_t>{2, 2, 1}), r.groups);
}

TEST(MeshAdjacency, RunsFollowTheFirstVertexOfEachPosition) {
    // Positions A (vertices 1, 3, 4) and B (vertices 0, 2): B was created first.
    std::vector<P3> positions = {{9, 9, 9}, {1, 2, 3}, {9, 9, 9}, {1, 2, 3}, {1.01f, 2, 3}, {4, 4, 4}};
    AdjResult r = Build(positions, {0, 1, 5, 2, 3, 4}, 0.1f);
    EXPECT_EQ((std::vector<uint16_t>{2, 2, 0, 3, 4, 3, 1}), r.groups);
}

TEST(MeshAdjacency, BadArgumentsAreFatal) {
    std::vector<P3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<uint16_t> indices = {0, 1, 2, 0};
    MeshReduceAdjacency adjacency;
    EXPECT_ASSERTION(MeshReduceBuildAdjacency(sizeof(P3), 3, positions.data(), 4, indices.data(), 0.1f, &adjacency),
                 "indexCount % 3 == 0");
    indices = {0, 1, 3};
    EXPECT_ASSERTION(MeshReduceBuildAdjacency(sizeof(P3), 3, positions.data(), 3, indices.data(), 0.1f, &adjacency),
                 "index < vertexCount");
    EXPECT_ASSERTION(MeshReduceBuildAdjacency(8, 3, positions.data(), 3, indices.data(), 0.1f, &adjacency),
                 "vertexSize >= sizeof(Coord3f)");
}

}  // namespace
