/*
 * Checks the card frame's geometry, first as built and then as stretched. The first test looks at
 * the raw vertices and indices; the second shifts each vertex by its corner's position for a given
 * card and passes the resulting triangles as text to a Python script. Shapely then measures how
 * far they overlap and how far their union departs from the expected band.
 */
#include "ui/uicardmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "testkit/linux.h"

namespace {

// Every vertex lies in its own corner, within the reach that lets the corners part to any card.
TEST(UiCardMesh, GroupsAreTheFourCorners) {
    UiCardMeshVertex vertices[UI_CARD_MESH_VERTICES];
    uint16_t indices[UI_CARD_MESH_INDICES];
    UiCardMeshGeometry(vertices, indices);
    for (const UiCardMeshVertex& vertex : vertices) {
        ASSERT_GE(vertex.group, 0);
        ASSERT_LT(vertex.group, 4);
        // Y grows upward here, so the lower left group 2 must have x below zero and y not above
        // it.
        EXPECT_EQ(vertex.x < 0, vertex.group == 0 || vertex.group == 2);
        EXPECT_EQ(vertex.y > 0, vertex.group == 0 || vertex.group == 1);
        // The lower bound also keeps vertices off both axes, so the sign tests above cannot pass
        // on a zero.
        for (float reach : {std::fabs(vertex.x), std::fabs(vertex.y)}) {
            EXPECT_GE(reach, 0.0912f);
            EXPECT_LE(reach, 0.1946f);
        }
        EXPECT_GE(vertex.u, 0.0005f);
        EXPECT_LE(vertex.u, 0.9995f + 1e-6f);
        EXPECT_GE(vertex.v, 0.0005f);
        EXPECT_LE(vertex.v, 0.9995f + 1e-6f);
    }
    // The next test indexes the vertex array with these values directly.
    for (uint16_t index : indices)
        EXPECT_LT(index, UI_CARD_MESH_VERTICES);
}

// With its corners moved to a card's rectangle, the frame's triangles tile the band around the
// card's edge without gap or overlap (shapely), for a small and a wide card.
TEST(UiCardMesh, CornersStretchTheFrameRoundTheCard) {
    UiCardMeshVertex vertices[UI_CARD_MESH_VERTICES];
    uint16_t indices[UI_CARD_MESH_INDICES];
    UiCardMeshGeometry(vertices, indices);
    // The small card is narrower than two insets (0.35 against 0.36072), so its left origins land
    // at x = 0.00536, right of the right ones at -0.00536.
    for (const MathRect& rect : {MathRect{-0.175f, -0.175f, 0.175f, 0.175f}, MathRect{-0.6f, -0.3f, 0.6f, 0.3f}}) {
        std::string triangles;
        for (uint32_t t = 0; t < UI_CARD_MESH_INDICES; t += 3) {
            for (uint32_t k = 0; k < 3; ++k) {
                const UiCardMeshVertex& vertex = vertices[indices[t + k]];
                Vec3 corner = UiCardMeshCorner(rect, uint32_t(vertex.group));
                char point[48];
                // One line holds a triangle as six numbers; the script's split() ignores the
                // trailing space.
                std::snprintf(point, sizeof(point), "%.7f %.7f ", vertex.x + corner.x, vertex.y + corner.y);
                triangles += point;
            }
            triangles += "\n";
        }
        // For the small card this gives an outer box of ±0.18914 and an inner one of ±0.16464.
        char bands[160];
        // The outer edge stands 0.1945 - 0.18036 outside the card, the inner 0.18036 - 0.17 inside.
        std::snprintf(bands, sizeof(bands), "box(%.7f, %.7f, %.7f, %.7f).difference(box(%.7f, %.7f, %.7f, %.7f))",
                      rect.x1 - 0.01414, rect.y1 - 0.01414, rect.x2 + 0.01414, rect.y2 + 0.01414, rect.x1 + 0.01036,
                      rect.y1 + 0.01036, rect.x2 - 0.01036, rect.y2 - 0.01036);
        LinuxResult reference =
            LinuxRun({"python3", "python3-shapely"},
                     "python3 -c " + LinuxQuote(std::string("import sys\n"
                                                            "from shapely.geometry import Polygon, box\n"
                                                            "from shapely.ops import unary_union\n"
                                                            "ts = [list(map(float, l.split())) for l in sys.stdin if l.strip()]\n"
                                                            "ps = [Polygon([(t[0], t[1]), (t[2], t[3]), (t[4], t[5])]) for t in ts]\n"
                                                            "band = ") +
                                                bands +
                                                "\n"
                                                "u = unary_union(ps)\n"
                                                "print('%.6f %.6f %.6f' % (sum(p.area for p in ps) - u.area,\n"
                                                "    u.symmetric_difference(band).area, band.area))\n"),
                     triangles);
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        float overlap = 1, mismatch = 1, area = 0;
        ASSERT_EQ(std::sscanf(reference.out.c_str(), "%f %f %f", &overlap, &mismatch, &area), 3) << reference.out;
        // Summed triangle areas exceed the union's area by whatever is covered more than once.
        EXPECT_LT(overlap, 1e-5f);
        // The symmetric difference counts both gaps in the band and parts sticking out of it.
        EXPECT_LT(mismatch, 1e-5f);
        // An empty band could match an empty union; the small card's band measures about 0.035.
        EXPECT_GT(area, 0.01f);
    }
}

}  // namespace
