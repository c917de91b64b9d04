// Bounds, the small intersection tests and the frustum test.
#include "engine/gr/grbound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testkit/death.h"

namespace {

// Checks the bound builders, the ray, cone and box tests and the frustum test against values
// worked out by hand. The frustum cases share one box-shaped volume and differ in the bound put
// into it, so each expected result follows from the centre's distances to the planes. Bounds for
// them are put together directly rather than through the builders, which allows radius and box to
// be chosen independently. The last test feeds in broken input and expects the assertions.
const float DEPTH = 100;

// A box-shaped view volume: -10 < x < 10, -10 < y < 10, z below the far plane at 100.
const GrPlane BOX_PLANES[5] = {{-1, 0, 0, -10}, {0, -1, 0, -10}, {1, 0, 0, -10}, {0, 1, 0, -10}, {0, 0, 1, -100}};

// The box is a cube of half extent `extent`. Nothing ties it to the radius, so a case can have a
// sphere that crosses a plane and a box that does not.
GrBound Bound(GrVec3 center, float radius, float extent) {
    return {center, radius, {extent, extent, extent}};
}

// Here w is the centre's signed distance from the far plane, so a centre at z = 50 is passed as
// -50.
float Key(float w, float r) {
    return (w + DEPTH - r) * (1023.0f / 1024.0f) / DEPTH + 1.0f / 1024.0f;
}

}  // namespace

TEST(GrBound, FrustumTestCullsAndKeysAsDescribed) {
    struct {
        const char* what;
        GrBound bound;
        bool visible;
        float key;
    } const CASES[] = {
        {"beyond the far plane", Bound({0, 0, 101.5f}, 1, 0.5f), false, 0},
        {"straddling the far plane, wide box", Bound({0, 0, 100.5f}, 1, 0.8f), true, Key(0.5f, 1)},
        {"straddling the far plane, box beyond", Bound({0, 0, 100.5f}, 1, 0.3f), false, 0},
        {"nearest point on the far plane", Bound({0, 0, 101}, 1, 1), true, 1},
        {"nearest point on the near plane", Bound({0, 0, 1}, 1, 0.5f), true, 1.0f / 1024},
        {"wholly before the near plane", Bound({0, 0, -2}, 1, 0.5f), false, 0},
        {"outside the left plane", Bound({-12, 0, 50}, 1, 0.5f), false, 0},
        {"outside the top plane", Bound({0, 11.5f, 50}, 1, 0.5f), false, 0},
        {"sphere across two planes", Bound({10.6f, 10.6f, 50}, 1, 0.7f), true, Key(-50, 1)},
        {"inside", Bound({3, -4, 50}, 2, 1), true, Key(-50, 2)},
    };
    for (const auto& c : CASES) {
        // Starting from -1 shows that a culled bound also gets its key written, as 0.
        float key = -1;
        EXPECT_EQ(c.visible, GrBoundTestFrustum(c.bound, BOX_PLANES, DEPTH, 0, nullptr, &key)) << c.what;
        EXPECT_NEAR(c.key, key, 1e-6f) << c.what;
    }
}

TEST(GrBound, OppositePlaneIsOnlyTestedFromInsideTheFirst) {
    // A narrow volume whose right plane lies left of its left plane: a sphere straddling the left
    // plane is not tested against the right one.
    GrPlane narrow[5] = {{-1, 0, 0, 0}, {0, -1, 0, -10}, {1, 0, 0, 5}, {0, 1, 0, -10}, {0, 0, 1, -100}};
    float key;
    // The centre lies on the left plane, so the sphere straddles it and the right plane is
    // skipped; its distance there is 5, which would cull.
    EXPECT_TRUE(GrBoundTestFrustum(Bound({0, 0, 50}, 1.5f, 1), narrow, DEPTH, 0, nullptr, &key));
    // At x = 3 the distance to the left plane is -3, below -1.5, so the right plane is tested: 3 +
    // 5 = 8 exceeds the radius.
    EXPECT_FALSE(GrBoundTestFrustum(Bound({3, 0, 50}, 1.5f, 1), narrow, DEPTH, 0, nullptr, &key));
}

