// Matrix and plane arithmetic.
#include "engine/gr/grmatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/gr/grmatrixcols.h"
#include "testkit/death.h"

namespace {

// Checks the matrix and plane functions against results worked out by hand or against a second
// route to the same answer. Make lays nine entries row by row, with the translation as the fourth
// column, and sets the flags by hand, so a test can pair entries with whatever flags it needs.
// ExpectNear compares entries alone; flags are part of the contract and get their own EXPECT_EQ.
// The product tests run the same work through GrMatrix and through the column form of
// grmatrixcols.h.
GrMatrix Make(float a, float b, float c, float d, float e, float f, float g, float h, float i, float tx = 0,
              float ty = 0, float tz = 0, uint32_t flags = 0) {
    return {{{a, b, c, tx}, {d, e, f, ty}, {g, h, i, tz}}, flags};
}

// Flags are not compared. A tolerance of 0 demands equal values, though 0 and -0 still pass as
// equal.
void ExpectNear(const GrMatrix& expected, const GrMatrix& actual, float tolerance = 1e-5f) {
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance) << "row " << r << " column " << c;
    }
}

// A turn about z that takes the x axis to (cos, sin, 0), column vectors standing on the right.
GrMatrix Rotation(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    return Make(c, -s, 0, s, c, 0, 0, 0, 1, 0, 0, 0, GR_MATRIX_ROTATE);
}

}  // namespace

TEST(GrMatrix, InvertGivesTheInverseOrZerosWhenSingular) {
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    // The mirror has determinant -1 and must still invert, so the singular cutoff cannot rest on
    // sign. The general case has determinant 1·1 + 2·12 = 25. A diagonal of 1e-3 could be inverted
    // on paper, but its determinant of 1e-9 is expected to count as singular. In the rank 2 case
    // row 1 is twice row 0.
    struct {
        const char* what;
        GrMatrix matrix;
        bool singular;
    } const CASES[] = {
        {"uniform scale", Make(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3), false},
        {"mirror", Make(-1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0), false},
        {"general", Make(1, 2, 0, 0, 1, 3, 4, 0, 1, -1, 2, 0.5f), false},
        {"determinant 1e-9", Make(1e-3f, 0, 0, 0, 1e-3f, 0, 0, 0, 1e-3f), true},
        {"rank 2", Make(1, 2, 3, 2, 4, 6, 0, 0, 1), true},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        GrMatrix inverse = c.matrix;
        GrMatrixInvert(&inverse);
        if (c.singular) {
            // With tolerance 0 the translation must be cleared along with the nine other entries.
            ExpectNear(Make(0, 0, 0, 0, 0, 0, 0, 0, 0), inverse, 0);
            continue;
        }
        GrMatrix product;
        // The identity has a zero fourth column, so the inverse must undo the translation too:
        // scale 2 with (1, 2, 3) needs (-0.5, -1, -1.5).
        GrMatrixMultiply(&product, c.matrix, inverse);
        ExpectNear(identity, product);
    }
    GrMatrix half = Make(2, 0, 0, 0, 2, 0, 0, 0, 2);
    GrMatrixInvert(&half);
    ExpectNear(Make(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f), half);
}

TEST(GrMatrix, InvertOrthogonalTransposesAndDividesByTheScale) {
    GrMatrix rotation = Rotation(0.7f);
    rotation.m[0][3] = 1;
    rotation.m[1][3] = 2;
    rotation.m[2][3] = 3;
    GrMatrix inverse = rotation;
    GrMatrixInvertOrthogonal(&inverse);
    GrMatrix general = rotation;
    GrMatrixInvert(&general);
    // A rotation's transpose is its inverse, so the short route must agree with the general one,
    // translation included.
    ExpectNear(general, inverse);
    // The transpose of a scale by 3 is itself; only dividing by the squared scale, 3 / 9, gives
    // 1/3.
    GrMatrix scale = Make(3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, GR_MATRIX_SCALE);
    GrMatrixInvertOrthogonal(&scale);
    ExpectNear(Make(1 / 3.0f, 0, 0, 0, 1 / 3.0f, 0, 0, 0, 1 / 3.0f), scale);
    // Rows 0 and 1 have dot product 1. A transpose inverts orthogonal rows of one length, so this
    // flag must be refused.
    GrMatrix shear = Make(1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, GR_MATRIX_SHEAR);
    EXPECT_ASSERTION(GrMatrixInvertOrthogonal(&shear), "!(matrix->flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))");
}

