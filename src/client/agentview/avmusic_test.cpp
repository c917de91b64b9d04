// The music of the agent views: musical events counted per category while the music asks for
// them, four at most per category, expiring after 12 seconds; and the battle flag switching the
// sound system's music state with its hysteresis.
#include "client/agentview/avmusic.h"

#include <gtest/gtest.h>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avview_test.h"
#include "sound/sound.h"

namespace {

const uint32_t MUSIC_TEST_DANCE = 0x43394F1D;  // category 2
const uint32_t MUSIC_TEST_FIRST = 0x363540B9;  // category 0

class AvMusicTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        ResetSound();
        AvSetCamera({100, 100, -500}, {100, 100, 0});
    }
    void TearDown() override {
        ResetSound();
        AvTest::TearDown();
    }
    static void ResetSound() {
        SndSetMusicParams(0, 0);
        SndSetParam(AV_MUSIC_PARAM_BATTLE, 0);
        SndSetParam(AV_MUSIC_PARAM_HIGH_INTENSITY, 0);
    }
};

}  // namespace

TEST_F(AvMusicTest, EventsCountPerCategoryWhileTheMusicAsksForThem) {
    const Vec3 near = {120, 100, 0}, far = {100, 2000, 0};
    AvMusicEvent(5, near, MUSIC_TEST_DANCE);  // the music asks for none
    EXPECT_EQ(0u, AvMusicTestCount(2));
    SndSetMusicParams(1, 0);
    AvMusicEvent(5, far, MUSIC_TEST_DANCE);
    AvMusicEvent(5, near, 0x12345678);
    EXPECT_EQ(0u, AvMusicTestCount(2));
    AvMusicEvent(5, near, MUSIC_TEST_DANCE);
    EXPECT_EQ(1u, AvMusicTestCount(2));
    AvMusicEvent(5, near, MUSIC_TEST_FIRST);  // an agent has one event at a time
    EXPECT_EQ(0u, AvMusicTestCount(2));
    EXPECT_EQ(1u, AvMusicTestCount(0));
    for (AgentId agent = 10; agent < 15; ++agent)
        AvMusicEvent(agent, near, MUSIC_TEST_FIRST);
    EXPECT_EQ(4u, AvMusicTestCount(0));
    AvMusicForgetAgent(14);
    EXPECT_EQ(3u, AvMusicTestCount(0));
    AvMusicUpdate(11.9f);
    EXPECT_EQ(3u, AvMusicTestCount(0));
    AvMusicUpdate(0.2f);
    EXPECT_EQ(0u, AvMusicTestCount(0));
    // Once the music no longer asks, events of categories 2 to 6 clear every record.
    AvMusicEvent(6, near, MUSIC_TEST_FIRST);
    AvMusicEvent(7, near, MUSIC_TEST_DANCE);
    SndSetMusicParams(0, 0);
    AvMusicUpdate(0.1f);
    EXPECT_EQ(0u, AvMusicTestCount(0));
    EXPECT_EQ(0u, AvMusicTestCount(2));
}

TEST_F(AvMusicTest, AlertAgainstAStrongerFoeStartsTheBattleMusicAndCalmEndsIt) {
    CreateArgs args;
    args.agent = 8;
    args.x = 250;  // on the square, outside its hole
    args.y = 250;
    Create(args);
    AvCharCreate(8, 0);
    CCharView* foe = AvCharFind(8);
    ASSERT_NE(nullptr, foe);
    foe->m_relation = CHAR_RELATION_HOSTILE;
    AvCharSetLevelQuiet(8, 20);
    // Between 1200 and 2400 units from the camera a foe counts a third of its level.
    AvSetCamera({250, 250, -1500}, {250, 250, 0});
    AvMusicUpdate(1.0f);
    EXPECT_EQ(6.0f, AvMusicTestIntensity());
    AvSetCamera({100, 100, -500}, {100, 100, 0});
    AvMusicUpdate(1.0f);
    EXPECT_EQ(20.0f, AvMusicTestIntensity());
    EXPECT_EQ(0, SndGetParam(AV_MUSIC_PARAM_BATTLE));  // no combat yet
    ManagerAlertAddRef();
    AvMusicResetBattleTimer();
    AvMusicUpdate(0.1f);
    EXPECT_EQ(1, SndGetParam(AV_MUSIC_PARAM_BATTLE));
    EXPECT_EQ(2, SndGetMusicParam());
    // Still alert, the battle goes on; once calm for 30 seconds it ends, the intensity reported.
    AvMusicUpdate(10.0f);
    EXPECT_EQ(1, SndGetParam(AV_MUSIC_PARAM_BATTLE));
    ManagerAlertRelease();
    AvMusicUpdate(20.0f);
    EXPECT_EQ(0, SndGetParam(AV_MUSIC_PARAM_BATTLE));
    EXPECT_EQ(0, SndGetMusicParam());
    EXPECT_EQ(1, SndGetParam(AV_MUSIC_PARAM_HIGH_INTENSITY));
}

TEST_F(AvMusicTest, APlayersDanceIsAMusicalEventWhileItsAnimationLasts) {
    CreateArgs args;
    args.agent = 9;
    args.x = 250;
    args.y = 40;
    Create(args);
    AvCharCreatePlayer(9, 0, 77);
    CCharView* dancer = AvCharFind(9);
    ASSERT_NE(nullptr, dancer);
    SndSetMusicParams(1, 0);
    dancer->PlayAnimation(12, MUSIC_TEST_DANCE, -1, 1.0f);  // an emote: agent-driven music
    EXPECT_EQ(1u, AvMusicTestCount(2));
    dancer->PlayAnim(2);
    EXPECT_EQ(0u, AvMusicTestCount(2));
}
