// Performance counters over their periods, and performance graphs as the back end sees them.
#include "engine/gr/grperf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"

namespace {

uint32_t Get(uint32_t counter, uint32_t period) {
    return GrPerfGetCounter(counter, period);
}

}  // namespace

// Each step ends a frame at a chosen clock time, so the expected figures follow from which
// snapshot heads the last second. Amounts are added before the end of frame that takes them into
// its snapshot.
TEST(GrPerf, PeriodsFollowTheSnapshotsOfTheLastSecond) {
    CGrTestClock clock;
    // A stall of more than a second leaves the snapshot before it as the head.
    clock.Advance(5000);
    IGrPerfEndFrame();
    clock.Advance(2000);
    IGrPerfAdd(GR_COUNTER_TRIANGLES, 30);
    // The snapshot before this one is 2000 ms old and so becomes the head. The last second, the
    // last frame and the average then all cover the same single frame and give 30.
    IGrPerfEndFrame();
    EXPECT_EQ(30u, Get(GR_COUNTER_TRIANGLES, GR_PERIOD_LAST_FRAME));
    EXPECT_EQ(30u, Get(GR_COUNTER_TRIANGLES, GR_PERIOD_LAST_SECOND));
    EXPECT_EQ(30u, Get(GR_COUNTER_TRIANGLES, GR_PERIOD_FRAME_AVERAGE));  // over one frame
    EXPECT_EQ(1u, Get(GR_COUNTER_FRAMES, GR_PERIOD_LAST_FRAME));
    EXPECT_EQ(0u, Get(GR_COUNTER_TRIANGLES, GR_PERIOD_CURRENT_FRAME));
    IGrPerfAdd(GR_COUNTER_TRIANGLES, 5);
    EXPECT_EQ(5u, Get(GR_COUNTER_TRIANGLES, GR_PERIOD_CURRENT_FRAME));
    // The 5 triangles just added are not in this total, which reaches only up to the last end of
    // frame. The check of total + 5 after the loop relies on that.
    uint32_t total = Get(GR_COUNTER_TRIANGLES, GR_PERIOD_TOTAL);

    // Steady 16 ms frames: the list keeps the frames of the last second and the one before it.
    for (int i = 0; i < 100; ++i) {
        // 62 frames of 16 ms make 992 ms, still short of a second, and 63 make 1008 ms, so the
        // head lies 63 snapshots back and the vertices come to 189.
        clock.Advance(16);
        IGrPerfAdd(GR_COUNTER_VERTICES, 3);
        IGrPerfEndFrame();
    }
    // The head is the newest snapshot 1000 ms old or older: 63 frames of 16 ms back.
    EXPECT_EQ(63u, Get(GR_COUNTER_FRAMES, GR_PERIOD_LAST_SECOND));
    EXPECT_EQ(3u * 63, Get(GR_COUNTER_VERTICES, GR_PERIOD_LAST_SECOND));
    EXPECT_EQ(3u, Get(GR_COUNTER_VERTICES, GR_PERIOD_FRAME_AVERAGE));
    EXPECT_EQ(3u, Get(GR_COUNTER_VERTICES, GR_PERIOD_LAST_FRAME));
    EXPECT_EQ(total + 5, Get(GR_COUNTER_TRIANGLES, GR_PERIOD_TOTAL));

    // The average rounds to the nearest: 7 over 2 frames is 4.
    clock.Advance(2000);
    IGrPerfEndFrame();
    clock.Advance(10);
    IGrPerfAdd(GR_COUNTER_PARTS, 7);
    // The snapshot taken 10 ms ago is too young to be the head, so the one before the 2000 ms gap
    // stays. That leaves two frames, and 7 / 2 = 3.5 rounds up to 4.
    IGrPerfEndFrame();
    EXPECT_EQ(2u, Get(GR_COUNTER_FRAMES, GR_PERIOD_LAST_SECOND));
    EXPECT_EQ(4u, Get(GR_COUNTER_PARTS, GR_PERIOD_FRAME_AVERAGE));
}

// With the clock stopped no later snapshot reaches an age of 1000 ms, so age alone would never
// drop one. A limit on the number of snapshots has to do it, and the last second then spans 1024
// frames however many more are ended.
TEST(GrPerf, AClockThatStandsStillKeepsABoundedLastSecond) {
    CGrTestClock clock;
    clock.Advance(2000);
    IGrPerfEndFrame();
    for (int i = 0; i < 5000; ++i)
        IGrPerfEndFrame();
    EXPECT_EQ(1024u, Get(GR_COUNTER_FRAMES, GR_PERIOD_LAST_SECOND));
    // The average of the frame counter divides the frames by themselves, so it stays 1 even when
    // the list is cut at its limit.
    EXPECT_EQ(1u, Get(GR_COUNTER_FRAMES, GR_PERIOD_FRAME_AVERAGE));
}

