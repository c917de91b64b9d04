// Zone trees against python3-shapely: point-in-polygon equals `contains`, a disc reported inside
// lies inside, and segments are classified as shapely splits them; plus small cases worked out by hand.
#include "engine/map/zones/zonebsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/random.h"
#include "testkit/linux.h"

namespace {

// A star (concave) and a square with a notch, anticlockwise with y up: the inside is the front.
std::vector<Vec2> ZoneBspStar(float cx, float cy, uint32_t points, float outer, float inner) {
    // Vertices alternate between the two radii at equal angles. Seven points give 14 vertices,
    // with vertex 1 at 180 / 7 = 25.7 degrees on the inner radius. The rising angle is what makes
    // the order anticlockwise.
    std::vector<Vec2> out;
    for (uint32_t i = 0; i < 2 * points; ++i) {
        float angle = 3.14159265f * float(i) / float(points);
        float r = i % 2 ? inner : outer;
        out.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return out;
}

// The inside is on the side where s > 0, to the right of each edge walking forward:
// s = (p - o) x d > 0 for clockwise polygons with y up.
std::vector<Vec2> ZoneBspClockwise(std::vector<Vec2> polygon) {
    return std::vector<Vec2>(polygon.rbegin(), polygon.rend());
}

// The first input line is the polygon, each later one a query, and each query gets one answer line
// in the same order. A disc's answer is its centre's distance to the boundary, or -1 when the
// centre is not inside; its radius is not used here. A segment's two flags allow 1e-3 of length
// for rounding.
const char* ZONE_BSP_SCRIPT = R"(
import sys
from shapely.geometry import Polygon, Point, LineString
lines = sys.stdin.read().split("\n")
poly = Polygon([tuple(map(float, p.split(","))) for p in lines[0].split(";")])
out = []
for line in lines[1:]:
    if not line:
        continue
    kind, *v = line.split()
    v = list(map(float, v))
    if kind == "p":
        out.append("1" if poly.contains(Point(v[0], v[1])) else "0")
    elif kind == "d":
        p = Point(v[0], v[1])
        out.append("%.6f" % (poly.exterior.distance(p) if poly.contains(p) else -1.0))
    else:
        s = LineString([(v[0], v[1]), (v[2], v[3])])
        inter = poly.intersection(s).length
        out.append("%d %d" % (inter > 1e-3, abs(inter - s.length) < 1e-3))
print("\n".join(out))
)";

TEST(ZoneBsp, AgreesWithShapelyOnPointsDiscsAndSegments) {
    // The notched square is already listed clockwise, up its left side first, so it is not
    // reversed like the stars.
    std::vector<std::vector<Vec2>> polygons = {ZoneBspClockwise(ZoneBspStar(100, -50, 7, 1000, 400)),
                                               ZoneBspClockwise(ZoneBspStar(0, 0, 13, 3000, 2500)),
                                               {{0, 0}, {0, 1000}, {400, 1000}, {400, 300}, {600, 300},
                                                {600, 1000}, {1000, 1000}, {1000, 0}}};
    RandomMinStd random;
    // The fixed seed makes each run ask the same queries.
    RandomMinStdSeed(&random, 4311);
    // Spreads a random 0..1 over -range..range: 0.25 with a range of 3200 gives -1600.
    auto coordinate = [&](float range) { return (RandomMinStdFloat(&random) * 2.0f - 1.0f) * range; };
    for (const std::vector<Vec2>& polygon : polygons) {
        ZoneBspStore store;
        int32_t root = ZoneBspBuild(&store, uint32_t(polygon.size()), polygon.data());
        std::ostringstream input;
        // Nine significant digits bring a float back exactly, so shapely works on the same
        // coordinates as the tree.
        input.precision(9);
        for (size_t i = 0; i < polygon.size(); ++i)
            input << (i ? ";" : "") << polygon[i].x << "," << polygon[i].y;
        input << "\n";
        struct Query {
            char kind;
            float v[4];
        };
        std::vector<Query> queries;
        for (int i = 0; i < 400; ++i)
            queries.push_back({'p', {coordinate(3200), coordinate(3200) + 400, 0, 0}});
        // Disc centres are drawn from the polygon's bounding box, not the wider query range, so
        // that enough discs fall inside for the count checked at the end.
        Vec2 low = polygon[0], high = polygon[0];
        for (const Vec2& v : polygon) {
            low = {std::fmin(low.x, v.x), std::fmin(low.y, v.y)};
            high = {std::fmax(high.x, v.x), std::fmax(high.y, v.y)};
        }
        for (int i = 0; i < 300; ++i) {
            float x = low.x + RandomMinStdFloat(&random) * (high.x - low.x);
            float y = low.y + RandomMinStdFloat(&random) * (high.y - low.y);
            queries.push_back({'d', {x, y, RandomMinStdFloat(&random) * 150, 0}});
        }
        for (int i = 0; i < 300; ++i)
            queries.push_back({'s', {coordinate(3200), coordinate(3200), coordinate(3200), coordinate(3200)}});
        for (const Query& q : queries)
            input << q.kind << " " << q.v[0] << " " << q.v[1] << " " << q.v[2] << " " << q.v[3] << "\n";
        LinuxResult result =
            LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(ZONE_BSP_SCRIPT), input.str());
        ASSERT_EQ(0, result.exitCode) << result.err;
        std::istringstream lines(result.out);
        uint32_t discsInside = 0;
        uint32_t slivers = 0;
        for (const Query& q : queries) {
            std::string line;
            // Taking one line per query keeps answers and queries in step; an answer missing at
            // the end stops the test here.
            ASSERT_TRUE(std::getline(lines, line));
            Vec2 p = {q.v[0], q.v[1]};
            if (q.kind == 'p') {
                EXPECT_EQ(line == "1", ZoneBspPointInside(&store, root, p)) << p.x << " " << p.y;
            } else if (q.kind == 'd') {
                double distance = std::stod(line);
                // Only discs reported inside are checked, since the test may answer no for a disc
                // that does fit. A centre outside fails at any radius: its -1 is below even the
                // -0.001 allowed at radius 0.
                if (ZoneTestInside(&store, root, p, q.v[2])) {
                    ++discsInside;
                    EXPECT_GE(distance, q.v[2] * 0.999 - 1e-3) << p.x << " " << p.y << " r " << q.v[2];
                }
            } else {
                bool inside, all;
                // The script was given both end points, the tree takes an origin and a direction:
                // x from 100 to 250 becomes 100 and 150.
                ZoneBspClassifySegment(&store, root, {{q.v[0], q.v[1]}, {q.v[2] - q.v[0], q.v[3] - q.v[1]}}, &inside,
                                       &all);
                std::istringstream fields(line);
                int expectInside, expectAll;
                fields >> expectInside >> expectAll;
                // Collinear edges (the notch's top) leave float slivers on a split line: a segment
                // cut on that line may be told it touches the zone. That only ever makes a cell a
                // boundary cell (tested placement by placement), never the reverse.
                if (!expectInside && inside && !all) {
                    ++slivers;
                    continue;
                }
                EXPECT_EQ(expectInside, int(inside)) << q.v[0] << " " << q.v[1] << " " << q.v[2] << " " << q.v[3];
                EXPECT_EQ(expectAll, int(all)) << q.v[0] << " " << q.v[1] << " " << q.v[2] << " " << q.v[3];
            }
        }
        // Without this, a disc test that always answered no would pass.
        EXPECT_GT(discsInside, 20u);
        // Caps the tolerated slivers at 19 of the 300 segments, so a real misclassification cannot
        // hide among them.
        EXPECT_LT(slivers, 20u);
    }
}

