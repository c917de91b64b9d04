// Transform slots and operations, the projection and look-at against Wine's d3dx9.
#include "engine/gr/grtransform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/os/win32/oslibrary.h"
#include "engine/gr/grddimatrix.h"
#include "engine/gr/grfrustum.h"
#include "testkit/death.h"

namespace {

const float PI = 3.14159265f;

// Identity replaces the entry above the innermost push and closes no level, so a test that pushes
// must pop as many levels itself, or later tests would start with levels open.
void ResetSlots() {
    for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
        GrTransformIdentity(t);
}

void ExpectNear(const GrVec3& expected, const GrVec3& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// current(slot 0) · inverse projection, which must stay the identity.
void ExpectProjectionInverse() {
    // The probe goes forward through the slot's matrix and back through the separately kept
    // inverse projection, so a wrong inverse row in an earlier operation shows up here. No
    // component is zero, which lets an error in each column count.
    const GrMatrix& p = *GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
    GrMatrix inverse = p;
    GrVec3 probe = {0.3f, -0.2f, 0.7f};
    GrVec3 there = GrMatrixTransformPoint(p, probe);
    GrTransformPoints(GR_TRANSFORM_PROJECTION, 1, 1, &there);
    ExpectNear(probe, there, 1e-4f);
    (void)inverse;
}

// Wine's d3dx9, loaded beside the program.
struct D3dx {
    // The order is left, right, bottom, top, unlike the x0, y0, x1, y1 of GrRect.
    typedef float* (WINAPI* OffCenterProc)(float* out, float l, float r, float b, float t, float zn, float zf);
    typedef float* (WINAPI* LookAtProc)(float* out, const float* eye, const float* at, const float* up);
    // Must stay declared before the two procedure pointers: members are initialised in declaration
    // order and both initialisers read it.
    HMODULE module = OsLoadSystemLibrary(L"d3dx9_43.dll");
    OffCenterProc offCenter = OsGetProc<OffCenterProc>(module, "D3DXMatrixPerspectiveOffCenterLH");
    LookAtProc lookAt = OsGetProc<LookAtProc>(module, "D3DXMatrixLookAtLH");
    ~D3dx() {
        if (module)
            FreeLibrary(module);
    }
};

void ExpectMatrixNear(const float* expected, const float* actual) {
    for (uint32_t i = 0; i < 16; ++i) {
        // Relative for large elements, absolute near zero: an expected 0 allows 1e-5, an expected
        // 204.8 (2 · 2048 / 20 in the fourth frustum case) about 0.002.
        float tolerance = 1e-5f * (1 + std::fabs(expected[i]));
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i / 4 << "," << i % 4;
    }
}

}  // namespace

TEST(GrTransform, ProjectionsEqualD3dxOffCenter) {
    D3dx d3dx;
    ASSERT_NE(nullptr, d3dx.offCenter);
    struct {
        GrRect rect;
        float distance;
    } const CASES[] = {
        {{-1, -1, 1, 1}, 100},
        {{-4, -3, 4, 3}, 1000},
        {{-1, -2, 3, 1}, 50},
        {{10, 5, 30, 25}, 2048},
        {{-0.5f, -0.28f, 0.5f, 0.28f}, 1},
    };
    for (const auto& c : CASES) {
        ResetSlots();
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, c.rect, c.distance);
        float ours[16];
        // In this form w' is z instead of the slot's z / D. For the rectangle ±4 at D = 1000 the
        // first element grows from 2 / 8 to 250, as in d3dx.
        GrMatrixToDdiProjection(*GrTransformGetCurrent(GR_TRANSFORM_PROJECTION), ours);
        // d3dx takes the rectangle on the near plane, which lies at D/1024.
        float zn = c.distance / 1024;
        // By similar triangles the far rectangle shrinks by 1/1024 on the near plane: ±4 becomes
        // about ±0.0039.
        float k = zn / c.distance;
        float theirs[16];
        d3dx.offCenter(theirs, c.rect.x0 * k, c.rect.x1 * k, c.rect.y0 * k, c.rect.y1 * k, zn, c.distance);
        SCOPED_TRACE(c.distance);
        ExpectMatrixNear(theirs, ours);
    }
}

