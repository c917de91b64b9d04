// The health bar: its four quads for a fraction (caps, middle, empty rest), checked against
// python3-shapely too (they tile the bar once, the filled part as long as the fraction, textures
// mapped evenly), how closely it follows the shown health, and when a character view draws it and
// the target marker.
#include "client/agentview/avcharbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanagerint.h"
#include "client/agentview/avview_test.h"
#include "testkit/linux.h"

namespace {

// The tests construct CharHealthBar directly, so the base fixture has to have the shared material
// and marker model ready, or the constructor's asserts fail.
class AvCharBarTest : public AvTest {
protected:
    // The agent is created before its character data, and the view is then looked up by the same
    // id. The result can be null, so the tests check it before use.
    static CCharView* AddBarChar(AgentId agent) {
        CreateArgs args;
        args.agent = agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(agent, 0);
        return AvCharFind(agent);
    }
    // CharHealthBar::Draw adds duplicated handles, so the test owns them and must close them.
    // Emptying the list as well lets the next case count from zero.
    static void DropModels(TArray<HGrModel>* models) {
        for (HGrModel model : *models)
            HandleClose(model);
        models->SetCount(0);
    }
};

// The along coordinate and first texture u of a quad's start and end, of a bar of fraction `g`.
struct BarQuad {
    // `row` is the top texel row of the quad's picture without its margin: 64 for the filled part,
    // 96 for the empty rest.
    float alongFrom, alongTo, uFrom, uTo, row;
};

// Corners 0 and 1 are the start and end of the top edge. The row undoes Build's mapping: v =
// 66/128 gives 66 - 2 = 64.
BarQuad QuadOf(const CharHealthBar& bar, uint32_t quad) {
    const auto& v = bar.Vertices();
    return {v[quad * 4][1], v[quad * 4 + 1][1], v[quad * 4][3], v[quad * 4 + 1][3], v[quad * 4][4] * 128 - 2};
}

}  // namespace

TEST_F(AvCharBarTest, QuadsSplitTheBarAtTheFractionWithCaps) {
    CharHealthBar bar;
    // The cases take both sides of the cap rule and both ends of the range. 0.02 is below 2/63, so
    // its caps are half the fill; at 1 the empty rest has no length, and at 0 the filled quads
    // have none.
    struct Case {
        float g;
        float cap;
    } cases[] = {{0.5f, 1.0f / 63}, {0.02f, 0.01f}, {1.0f, 1.0f / 63}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        bar.Follow(c.g);
        // Neighbouring cases lie far more than 0.005 apart, so Follow takes each fraction exactly
        // and the quads below belong to it.
        ASSERT_FLOAT_EQ(c.g, bar.Value());
        // Fractions 0 and 1 map to -13.5 and 13.5 along the bar, and to texels 2 and 254 of 256 in
        // u.
        auto along = [](float fraction) { return fraction * 27 - 13.5f; };
        auto u = [](float fraction) { return (fraction * 252 + 2) / 256; };
        // The third quad's u depends on the cap alone, not on the fraction: the right cap shows
        // the end of the picture wherever the fill stops.
        const BarQuad expected[4] = {
            {along(0), along(c.cap), u(0), u(c.cap), 64},
            {along(c.cap), along(c.g - c.cap), u(c.cap), u(c.g - c.cap), 64},
            {along(c.g - c.cap), along(c.g), u(1 - c.cap), u(1), 64},
            {along(c.g), along(1), u(c.g), u(1), 96},
        };
        for (uint32_t q = 0; q < 4; ++q) {
            BarQuad got = QuadOf(bar, q);
            EXPECT_NEAR(expected[q].alongFrom, got.alongFrom, 1e-4f) << c.g << " quad " << q;
            EXPECT_NEAR(expected[q].alongTo, got.alongTo, 1e-4f) << c.g << " quad " << q;
            EXPECT_NEAR(expected[q].uFrom, got.uFrom, 1e-5f) << c.g << " quad " << q;
            EXPECT_NEAR(expected[q].uTo, got.uTo, 1e-5f) << c.g << " quad " << q;
            EXPECT_NEAR(expected[q].row, got.row, 1e-3f) << c.g << " quad " << q;
        }
        // The quads run from the top edge (across 1.5) down to -1.5.
        EXPECT_FLOAT_EQ(1.5f, bar.Vertices()[0][2]);
        EXPECT_FLOAT_EQ(-1.5f, bar.Vertices()[3][2]);
    }
    // At 0.02 the caps are 0.01 each and the middle has no length.
    bar.Follow(0.02f);
    BarQuad middle = QuadOf(bar, 1);
    EXPECT_NEAR(0.0f, middle.alongTo - middle.alongFrom, 1e-5f);
    // A hundredth of the 27 units is 0.27.
    EXPECT_NEAR(0.27f, QuadOf(bar, 0).alongTo - QuadOf(bar, 0).alongFrom, 1e-5f);
}

