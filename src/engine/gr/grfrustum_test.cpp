// View snapshots and the matrices the back end fetches for them.
#include "engine/gr/grfrustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gr/grddimatrix.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtransform.h"
#include "testkit/death.h"

namespace {

// Distance of the far plane; the tests expect the near plane at D / 1024.
const float D = 100;

// Gives each test a device, identity transforms and a centred perspective whose far rectangle
// spans -1 to 1 at z = D, so expected corners can be written down directly.
class GrFrustum : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
            GrTransformIdentity(t);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, D);
    }
    void TearDown() override {
        // Empties the cache so that no snapshot or spare carries over into the next test.
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// The tolerance of d grows with D, because a small error in the normal shifts the offset by that
// error times the distance of the points.
void ExpectPlane(const GrPlane& expected, const GrPlane& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.d, actual.d, tolerance * D);
}

}  // namespace

TEST_F(GrFrustum, CentredPerspectiveGivesCornersPlanesAndDepth) {
    CGrFrustum* frustum = GrFrustumGetCurrent();
    const GrPlane* planes;
    const GrVec3* corners;
    GrFrustumGetPlanes(frustum, &planes, &corners);
    EXPECT_NEAR(0, corners[0].x, 1e-6f);
    EXPECT_NEAR(0, corners[0].z, 1e-6f);
    const float expectedCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (uint32_t i = 1; i < 5; ++i) {
        EXPECT_NEAR(expectedCorners[i - 1][0], corners[i].x, 1e-4f);
        EXPECT_NEAR(expectedCorners[i - 1][1], corners[i].y, 1e-4f);
        EXPECT_NEAR(D, corners[i].z, 1e-3f);
    }
    ExpectPlane({0, 0, 1, -D}, planes[4], 0.01f);
    // Side planes lean outward through the eye: left has a negative x normal.
    EXPECT_LT(planes[0].x, 0);
    EXPECT_GT(planes[2].x, 0);
    EXPECT_LT(planes[1].y, 0);
    EXPECT_GT(planes[3].y, 0);
    // The eye is at the origin, and a plane through the origin has d = 0.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(0, planes[i].d, 1e-4f);
    // The near plane is at 100 / 1024, about 0.098, which leaves a depth of about 99.902.
    EXPECT_NEAR(D * (1 - 1 / 1024.0f), frustum->m_depth, 1e-3f);
    EXPECT_EQ(DDI_TYPE_FRUSTUM, frustum->GetType());
}

TEST_F(GrFrustum, SnapshotsAreSharedUntilViewOrProjectionChange) {
    CGrFrustum* first = GrFrustumGetCurrent();
    EXPECT_EQ(first, GrFrustumGetCurrent());
    // World and texture transforms are no part of a snapshot, so changing them must not replace
    // it.
    GrTransformScale(GR_TRANSFORM_WORLD, 2);
    GrTransformPush(GR_TRANSFORM_TEXTURE0);
    EXPECT_EQ(first, GrFrustumGetCurrent());

    // A model keeps the snapshot while the view moves on.
    first->AddRef();
    uint32_t id = first->GetId();
    // The push alone is enough to end the current snapshot, although the view matrix keeps its
    // value.
    GrTransformPush(GR_TRANSFORM_VIEW);
    CGrFrustum* second = GrFrustumGetCurrent();
    EXPECT_NE(first, second);
    EXPECT_EQ(id, first->GetId());
    GrFrustumSetOccluders(0, nullptr);
    EXPECT_EQ(0u, second->m_occluders.Count());
    GrFrustumRelease(first);
    // Reading the object after its release is possible here because the cache keeps it as a spare.
    EXPECT_EQ(DDI_INVALID_ID, first->GetId());
    EXPECT_EQ(0u, first->m_occluders.Count());

    // The spare object is built again for the next change.
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    // The pop leaves the second snapshot spare as well; the first was released earlier and stands
    // at the head of the list, so it is the one reused.
    EXPECT_EQ(first, GrFrustumGetCurrent());
    GrTransformPop(GR_TRANSFORM_TEXTURE0, 1);
}

