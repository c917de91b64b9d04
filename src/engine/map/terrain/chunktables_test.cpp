// The chunk's start-up tables against the rows their definition lists.
#include "engine/map/terrain/chunktables.h"

#include <gtest/gtest.h>

#include <set>

// Spot-checks the finished tables against literal rows, one test for the boxes and one for the
// triangles. The rows are tied to the numbering of nodes and vertices, so a change in the order in
// which children or vertices are numbered fails here even if the geometry stays right.
TEST(ChunkTables, BoxRows) {
    const ChunkBoxTables& t = ChunkBoxTablesGet();
    EXPECT_EQ(32, t.size[0]);
    EXPECT_EQ(16, t.size[4]);
    EXPECT_EQ(8, t.size[20]);
    EXPECT_EQ(4, t.size[21]);
    EXPECT_EQ(2, t.size[340]);
    EXPECT_EQ(1, t.size[341]);
    EXPECT_EQ(1, t.size[1364]);
    const struct {
        uint32_t box, x, y;
    } origins[] = {{1, 0, 0}, {2, 16, 0}, {3, 0, 16}, {4, 16, 16}, {6, 8, 0}};
    for (const auto& o : origins) {
        EXPECT_EQ(o.x, t.origin[o.box][0]) << o.box;
        EXPECT_EQ(o.y, t.origin[o.box][1]) << o.box;
    }
    const uint8_t masks[] = {15, 5, 6, 9, 10};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(masks[i], t.edgeMask[i]) << i;
    EXPECT_EQ(2, t.across[1][CHUNK_SIDE_LEFT]);
    EXPECT_EQ(1, t.across[2][CHUNK_SIDE_LEFT]);
    // Box 5 has size 8 at the origin, so its left neighbour wraps to x = 24, which is box 10.
    EXPECT_EQ(10, t.across[5][CHUNK_SIDE_LEFT]);
    EXPECT_EQ(3, t.across[1][CHUNK_SIDE_TOP]);
    // Boxes 341 and 342 are sibling boxes of size 1, so their offsets lie just 4 * 1 * 1 = 4 bits
    // apart.
    const uint32_t offsets[][2] = {{0, 0}, {1, 0}, {2, 1024}, {3, 2048}, {4, 3072}, {341, 0}, {342, 4}};
    for (const auto& o : offsets)
        EXPECT_EQ(o[1], t.triangleOffset[o[0]]) << o[0];
    // The node with its apex on the box's left edge comes first, which is why box 4 lists 12
    // before 11.
    const uint32_t covering[][3] = {{0, 0, 1}, {1, 7, 8}, {2, 9, 10}, {3, 6, 13}, {4, 12, 11}, {5, 37, 38}};
    for (const auto& c : covering) {
        EXPECT_EQ(c[1], t.covering[c[0]][0]) << c[0];
        EXPECT_EQ(c[2], t.covering[c[0]][1]) << c[0];
    }
}

TEST(ChunkTables, TriangleRows) {
    const ChunkTriTables& t = ChunkTriTablesGet();
    const uint32_t vertices[][3] = {{0, 0, 32}, {1, 0, 0}, {2, 32, 0}, {3, 32, 32}, {4, 16, 16}, {5, 0, 16},
                                    {6, 16, 0}, {7, 32, 16}, {8, 16, 32}, {9, 8, 24}, {10, 8, 8}};
    for (const auto& v : vertices) {
        EXPECT_EQ(v[1], t.vertex[v[0]][0]) << v[0];
        EXPECT_EQ(v[2], t.vertex[v[0]][1]) << v[0];
    }
    const uint32_t nodes[][4] = {{0, 1, 2, 0}, {1, 3, 0, 2}, {2, 4, 0, 1}, {6, 5, 4, 0}, {7, 5, 1, 4}};
    for (const auto& n : nodes)
        for (uint32_t v = 0; v < 3; ++v)
            EXPECT_EQ(n[1 + v], t.node[n[0]][v]) << n[0];
    EXPECT_EQ(1, t.vertexIndex[0][0]);
    EXPECT_EQ(2, t.vertexIndex[0][32]);
    // (1, 0) first appears as an apex on the finest level, after the 17 x 17 + 16 x 16 = 545
    // points of the coarser ones.
    EXPECT_EQ(681, t.vertexIndex[0][1]);
    EXPECT_EQ(4, t.vertexIndex[16][16]);
    const uint32_t partners[][2] = {{0, 1}, {2, 4}, {3, 5}, {6, 13}, {7, 8}};
    for (const auto& p : partners) {
        EXPECT_EQ(p[1], t.basePartner[p[0]]) << p[0];
        EXPECT_EQ(p[0], t.basePartner[p[1]]) << p[1];
    }
    for (uint32_t n = 0; n <= 14; ++n)
        EXPECT_EQ(1, t.border[n]) << n;
    // Node 15 has corners (8, 24), (0, 16) and (16, 16): touching the border with one corner does
    // not count, an edge must lie on it.
    EXPECT_EQ(0, t.border[15]);
    EXPECT_EQ(32, t.squareSize[5]);
    EXPECT_EQ(16, t.squareSize[6]);
    EXPECT_EQ(16, t.squareSize[29]);
    const uint32_t origins[][3] = {{6, 0, 16}, {7, 0, 0}, {10, 16, 0}};
    for (const auto& o : origins) {
        EXPECT_EQ(o[1], t.squareOrigin[o[0]][0]) << o[0];
        EXPECT_EQ(o[2], t.squareOrigin[o[0]][1]) << o[0];
    }
    const uint32_t orientations[][2] = {{0, 0}, {1, 1}, {2, 4}, {7, 2}};
    for (const auto& o : orientations)
        EXPECT_EQ(o[1], t.orientation[o[0]]) << o[0];
    // Every grid point is one vertex.
    std::set<uint32_t> seen;
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x)
            seen.insert(t.vertexIndex[y][x]);
    EXPECT_EQ(1089u, seen.size());
    // With 1089 distinct values, a maximum of 1088 means the numbers are exactly 0 to 1088 and no
    // slot kept its 0xFFFF filler.
    EXPECT_EQ(1088u, *seen.rbegin());
}
