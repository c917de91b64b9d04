// The shore: its chunk, the window of built blocks, the foam strips and the waves.
#include "engine/map/shore/shore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/grtestddi_test.h"
#include "engine/map/mapvis.h"
#include "engine/map/shore/shoreint.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Checks the shore from chunk bytes to collected models. Helpers serialise ShoreTestChain records
// into a payload, import it and hand the shore to the fixture, which owns it together with a test
// graphics device. Fixture tests then drive the camera through ShoreUpdate and look at the block
// window, the model handles and the light colour. The strip, normal and wave functions are called
// directly on plain points, without a device. The last test feeds mutated payloads through the
// whole path of import, update, collection and destruction.
struct ShoreTestChain {
    uint32_t flags;
    float height, opacity, frequency;
    std::vector<Vec2> points;
    uint32_t texture;
};

// Appends the value's bytes as they lie in memory. Writing field by field keeps struct padding out
// of the payload.
template <class T>
void ShorePut(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Lays out a chunk: signature, version and line count, then the lines, then the end record. A line
// of three points takes 48 bytes, so with the 12-byte header and the 5-byte end the payload has
// 65. Passing `end` as false leaves the last 5 bytes out.
std::string ShorePayload(const std::vector<ShoreTestChain>& chains, uint32_t version = 3, bool end = true) {
    std::string out;
    ShorePut(&out, uint32_t(0x53484F52));
    ShorePut(&out, version);
    ShorePut(&out, uint32_t(chains.size()));
    for (const ShoreTestChain& c : chains) {
        ShorePut(&out, c.flags);
        ShorePut(&out, c.height);
        ShorePut(&out, c.opacity);
        ShorePut(&out, c.frequency);
        // The count precedes the points because their number varies from line to line.
        ShorePut(&out, uint32_t(c.points.size()));
        for (const Vec2& p : c.points) {
            ShorePut(&out, p.x);
            ShorePut(&out, p.y);
        }
        // An index into the names passed beside the payload: 0 is foam.dds, 1 is surf.dds, and 2
        // is past the end.
        ShorePut(&out, c.texture);
    }
    if (end) {
        ShorePut(&out, uint8_t(255));
        ShorePut(&out, uint32_t(0));
    }
    return out;
}

// The literal's own terminator follows the last written one and so forms the empty name that ends
// the list.
const wchar_t SHORE_TEST_NAMES[] = L"foam.dds\0surf.dds\0";

// A map `chunks` chunks wide and 10 high around the origin.
MapParams ShoreTestParams(int32_t chunks) {
    MapParams params = {};
    // 30 chunks give a half width of 46080, so x runs from -46080 to 46080, while y runs from
    // -15360 to 15360 whatever the width.
    float half = float(chunks) * 3072.0f / 2;
    params.rect = {-half, -5 * 3072.0f, half, 5 * 3072.0f};
    return params;
}

// A straight line across every block of the map's middle row.
ShoreTestChain ShoreTestLine(const MapParams& params, float frequency = 0.5f) {
    // An open line at z = 9, one below its height, with a wave period of 2 at the default
    // frequency.
    ShoreTestChain c = {0, 10, 0.75f, frequency, {}, 0};
    // The step of 1000 is shorter than a block's 3072, so segments start in every block along the
    // row. With the map's lower edge at -15360, row 5 begins at y = 0 and holds y = 100.
    for (float x = params.rect.x0 + 100; x < params.rect.x1; x += 1000)
        c.points.push_back({x, 100});
    return c;
}

// The caller owns the returned shore and has to destroy it. The payload string is gone on return,
// while the shore goes on being used.
CShore* ShoreTestImport(const MapParams& params, const std::vector<ShoreTestChain>& chains) {
    std::string payload = ShorePayload(chains);
    return ShoreImport(params, uint32_t(payload.size()), payload.data(), SHORE_TEST_NAMES);
}

// Gives a test a device before it makes any shore, and cleans up whatever shore it stored in
// m_shore.
class ShoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    }
    void TearDown() override {
        // The shore goes before the device because its blocks hold graphics models. A test that
        // leaves m_shore null may still end here, as ShoreDestroy accepts null.
        ShoreDestroy(m_shore);
        HandleClose(m_device);
    }
    // The camera over the middle of block (bx, by) of a 30 x 10 chunk map.
    Vec3 BlockCentre(int32_t bx, int32_t by) const {
        // Needs m_shore set, since the map rectangle is read from it. On the 30-chunk map block
        // (0, 5) has its centre at x = -44544, y = 1536.
        const MapRect& r = m_shore->map.world;
        return {r.x0 + 3072.0f * (float(bx) + 0.5f), r.y0 + 3072.0f * (float(by) + 0.5f), -500};
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    CShore* m_shore = nullptr;
};

}  // namespace

