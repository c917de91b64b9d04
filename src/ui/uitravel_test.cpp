/*
 * Drives the travel code by broadcasting messages to a game frame or calling its entry points, and
 * looks at what was asked for instead of reaching a server. The fixture swaps the request table
 * for recorders that overwrite one shared record and raise one counter, so an assertion sees the
 * latest request alone. s_inParty decides which half of the table the travel code is expected to
 * use: redirect and join, or the party's calls. The tests without the fixture check the request
 * builders and the rules that turn world-entry arguments into a request, and need no recorder.
 */
#include "ui/uitravel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionsummary.h"
#include "client/party/partycli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "ui/game/gmclick_test.h"
#include "ui/uigame.h"

namespace {

// What the mission client, or the party, was asked for last.
struct AskedTravel {
    uint32_t kind;  // 0 none, 1 redirect, 2 join; the party's: 3 to a map, 4 to an instance, 5 leave
    uint32_t gameType;
    uint32_t map;
    int32_t territory;
    uint32_t district;
    uint32_t language;
    uint8_t key[16];
    uint32_t flag;
};
AskedTravel s_asked;
bool s_inParty;
// Counts calls that s_asked would hide by overwriting. Forget leaves it alone, so a test that
// loops resets it itself.
uint32_t s_askedCount;

void RecordRedirect(uint32_t gameType, uint32_t map, int32_t territory, uint32_t district, uint32_t language) {
    s_asked = {1, gameType, map, territory, district, language, {}, 0};
    ++s_askedCount;
}
void RecordJoin(uint32_t gameType, const uint8_t* key) {
    s_asked = {2, gameType, 0, 0, 0, 0, {}, 0};
    std::memcpy(s_asked.key, key, 16);
    ++s_askedCount;
}
bool InParty() {
    return s_inParty;
}
void RecordPartyToMap(uint32_t map, uint32_t territory, uint32_t district, uint32_t language, uint32_t flag) {
    s_asked = {3, 0, map, int32_t(territory), district, language, {}, flag};
    ++s_askedCount;
}
void RecordPartyToInstance(const uint8_t key[16], uint32_t flag) {
    s_asked = {4, 0, 0, 0, 0, 0, {}, flag};
    std::memcpy(s_asked.key, key, 16);
    ++s_askedCount;
}
void RecordPartyLeave(uint32_t flag) {
    s_asked = {5, 0, 0, 0, 0, 0, {}, flag};
    ++s_askedCount;
}
// Leaves no trace in s_asked or the counter, so a preparation call cannot be taken for a request.
void RecordNoPreparation(uint32_t) {}
// Filled by position. The last two entries have the same signature, so swapping them would still
// compile and would lose the recording of leaves.
const UiTravelRequests s_travelRecorder = {RecordRedirect,   RecordJoin,            InParty,
                                           RecordPartyToMap, RecordPartyToInstance, RecordPartyLeave,
                                           RecordNoPreparation};

class UiTravelTest : public ::testing::Test {
protected:
    // The statics outlive a test, so they are reset here, and both the recorder and the clean
    // record are in place before the frame exists: a request made while it is created would be
    // caught.
    void SetUp() override {
        UiTravelTestSetRequests(&s_travelRecorder);
        s_asked = {};
        s_inParty = false;
        s_askedCount = 0;
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    }
    void TearDown() override {
        FrameDestroy(m_game);
        UiTravelTestSetRequests(nullptr);
    }

    bool Waiting() { return FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_WAIT) != 0; }
    const AskedTravel& Asked() { return s_asked; }
    // Removes the wait dialog and the last request, so that a later Waiting() or Asked() can only
    // reflect a new journey. The counter and s_inParty keep their values.
    void Forget() {
        if (uint32_t wait = FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_WAIT))
            FrameDestroy(wait);
        s_asked = {};
    }

    uint32_t m_game = 0;
};

