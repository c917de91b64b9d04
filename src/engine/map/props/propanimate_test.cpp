// Props with models written by the test model writer: the model made when the prop is first seen,
// its bounding values read once, one full step per frame, the view modes and the pick of props
// not drawn in the last frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/mapvis.h"
#include "engine/map/props/propsint.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_test.h"

namespace {

const uint32_t ANIMATE_MODEL_ID = 0x4402;

// The cylinder supplies the radius 30, top 120 and bottom 5 checked below, and the sequence is
// long so that the short steps of these tests stay inside it.
const char* ANIMATE_MODEL = R"({
 "geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "textures": ["t.tex"],
 "skeleton": {"cylinders": [[0, 30, 120, 5]],
   "sequences": [{"key": 5, "start": 0, "end": 100000}]}})";

class PropAnimateWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        Put(ANIMATE_MODEL_ID, 0, MdlTestWrite(ANIMATE_MODEL));
        MapParams params = {};
        params.rect = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
        m_props = PropsCreate(params);
        MapVisSetAllVisible();
    }
    // The props go first because they hold models; the unused records are destroyed only after the
    // models are shut down.
    void TearDown() override {
        PropsDestroy(m_props);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    // Builds a 48-byte record: eleven floats fill bytes 2 to 45, copied with memcpy as that offset
    // is not aligned for a float, and the flags sit at byte 46. The tenth float, 2.0, is the scale
    // the first test reads back.
    IProps::Prop* Add(float x, float y, uint8_t flags) {
        std::vector<uint8_t> record(48, 0);
        const float fields[] = {x, y, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0f};
        std::memcpy(&record[2], fields, sizeof(fields));
        record[46] = flags;
        std::wstring name = IdName(ANIMATE_MODEL_ID);
        IProps::Prop* prop = PropCreate(m_props, m_props->propArray.Count(), name.c_str(), record.data());
        m_props->propArray.Add(prop);
        return prop;
    }
    // The view comes first, as it settles which props are visible before they are animated, and
    // the output is emptied because the animation appends to it.
    void Frame(float elapsed, uint32_t tick) {
        PropsUpdateView(m_props, {0, 0, -500}, {0, 100, 0}, 20000.0f);
        m_models.SetCount(0);
        PropsAnimate(m_props, 0, elapsed, tick, &m_models, nullptr);
    }
    static CMdlInstance* Of(const IProps::Prop* prop) { return MdlInstanceGet(prop->model); }

    Props* m_props = nullptr;
    TArray<HGrModel> m_models;
};

TEST_F(PropAnimateWorld, AModelIsMadeWhenFirstSeenAndMeasuredOnce) {
    IProps::Prop* prop = Add(100.0f, 100.0f, PROP_FLAG_NO_COLLISION);
    IProps::Prop* always = Add(9000.0f, 9000.0f, PROP_FLAG_ALWAYS_VISIBLE);
    EXPECT_EQ(nullptr, PropsGetModelName(m_props, 0));
    // No radius in the record nor measured yet: filed with 200.
    EXPECT_EQ(nullptr, always->record.tags.Head());
    Frame(0.1f, 1);
    ASSERT_TRUE(prop->model);
    ASSERT_TRUE(always->model);
    EXPECT_STREQ(IdName(ANIMATE_MODEL_ID).c_str(), PropsGetModelName(m_props, 0));
    const PropModelData& data = *prop->modelData;
    // Two props of one model share one PropModelData, so a single measuring serves both.
    EXPECT_EQ(&data, always->modelData);
    EXPECT_EQ(PROP_MODEL_MEASURED, data.flags);
    EXPECT_EQ(30.0f, data.radius);
    EXPECT_EQ(120.0f, data.top);
    EXPECT_EQ(5.0f, data.bottom);
    EXPECT_EQ(2.0f, Of(prop)->m_scale);
    EXPECT_TRUE(std::isinf(Of(always)->m_impostorDistance));
    // Once it has a model, an always-visible prop lies in the partition too.
    EXPECT_TRUE(always->record.tags.Head());
    EXPECT_EQ(prop->grCount + always->grCount, m_models.Count());
    // The returned handle is the caller's to close, and it is compared by the instance behind it.
    HModel model = PropsGetModel(m_props, 1);
    EXPECT_EQ(Of(always), MdlInstanceGet(model));
    HandleClose(model);
}

TEST_F(PropAnimateWorld, ASecondVisitInOneFrameStandsStill) {
    IProps::Prop* prop = Add(100.0f, 100.0f, 0);
    Frame(0.0f, 8);  // makes the model
    int32_t before = Of(prop)->m_primary.time;
    // Tick 9 starts at speed 9 % 7 = 2, so the prop advances by 0.25 * 1.01.
    Frame(0.25f, 9);
    int32_t after = Of(prop)->m_primary.time;
    EXPECT_NE(before, after);
    TArray<HGrModel> reflected;
    // Same tick as the frame before, so the step is 0 whatever the elapsed time says; the next
    // call, with tick 10, moves the time on.
    PropsAnimate(m_props, 1, 0.25f, 9, &reflected, nullptr);
    EXPECT_EQ(after, Of(prop)->m_primary.time);
    PropsAnimate(m_props, 1, 0.25f, 10, &reflected, nullptr);
    EXPECT_NE(after, Of(prop)->m_primary.time);
}

TEST_F(PropAnimateWorld, ViewModesFollowTheFlagsAndModeFiveIsUndone) {
    IProps::Prop* solid = Add(100.0f, 100.0f, 0);
    IProps::Prop* open = Add(200.0f, 100.0f, PROP_FLAG_NO_COLLISION);
    Frame(0.1f, 1);
    PropsCycleVisMode(m_props);  // mode 0: collision layers
    EXPECT_EQ(2u, Of(solid)->m_effectModelType);
    EXPECT_EQ(0u, Of(open)->m_effectModelType);
    // The first cycle gave mode 0, so five more reach 5; the one after that must clear both the
    // draw mode and the effect type.
    for (int i = 0; i < 5; ++i)
        PropsCycleVisMode(m_props);
    EXPECT_EQ(5u, m_props->visMode);
    EXPECT_EQ(2u, Of(solid)->m_drawMode);
    PropsCycleVisMode(m_props);
    EXPECT_EQ(0u, Of(solid)->m_drawMode);
    EXPECT_EQ(0u, Of(solid)->m_effectModelType);
}

TEST_F(PropAnimateWorld, PropsNotDrawnInTheLastFrameAreNotPicked) {
    Add(100.0f, 100.0f, 0);
    Frame(0.1f, 1);
    // Out of every visible cell: the next frame does not draw it.
    const uint32_t* term;
    // The pointers lead into the live visibility table, from the first word up to term, so the
    // words are saved, zeroed for one frame and put back before the checks.
    uint32_t* normal = const_cast<uint32_t*>(MapGetVisLevel(MAP_VIS_NORMAL, 3, &term));
    std::vector<uint32_t> saved(normal, const_cast<uint32_t*>(term));
    std::fill(normal, const_cast<uint32_t*>(term), 0u);
    Frame(0.1f, 2);
    std::copy(saved.begin(), saved.end(), normal);
    EXPECT_EQ(0u, m_props->visibleProps0.Count());
    float distance = 1e6f;
    // The ray runs straight through the prop's position, and a miss must leave the distance as it
    // was.
    EXPECT_FALSE(PropsPickModels(m_props, 0, {100, 100, -1000}, {0, 0, 1}, &distance));
    EXPECT_EQ(1e6f, distance);
}

}  // namespace