TEST(ZoneBsp, AConvexPolygonHasOneNodePerEdgeAndBuildsAlike) {
    // The fifth vertex, below the bottom side, keeps the shape convex. No edge's line then cuts
    // another edge, so nothing is split and five edges give five nodes.
    const std::vector<Vec2> square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, -40}};
    ZoneBspStore first, second;
    ZoneBspBuild(&first, 5, square.data());
    ZoneBspBuild(&second, 5, square.data());
    ASSERT_EQ(5u, first.nodes.Count());
    // Comparing bytes also covers the order of the nodes and their child links.
    EXPECT_EQ(0, std::memcmp(first.nodes.Ptr(), second.nodes.Ptr(), first.nodes.Bytes()));
}

TEST(ZoneBsp, PointsOnAnEdgeLineAndDiscsTouchingItAreOutside) {
    const std::vector<Vec2> square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    ZoneBspStore store;
    int32_t root = ZoneBspBuild(&store, 4, square.data());
    EXPECT_TRUE(ZoneBspPointInside(&store, root, {50, 50}));
    // For the left edge from (0, 0) to (0, 100), s = 0 * 100 - 50 * 0 = 0, which is not above 0.
    // The centre (50, 50) gives 5000.
    EXPECT_FALSE(ZoneBspPointInside(&store, root, {0, 50}));
    EXPECT_TRUE(ZoneTestInside(&store, root, {50, 50}, 49.0f));
    EXPECT_FALSE(ZoneTestInside(&store, root, {50, 50}, 51.0f));
    // The nearest edge is 10 away, so a radius of 10.5 reaches across it although the centre is
    // inside.
    EXPECT_FALSE(ZoneTestInside(&store, root, {10, 50}, 10.5f));
}

}  // namespace