// A map that some game type serves.
uint32_t ServedMap() {
    // A map counts as served when either second argument, 0 or 1, gives a game type below
    // GAME_TYPES. MISSIONS as the result means none was found, which is why callers assert on it
    // before using the map.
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
    // Only the last byte is set, so a zero test that stopped early would wrongly call this key
    // empty.
    const uint8_t key[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    UiTravelRequest instance = UiTravelToInstance(key);
    EXPECT_FALSE(UiTravelKeyIsZero(instance.key));
    EXPECT_EQ(instance.kind, UI_TRAVEL_JOIN_INSTANCE);
    // The arguments run map, district, language, territory, unlike the travel message, which holds
    // territory, language, district after the map. Three different values make a mix-up visible.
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

namespace {

// What the pressed frame heard: each release ("up" with whether it was a click) and drag end.
std::vector<std::string> s_pressedHeard;

// Notes the message and then passes it on, so the frame still behaves like a plain one. A release
// with `over` false is how a press let go without a click shows up.
uint32_t PressedProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MOUSE_UP)
        s_pressedHeard.push_back(static_cast<const FrameMsgMouse*>(data)->over ? "click" : "up");
    else if (hdr->msgId == FRAME_MSG_DRAG_END)
        s_pressedHeard.push_back("drag end " +
                                 std::to_string(static_cast<const FrameMsgDragSource*>(data)->dropResult));
    return FrameDefProc(hdr, data, result);
}

// The mouse at `point` of the root goes down (true) or up with the primary button.
void MouseButton(Vec2 point, bool down) {
    // Mouse events carry the position as a fraction of the root: on a root 800 wide, x 340 becomes
    // 0.425.
    const Vec2 root = FrameGetRootSize();
    const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, down ? 1u : 0u, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, down ? EVENT_BUTTON_DOWN : EVENT_BUTTON_UP, sizeof(event), nullptr,
                          nullptr};
    (down ? IFrameOnButtonDown : IFrameOnButtonUp)(&hdr, &event);
}

}  // namespace

// A journey asked for while the pre-game screen is up lets go of what the mouse was doing there:
// a held press is released without a click, a drag ends cancelled and nothing stays hovered.
// Without the pre-game screen (in the world) the press carries on to its click.
TEST_F(UiTravelTest, AJourneyFromThePregameScreenLetsGoOfTheMouse) {
    const struct {
        bool pregame;
        bool drag;
        std::vector<std::string> heard;
    } cases[] = {{true, false, {"up"}}, {true, true, {"up", "drag end 0"}}, {false, false, {"click"}}};
    s_inParty = true;
    // The cases share one game frame, and the last one destroys its pre-game screen. A case that
    // needs the screen must come before it.
    for (const auto& c : cases) {
        s_pressedHeard.clear();
        if (!c.pregame)
            FrameDestroy(FrameGetChild(m_game, UI_GAME_CHILD_PREGAME));
        const uint32_t pressed = FrameCreate(0, FRAME_STYLE_MODAL, 0, PressedProc, nullptr, nullptr);
        FrameSetRect(pressed, Vec2{300, 300}, Vec2{80, 20});
        // The new rectangle must be laid out before the mouse is sent to it. The point below is
        // its centre: 300 + 80 / 2 and 300 + 20 / 2.
        IFrameLayoutPass();
        const Vec2 point = {340, 310};
        GmTestClickAt(point);
        // Drops what the preliminary click made the frame hear, so the list starts with the press
        // under test.
        s_pressedHeard.clear();
        MouseButton(point, true);
        if (c.drag)
            FrameDragDropBegin(pressed, 0, 0, 0, nullptr, 0);
        FrameBroadcast(UI_MSG_TRAVEL_TO_FIXED_MAP, nullptr, 0);
        EXPECT_EQ(s_askedCount, 1u) << c.pregame << c.drag;
        EXPECT_EQ(FrameGetPointedFrame() == pressed, !c.pregame) << c.pregame << c.drag;
        // The real release comes after the journey. Where the press was already let go it must add
        // nothing, so the list would show a second release or a late click.
        MouseButton(point, false);
        EXPECT_EQ(s_pressedHeard, c.heard) << c.pregame << c.drag;
        FrameDestroy(pressed);
        s_askedCount = 0;
    }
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
    // Leaving names no place: the request is for map 0 of game type 1, with territory -3 and
    // language -1, the values UiTravelNone also carries. The record is unsigned, so -1 reads
    // 0xFFFFFFFF.
    FrameBroadcast(UI_MSG_TRAVEL_LEAVE_INSTANCE, nullptr, 0);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Asked().kind, 1u);
    EXPECT_EQ(Asked().gameType, 1u);
    EXPECT_EQ(Asked().map, 0u);
    EXPECT_EQ(Asked().territory, -3);
    EXPECT_EQ(Asked().language, 0xFFFFFFFFu);
}