TEST_F(AvCharBarTest, TheGaugeFollowsByHalfPercentStepsAndAlwaysToZero) {
    CharHealthBar bar;
    // The bar starts at 1, and each step depends on the value the one before left. 0.996 is 0.004
    // away and ignored, 0.99 is taken, and 0.986 is again 0.004 from 0.99. NaN keeps 0.5, and 0 is
    // taken though it is just 0.003 away.
    struct Step {
        float gauge, shown;
    } steps[] = {{0.996f, 1.0f}, {0.99f, 0.99f}, {0.986f, 0.99f}, {0.5f, 0.5f},
                 {std::nanf(""), 0.5f}, {0.003f, 0.003f}, {0.0f, 0.0f}};
    for (const Step& step : steps) {
        bar.Follow(step.gauge);
        EXPECT_FLOAT_EQ(step.shown, bar.Value()) << step.gauge;
    }
}

TEST_F(AvCharBarTest, AWoundedOrSelectedCharacterWithinReachShowsTheBarAndATargetTheMarker) {
    CCharView* view = AddBarChar(5);
    ASSERT_NE(nullptr, view);
    const Vec3 at = view->m_position;
    // Both distance limits are inclusive: 100 and 3000 draw, 99 and 3001 do not. At full health a
    // selection flag is needed, a target counts two models for bar and marker, and the own player
    // or a character shown dead gets nothing even when wounded and targeted.
    struct Case {
        float distance, health;
        uint32_t flags, viewFlags;
        uint32_t models;
    } cases[] = {
        {500, 1, 0, 0, 0},
        {500, 0.5f, 0, 0, 1},
        {500, 1, VIEW_FLAG_HIGHLIGHTED, 0, 1},
        {500, 1, VIEW_FLAG_SECOND_TARGET, 0, 1},
        {500, 1, VIEW_FLAG_TARGETED, 0, 2},
        {99, 0.5f, 0, 0, 0},
        {100, 0.5f, 0, 0, 1},
        {3000, 0.5f, 0, 0, 1},
        {3001, 0.5f, 0, 0, 0},
        {500, 0.5f, VIEW_FLAG_TARGETED, CHAR_VIEW_OWN_PLAYER, 0},
        {500, 0.5f, VIEW_FLAG_TARGETED, CHAR_VIEW_SHOWN_DEAD, 0},
    };
    TArray<HGrModel> models;
    for (const Case& c : cases) {
        // The camera stands back along y at the view's own height, so the case's distance is the
        // exact distance between them.
        AvSetCamera({at.x, at.y - c.distance, at.z}, at);
        view->m_dataVisible.stat[AV_CHAR_STAT_HEALTH].value = c.health;
        // Both values of the stat are set, so the shown health is the case's own whichever of them
        // is read.
        view->m_dataVisible.stat[AV_CHAR_STAT_HEALTH].value2 = c.health;
        // The mask clears the bits that Draw tests for the selected mode, so no selection carries
        // over from the case before.
        view->m_flags = (view->m_flags & ~0x190u) | c.flags;
        view->m_viewFlags = c.viewFlags;
        view->DrawHealthBar(&models);
        EXPECT_EQ(c.models, models.Count()) << c.distance << " " << c.health << " " << c.flags << " " << c.viewFlags;
        // The mode changes only inside Draw, so after a case that draws nothing it would still be
        // that of an earlier one.
        if (c.models) {
            EXPECT_EQ(c.flags ? CHAR_BAR_SELECTED : CHAR_BAR_PLAIN, view->m_healthBar.Mode());
        }
        DropModels(&models);
    }
    // A suspended manager draws none.
    AvSetCamera({at.x, at.y - 500, at.z}, at);
    // Distance, flags and the health of 0.5 left by the last case would give two models here, so
    // the empty list can come only from the suspend count.
    view->m_flags |= VIEW_FLAG_TARGETED;
    view->m_viewFlags = 0;
    IAvManager().suspendCount = -1;
    view->DrawHealthBar(&models);
    EXPECT_EQ(0u, models.Count());
    // The manager is shared state, so the count is put back for whatever runs next.
    IAvManager().suspendCount = 0;
    view->m_flags &= ~0x190u;
}

