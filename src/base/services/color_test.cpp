/*
 * Checks colour averaging and the conversions between RGB and hue, saturation and lightness.
 * Averages and a few conversions are compared with values worked out by hand, and 200
 * pseudo-random triples are compared with Python's colorsys in both directions. Tolerances differ
 * from check to check because the code under test uses rounded thirds and floats.
 */
#include "base/services/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/death.h"
#include "testkit/linux.h"

// Rows with uneven sums tell rounding up from truncation: in the fourth, the red sum 1 + 2 + 4 = 7
// gives 3 instead of 2, while green, 9 / 3, stays exactly 3.
TEST(ColorTest, AverageRoundsUp) {
    struct Case {
        std::vector<uint8_t> triples;
        uint8_t expected[3];
    } cases[] = {
        {{0, 0, 0, 1, 1, 1}, {1, 1, 1}},
        {{10, 20, 30}, {10, 20, 30}},
        {{0, 0, 0, 255, 255, 255}, {128, 128, 128}},
        {{1, 2, 3, 2, 3, 4, 4, 4, 4}, {3, 3, 4}},
        {{255, 0, 7, 255, 0, 8, 255, 0, 8, 254, 0, 8}, {255, 0, 8}},
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        // The count is in triples, not bytes.
        ColorAverage(uint32_t(c.triples.size() / 3), c.triples.data(), out);
        EXPECT_EQ(out[0], c.expected[0]);
        EXPECT_EQ(out[1], c.expected[1]);
        EXPECT_EQ(out[2], c.expected[2]);
    }
}

// The red row gives p = 0 and q = 1, so red takes q and the other two channels take p. A grey has
// no hue of its own and must come back with hue and saturation 0.
TEST(ColorTest, KnownConversions) {
    struct Case {
        bool toRgb;
        float in[3];
        float expected[3];  // within a millionth
    } cases[] = {
        {true, {0.7f, 0, 0.4f}, {0.4f, 0.4f, 0.4f}},  // no saturation: grey of the lightness
        {true, {0, 1, 0.5f}, {1, 0, 0}},
        {false, {1, 0, 0}, {0, 1, 0.5f}},
        {false, {0.25f, 0.25f, 0.25f}, {0, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        float out[3];
        if (c.toRgb)
            ColorHslToRgb(c.in[0], c.in[1], c.in[2], &out[0], &out[1], &out[2]);
        else
            ColorRgbToHsl(c.in[0], c.in[1], c.in[2], &out[0], &out[1], &out[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.expected[k], 1e-6) << c.toRgb << " " << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

// Against Python's colorsys, which uses exact thirds: the six-digit constants keep the results
// within a few millionths of it. Hue is compared around the circle.
TEST(ColorTest, ConversionsAgreeWithColorsys) {
    // The fixed seed gives the same triples on every run.
    std::mt19937 random(255);
    std::vector<float> values;
    std::string input;
    for (int n = 0; n < 600; ++n) {
        // Multiples of 1/255 as 8-bit colours give, ties of channels included.
        values.push_back(float(random() % 256) / 255.0f);
        char text[32];
        // Nine significant digits identify a float exactly, so Python starts from the same values.
        std::snprintf(text, sizeof(text), "%.9g\n", double(values.back()));
        input += text;
    }
    // colorsys orders its values hue, lightness, saturation, so the script swaps the last two
    // going in and coming out. Each triple is read once as RGB and once as hue, saturation and
    // lightness.
    LinuxResult python =
        LinuxRun({"python3"},
                 "python3 -c " + LinuxQuote("import colorsys, sys\n"
                                            "v = [float(x) for x in sys.stdin.read().split()]\n"
                                            "for i in range(0, len(v), 3):\n"
                                            "    h, l, s = colorsys.rgb_to_hls(*v[i:i + 3])\n"
                                            "    r, g, b = colorsys.hls_to_rgb(v[i], v[i + 2], v[i + 1])\n"
                                            "    print(h, s, l, r, g, b)\n"),
                 input);
    // Stops here on failure, since the numbers read below would mean nothing.
    ASSERT_EQ(python.exitCode, 0) << python.err;

    std::istringstream lines(python.out);
    for (size_t i = 0; i < values.size(); i += 3) {
        double expected[6];
        for (double& x : expected)
            lines >> x;
        float h, s, l;
        ColorRgbToHsl(values[i], values[i + 1], values[i + 2], &h, &s, &l);
        // Hues 0 and 0.999999 are neighbours on the circle, so the shorter way round is the one
        // measured.
        double hueDistance = std::fabs(h - expected[0]);
        EXPECT_LT(std::min(hueDistance, 1 - hueDistance), 1e-5) << i;
        EXPECT_NEAR(s, expected[1], 1e-5) << i;
        EXPECT_NEAR(l, expected[2], 1e-6) << i;

        float r, g, b;
        ColorHslToRgb(values[i], values[i + 1], values[i + 2], &r, &g, &b);
        EXPECT_NEAR(r, expected[3], 1e-5) << i;
        EXPECT_NEAR(g, expected[4], 1e-5) << i;
        EXPECT_NEAR(b, expected[5], 1e-5) << i;
    }
}

// The count is the divisor of the mean, so zero has to be refused.
TEST(ColorDeathTest, AverageNeedsATriple) {
    uint8_t out[3];
    EXPECT_ASSERTION(ColorAverage(0, out, out), "count");
}
