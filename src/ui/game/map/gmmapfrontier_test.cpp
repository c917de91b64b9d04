// The frontier field, its march and strips, checked against scikit-image's contours of the same
// samples and numpy's reading of the strips; and the sides' models from the world's held places.
#include "ui/game/map/gmmapfrontier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "client/download/dnarchive_test.h"
#include "engine/const/constmission.h"
#include "engine/gr/grdevice.h"
#include "testkit/gameclock.h"
#include "testkit/linux.h"
#include "ui/game/map/gmmapfrontierint.h"

namespace {

// One held place for a test field. The position is in map coordinates, and the field negates y
// when it stores it.
struct PointSpec {
    uint32_t faction;
    float x, y;
};

// A field as the contested world sets it up, with `points` (map coordinates) held.
class FrontierField {
public:
    // Builds the field from scratch for each test, with a cell of 25 rather than the default 100,
    // so that lines get intercepts every few units.
    explicit FrontierField(const std::vector<PointSpec>& points) : m_field(GmMapFrontierFieldCreate()) {
        // The scale of 20 gives k = 0.05, so influence is 1 / (0.05 * d + 1) up to distance 500,
        // then falls in a straight line to 0 at 1000.
        GmMapFrontierSetFalloff(m_field, 20.0f, 500.0f, 1000.0f, 0.0f);
        m_field->cellSize = 25.0f;
        m_field->alphaLow = 0.17f;
        m_field->alphaHigh = 0.18f;
        // Map ids start at 1 and differ for each place. A repeated id would move the earlier
        // control point instead of adding another.
        for (uint32_t i = 0; i < points.size(); ++i)
            GmMapFrontierSetControlPoint(m_field, i + 1, points[i].faction, points[i].x, points[i].y);
    }
    // The intercepts belong to m_chains and not to the field, so both have to be released here.
    ~FrontierField() {
        GmMapFrontierChainsFree(&m_chains);
        GmMapFrontierFieldDestroy(m_field);
    }
    GmMapFrontierField* operator->() { return m_field; }
    GmMapFrontierField* Get() { return m_field; }
    // Marches side `faction` and keeps the raster, so that a test can repeat the sampling. The
    // returned chains and their nodes last only until the next call, which frees them.
    const GmMapFrontierChains& March(uint32_t faction) {
        // The march appends to the chains it is given, so those of an earlier side must go first.
        GmMapFrontierChainsFree(&m_chains);
        m_raster = GmMapFrontierCalcRaster(m_field);
        GmMapFrontierMarch(m_field, faction, m_raster, &m_chains);
        return m_chains;
    }
    const GmMapFrontierRaster& Raster() const { return m_raster; }

private:
    GmMapFrontierField* m_field;
    GmMapFrontierChains m_chains;
    GmMapFrontierRaster m_raster = {};
};

// The nodes of the chain from `hook`, in order; `closed` tells whether it came back to the hook.
std::vector<const GmMapIntercept*> ChainNodes(const GmMapIntercept* hook, bool* closed) {
    std::vector<const GmMapIntercept*> nodes;
    *closed = false;
    // An open chain ends at a null `next`; a closed loop has none, so the return to the hook is
    // what stops the walk.
    for (const GmMapIntercept* node = hook; node; node = node->next) {
        // The first pass also stands on the hook, and the empty list tells it from a real return.
        if (!nodes.empty() && node == hook) {
            *closed = true;
            break;
        }
        nodes.push_back(node);
    }
    return nodes;
}

// Every node sits in exactly one chain, its links agree both ways, and neighbours in a chain lie
// in one raster cell.
void ExpectWellFormedChains(const GmMapFrontierChains& chains, float cell) {
    // Shared by all hooks, so that a node reached from two chains fails the insert below.
    std::set<const GmMapIntercept*> seen;
    for (const GmMapIntercept* hook : chains.hooks) {
        bool closed = false;
        std::vector<const GmMapIntercept*> nodes = ChainNodes(hook, &closed);
        // An open chain must be hooked at its head, or the walk along `next` would miss the nodes
        // before the hook. Any node of a loop will do.
        EXPECT_TRUE(closed || hook->IsHead());
        for (const GmMapIntercept* node : nodes) {
            EXPECT_TRUE(seen.insert(node).second) << "a node in two chains";
            if (node->next) {
                EXPECT_EQ(node->next->prev, node);
                // Two intercepts on the edges of one square cell are at most its diagonal apart,
                // 1.4142 cells. The factor is rounded up for float error: 35.375 against 35.355
                // for a cell of 25.
                EXPECT_LE(std::hypot(node->next->position.x - node->position.x,
                                     node->next->position.y - node->position.y),
                          cell * 1.415f);
            }
            EXPECT_FALSE(std::isnan(node->position.x) || std::isnan(node->position.y));
            EXPECT_FALSE(std::isnan(node->gradient.x) || std::isnan(node->gradient.y));
        }
    }
    // Equal counts prove that no intercept was made and then left out of every hooked chain. With
    // the insert check above, each node is in exactly one.
    EXPECT_EQ(seen.size(), chains.nodes.Count());
}

// Nine significant digits are enough to bring any float back unchanged, so the reference script
// works on the very samples the march saw.
std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// Fields of both sides around the origin; the last holds a lone place ringed by the other side.
std::vector<std::vector<PointSpec>> ReferenceFields() {
    std::vector<std::vector<PointSpec>> fields = {
        {{0, -400, 0}, {1, 400, 0}},
        {{0, -600, -300}, {0, -500, 500}, {1, 300, 100}, {1, 700, -400}, {0, 100, 900}},
    };
    std::vector<PointSpec> ring = {{0, 0, 0}};
    // 0.785398 is a quarter of pi, so the eight places stand 45 degrees apart on a circle of
    // radius 700.
    for (int i = 0; i < 8; ++i)
        ring.push_back({1, 700 * std::cos(i * 0.785398f), 700 * std::sin(i * 0.785398f)});
    fields.push_back(ring);
    // The fixed seed repeats the same places from run to run. No expected number depends on them,
    // since the reference is computed from the same samples.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> coordinate(-1200, 1200);
    for (int f = 0; f < 2; ++f) {
        // Nine places with random sides; the braces draw the side, x and y in that order.
        std::vector<PointSpec> points;
        for (int i = 0; i < 9; ++i)
            points.push_back({uint32_t(random() % 2), coordinate(random), coordinate(random)});
        fields.push_back(points);
    }
    return fields;
}

// Every intercept lies on scikit-image's zero contour of the samples the march took, and every
// contour vertex between two samples is one of the intercepts.
TEST(GmMapFrontier, InterceptsLieOnTheZeroContourOfTheSampledGrid) {
    // Collects one block per field and side: a header of six numbers, the grid row by row, then
    // the intercepts. The script reads the blocks back in this order.
    std::string input;
    // Counts intercepts over all fields, because a march that found nothing would otherwise leave
    // the script little to object to.
    uint32_t total = 0;
    for (const std::vector<PointSpec>& points : ReferenceFields()) {
        for (uint32_t faction = 0; faction < 2; ++faction) {
            FrontierField field(points);
            const GmMapFrontierChains& chains = field.March(faction);
            const GmMapFrontierRaster& r = field.Raster();
            ExpectWellFormedChains(chains, field->cellSize);
            // The order here must match the script's take(6): rows, columns, x0, y0, cell and
            // intercept count.
            input += std::to_string(r.rows) + " " + std::to_string(r.columns) + " " + Num(r.x0) + " " + Num(r.y0) +
                     " " + Num(field->cellSize) + " " + std::to_string(chains.nodes.Count()) + "\n";
            for (uint32_t i = 0; i < r.rows; ++i) {
                for (uint32_t j = 0; j < r.columns; ++j) {
                    // The same place formula as in the march, with the first sample one cell
                    // inside the corner. In the first field x0 is -400 - 1000 = -1400, so column 0
                    // lies at -1375.
                    const Vec2 at = {r.x0 + float(j + 1) * field->cellSize, r.y0 + float(i + 1) * field->cellSize};
                    input += Num(GmMapFrontierSampleField(field.Get(), faction, at).value) + " ";
                }
                input += "\n";
            }
            // The nodes are written in the order they were made, as the script compares points and
            // not chains.
            for (const GmMapIntercept* node : chains.nodes)
                input += Num(node->position.x) + " " + Num(node->position.y) + "\n";
            total += chains.nodes.Count();
        }
    }
    ASSERT_GT(total, 100u);
    // The script turns contour vertices from (row, column) into (x, y), adding 1 to each index as
    // the raster does. `far` is the greatest distance from an intercept to its nearest vertex, and
    // `missed` counts vertices between two samples with no intercept within 1e-3. An intercept
    // where the contour is empty makes `far` infinite.
    const char* script =
        "import sys, numpy as np\n"
        "from skimage.measure import find_contours\n"
        "words = sys.stdin.read().split()\n"
        "pos = 0\n"
        "def take(n):\n"
        "    global pos\n"
        "    pos += n\n"
        "    return words[pos - n:pos]\n"
        "far = 0.0\n"
        "missed = 0\n"
        "while pos < len(words):\n"
        "    rows, cols, x0, y0, cell, n = take(6)\n"
        "    rows, cols, n = int(rows), int(cols), int(n)\n"
        "    x0, y0, cell = float(x0), float(y0), float(cell)\n"
        "    grid = np.array(take(rows * cols), dtype=np.float64).reshape(rows, cols)\n"
        "    ours = np.array(take(2 * n), dtype=np.float64).reshape(n, 2)\n"
        "    verts = [v for c in find_contours(grid, 0.0) for v in c]\n"
        "    theirs = np.array([[x0 + (c + 1) * cell, y0 + (r + 1) * cell] for r, c in verts]).reshape(-1, 2)\n"
        "    if n:\n"
        "        if not len(theirs):\n"
        "            far = float('inf')\n"
        "            continue\n"
        "        d = np.sqrt(((ours[:, None, :] - theirs[None, :, :]) ** 2).sum(axis=2))\n"
        "        far = max(far, d.min(axis=1).max())\n"
        "    # A vertex on a sample is where the grid is exactly 0, which is no sign change.\n"
        "    for (r, c), t in zip(verts, theirs):\n"
        "        if r != int(r) and c != int(c):\n"
        "            continue\n"
        "        if r == int(r) and c == int(c):\n"
        "            continue\n"
        "        if not n or np.sqrt(((ours - t) ** 2).sum(axis=1)).min() > 1e-3:\n"
        "            missed += 1\n"
        "print('%.6g %d' % (far, missed))\n";
    LinuxResult reference =
        LinuxRun({"python3", "python3-numpy", "python3-skimage"}, "python3 -c " + LinuxQuote(script), input);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    // Both start at values that fail the checks below, so a result that was never read cannot
    // pass.
    double far = 1;
    int missed = -1;
    // An infinite `far` is printed as "inf", which %lf reads, so that case fails the distance
    // check and not the parse.
    ASSERT_EQ(std::sscanf(reference.out.c_str(), "%lf %d", &far, &missed), 2) << reference.out;
    // The bound is tiny beside a cell of 25: it allows for rounding, not for a differently placed
    // line.
    EXPECT_LT(far, 1e-3);
    EXPECT_EQ(missed, 0);
}

TEST(GmMapFrontier, OneSideAloneHasNoLine) {
    // With no opposing influence the value is the side's own share, positive for side 0 and
    // negative for side 1, and 0 out of reach. A crossing needs two samples of opposite sign, so
    // neither march makes one.
    FrontierField field({{0, 0, 0}, {0, 600, 200}, {0, -300, 500}});
    EXPECT_EQ(field.March(0).hooks.Count(), 0u);
    EXPECT_EQ(field.March(1).hooks.Count(), 0u);
}

TEST(GmMapFrontier, FalloffIsContinuousAtTheStartAndEndsAtTheEnd) {
    FrontierField field({{0, 0, 0}});
    // k is 0.5 / (20 * 0.5) = 0.05, and m is the near formula at the start distance, 1 / (500 *
    // 0.05 + 1) = 1 / 26.
    EXPECT_FLOAT_EQ(field->k, 0.05f);
    EXPECT_FLOAT_EQ(field->m, 1.0f / 26.0f);
    // Pairs on both sides of each limit. At 750, halfway from 500 to 1000, half of 1/26 is left.
    struct {
        float distance;
        float influence;
    } cases[] = {
        {0, 1.0f}, {499.9f, 1.0f / 26.0f}, {500.0f, 1.0f / 26.0f}, {750.0f, 0.5f / 26.0f}, {999.9f, 0.0f}, {1000.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // The control point's y is negated: map (x, y) lies at model (x, -y).
        const GmMapFrontierSample sample = GmMapFrontierSampleField(field.Get(), 0, {c.distance, 0});
        // The sample holds the saturated share, not the influence: an influence of 1 gives 0.5,
        // and 0.5 / 26 gives about 0.0189.
        const float share = 1.0f - 1.0f / (c.influence + 1.0f);
        EXPECT_NEAR(sample.value, share, 2e-4f) << c.distance;
        // Distance 0 is the case at risk, since the gradient is divided by the distance there.
        EXPECT_FALSE(std::isnan(sample.gradient.x) || std::isnan(sample.gradient.y)) << c.distance;
    }
}

// On a control point, or where only one side reaches, the gradient is still a number.
TEST(GmMapFrontier, ASampleOnAPointOrOutOfOneSidesReachHasAGradient) {
    // The second place is far beyond the end distance of 1000, so at the origin one sum is 1 and
    // the other 0.
    FrontierField field({{0, 0, 0}, {1, 5000, 0}});
    for (uint32_t faction = 0; faction < 2; ++faction) {
        const GmMapFrontierSample sample = GmMapFrontierSampleField(field.Get(), faction, {0, 0});
        // The only place in reach is at the sample itself and has no direction, and the other
        // side's sum of 0 must not be divided by.
        EXPECT_FLOAT_EQ(sample.gradient.x, 0.0f);
        EXPECT_FLOAT_EQ(sample.gradient.y, 0.0f);
        // The sign depends on the side asked for: 0.5 for side 0, which holds the origin, and -0.5
        // for side 1.
        EXPECT_FLOAT_EQ(std::fabs(sample.value), 0.5f);
    }
}

// A place ringed by the other side gives one closed line, walked once by its strip. (Where the
// ringing places' reach ends, the fast square root leaves crumbs of line too faint to show.)
TEST(GmMapFrontier, AClosedLoopIsOneChainWalkedOnce) {
    std::vector<PointSpec> ring = {{0, 0, 0}};
    for (int i = 0; i < 8; ++i)
        ring.push_back({1, 700 * std::cos(i * 0.785398f), 700 * std::sin(i * 0.785398f)});
    FrontierField field(ring);
    // Opposing influence lies well above both thresholds, so no faint stretch can cut the strip in
    // two and change the counts below.
    field->alphaLow = -2.0f;  // every node visible
    field->alphaHigh = -1.0f;
    const GmMapFrontierChains& chains = field.March(0);
    // Takes over just the closed chain's hook, so that the strips run along the loop and not along
    // the crumbs.
    GmMapFrontierChains loop;
    size_t count = 0;
    for (GmMapIntercept* hook : chains.hooks) {
        bool closed = false;
        const size_t nodes = ChainNodes(hook, &closed).size();
        if (closed) {
            loop.hooks.Add(hook);
            count = nodes;
        } else {
            // Whatever is not closed may only be a crumb: a single intercept or one pair.
            EXPECT_LE(nodes, 2u);
        }
    }
    ASSERT_EQ(loop.hooks.Count(), 1u);
    EXPECT_GT(count, 8u);
    TArray<GmMapFrontierVertex> vertices;
    TArray<uint16_t> indices;
    GmMapFrontierStrips(field.Get(), 0.5f, loop, &vertices, &indices);
    // The nodes still belong to the field's chains, which free them; `loop` only borrowed the
    // hook.
    loop.hooks.Clear();
    // A loop of n nodes has n segments. The strip opens with two vertices and adds two per
    // segment, so the hook gets a pair at each end: 10 nodes make 22 vertices.
    EXPECT_EQ(vertices.Count(), 2 + 2 * count);
    // Each segment is two triangles, thus six indices.
    EXPECT_EQ(indices.Count(), 6 * count);
}

// A hand-made chain: the strip's vertices against numpy, and a restart after an invisible stretch.
TEST(GmMapFrontier, StripsFollowTheGradientAndRestartAfterAnInvisibleStretch) {
    // No control points are needed, as the nodes below bring their own gradient and opposing
    // influence. The field supplies the alpha thresholds.
    FrontierField field({});
    GmMapIntercept nodes[5];
    // Against the thresholds 0.17 and 0.18 these give alphas 255, 127, 0, 0 and 255. The second
    // lies halfway between them: floor(255 * 0.5) = 127.
    const float opposing[5] = {0.5f, 0.175f, 0.1f, 0.0f, 0.3f};
    for (int i = 0; i < 5; ++i) {
        nodes[i].position = {10.0f * i, 3.0f * i * i};
        nodes[i].gradient = {1.0f + i, 2.0f - i};
        nodes[i].opposing = opposing[i];
        // Null at both ends makes this an open chain with nodes[0] as its head.
        nodes[i].prev = i ? &nodes[i - 1] : nullptr;
        nodes[i].next = i < 4 ? &nodes[i + 1] : nullptr;
    }
    // The nodes live on the stack, so only `hooks` is filled. `nodes` stays empty because its
    // entries are freed as heap objects.
    GmMapFrontierChains chains;
    chains.hooks.Add(&nodes[0]);
    TArray<GmMapFrontierVertex> vertices;
    TArray<uint16_t> indices;
    GmMapFrontierStrips(field.Get(), 0.5f, chains, &vertices, &indices);
    chains.hooks.Clear();
    std::string ours;
    // Alpha is the top byte of the ARGB colour. The fields stand in the order the script prints
    // them; z is not compared.
    for (const GmMapFrontierVertex& v : vertices)
        ours += Num(v.x) + " " + Num(v.y) + " " + std::to_string(v.color >> 24) + " " + Num(v.u) + " " + Num(v.v) + "\n";
    // The strip reaches from the line (v = 0) to 32 units against the gradient (v = 1). u grows by
    // the length along the strip's middle divided by its width, times the factor 0.5. It grows
    // over invisible segments too, so the texture after a restart is where an unbroken strip would
    // have it.
    const char* script =
        "import numpy as np\n"
        "p = np.array([[10.0 * i, 3.0 * i * i] for i in range(5)])\n"
        "g = np.array([[1.0 + i, 2.0 - i] for i in range(5)])\n"
        "o = np.array([0.5, 0.175, 0.1, 0.0, 0.3])\n"
        "n = -32 * g / np.linalg.norm(g, axis=1)[:, None]\n"
        "f = p + n\n"
        "m = p + n / 2\n"
        "a = np.where(o <= 0.17, 0, np.where(o >= 0.18, 255, np.floor(255 * (o - 0.17) / 0.01))).astype(int)\n"
        "u, restart = 0.0, True\n"
        "for i in range(4):\n"
        "    w = np.linalg.norm((p[i] + p[i + 1]) / 2 - (f[i] + f[i + 1]) / 2)\n"
        "    u2 = u + np.linalg.norm(m[i + 1] - m[i]) / w * 0.5\n"
        "    if a[i] or a[i + 1]:\n"
        "        if restart:\n"
        "            print('%g %g %d %g 1' % (f[i][0], f[i][1], a[i], u))\n"
        "            print('%g %g %d %g 0' % (p[i][0], p[i][1], a[i], u))\n"
        "            restart = False\n"
        "        print('%g %g %d %g 1' % (f[i + 1][0], f[i + 1][1], a[i + 1], u2))\n"
        "        print('%g %g %d %g 0' % (p[i + 1][0], p[i + 1][1], a[i + 1], u2))\n"
        "    else:\n"
        "        restart = True\n"
        "    u = u2\n";
    LinuxResult reference = LinuxRun({"python3", "python3-numpy"}, "python3 -c " + LinuxQuote(script));
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    std::vector<double> expected, actual;
    // Both texts go through the same parser, so only the numbers are compared and not their
    // formatting.
    for (const std::string* text : {&reference.out, &ours}) {
        std::vector<double>& into = text == &ours ? actual : expected;
        const char* at = text->c_str();
        char* end = nullptr;
        // strtod leaves `end` at `at` when no number is left, which ends the loop.
        for (double value = std::strtod(at, &end); end != at; value = std::strtod(at, &end)) {
            into.push_back(value);
            at = end;
        }
    }
    // The loop below indexes both lists by one counter, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(actual.size(), expected.size()) << ours << "\n" << reference.out;
    // Nodes 0-1 and 1-2 show; 2-3 is invisible; 3-4 starts again with two leading vertices.
    EXPECT_EQ(vertices.Count(), 10u);
    // Three visible segments at six indices each; the invisible one adds none.
    EXPECT_EQ(indices.Count(), 18u);
    // The script prints with %g, six significant digits, so the tolerance is relative for large
    // values and 1e-3 for those below 1.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3 * std::max(1.0, std::fabs(expected[i]))) << i;
    for (uint16_t index : indices)
        EXPECT_LT(index, vertices.Count());
}

// Random fields of both sides: the march always leaves well-formed chains and strips.
TEST(GmMapFrontier, RandomFieldsGiveWellFormedChainsAndStrips) {
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> coordinate(-2000, 2000);
    for (int round = 0; round < 60; ++round) {
        std::vector<PointSpec> points;
        // From 0 to 6 places. With none the raster has no rows or columns, and the march must
        // leave empty chains.
        const uint32_t count = random() % 7;
        for (uint32_t i = 0; i < count; ++i)
            points.push_back({uint32_t(random() % 2), coordinate(random), coordinate(random)});
        // Some places share a position, so samples can fall on them.
        if (count > 2)
            points[1] = {1 - points[0].faction, points[0].x, points[0].y + 25.0f};
        FrontierField field(points);
        const uint32_t faction = random() % 2;
        const GmMapFrontierChains& chains = field.March(faction);
        ExpectWellFormedChains(chains, field->cellSize);
        TArray<GmMapFrontierVertex> vertices;
        TArray<uint16_t> indices;
        // These strips use the real alpha thresholds, so invisible stretches and restarts come up
        // as well.
        GmMapFrontierStrips(field.Get(), 0.5f, chains, &vertices, &indices);
        for (const GmMapFrontierVertex& v : vertices) {
            // A zero gradient or a zero width would show up here as a NaN or an infinity; the
            // round number tells which field caused it.
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u)) << round;
        }
        for (uint16_t index : indices)
            EXPECT_LT(index, vertices.Count());
    }
}

}  // namespace