// Most cases have an up vector that is not perpendicular to the viewing direction. In the last one
// its dot product with (0, 1, 0.5) is 0.4, so the view's own up axis has to be derived again.
TEST(GrTransform, LookAtEqualsD3dxLookAt) {
    D3dx d3dx;
    ASSERT_NE(nullptr, d3dx.lookAt);
    struct {
        GrVec3 eye;
        GrVec3 target;
        GrVec3 up;
    } const CASES[] = {
        {{0, 0, 0}, {0, 0, 5}, {0, 1, 0}},
        {{1, 2, 3}, {4, -5, 6}, {0, 0, 1}},
        {{-100, 40, 12}, {0, 0, 0}, {0, 0, 1}},
        {{5, 5, 5}, {5, 6, 5.5f}, {0.6f, 0, 0.8f}},
    };
    for (const auto& c : CASES) {
        ResetSlots();
        GrTransformLookAt(GR_TRANSFORM_VIEW, c.eye, c.target, c.up);
        float ours[16];
        // d3dx matrices take row vectors, so the offsets in the slot's fourth column must land in
        // the last row here.
        GrMatrixToDdiAffine(*GrTransformGetCurrent(GR_TRANSFORM_VIEW), ours);
        float theirs[16];
        d3dx.lookAt(theirs, &c.eye.x, &c.target.x, &c.up.x);
        ExpectMatrixNear(theirs, ours);
        EXPECT_EQ(GR_MATRIX_ROTATE, GrTransformGetCurrent(GR_TRANSFORM_VIEW)->flags);
    }
}

