#include "ui/uicardpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "testkit/linux.h"

namespace {

// The path against scipy's cubic Hermite spline with Catmull-Rom tangents (half the difference of
// the neighbours, an end repeating itself), positions and tangents, on and between the knots.
TEST(UiCardPath, TheSplineIsCatmullRomAsScipyHasIt) {
    TArray<Vec3> points;
    UiCardPathPoints(0.4f, 2, -0.2f, 1.0f, 8, &points);
    ASSERT_EQ(points.Count(), 7u);
    std::ostringstream input;
    input.precision(9);
    for (uint32_t i = 0; i < points.Count(); ++i)
        input << points[i].x << " " << points[i].y << " " << points[i].z << "\n";
    input << "--\n";
    std::string ours;
    const uint32_t steps = 60;
    for (uint32_t k = 0; k <= steps; ++k) {
        float t = float(k) / steps;
        input << t << "\n";
        Vec3 position, tangent;
        UiCardPathEval(points.Ptr(), points.Count(), t, &position, &tangent);
        char line[160];
        std::snprintf(line, sizeof(line), "%.4f %.4f %.4f %.4f\n", position.x, position.z, tangent.x, tangent.z);
        ours += line;
    }
    LinuxResult reference = LinuxRun({"python3", "python3-numpy", "python3-scipy"},
                                     "python3 -c '\n"
                                     "import sys, numpy as np\n"
                                     "from scipy.interpolate import CubicHermiteSpline\n"
                                     "text = sys.stdin.read().split(\"--\")\n"
                                     "p = np.array([list(map(float, l.split())) for l in text[0].split(\"\\n\") if l.strip()])\n"
                                     "ts = [float(l) for l in text[1].split()]\n"
                                     "n = len(p)\n"
                                     "m = np.array([0.5 * (p[min(i + 1, n - 1)] - p[max(i - 1, 0)]) for i in range(n)])\n"
                                     "s = CubicHermiteSpline(np.arange(n), p, m)\n"
                                     "for t in ts:\n"
                                     "    b = t * (n - 1)\n"
                                     "    q, d = s(b), s(b, 1)\n"
                                     "    print(\"%.4f %.4f %.4f %.4f\" % (q[0] + 0.0, q[2] + 0.0, d[0] + 0.0, d[2] + 0.0))\n"
                                     "'",
                                     input.str());
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    EXPECT_EQ(ours, reference.out);
}

TEST(UiCardPath, PointsSpanTheViewAsAHalfEllipse) {
    TArray<Vec3> points;
    UiCardPathPoints(0.4f, 2, -0.2f, 1.0f, 8, &points);
    const float e = 0.2f + 1.0f;
    EXPECT_NEAR(points[0].x, -e, 1e-6);
    EXPECT_NEAR(points[0].z, -0.2f, 1e-6);
    EXPECT_NEAR(points[3].x, 0, 1e-6);
    EXPECT_NEAR(points[3].z, -0.2f + e * 1.2f, 1e-5);
    EXPECT_NEAR(points[6].x, e, 1e-6);
    // Two places: one point, in the middle.
    UiCardPathPoints(0.4f, 2, 0, 1.0f, 2, &points);
    ASSERT_EQ(points.Count(), 1u);
    EXPECT_NEAR(points[0].x, 0, 1e-6);
    Vec3 position, tangent;
    UiCardPathEval(points.Ptr(), 1, 1, &position, &tangent);
    EXPECT_NEAR(position.z, 1.2f, 1e-6);
}

TEST(UiCardPath, FieldOfViewKeepsTheCardsInSight) {
    float visible = 0;
    EXPECT_FLOAT_EQ(UiCardPathFov(800, 600, 0.4f, &visible), 1.308997f);
    EXPECT_EQ(visible, 2);
    // A very wide frame: the visible height stays 1.2 cards.
    float fov = UiCardPathFov(1000, 100, 0.6f, &visible);
    EXPECT_FLOAT_EQ(visible, 10 * 0.72f);
    EXPECT_FLOAT_EQ(fov, 2 * std::atan(7.2f * 0.3836635f));
    EXPECT_FLOAT_EQ(UiCardPathFov(0, 0, 0.4f, &visible), 1.308997f);
}

TEST(UiCardPath, FewCardsStayCentredAndALoneCardStartsAtOnce) {
    EXPECT_EQ(UiCardPathScrollLimit(6, 8), 0);
    EXPECT_EQ(UiCardPathScrollLimit(1, 8), 0);
    EXPECT_FLOAT_EQ(UiCardPathScrollLimit(10, 8), (4.5f - 2) / 7);
    EXPECT_FLOAT_EQ(UiCardPathParam(0, 1, 8, 0), 0.5f);
    EXPECT_FLOAT_EQ(UiCardPathParam(1, 3, 8, 0), 0.5f);
    EXPECT_FLOAT_EQ(UiCardPathParam(0, 3, 8, 0.1f), 0.5f - 1.0f / 7 + 0.1f);
    EXPECT_EQ(UiCardPathFadeDelay(0, 1), 0);
    EXPECT_FALSE(std::isnan(UiCardPathFadeDelay(0, 1)));
    EXPECT_FLOAT_EQ(UiCardPathFadeDelay(3, 4), 0.5f);
}

struct ShowCase {
    uint32_t selection;
    float scroll;
    bool moves;
    float target;
};

// Twelve cards on eight places, scrolled a little off the places so that no card sits on an end:
// the first on the path is card 2. A card past 0.9 slides to where the card five after the first
// one stands, one below 0.1 to where the second one stands; cards well inside stay.
TEST(UiCardPath, SelectionNearAnEndIsBroughtIntoView) {
    const ShowCase cases[] = {
        {9, 0.01f, true, 0.01f - 2.0f / 7},
        {2, 0.01f, true, 0.01f + 1.0f / 7},
        {5, 0.01f, false, 0},
        {8, 0.01f, false, 0},
        // Scrolled left by two places: card 4 is first on the path.
        {11, 0.01f - 2.0f / 7, true, 0.01f - 4.0f / 7},
    };
    for (const ShowCase& c : cases) {
        float target = 99;
        EXPECT_EQ(UiCardPathScrollToShow(c.selection, 12, 8, c.scroll, &target), c.moves) << c.selection;
        EXPECT_FLOAT_EQ(target, c.moves ? c.target : 99) << c.selection;
        if (c.moves) {
            float shown = UiCardPathParam(c.selection, 12, 8, target);
            EXPECT_GE(shown, 0.1f);
            EXPECT_LE(shown, 0.9f);
        }
    }
}

// Eight places: at the very edge the row moves by 8 / 8 x 1 place parameter per second.
TEST(UiCardPath, EdgeScrollGrowsTowardTheEdge) {
    EXPECT_EQ(UiCardPathEdgeScroll(0, 8, 1), 0);
    EXPECT_EQ(UiCardPathEdgeScroll(0.75f, 8, 1), 0);
    EXPECT_EQ(UiCardPathEdgeScroll(-0.75f, 8, 1), 0);
    EXPECT_FLOAT_EQ(UiCardPathEdgeScroll(-1, 8, 1), 1);
    EXPECT_FLOAT_EQ(UiCardPathEdgeScroll(1, 8, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(UiCardPathEdgeScroll(0.875f, 4, 1), -0.5f);
}

// The card's axes are orthonormal, run along the path and keep the card upright in y (within the
// fast reciprocal square root's error of a fraction of a percent).
TEST(UiCardPath, CardAxesFollowThePath) {
    const Vec3 tangents[] = {{2, 0, 0}, {1, 0, 1}, {0.3f, 0, -0.7f}, {0, 0, 0}, {1e-5f, 0, 0}};
    for (const Vec3& tangent : tangents) {
        Vec3 along, up, normal;
        UiCardPathAxes(tangent, &along, &up, &normal);
        const Vec3* axes[] = {&along, &up, &normal};
        for (uint32_t a = 0; a < 3; ++a) {
            for (uint32_t b = 0; b < 3; ++b) {
                float dot = axes[a]->x * axes[b]->x + axes[a]->y * axes[b]->y + axes[a]->z * axes[b]->z;
                EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-2f) << tangent.x << " " << tangent.z << " " << a << b;
            }
        }
        EXPECT_NEAR(up.y, 1, 1e-2f);
        float length = std::sqrt(tangent.x * tangent.x + tangent.z * tangent.z);
        if (length > 1e-3f) {
            EXPECT_NEAR(along.x, tangent.x / length, 1e-2f);
            EXPECT_NEAR(along.z, tangent.z / length, 1e-2f);
        } else {
            EXPECT_EQ(along.x, 1);
        }
    }
    // Running right, the normal points away from the camera, into the scene.
    Vec3 along, up, normal;
    UiCardPathAxes(Vec3{1, 0, 0}, &along, &up, &normal);
    EXPECT_NEAR(normal.z, 1, 1e-2f);
}

}  // namespace