namespace {

// The set over the world tables, with a graphics device for its materials and models.
class GmMapFrontierSetTest : public ::testing::Test {
protected:
    // Copies the client data of every mission with its map position cleared, then puts the copies
    // in place of the real table. The places on the map are then those a test sets with Hold.
    void SetUp() override {
        m_archive.emplace(L"frontier.dat");
        m_clock.emplace();
        m_device = GrDeviceCreate(0, 0, nullptr);
        // A failure here leaves SetUp early, but TearDown still runs, which is why it tests the
        // device for null.
        ASSERT_TRUE(m_device);
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        // The real records must be read before the override goes in below.
        for (uint32_t map = 0; map < MISSIONS; ++map) {
            m_maps[map] = *ConstMissionGetClientData(map);
            m_maps[map].x = m_maps[map].y = 0;
        }
        // The override points into m_maps, which must not be resized from here on. Hold edits the
        // records in place.
        ConstMissionTestSetClientData(m_maps.data());
    }
    void TearDown() override {
        // The override goes first, while m_maps still exists. The rest is undone in the reverse
        // order of SetUp.
        ConstMissionTestSetClientData(nullptr);
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        m_clock.reset();
        m_archive.reset();
    }
    // Map `index` of the contested world held by `faction` at (x, y).
    void Hold(uint32_t index, uint32_t faction, uint32_t x, uint32_t y) {
        uint32_t count = 0;
        const uint32_t* maps = ConstMissionGetWorldMissions(GM_MAP_FRONTIER_WORLD, &count);
        // `index` counts within the world's own mission list and is not a mission id. A failed
        // assertion returns from this helper only, and the test goes on.
        ASSERT_LT(index, count);
        ConstMissionClientData& record = m_maps[maps[index]];
        record.world = GM_MAP_FRONTIER_WORLD;
        record.x = x;
        record.y = y;
        record.small[3] = faction;
    }
    // Builds the set's models and returns how many there were. Each build hands out handles the
    // caller must close, so tests can call this repeatedly without leaking.
    static uint32_t BuildCount(GmMapFrontierSet* set) {
        TArray<HGrModel> models;
        GmMapFrontierSetBuildModels(set, &models);
        const uint32_t count = models.Count();
        for (HGrModel model : models)
            HandleClose(model);
        return count;
    }

private:
    // Optional, so that SetUp and TearDown decide when each is made and destroyed relative to the
    // device.
    std::optional<CTestContentArchive> m_archive;
    std::optional<CTestGameClock> m_clock;
    HGrDevice m_device = nullptr;
    std::vector<ConstMissionClientData> m_maps;
};

// Both sides get a model while each holds a place; once one side holds everything, neither does.
TEST_F(GmMapFrontierSetTest, EachSideHasAModelOnlyWhileBothHoldPlaces) {
    // So close that each side's influence at the line passes the strips' alpha thresholds.
    Hold(0, 0, 3000, 3000);
    // The places are 40 apart, so the line runs 20 from each. With the falloff of FrontierField
    // that is an influence of 1 / (20 * 0.05 + 1) = 0.5, well above 0.18.
    Hold(1, 1, 3040, 3000);
    GmMapFrontierSet set;
    GmMapFrontierSetInit(&set, GM_MAP_FRONTIER_WORLD);
    EXPECT_EQ(BuildCount(&set), 2u);
    // Nothing has changed since the first build, whose handles are closed by now, so the cached
    // models must have outlived them.
    EXPECT_EQ(BuildCount(&set), 2u);
    Hold(1, 0, 3040, 3000);
    // The new holder goes into the table first and the reset follows, so that the next build works
    // from it.
    GmMapFrontierSetReset(&set);
    EXPECT_EQ(BuildCount(&set), 0u);
    // The set must go before TearDown closes the device its models were made with.
    GmMapFrontierSetDestroy(&set);
}

TEST_F(GmMapFrontierSetTest, OtherWorldsHaveNoFrontier) {
    Hold(0, 0, 3000, 3000);
    Hold(1, 1, 3800, 3000);
    // The places are held in the contested world, yet a set made for another world must build
    // nothing from them.
    for (uint32_t world : {1u, 7u}) {
        GmMapFrontierSet set;
        GmMapFrontierSetInit(&set, world);
        EXPECT_EQ(BuildCount(&set), 0u);
        GmMapFrontierSetDestroy(&set);
    }
}

}  // namespace
