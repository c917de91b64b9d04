// The match introduction on a clock the test steps: which maps make it, where the team cards
// stand around the centre, in which order and when they fade in and out, how the panel ends, and
// the team parties a server describes, fuzzed through the introduction.
#include "ui/game/gmmatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/handle.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg_test.h"
#include "client/mission/missionscore.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcam_test.h"

namespace {

const uint32_t MATCH_TEST_MAP = 20;

class GmMatchTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        // The fades run in the content pass, which draws on the device.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliContext* mission = IMissionCliGetContext();
        m_mapId = mission->mapId;
        m_mapKind = mission->mapKind;
        mission->mapId = MATCH_TEST_MAP;
        mission->mapKind = MISSION_MAP_GAME;
        SetMapType(3);
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
        IFrameLayoutPass();
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        MissionCliContext* mission = IMissionCliGetContext();
        IMissionCliScoresClear(mission);
        mission->mapId = m_mapId;
        mission->mapKind = m_mapKind;
        ConstMissionTestSetClientData(nullptr);
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmCamTest::TearDown();
    }
    void SetMapType(uint32_t type) { m_maps[MATCH_TEST_MAP].kind = type; }

    static void Receive(std::vector<uint32_t> words) { MissionTestReceive(std::move(words)); }
    // Party `party` of team `team` in colour 3, with its account's rank and rating.
    static void Party(uint32_t party, uint32_t team, uint32_t rank, uint32_t rating = 0) {
        Receive({0x1AC, party, team, TEAM_PARTY_FLAG_ACCOUNT, 3, 5, 'P'});
        Receive({0x1AB, party, rank, rating, 'A'});
    }
    uint32_t Panel() const { return FrameGetChild(m_parent, 0); }
    // The panel's cards in child order.
    std::vector<uint32_t> Cards() const {
        std::vector<uint32_t> cards;
        for (uint32_t card = FrameGetRelative(Panel(), FRAME_REL_FIRST_CHILD, 0); card;
             card = FrameGetRelative(Panel(), FRAME_REL_NEXT_SIBLING, card))
            cards.push_back(card);
        return cards;
    }
    static Vec2 Centre(uint32_t frame) {
        Vec2 position, size;
        FrameGetRects(frame, &position, &size, nullptr, nullptr);
        return Vec2{position.x + size.x / 2, position.y + size.y / 2};
    }
    // `seconds` of timers, then a frame's fades.
    static void Step(float seconds) {
        IFrameTimersTick(seconds);
        IFrameContentPass(0.01f);
    }

    std::vector<ConstMissionClientData> m_maps;
    HGrDevice m_device = nullptr;
    uint32_t m_parent = 0;
    uint32_t m_mapId = 0;
    uint32_t m_mapKind = 0;
};

TEST_F(GmMatchTest, OnlyATeamMatchOfMoreThanOneTeamIsIntroduced) {
    Party(1, 100, 0);
    GmMatchCreate(m_parent);
    EXPECT_FALSE(Panel()) << "one team";
    Party(2, 200, 0);
    const struct {
        uint32_t kind, type;
        bool introduced;
    } cases[] = {{MISSION_MAP_GAME, 3, true},   {MISSION_MAP_GAME, 12, true}, {MISSION_MAP_GAME, 16, true},
                 {MISSION_MAP_GAME, 4, false},  {MISSION_MAP_GAME, 0, false}, {MISSION_MAP_OUTPOST, 3, false}};
    for (const auto& c : cases) {
        IMissionCliGetContext()->mapKind = c.kind;
        SetMapType(c.type);
        GmMatchCreate(m_parent);
        EXPECT_EQ(Panel() != 0, c.introduced) << c.kind << " " << c.type;
        FrameDestroyChildren(m_parent);
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    }
}

// A team of two parties gets one card, and a team the server names without a party none.
TEST_F(GmMatchTest, EachTeamWithAPartyGetsOneCard) {
    Party(1, 100, 0);
    Party(2, 100, 0);
    Party(3, 200, 0);
    Party(0, 300, 0);
    GmMatchCreate(m_parent);
    ASSERT_TRUE(Panel());
    EXPECT_EQ(Cards().size(), 2u);
}