TEST_F(GrFrustum, OccludersGiveTheSameHalfSpacesFromEitherWinding) {
    const GrVec3 quad[1][4] = {{{-1, -1, 50}, {1, -1, 50}, {1, 1, 50}, {-1, 1, 50}}};
    const GrVec3 reversed[1][4] = {{{-1, 1, 50}, {1, 1, 50}, {1, -1, 50}, {-1, -1, 50}}};
    GrFrustumSetOccluders(1, quad);
    CGrFrustum* frustum = GrFrustumGetCurrent();
    ASSERT_EQ(5u, frustum->m_occluders.Count());
    // Copied out because the second call replaces the planes in the same snapshot.
    GrPlane planes[5];
    for (uint32_t i = 0; i < 5; ++i)
        planes[i] = frustum->m_occluders[i];
    GrFrustumSetOccluders(1, reversed);
    // Behind the quad as seen from the eye: inside all five; in front of it or beside: not.
    const GrVec3 hidden = {0, 0, 80};
    // The first point is in front of the quad and fails its plane. The second is behind it but too
    // high: from the eye the quad covers only up to y = 80 / 50 = 1.6 at z 80.
    const GrVec3 visible[] = {{0, 0, 20}, {0, 30, 80}};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_LT(GrPlaneDistance(planes[i], hidden), 0);
        EXPECT_LT(GrPlaneDistance(frustum->m_occluders[i], hidden), 0);
    }
    for (const GrVec3& p : visible) {
        bool inside = true;
        bool insideReversed = true;
        for (uint32_t i = 0; i < 5; ++i) {
            inside = inside && GrPlaneDistance(planes[i], p) < 0;
            insideReversed = insideReversed && GrPlaneDistance(frustum->m_occluders[i], p) < 0;
        }
        EXPECT_FALSE(inside);
        EXPECT_FALSE(insideReversed);
    }
    GrFrustumSetOccluders(0, nullptr);
    EXPECT_EQ(0u, frustum->m_occluders.Count());
}

TEST_F(GrFrustum, BackEndMatricesMapDepthFromNearToFar) {
    CGrFrustum* frustum = GrFrustumGetCurrent();
    float view[16];
    float projection[16];
    float eye[3];
    DdiFrustumGetMatrices(frustum->GetId(), view, projection, eye);
    // Element row * 4 + column with row vectors: w is taken from z alone, which makes the division
    // by w a perspective one.
    EXPECT_FLOAT_EQ(1, projection[2 * 4 + 3]);
    EXPECT_FLOAT_EQ(0, projection[3 * 4 + 3]);
    EXPECT_FLOAT_EQ(0, eye[0]);
    EXPECT_FLOAT_EQ(0, eye[2]);
    // Depth of a point on the view axis: x and y are 0, so only the z row and the translation row
    // contribute.
    auto depth = [&](float z) {
        float zOut = z * projection[2 * 4 + 2] + projection[3 * 4 + 2];
        float wOut = z * projection[2 * 4 + 3] + projection[3 * 4 + 3];
        return zOut / wOut;
    };
    EXPECT_NEAR(0, depth(D / 1024), 1e-6f);
    EXPECT_NEAR(1, depth(D), 1e-6f);

    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-2, -2, 2, 2}, 50);
    // The changed projection calls for a new snapshot, so its id has to be fetched again. Here w
    // stays 1 and depth is simply z / 50.
    DdiFrustumGetMatrices(GrFrustumGetCurrent()->GetId(), view, projection, eye);
    EXPECT_FLOAT_EQ(0, projection[0 * 4 + 3]);
    EXPECT_FLOAT_EQ(1, projection[3 * 4 + 3]);
    EXPECT_FLOAT_EQ(1 / 50.0f, projection[2 * 4 + 2]);
}

// Uses plain TEST, not the fixture, so that no device exists when the snapshot is requested.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(GrFrustumDeathTest, NoDeviceNoSnapshot) {
    EXPECT_ASSERTION(GrFrustumGetCurrent(), "IGrDeviceGetCount()");
}

// Pins down that GrTransformLoad on the projection, unlike a push or pop of the view, leaves the
// current snapshot and the inverse used by GrTransformScreenToWorld as they were.
TEST_F(GrFrustum, LoadingTheProjectionKeepsTheSnapshotAndTheInverse) {
    CGrFrustum* before = GrFrustumGetCurrent();
    GrVec3 farCorner = GrTransformScreenToWorld(1, 1, 1);
    GrMatrix other;
    GrMatrixIdentity(&other);
    GrTransformLoad(GR_TRANSFORM_PROJECTION, &other);
    EXPECT_EQ(before, GrFrustumGetCurrent());
    GrVec3 still = GrTransformScreenToWorld(1, 1, 1);
    EXPECT_FLOAT_EQ(farCorner.x, still.x);
    EXPECT_FLOAT_EQ(farCorner.z, still.z);
}

TEST_F(GrFrustum, ProjectedPointsGetTheBackEndsDepth) {
    // One point on the near plane's centre and one in the far rectangle's corner; the results are
    // homogeneous, so each is divided by its w before comparing.
    GrVec4 points[2] = {{0, 0, D / 1024, 1}, {1, 1, D, 1}};
    GrTransformProjectPoints(2, points);
    EXPECT_NEAR(0, points[0].z / points[0].w, 1e-6f);
    EXPECT_NEAR(1, points[1].z / points[1].w, 1e-6f);
    EXPECT_NEAR(1, points[1].x / points[1].w, 1e-6f);  // the far rectangle's corner
}
