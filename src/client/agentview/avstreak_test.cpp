// Streaks on a model written by the test model writer whose two streak points stand 10 units
// apart: segments at the class's rate, several per long frame, up to the class count; fading at
// the class's rate with faded slots reused; the end once all have faded; and the refusals.
#include "client/agentview/avstreak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avview_test.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t STREAK_TEST_MODEL_ID = 0x5AA1;
const uint32_t STREAK_TEST_BARE_ID = 0x5AA2;

class AvStreakTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        // A triangle of geometry makes the models ones that build.
        const std::string geometry = R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
              "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0,
              "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]}, "textures": ["t.tex"],)";
        static const std::string model = MdlTestWrite(geometry + R"( "skeleton": {"actionPoints":
            [[1568802404, 0, 0, 0, 0, 0], [1568802404, 10, 0, 0, 0, 0]], "sequences": [{"key": 1}]}})");
        static const std::string bare = MdlTestWrite(geometry + R"( "skeleton": {"actionPoints":
            [[1568802404, 0, 0, 0, 0, 0]], "sequences": [{"key": 1}]}})");
        m_model = Put(STREAK_TEST_MODEL_ID, model);
        m_bare = Put(STREAK_TEST_BARE_ID, bare);
    }
    void TearDown() override {
        StreakShutdown();
        HandleCloseSafe(m_model);
        HandleCloseSafe(m_bare);
        AvTest::TearDown();
    }
    static HModel Put(uint32_t id, const std::string& data) {
        HFile file = FileOpenArchiveId(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        EXPECT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, data.data(), uint32_t(data.size())));
        HandleClose(file);
        wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
        FileMakeIdName(id, name);
        const float origin[3] = {100, 100, 0};
        HModel model = ModelCreate(name, origin, 0, nullptr);
        // Action points are read from a built model.
        ModelAnimate(model, 0, nullptr, 0);
        return model;
    }
    static void Frame(float seconds) {
        TArray<HGrModel> models;
        StreakUpdateAll(seconds, &models);
    }
    HModel m_model = nullptr;
    HModel m_bare = nullptr;
};

}  // namespace

TEST_F(AvStreakTest, SegmentsComeAtTheClassRateSeveralPerLongFrameUpToTheClassCount) {
    HStreak streak = StreakCreate(3, m_model, 0.5f, 0);
    ASSERT_NE(nullptr, streak);
    Frame(0.1f);
    EXPECT_EQ(25u, StreakTestSegments(streak));  // 256 a second
    Frame(0.01f);
    EXPECT_EQ(28u, StreakTestSegments(streak));
    Frame(1.0f);
    EXPECT_EQ(128u, StreakTestSegments(streak));
    Frame(1.0f);
    EXPECT_EQ(128u, StreakTestSegments(streak));
    // Everything has faded (0.3 s): the streak leaves the list; the handle keeps it.
    EXPECT_EQ(0u, StreakTestCount());
    HandleClose(streak);
}

TEST_F(AvStreakTest, FadedSlotsAreReusedAndAFastFadingClassVanishesWithinATenth) {
    // Class 1 loses 320 alpha units a second from 32.
    HStreak streak = StreakCreate(1, m_model, 5.0f, 0);
    ASSERT_NE(nullptr, streak);
    for (int i = 0; i < 20; ++i)
        Frame(0.1f);
    EXPECT_EQ(uint32_t(std::floor(2.0f * 128 / 5.0f)), StreakTestSegments(streak));
    // Each frame's five segments fade by the next: their slots serve again.
    EXPECT_LE(StreakTestSlots(streak), 11u);
    EXPECT_EQ(1u, StreakTestCount());
    HandleClose(streak);
}

TEST_F(AvStreakTest, StreaksThatCouldNotShowOrEndAreRefusedAndLongOnesCappedBelowAMinute) {
    EXPECT_EQ(nullptr, StreakCreate(3, m_bare, 0.5f, 0));
    EXPECT_EQ(nullptr, StreakCreate(3, nullptr, 0.5f, 0));
    EXPECT_EQ(nullptr, StreakCreate(0, m_model, 0.5f, 0));
    for (float duration : {0.0f, -1.0f, NAN, -INFINITY})
        EXPECT_EQ(nullptr, StreakCreate(3, m_model, duration, 0)) << duration;
    EXPECT_EQ(nullptr, StreakCreate(3, m_model, 0.5f, STREAK_NO_HANDLE));
    EXPECT_EQ(1u, StreakTestCount());
    HStreak endless = StreakCreate(9, m_model, INFINITY, 0);
    HStreak slow = StreakCreate(9, m_model, 100.0f, 0);
    ASSERT_NE(nullptr, endless);
    ASSERT_NE(nullptr, slow);
    for (int i = 0; i < 61; ++i)
        Frame(1.0f);
    EXPECT_EQ(128u, StreakTestSegments(endless));
    EXPECT_EQ(128u, StreakTestSegments(slow));
    HandleClose(endless);
    HandleClose(slow);
}

TEST_F(AvStreakTest, AWeaponStreakTrailsADrawnCharactersBodyWhenItsHandIsEmpty) {
    CreateArgs args;
    args.agent = 71;
    args.x = 100;
    args.y = 100;
    Create(args);
    AvCharCreate(71, 0);
    CCharView* view = AvCharFind(71);
    ASSERT_NE(nullptr, view);
    view->SetModel(m_model);
    view->WeaponStreak(3, 0.5f);
    EXPECT_EQ(0u, StreakTestCount());
    view->m_flags |= VIEW_FLAG_DRAWN;
    CTestLogCapture log;
    view->WeaponStreak(STREAK_CLASSES, 0.5f);
    view->WeaponStreak(3, 0);
    EXPECT_EQ(0u, StreakTestCount());
    EXPECT_EQ(1u, log.Lines().size());
    view->WeaponStreak(3, 0.5f);
    EXPECT_EQ(1u, StreakTestCount());
}
