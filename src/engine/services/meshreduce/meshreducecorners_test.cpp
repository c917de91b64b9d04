// The reducer's lists of corners at each vertex against plain vectors of the same operations:
// appends, removals from any place and whole lists moved onto others, enough of them that runs
// move to the pool's end and the pool is packed again and again.
#include "engine/services/meshreduce/meshreducecorners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/services/meshreduce/meshreducedraw_test.h"

namespace {

::testing::AssertionResult SameLists(const CMeshCornerLists& lists, const std::vector<std::vector<uint32_t>>& model) {
    // The walk stops at the first vertex that differs; equal sizes in its message mean that the
    // corners or their order are wrong.
    for (uint32_t v = 0; v < model.size(); ++v) {
        std::vector<uint32_t> got(lists.Begin(v), lists.Begin(v) + lists.Count(v));
        if (got != model[v])
            return ::testing::AssertionFailure()
                   << "vertex " << v << " holds " << got.size() << " corners, expected " << model[v].size();
    }
    return ::testing::AssertionSuccess();
}

TEST(MeshCornerLists, KeepEachVertexsCornersInOrderThroughMovesAndPacking) {
    // Laid out for none, five runs of room 2 take 10 of a pool of 15. The first run to need a
    // third corner asks for room 6 or more, and 10 + 6 passes 15, so the pool is packed at once.
    // With one vertex, every move is onto itself and must change nothing.
    const struct {
        const char* name;
        uint32_t vertices;
        uint32_t expected;  // corners each vertex is laid out for
        uint32_t rounds;
    } cases[] = {
        {"laid out for none", 5, 0, 400},
        {"laid out for some", 40, 3, 3000},
        {"one vertex", 1, 1, 200},
    };
    CMeshTestDraw draw(0x5EED);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMeshCornerLists lists;
        std::vector<uint32_t> counts(c.vertices, c.expected);
        lists.Reset(c.vertices, counts.data());
        std::vector<std::vector<uint32_t>> model(c.vertices);
        // Numbers are not reused within a case, so a removal by value has exactly one match.
        uint32_t nextCorner = 0;
        for (uint32_t round = 0; round < c.rounds; ++round) {
            uint32_t v = draw(c.vertices);
            uint32_t op = draw(10);
            if (op < 5) {
                lists.Append(v, nextCorner);
                model[v].push_back(nextCorner++);
            } else if (op < 8 && !model[v].empty()) {
                uint32_t corner = model[v][draw(uint32_t(model[v].size()))];
                lists.Remove(v, corner);
                model[v].erase(std::find(model[v].begin(), model[v].end(), corner));
            } else {
                // A removal drawn for an empty list lands here too, so moves from empty lists are
                // covered.
                uint32_t to = draw(c.vertices);
                lists.MoveAll(v, to);
                if (to != v) {
                    model[to].insert(model[to].end(), model[v].begin(), model[v].end());
                    model[v].clear();
                }
            }
            // Packing rewrites every run, so all vertices are compared after each round, not just
            // the two touched.
            ASSERT_TRUE(SameLists(lists, model)) << "round " << round;
        }
    }
}

TEST(MeshCornerLists, ResetForgetsTheLastLists) {
    CMeshCornerLists lists;
    std::vector<uint32_t> counts = {2, 0, 1};
    lists.Reset(3, counts.data());
    lists.Append(0, 7);
    lists.Append(1, 8);
    lists.MoveAll(0, 2);
    // Reset leaves the old numbers in the pool and only zeroes the counts. Vertex 2's run starts
    // at the same place as before, so the 9 overwrites the 7 moved there.
    lists.Reset(3, counts.data());
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_EQ(0u, lists.Count(v)) << v;
    lists.Append(2, 9);
    ASSERT_EQ(1u, lists.Count(2));
    EXPECT_EQ(9u, lists.Begin(2)[0]);
}

}  // namespace