// Each refused case differs from an accepted payload in one respect, so a wrong result points to
// the check concerned.
TEST(ShoreImport, RefusesWhatNoShoreCanBe) {
    MapParams params = ShoreTestParams(4);
    ShoreTestChain good = {1, 10, 0.5f, 1, {{0, 0}, {100, 0}, {100, 100}}, 1};
    ShoreTestChain badOpacity = good, onePoint = good, badTexture = good, notANumber = good;
    badOpacity.opacity = 1.5f;
    onePoint.points.resize(1);
    badTexture.texture = 2;
    notANumber.points[1].x = NAN;
    std::string truncated = ShorePayload({good});
    // Nine bytes are the 5-byte end record and the 4-byte texture index before it, so the data
    // stops inside the line's record.
    truncated.resize(truncated.size() - 9);
    std::string badSignature = ShorePayload({good});
    // The signature is stored first, so byte 0 belongs to it.
    badSignature[0] = 'X';
    const struct {
        std::string payload;
        bool accepted;
    } cases[] = {
        {ShorePayload({good}), true},
        {ShorePayload({}), true},
        {ShorePayload({good}, 2), false},
        {ShorePayload({badOpacity}), false},
        {ShorePayload({onePoint}), false},
        {ShorePayload({badTexture}), false},
        {ShorePayload({notANumber}), false},
        {ShorePayload({good}, 3, false), false},
        {truncated, false},
        {badSignature, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        CTestLogCapture log;
        CShore* shore = ShoreImport(params, uint32_t(cases[i].payload.size()), cases[i].payload.data(), SHORE_TEST_NAMES);
        EXPECT_EQ(shore != nullptr, cases[i].accepted) << i;
        // Case 0 is the accepted payload that has a line; the other accepted one is empty and has
        // no fields to look at.
        if (shore && cases[i].accepted && i == 0) {
            ASSERT_EQ(shore->chains.Count(), 1u);
            const CShoreChain* chain = shore->chains[0];
            EXPECT_EQ(chain->loop, 1u);
            EXPECT_EQ(std::wstring(chain->texture.Ptr()), L"surf.dds");
            // box[2] is the largest x of the points, here 100.
            EXPECT_EQ(chain->box[2], 100.0f);
        }
        ShoreDestroy(shore);
    }
}

// Block b asks for columns b - 5 up to but not including b + 5, clipped to 0..30. The order of the
// cases matters: 0 to 20 and 21 to 3 leave no overlap and rebuild everything, while 20 to 29 and
// 29 to 21 keep columns 24 and 24..25 and scroll the grid right and left.
TEST_F(ShoreTest, TheWindowHoldsTheTenBlocksAroundTheCameraWithinTheMap) {
    MapParams params = ShoreTestParams(30);
    m_shore = ShoreTestImport(params, {ShoreTestLine(params)});
    ASSERT_NE(m_shore, nullptr);
    const struct {
        int32_t block;
        int32_t x0, x1;
    } cases[] = {{0, 0, 5}, {20, 15, 25}, {29, 24, 30}, {21, 16, 26}, {3, 0, 8}};
    CTestLogCapture log;  // the foam texture is not there: its size falls back to 128
    for (const auto& c : cases) {
        ShoreUpdate(m_shore, 0.1f, 0, BlockCentre(c.block, 5));
        EXPECT_EQ(m_shore->map.active.x0, c.x0) << c.block;
        EXPECT_EQ(m_shore->map.active.x1, c.x1) << c.block;
        // Row 5 asks for rows 0..10, which is exactly the map's height, so y is not clipped.
        EXPECT_EQ(m_shore->map.active.y0, 0) << c.block;
        EXPECT_EQ(m_shore->map.active.y1, 10) << c.block;
        // The line runs along row 5 at y = 100: blocks of row 5 hold it, the others nothing.
        for (int32_t bx = c.x0; bx < c.x1; ++bx) {
            EXPECT_NE(ShoreMapSlot(&m_shore->map, bx, 5)->model[0], nullptr) << bx;
            EXPECT_EQ(ShoreMapSlot(&m_shore->map, bx, 4)->model[0], nullptr) << bx;
        }
    }
    EXPECT_TRUE(log.Has(L"Could not get texture dimensions for shore texture.\n"));
}

// Compares model handles, because a rebuilt block would get a new model where a kept one shows the
// same handle.
TEST_F(ShoreTest, BlocksThatStayKeepTheirModelsAndSmallMovesBuildNothing) {
    MapParams params = ShoreTestParams(30);
    m_shore = ShoreTestImport(params, {ShoreTestLine(params)});
    CTestLogCapture log;
    ShoreUpdate(m_shore, 0, 0, BlockCentre(10, 5));
    std::vector<HGrModel> before;
    for (int32_t bx = 5; bx < 15; ++bx)
        before.push_back(ShoreMapSlot(&m_shore->map, bx, 5)->model[0]);
    Vec3 moved = BlockCentre(10, 5);
    // The centre lies 1536 into the block, so 1000 more gives 2536, still short of 3072. Height
    // plays no part in choosing the block.
    moved.x += 1000;
    moved.z = -3000;
    ShoreUpdate(m_shore, 0, 0, moved);
    for (int32_t bx = 5; bx < 15; ++bx)
        EXPECT_EQ(ShoreMapSlot(&m_shore->map, bx, 5)->model[0], before[size_t(bx - 5)]) << bx;
    // The window goes from columns 5..14 to 6..15: nine blocks stay, column 5 leaves and column 15
    // is new.
    ShoreUpdate(m_shore, 0, 0, BlockCentre(11, 5));
    for (int32_t bx = 6; bx < 15; ++bx)
        EXPECT_EQ(ShoreMapSlot(&m_shore->map, bx, 5)->model[0], before[size_t(bx - 5)]) << bx;
    EXPECT_NE(ShoreMapSlot(&m_shore->map, 15, 5)->model[0], nullptr);
    // Back again: the block that left was released, the one that came back rebuilt.
    ShoreUpdate(m_shore, 0, 0, BlockCentre(7, 5));
    // The window is now 2..11, so 6..11 survive both moves. Column 5 is left out of the comparison
    // because it was released in between.
    for (int32_t bx = 6; bx < 12; ++bx)
        EXPECT_EQ(ShoreMapSlot(&m_shore->map, bx, 5)->model[0], before[size_t(bx - 5)]) << bx;
    EXPECT_NE(ShoreMapSlot(&m_shore->map, 2, 5)->model[0], nullptr);
}

TEST(ShoreStrip, OnlySegmentsStartingInTheBlockAreDrawnAndOpenEndsAreClear) {
    const MapRect block = {0, 0, 3072, 3072};
    // Four segments, starting at x = -500, 1000, 2000 and 4000; the block spans 0..3072.
    const std::vector<Vec2> line = {{-500, 100}, {1000, 100}, {2000, 100}, {4000, 100}, {5000, 100}};
    TArray<ShoreVertex> vertices;
    TArray<uint16_t> indices;
    ASSERT_TRUE(ShoreBuildStrip(block, line.data(), 5, 10, false, {128, 112}, 1.0f, &vertices, &indices));
    // Segments 1 and 2 start inside; 2 ends outside, at 4000, and is drawn whole.
    ASSERT_EQ(vertices.Count(), 6u);
    EXPECT_EQ(indices.Count(), 12u);
    // Vertices come in pairs, outer then inner, so number 5 is the inner one of the third pair, at
    // the end of segment 2.
    EXPECT_EQ(vertices[5].position[0], 4000.0f);
    EXPECT_EQ(vertices[1].position[2], 9.0f);
    // Point 1 is not an end of the whole line, so it keeps full opacity although the block's strip
    // begins there.
    EXPECT_EQ(vertices[1].color >> 24, 255u);
    // Width 96 (112 texels), the outer edge at half the height.
    EXPECT_NEAR(std::fabs(vertices[0].position[1] - 100), 96.0f, 1e-3f);
    EXPECT_NEAR(vertices[0].position[2], 4.5f, 1e-4f);
    EXPECT_EQ(vertices[0].color, 0x00FFFFFFu);

    // A bounding box over the block with no point inside adds nothing.
    const std::vector<Vec2> around = {{-100, -100}, {4000, -100}, {4000, 4000}};
    // The builder appends, and its result tells whether the array holds any vertices, so leftovers
    // would turn the expected false into true.
    vertices.SetCount(0);
    indices.SetCount(0);
    EXPECT_FALSE(ShoreBuildStrip(block, around.data(), 3, 10, false, {128, 112}, 1.0f, &vertices, &indices));

    // An open chain's first and last inner vertices are transparent, a loop's are not.
    const std::vector<Vec2> square = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    for (bool loop : {false, true}) {
        vertices.SetCount(0);
        indices.SetCount(0);
        // Opacity 0.5 gives floor(127.5) = 127 as the inner alpha.
        ASSERT_TRUE(ShoreBuildStrip(block, square.data(), 4, 10, loop, {128, 112}, 0.5f, &vertices, &indices));
        uint32_t first = vertices[1].color, last = vertices[vertices.Count() - 1].color;
        EXPECT_EQ(first >> 24, loop ? 127u : 0u) << loop;
        EXPECT_EQ(last >> 24, loop ? 127u : 0u) << loop;
        // An open line of 4 points has 3 quads and 4 pairs. The loop has 4 quads and a fifth pair,
        // which repeats the first point with its own texture coordinate.
        EXPECT_EQ(vertices.Count(), loop ? 10u : 8u) << loop;
    }
}

TEST(ShoreStrip, TheSecondTriangleOfARunsLastQuadFacesUp) {
    const MapRect block = {-3072, -3072, 3072, 3072};
    std::vector<Vec2> circle;
    for (int i = 0; i < 40; ++i)
        circle.push_back({1000 * std::cos(i * 0.157f), 1000 * std::sin(i * 0.157f)});
    // Zigzags turn sharply enough to fold their outer edge over.
    uint32_t seed = 12345;
    // A fixed seed and a plain congruential step repeat the same shapes on each run. Fifteen bits
    // divided by 32768 give a value from 0 up to but not including 1.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float(seed >> 16 & 0x7FFF) / 32768.0f;
    };
    // The circle's left-hand normals point inward and the reversed circle's outward, so both bends
    // of the strip are covered.
    std::vector<std::vector<Vec2>> shapes = {circle, std::vector<Vec2>(circle.rbegin(), circle.rend())};
    for (int shape = 0; shape < 20; ++shape) {
        std::vector<Vec2> zigzag;
        for (int i = 0; i < 40; ++i)
            zigzag.push_back({2000 * next() - 1000, 2000 * next() - 1000});
        shapes.push_back(zigzag);
    }
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        const std::vector<Vec2>& points = shapes[shape];
        const bool reversed = shape == 1;
        TArray<ShoreVertex> v;
        TArray<uint16_t> idx;
        ASSERT_TRUE(ShoreBuildStrip(block, points.data(), 40, 10, true, {128, 112}, 1, &v, &idx));
        // A quad's repair may be undone by the next one's, which moves a vertex they share: the
        // quads that end a run keep theirs.
        for (uint32_t q = 0; q < idx.Count(); q += 6) {
            // Quads of one run share a pair, so the next quad starts 2 vertices later; after a
            // run's closing pair it starts 4 later. Here all points lie inside the block, so a
            // shape is one run and its last quad is the one measured.
            if (q + 6 < idx.Count() && idx[q + 6] == idx[q] + 2)
                continue;
            const float* a = v[idx[q + 3]].position;
            const float* b = v[idx[q + 4]].position;
            const float* c = v[idx[q + 5]].position;
            // The z part of (c - b) x (a - b), the same order of corners the builder uses. Zero or
            // less counts as facing up, with a little room for rounding.
            float z = (c[0] - b[0]) * (a[1] - b[1]) - (c[1] - b[1]) * (a[0] - b[0]);
            EXPECT_LE(z, 1e-3f) << shape << " " << q << (reversed ? " reversed" : "");
        }
    }
}

