// Collision queries of instances against the collision layers of their model files.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gr/ddi.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_test.h"

namespace {

// Two layers, flat triangles at model heights 5 and 20 that hold a disc of radius 900 around the
// model's origin; the model's own mesh is a small triangle.
const char* COLLIDE_MODEL = R"({
 "geometry": {
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}],
   "collision": [
     {"indices": [0, 2, 1], "positions": [[-1000, -1000, 5], [3000, -1000, 5], [-1000, 3000, 5]]},
     {"indices": [0, 2, 1], "positions": [[-1000, -1000, 20], [3000, -1000, 20], [-1000, 3000, 20]]}]},
 "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 10000}]}})";

// Has no collision layers, so a line query has nothing to try.
const char* COLLIDE_BARE_MODEL = R"({
 "geometry": {
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 10000}]}})";

// Stores both models before each test. Teardown shuts the models down before destroying the unused
// records, then lets the base fixture finish.
class MdlCollideWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        Put(601, 0, MdlTestWrite(COLLIDE_MODEL));
        Put(602, 0, MdlTestWrite(COLLIDE_BARE_MODEL));
    }
    void TearDown() override {
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    HModel CreateAt(uint32_t id, float x, float y, float z) {
        const float position[3] = {x, y, z};
        return ModelCreate(IdName(id).c_str(), position, 0, nullptr);
    }
};

// The model stands at z 3, so its layers at 5 and 20 answer 8 and 23. The point (-700, 900) is
// (-800, 700) from the model's origin and still inside the triangle; x 5000 is 4900 away, past the
// corner at 3000. Layer 3 does not exist and must simply miss.
TEST_F(MdlCollideWorld, HeightsComeFromTheAskedLayerUnderTheModelsPlace) {
    HModel model = CreateAt(601, 100, 200, 3);
    struct HeightCase {
        float x, y;
        uint32_t layer;
        bool hit;
        float height;
    } cases[] = {
        {110, 190, 1, true, 8},  {100, 200, 2, true, 23}, {-700, 900, 1, true, 8},
        {5000, 200, 1, false, 0}, {110, 190, 3, false, 0},
    };
    for (const HeightCase& c : cases) {
        const float point[3] = {c.x, c.y, 0};
        float height = -1;
        EXPECT_EQ(c.hit, ModelQueryHeight(model, point, c.layer, 0, &height)) << c.x << " " << c.layer;
        if (c.hit) {
            EXPECT_NEAR(c.height, height, 1e-3) << c.x << " " << c.layer;
        }
    }
    HandleClose(model);
}

// The line starts at z -100, so layer 1 at z 5 is 105 away. A reach of 1000 finds it, though b is
// just 200 from a; a reach of 104 falls one short and must leave the distance as it was.
TEST_F(MdlCollideWorld, TheFirstLayerTheLineHitsWithinTheDistanceAnswers) {
    HModel model = CreateAt(601, 100, 200, 0);
    const float a[3] = {110, 190, -100};
    const float b[3] = {110, 190, 100};
    struct LineCase {
        float dist;
        bool hit;
        uint32_t layer;
        float answer;
    } cases[] = {{1000, true, 1, 105}, {104, false, 0, 104}};
    for (const LineCase& c : cases) {
        float dist = c.dist;
        // Starting from 99 shows that a miss sets the layer to 0.
        uint32_t layer = 99;
        EXPECT_EQ(c.hit, ModelQueryLine(model, a, b, 0, &dist, &layer)) << c.dist;
        EXPECT_EQ(c.layer, layer);
        EXPECT_NEAR(c.answer, dist, 1e-3);
    }
    // From between the layers only the lower one is ahead.
    const float between[3] = {110, 190, 10};
    // From z 10 the layer at 5 lies behind the start, and the one at 20 is 10 ahead.
    float dist = 1000;
    uint32_t layer = 0;
    EXPECT_TRUE(ModelQueryLine(model, between, b, 0, &dist, &layer));
    EXPECT_EQ(2u, layer);
    EXPECT_NEAR(10, dist, 1e-3);

    HModel bare = CreateAt(602, 100, 200, 0);
    layer = 99;
    EXPECT_FALSE(ModelQueryLine(bare, a, b, 0, &dist, &layer));
    EXPECT_EQ(0u, layer);
    HandleClose(bare);
    HandleClose(model);
}