TEST(GrMatrix, StripRemovesComponentsAndTheirFlags) {
    // A rotation doubled in size and moved by 7. The shear flag is set although the rows hold no
    // shear, to show which flags a strip leaves behind.
    GrMatrix scaled = Rotation(0.5f);
    for (auto& row : scaled.m) {
        for (uint32_t c = 0; c < 3; ++c)
            row[c] *= 2;
        row[3] = 7;
    }
    scaled.flags |= GR_MATRIX_SCALE | GR_MATRIX_SHEAR;
    GrMatrix rotationOff = scaled;
    GrMatrixStrip(&rotationOff, GR_STRIP_ROTATION);
    ExpectNear(Make(2, 0, 0, 0, 2, 0, 0, 0, 2, 7, 7, 7), rotationOff, 0.02f);
    EXPECT_EQ(GR_MATRIX_SCALE | GR_MATRIX_SHEAR, rotationOff.flags);
    GrMatrix bare = scaled;
    GrMatrixStrip(&bare, GR_STRIP_ROTATION | GR_STRIP_SCALE | GR_STRIP_TRANSLATION);
    ExpectNear(Make(1, 0, 0, 0, 1, 0, 0, 0, 1), bare, 0);
    // No strip bit here names shear, so its flag stays even when the entries are exactly the
    // identity.
    EXPECT_EQ(GR_MATRIX_SHEAR, bare.flags);
    GrMatrix unit = scaled;
    GrMatrixStrip(&unit, GR_STRIP_SCALE);
    ExpectNear(Rotation(0.5f), {{{unit.m[0][0], unit.m[0][1], unit.m[0][2], 0},
                                 {unit.m[1][0], unit.m[1][1], unit.m[1][2], 0},
                                 {unit.m[2][0], unit.m[2][1], unit.m[2][2], 0}},
                                0},
               0.01f);
}

TEST(GrMatrix, FlagsAreDeducedFromRowsAndTexAxes) {
    // Takes squared row lengths, the quantity whose tolerance is being probed; `rotate` adds one
    // small off-diagonal entry.
    auto rows = [](float l0, float l1, float l2, bool rotate) {
        GrAxis r[3] = {{std::sqrt(l0), 0, 0, 0}, {0, std::sqrt(l1), 0, 0}, {0, 0, std::sqrt(l2), 0}};
        if (rotate)
            r[0].y = 1e-3f;
        GrMatrix m;
        GrMatrixFromRows(&m, r);
        return m.flags;
    };
    // Squared lengths of 1.005 and 0.996 still count as unit, while 1.02 below does not. An
    // off-diagonal entry of 0.001 is already enough for the rotate flag.
    EXPECT_EQ(0u, rows(1.005f, 1.0f, 0.996f, false));
    EXPECT_EQ(GR_MATRIX_ROTATE, rows(1.005f, 1.0f, 0.996f, true));
    EXPECT_EQ(GR_MATRIX_SCALE, rows(1.02f, 1.02f, 1.02f, false));
    EXPECT_EQ(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE, rows(1.0f, 1.0f, 2.0f, false));
    GrMatrix tex;
    GrMatrixFromTexAxes(&tex, {2, 0, 0.5f}, {0, 2, 0.25f});
    EXPECT_EQ(GR_MATRIX_SCALE, tex.flags);
    // The second axis has squared length 1.01 and is not orthogonal to the first, yet neither a
    // scale nor a shear flag is expected.
    GrMatrixFromTexAxes(&tex, {1, 0, 0}, {0.1f, 1, 0});
    EXPECT_EQ(GR_MATRIX_ROTATE, tex.flags);
    GrMatrixFromTexAxes(&tex, {1, 0, 0}, {0, 3, 0});
    EXPECT_EQ(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE, tex.flags);
}