TEST_F(GmMatchTest, TwoTeamsStandAboveAndBelowTheCentreAndFadeInAfterTwoSeconds) {
    Party(1, 100, 0);
    Party(2, 200, 0);
    GmMatchCreate(m_parent);
    IFrameLayoutPass();
    const std::vector<uint32_t> cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    const Vec2 root = FrameGetRootSize();
    EXPECT_NEAR(Centre(cards[0]).x, root.x / 2, 1e-3);
    EXPECT_NEAR(Centre(cards[0]).y, root.y / 2 + 100, 1e-3);
    EXPECT_NEAR(Centre(cards[1]).x, root.x / 2, 1e-3);
    EXPECT_NEAR(Centre(cards[1]).y, root.y / 2 - 100, 1e-3);
    Step(1.9f);
    for (uint32_t card : cards)
        EXPECT_FLOAT_EQ(FrameGetOpacity(card), 0);
    Step(0.2f);
    for (uint32_t card : cards)
        EXPECT_GT(FrameGetOpacity(card), 0);
}

// A card's texts stand beside the figure, top down with 4 units between them; the name takes at
// least two lines.
TEST_F(GmMatchTest, ACardsTextsStandBesideTheFigureTopDown) {
    Party(1, 100, 0);
    Party(2, 200, 0);
    GmMatchCreate(m_parent);
    IFrameLayoutPass();
    const uint32_t card = Cards()[0];
    Vec2 cardSize;
    FrameGetRects(card, nullptr, &cardSize, nullptr, nullptr);
    float top = 96;
    for (uint32_t code : {GM_MATCH_TEAM_CHILD_NAME, GM_MATCH_TEAM_CHILD_TERRITORY, GM_MATCH_TEAM_CHILD_RECORD}) {
        const uint32_t text = FrameGetChild(card, code);
        Vec2 position, size;
        FrameGetRects(text, &position, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(position.x, 100) << code;
        if (code == GM_MATCH_TEAM_CHILD_NAME)
            EXPECT_GE(size.y, 2 * FrameGetFontHeight(text));
        else
            top -= 4;
        EXPECT_FLOAT_EQ(position.y, top - size.y) << code;
        top = position.y;
    }
    Vec2 position, size;
    FrameGetRects(FrameGetChild(card, GM_MATCH_TEAM_CHILD_FIGURE), &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, 96);
    EXPECT_FLOAT_EQ(size.y, 96);
}

// The record line names the rank (text 4, or 537 for none) and the rating (1000 for none) in the
// ranked matches' text 61746 or the others' 531.
TEST_F(GmMatchTest, ACardsRecordLineShowsTheRankAndRating) {
    const struct {
        uint32_t mapType, rank, rating, text;
        const wchar_t* rankText;
        uint32_t shownRating;
    } cases[] = {{3, 4, 1200, 531, nullptr, 1200}, {16, 4, 1200, 61746, nullptr, 1200},
                 {12, 0, 0, 531, L"unranked", 1000}};
    for (const auto& c : cases) {
        SetMapType(c.mapType);
        Party(1, 100, c.rank, c.rating);
        Party(2, 200, 0);
        GmMatchCreate(m_parent);
        ASSERT_TRUE(Panel());
        const uint32_t card = FrameGetChild(Panel(), 100);
        ASSERT_TRUE(card);
        TArray<wchar_t> shown;
        CtlTextGetCodedText(FrameGetChild(card, GM_MATCH_TEAM_CHILD_RECORD), &shown);
        TArray<wchar_t> rank;
        if (c.rankText)
            TextEncodeTo(&rank, 537);
        else
            TextEncodeArgsTo(&rank, 4, TEXT_PARAM_NUM1, c.rank, TEXT_PARAM_END);
        const std::wstring expected =
            TextEncodeArgs(c.text, TEXT_PARAM_SEG1, rank.Ptr(), TEXT_PARAM_NUM1, c.shownRating, TEXT_PARAM_END);
        EXPECT_EQ(std::wstring(shown.Ptr()), expected) << c.mapType << " " << c.rank;
        FrameDestroyChildren(m_parent);
        IMissionCliScoresClear(IMissionCliGetContext());
    }
}

// Five teams stand on a circle of 240 in the order of their ranks, the unranked last, and appear
// a fifth of a second apart from 2 s on.
TEST_F(GmMatchTest, FiveTeamsStandByRankOnARadiusOf240AndAppearFromTwoToTwoPointEightSeconds) {
    const uint32_t ranks[] = {0, 7, 2, 0, 5};
    for (uint32_t i = 0; i < 5; ++i)
        Party(i + 1, 100 + i, ranks[i]);
    GmMatchCreate(m_parent);
    IFrameLayoutPass();
    const std::vector<uint32_t> cards = Cards();
    ASSERT_EQ(cards.size(), 5u);
    std::vector<uint32_t> order;
    for (uint32_t card : cards)
        order.push_back(FrameGetChildCode(card));
    EXPECT_EQ(order, (std::vector<uint32_t>{102, 104, 101, 100, 103}));
    const Vec2 root = FrameGetRootSize();
    for (uint32_t k = 0; k < 5; ++k) {
        const double angle = k * 2 * 3.14159265358979 / 5;
        EXPECT_NEAR(Centre(cards[k]).x, root.x / 2 + std::sin(angle) * 240, 1e-2) << k;
        EXPECT_NEAR(Centre(cards[k]).y, root.y / 2 + std::cos(angle) * 240, 1e-2) << k;
    }
    // Halfway between the cards' times: at 1.9 s none shows, at 2.1 s the first, at 2.3 s the second...
    Step(1.9f);
    for (uint32_t shown = 0; shown <= 5; ++shown) {
        for (uint32_t k = 0; k < 5; ++k)
            EXPECT_EQ(FrameGetOpacity(cards[k]) > 0, k < shown) << "card " << k << " after " << shown;
        Step(0.2f);
    }
}

// Each card shows ten seconds after its fade-in, fades out in half a second and goes; the panel goes
// with the last.
TEST_F(GmMatchTest, TheCardsFadeOutAndThePanelEndsWithTheLast) {
    Party(1, 100, 1);
    Party(2, 200, 2);
    Party(3, 300, 3);
    GmMatchCreate(m_parent);
    const uint32_t panel = Panel();
    const std::vector<uint32_t> cards = Cards();
    ASSERT_EQ(cards.size(), 3u);
    // The cards fade in at 2.0, 2.2 and 2.4 s and begin to fade out ten seconds later.
    Step(2.1f);
    Step(0.2f);
    Step(0.2f);
    Step(9.9f);  // 12.4 s
    IFrameContentPass(0.6f);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(cards[0]));
    EXPECT_FALSE(FrameIsValid(cards[1]));
    EXPECT_TRUE(FrameIsValid(cards[2]));
    EXPECT_TRUE(FrameIsValid(panel));
    Step(0.2f);
    IFrameContentPass(0.6f);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(cards[2]));
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(panel));
}

