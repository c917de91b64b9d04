// Tests of the model numbers and texts of atmodelnumber.h, atmodeltext.h and atmodelfloat.h.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "testkit/linux.h"
#include "ui/game/agenttext/at_test.h"
#include "ui/game/agenttext/atmodelfloat.h"
#include "ui/game/agenttext/atmodelnumber.h"
#include "ui/game/agenttext/atmodeltext.h"
#include "ui/uiicon.h"

namespace {

// Where `time` falls on unit knots, one per key: the segment's first key plus how far along it.
float ModelFloatTestKnot(const AtCurve& curve, float time) {
    uint32_t next = 0;
    while (next < curve.count && curve.keys[next].time < time)
        ++next;
    if (next == curve.count)
        return float(curve.count - 1);
    if (next == 0)
        return 0;
    const float span = curve.keys[next].time - curve.keys[next - 1].time;
    return float(next - 1) + (span != 0 ? (time - curve.keys[next - 1].time) / span : 0);
}

// Each curve against scipy: a cubic one is the cubic Hermite spline through its values on unit
// knots with Catmull-Rom tangents, its end keys repeated; a linear one is numpy's interpolation
// over its key times.
TEST(AtModelFloat, CurvesMatchScipy) {
    std::ostringstream input;
    std::vector<std::pair<const AtCurve*, float>> samples;
    for (uint32_t index = 0; index < FLOATER_SPLINES; ++index) {
        const AtFloaterSpline& spline = AtGetFloaterSpline(index);
        for (const AtCurve* curve : {&spline.scale, &spline.opacity, &spline.rise}) {
            if (curve->count < 2)
                continue;
            input << (curve->cubic ? "cubic" : "linear");
            for (uint32_t i = 0; i < curve->count; ++i)
                input << ' ' << curve->keys[i].time << ':' << curve->keys[i].value;
            input << " |";
            for (float time = -0.1f; time < 1.4f; time += 0.01f) {
                input << ' ' << (curve->cubic ? ModelFloatTestKnot(*curve, time) : time);
                samples.push_back({curve, time});
            }
            input << '\n';
        }
    }
    const std::string script =
        "import sys, numpy as np\n"
        "from scipy.interpolate import CubicHermiteSpline\n"
        "for line in sys.stdin:\n"
        "    head, at = line.split('|')\n"
        "    kind, *keys = head.split()\n"
        "    t, v = (np.array([float(k.split(':')[i]) for k in keys]) for i in (0, 1))\n"
        "    x = np.array([float(a) for a in at.split()])\n"
        "    if kind == 'cubic':\n"
        "        p = np.concatenate(([v[0]], v, [v[-1]]))\n"
        "        y = CubicHermiteSpline(np.arange(len(v)), v, 0.5 * (p[2:] - p[:-2]))(x)\n"
        "    else:\n"
        "        y = np.interp(x, t, v)\n"
        "    print(' '.join(repr(float(a)) for a in y))\n";
    LinuxResult result = LinuxRun({"python3-scipy", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(script),
                                  input.str());
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream out(result.out);
    for (const auto& sample : samples) {
        double expected = 0;
        ASSERT_TRUE(out >> expected);
        // Single precision, relative to the value.
        const double tolerance = 1e-5 * std::max(1.0, std::fabs(expected));
        EXPECT_NEAR(AtCurveEvaluate(*sample.first, sample.second), expected, tolerance) << "at " << sample.second;
    }
}

TEST(AtModelFloat, ASingleKeyHoldsItsValue) {
    const AtFloaterSpline& text = AtGetFloaterSpline(AT_SPLINE_TEXT);
    for (float time : {-1.0f, 0.0f, 0.6f, 2.0f})
        EXPECT_FLOAT_EQ(AtCurveEvaluate(text.rise, time), 22.102146f);
    for (uint32_t index = 0; index < FLOATER_SPLINES; ++index)
        EXPECT_FLOAT_EQ(AtGetFloaterSpline(index).endTime, 1.25f);
}

TEST(AtModelFloat, BaseScaleFollowsFontPreferenceAndDistance) {
    const float near = 1000, far = 3000;
    const struct {
        float fontScale;
        uint32_t floaterScale;
        const float* distance;
        float expected;
    } cases[] = {
        {1, 100, &near, 1.5f * 1.0f},          // 0.3 x 1,000,000 / 3,000,000 = 0.1 off 1.1
        {2, 100, &near, 0.5f * 1.5f},          // a larger font makes it smaller
        {0.5f, 100, nullptr, 1.5f},            // a smaller one never makes it larger
        {1, 50, nullptr, 1.1f},
        {1, 100, &far, 0.5f},                  // 1.5 x 0.2 = 0.3, raised to the least
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AtModelFloatBaseScale(c.fontScale, c.floaterScale, c.distance), c.expected, 1e-5)
            << c.fontScale << " " << c.floaterScale;
}

// The sign and at most five digits; the lowest number's magnitude needs more than 32 bits.
TEST(AtModelNumber, GlyphsShowTheSignAndTheLowestFiveDigits) {
    const uint32_t M = AT_GLYPH_MINUS, P = AT_GLYPH_PLUS;
    const struct {
        int32_t number;
        std::vector<uint32_t> glyphs;
        uint32_t spline;
    } cases[] = {
        {0, {0}, AT_SPLINE_NUMBER_NOT_POSITIVE},
        {-7, {M, 7}, AT_SPLINE_NUMBER_NOT_POSITIVE},
        {7, {P, 7}, AT_SPLINE_NUMBER_POSITIVE},
        {9999, {P, 9, 9, 9, 9}, AT_SPLINE_NUMBER_POSITIVE},
        {10000, {P, 1, 0, 0, 0, 0}, AT_SPLINE_NUMBER_POSITIVE},
        {123456, {P, 2, 3, 4, 5, 6}, AT_SPLINE_NUMBER_POSITIVE},
        {-2147483647 - 1, {M, 8, 3, 6, 4, 8}, AT_SPLINE_NUMBER_NOT_POSITIVE},
        {2147483647, {P, 8, 3, 6, 4, 7}, AT_SPLINE_NUMBER_POSITIVE},
    };
    for (const auto& c : cases) {
        uint32_t glyphs[AT_NUMBER_GLYPHS_MAX] = {};
        const uint32_t count = AtModelNumberGlyphs(c.number, glyphs);
        EXPECT_EQ(std::vector<uint32_t>(glyphs, glyphs + count), c.glyphs) << c.number;
        EXPECT_EQ(AtModelNumberSpline(c.number), c.spline) << c.number;
    }
}

class AtModelNumberTest : public AtTest {
protected:
    uint32_t AddNumber(uint32_t id, AgentId agent, int32_t number, uint32_t iconMode = 0, AgentId source = 0) {
        AtModelNumberInfo info = {agent, 0, TextEncode(1), 0, iconMode ? 1u : 0u, iconMode, source, number};
        return FrameCreate(m_view, 0, AT_FLOAT_CHILD_BASE + id, AtModelNumberProc, &info, nullptr);
    }
    static void Tick(float seconds) {
        FrameMsgUpdate update = {seconds, seconds, nullptr};
        IFramePublish(FRAME_MSG_UPDATE, &update, 0);
        IFrameLayoutPass();
    }
    static Vec2 Size(uint32_t frame) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, frame, {0, 0});
        return size;
    }
    static float BaseScale() { return AtModelFloatBaseScale(FrameGetFontScale(), PrefGetValue(7), nullptr); }
};

