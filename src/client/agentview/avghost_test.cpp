// Ghosts of a model written by the test model writer: a lifetime of 0 lasts the sequence, an
// endless one lasts until released, a following ghost stands on its agent (at its body's middle
// when asked), and a water ghost is found by its agent until it is set to end.
#include "client/agentview/avghost.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "engine/model/mdltest_test.h"

namespace {

const uint32_t GHOST_TEST_MODEL_ID = 0x5A71;
const uint32_t GHOST_TEST_KEY = 7;

class GhostTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        // A half-second sequence of the key.
        static const std::string model =
            MdlTestWrite(R"({"skeleton": {"sequences": [{"key": 7, "start": 0, "end": 50000}]}})");
        HFile file = FileOpenArchiveId(nullptr, GHOST_TEST_MODEL_ID, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, model.data(), uint32_t(model.size())));
        HandleClose(file);
        FileMakeIdName(GHOST_TEST_MODEL_ID, m_name);
    }
    Ghost* Make(float lifetime, const Vec3& at = {50, 50, 0}, uint32_t flags = 0) {
        // Whether the file counts as loaded is the preloads' business: create it regardless.
        return GhostCreateFromFile(m_name, GHOST_TEST_KEY, lifetime, at, flags | GHOST_FLAG_NO_PRELOAD);
    }
    static void Frame() {
        TArray<HGrModel> models;
        GhostUpdateAll(0.01f, &models);
    }
    wchar_t m_name[FILE_ID_NAME_CHARS] = {};
};

}  // namespace

TEST_F(GhostTest, ALifetimeOfZeroLastsTheSequenceAndAnEndlessOneUntilReleased) {
    ASSERT_NE(nullptr, Make(0));
    Ghost* endless = Make(std::numeric_limits<float>::infinity());
    ASSERT_NE(nullptr, endless);
    EXPECT_EQ(2u, GhostTestCount());
    TriggerUpdate(0.49f);
    EXPECT_EQ(2u, GhostTestCount());
    TriggerUpdate(0.02f);
    EXPECT_EQ(1u, GhostTestCount());
    TriggerUpdate(1000.0f);
    Frame();
    EXPECT_EQ(1u, GhostTestCount());
    GhostRelease(endless);
    EXPECT_EQ(0u, GhostTestCount());
    Frame();
    // A lifetime that is not a number lasts until released too.
    Ghost* odd = Make(std::numeric_limits<float>::quiet_NaN());
    ASSERT_NE(nullptr, odd);
    TriggerUpdate(1000.0f);
    EXPECT_EQ(1u, GhostTestCount());
    GhostRelease(odd);
}

TEST_F(GhostTest, FollowingGhostsStandOnTheirAgentAndWaterGhostsAreFoundByIt) {
    AvTestView* view = AddView(40, 250, 60);
    Ghost* ghost = Make(std::numeric_limits<float>::infinity());
    Ghost* middle = Make(std::numeric_limits<float>::infinity(), {0, 0, 0}, GHOST_FLAG_CENTER_ON_BODY);
    GhostAttach(ghost, 40);
    GhostAttach(middle, 40);
    Frame();
    Vec3 at = GhostTestPosition(ghost);
    EXPECT_EQ(view->m_position.x, at.x);
    EXPECT_EQ(view->m_position.y, at.y);
    EXPECT_EQ(view->m_position.z, at.z);
    EXPECT_EQ(view->m_position.z - view->BodyHeight() / 2, GhostTestPosition(middle).z);
    Ghost* water = Make(std::numeric_limits<float>::infinity(), {0, 0, 0}, GHOST_FLAG_WATER_EFFECT);
    EXPECT_EQ(nullptr, GhostFindWater(40));
    GhostAttach(water, 40);
    EXPECT_EQ(water, GhostFindWater(40));
    GhostDestroyLater(water, 1.0f);
    EXPECT_EQ(nullptr, GhostFindWater(40));
    EXPECT_EQ(3u, GhostTestCount());
    TriggerUpdate(1.0f);
    EXPECT_EQ(2u, GhostTestCount());
}