// Segment 0 turned left is (0, 100) and segment 1 is (-300, 0). Their sum (-300, 100) has length
// 316.2, which gives (-0.949, 0.316).
TEST(ShoreNormal, NeighbouringSegmentsWeighByLength) {
    const std::vector<Vec2> line = {{0, 0}, {100, 0}, {100, 300}};
    const struct {
        bool loop;
        uint32_t index;
        Vec2 normal;
    } cases[] = {
        {false, 0, {-0.9486833f, 0.3162278f}},  // both segments turned left, the long one weighing three times
        {false, 2, {-0.9486833f, 0.3162278f}},
        {true, 0, {0, 1}},  // a short loop: one segment each side, the closing one left out
    };
    for (const auto& c : cases) {
        Vec2 n = ShoreGetNormal(line.data(), 3, c.loop, c.index);
        EXPECT_NEAR(n.x, c.normal.x, 1e-3f) << c.index << c.loop;
        EXPECT_NEAR(n.y, c.normal.y, 1e-3f) << c.index << c.loop;
    }
}

TEST(ShoreWave, FoamRisesBrighteningAndRecedesFading) {
    const struct {
        float phase;
        uint32_t alpha;
        float v;
    } cases[] = {{0, 127, -1}, {0.25f, 127, 0.7071068f * 1.0625f - 1}, {0.5f, 229, 0.0625f},
                 {0.75f, 162, 0.9238795f * 1.0625f - 1}, {0.999f, 0, 0.7071068f * 1.0625f - 1}};
    for (const auto& c : cases) {
        uint32_t alpha;
        float v;
        ShoreWave(c.phase, &alpha, &v);
        EXPECT_EQ(alpha, c.alpha) << c.phase;
        EXPECT_NEAR(v, c.v, 2e-3f) << c.phase;
    }
}

