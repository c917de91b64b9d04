/*
 * Checks point containment and the centre on small squares with known answers, then compares
 * containment on a 40-point star with what the Shapely library says. The comparison writes the
 * polygon and the points as text while it builds the same ones in memory, hands the text to a
 * Python script, and reads one result per point back in the order the points were written. An
 * empty polygon is expected to stop at the assertion.
 */
#include "engine/services/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "base/rtl/random.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

TArray<Vec2> Polygon(std::initializer_list<Vec2> points) {
    TArray<Vec2> polygon;
    for (const Vec2& p : points)
        polygon.Add(p);
    return polygon;
}

TEST(Polygon, ContainsPointsByWindingEitherOrientation) {
    TArray<Vec2> ccw = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    TArray<Vec2> cw = Polygon({{0, 100}, {100, 100}, {100, 0}, {0, 0}});
    TArray<Vec2> large = Polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    TArray<Vec2> unit = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    struct Case {
        const TArray<Vec2>* polygon;
        Vec2 point;
        bool inside;
    } cases[] = {
        {&ccw, {50, 50}, true},
        {&cw, {50, 50}, true},
        {&ccw, {150, 50}, false},
        {&cw, {-1, 50}, false},
        {&large, {50000, 50000}, true},  // cross products of 5e9 keep their sign
        {&unit, {0.5f, 0.5f}, false},    // every cross product is 0.5: on the line
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonContainsPoint(c.point, *c.polygon), c.inside) << c.point.x << "," << c.point.y;
}

TEST(Polygon, CentreIsTheMeanAndRadiusTheFarthestPoint) {
    Vec2 centre;
    float radiusSq;
    // The mean is (4/4, 4/4) = (1, 1), and each corner lies 1 away from it on both axes, so the
    // squared radius is 1 + 1 = 2.
    PolygonGetCentre(Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), &centre, &radiusSq);
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(centre.y, 1.0f);
    EXPECT_EQ(radiusSq, 2.0f);
}

TEST(PolygonDeathTest, EmptyPolygonIsFatal) {
    TArray<Vec2> empty;
    // Without the assertion the winding loop would run zero times and answer false, so an empty
    // polygon would look like a plain miss.
    EXPECT_ASSERTION(PolygonContainsPoint({0, 0}, empty), "polygon.Count()");
}

// Reads a polygon "x y" per point on the first line (";"-separated), then points; prints for each
// point "1" or "0" for contains and its distance from the boundary.
const char* CONTAINS_SCRIPT = R"(
import sys
from shapely.geometry import Point, Polygon
lines = sys.stdin.read().split('\n')
poly = Polygon([tuple(map(float, p.split())) for p in lines[0].split(';')])
for line in lines[1:]:
    if line:
        p = Point(*map(float, line.split()))
        print('%d %.3f' % (poly.contains(p), poly.exterior.distance(p)))
)";

TEST(Polygon, ContainsAgreesWithShapelyOnLargeConcavePolygons) {
    RandomMinStd random;
    // The fixed seed gives the same star and points on each run, which keeps the count checked at
    // the end steady.
    RandomMinStdSeed(&random, 171);
    // A star of 40 points with radii between 50 000 and 400 000 units around the origin.
    TArray<Vec2> star;
    std::string input;
    for (int i = 0; i < 40; ++i) {
        // The angle grows by 9 degrees a point while the radius jumps at random: the outline turns
        // concave but cannot cross itself, and Shapely needs a simple polygon.
        float angle = float(i) * 6.2831853f / 40;
        float radius = 50000 + RandomMinStdFloat(&random) * 350000;
        // Whole units survive the "%.1f" text exactly, so Shapely judges the same coordinates as
        // the engine.
        star.Add({std::round(radius * std::cos(angle)), std::round(radius * std::sin(angle))});
        char text[64];
        // The separator goes before each point but the first; a trailing one would give the script
        // an empty point to parse.
        snprintf(text, sizeof(text), "%s%.1f %.1f", i ? ";" : "", star[i].x, star[i].y);
        input += text;
    }
    input += "\n";
    std::vector<Vec2> points;
    for (int i = 0; i < 2000; ++i) {
        Vec2 p = {std::round(-400000 + RandomMinStdFloat(&random) * 800000),
                  std::round(-400000 + RandomMinStdFloat(&random) * 800000)};
        points.push_back(p);
        char text[64];
        snprintf(text, sizeof(text), "%.1f %.1f\n", p.x, p.y);
        input += text;
    }
    LinuxResult result =
        LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(CONTAINS_SCRIPT), input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::stringstream lines(result.out);
    int compared = 0;
    for (const Vec2& p : points) {
        int contains;
        double distance;
        // The pair is read before the distance test, because skipping a point without reading its
        // result would shift the results of those after it.
        ASSERT_TRUE(lines >> contains >> distance);
        // Points within a few units of an edge are where the float rounding decides.
        if (distance < 4)
            continue;
        ++compared;
        EXPECT_EQ(PolygonContainsPoint(p, star), contains != 0) << p.x << "," << p.y;
    }
    // Keeps the skip near edges from hollowing out the test: at most 99 of the 2000 points may be
    // left out.
    EXPECT_GT(compared, 1900);
}

}  // namespace