TEST_F(AvCharBarTest, TheViewsUpdateRebuildsTheBarOnlyWhileWoundedOrSelected) {
    CCharView* view = AddBarChar(6);
    ASSERT_NE(nullptr, view);
    CharStat& health = view->m_dataVisible.stat[AV_CHAR_STAT_HEALTH];
    // 0.4 is far enough from the initial 1 for Follow to take it, which shows that Update reached
    // the bar.
    health.value = health.value2 = 0.4f;
    view->Update(0);
    EXPECT_FLOAT_EQ(0.4f, view->m_healthBar.Value());
    // Healed and not selected: the bar is not drawn, so it is left as it was.
    health.value = health.value2 = 1;
    view->Update(0);
    EXPECT_FLOAT_EQ(0.4f, view->m_healthBar.Value());
    // With the health unchanged at 1, the flag alone makes the next Update move the bar from 0.4
    // to 1.
    view->m_flags |= VIEW_FLAG_HIGHLIGHTED;
    view->Update(0);
    view->m_flags &= ~VIEW_FLAG_HIGHLIGHTED;
    EXPECT_FLOAT_EQ(1.0f, view->m_healthBar.Value());
}

TEST_F(AvCharBarTest, TheMarkerSpinsEightRadiansASecondWrappedToATurn) {
    // The angle is shared by all bars and need not be 0 here, so the expected values are counted
    // from where it stands.
    float start = AvCharMarkerAngle();
    AvCharSpinMarker(0.5f);
    EXPECT_NEAR(std::fmod(start + 4.0f, 6.2831853f), AvCharMarkerAngle(), 1e-4f);
    AvCharSpinMarker(1.0f);
    // 12 is the sum of both steps, 4 + 8 radians; from a start of 0 it wraps to about 5.717.
    EXPECT_NEAR(std::fmod(start + 12.0f, 6.2831853f), AvCharMarkerAngle(), 1e-4f);
    float before = AvCharMarkerAngle();
    AvCharSpinMarker(std::nanf(""));
    // Exact equality, because an ignored step must leave the angle untouched rather than nearly
    // so.
    EXPECT_EQ(before, AvCharMarkerAngle());
}