TEST_F(ShoreTest, VisibleBlocksAreCollectedBothLayersEach) {
    MapParams params = ShoreTestParams(30);
    m_shore = ShoreTestImport(params, {ShoreTestLine(params, 0)});
    CTestLogCapture log;
    ShoreUpdate(m_shore, 0.5f, -20, BlockCentre(12, 5));
    // Visibility is state outside the shore, so it has to be set before the models are collected.
    MapVisSetAllVisible();
    TArray<HGrModel> models;
    ShoreCollectModels(m_shore, &models);
    // Row 5 of blocks 7 .. 16, two layers each.
    EXPECT_EQ(models.Count(), 20u);
}

TEST_F(ShoreTest, LightingLitsTheColourByTheUpwardShareOfTheLight) {
    MapParams params = ShoreTestParams(4);
    m_shore = ShoreCreate(params);
    ShoreSetLighting(m_shore, {0, 0.6f, 0.8f}, 0xFF804020, 1.0f, 0xFF101010, 0.5f);
    // blue 0x20: floor((0.8 * 32/255 + 0.5 * 16/255) * 255) = 33
    EXPECT_EQ(m_shore->map.color[0], 33);
    // Green is 0.8 * 64 + 0.5 * 16 = 59.2, floored to 59; red is 0.8 * 128 + 8 = 110.4, floored to
    // 110.
    EXPECT_EQ(m_shore->map.color[1], 59);
    EXPECT_EQ(m_shore->map.color[2], 110);
    // A NaN intensity makes the sum NaN, which has no defined conversion to a byte; the expected
    // result is 0.
    ShoreSetLighting(m_shore, {0, 0, 1}, 0xFFFFFFFF, 2.0f, 0, NAN);
    EXPECT_EQ(m_shore->map.color[0], 0);
}