TEST(GrPerf, GraphsDescribeThemselvesAndQueueTheirValues) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    const wchar_t* const series[] = {L"a", L"b"};
    const uint32_t colors[] = {1, 2};
    const uint32_t range[2] = {3, 4};
    std::vector<std::wstring> names;
    std::vector<const wchar_t*> toggles;
    for (int i = 0; i < 32; ++i) {
        names.push_back(L"t" + std::to_wstring(i));
        toggles.push_back(names.back().c_str());
    }
    HGrPerfGraph graph = GrPerfGraphCreate(L"Graph", 2, series, colors, range, 32, toggles.data());
    ASSERT_NE(nullptr, graph);
    // The back end's callbacks know a graph by its id, not by its handle, so the id is taken while
    // the handle is still open.
    uint32_t id = IGrIdFromHandle(graph, GR_PERF_GRAPH_KEY, DDI_TYPE_PERF_GRAPH)->GetId();

    const wchar_t* title = nullptr;
    uint32_t seriesCount = 0;
    const wchar_t* const* seriesNames = nullptr;
    const uint32_t* seriesColors = nullptr;
    uint32_t outRange[2] = {};
    uint32_t toggleCount = 0;
    const wchar_t* const* toggleNames = nullptr;
    uint32_t toggleState = 0;
    DdiPerfGraphGet(id, &title, &seriesCount, &seriesNames, &seriesColors, outRange, &toggleCount, &toggleNames,
                    &toggleState);
    EXPECT_STREQ(L"Graph", title);
    ASSERT_EQ(2u, seriesCount);
    EXPECT_STREQ(L"b", seriesNames[1]);
    EXPECT_EQ(2u, seriesColors[1]);
    EXPECT_EQ(4u, outRange[1]);
    ASSERT_EQ(32u, toggleCount);
    EXPECT_STREQ(L"t31", toggleNames[31]);
    // A new graph starts with every toggle bit set. Storing 5 below leaves only toggles 0 and 2
    // on.
    EXPECT_EQ(0xFFFFFFFFu, toggleState);
    DdiPerfGraphSetToggles(id, 5);
    DdiPerfGraphGet(id, &title, &seriesCount, &seriesNames, &seriesColors, outRange, &toggleCount, &toggleNames,
                    &toggleState);
    EXPECT_EQ(5u, toggleState);

    const float values[2] = {1.5f, 2.5f};
    GrPerfGraphUpdate(graph, values);
    // Queue 2 carries state and drawing. The peek answers 32-bit words, so the command's size is
    // divided by 4, and equality also shows that nothing else was queued there.
    std::vector<uint32_t> queued = GrTestPeekQueue(device, 2);
    ASSERT_EQ(sizeof(DdiCmdPerfHud) / 4, queued.size());
    const DdiCmdPerfHud* cmd = reinterpret_cast<const DdiCmdPerfHud*>(queued.data());
    EXPECT_EQ(DDI_CMD_PERF_HUD, cmd->hdr.type);
    EXPECT_EQ(id, cmd->graphId);
    EXPECT_EQ(2.5f, cmd->values[1]);

    HandleClose(graph);
    // Both counts start at a wrong value, so the zeros below can only come from the callback
    // writing them for an id whose graph is gone.
    seriesCount = toggleCount = 9;
    DdiPerfGraphGet(id, &title, &seriesCount, &seriesNames, &seriesColors, outRange, &toggleCount, &toggleNames,
                    &toggleState);
    EXPECT_EQ(0u, seriesCount);
    EXPECT_EQ(0u, toggleCount);
    HandleClose(device);
}

TEST(GrPerfDeathTest, BadArgumentsAssert) {
    // GR_COUNTERS and GR_PERIODS are the first values out of range, so these two calls test the
    // exact limits.
    EXPECT_ASSERTION(GrPerfGetCounter(GR_COUNTERS, 0), "counter < GR_COUNTERS");
    EXPECT_ASSERTION(GrPerfGetCounter(0, GR_PERIODS), "period < GR_PERIODS");
    // The back end's callback takes a narrower set of counters than IGrPerfAdd: one that belongs
    // to the core's modules, such as the font pages, is refused.
    EXPECT_ASSERTION(DdiPerfAddCounter(GR_COUNTER_FONT_PAGES, 1), "(counter == GR_COUNTER_DRAW_CALLS)");
    const wchar_t* const series[] = {L"a"};
    const uint32_t colors[] = {1};
    // One toggle more than the 32 bits of the toggle state can hold.
    std::vector<const wchar_t*> toggles(33, L"t");
    EXPECT_ASSERTION(GrPerfGraphCreate(L"g", 1, series, colors, nullptr, 33, toggles.data()),
                     "toggleCount <= 32");
    EXPECT_ASSERTION(GrPerfGraphCreate(L"g", 0, series, colors, nullptr, 0, nullptr), "seriesCount");
    // No default device: the update looks up device id -1.
    HGrPerfGraph graph = GrPerfGraphCreate(L"g", 1, series, colors, nullptr, 0, nullptr);
    const float value = 1;
    EXPECT_ASSERTION(GrPerfGraphUpdate(graph, &value), "index < m_refArray.Count()");
    HandleClose(graph);
}
