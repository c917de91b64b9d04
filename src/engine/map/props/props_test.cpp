// The Props object without models: the range, the visibility-filtered cell query and the lists it
// fills, colours, view modes, the cylinder test and the fade's timing.
#include "engine/map/props/props.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/mapvis.h"
#include "engine/map/props/propsint.h"

namespace {

// A square of 24576 units, which the partition divides into 16 x 16 cells of 1536. The expected
// margins and cell counts below depend on it.
MapParams PropsTestParams() {
    MapParams params = {};
    params.rect = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
    return params;
}

// A 48-byte bloated record at (x, y, z) with `radius` and `flags`.
std::vector<uint8_t> PropsTestRecord(float x, float y, float z, float radius, uint8_t flags) {
    std::vector<uint8_t> record(48, 0);
    // In record order: position, up, forward, scale, radius. Up is (0, 0, -1) because height grows
    // towards negative z.
    const float fields[] = {x, y, z, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, radius};
    // The 11 floats fill bytes 2 to 45, so the flags follow at 46. Byte 47, the footprint count,
    // stays 0: no footprint points follow the record.
    std::memcpy(&record[2], fields, sizeof(fields));
    record[46] = flags;
    return record;
}

void AddTestProp(Props* props, float x, float y, float radius, uint8_t flags = 0) {
    std::vector<uint8_t> record = PropsTestRecord(x, y, 0.0f, radius, flags);
    // The count before the Add is the slot the new prop will take, so its index and its place in
    // the array agree.
    props->propArray.Add(PropCreate(props, props->propArray.Count(), L"test.mdl", record.data()));
}

// Counts occurrences instead of testing presence, so that a prop listed twice is noticed.
uint32_t Count(const TArray<IProps::Prop*>& list, const IProps::Prop* prop) {
    uint32_t n = 0;
    for (const IProps::Prop* p : list)
        n += p == prop;
    return n;
}

TEST(PropsObject, AnEmptySetAnswersNothing) {
    Props* props = PropsCreate(PropsTestParams());
    EXPECT_EQ(0u, PropsGetCount(props));
    EXPECT_EQ(-1, PropsFindById(props, 0));
    uint32_t layers = 5;
    PropsGetLayerProps(props, &layers);
    EXPECT_EQ(0u, layers);
    // With every cell visible, an empty result can only come from the lack of props.
    MapVisSetAllVisible();
    PropsUpdateView(props, {0, 0, -100}, {0, 100, 0}, 20000.0f);
    TArray<HGrModel> models;
    PropsAnimate(props, 0, 0.1f, 1, &models, nullptr);
    PropsAnimate(props, 1, 0.1f, 1, &models, nullptr);
    EXPECT_EQ(0u, models.Count());
    float distance = 1000.0f;
    // Started at 5 so that the zeros expected below must have been written by the call.
    uint32_t index = 5, layer = 5;
    EXPECT_FALSE(PropsIntersectLine(props, {0, 0, 0}, {1, 0, 0}, &distance, &index, &layer));
    EXPECT_EQ(0u, index);
    EXPECT_EQ(0u, layer);
    PropsDestroy(props);
}

TEST(PropsObject, TheRangeMultiplierIsCapped) {
    // 0 acts as 1, 1.5 stays under the limit, and 2 would give 43008 but is cut to 36864. The
    // scale has to be set before PropsCreate, which reads it.
    for (auto [scale, range] : {std::pair{0.0f, 21504.0f}, {1.0f, 21504.0f}, {2.0f, 36864.0f}, {1.5f, 32256.0f}}) {
        PropsSetRangeScale(scale);
        Props* props = PropsCreate(PropsTestParams());
        EXPECT_EQ(range, props->maxRange);
        PropsDestroy(props);
    }
    // The multiplier outlives the objects, so it is put back for the tests that follow.
    PropsSetRangeScale(1.0f);
}

TEST(PropsObject, VisibleCellsListEachPropOnceAndAlwaysVisibleOnesEveryFrame) {
    Props* props = PropsCreate(PropsTestParams());
    AddTestProp(props, 0.0f, 0.0f, 2000.0f);  // covers several cells
    AddTestProp(props, 100.0f, 100.0f, 0.0f);  // no radius yet: 200
    // Lies in column 13, outside the margin around the eye near column 8, so only its flag can
    // list it.
    AddTestProp(props, 9000.0f, 9000.0f, 10.0f, PROP_FLAG_ALWAYS_VISIBLE);
    AddTestProp(props, -11000.0f, 11000.0f, 10.0f);  // beyond a margin of 3 cells
    IProps::Prop* big = props->propArray[0];
    // The prop must be filed in several cells, or the check that it is listed once would prove
    // nothing.
    EXPECT_GT(big->record.rect.x1 - big->record.rect.x0, 1);
    MapVisSetAllVisible();
    // The second pass shows that the lists are rebuilt each frame and do not add up.
    for (int frame = 0; frame < 2; ++frame) {
        PropsUpdateView(props, {0, 0, -100}, {0, 100, 0}, 4000.0f);
        // 4000 / 1536 is about 2.6, rounded up to 3 cells.
        EXPECT_EQ(3u, props->visMargin);
        for (const TArray<IProps::Prop*>* list : {&props->visibleProps0, &props->visibleProps1}) {
            EXPECT_EQ(1u, Count(*list, big));
            EXPECT_EQ(1u, Count(*list, props->propArray[1]));
            EXPECT_EQ(1u, Count(*list, props->propArray[2]));
            EXPECT_EQ(0u, Count(*list, props->propArray[3]));
        }
    }
    // A view range of 0 is a margin of 0: nothing from the partition.
    PropsUpdateView(props, {0, 0, -100}, {0, 100, 0}, 0.0f);
    // What remains is the prop with PROP_FLAG_ALWAYS_VISIBLE.
    EXPECT_EQ(1u, props->visibleProps0.Count());
    PropsDestroy(props);
}

TEST(PropsObject, TheQuerySpansMarginCellsAroundTheViewpointClampedToTheMap) {
    Props* props = PropsCreate(PropsTestParams());  // 16 x 16 cells of 1536 units
    // One prop at the centre of every cell.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            AddTestProp(props, -12288.0f + 768.0f + 1536.0f * column, 12288.0f - 768.0f - 1536.0f * row, 1.0f);
    MapVisSetAllVisible();
    struct Case {
        Vec3 eye;
        uint32_t margin;
        uint32_t cells;
    };
    // On the upper x and y edges the point is pulled 1 unit inside, into cell (15, 0): margin 1
    // then spans columns 14 and 15. Cells past the grid are clipped.
    const Case cases[] = {{{0, 0, 0}, 2, 16}, {{12288, 12288, 0}, 2, 6}, {{12288, 12288, 0}, 1, 2},
                          {{1e9f, -1e9f, 0}, 1, 2}, {{-12288, 12288, 0}, 3, 9}, {{100, 100, 0}, 0, 0}};
    // A margin m around cell c spans c - m to c + m - 1. In the centre, margin 2 gives columns 6
    // to 9 and as many rows, 16 cells. In cell (15, 0) it gives columns 13 to 15 and rows 0 and 1,
    // 6 cells. Margin 0 is an empty span.
    for (const Case& c : cases) {
        PartitionQueryPoint(&props->partition, c.margin, props->visLevel, c.eye,
                            MapGetVisLevel(MAP_VIS_NORMAL, 3, nullptr), MapGetVisLevel(MAP_VIS_REFLECT, 3, nullptr));
        EXPECT_EQ(c.cells, props->partition.m_results.Count()) << c.eye.x << " " << c.margin;
    }
    PartitionQueryPoint(&props->partition, 1, props->visLevel, {12288, 12288, 0},
                        MapGetVisLevel(MAP_VIS_NORMAL, 3, nullptr), MapGetVisLevel(MAP_VIS_REFLECT, 3, nullptr));
    ASSERT_EQ(2u, props->partition.m_results.Count());
    // Cells are stored row by row from the upper y edge, so index 14 is column 14 of row 0.
    EXPECT_EQ(&props->partition.m_cells[14], props->partition.m_results[0]);
    // Both visibility sets are full, so the cell carries the flag of each: 3.
    EXPECT_EQ(3u, props->partition.m_results[1]->visFlags);
    PropsDestroy(props);
}

TEST(PropsObject, CellsOnlyInTheReflectionListPropsOnlyThere) {
    Props* props = PropsCreate(PropsTestParams());
    AddTestProp(props, 100.0f, 100.0f, 10.0f);
    MapVisSetAllVisible();
    const uint32_t* term;
    // `normal` and `term` bound the words of this level. Clearing them in place hides every cell
    // from direct view while the reflection set stays full.
    uint32_t* normal = const_cast<uint32_t*>(MapGetVisLevel(MAP_VIS_NORMAL, 3, &term));
    std::vector<uint32_t> saved(normal, const_cast<uint32_t*>(term));
    std::fill(normal, const_cast<uint32_t*>(term), 0u);
    PropsUpdateView(props, {0, 0, -100}, {0, 100, 0}, 4000.0f);
    EXPECT_EQ(0u, props->visibleProps0.Count());
    EXPECT_EQ(1u, props->visibleProps1.Count());
    // The visibility sets are shared state and outlive this Props object, so the saved words are
    // put back.
    std::copy(saved.begin(), saved.end(), normal);
    PropsDestroy(props);
}

TEST(PropsObject, ColoursAreSharedByValueAndZerosAreAColour) {
    Props* props = PropsCreate(PropsTestParams());
    AddTestProp(props, 0, 0, 1);
    AddTestProp(props, 10, 10, 1);
    PropsSetColor(props, 0, 1, 2, 3, 4, 5);
    PropsSetColor(props, 1, 1, 2, 3, 4, 5);
    // The reserved entry 0 and the one colour both props share.
    EXPECT_EQ(2u, props->colors.Count());
    EXPECT_EQ(1, props->propArray[1]->colorIndex);
    // Entry 0 (no colour) is never matched: five zeros are a colour of their own.
    PropsSetColor(props, 0, 0, 0, 0, 0, 0);
    PropsSetColor(props, 1, 0, 0, 0, 0, 0);
    // The first colour keeps entry 1 although no prop uses it any longer, so the zeros take entry
    // 2.
    EXPECT_EQ(3u, props->colors.Count());
    EXPECT_EQ(2, props->propArray[1]->colorIndex);
    PropsSetTextureHandler(props, 0, 17, nullptr);
    PropsSetTextureHandler(props, 1, 17, nullptr);
    // The null callback does not matter here: the second call finds key 17 and shares its entry.
    EXPECT_EQ(2u, props->textureHandlers.Count());
    EXPECT_EQ(1, props->propArray[1]->textureHandlerIndex);
    PropsSetTextureHandler(props, 1, 0, nullptr);
    EXPECT_EQ(0, props->propArray[1]->textureHandlerIndex);
    PropsDestroy(props);
}

TEST(PropsObject, SevenViewModeStepsComeBackToTheNormalView) {
    Props* props = PropsCreate(PropsTestParams());
    std::vector<uint32_t> modes;
    for (int i = 0; i < 7; ++i) {
        PropsCycleVisMode(props);
        modes.push_back(props->visMode);
    }
    // The object starts in the normal view, 6, so the first step wraps to 0 and the seventh
    // returns to 6.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}), modes);
    PropsDestroy(props);
}

TEST(PropsObject, TheCylinderTestUsesTheScaledBoundingCylinder) {
    Props* props = PropsCreate(PropsTestParams());
    AddTestProp(props, 0, 0, 1);
    // The bounds are written by hand because no model is loaded to supply them.
    PropModelData* data = props->propArray[0]->modelData;
    data->radius = 10.0f;
    data->top = 100.0f;  // z from -100 (top) to 0
    data->bottom = 0.0f;
    struct Case {
        Vec3 start, direction;
        float distance;
        bool mayHit;
    };
    const Case cases[] = {
        {{-50, 0, -50}, {1, 0, 0}, 100.0f, true},     // through the middle
        {{-50, 30, -50}, {1, 0, 0}, 100.0f, false},   // passes beside
        {{-50, 0, -150}, {1, 0, 0}, 100.0f, false},   // above the top
        {{-50, 0, 50}, {1, 0, 0}, 100.0f, false},     // below the bottom
        {{-50, 0, -50}, {1, 0, 0}, 0.05f, false},     // too short
        {{-50, 0, -50}, {1, 0, 0}, 30.0f, false},     // ends before the circle
        {{-20, 0, -130}, {0.6f, 0, 0.8f}, 100.0f, true},  // comes down into it
        {{-20, 0, -200}, {0.6f, 0, 0.8f}, 300.0f, false},  // still above when past it
    };
    // The seventh case enters the circle at t = 1/6 with z near -117, above the top at -100, but
    // leaves at t = 1/2 with z -90, so it may hit. The eighth is still at z -160 when it leaves.
    // The sixth ends at x -20, short of the edge at -10.
    for (const Case& c : cases)
        EXPECT_EQ(c.mayHit, PropsTestCylinder(props, 0, c.start, c.direction, c.distance)) << c.start.x << c.start.y;
    PropsDestroy(props);
}

TEST(PropsFade, HoldsThenFadesThenReturns) {
    float opacity = 1.0f, delay = 1.5f;
    // 1/16 s is exact in binary, so the delays add up without rounding and the frame counts can be
    // compared exactly.
    const float frame = 0.0625f;
    int frames = 0;
    // The bound of 1000 frames lets a fade that never moves fail the test instead of hanging it.
    while (opacity == 1.0f && frames < 1000) {
        PropFadeStep(true, frame, &opacity, &delay);
        // 1.5 / 0.0625 is 24 frames of holding; the 25th is the first to lower the opacity.
        ++frames;
    }
    // 1.5 s of holding, then the first fading frame.
    EXPECT_EQ(25, frames);
    // Starts at 1 because the frame that ended the first loop has already faded once.
    frames = 1;
    while (opacity > 0.2f && frames < 1000) {
        PropFadeStep(true, frame, &opacity, &delay);
        ++frames;
    }
    // Each frame takes off 0.125: six leave 0.25, and the seventh is stopped at 0.2.
    EXPECT_EQ(7, frames);  // 0.4 s at 2 per second
    EXPECT_EQ(0.2f, opacity);
    frames = 0;
    while (opacity < 1.0f && frames < 1000) {
        PropFadeStep(false, frame, &opacity, &delay);
        ++frames;
    }
    // 0.5 / 0.0625 is 8 frames, then steps of 0.25 need 4 frames to cover 0.8.
    EXPECT_EQ(8 + 4, frames);  // 0.5 s of delay, then 0.8 at 4 per second
    // The full hold time is back, ready for the next time the prop hides the target.
    EXPECT_EQ(1.5f, delay);
}

}  // namespace