// In the numeric rows 6 is scale with non-uniform scale, 14 adds shear and 0x16 adds the
// orthographic bit. Even the square frustum counts as non-uniform: x and y are scaled by 1, depth
// by 0.1.
TEST(GrTransform, OperationsSetTheirFlags) {
    struct {
        const char* what;
        void (*apply)();
        uint32_t flags;
    } const CASES[] = {
        {"centred frustum", [] { GrTransformFrustum(0, {-1, -1, 1, 1}, 10); }, 6},
        {"off-centre frustum", [] { GrTransformFrustum(0, {-1, -1, 3, 1}, 10); }, 14},
        {"ortho", [] { GrTransformOrtho(0, {-1, -1, 1, 1}, 10); }, 0x16},
        {"uniform xyz", [] { GrTransformScaleXyz(2, {2, 2, 2}); }, GR_MATRIX_SCALE},
        {"non-uniform xyz", [] { GrTransformScaleXyz(2, {1, 1, 2}); }, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
        {"scale by 1", [] { GrTransformScale(2, 1); }, GR_MATRIX_SCALE},
        {"texture scale", [] { GrTransformScale(3, 0.5f); }, GR_MATRIX_SCALE},
        {"negative texture scale", [] { GrTransformScaleXyz(4, {-1, 1, 1}); },
         GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
        {"map rect", [] { GrTransformMapRect(2, {-1, -1, 1, 1}, {0, 0, 1, 1}, {0, 0}, {1, 1}, 0); }, GR_MATRIX_SCALE},
        {"map rect projection", [] { GrTransformMapRect(0, {-1, -1, 1, 1}, {0, 0, 1, 1}, {0, 0}, {1, 1}, 1); },
         GR_MATRIX_SCALE | GR_MATRIX_SHEAR},
        {"translate", [] { GrTransformTranslate(2, {1, 2, 3}); }, 0},
        {"rotate", [] { GrTransformRotate(2, 1, {0, 0, 1}); }, GR_MATRIX_ROTATE},
    };
    for (const auto& c : CASES) {
        ResetSlots();
        c.apply();
        // Or-ing over the slots spares the table a slot column. It works because the reset
        // identities carry no flags, as the translate row with its expected 0 confirms.
        uint32_t flags = 0;
        for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
            flags |= GrTransformGetCurrent(t)->flags;
        EXPECT_EQ(c.flags, flags) << c.what;
    }
}

TEST(GrTransform, OperationsMapPointsAsDescribed) {
    ResetSlots();
    // Fixes the sense of rotation: a positive quarter turn about +z takes +x to -y.
    GrTransformRotate(GR_TRANSFORM_WORLD, PI / 2, {0, 0, 1});
    GrVec3 p = {1, 0, 0};
    GrTransformPoints(GR_TRANSFORM_WORLD, 0, 1, &p);
    ExpectNear({0, -1, 0}, p, 1e-6f);

    ResetSlots();
    // Half the width gives the factor 0.5 and the centre moves from 0 to 0.5, so -1 lands on 0 and
    // 1 stays 1.
    GrTransformMapRect(GR_TRANSFORM_WORLD, {-1, -1, 1, 1}, {0, 0, 1, 1}, {0, 0}, {1, 1}, 0);
    const GrMatrix& map = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    EXPECT_FLOAT_EQ(0.5f, map.m[0][0]);
    EXPECT_FLOAT_EQ(0.5f, map.m[1][1]);
    EXPECT_FLOAT_EQ(0.5f, map.m[0][3]);
    EXPECT_FLOAT_EQ(0.5f, map.m[1][3]);

    // At 90 degrees vertical the half height equals the distance. The half width is twice that,
    // hence atan(2) for half the angle.
    EXPECT_NEAR(2 * std::atan(2.0f), GrPerspectiveConvertFov(PI / 2, 2, GR_PERSPECTIVE_VERTICAL, GR_PERSPECTIVE_HORIZONTAL),
                1e-5f);
    float diagonal = 1.2f;
    float vertical = GrPerspectiveConvertFov(diagonal, 4 / 3.0f, GR_PERSPECTIVE_DIAGONAL, GR_PERSPECTIVE_VERTICAL);
    EXPECT_NEAR(diagonal, GrPerspectiveConvertFov(vertical, 4 / 3.0f, GR_PERSPECTIVE_VERTICAL, GR_PERSPECTIVE_DIAGONAL),
                1e-5f);

    // A 4:3 diagonal perspective matches the diagonal angle; a 2:1 one keeps the 16:9 height.
    ResetSlots();
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, diagonal, 10, 4 / 3.0f, GR_PERSPECTIVE_DIAGONAL);
    GrVec2 tangents = GrTransformGetViewTangents();
    // The tangents are half width and half height over the distance, here 0.8 and 0.6 of tan(0.6),
    // so Pythagoras gives back the half diagonal.
    float halfDiagonal = std::sqrt(tangents.x * tangents.x + tangents.y * tangents.y);
    EXPECT_NEAR(std::tan(diagonal / 2), halfDiagonal, 1e-5f);
    ResetSlots();
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, diagonal, 10, 2, GR_PERSPECTIVE_DIAGONAL);
    tangents = GrTransformGetViewTangents();
    float t = std::tan(diagonal / 2);
    EXPECT_NEAR(t / std::sqrt(1.777778f * 1.777778f + 1), tangents.y, 1e-5f);
    EXPECT_NEAR(2 * tangents.y, tangents.x, 1e-5f);
}

