#include "ui/uicardart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testkit/linux.h"

namespace {

// The glow against numpy's reading of the same falloff.
TEST(UiCardArt, GlowMatchesNumpy) {
    uint32_t texels[UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE];
    UiCardGlowTexels(texels);
    std::string ours;
    for (uint32_t texel : texels) {
        char word[16];
        std::snprintf(word, sizeof(word), "%08x\n", texel);
        ours += word;
    }
    LinuxResult reference = LinuxRun({"python3", "python3-numpy"},
                                     "python3 -c " + LinuxQuote("import numpy as np\n"
                                                                "i = np.arange(32)\n"
                                                                "x, y = np.meshgrid((i / 32 - 0.5) * 2, (i / 32 - 0.5) * 2)\n"
                                                                "g = np.floor(np.maximum(0, 1 - np.hypot(x, y)) ** 2 * 200).astype(np.uint32)\n"
                                                                "for v in g.flatten():\n"
                                                                "    print('%08x' % (0xFF000000 | v << 16 | v << 8 | v))\n"));
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    EXPECT_EQ(ours, reference.out);
}

// The face's triangles cover the rectangle upright: the texture's top row at the rectangle's top.
TEST(UiCardArt, FaceCoversTheCardUpright) {
    UiCardVertex face[UI_CARD_FACE_VERTICES];
    UiCardFaceVertices(MathRect{-0.2f, -0.3f, 0.2f, 0.3f}, MathRect{0.1f, 0.2f, 0.9f, 0.8f}, face);
    for (const UiCardVertex& vertex : face) {
        EXPECT_FLOAT_EQ(vertex.u, vertex.x < 0 ? 0.1f : 0.9f);
        EXPECT_FLOAT_EQ(vertex.v, vertex.y > 0 ? 0.2f : 0.8f);
        EXPECT_FLOAT_EQ(vertex.z, -0.005f);
    }
    // The two triangles share the diagonal from vertex 1 to 2 and so cover the whole rectangle.
    EXPECT_NE(face[1].x, face[2].x);
    EXPECT_NE(face[1].y, face[2].y);
}

// Each ring's triangles tile the band between the rectangle and its inset copy, with no overlap
// (shapely's union equals the sum of the parts) and no gap.
TEST(UiCardArt, RingsTileTheBorderBand) {
    const MathRect rect = {-0.175f, -0.175f, 0.175f, 0.225f};
    for (uint32_t ring = 0; ring < 2; ++ring) {
        UiCardVertex vertices[UI_CARD_RING_VERTICES];
        UiCardRingVertices(rect, ring, vertices);
        std::string triangles;
        for (uint32_t t = 0; t < UI_CARD_RING_INDICES; t += 3) {
            for (uint32_t k = 0; k < 3; ++k) {
                const UiCardVertex& vertex = vertices[UI_CARD_RING_INDEX_LIST[t + k]];
                char point[48];
                std::snprintf(point, sizeof(point), "%.7f %.7f ", vertex.x, vertex.y);
                triangles += point;
            }
            triangles += "\n";
        }
        LinuxResult reference =
            LinuxRun({"python3", "python3-shapely"},
                     "python3 -c " + LinuxQuote("import sys\n"
                                                "from shapely.geometry import Polygon, box\n"
                                                "from shapely.ops import unary_union\n"
                                                "ts = [list(map(float, l.split())) for l in sys.stdin if l.strip()]\n"
                                                "ps = [Polygon([(t[0], t[1]), (t[2], t[3]), (t[4], t[5])]) for t in ts]\n"
                                                "band = box(-0.175, -0.175, 0.175, 0.225).difference(\n"
                                                "    box(-0.175 + 0.0234375, -0.175 + 0.0234375, 0.175 - 0.0234375, 0.225 - 0.0234375))\n"
                                                "u = unary_union(ps)\n"
                                                "print('%.6f %.6f %.6f' % (sum(p.area for p in ps) - u.area,\n"
                                                "    u.symmetric_difference(band).area, band.area))\n"),
                     triangles);
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        float overlap = 1, mismatch = 1, area = 0;
        ASSERT_EQ(std::sscanf(reference.out.c_str(), "%f %f %f", &overlap, &mismatch, &area), 3) << reference.out;
        EXPECT_LT(overlap, 1e-5f) << ring;
        EXPECT_LT(mismatch, 1e-5f) << ring;
        EXPECT_GT(area, 0.03f);
        // The texture runs once round and the rings take the two halves of the art.
        EXPECT_FLOAT_EQ(vertices[0].u, 0);
        EXPECT_FLOAT_EQ(vertices[4].u, 1);
        EXPECT_FLOAT_EQ(vertices[0].v, ring ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(vertices[5].v, ring ? 0.5f : 1.0f);
    }
}

}  // namespace