TEST(GrBound, OccludersHideWhatLiesWhollyBehindThem) {
    // An occluder whose five half-spaces hold 0 < x < 4 (and all y, z): planes n·p + d < 0 inside.
    const GrPlane occluder[5] = {{-1, 0, 0, 0}, {1, 0, 0, -4}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}};
    float key;
    // The three planes with a zero normal give -1 for every centre, so they pass for radii up to
    // 1.
    EXPECT_FALSE(GrBoundTestFrustum(Bound({2, 0, 50}, 1, 0.5f), BOX_PLANES, DEPTH, 5, occluder, &key));
    EXPECT_FALSE(GrBoundTestFrustum(Bound({1, 0, 50}, 1, 0.5f), BOX_PLANES, DEPTH, 5, occluder, &key));  // touching
    // The distance to the plane x = 0 is -0.5, not as low as -1, so part of the sphere sticks out
    // of the occluder.
    EXPECT_TRUE(GrBoundTestFrustum(Bound({0.5f, 0, 50}, 1, 0.5f), BOX_PLANES, DEPTH, 5, occluder, &key));
}

TEST(GrBound, BuildersAndSmallTests) {
    GrBound bound;
    GrVec3 point = {3, 4, 5};
    GrBoundFromPoints(&bound, 1, &point, sizeof(GrVec3));
    EXPECT_NEAR(0, bound.m_sphereRadius, 1e-6f);
    EXPECT_EQ(0, bound.m_boxExtent.x);
    EXPECT_EQ(5, bound.m_center.z);
    struct Vertex {
        GrVec3 p;
        uint32_t color;
    } const vertices[3] = {{{0, 0, 0}, 1}, {{2, 0, 0}, 2}, {{0, 2, 0}, 3}};
    // The stride is that of the whole vertex, so the colour between two positions is stepped over.
    GrBoundFromPoints(&bound, 3, &vertices[0].p, sizeof(Vertex));
    EXPECT_NEAR(std::sqrt(2.0f), bound.m_sphereRadius, 0.01f);  // not the box's half diagonal
    // With no points the pointer is not read, so null is allowed.
    GrBoundFromPoints(&bound, 0, nullptr, 0);
    EXPECT_EQ(0, bound.m_sphereRadius);

    const GrSphere spheres[2] = {{0, 0, 0, 1}, {4, 0, 0, 1}};
    // The spheres span x from -1 to 5, hence centre 2 and half extent 3.
    GrBoundFromSpheres(&bound, 2, spheres);
    EXPECT_EQ(2, bound.m_center.x);
    EXPECT_EQ(3, bound.m_boxExtent.x);
    const GrSphere broken = {0, 0, 0, std::numeric_limits<float>::quiet_NaN()};
    // The NaN radius spreads to the whole box, which is then replaced by the empty bound.
    GrBoundFromSpheres(&bound, 1, &broken);
    EXPECT_EQ(0, bound.m_boxExtent.x);

    GrBoundFromMinMax(&bound, {0, 0, 0}, {2, 2, 2});
    EXPECT_FALSE(GrBoundIntersectsBox(bound, {2, 0, 0}, {3, 2, 2}));  // only a face in common
    EXPECT_TRUE(GrBoundIntersectsBox(bound, {1.9f, 0, 0}, {3, 2, 2}));

    const GrSphere sphere = {0, 0, 0, 2};
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(0, GrSphereRayDistance(sphere, {1, 0, 0}, {1, 0, 0}));  // from inside
    EXPECT_FLOAT_EQ(3, GrSphereRayDistance(sphere, {-5, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(0, GrSphereRayDistance(sphere, {1.5f, 0, 0}, {1, 0, 0}));  // pointing away, within reach
    EXPECT_EQ(inf, GrSphereRayDistance(sphere, {5, 0, 0}, {1, 0, 0}));  // pointing away, outside
    EXPECT_EQ(inf, GrSphereRayDistance(sphere, {-5, 3, 0}, {1, 0, 0}));
    // The centre is 10 along the axis and 3 off it: 10 * 0.1 + 2 just reaches 3, while a spread of
    // 0.05 reaches 2.5.
    EXPECT_TRUE(GrSphereIntersectsCone(sphere, {-10, 3, 0}, {1, 0, 0}, 0.1f));
    EXPECT_FALSE(GrSphereIntersectsCone(sphere, {-10, 3, 0}, {1, 0, 0}, 0.05f));
}

TEST(GrBoundDeathTest, BrokenBoundsAssert) {
    float key;
    // A smallest half extent of 2 against a radius of 1 breaks the rule that the box's inner ball
    // fits in the sphere.
    EXPECT_ASSERTION(GrBoundTestFrustum(Bound({0, 0, 50}, 1, 2), BOX_PLANES, DEPTH, 0, nullptr, &key),
                     "minBoxDist <= m_sphereRadius");
    GrBound bound;
    EXPECT_ASSERTION(GrBoundFromSpheres(&bound, 0, nullptr), "count");
}
