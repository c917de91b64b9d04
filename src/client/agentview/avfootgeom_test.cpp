// Footprint geometry against python3-shapely: the pieces cover the quad exactly once, every
// triangle lies inside one terrain tile triangle, texture coordinates stay affine over the quad,
// and every vertex sits on the ground.
#include "client/agentview/avfootgeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "base/rtl/prop.h"
#include "testkit/linux.h"

namespace {

// A sloped ground: z grows downward.
float FootTestGround(float x, float y, void*) {
    // The test calls this again with each vertex's x and y and compares z for exact equality, so
    // it must return the same float for the same arguments.
    return 0.01f * x - 0.02f * y - 1.0f;
}

// For each footprint: "Q x0 y0 ... x3 y3 u0 v0 ... u3 v3", then one "T" line per triangle with
// three (x, y, u, v). Prints one line per footprint: "ok" or what failed.
const char* FOOT_SHAPELY_CHECK = R"(
import sys
import numpy as np
from shapely.geometry import Polygon
from shapely.ops import unary_union
def tile_triangle(cx, cy):
    i, j = np.floor(cx / 96.0), np.floor(cy / 96.0)
    x0, y0 = i * 96.0, j * 96.0
    if (cy - y0) - (cx - x0) < 0:
        return Polygon([(x0, y0), (x0 + 96, y0), (x0 + 96, y0 + 96)])
    return Polygon([(x0, y0), (x0 + 96, y0 + 96), (x0, y0 + 96)])
def check(quad, uv, tris):
    q = Polygon(quad)
    area = sum(Polygon([(x, y) for x, y, u, v in t]).area for t in tris)
    if abs(area - q.area) > 1e-3 * q.area:
        return "areas %g %g" % (area, q.area)
    union = unary_union([Polygon([(x, y) for x, y, u, v in t]) for t in tris])
    if union.symmetric_difference(q).area > 1e-3 * q.area:
        return "union differs"
    a = np.array([[x, y, 1.0] for x, y in quad[:3]])
    coef = np.linalg.solve(a, np.array(uv[:3]))
    for t in tris:
        p = Polygon([(x, y) for x, y, u, v in t])
        c = p.centroid
        if not tile_triangle(c.x, c.y).buffer(1e-2).contains(p):
            return "triangle %s outside its tile triangle" % (list(p.exterior.coords),)
        for x, y, u, v in t:
            ue, ve = np.array([x, y, 1.0]) @ coef
            if abs(ue - u) > 1e-3 or abs(ve - v) > 1e-3:
                return "uv %g %g expected %g %g" % (u, v, ue, ve)
    return "ok"
quad = uv = None
tris = []
for line in sys.stdin.read().split("\n") + ["Q"]:
    f = line.split()
    if not f:
        continue
    if f[0] == "Q":
        if quad is not None:
            print(check(quad, uv, tris))
        if len(f) == 1:
            break
        v = [float.fromhex(x) for x in f[1:]]
        quad = [(v[0], v[1]), (v[2], v[3]), (v[4], v[5]), (v[6], v[7])]
        uv = [(v[8], v[9]), (v[10], v[11]), (v[12], v[13])]
        tris = []
    else:
        v = [float.fromhex(x) for x in f[1:]]
        tris.append([tuple(v[4 * k:4 * k + 4]) for k in range(3)])
)";

// Prints the float in hexadecimal (%a), which loses no bits, and the checker reads it back with
// float.fromhex. The leading space separates the fields of a line.
std::string FootHex(float value) {
    char text[48];
    std::snprintf(text, sizeof(text), " %a", double(value));
    return text;
}

class FootGeomTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        // The context is unset before it is destroyed, so the current context never points at a
        // freed one.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(FootGeomTest, PiecesCoverTheQuadAndLieOnOneTileTriangleEach) {
    std::mt19937 random(47);
    // Places on both sides of zero cover tiles with negative indices. With tiles 96 units wide,
    // the larger scales give prints that cross several tiles.
    std::uniform_real_distribution<float> place(-300.0f, 300.0f), angle(-3.14159f, 3.14159f), scale(0.3f, 12.0f);
    std::ostringstream input;
    const uint32_t FOOTPRINTS = 60;
    FootBuild build;
    const Vec3 up = {0, 0, -1};
    for (uint32_t n = 0; n < FOOTPRINTS; ++n) {
        Vec3 p = {place(random), place(random), 0};
        float a = angle(random);
        Vec3 forward = {std::cos(a), std::sin(a), 0};
        // A base that changes with each footprint shows that the indices really start at it.
        // Footprint 5 has base 15, so its index 17 means vertex 2.
        uint32_t kind = n % 4, base = n * 3;
        FootprintBuild(p, forward, up, scale(random), kind, n % 2, base, FootTestGround, nullptr, &build);
        ASSERT_GE(build.vertices.Count(), 4u);
        input << "Q";
        // The first four vertices are taken as the quad's corners in outline order; cut vertices
        // may only follow them.
        for (uint32_t i = 0; i < 4; ++i)
            input << FootHex(build.vertices[i].x) << FootHex(build.vertices[i].y);
        // Three corners are enough: they fix the affine map from (x, y) to (u, v) that the checker
        // solves for. The fourth corner is checked through the triangles that use it.
        for (uint32_t i = 0; i < 3; ++i)
            input << FootHex(build.vertices[i].u) << FootHex(build.vertices[i].v);
        input << "\n";
        for (const FootVertex& v : build.vertices)
            EXPECT_EQ(FootTestGround(v.x, v.y, nullptr), v.z);
        // This has to stop the test, because the loop below reads three indices at a time and
        // would run past the end.
        ASSERT_EQ(0u, build.indices.Count() % 3);
        for (uint32_t t = 0; t < build.indices.Count(); t += 3) {
            input << "T";
            for (uint32_t k = 0; k < 3; ++k) {
                // An index below the base would wrap around in the unsigned subtraction on the
                // next line and read far outside the vertices.
                ASSERT_GE(build.indices[t + k], base);
                const FootVertex& v = build.vertices[build.indices[t + k] - base];
                input << FootHex(v.x) << FootHex(v.y) << FootHex(v.u) << FootHex(v.v);
            }
            input << "\n";
        }
    }
    // One Python process checks all the footprints, reading them from standard input. It judges a
    // footprint when the next "Q" arrives, and the lone "Q" the script adds itself closes the last
    // one.
    LinuxResult result =
        LinuxRun({"python3", "python3-numpy", "python3-shapely"}, "python3 -c " + LinuxQuote(FOOT_SHAPELY_CHECK),
                 input.str());
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    uint32_t checked = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ("ok", line) << "footprint " << checked;
        ++checked;
    }
    // Without this count, a checker that printed too few lines would still pass.
    EXPECT_EQ(FOOTPRINTS, checked);
}

// Tiles are 96 units wide, so (148, 52) lies 52 units into its tile on both axes, on the diagonal.
// (170, 20) lies at (74, 20) in the same tile, well off it.
TEST_F(FootGeomTest, AFootprintInsideOneTileIsCutOnlyAlongItsDiagonal) {
    FootBuild build;
    const Vec3 up = {0, 0, -1}, ahead = {1, 0, 0};
    // Centred on the tile's diagonal: two pieces, two cut vertices.
    FootprintBuild({148, 52, 0}, ahead, up, 1.0f, 0, 0, 0, FootTestGround, nullptr, &build);
    // Four corners plus the two points where the diagonal crosses the outline.
    EXPECT_EQ(6u, build.vertices.Count());
    // Clear of the diagonal: the quad stays whole.
    FootprintBuild({170, 20, 0}, ahead, up, 1.0f, 0, 0, 0, FootTestGround, nullptr, &build);
    EXPECT_EQ(4u, build.vertices.Count());
    // Two triangles of three indices each.
    EXPECT_EQ(6u, build.indices.Count());
}

TEST_F(FootGeomTest, OddKindsMirrorTheImageAndRowOneTakesTheLowerHalf) {
    FootBuild build;
    const Vec3 up = {0, 0, -1}, ahead = {1, 0, 0};
    // uMin is the left edge of the texture half that holds the kind's image, and vTop the upper
    // edge of its row. An image is 0.25 wide and 0.5 high.
    struct Case {
        uint32_t kind, row;
        float uMin, vTop;
        bool mirrored;
    } cases[] = {{0, 0, 0.5f, 0.0f, false}, {1, 0, 0.5f, 0.0f, true}, {2, 1, 0.0f, 0.5f, false}, {3, 1, 0.0f, 0.5f, true}};
    for (const Case& c : cases) {
        FootprintBuild({170, 20, 0}, ahead, up, 1.0f, c.kind, c.row, 0, FootTestGround, nullptr, &build);
        float u0 = build.vertices[0].u, u1 = build.vertices[1].u;
        EXPECT_EQ(c.mirrored, u0 > u1) << c.kind;
        // Mirroring swaps u between the first two corners, so the smaller one is the image's left
        // edge in both cases.
        float lower = std::min(u0, u1);
        // Either of the two images in the half is accepted. Quarters are exact in binary, so
        // comparing for equality works.
        EXPECT_TRUE(lower == c.uMin || lower == c.uMin + 0.25f) << c.kind;
        EXPECT_EQ(0.25f, std::fabs(u1 - u0));
        EXPECT_EQ(c.vTop, build.vertices[0].v);
        EXPECT_EQ(c.vTop + 0.5f, build.vertices[2].v);
        // The side vector given out points to the image's right in both.
        float sideY = build.side.y;
        // Mirroring flips the side vector's sign but leaves the back vector, which points against
        // the facing, as it is.
        EXPECT_EQ(c.mirrored ? 3.5f : -3.5f, sideY) << c.kind;
        EXPECT_EQ(-7.0f, build.back.x);
    }
}