TEST(GrMatrix, ScaleAndPlanes) {
    // Rows of lengths 1, 3 and 2 under three sets of flags: the flags decide the answer.
    // Non-uniform gives the longest row, 3; plain scale gives 1, the length of row 0; no flags
    // gives exactly 1.
    GrMatrix rows = Make(1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
    EXPECT_NEAR(3.0f, GrMatrixGetScale(rows), 0.02f);
    rows.flags = GR_MATRIX_SCALE;
    EXPECT_NEAR(1.0f, GrMatrixGetScale(rows), 0.01f);
    rows.flags = 0;
    EXPECT_EQ(1.0f, GrMatrixGetScale(rows));
    // The edges (1, 0, 0) and (1, 1, 0) have cross product (0, 0, 1), so the order of the points
    // fixes the side the normal faces.
    GrPlane plane = GrPlaneFromPoints({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
    EXPECT_NEAR(0, plane.x, 1e-6f);
    EXPECT_NEAR(0, plane.y, 1e-6f);
    EXPECT_NEAR(1, plane.z, 0.01f);
    EXPECT_NEAR(0, plane.d, 1e-6f);
    EXPECT_NEAR(5, GrPlaneDistance(plane, {0, 0, 5}), 0.05f);
}

TEST(GrMatrix, ProductsAndTranslations) {
    GrMatrix a = Rotation(0.3f);
    GrMatrix b = Make(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 0, 0, GR_MATRIX_SCALE);
    GrMatrix ab;
    GrMatrixMultiply(&ab, a, b);
    EXPECT_EQ(GR_MATRIX_ROTATE | GR_MATRIX_SCALE, ab.flags);
    GrVec3 p = {1, 2, 3};
    GrVec3 direct = GrMatrixTransformPoint(ab, p);
    // The right-hand factor acts first: b takes (1, 2, 3) to (3, 4, 6), then a turns that.
    GrVec3 chained = GrMatrixTransformPoint(a, GrMatrixTransformPoint(b, p));
    EXPECT_NEAR(chained.x, direct.x, 1e-5f);
    EXPECT_NEAR(chained.y, direct.y, 1e-5f);
    EXPECT_NEAR(chained.z, direct.z, 1e-5f);
    GrMatrix moved = a;
    // A post-translation happens before the rotation, so the step along x comes out turned to
    // (cos, sin). Source and destination are the same matrix, which the function has to allow.
    GrMatrixPostTranslate(&moved, moved, {1, 0, 0});
    GrVec3 origin = GrMatrixTransformPoint(moved, {0, 0, 0});
    EXPECT_NEAR(std::cos(0.3f), origin.x, 1e-6f);
    EXPECT_NEAR(std::sin(0.3f), origin.y, 1e-6f);
    GrMatrixPreTranslate(&moved, {0, 0, 4}, moved);
    EXPECT_NEAR(4, GrMatrixTransformPoint(moved, {0, 0, 0}).z, 1e-6f);
    GrVec3 back = GrMatrixInvTransformPoint(b, GrMatrixTransformPoint(b, p));
    EXPECT_NEAR(p.x, back.x, 1e-5f);
    EXPECT_NEAR(p.z, back.z, 1e-5f);
}

// The column form serves the bone pass, whose results must not move: its products give the row
// form's bits, signed zeros included; NaNs from infinite entries need only both be NaN.
TEST(GrMatrix, ColumnFormProductsGiveTheRowFormsBits) {
    // A fixed seed repeats the same cases on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-4, 4);
    const float specials[3] = {0.0f, -0.0f, INFINITY};
    // About one entry in six is a zero of either sign or infinity, where the order of terms and
    // the final addend show up in the bits.
    auto entry = [&] { return random() % 6 ? value(random) : specials[random() % 3]; };
    for (uint32_t n = 0; n < 500; ++n) {
        GrMatrix source;
        GrAxis rows[3];
        for (uint32_t r = 0; r < 3; ++r) {
            for (float& f : source.m[r])
                f = entry();
            rows[r] = {entry(), entry(), entry(), entry()};
        }
        // Runs through the 16 combinations of the low four flag bits.
        source.flags = n & 0xF;
        GrVec3 p = {entry(), entry(), entry()};
        GrMatrix expected;
        GrMatrixPostMultiply(&expected, source, rows, GR_MATRIX_ROTATE);
        GrMatrixPostTranslate(&expected, expected, p);
        GrMatrixCols cols = GrMatrixColsFrom(source);
        GrMatrixColsPostMultiply(&cols, rows);
        GrMatrixColsPostTranslate(&cols, p);
        GrMatrix actual;
        GrMatrixColsStore(cols, source.flags | GR_MATRIX_ROTATE, &actual);
        EXPECT_EQ(expected.flags, actual.flags);
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t c = 0; c < 4; ++c) {
                float e = expected.m[r][c], a = actual.m[r][c];
                if (std::isnan(e) && std::isnan(a))
                    continue;
                // Comparing with == would accept -0 for +0, so the bytes are compared.
                EXPECT_EQ(0, std::memcmp(&e, &a, sizeof(e)))
                    << "case " << n << " row " << r << " column " << c << ": " << e << " against " << a;
            }
        }
    }
}

TEST(GrMatrix, PointsGoBackThroughUnevenScaleByTheGeneralInverse) {
    GrMatrix uneven;
    // Orthogonal rows of lengths 3, 2 and 4. The point (0.5, -7, 11) goes to (22, 3, 47), and no
    // single divisor brings it back through the transpose.
    const GrAxis rows[3] = {{0, -3, 0, 1}, {2, 0, 0, 2}, {0, 0, 4, 3}};
    GrMatrixFromRows(&uneven, rows);
    ASSERT_TRUE(uneven.flags & GR_MATRIX_NON_UNIFORM_SCALE);
    const GrVec3 p = {0.5f, -7, 11};
    GrVec3 back = GrMatrixInvTransformPoint(uneven, GrMatrixTransformPoint(uneven, p));
    EXPECT_NEAR(p.x, back.x, 1e-5f);
    EXPECT_NEAR(p.y, back.y, 1e-5f);
    EXPECT_NEAR(p.z, back.z, 1e-5f);
}

TEST(GrMatrix, LookAlongPutsThePositionAtTheOrigin) {
    GrMatrix camera;
    GrMatrixLookAlong(&camera, {1, 2, 3}, {0, 0, 1}, {0, 1, 0});
    // Looking along z with y up needs no turn, so just the negated position remains; the rotate
    // flag is expected all the same.
    ExpectNear(Make(1, 0, 0, 0, 1, 0, 0, 0, 1, -1, -2, -3), camera);
    EXPECT_EQ(GR_MATRIX_ROTATE, camera.flags);
    GrMatrixLookAlong(&camera, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // In camera space ahead is +z and up is +y, whichever way the camera looks in the world.
    GrVec3 ahead = GrMatrixTransformPoint(camera, {5, 0, 0});
    EXPECT_NEAR(5, ahead.z, 1e-6f);
    GrVec3 up = GrMatrixTransformPoint(camera, {0, 0, 2});
    EXPECT_NEAR(2, up.y, 1e-6f);
}