TEST_F(ShoreTest, MutatedChunksAreRefusedOrBuildAndAnimate) {
    MapParams params = ShoreTestParams(12);
    // One line wanders over several blocks and waves; the other is a still loop of negative
    // height, so the mutations start from both kinds.
    ShoreTestChain open = {0, 10, 0.5f, 0.25f, {{-2000, -100}, {0, 50}, {3000, 3100}, {9000, -4000}}, 0};
    ShoreTestChain loop = {1, -30, 1, 0, {{100, 100}, {900, 100}, {900, 900}}, 1};
    std::vector<std::string> samples = {ShorePayload({open, loop}), ShorePayload({loop})};
    CTestLogCapture log;
    GrTestPutArchiveFile(0x5407E, "not an image");
    TestFuzz(samples, 0x5407E, 300, [this, &params, &log](const uint8_t* data, size_t bytes) {
        // The back end's recordings and the captured lines would grow with every case.
        m_ddi.Take();
        log.Clear();
        CShore* shore = ShoreImport(params, uint32_t(bytes), data, SHORE_TEST_NAMES);
        // A refusal is a valid outcome. An accepted payload has to survive everything below.
        if (!shore)
            return;
        MapVisSetAllVisible();
        // The map spans -18432..18432 in x, so the first position is clamped to its edge. The
        // others move the window on, so blocks are built, scrolled and released.
        for (float x : {-20000.0f, -3000.0f, 0.0f, 5000.0f, 18000.0f}) {
            ShoreUpdate(shore, 0.4f, -5, {x, x / 2, -100});
            TArray<HGrModel> models;
            ShoreCollectModels(shore, &models);
        }
        // Destroyed here and not through m_shore, since one test run makes many shores.
        ShoreDestroy(shore);
    });
}
