// Geometry builders: the vertex and index tables of every shape, the seam of the ring and the
// refusals.
#include "engine/gr/grbuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grmodelint.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"

namespace {

// Builds each shape on a test device and compares its vertex and index lists with tables worked
// out by hand. Read copies a geoset's raw data into a Shape, taking the vertices as eight floats
// each, so this struct must keep the layout of the builders' vertices. The disc comes as a model,
// so its test reaches the geoset through the model's first part. Positions in the lists are part
// of what is checked: a builder that adds the same vertices in another order fails here.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Holds copies, so the lists do not depend on the geoset staying open.
struct Shape {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

Shape Read(HGrGeoset geoset) {
    Shape shape;
    const CIGrGeosetData* data = IGrGeosetGet(geoset)->m_data;
    EXPECT_EQ(GR_BUILD_FVF, data->m_vertexFvf);
    // 32 bytes are the eight floats of Vertex; with another stride the cast below would read
    // fields from the wrong places.
    EXPECT_EQ(32u, data->m_vertexStride);
    const Vertex* vertices = reinterpret_cast<const Vertex*>(data->m_vertices);
    shape.vertices.assign(vertices, vertices + data->m_vertexCount);
    shape.indices.assign(data->m_indices, data->m_indices + data->m_indexCount);
    return shape;
}

// The device exists for the whole body of each test and is closed after it. Handles of geosets,
// models and materials are closed by the tests themselves.
class GrBuild : public ::testing::Test {
protected:
    void SetUp() override { m_device = m_ddi.CreateDevice(); }
    void TearDown() override { HandleClose(m_device); }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

TEST_F(GrBuild, QuadsMapEitherUnitOrSignedTextures) {
    struct Case {
        uint32_t mapping;
        float uv[4][2];
    } cases[] = {
        {1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {0, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
        {7, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
    };
    // The corners go up in y first, then on in x, for the rectangle from (2, 3) to (5, 9).
    const float corners[4][2] = {{2, 3}, {2, 9}, {5, 3}, {5, 9}};
    for (const Case& c : cases) {
        HGrGeoset geoset = GrBuildQuadGeoset({2, 3, 5, 9}, 4, c.mapping);
        Shape shape = Read(geoset);
        ASSERT_EQ(4u, shape.vertices.size());
        for (uint32_t i = 0; i < 4; ++i) {
            const Vertex& v = shape.vertices[i];
            EXPECT_EQ(corners[i][0], v.x);
            EXPECT_EQ(corners[i][1], v.y);
            EXPECT_EQ(4.0f, v.z);
            EXPECT_EQ(-1.0f, v.nz);
            EXPECT_EQ(c.uv[i][0], v.u) << c.mapping << " " << i;
            EXPECT_EQ(c.uv[i][1], v.v) << c.mapping << " " << i;
        }
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), shape.indices);
        HandleClose(geoset);
    }
}

TEST_F(GrBuild, BoxHasCapsAndWrappedSides) {
    HGrGeoset geoset = GrBuildBoxGeoset({-1, -2, -3}, {1, 2, 3});
    Shape shape = Read(geoset);
    ASSERT_EQ(26u, shape.vertices.size());
    ASSERT_EQ(48u, shape.indices.size());
    // Samples from each group of vertices: 0 and 3 from the bottom cap, 5 and 9 from the top cap,
    // and one or two from each side. Rows 11 and 15 differ in x, y or normal yet lie on
    // neighbouring sides, so a wrong side order shows up.
    struct Row {
        uint32_t index;
        Vertex vertex;
    } rows[] = {
        {0, {0, 0, -3, 0, 0, -1, 0, 0}},
        {3, {1, 2, -3, 0, 0, -1, 0.5f, 0.25f}},
        {5, {0, 0, 3, 0, 0, 1, 0, 1}},
        {9, {-1, 2, 3, 0, 0, 1, 0.75f, 0.75f}},
        {11, {1, -2, -3, 0, -1, 0, 0.25f, 0.25f}},
        {15, {1, 2, -3, 1, 0, 0, 0.5f, 0.25f}},
        {19, {-1, 2, -3, 0, 1, 0, 0.75f, 0.25f}},
        {23, {-1, -2, -3, -1, 0, 0, 1, 0.25f}},
        {25, {-1, -2, 3, -1, 0, 0, 1, 0.75f}},
    };
    // The values are compared exactly: the coordinates are small integers and the texture steps
    // are quarters, which floats hold without rounding.
    for (const Row& row : rows) {
        const Vertex& v = shape.vertices[row.index];
        const float got[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
        const float want[8] = {row.vertex.x,  row.vertex.y,  row.vertex.z, row.vertex.nx,
                               row.vertex.ny, row.vertex.nz, row.vertex.u, row.vertex.v};
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(want[k], got[k]) << "vertex " << row.index << " field " << k;
    }
    // Four triangles for the bottom, four for the top and two for each side make 16, or 48
    // indices.
    const std::vector<uint16_t> triangles = {0,  2,  1,  0,  3,  2,  0,  4,  3,  0,  1,  4,  5,  6,  7,  5,
                                             7,  8,  5,  8,  9,  5,  9,  6,  10, 11, 12, 12, 11, 13, 14, 15,
                                             16, 16, 15, 17, 18, 19, 20, 20, 19, 21, 22, 23, 24, 24, 23, 25};
    EXPECT_EQ(triangles, shape.indices);
    HandleClose(geoset);
    // A box of one point is valid.
    geoset = GrBuildBoxGeoset({1, 1, 1}, {1, 1, 1});
    // All extents are 0 here, which the builder's >= comparisons let through.
    EXPECT_NE(nullptr, geoset);
    HandleClose(geoset);
}

TEST_F(GrBuild, DiscFansAroundItsCentre) {
    HGrMaterial material = GrMaterialCreateSolidDefault(0xFF808080);
    HGrModel model = GrBuildDiscModel({1, 2, 3}, 2, 4, 1, material);
    ASSERT_NE(nullptr, model);
    // The cast is valid because the builder made the model from a single geoset, which is
    // therefore part 0.
    CIGrGeoset* geoset = static_cast<CIGrGeoset*>(IGrModelGetPartGeometry(IGrModelGet(model), 0));
    const CIGrGeosetData* data = geoset->m_data;
    // One centre and four rim vertices; there is no closing vertex as in the ring.
    ASSERT_EQ(5u, data->m_vertexCount);
    const Vertex* v = reinterpret_cast<const Vertex*>(data->m_vertices);
    EXPECT_EQ(0.5f, v[0].u);
    EXPECT_EQ(0.5f, v[0].v);
    // Quarter steps: (3, 2), (1, 4), (-1, 2), (1, 0); u, v run from the right edge counter-clockwise
    // with v downward.
    const float expected[4][4] = {{3, 2, 1, 0.5f}, {1, 4, 0.5f, 0}, {-1, 2, 0, 0.5f}, {1, 0, 0.5f, 1}};
    // Rim vertex i is stored at 1 + i, behind the centre. A tolerance is needed because the sine
    // and cosine of the summed quarter turns are not exactly 0 or 1.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(expected[i][0], v[1 + i].x, 1e-5);
        EXPECT_NEAR(expected[i][1], v[1 + i].y, 1e-5);
        EXPECT_EQ(3.0f, v[1 + i].z);
        EXPECT_NEAR(expected[i][2], v[1 + i].u, 1e-6);
        EXPECT_NEAR(expected[i][3], v[1 + i].v, 1e-6);
    }
    // The last triangle, 0, 1, 4, wraps back to the first rim vertex.
    const std::vector<uint16_t> fan = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4};
    EXPECT_EQ(fan, std::vector<uint16_t>(data->m_indices, data->m_indices + data->m_indexCount));
    HandleClose(model);
    HandleClose(material);
}

TEST_F(GrBuild, RingSeamClosesExactly) {
    // Step sizes that do not add up to an exact full turn in floats, and many steps to gather
    // rounding error, are what would open the seam.
    for (uint32_t segments : {3u, 7u, 16u, 100u}) {
        HGrGeoset geoset = GrBuildRingGeoset({5, -5}, 3, {1, 2}, segments);
        Shape shape = Read(geoset);
        const uint32_t n = segments;
        // Two centres, two rims of n + 1 and n + 1 side pairs make 4n + 6 vertices. Each segment
        // has four triangles, one in each cap and two on the side, hence 12n indices.
        ASSERT_EQ(4 * n + 6, shape.vertices.size());
        ASSERT_EQ(12 * n, shape.indices.size());
        // First and closing steps of the top rim, the bottom rim and the side pairs.
        const uint32_t firsts[] = {1, n + 3, 2 * n + 4, 2 * n + 5};
        // For n = 3 the pairs compared are 1 and 4, 6 and 9, 10 and 16, 11 and 17.
        const uint32_t lasts[] = {n + 1, 2 * n + 3, 4 * n + 4, 4 * n + 5};
        // Position, normal x and v must be equal to the last bit, while u has to differ: 0 at the
        // first step and exactly 1 at the closing one.
        for (uint32_t k = 0; k < 4; ++k) {
            const Vertex& a = shape.vertices[firsts[k]];
            const Vertex& b = shape.vertices[lasts[k]];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.nx, b.nx);
            EXPECT_EQ(0.0f, a.u);
            EXPECT_EQ(1.0f, b.u);
            EXPECT_EQ(a.v, b.v);
        }
        // Caps at v = 0.5 +- atan2(0.5, 3) / pi.
        const float top = 0.5f + std::atan2(0.5f, 3.0f) / 3.14159265f;
        // The cylinder runs from z = 1 to z = 2, so its half height is 0.5, and top comes to about
        // 0.553.
        EXPECT_NEAR(top, shape.vertices[1].v, 1e-6);
        EXPECT_NEAR(1 - top, shape.vertices[n + 3].v, 1e-6);
        // The first rim vertex is at angle 0, so x is exactly 5 + 3.
        EXPECT_EQ(8.0f, shape.vertices[1].x);
        EXPECT_EQ(2.0f, shape.vertices[0].z);
        EXPECT_EQ(1.0f, shape.vertices[n + 2].z);
        // The fans and the first side quad.
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}),
                  std::vector<uint16_t>(shape.indices.begin(), shape.indices.begin() + 3));
        // The bottom fan runs from its centre to the later rim vertex first, the reverse of the
        // top fan, so that it faces down.
        const uint16_t bottom[3] = {uint16_t(n + 2), uint16_t(n + 4), uint16_t(n + 3)};
        // The top fan takes the first 3n indices, so the bottom one starts right behind it.
        EXPECT_EQ(std::vector<uint16_t>(bottom, bottom + 3),
                  std::vector<uint16_t>(shape.indices.begin() + 3 * n, shape.indices.begin() + 3 * n + 3));
        const uint16_t r = uint16_t(2 * n + 4);
        const uint16_t side[6] = {
            r, uint16_t(r + 1), uint16_t(r + 2), uint16_t(r + 2), uint16_t(r + 1), uint16_t(r + 3)};
        // Both caps together take 6n indices. The first quad uses the pairs of steps 0 and 1.
        EXPECT_EQ(std::vector<uint16_t>(side, side + 6),
                  std::vector<uint16_t>(shape.indices.begin() + 6 * n, shape.indices.begin() + 6 * n + 6));
        // An index past the end would make drawing read beyond the vertices; this covers all
        // triangles, not just the ones compared above.
        for (uint16_t index : shape.indices)
            EXPECT_LT(index, shape.vertices.size());
        HandleClose(geoset);
    }
}

TEST_F(GrBuild, RefusesTooFewSegmentsAndInvertedBoxes) {
    HGrMaterial material = GrMaterialCreateSolidDefault(0xFF808080);
    EXPECT_ASSERTION(GrBuildRingGeoset({0, 0}, 1, {0, 1}, 2), "rings >= 3");
    EXPECT_ASSERTION(GrBuildDiscModel({0, 0, 0}, 1, 2, 1, material), "rings >= 3");
    // Three segments satisfy the first assertion, so the call gets as far as the missing material.
    EXPECT_ASSERTION(GrBuildDiscModel({0, 0, 0}, 1, 3, 1, nullptr), "materialPtr");
    // x and y are in order here, so the z assertion is the one reached.
    EXPECT_ASSERTION(GrBuildBoxGeoset({0, 0, 1}, {1, 1, 0}), "maxPoint.z >= minPoint.z");
    EXPECT_ASSERTION(GrBuildBoxGeoset({2, 0, 0}, {1, 1, 1}), "maxPoint.x >= minPoint.x");
    HandleClose(material);
}

}  // namespace
