#include "ui/uitravel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "const/constmission.h"
#include "mission/missioncli.h"
#include "ui/uigame.h"

namespace {

// What the mission client was asked for last.
struct AskedTravel {
    uint32_t kind;  // 0 none, 1 redirect, 2 join
    uint32_t gameType;
    uint32_t map;
    int32_t territory;
    uint32_t district;
    uint32_t language;
    uint8_t key[16];
};
AskedTravel s_asked;

void RecordRedirect(uint32_t gameType, uint32_t map, int32_t territory, uint32_t district, uint32_t language) {
    s_asked = {1, gameType, map, territory, district, language, {}};
}
void RecordJoin(uint32_t gameType, const uint8_t* key) {
    s_asked = {2, gameType, 0, 0, 0, 0, {}};
    std::memcpy(s_asked.key, key, 16);
}
const UiTravelRequests s_travelRecorder = {RecordRedirect, RecordJoin};

class UiTravelTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiTravelTestSetRequests(&s_travelRecorder);
        s_asked = {};
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    }
    void TearDown() override {
        FrameDestroy(m_game);
        UiTravelTestSetRequests(nullptr);
    }

    bool Waiting() { return FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_WAIT) != 0; }
    const AskedTravel& Asked() { return s_asked; }
    void Forget() {
        if (uint32_t wait = FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_WAIT))
            FrameDestroy(wait);
        s_asked = {};
    }

    uint32_t m_game = 0;
};

// A map that some game type serves.
uint32_t ServedMap() {
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        if (MissionCliGetGameType(map, 0) < GAME_TYPES || MissionCliGetGameType(map, 1) < GAME_TYPES)
            return map;
    }
    return MISSIONS;
}

}  // namespace

TEST(UiTravelBuilders, NoneAndTheOthers) {
    UiTravelRequest none = UiTravelNone();
    EXPECT_TRUE(UiTravelKeyIsZero(none.key));
    EXPECT_EQ(none.map, MISSIONS);
    EXPECT_EQ(none.language, -1);
    EXPECT_EQ(none.territory, -3);
    EXPECT_EQ(none.kind, UI_TRAVEL_NOTHING);
    const uint8_t key[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    UiTravelRequest instance = UiTravelToInstance(key);
    EXPECT_FALSE(UiTravelKeyIsZero(instance.key));
    EXPECT_EQ(instance.kind, UI_TRAVEL_JOIN_INSTANCE);
    UiTravelRequest district = UiTravelToDistrict(148, 2, 4, 1);
    EXPECT_EQ(district.kind, UI_TRAVEL_TO_MAP);
    EXPECT_EQ(district.district, 2u);
    EXPECT_EQ(district.language, 4);
    EXPECT_EQ(district.territory, 1);
}

TEST_F(UiTravelTest, AMapIsAskedForBehindTheWaitDialog) {
    uint32_t map = ServedMap();
    ASSERT_LT(map, MISSIONS);
    UiMsgTravelToMap travel = {map, 2, 3, 4};
    FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &travel, 0);
    EXPECT_TRUE(Waiting());
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_game, UI_GAME_CHILD_PREGAME)));
    EXPECT_EQ(Asked().kind, 1u);
    EXPECT_LT(Asked().gameType, GAME_TYPES);
    EXPECT_EQ(Asked().map, map);
    EXPECT_EQ(Asked().territory, 2);
    EXPECT_EQ(Asked().district, 4u);
    EXPECT_EQ(Asked().language, 3u);
}

TEST_F(UiTravelTest, MapsOutsideTheTableAreNotAskedFor) {
    for (uint32_t map : {MISSIONS, 1000u, 0xFFFFFFFFu}) {
        UiMsgTravelToMap travel = {map, -3, -1, 0};
        FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &travel, 0);
        EXPECT_FALSE(Waiting()) << map;
        EXPECT_EQ(Asked().kind, 0u) << map;
    }
}

TEST_F(UiTravelTest, InstancesAreJoinedByKeyAndLeftForTheirEntrance) {
    uint8_t key[16];
    for (uint32_t i = 0; i < 16; ++i)
        key[i] = uint8_t(i * 7 + 1);
    FrameBroadcast(UI_MSG_TRAVEL_TO_INSTANCE, key, 0);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Asked().kind, 2u);
    EXPECT_EQ(Asked().gameType, 2u);
    EXPECT_EQ(std::memcmp(Asked().key, key, 16), 0);
    Forget();
    FrameBroadcast(UI_MSG_TRAVEL_LEAVE_INSTANCE, nullptr, 0);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Asked().kind, 1u);
    EXPECT_EQ(Asked().gameType, 1u);
    EXPECT_EQ(Asked().map, 0u);
    EXPECT_EQ(Asked().territory, -3);
    EXPECT_EQ(Asked().language, 0xFFFFFFFFu);
}

TEST_F(UiTravelTest, WithoutAParticipantMapNothingIsAsked) {
    ASSERT_EQ(MissionCliGetParticipantMapId(), MISSIONS);
    FrameBroadcast(UI_MSG_TRAVEL_TO_PARTICIPANT_MAP, nullptr, 0);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Asked().kind, 0u);
}