// Gains, and losses dealt by an agent in view that is no enemy, each have their own digit art;
// the second and the other styles theirs whatever the number.
TEST_F(AtModelNumberTest, DigitArtFollowsKindSignAndSource) {
    AddAgentAt(2, {10, 0, 98});
    const struct {
        uint32_t kind;
        int32_t number;
        AgentId source;
        uint32_t material;
    } cases[] = {
        {0, 12, 0, AT_DIGIT_MATERIAL_GAIN},
        {0, -12, 2, AT_DIGIT_MATERIAL_LOSS},
        {0, 0, 2, AT_DIGIT_MATERIAL_LOSS},
        {0, -12, 0, AT_DIGIT_MATERIAL_LOSS_UNKNOWN_SOURCE},
        {0, -12, 3, AT_DIGIT_MATERIAL_LOSS_UNKNOWN_SOURCE},
        {2, -12, 2, AT_DIGIT_MATERIAL_SECOND_STYLE},
        {2, 12, 0, AT_DIGIT_MATERIAL_SECOND_STYLE},
        {5, 12, 2, AT_DIGIT_MATERIAL_THIRD_STYLE},
    };
    for (const auto& c : cases) {
        AtModelNumberInfo info = {1, c.kind, nullptr, 0, 0, 0, c.source, c.number};
        EXPECT_EQ(AtModelNumberMaterial(info), c.material) << c.kind << " " << c.number << " " << c.source;
    }
}

