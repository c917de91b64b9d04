// Mannequins: dressed where they were last placed, drawn only near the camera, cleared without
// losing their place; and party flags, one marker each, none while the views are suspended.
#include "client/agentview/avmannequin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/agentview/avflag.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "engine/map/map.h"
#include "testkit/logcapture.h"

namespace {

class AvMannequinTest : public AvTest {
protected:
    void TearDown() override {
        MannequinShutdown();
        AvTest::TearDown();
    }
    static void Dress(uint32_t slot) {
        const uint32_t none[1] = {};
        AvMannequinSet(slot, 0, 0, none, none, none);
    }
    static void Place(uint32_t slot, float x, float y) {
        const float position[3] = {x, y, 0};
        // Not of unit length, as the model wants it.
        const float facing[2] = {0, 3};
        AvMannequinPlace(slot, position, facing);
    }
    static uint32_t Drawn(const Vec3& eye) {
        AvSetCamera(eye, {eye.x + 1, eye.y, eye.z});
        TArray<HGrModel> models;
        MannequinRender(&models);
        for (HGrModel model : models)
            HandleClose(model);
        return models.Count();
    }
};

}  // namespace

TEST_F(AvMannequinTest, AMannequinIsDressedWhereItWasLastPlacedAndDrawnOnlyNearTheCamera) {
    Dress(3);
    uint32_t one = Drawn({100, 0, 0});
    EXPECT_LT(0u, one);
    EXPECT_EQ(one, Drawn({4999, 0, 0}));
    EXPECT_EQ(0u, Drawn({5000, 0, 0}));
    // The distance counts from the new place at once; the next dressing stands there.
    Place(3, 20000, 0);
    EXPECT_EQ(0u, Drawn({100, 0, 0}));
    // The model gets the facing as a unit direction, which it asks for.
    CTestLogCapture log;
    Dress(3);
    for (const std::wstring& line : log.Lines())
        EXPECT_EQ(std::wstring::npos, line.find(L"ModelSetPosition")) << "the model was placed facing no unit direction";
    EXPECT_EQ(one, Drawn({20000, 100, 0}));
    Dress(5);
    EXPECT_EQ(2 * one, Drawn({100, 100, 0}) + Drawn({20000, 100, 0}));
}

TEST_F(AvMannequinTest, ClearingTakesTheModelAndKeepsThePlaceAndUnknownSlotsAreIgnored) {
    AvMannequinClear(9);
    AvMannequinClear(200);
    Place(2, 8000, 0);
    Dress(2);
    uint32_t one = Drawn({8000, 0, 0});
    EXPECT_LT(0u, one);
    AvMannequinClear(2);
    EXPECT_EQ(0u, Drawn({8000, 0, 0}));
    Dress(2);
    EXPECT_EQ(one, Drawn({8000, 0, 0}));
    CTestLogCapture log;
    Dress(AV_MANNEQUIN_SLOTS);
    Place(AV_MANNEQUIN_SLOTS, 0, 0);
    const float nowhere[3] = {0, NAN, 0};
    const float facing[2] = {1, 0};
    AvMannequinPlace(2, nowhere, facing);
    const float somewhere[3] = {0, 0, 0};
    const float nothing[2] = {0, 0};
    AvMannequinPlace(2, somewhere, nothing);
    EXPECT_EQ(4u, log.Lines().size());
    EXPECT_EQ(one, Drawn({8000, 0, 0}));
}

TEST_F(AvMannequinTest, EachFlagKeepsOneMarkerAndNoneShowsWhileTheViewsAreSuspended) {
    const AgentPoint point = {{50, 50}, 0, 0};
    AvFlagSet(3, point);
    AvFlagSet(3, point);
    AvFlagSet(0, point);
    EXPECT_EQ(2u, GhostTestCount());
    AvFlagClear(3);
    AvFlagClear(3);
    AvFlagClear(AV_FLAGS);
    EXPECT_EQ(1u, GhostTestCount());
    CTestLogCapture log;
    AvFlagSet(AV_FLAGS, point);
    AvFlagSet(0, {{NAN, 50}, 0, 0});
    EXPECT_EQ(2u, log.Lines().size());
    EXPECT_EQ(1u, GhostTestCount());
    ManagerSuspend();
    AvFlagSet(0, point);
    EXPECT_EQ(0u, GhostTestCount());
    ManagerResume();
    AvFlagSet(7, point);
    EXPECT_EQ(1u, GhostTestCount());
}

// A flag's ghost that ends of itself frees its slot alone: clearing the flag afterwards releases
// nothing, not the ghost that took its place in the ghost module.
TEST_F(AvMannequinTest, AFlagsGhostThatEndsLeavesOnlyItsSlot) {
    const AgentPoint point = {{50, 50}, 0, 0};
    AvFlagSet(3, point);
    AvFlagSet(5, point);
    Ghost* ended = AvFlagTestGhost(3);
    ASSERT_TRUE(ended);
    GhostDestroyLater(ended, 0.5f);
    TriggerUpdate(1.0f);
    EXPECT_EQ(AvFlagTestGhost(3), nullptr);
    EXPECT_TRUE(AvFlagTestGhost(5));
    AvFlagSet(1, point);
    const uint32_t alive = GhostTestCount();
    AvFlagClear(3);
    EXPECT_EQ(GhostTestCount(), alive);
    EXPECT_TRUE(AvFlagTestGhost(1));
}

TEST_F(AvMannequinTest, AFlagSetWithoutACurrentMapIsLoggedAndLeavesTheFlagsAsTheyWere) {
    const AgentPoint point = {{50, 50}, 0, 0};
    AvFlagSet(2, point);
    MapDestroy();
    CTestLogCapture log;
    AvFlagSet(2, point);
    AvFlagSet(4, point);
    EXPECT_EQ(2u, log.Lines().size());
    EXPECT_EQ(1u, GhostTestCount());
}