// The checksum of the query's points as the reader expects it: count, then per point
// (sum << 4) ^ z ^ x ^ y of the float bit patterns.
uint32_t MdlCollideExpectedChecksum(const GrVec3* points, uint32_t count) {
    uint32_t sum = count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t x, y, z;
        std::memcpy(&x, &points[i].x, 4);
        std::memcpy(&y, &points[i].y, 4);
        std::memcpy(&z, &points[i].z, 4);
        sum = (sum << 4) ^ z ^ x ^ y;
    }
    return sum;
}

// Passes the same geoset and checksum through four queries, as a caller that keeps them between
// calls would: first build, no change, moved model, and a point with nothing under it.
TEST_F(MdlCollideWorld, TheCollisionGeosetIsMadeAgainOnlyWhenItsPointsMove) {
    HModel model = CreateAt(601, 100, 200, 0);
    const float point[3] = {110, 190, 0};
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0;
    // Neither 0 nor 1, so that the query is seen to write it.
    uint32_t changed = 9;
    EXPECT_EQ(1u, ModelQueryCollisionGeoset(model, point, 1, 0, &geoset, &checksum, &changed));
    EXPECT_EQ(1u, changed);
    ASSERT_TRUE(geoset);
    CIGrGeoset* made = IGrGeosetGet(geoset);
    ASSERT_EQ(3u, IGrGeosetGetVertexCount(made));
    ASSERT_EQ(3u, IGrGeosetGetIndexCount(made));
    // The world corners of layer 1 at height 5, summed in the order they were stored.
    GrVec3 corners[3];
    uint16_t indices[3];
    uint32_t vertexBase = 0, indexPosition = 0;
    // Copies the vertices back out of the made geoset, so that the checksum can be worked out from
    // what was really stored.
    IGrGeosetAppend(made, corners, GR_FVF_POSITION, indices, &vertexBase, &indexPosition, nullptr, nullptr);
    for (const GrVec3& corner : corners)
        EXPECT_NEAR(5, corner.z, 1e-4);
    EXPECT_EQ(MdlCollideExpectedChecksum(corners, 3), checksum);

    // Unmoved: nothing changes.
    HGrGeoset first = geoset;
    uint32_t firstSum = checksum;
    // An equal checksum returns before the old geoset is closed, which is why the handle must be
    // the same afterwards.
    EXPECT_EQ(0u, ModelQueryCollisionGeoset(model, point, 1, 0, &geoset, &checksum, &changed));
    EXPECT_EQ(0u, changed);
    EXPECT_EQ(first, geoset);
    EXPECT_EQ(firstSum, checksum);

    // Moved: a new geoset and checksum.
    const float moved[3] = {100, 200, 7};
    // Raising z to 7 puts the layer's corners at 12 instead of 5, which alters the z bits in the
    // sum.
    ModelSetPositionOnly(model, moved);
    EXPECT_EQ(1u, ModelQueryCollisionGeoset(model, point, 1, 0, &geoset, &checksum, &changed));
    EXPECT_TRUE(geoset);
    EXPECT_NE(firstSum, checksum);

    // Nothing under the point: no geoset, checksum 0.
    const float away[3] = {5000, 200, 0};
    // The query closes the geoset it is handed and nulls the handle, which leaves just the model
    // to close at the end.
    EXPECT_EQ(1u, ModelQueryCollisionGeoset(model, away, 1, 0, &geoset, &checksum, &changed));
    EXPECT_EQ(1u, changed);
    EXPECT_EQ(nullptr, geoset);
    EXPECT_EQ(0u, checksum);
    HandleClose(model);
}

}  // namespace
