// Chunk geometry: base vertices, normals at the edges, error and peak fields.
#include "engine/map/terrain/chunkgeom.h"

#include "engine/map/terrain/mapgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Sets single heights in a flat terrain and checks the geometry derived from them. Heights are
// written straight into the map, which leaves the cached base vertices as they were. Expected
// values come from hand-worked cases and from a second roughness calculation in doubles. Each test
// makes its own terrain and destroys it at the end.
void SetHeight(Terrain* terrain, uint32_t x, uint32_t y, float h) {
    std::memcpy(MapGridElement(&terrain->mapMgr.heights, x, y), &h, 4);
}

// Two chunks side by side, 64 x 32 tiles, so vertices run to (64, 32). The tests rely on a
// starting height of -100.
Terrain* Flat() {
    return TerrainNew({0, 0, 6144, 3072}, 0);
}

}  // namespace

TEST(ChunkGeom, FlatChunksAreSmooth) {
    Terrain* terrain = Flat();
    uint8_t error[CHUNK_SPLITTABLE_BOXES];
    ChunkErrorField(terrain, 1, 0, error);
    for (uint8_t e : error)
        ASSERT_EQ(0, e);
    TerrainDestroy(terrain);
}

TEST(ChunkGeom, ARaisedVertexIsRoughAndThePeak) {
    Terrain* terrain = Flat();
    // The middle vertex (5, 9) of the size-2 box at (4, 8), raised 90 (z grows down).
    SetHeight(terrain, 32 + 5, 9, -190);
    uint8_t error[CHUNK_SPLITTABLE_BOXES];
    ChunkErrorField(terrain, 1, 0, error);
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    // 0 stands for not found; it is the root and cannot turn up in the range searched.
    uint32_t box = 0;
    for (uint32_t b = 85; b < 341; ++b)
        if (boxes.origin[b][0] == 4 && boxes.origin[b][1] == 8)
            box = b;
    ASSERT_NE(0u, box);
    // One vertex 90 off plane A: 4 * 90 / 9 = 40.
    EXPECT_EQ(40, error[box]);
    uint16_t peak[CHUNK_SPLITTABLE_BOXES];
    float greatest;
    ChunkPeakField(terrain, 1, 0, peak, &greatest);
    // The raised vertex is at -190, a smaller number, so the greatest height is still that of the
    // flat ground.
    EXPECT_EQ(-100.0f, greatest);
    const uint16_t vertex = ChunkTriTablesGet().vertexIndex[9][5];
    // Climbs by parent, as in 85, 21, 5, 1, and stops before the root, whose peak is checked after
    // the loop.
    for (uint32_t b = box; b; b = (b - 1) / 4) {
        EXPECT_NE(0, error[b]) << b;
        EXPECT_EQ(vertex, peak[b]) << b;
    }
    EXPECT_EQ(vertex, peak[0]);
    TerrainDestroy(terrain);
}

// The roughness by its definition, in doubles: vertices past the diagonal against the lower
// right half's plane, the rest against the upper left half's.
double Roughness(const Terrain* terrain, uint32_t bx, uint32_t by, uint32_t e) {
    auto h = [&](uint32_t i, uint32_t j) { return double(TerrainMapHeight(&terrain->mapMgr, bx + i, by + j)); };
    const double g = 96.0 * e;
    const double p0[3] = {0, 0, h(0, 0)}, p1[3] = {g, 0, h(e, 0)}, p2[3] = {0, -g, h(0, e)}, p3[3] = {g, -g, h(e, e)};
    auto plane = [](const double* a, const double* b, const double* c, double* n) {
        // The normal is the cross product of the edges from b to c and from b to a, scaled to unit
        // length.
        const double u[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]}, v[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            n[k] /= length;
        // The offset that makes the distance zero at a, and so over the whole plane.
        n[3] = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
    };
    double a[4], b[4];
    plane(p0, p1, p2, a);
    plane(p2, p1, p3, b);
    double sum = 0;
    for (uint32_t j = 0; j <= e; ++j)
        for (uint32_t i = 0; i <= e; ++i) {
            const double* n = i + j > e ? b : a;
            // The y term is subtracted because rows run towards negative y.
            const double d = n[0] * 96.0 * i - n[1] * 96.0 * j + n[2] * h(i, j) + n[3];
            sum += d * d;
        }
    return 4 * std::sqrt(sum) / ((e + 1) * (e + 1));
}

