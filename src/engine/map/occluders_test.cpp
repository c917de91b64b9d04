// The occluders: the chunk reader, the ball tree and what a camera collects.
#include "engine/map/occluders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/mapquery.h"
#include "engine/map/maptest_test.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// `n` goes into the payload as the corner count, so a quad with any other number than 4 makes a
// record the reader must refuse.
struct OccluderTestQuad {
    uint8_t n;
    uint32_t id;
    Vec3 centre;
};

// Lays out the signature, the version, a zero byte and the 16-bit quad count, 11 bytes in all,
// then each quad's corner count, id and corners, and last the end tag 255.
std::string OccluderTestPayload(const std::vector<OccluderTestQuad>& quads, uint32_t version = 1) {
    std::string out;
    TestAppend(&out, uint32_t(0x46554342));
    TestAppend(&out, version);
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint16_t(quads.size()));
    for (const OccluderTestQuad& q : quads) {
        TestAppend(&out, q.n);
        TestAppend(&out, q.id);
        for (uint32_t i = 0; i < q.n; ++i) {
            // Corners around the centre, whose mean is the centre.
            const float dx = (i == 0 || i == 3) ? -10.0f : 10.0f;
            TestAppend(&out, q.centre.x + dx);
            TestAppend(&out, q.centre.y);
            TestAppend(&out, q.centre.z + (i < 2 ? -10.0f : 10.0f));
        }
    }
    TestAppend(&out, uint8_t(255));
    return out;
}

OccluderSet* OccluderTestLoad(const std::string& payload) {
    return OccludersImport(uint32_t(payload.size()), payload.data(), nullptr);
}

}  // namespace

TEST(Occluders, NearOccludersAreCollectedWithTheirCorners) {
    // Seen from the origin the centres are 20000, 20001 and 300 away, so the first and third are
    // collected and the second is not. The first corner lies at x 20000 - 10 = 19990, and
    // points[4] already belongs to the third quad.
    OccluderSet* set = OccluderTestLoad(
        OccluderTestPayload({{4, 7, {20000, 0, 0}}, {4, 8, {20001, 0, 0}}, {4, 9, {0, -300, 0}}}));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->occluders.Count(), 3u);
    EXPECT_EQ(set->occluders[1]->id, 8u);
    TArray<Vec3> points;
    EXPECT_EQ(OccludersCollectPlanes(set, {0, 0, 0}, &points), 2u);  // exactly 20000 away counts
    ASSERT_EQ(points.Count(), 8u);
    EXPECT_FLOAT_EQ(points[0].x, 19990.0f);
    EXPECT_FLOAT_EQ(points[4].y, -300.0f);
    // The third went below the nearer first one.
    EXPECT_EQ(set->root.children[0]->slots[0], set->occluders[2]);
    EXPECT_FLOAT_EQ(set->root.radii[0], std::sqrt(20000.0f * 20000.0f + 300.0f * 300.0f));
    OccludersDestroy(set);

    set = OccludersCreate();
    // OccludersCollectPlanes appends, so the first set's points are dropped before the empty set
    // is asked.
    points.SetCount(0);
    EXPECT_EQ(OccludersCollectPlanes(set, {0, 0, 0}, &points), 0u);
    EXPECT_EQ(points.Count(), 0u);
    OccludersDestroy(set);
}

TEST(Occluders, TiesGoToTheSecondSide) {
    OccluderSet* set = OccludersCreate();
    const Vec3 a[4] = {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    const Vec3 b[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const Vec3 c[4] = {};
    OccludersAdd(set, a, 4, 1);
    OccludersAdd(set, b, 4, 2);
    // This centre is 1 away from both earlier ones, which hold the root's two slots. The tie sends
    // it below slot 1, so children[0] stays null.
    OccludersAdd(set, c, 4, 3);
    TArray<Vec3> points;
    EXPECT_EQ(OccludersCollectPlanes(set, {0, 0, 0}, &points), 3u);
    EXPECT_EQ(set->root.children[0], nullptr);
    ASSERT_NE(set->root.children[1], nullptr);
    EXPECT_EQ(set->root.children[1]->slots[0]->id, 3u);
    OccludersDestroy(set);
}

TEST(Occluders, PayloadsThatAreShortOfAnotherVersionOrNotQuadsAreRefused) {
    // One quad makes 65 bytes: 11 of header, 5 for corner count and id, 48 of corners and the end
    // tag. Cut to 20 bytes it ends 4 bytes into the first corner, cut to 7 inside the version.
    const std::string good = OccluderTestPayload({{4, 1, {0, 0, 0}}});
    struct {
        const char* what;
        std::string payload;
    } const cases[] = {
        {"version 2", OccluderTestPayload({{4, 1, {0, 0, 0}}}, 2)},
        {"three corners", OccluderTestPayload({{3, 1, {0, 0, 0}}})},
        {"five corners", OccluderTestPayload({{5, 1, {0, 0, 0}}})},
        {"no end tag", good.substr(0, good.size() - 1)},
        {"cut in the points", good.substr(0, 20)},
        {"no header", good.substr(0, 7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OccluderTestLoad(c.payload), nullptr) << c.what;
    OccluderSet* set = OccluderTestLoad(good);
    EXPECT_NE(set, nullptr);
    OccludersDestroy(set);
}

TEST(OccludersFuzz, MutatedChunksAreRefusedOrCollected) {
    std::vector<OccluderTestQuad> quads;
    // The centres run from x 0 to 56000 in three rows of y, so each camera below reaches only some
    // of them. The one at x 0, y 9000 has the first three in range, and the fourth, at x 21000, is
    // too far.
    for (uint32_t i = 0; i < 9; ++i)
        quads.push_back({4, i, {float(i) * 7000.0f, float(i % 3) * 9000.0f, 0}});
    TestFuzz({OccluderTestPayload(quads)}, 0x0CC, 100, [](const uint8_t* data, size_t bytes) {
        OccluderSet* set = OccludersImport(uint32_t(bytes), data, nullptr);
        if (!set)
            return;
        TArray<Vec3> points;
        for (float x : {0.0f, 30000.0f, 60000.0f}) {
            points.SetCount(0);
            const uint32_t count = OccludersCollectPlanes(set, {x, 9000.0f, 0}, &points);
            ASSERT_EQ(points.Count(), count * OCCLUDER_POINTS);
        }
        OccludersDestroy(set);
    });
}

TEST(OccludersDebug, OnlyDevelopmentBuildsShowTheOutlines) {
    CTestLogCapture log;
    MapToggleOccluderDebug();
    EXPECT_TRUE(log.Has(L"Occlusion plane rendering is only enabled for Dev. build versions."));
}