// A number is 16 units a glyph wide and 52 high, at its base scale.
TEST_F(AtModelNumberTest, NominalSizeCountsTheGlyphs) {
    const struct {
        int32_t number;
        float glyphs;
    } cases[] = {{0, 1}, {-7, 2}, {123456, 6}};
    uint32_t id = 0;
    for (const auto& c : cases) {
        const uint32_t number = AddNumber(++id, 5, c.number);
        const Vec2 size = Size(number);
        EXPECT_FLOAT_EQ(size.x, 16 * c.glyphs * BaseScale()) << c.number;
        EXPECT_FLOAT_EQ(size.y, 52 * BaseScale()) << c.number;
    }
}

// The skill's icon stands right of the digits and widens the number by 42; its image goes back to
// the icon list with the number.
TEST_F(AtModelNumberTest, AnIconWidensTheNumberAndGivesItsImageBack) {
    UiIconCreateOverlays();
    const uint32_t first = AddNumber(1, 5, -7, AT_NUMBER_ICON_SKILL);
    EXPECT_FLOAT_EQ(Size(first).x, (16 * 2 + 42) * BaseScale());
    FrameDestroy(first);
    const uint32_t taken = FrameImageListAllocIndex(AtGetSkillIconList());
    const uint32_t second = AddNumber(2, 5, -7, AT_NUMBER_ICON_SKILL);
    FrameDestroy(second);
    EXPECT_EQ(FrameImageListAllocIndex(AtGetSkillIconList()), taken + 1);
    UiIconFlush();
}

TEST_F(AtModelNumberTest, ANumberRisesAndEndsWithItsCurves) {
    AddAgentAt(1, {0, 0, 98});
    const uint32_t number = AddNumber(1, 1, 250);
    Tick(0.3f);
    EXPECT_TRUE(FrameIsShown(number));
    Vec2 low;
    FrameGetRects(number, &low, nullptr, nullptr, nullptr);
    Tick(0.6f);
    Vec2 high;
    FrameGetRects(number, &high, nullptr, nullptr, nullptr);
    EXPECT_GT(high.y, low.y);
    Tick(0.3f);
    EXPECT_TRUE(FrameIsValid(number));
    Tick(0.1f);
    EXPECT_FALSE(FrameIsValid(number));
}

// The text line under a number is yellow when its source is a friend in view, else light red.
TEST_F(AtModelNumberTest, TextLineColourFollowsTheSource) {
    AddAgentAt(1, {0, 0, 98});
    AddAgentAt(2, {10, 0, 98});
    const struct {
        AgentId source;
        uint32_t color;
    } cases[] = {{2, 0xFFFFFF00}, {0, 0xFFFF8080}, {3, 0xFFFF8080}};
    uint32_t id = 0;
    for (const auto& c : cases) {
        const uint32_t number = AddNumber(++id, 1, -30, AT_NUMBER_ICON_TEXT, c.source);
        const uint32_t line = FrameGetChild(number, AT_NUMBER_CHILD_TEXT);
        ASSERT_TRUE(line);
        uint32_t color = 0;
        CtlTextGetColor(line, &color);
        EXPECT_EQ(color, c.color) << c.source;
    }
}

class AtModelTextTest : public AtModelNumberTest {
protected:
    uint32_t AddText(uint32_t id, AgentId agent) {
        AtModelTextInfo info = {agent, 0, TextEncode(1), 0xFFFFFFFF, 0, 0};
        return FrameCreate(m_view, 0, AT_FLOAT_CHILD_BASE + id, AtModelTextProc, &info, nullptr);
    }
    static void Decoded(uint32_t text, const wchar_t* decoded) {
        FrameMsgTextDecoded message = {0, decoded};
        IFrameSend(IFrameGet(text), FRAME_MSG_TEXT_DECODED, &message, nullptr);
    }
};

// A text shows nothing until its decoded form arrives, and nothing when the decoding fails.
TEST_F(AtModelTextTest, ATextTakesItsSizeFromItsDecodedForm) {
    // Over an agent out of view, so that no distance scales it.
    const uint32_t text = AddText(1, 9);
    Decoded(text, nullptr);
    EXPECT_FLOAT_EQ(Size(text).x, 0);
    Decoded(text, L"Critical");
    const Vec2 size = Size(text);
    EXPECT_GT(size.x, 0);
    Vec2 measured;
    FrameMeasureText(&measured, text, L"Critical",
                     FrameTextLayout{0xFFFFFFFF, {0, 0, 32 * 8, 32}, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0}, nullptr);
    EXPECT_FLOAT_EQ(size.x, measured.x * BaseScale());
    Decoded(text, nullptr);
    Tick(1.3f);
    EXPECT_FALSE(FrameIsValid(text));
}

}  // namespace