// With a party the party asks, with the flag of the request and the language in a byte; nobody
// waits for the login server.
TEST_F(UiTravelTest, InAPartyThePartyTravels) {
    uint32_t map = ServedMap();
    ASSERT_LT(map, MISSIONS);
    s_inParty = true;
    // The language has a bit above the low byte: 0x103 & 0xFF is 3, which is what the party must
    // be given.
    UiMsgTravelToMap travel = {map, 2, 0x103, 4};
    FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &travel, 0);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Asked().kind, 3u);
    EXPECT_EQ(Asked().map, map);
    EXPECT_EQ(Asked().territory, 2);
    EXPECT_EQ(Asked().district, 4u);
    EXPECT_EQ(Asked().language, 3u);
    EXPECT_EQ(Asked().flag, 1u);
    uint8_t key[16] = {1, 2, 3};
    FrameBroadcast(UI_MSG_TRAVEL_TO_INSTANCE, key, 0);
    EXPECT_EQ(Asked().kind, 4u);
    EXPECT_EQ(std::memcmp(Asked().key, key, 16), 0);
    FrameBroadcast(UI_MSG_TRAVEL_LEAVE_INSTANCE, nullptr, 0);
    EXPECT_EQ(Asked().kind, 5u);
    EXPECT_EQ(Asked().flag, 1u);
    // Entering the world goes through the party too, but with flag 0 where the map and leave
    // broadcasts above gave 1.
    UiGameEnterWorld(m_game, map, nullptr, 1, 0, nullptr);
    EXPECT_EQ(Asked().kind, 3u);
    EXPECT_EQ(Asked().flag, 0u);
    EXPECT_FALSE(Waiting());
}

TEST_F(UiTravelTest, TheLastJourneyIsAskedForAgain) {
    uint32_t map = ServedMap();
    ASSERT_LT(map, MISSIONS);
    UiMsgTravelToMap travel = {map, 2, 3, 4};
    FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &travel, 0);
    Forget();
    UiGameRepeatTravel(m_game);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Asked().kind, 1u);
    EXPECT_EQ(Asked().map, map);
    EXPECT_EQ(Asked().district, 4u);
    // The party's question asks for it again when the player answers with its right button.
    Forget();
    PartyCliUiText text = {0, TextEncode(25)};
    FrameBroadcast(UI_MSG_PARTY_TEXT, &text, 0);
    uint32_t question = FrameGetChild(m_game, UI_GAME_CHILD_QUESTION);
    ASSERT_TRUE(question);
    CtlBtnPress(FrameGetChild(question, DLGMSG_CHILD_BUTTON_6));
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Asked().map, map);
    EXPECT_FALSE(FrameGetChild(m_game, UI_GAME_CHILD_QUESTION));
    // A map no game type serves was not asked for, and is not what a repeat asks for.
    UiMsgTravelToMap beyond = {MISSIONS, -3, -1, 0};
    FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &beyond, 0);
    // Clears the record, so the map found afterwards comes from the repeat, which shows that the
    // refused request did not replace the remembered one.
    Forget();
    UiGameRepeatTravel(m_game);
    EXPECT_EQ(Asked().map, map);
}

TEST_F(UiTravelTest, WithoutAParticipantMapNothingIsAsked) {
    ASSERT_EQ(MissionCliGetParticipantMapId(), MISSIONS);
    FrameBroadcast(UI_MSG_TRAVEL_TO_PARTICIPANT_MAP, nullptr, 0);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Asked().kind, 0u);
}

namespace {

// A character summary of `map` and `key`, as the login server keeps it.
std::vector<uint8_t> Summary(uint32_t map, const uint8_t* key) {
    MissionCliCharSummary summary = {};
    // The map sits in word 23 and the 16 key bytes start at word 2. Without a key they stay zero,
    // which makes a summary outside any instance.
    summary.words[23] = map;
    if (key)
        std::memcpy(&summary.words[2], key, 16);
    TArray<uint8_t> block;
    MissionCliCharSummaryEncode(summary, &block);
    return std::vector<uint8_t>(block.Ptr(), block.Ptr() + block.Count());
}

// The first map after map 0 of map type 21, where no character may start, respectively of another.
uint32_t FirstMap(bool noStart) {
    // Starts at 1 because map 0 is the fallback answer; a start map of 0 could not be told from
    // it.
    for (uint32_t map = 1; map < MISSIONS; ++map) {
        if ((ConstMissionGetClientData(map)->kind == 21) == noStart)
            return map;
    }
    return MISSIONS;
}

}  // namespace