TEST(ChunkGeom, RoughnessMeasuresEachHalfAgainstItsPlane) {
    Terrain* terrain = Flat();
    SetHeight(terrain, 5, 9, -190);
    SetHeight(terrain, 6, 10, -300);
    SetHeight(terrain, 12, 3, -160);
    // In the first box the raised (6, 10) is itself a corner, so the lower right plane tilts. The
    // second box holds none of the changed vertices and must give 0. The third holds all three,
    // 90, 200 and 60 off a level plane: 4 * sqrt(51700) / 289 is about 3.1.
    const uint32_t boxes[][3] = {{4, 8, 2}, {0, 0, 8}, {0, 0, 16}};
    // The tolerance of 1 leaves room for BoxRoughness rounding to a whole number.
    for (const uint32_t* box : boxes)
        EXPECT_NEAR(Roughness(terrain, box[0], box[1], box[2]), BoxRoughness(terrain, box[0], box[1], box[2]), 1.0)
            << box[0] << " " << box[1] << " " << box[2];
    TerrainDestroy(terrain);
}

TEST(ChunkGeom, RoughnessOfTallSpikesStopsAt255) {
    Terrain* terrain = Flat();
    // Box corners at the top of the heights a terrain may have, everything between at the bottom.
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x)
            SetHeight(terrain, x, y, x % 2 == 0 && y % 2 == 0 ? -4194304.0f : 4194304.0f);
    uint8_t error[CHUNK_SPLITTABLE_BOXES];
    ChunkErrorField(terrain, 0, 0, error);
    // Every 2-tile box has its corners on even vertices and its other five vertices 8388608 away
    // from their planes, which comes to over 8 million before the cap.
    for (uint32_t box = 85; box < CHUNK_SPLITTABLE_BOXES; ++box)
        ASSERT_EQ(255, error[box]) << box;
    TerrainDestroy(terrain);
}

TEST(ChunkGeom, BaseVerticesAndNormals) {
    Terrain* terrain = Flat();
    // Column 31 of chunk 1, just left of the terrain's last vertex column.
    SetHeight(terrain, 63, 4, -50);
    TerrainUpdateState* update = &terrain->update;
    ChunkBuildBaseVertices(update, terrain, 1, 0);
    const ChunkTriTables& tris = ChunkTriTablesGet();
    const TerrainBaseVertex& corner = update->baseVertices[tris.vertexIndex[0][0]];
    // Chunk 1 starts 32 * 96 = 3072 along x, and row 0 lies at the rectangle's top, y = 3072.
    EXPECT_EQ(3072.0f, corner.position[0]);
    EXPECT_EQ(3072.0f, corner.position[1]);
    EXPECT_EQ(1.0f / 2048, corner.uv[0]);
    const TerrainBaseVertex& far = update->baseVertices[tris.vertexIndex[32][32]];
    EXPECT_EQ(1 - 1.0f / 2048, far.uv[0]);
    EXPECT_EQ(1 - 1.0f / 2048, far.uv[1]);
    // On the last column the right neighbour is the vertex itself.
    const TerrainBaseVertex& edge = update->baseVertices[tris.vertexIndex[4][32]];
    EXPECT_EQ((-100.0f - -50.0f) / 96, edge.normal[0]);
    EXPECT_EQ(-2.0f, edge.normal[2]);
    // A vertex's own height does not enter its normal away from the rim: both neighbours of the
    // changed vertex are at -100.
    EXPECT_EQ(0.0f, update->baseVertices[tris.vertexIndex[4][31]].normal[0]);
    // The same chunk again is not rebuilt.
    SetHeight(terrain, 64, 0, -70);
    ChunkBuildBaseVertices(update, terrain, 1, 0);
    EXPECT_EQ(-100.0f, update->baseVertices[tris.vertexIndex[0][32]].position[2]);
    uint16_t indices[CHUNK_HI_INDICES];
    HiDetailIndicesFill(indices);
    const uint16_t last[6] = {4092, 4093, 4094, 4094, 4093, 4095};
    // Quad 1023 starts at vertex 4 * 1023 = 4092 and at index 6 * 1023 = 6138.
    EXPECT_EQ(0, std::memcmp(last, indices + 6138, sizeof(last)));
    TerrainDestroy(terrain);
}