// Team parties and their accounts as a server may describe them, then introduced, laid out,
// timed and faded.
TEST_F(GmMatchTest, FuzzOfTheTeamPartiesTheIntroductionReads) {
    const uint32_t words[] = {1, 100, 1, 3, 5, 7, 1000, 2, 100, 1, 9, 7, 0, 0, 3, 200, 2, 0, 2, 12, 1};
    std::vector<std::string> samples = {std::string(reinterpret_cast<const char*>(words), sizeof(words))};
    TestFuzz(samples, 0x3A7C, 80, [this](const uint8_t* data, size_t bytes) {
        uint32_t values[21] = {};
        std::memcpy(values, data, std::min(bytes, sizeof(values)));
        for (uint32_t i = 0; i + 7 <= 21; i += 7) {
            // Party ids stay small: the mission client keeps its parties by id.
            const uint32_t party = values[i] % 64;
            Receive({0x1AC, party, values[i + 1], values[i + 2], values[i + 3], values[i + 4], 'P'});
            Receive({0x1AB, party, values[i + 5], values[i + 6], 'A'});
        }
        SetMapType(values[20] % 2 ? 16 : 12);
        GmMatchCreate(m_parent);
        IFrameLayoutPass();
        for (float seconds : {2.1f, 0.4f, 11.0f, 1.0f}) {
            IFrameTimersTick(seconds);
            IFrameContentPass(0.6f);
            IFrameLayoutPass();
        }
        FrameDestroyChildren(m_parent);
        IMissionCliScoresClear(IMissionCliGetContext());
    });
}

}  // namespace