TEST(GrTransform, ScreenToWorldLiesOnTheFarAndNearPlanes) {
    ResetSlots();
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, PI / 3, 200, 1.5f, GR_PERSPECTIVE_VERTICAL);
    // The view looks along +y. The target is 100 away, but only its direction counts: the far
    // plane at 200 puts the centre at y = 220.
    GrTransformLookAt(GR_TRANSFORM_VIEW, {10, 20, 30}, {10, 120, 30}, {0, 0, 1});
    ExpectNear({10, 220, 30}, GrTransformScreenToWorld(0, 0, 1), 1e-3f);
    ExpectNear({10, 20 + 200 / 1024.0f, 30}, GrTransformScreenToWorld(0, 0, 0), 1e-4f);
    GrVec3 ray = GrTransformScreenToRay(0, 0);
    // The loose tolerance covers the fast reciprocal square root that normalises the ray.
    ExpectNear({0, 1, 0}, ray, 0.01f);
    GrVec3 corner = GrTransformScreenToWorld(1, 1, 1);
    GrVec3 direction = GrTransformScreenToRay(1, 1);
    float length = std::sqrt((corner.x - 10) * (corner.x - 10) + (corner.y - 20) * (corner.y - 20) +
                             (corner.z - 30) * (corner.z - 30));
    ExpectNear({(corner.x - 10) / length, (corner.y - 20) / length, (corner.z - 30) / length}, direction, 0.01f);
}

TEST(GrTransform, InverseProjectionFollowsEveryOperation) {
    ResetSlots();
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 100, 1.3f, GR_PERSPECTIVE_HORIZONTAL);
    ExpectProjectionInverse();
    // Pushed so that the pop below has to bring back the inverse projection together with the
    // projection; the check after it would fail if only one returned.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, {0.1f, 0.2f, 0});
    GrTransformRotate(GR_TRANSFORM_PROJECTION, 0.3f, {0, 0, 1});
    GrTransformScale(GR_TRANSFORM_PROJECTION, 2);
    GrTransformScaleTranslate(GR_TRANSFORM_PROJECTION, {1, 2, 3}, {0.5f, 0, 1});
    GrTransformMapRect(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, {0, 0, 2, 1}, {0.1f, 0}, {1, 1}, 1);
    // A quarter turn with offsets 1, 2, 3. The rows must be orthonormal because the operation
    // inverts them by transposing.
    GrTransformMultiplyAxes(GR_TRANSFORM_PROJECTION, {0, 1, 0, 1}, {-1, 0, 0, 2}, {0, 0, 1, 3});
    ExpectProjectionInverse();
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    ExpectProjectionInverse();
    // Without this the view would still be the identity and the multiplication below would prove
    // nothing.
    GrTransformLookAt(GR_TRANSFORM_VIEW, {1, 2, 3}, {4, 5, 6}, {0, 0, 1});
    GrTransformMultiplyInverseView(GR_TRANSFORM_PROJECTION);
    ExpectProjectionInverse();
}

TEST(GrTransform, EntriesAndPushLevelsFollowTheSlotRules) {
    ResetSlots();
    const GrMatrix* start = GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    EXPECT_EQ(start, GrTransformGetCurrent(GR_TRANSFORM_WORLD));  // in place, unpushed
    EXPECT_FLOAT_EQ(1, start->m[0][3]);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    const GrMatrix* moved = GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    EXPECT_EQ(start + 1, moved);  // a pushed matrix is copied first
    EXPECT_FLOAT_EQ(1, start->m[0][3]);
    EXPECT_FLOAT_EQ(2, moved->m[0][3]);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(start, GrTransformGetCurrent(GR_TRANSFORM_WORLD));
    // Unlike the unpushed translate above, a scale takes a new entry. After the pop that is the
    // one `moved` points to, so a pointer kept from before the pop now sees other values.
    GrTransformScale(GR_TRANSFORM_WORLD, 2);
    EXPECT_EQ(start + 1, GrTransformGetCurrent(GR_TRANSFORM_WORLD));  // overwrites the entry above

    // PushPop(1) with level 2 open returns to the matrix saved at level 2.
    ResetSlots();
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, 2);
    GrTransformPush(GR_TRANSFORM_WORLD);
    const GrMatrix* saved = GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    GrTransformScale(GR_TRANSFORM_WORLD, 3);
    // Its own push and the single pop cancel out, so both levels are still open and the closing
    // pop takes 2.
    GrTransformPushPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(saved, GrTransformGetCurrent(GR_TRANSFORM_WORLD));
    GrTransformPop(GR_TRANSFORM_WORLD, 2);

    // PopInverse leaves the inverse of what was multiplied since the push.
    ResetSlots();
    GrTransformTranslate(GR_TRANSFORM_WORLD, {5, 0, 0});
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformRotate(GR_TRANSFORM_WORLD, 0.4f, {0, 0, 1});
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 3, 0});
    GrVec3 p = {1, 2, 3};
    GrVec3 q = p;
    GrTransformPoints(GR_TRANSFORM_WORLD, 0, 1, &q);
    // The slot holds T · X, with T the translation by 5. Points pass through X first, so
    // subtracting 5 undoes T.
    q = {q.x - 5, q.y, q.z};  // what X alone made of p
    // (T · X)⁻¹ · T is X⁻¹, which takes q back to p.
    GrTransformPopInverse(GR_TRANSFORM_WORLD);
    GrTransformPoints(GR_TRANSFORM_WORLD, 0, 1, &q);
    ExpectNear(p, q, 1e-5f);
}