namespace {

// For each fraction: "G g", then one "T" line per triangle with three (along, across, u, v, second u).
// Prints one line per fraction: "ok" or what failed.
const char* BAR_SHAPELY_CHECK = R"(
import sys
import numpy as np
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
def check(g, tris):
    bar = box(-13.5, -1.5, 13.5, 1.5)
    polys = [Polygon([(t[0], t[1]) for t in tri]) for tri in tris]
    if abs(sum(p.area for p in polys) - bar.area) > 1e-4:
        return "areas %g %g" % (sum(p.area for p in polys), bar.area)
    if unary_union([p for p in polys if p.area > 0]).symmetric_difference(bar).area > 1e-4:
        return "union differs"
    filled = sum(p.area for p, tri in zip(polys, tris) if abs(tri[0][3] * 128 - 66) < 1e-3)
    if abs(filled - g * 27 * 3) > 1e-3:
        return "filled %g expected %g" % (filled, g * 27 * 3)
    points = np.array([(t[0], t[4]) for tri in tris for t in tri])
    a = np.vstack([points[:, 0], np.ones(len(points))]).T
    coef, res, _, _ = np.linalg.lstsq(a, points[:, 1], rcond=None)
    if np.max(np.abs(a @ coef - points[:, 1])) > 1e-5:
        return "second u not affine"
    if abs(coef[0] * -13.5 + coef[1] - 2 / 256) > 1e-5 or abs(coef[0] * 13.5 + coef[1] - 254 / 256) > 1e-5:
        return "second u spans %g..%g" % (coef[0] * -13.5 + coef[1], coef[0] * 13.5 + coef[1])
    for tri, p in zip(tris, polys):
        if p.area < 1e-6:
            continue
        t = np.array(tri)
        m = np.vstack([t[:, 0], np.ones(3)]).T
        slope = np.linalg.lstsq(m, t[:, 2], rcond=None)[0][0]
        if abs(slope - 252 / 256 / 27) > 1e-5:
            return "first u slope %g" % slope
    return "ok"
g = None
tris = []
for line in sys.stdin.read().split("\n") + ["G"]:
    f = line.split()
    if not f:
        continue
    if f[0] == "G":
        if g is not None:
            print(check(g, tris))
        if len(f) == 1:
            break
        g = float.fromhex(f[1])
        tris = []
    else:
        v = [float.fromhex(x) for x in f[1:]]
        tris.append([tuple(v[5 * k:5 * k + 5]) for k in range(3)])
)";

// %a writes the float in hexadecimal without rounding, and the script's float.fromhex reads back
// the same value, so its tolerances measure the geometry and not the text. The leading space
// separates the fields.
std::string BarHex(float value) {
    char text[48];
    std::snprintf(text, sizeof(text), " %a", double(value));
    return text;
}

}  // namespace

// The triangles of all fractions go to one script run, which compares them with a 27 by 3 box.
// Equal total area and an equal union together rule out both overlaps and gaps; the filled area
// must be g * 81, for example 40.5 at 0.5.
TEST_F(AvCharBarTest, TheQuadsTileTheBarOnceAndMapTheTextureEvenly) {
    CharHealthBar bar;
    // Repeats the bar's own index order, which CharHealthBar does not expose; the two must be
    // changed together.
    const uint16_t quadTriangles[6] = {0, 2, 1, 1, 2, 3};
    // 0.0317 lies just under 2/63, where the middle quad is about to appear; 1 and 0 leave quads
    // without area, which the script's slope check skips.
    const float fractions[] = {1.0f, 0.5f, 0.02f, 0.0317f, 0.031746034f, 0.75f, 0.001f, 0.999f, 0.0f};
    std::ostringstream input;
    for (float g : fractions) {
        bar.Follow(g);
        // Writes the value the bar holds rather than `g`, since Follow ignores moves under 0.005;
        // the script must judge the quads by the fraction they were built from.
        input << "G" << BarHex(bar.Value()) << "\n";
        const auto& v = bar.Vertices();
        for (uint32_t quad = 0; quad < 4; ++quad) {
            for (uint32_t t = 0; t < 6; t += 3) {
                input << "T";
                for (uint32_t k = 0; k < 3; ++k) {
                    const float* p = v[quad * 4 + quadTriangles[t + k]];
                    // The order is what the script unpacks by position, five numbers a corner:
                    // along, across, u, v and second u. The second v is left out.
                    input << BarHex(p[1]) << BarHex(p[2]) << BarHex(p[3]) << BarHex(p[4]) << BarHex(p[5]);
                }
                input << "\n";
            }
        }
    }
    LinuxResult result =
        LinuxRun({"python3", "python3-numpy", "python3-shapely"}, "python3 -c " + LinuxQuote(BAR_SHAPELY_CHECK),
                 input.str());
    // Without a clean exit the output means nothing, so the test stops here and shows the script's
    // error text.
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    uint32_t checked = 0;
    while (std::getline(lines, line)) {
        // The script answers in input order, so the count of lines read so far is the index of the
        // fraction.
        EXPECT_EQ("ok", line) << "fraction " << fractions[checked];
        ++checked;
    }
    // Catches a script that printed too few lines: with empty output the loop above would not
    // check anything.
    EXPECT_EQ(sizeof(fractions) / sizeof(fractions[0]), checked);
}