TEST(UiWorldEntry, TheFirstRuleThatHoldsChoosesTheJourney) {
    const uint8_t key[16] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t zero[16] = {};
    uint32_t noStart = FirstMap(true);
    uint32_t start = FirstMap(false);
    ASSERT_LT(noStart, MISSIONS);
    ASSERT_LT(start, MISSIONS);
    std::vector<uint8_t> atStart = Summary(start, nullptr);
    std::vector<uint8_t> inInstance = Summary(start, key);
    std::vector<uint8_t> beyond = Summary(1000, nullptr);
    std::vector<uint8_t> atNoStart = Summary(noStart, nullptr);
    std::vector<uint8_t> broken = {6, 0, 148};
    std::vector<uint8_t> tooLong = atStart;
    // The same valid bytes padded with zeros to one past 64, so the length alone can be the reason
    // for refusal.
    tooLong.resize(65, 0);
    // The first four rows lose their strongest input one by one: a map beats a key, a key beats
    // the reset flag, the flag beats a summary. Apart from the summary in an instance, the rows
    // after them offer only unusable maps and summaries, or none, and fall back to map 0.
    const struct {
        const char* what;
        uint32_t map;
        const uint8_t* key;
        const std::vector<uint8_t>* summary;
        bool resetmap;
        uint32_t kind;
        uint32_t expectedMap;
    } cases[] = {
        {"map", start, key, &atStart, true, UI_TRAVEL_TO_MAP, start},
        {"key", MISSIONS, key, &atStart, true, UI_TRAVEL_JOIN_INSTANCE, MISSIONS},
        {"resetmap", MISSIONS, zero, &atStart, true, UI_TRAVEL_TO_MAP, 0},
        {"valid summary", MISSIONS, zero, &atStart, false, UI_TRAVEL_TO_MAP, start},
        {"summary in an instance", MISSIONS, nullptr, &inInstance, false, UI_TRAVEL_JOIN_INSTANCE, MISSIONS},
        {"invalid summary", MISSIONS, zero, &broken, false, UI_TRAVEL_TO_MAP, 0},
        {"summary over 64 bytes", MISSIONS, zero, &tooLong, false, UI_TRAVEL_TO_MAP, 0},
        {"summary map 1000", MISSIONS, zero, &beyond, false, UI_TRAVEL_TO_MAP, 0},
        {"map 877", MISSIONS, zero, nullptr, false, UI_TRAVEL_TO_MAP, 0},
        {"map 1000", 1000, zero, nullptr, false, UI_TRAVEL_TO_MAP, 0},
        {"summary map of type 21", MISSIONS, zero, &atNoStart, false, UI_TRAVEL_TO_MAP, 0},
        {"map of type 21", noStart, zero, nullptr, false, UI_TRAVEL_TO_MAP, 0},
    };
    for (const auto& c : cases) {
        // Set for both values, because the flag is global and would carry over from the previous
        // case.
        ParamSetFlag(PARAM_FLAG_RESETMAP, c.resetmap ? 1 : 0);
        const std::vector<uint8_t>* summary = c.summary;
        UiTravelRequest request = UiTravelEntryRequest(c.map, c.key, summary ? uint32_t(summary->size()) : 0,
                                                       summary ? summary->data() : nullptr);
        EXPECT_EQ(request.kind, c.kind) << c.what;
        EXPECT_EQ(request.map, c.expectedMap) << c.what;
    }
    ParamSetFlag(PARAM_FLAG_RESETMAP, 0);
}

TEST_F(UiTravelTest, EnteringTheWorldAsksForTheChosenJourney) {
    uint32_t map = ServedMap();
    ASSERT_LT(map, MISSIONS);
    // Outside a party, so the call that went to the party with kind 3 above must come out as a
    // redirect behind the wait dialog.
    UiGameEnterWorld(m_game, map, nullptr, 9, 0, nullptr);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Asked().kind, 1u);
    EXPECT_EQ(Asked().map, map);
}