TEST(GrTransformDeathTest, LimitsAndBadArgumentsAssert) {
    // Scales are used because an unpushed translate stays in its entry and would never fill the
    // slot. A factor of 1 has no shortcut: the identity and 94 products fit, the 95th product
    // asserts.
    EXPECT_ASSERTION(
        {
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            for (int i = 0; i < 95; ++i)
                GrTransformScale(GR_TRANSFORM_WORLD, 1);
        },
        "m_matrixIndex != MATRIX_COUNT");
    // EXPECT_EXIT runs this in a child process, so the entries filled here do not reach later
    // tests.
    EXPECT_EXIT(
        {
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            for (int i = 0; i < 94; ++i)
                GrTransformScale(GR_TRANSFORM_WORLD, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_ASSERTION(
        {
            for (int i = 0; i < 30; ++i)
                GrTransformPush(GR_TRANSFORM_TEXTURE0);
        },
        "m_pushIndex != PUSH_COUNT");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 29; ++i)
                GrTransformPush(GR_TRANSFORM_TEXTURE0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_ASSERTION(
        {
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformPop(GR_TRANSFORM_WORLD, 0);
        },
        "popCount");
    // Relies on no level being open from an earlier test: with one left over, popping 2 would
    // succeed.
    EXPECT_ASSERTION(
        {
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformPop(GR_TRANSFORM_WORLD, 2);
        },
        "m_pushIndex >= popCount");
    EXPECT_ASSERTION(GrTransformIdentity(GR_TRANSFORMS), "transform < GR_TRANSFORMS");
    EXPECT_ASSERTION(GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, 0}, {0, 0, 1}, {0, 1.02f, 0}),
                     "fabs(upMag - 1.0f) < 0.01f");
    EXPECT_ASSERTION(GrTransformScale(GR_TRANSFORM_WORLD, 10000), "scale < 10000.0f");
    EXPECT_ASSERTION(GrTransformScale(GR_TRANSFORM_VIEW, 2), "transform != GR_TRANSFORM_VIEW");
    EXPECT_ASSERTION(GrTransformScaleXyz(GR_TRANSFORM_WORLD, {1, -1, 1}), "scale.y > 0");
    EXPECT_ASSERTION(GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE1, {1, -1, 1}, {0, 0, 0}), "scale.y > 0");
    EXPECT_ASSERTION(GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 1, 1, 3),
                     "No valid case for switch variable 'EGrPerspectiveType'");
    // Values that must pass: a squared axis length of 1.019 is within 0.02 of 1, and slot
    // GR_TRANSFORM_TEXTURE0 accepts the 10000 that the world slot refuses.
    EXPECT_EXIT(
        {
            GrTransformRotate(GR_TRANSFORM_WORLD, 1, {0, 0, std::sqrt(1.019f)});
            GrTransformScale(GR_TRANSFORM_TEXTURE0, 10000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
