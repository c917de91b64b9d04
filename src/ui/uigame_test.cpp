#include "ui/uigame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <random>
#include <vector>

#include "client/agent/agent_test.h"
#include "client/agentview/avmanager.h"
#include "client/chat/chatcli.h"
#include "client/friend/friendcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmanifest.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "client/pref/prefint.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frameint.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapupdate.h"
#include "engine/map/path/pathtest_test.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "sound/sound.h"
#include "ui/char/uichlist.h"
#include "ui/char/uichsummary.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/game/gmcamapi.h"
#include "ui/uiapi.h"
#include "ui/uiclick_test.h"
#include "ui/uicontext.h"
#include "ui/uidlgskilltext.h"
#include "ui/uipregame.h"
#include "ui/uireconnect.h"
#include "ui/uitravel.h"

namespace {

class UiGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A character on the account, so that character select stays up.
        GcCharactersClear();
        GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
        GcGetLoginState()->homeTerritory = 0;
        UiContextCreate();
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    }
    void TearDown() override {
        if (m_game)
            FrameDestroy(m_game);
        UiContextDestroy();
    }

    void Post(uint32_t msgId, void* data = nullptr) { FrameBroadcast(msgId, data, 0); }
    void Logout(uint32_t request, uint32_t complete) {
        UiMsgLogout logout = {request, complete};
        Post(UI_MSG_LOGOUT, &logout);
    }
    void Left(uint32_t reason) { Post(UI_MSG_GAME_DISCONNECTED, &reason); }
    void Connect() {
        MissionTravelStart start = {7, 0, 0};
        Post(UI_MSG_MAP_TRAVEL_START, &start);
    }
    void TravelError(uint32_t code) {
        MissionTravelError error = {code, {0x0A000002, 0x0100000A, 0, 0, 0, 0}, 0};
        Post(UI_MSG_MISSION_TRAVEL_ERROR, &error);
    }
    // The login page reports the sign-in of the account with key `account` (16 times that byte).
    // The record names the character last played by `character` (16 bytes) when given.
    void SignIn(uint8_t account = 1, const uint8_t* character = nullptr) {
        GcLoginResult record = {};
        std::wcscpy(record.accountName, L"pilot@example.org");
        std::memset(record.accountId, account, sizeof(record.accountId));
        if (character)
            std::memcpy(record.characterId, character, sizeof(record.characterId));
        FrameNotify(FrameGetChild(FrameGetChild(m_game, UI_GAME_CHILD_PREGAME), UI_PREGAME_CHILD_LOGIN), 6,
                    reinterpret_cast<uintptr_t>(&record), nullptr);
    }
    bool Has(uint32_t code) { return FrameGetChild(m_game, code) != 0; }
    void DestroyChildren() {
        for (uint32_t code = UI_GAME_CHILD_RECONNECT; code < UI_GAME_CHILDREN; ++code)
            if (uint32_t child = FrameGetChild(m_game, code))
                FrameDestroy(child);
    }

    uint32_t m_game = 0;
};

TEST_F(UiGameTest, StatesOfTheMainRoad) {
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
    Connect();
    EXPECT_EQ(UiGetState(), UI_STATE_LOADING);
    EXPECT_FALSE(Has(UI_GAME_CHILD_PREGAME));
    Post(UI_MSG_AGENT_INIT_REPORTING);
    EXPECT_EQ(UiGetState(), UI_STATE_IN_WORLD);
    // The loading screen fades out over a second and a half, then goes.
    IFrameContentPass(1.0f);
    EXPECT_TRUE(Has(UI_GAME_CHILD_LOADING));
    IFrameContentPass(0.6f);
    IFrameContentPass(0);
    EXPECT_FALSE(Has(UI_GAME_CHILD_LOADING));
    Logout(1, 0);
    EXPECT_EQ(UiGetState(), UI_STATE_LOGGING_OUT);
    Left(0);
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
    EXPECT_FALSE(Has(UI_GAME_CHILD_GAME_VIEW));
}

TEST_F(UiGameTest, LeavingWithoutAFullLogoutGoesToCharacterSelect) {
    const struct {
        bool logout;
        uint32_t complete;
        UiState after;
    } cases[] = {{false, 0, UI_STATE_CHAR_SELECT}, {true, 1, UI_STATE_CHAR_SELECT}, {true, 0, UI_STATE_LOGIN}};
    for (const auto& c : cases) {
        Connect();
        Post(UI_MSG_CONTROLLED_CHAR_CHANGED);
        ASSERT_EQ(UiGetState(), UI_STATE_IN_WORLD);
        if (c.logout)
            Logout(1, c.complete);
        // A logout request without a request word changes nothing.
        Logout(0, 0);
        Left(1);
        EXPECT_EQ(UiGetState(), c.after) << "logout " << c.logout << " complete " << c.complete;
        EXPECT_FALSE(Has(UI_GAME_CHILD_LEFT_ERROR));
    }
}

// A signed-in login page hands the record to character select and the account to the mission
// client.
TEST_F(UiGameTest, SigningInOpensCharacterSelect) {
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
    SignIn();
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_SELECT);
    EXPECT_EQ(std::wstring(MissionCliGetAccountName()), L"pilot@example.org");
}

namespace {

// The server's agents, sent as the game server sends them, of a definition of the test's own.
struct UiGameAgents : AgentTest {
    using AgentTest::Create;
    using AgentTest::Factory;
    static const uint32_t DEF = 7;
};

// Ground to walk on over the whole default map: one trapezoid, the root of its query graph.
void PaveMap() {
    const uint32_t none = PATH_TEST_NONE;
    PathTestMap ground;
    ground.seeds = {{0, 0}};
    ground.trapezoids = {{{none, none, none, none}, 0xFFFF, 0xFFFF, 3072, -3072, -3072, 3072, -3072, 3072}};
    ground.rootType = 2;
    ground.sinks = {0};
    Map* map = MapGetCurrent();
    PathDestroy(map->path);
    map->path = PathTestImport(PathTestChunk({ground}, {0}));
    ASSERT_TRUE(map->path);
}

}  // namespace

// A map loaded for the world holds the server's agents anywhere on it (the default map spans
// -3072..3072), its agent views start on it and end before it goes, also when the next map takes
// its place; outposts have music of their own.
TEST_F(UiGameTest, ALoadedMapHoldsItsAgentsAndItsViews) {
    AgentRegisterDef(UiGameAgents::DEF, UiGameAgents::Factory);
    const struct {
        uint32_t kind;
        int32_t music;
    } maps[] = {{0, 1}, {1, 0}, {2, 0}};
    Connect();
    AgentId agent = 9;
    for (const auto& map : maps) {
        uint32_t accepted = 0;
        MissionMapLoad load = {L"(null)", 300, map.kind, 0, 0, 0, 0, &accepted};
        Post(UI_MSG_MAP_LOAD, &load);
        ASSERT_TRUE(accepted) << map.kind;
        EXPECT_TRUE(ManagerIsStarted()) << map.kind;
        EXPECT_EQ(SndGetMusicParam(), map.music) << map.kind;
        // The last map's agent went with its views.
        EXPECT_FALSE(AgentValidate(agent)) << map.kind;
        CreateArgs corner;
        corner.agent = ++agent;
        corner.agentDef = UiGameAgents::DEF;
        corner.x = 2900;
        corner.y = -2900;
        PaveMap();
        UiGameAgents::Create(corner);
        EXPECT_TRUE(AgentValidate(agent)) << map.kind;
    }
    Post(UI_MSG_AGENT_INIT_REPORTING);
    Left(1);
    EXPECT_FALSE(MapIsCreated());
    EXPECT_FALSE(ManagerIsStarted());
    EXPECT_FALSE(AgentValidate(agent));
}

// While the loading screen is up, the map just made is updated once for the camera's standard view
// of the start point and facing, so that what the first frames show is made before the world.
TEST_F(UiGameTest, ALoadedMapIsWarmedUpFromTheStartView) {
    Connect();
    const struct {
        float x, y, rotation;
    } starts[] = {{0, 0, 0}, {1000, -250, 2.5f}, {-3000, 2900, -1}};
    for (const auto& start : starts) {
        uint32_t accepted = 0;
        MissionMapLoad load = {L"(null)", 300, 0, start.x, start.y, start.rotation, 0, &accepted};
        Post(UI_MSG_MAP_LOAD, &load);
        ASSERT_TRUE(accepted);
        Vec3 eye, target, wantEye, wantTarget;
        MapGetLastView(&eye, &target);
        GmCamGetStartView(Vec2{start.x, start.y}, start.rotation, &wantEye, &wantTarget);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ((&eye.x)[i], (&wantEye.x)[i]) << start.x << " " << i;
            EXPECT_FLOAT_EQ((&target.x)[i], (&wantTarget.x)[i]) << start.x << " " << i;
        }
    }
    Left(1);
}

namespace {

// The account block the login server keeps, as the last sign-in delivered it.
void DeliverAccountBlock(const TArray<uint8_t>& block) {
    GcLoginState* login = GcGetLoginState();
    std::memcpy(login->authData, block.Ptr(), block.Count());
    login->authDataBytes = block.Count();
    login->authDataError = 0;
}

}  // namespace

// A key bound in one run is bound in the next, once the account signs in and its block arrives;
// an account whose login brings no block starts from the defaults, keeping nothing of the last.
TEST_F(UiGameTest, SigningInReadsTheAccountsPreferences) {
    const uint32_t key = 5, action = 200;
    const uint32_t unbound = PrefGetKeyMap()[key];
    ASSERT_NE(unbound, action);
    uint32_t map[KEYS];
    std::memcpy(map, PrefGetKeyMap(), sizeof(map));
    map[key] = action;
    PrefSetKeyMap(KEYS, map);
    TArray<uint8_t> stored;
    PrefBuildBlock(PREF_LOCATION_ACCT, &stored);
    // The next run starts from the defaults.
    PrefResetServerPrefs();
    ASSERT_EQ(PrefGetKeyMap()[key], unbound);
    DeliverAccountBlock(stored);
    SignIn();
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_SELECT);
    EXPECT_EQ(PrefGetKeyMap()[key], action);
    uint32_t remap[KEYS];
    FrameGetKeyRemap(KEYS, remap);
    EXPECT_EQ(remap[key], action);
    GcLogout();
    FrameDestroy(m_game);
    m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    SignIn();
    EXPECT_EQ(PrefGetKeyMap()[key], unbound);
    FrameGetKeyRemap(KEYS, remap);
    EXPECT_EQ(remap[key], unbound);
}

// The interface serves the account signed in: another account's sign-in starts the play time
// anew, the same account's again keeps it.
TEST_F(UiGameTest, AnotherAccountsSignInStartsThePlayTimeAnew) {
    SignIn(1);
    UiContext* context = UiContextGet();
    context->playStartMinutes -= 90;
    const uint32_t started = context->playStartMinutes;
    Logout(1, 0);
    Left(1);
    ASSERT_EQ(UiGetState(), UI_STATE_LOGIN);
    SignIn(1);
    EXPECT_EQ(context->playStartMinutes, started) << "the same account";
    Logout(1, 0);
    Left(1);
    SignIn(2);
    EXPECT_GE(context->playStartMinutes, started + 90) << "another account";
}

// Out of the world the player is offline to friends; the way back to the login page closes the
// chat log.
TEST_F(UiGameTest, LeavingTheWorldSetsThePlayerOfflineAndTheLoginPageClosesTheChatLog) {
    const struct {
        bool fullLogout;
        bool chatLogKept;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        Connect();
        Post(UI_MSG_CONTROLLED_CHAR_CHANGED);
        ChatCliStartup();
        FriendCliSetStatus(1);
        if (c.fullLogout)
            Logout(1, 0);
        Left(1);
        EXPECT_EQ(FriendCliGetStatus(), 0u) << c.fullLogout;
        EXPECT_EQ(ChatCliLogAddLine(TextEncode(8), 0) != 0, c.chatLogKept) << c.fullLogout;
        TextFlushTempBuffers();
        ChatCliShutdown();
    }
}

// An account without a home territory is asked for one in the account wizard; the home territory
// is kept for the next start; the offer of concise skill texts shows while the account's
// preference asks for it.
TEST_F(UiGameTest, SigningInAsksForWhatTheAccountLacks) {
    const struct {
        int32_t home;
        bool offer;
        bool asksTerritory;
    } cases[] = {{0, false, false}, {-1, false, true}, {2, true, false}};
    for (const auto& c : cases) {
        FrameDestroy(m_game);
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
        GcGetLoginState()->homeTerritory = c.home;
        // The account's preferences, which the login server keeps, ask for the offer or not.
        PrefSetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS, c.offer);
        TArray<uint8_t> stored;
        PrefBuildBlock(PREF_LOCATION_ACCT, &stored);
        DeliverAccountBlock(stored);
        SignIn();
        const uint32_t edit = FrameGetChild(m_game, UI_GAME_CHILD_ACCOUNT_EDIT);
        EXPECT_EQ(edit != 0, c.asksTerritory) << c.home;
        if (edit) {
            EXPECT_TRUE(FrameTestStyles(edit, 0x4000)) << c.home;
        }
        EXPECT_EQ(Has(UI_GAME_CHILD_SKILL_TEXT_OFFER), c.offer) << c.home;
        if (c.home >= 0) {
            EXPECT_EQ(int32_t(PrefGetValue(PREF_VALUE_TERRITORY)), c.home);
        }
    }
    PrefSetFlag(UI_PREF_FLAG_OFFER_CONCISE_SKILLS, false);
    GcGetLoginState()->homeTerritory = 0;
    GcGetLoginState()->authDataBytes = 0;
}

TEST_F(UiGameTest, AReasonToLeaveIsShown) {
    Connect();
    Post(UI_MSG_AGENT_INIT_REPORTING);
    Left(7);
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_SELECT);
    EXPECT_TRUE(Has(UI_GAME_CHILD_LEFT_ERROR));
}

// A second world message, or one without a loading screen before it, leaves one view and no
// assertion.
TEST_F(UiGameTest, WorldMessagesMakeOneView) {
    Post(UI_MSG_AGENT_INIT_REPORTING);
    EXPECT_EQ(UiGetState(), UI_STATE_IN_WORLD);
    uint32_t view = FrameGetChild(m_game, UI_GAME_CHILD_GAME_VIEW);
    Post(UI_MSG_CONTROLLED_CHAR_CHANGED);
    Post(UI_MSG_AGENT_INIT_REPORTING);
    EXPECT_EQ(FrameGetChild(m_game, UI_GAME_CHILD_GAME_VIEW), view);
    EXPECT_EQ(UiGetState(), UI_STATE_IN_WORLD);
}

TEST_F(UiGameTest, TravelErrors) {
    TravelError(0);
    EXPECT_FALSE(Has(UI_GAME_CHILD_TRAVEL_ERROR));
    TravelError(7);
    EXPECT_TRUE(Has(UI_GAME_CHILD_TRAVEL_ERROR));
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
    TravelError(106);
    EXPECT_TRUE(Has(UI_GAME_CHILD_MESSAGE));
    // Code 1 ends the sign-in: a new login page, the dialogs gone.
    Connect();
    TravelError(1);
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
    EXPECT_FALSE(Has(UI_GAME_CHILD_TRAVEL_ERROR));
}

// The travel-error dialog's retry waits behind the server-wait dialog with the screens disabled;
// cancelling the wait gives them back and says the travel is off.
TEST_F(UiGameTest, RetryingATravelWaitsUntilCancelled) {
    TravelError(7);
    uint32_t error = FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_ERROR);
    ASSERT_TRUE(error);
    FrameNotify(error, 7, 0, nullptr);
    uint32_t wait = FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_WAIT);
    ASSERT_TRUE(wait);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_game, UI_GAME_CHILD_PREGAME)));
    FrameNotify(wait, 7, 0, nullptr);
    EXPECT_FALSE(Has(UI_GAME_CHILD_TRAVEL_WAIT));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_game, UI_GAME_CHILD_PREGAME)));
    // A travel result closes the wait as well.
    FrameNotify(FrameGetChild(m_game, UI_GAME_CHILD_TRAVEL_ERROR), 7, 0, nullptr);
    EXPECT_TRUE(Has(UI_GAME_CHILD_TRAVEL_WAIT));
    TravelError(0);
    EXPECT_FALSE(Has(UI_GAME_CHILD_TRAVEL_WAIT));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_game, UI_GAME_CHILD_PREGAME)));
}

uint32_t s_travelCancelled;

uint32_t TravelCancelledProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_TRAVEL_CANCELLED)
        ++s_travelCancelled;
    return FrameDefProc(hdr, data, result);
}

// The party's question: two answers, no OK; its left answer gives the journey up.
TEST_F(UiGameTest, ThePartysQuestionOffersTwoAnswers) {
    PartyCliUiText none = {0, nullptr};
    Post(UI_MSG_PARTY_TEXT, &none);
    Post(UI_MSG_PARTY_TEXT, nullptr);
    EXPECT_FALSE(Has(UI_GAME_CHILD_QUESTION));
    PartyCliUiText text = {0, TextEncode(25)};
    Post(UI_MSG_PARTY_TEXT, &text);
    uint32_t question = FrameGetChild(m_game, UI_GAME_CHILD_QUESTION);
    ASSERT_TRUE(question);
    EXPECT_TRUE(FrameGetChild(question, DLGMSG_CHILD_BUTTON_4));
    EXPECT_TRUE(FrameGetChild(question, DLGMSG_CHILD_BUTTON_6));
    EXPECT_FALSE(FrameGetChild(question, DLGMSG_CHILD_BUTTON_5));
    s_travelCancelled = 0;
    uint32_t listener = FrameCreate(0, 0, 0, TravelCancelledProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_TRAVEL_CANCELLED);
    CtlBtnPress(FrameGetChild(question, DLGMSG_CHILD_BUTTON_4));
    EXPECT_EQ(s_travelCancelled, 1u);
    EXPECT_FALSE(Has(UI_GAME_CHILD_QUESTION));
    FrameDestroy(listener);
}

// A server notice: OK alone, which closes it.
TEST_F(UiGameTest, AServerNoticeHasOneButton) {
    Post(UI_MSG_SERVER_DIALOG_TEXT, const_cast<wchar_t*>(TextEncode(23)));
    uint32_t notice = FrameGetChild(m_game, UI_GAME_CHILD_NOTICE);
    ASSERT_TRUE(notice);
    EXPECT_FALSE(FrameGetChild(notice, DLGMSG_CHILD_BUTTON_4));
    CtlBtnPress(FrameGetChild(notice, DLGMSG_CHILD_BUTTON_5));
    EXPECT_FALSE(Has(UI_GAME_CHILD_NOTICE));
}

// Payloads of every UI message the frame hears, filled at random: no crash, no assertion, and the
// state stays one of the frame's answers.
TEST_F(UiGameTest, FuzzedMessagesKeepAValidState) {
    std::mt19937 random(52);
    const uint32_t messages[] = {UI_MSG_CONTROLLED_CHAR_CHANGED, UI_MSG_AGENT_INIT_REPORTING, UI_MSG_CINEMATIC_STARTED,
                                 UI_MSG_LOGOUT, UI_MSG_GAME_DISCONNECTED, UI_MSG_MISSION_TRAVEL_ERROR,
                                 UI_MSG_MAP_TRAVEL_START};
    uint32_t words[16];
    for (int i = 0; i < 3000; ++i) {
        for (uint32_t& word : words)
            word = random() % 3 ? random() % 12 : uint32_t(random());
        Post(messages[random() % (sizeof(messages) / sizeof(messages[0]))], words);
        UiState state = UiGetState();
        // Leaving to the login page logs out, which empties the list: character select then goes on
        // to creation.
        ASSERT_TRUE(state == UI_STATE_LOGIN || state == UI_STATE_CHAR_SELECT || state == UI_STATE_CHAR_CREATE_PREPARE ||
                    state == UI_STATE_LOADING || state == UI_STATE_IN_WORLD || state == UI_STATE_LOGGING_OUT)
            << "case " << i << " state " << state;
        // Dialogs pile up otherwise; the player would close them.
        for (uint32_t code = UI_GAME_CHILD_NOTICE; code < UI_GAME_CHILDREN; ++code) {
            if (uint32_t child = FrameGetChild(m_game, code))
                FrameDestroy(child);
        }
    }
}

}  // namespace

namespace {

// A game the player was in a moment ago, kept for the character playing now.
class UiGameRejoinTest : public UiGameTest {
protected:
    void SetUp() override {
        UiGameTest::SetUp();
        const uint8_t key[MISSION_CHARACTER_KEY_BYTES] = {7, 1, 7};
        MissionCliSetCharacter(key);
        IMissionCliGetContext()->travel.outpost = 1;
        MissionCliReconnectWrite();
        ASSERT_TRUE(MissionCliReconnectMatches(key));
    }
    void TearDown() override {
        MissionCliReconnectClear();
        IMissionCliGetContext()->travel.outpost = 0;
        UiGameTest::TearDown();
    }
    void Answer(uint32_t notifyId) { FrameNotify(FrameGetChild(m_game, UI_GAME_CHILD_RECONNECT), notifyId, 0, nullptr); }
    bool Rejoinable() { return MissionCliReconnectMatches(MissionCliGetCharacter()) != 0; }
};

}  // namespace

TEST_F(UiGameRejoinTest, ALostConnectionOffersToRejoin) {
    Connect();
    Post(UI_MSG_AGENT_INIT_REPORTING);
    Left(7);
    EXPECT_TRUE(Has(UI_GAME_CHILD_RECONNECT));
    EXPECT_FALSE(Has(UI_GAME_CHILD_LEFT_ERROR));
    EXPECT_FALSE(Has(UI_GAME_CHILD_PREGAME));
    Answer(7);
    EXPECT_FALSE(Rejoinable());
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
}

TEST_F(UiGameRejoinTest, OtherReasonsAndOtherCharactersGoBackAsBefore) {
    Connect();
    Post(UI_MSG_AGENT_INIT_REPORTING);
    Left(8);
    EXPECT_FALSE(Has(UI_GAME_CHILD_RECONNECT));
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_SELECT);
    const uint8_t other[MISSION_CHARACTER_KEY_BYTES] = {9};
    MissionCliSetCharacter(other);
    Connect();
    Post(UI_MSG_AGENT_INIT_REPORTING);
    Left(7);
    EXPECT_FALSE(Has(UI_GAME_CHILD_RECONNECT));
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_SELECT);
}

TEST_F(UiGameRejoinTest, TravelErrorsOfALostServerOfferToRejoinOthersForgetTheGame) {
    const struct {
        uint32_t code;
        bool offered;
    } cases[] = {{5, true}, {187, true}, {7, false}};
    for (const auto& c : cases) {
        TravelError(c.code);
        EXPECT_EQ(Has(UI_GAME_CHILD_RECONNECT), c.offered) << c.code;
        EXPECT_EQ(Has(UI_GAME_CHILD_TRAVEL_ERROR), !c.offered) << c.code;
        EXPECT_EQ(Rejoinable(), c.offered) << c.code;
        DestroyChildren();
    }
}

TEST_F(UiGameRejoinTest, YesRejoinsOrSaysItCannot) {
    TravelError(5);
    Answer(6);
    EXPECT_FALSE(Has(UI_GAME_CHILD_RECONNECT));
    EXPECT_FALSE(Has(UI_GAME_CHILD_LEFT_ERROR));
    MissionCliCancelTravel();
    TravelError(5);
    MissionCliReconnectClear();
    Answer(6);
    EXPECT_FALSE(Has(UI_GAME_CHILD_RECONNECT));
    EXPECT_TRUE(Has(UI_GAME_CHILD_LEFT_ERROR));
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
}

// The character whose game is kept is the one the login names as last played: the sign-in offers
// to rejoin that game, and the player's click on No forgets it, on Yes rejoins it as that
// character or says that it cannot.
TEST_F(UiGameRejoinTest, SigningInOffersToRejoinTheGameLastPlayed) {
    const uint8_t kept[MISSION_CHARACTER_KEY_BYTES] = {7, 1, 7};
    const uint8_t other[MISSION_CHARACTER_KEY_BYTES] = {9};
    const struct {
        const char* what;
        const uint8_t* lastPlayed;
        bool recordStays;  // till the answer
        uint32_t button;   // 0: no offer
        bool rejoinable;
        bool saysItCannot;
    } cases[] = {
        {"another character", other, true, 0, true, false},
        {"No", kept, true, UI_RECONNECT_CHILD_NO, false, false},
        {"Yes", kept, true, UI_RECONNECT_CHILD_YES, true, false},
        {"Yes without the record", kept, false, UI_RECONNECT_CHILD_YES, false, true},
    };
    for (const auto& c : cases) {
        FrameDestroy(m_game);
        m_game = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 2, UiGameProc, nullptr, L"Game");
        MissionCliCancelTravel();
        MissionCliSetCharacter(kept);
        MissionCliReconnectWrite();
        MissionCliSetCharacter(other);
        FriendCliSetStatus(0);
        SignIn(1, c.lastPlayed);
        const uint32_t offer = FrameGetChild(m_game, UI_GAME_CHILD_REJOIN_AT_SIGN_IN);
        EXPECT_EQ(offer != 0, c.button != 0) << c.what;
        EXPECT_EQ(UiGetState(), UI_STATE_CHAR_SELECT) << c.what;
        if (!offer)
            continue;
        EXPECT_TRUE(FrameTestStyles(offer, 0x20)) << c.what;
        if (!c.recordStays)
            MissionCliReconnectClear();
        // Without the form's placement the buttons lie on each other: the one pressed goes aside.
        const uint32_t button = FrameGetChild(offer, c.button);
        FrameSetRect(button, Vec2{300, 300}, Vec2{80, 20});
        UiTestClickFrame(button);
        EXPECT_FALSE(FrameIsValid(offer)) << c.what;
        EXPECT_EQ(MissionCliReconnectMatches(kept) != 0, c.rejoinable) << c.what;
        EXPECT_EQ(Has(UI_GAME_CHILD_LEFT_ERROR), c.saysItCannot) << c.what;
        if (c.button == UI_RECONNECT_CHILD_YES) {
            // The login's current character is the one rejoining.
            GcCharacterEntry current;
            GcFindCharacter(nullptr, &current);
            EXPECT_EQ(std::memcmp(MissionCliGetCharacter(), current.id, sizeof(current.id)), 0) << c.what;
            EXPECT_EQ(std::wstring(MissionCliGetCharacterName()), std::wstring(current.name)) << c.what;
            EXPECT_EQ(FriendCliGetStatus(), 1u) << c.what;
        } else {
            EXPECT_EQ(FriendCliGetStatus(), 0u) << c.what;
        }
    }
}

namespace {

// A request of the game server connection's type, waiting for the connection, that tells whether
// it was cancelled.
class UiGameConnectRequest : public CGcTrans {
public:
    explicit UiGameConnectRequest(bool* cancelled)
        : CGcTrans(GC_CODE_GAME | 16, GC_PROTOCOL_GAME), m_cancelled(cancelled) {}
    int Start() override { return 0; }
    void Send() override {}
    void Complete() override { *m_cancelled = m_error == GC_ERROR_CANCELLED; }

private:
    bool* m_cancelled;
};

}  // namespace

// The word to give up the game connection being made cancels it once; another request while the
// cancel is on its way stays.
TEST_F(UiGameTest, GivingUpTheConnectionCancelsItOnce) {
    IMissionCliGetContext()->travelFlags = MISSION_TRAVEL_CONNECTING;
    bool cancelled[2] = {};
    for (bool& heard : cancelled) {
        auto* request = MemNewObject<UiGameConnectRequest>(__FILE__, __LINE__, &heard);
        Post(UI_MSG_CANCEL_CONNECT);
        if (!heard)
            MemDeleteObject(request);
    }
    EXPECT_TRUE(cancelled[0]);
    EXPECT_FALSE(cancelled[1]);
    IMissionCliGetContext()->travelFlags = 0;
}

namespace {

// The maps creation asked to enter.
std::vector<uint32_t> s_createdMaps;

void CreationRedirect(uint32_t, uint32_t map, int32_t, uint32_t, uint32_t) {
    s_createdMaps.push_back(map);
}
void CreationJoin(uint32_t, const uint8_t*) {}
bool CreationAlone() { return false; }
void CreationNoPartyMap(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void CreationNoPartyInstance(const uint8_t*, uint32_t) {}
void CreationNoPartyLeave(uint32_t) {}
// The PvP flags of the creation characters asked for.
std::vector<uint32_t> s_preparedPvp;
void CreationPrepare(uint32_t pvp) {
    s_preparedPvp.push_back(pvp);
}
const UiTravelRequests s_creationTravel = {CreationRedirect,   CreationJoin,            CreationAlone,
                                           CreationNoPartyMap, CreationNoPartyInstance, CreationNoPartyLeave,
                                           CreationPrepare};

void CreationNoProfession(uint32_t, uint32_t) {}
void CreationNoDye(uint32_t, uint32_t) {}
const CharCreateRequests s_creationQuiet = {CreationNoProfession, CreationNoDye};

// An account without characters, signed in: character select hands over to the PvP/roleplay choice.
class UiGameCreationTest : public UiGameTest {
protected:
    void SetUp() override {
        UiGameTest::SetUp();
        UiTravelTestSetRequests(&s_creationTravel);
        CharCreateTestSetRequests(&s_creationQuiet);
        s_createdMaps.clear();
        s_preparedPvp.clear();
        GcCharactersClear();
        SignIn();
    }
    void TearDown() override {
        UiGameTest::TearDown();
        CharCreateTestSetRequests(nullptr);
        UiTravelTestSetRequests(nullptr);
    }
    uint32_t Pregame() { return FrameGetChild(m_game, UI_GAME_CHILD_PREGAME); }
    uint32_t Wizard() { return FrameGetChild(m_game, UI_GAME_CHILD_CHAR_CREATE); }
    void Choose(uint32_t pvp) {
        FrameNotify(FrameGetChild(Pregame(), UI_PREGAME_CHILD_PVP_CHOICE), 7, pvp, nullptr);
    }
    // A map other than the start map that a game server serves and a character may start in.
    static uint32_t ServedMap() {
        uint32_t map = 1;
        while (map < MISSIONS && (UiTravelEntryRequest(map, nullptr, 0, nullptr).map != map ||
                                  (MissionCliGetGameType(map, 0) >= GAME_TYPES &&
                                   MissionCliGetGameType(map, 1) >= GAME_TYPES)))
            ++map;
        return map;
    }
};

}  // namespace

TEST_F(UiGameCreationTest, TheReadyCreationCharacterOpensTheWizard) {
    ASSERT_EQ(UiGetState(), UI_STATE_CHAR_CREATE_PREPARE);
    // A word of the server before anything was asked opens nothing.
    Post(UI_MSG_GAME_VIEW_CLOSE);
    EXPECT_FALSE(Wizard());
    Choose(1);
    EXPECT_EQ(s_preparedPvp, std::vector<uint32_t>{1});
    EXPECT_TRUE(Has(UI_GAME_CHILD_PREPARE_WAIT));
    EXPECT_FALSE(FrameIsEnabled(Pregame()));
    Post(UI_MSG_GAME_VIEW_CLOSE);
    EXPECT_FALSE(Has(UI_GAME_CHILD_PREPARE_WAIT));
    ASSERT_TRUE(Wizard());
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_CREATE);
    EXPECT_TRUE(FrameIsEnabled(Pregame()));
    // Once open, a repeated word changes nothing.
    Post(UI_MSG_GAME_VIEW_CLOSE);
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_CREATE);
}

TEST_F(UiGameCreationTest, ACancelledWizardGoesWhenTheGameIsLeft) {
    Choose(0);
    EXPECT_EQ(s_preparedPvp, std::vector<uint32_t>{0});
    Post(UI_MSG_GAME_VIEW_CLOSE);
    ASSERT_TRUE(Wizard());
    FrameNotify(FrameGetChild(Wizard(), CHAR_CREATE_CHILD_CANCEL), CHAR_CREATE_NOTIFY_CLICK, 0, nullptr);
    EXPECT_TRUE(Wizard());
    Left(1);
    EXPECT_FALSE(Wizard());
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_CREATE_PREPARE);
}

TEST_F(UiGameCreationTest, TheCreatedCharacterEntersTheWorld) {
    Choose(0);
    Post(UI_MSG_GAME_VIEW_CLOSE);
    ASSERT_TRUE(Wizard());
    uint32_t map = ServedMap();
    ASSERT_LT(map, MISSIONS);
    CharCreateResult created = {{1, 2, 3, 4}, L"Mira Tand", map, 0, {}};
    FrameNotify(Wizard(), CHAR_CREATE_NOTIFY_CREATED, reinterpret_cast<uintptr_t>(&created), nullptr);
    EXPECT_EQ(std::wstring(MissionCliGetCharacterName()), L"Mira Tand");
    EXPECT_EQ(MissionCliGetCharacter()[4], 2u);
    EXPECT_EQ(s_createdMaps, std::vector<uint32_t>{map});
}

// The created character's travel opens the loading screen, which ends the wizard; then the creation
// map's connection ends. Leaving a map that only passes the player on keeps the loading screen;
// leaving any other map goes back to character select as before, which for an account without
// characters is the choice of the kind of character.
TEST_F(UiGameCreationTest, TheCreationMapsEndKeepsTheLoadingScreen) {
    const uint32_t PASSING_FLAGS = 0x220;
    uint32_t passing = 0, other = 0;
    while (passing < MISSIONS && !(ConstMissionGetClientData(passing)->flags & PASSING_FLAGS))
        ++passing;
    while (other < MISSIONS && (ConstMissionGetClientData(other)->flags & PASSING_FLAGS))
        ++other;
    ASSERT_LT(passing, MISSIONS);
    ASSERT_LT(other, MISSIONS);
    const struct {
        uint32_t left;
        UiState after;
    } cases[] = {{passing, UI_STATE_LOADING}, {other, UI_STATE_CHAR_CREATE_PREPARE}};
    for (const auto& c : cases) {
        Choose(0);
        Post(UI_MSG_GAME_VIEW_CLOSE);
        ASSERT_TRUE(Wizard());
        CharCreateResult created = {{1, 2, 3, 4}, L"Mira Tand", ServedMap(), 0, {}};
        FrameNotify(Wizard(), CHAR_CREATE_NOTIFY_CREATED, reinterpret_cast<uintptr_t>(&created), nullptr);
        Connect();
        ASSERT_EQ(UiGetState(), UI_STATE_LOADING);
        ASSERT_FALSE(Wizard());
        IMissionCliGetContext()->leftMapId = c.left;
        Left(0);
        EXPECT_EQ(UiGetState(), c.after) << "map left " << c.left;
        IMissionCliGetContext()->leftMapId = MISSIONS;
        DestroyChildren();
        FrameDestroy(m_game);
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
        SignIn();
    }
}

// Character select's play record: the mission client takes the character, and the world is asked
// for where its summary says.
TEST_F(UiGameCreationTest, PlayingACharacterEntersTheWorldWhereItsSummarySays) {
    uint32_t map = ServedMap();
    ASSERT_LT(map, MISSIONS);
    UiCharSummary summary;
    summary.map = map;
    TArray<uint8_t> bytes;
    UiCharSummaryEncode(summary, &bytes);
    ASSERT_LE(bytes.Count(), 64u);
    UiCharPlayRecord record = {{5, 6, 7, 8}, L"Kest Ravel", bytes.Count(), {}, 1};
    std::memcpy(record.summary, bytes.Ptr(), bytes.Count());
    FrameNotify(Pregame(), UI_PREGAME_NOTIFY_PLAY, reinterpret_cast<uintptr_t>(&record), nullptr);
    EXPECT_EQ(std::wstring(MissionCliGetCharacterName()), L"Kest Ravel");
    EXPECT_EQ(MissionCliGetCharacter()[1], 6u);
    EXPECT_EQ(s_createdMaps, std::vector<uint32_t>{map});
}

namespace {

// Whether the login page of Game frame `game` has a login running (its server-wait dialog).
bool SignInRuns(uint32_t game) {
    uint32_t pregame = FrameGetChild(game, UI_GAME_CHILD_PREGAME);
    uint32_t page = FrameGetChild(pregame, UI_PREGAME_CHILD_LOGIN);
    return FrameGetChild(FrameGetChild(page, 11), 11) != 0;
}

// A start record with account, password and character signs in by itself, once: the password
// goes, and the login page shown again after a full logout waits for the player. Without one of
// the three nothing is sent and the password stays for nobody but the record's owner to wipe.
TEST(UiGameStartRecordTest, AllThreeGivenSignInOnce) {
    const struct {
        const wchar_t* email;
        const wchar_t* password;
        const wchar_t* character;
        bool signsIn;
    } cases[] = {
        {L"pilot@example.org", L"s3cret", L"Aster Vale", true},
        {L"", L"s3cret", L"Aster Vale", false},
        {L"pilot@example.org", L"", L"Aster Vale", false},
        {L"pilot@example.org", L"s3cret", L"", false},
    };
    UiContextCreate();
    for (const auto& c : cases) {
        ClientStartInfo start = {};
        std::wcscpy(start.email, c.email);
        std::wcscpy(start.password, c.password);
        std::wcscpy(start.securityCharacterName, c.character);
        // The login page's account field takes the command line's account, as the record did.
        ParamSetString(PARAM_STRING_EMAIL, c.email);
        UiKeepStartInfo(&start);
        uint32_t game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
        EXPECT_EQ(SignInRuns(game), c.signsIn) << "account '" << c.email << "' character '" << c.character << "'";
        EXPECT_EQ(std::wstring(start.password), c.signsIn ? L"" : c.password);
        EXPECT_EQ(std::wstring(MissionCliGetAccountName()), c.email);
        if (c.signsIn) {
            MissionTravelStart travel = {7, 0, 0};
            FrameBroadcast(UI_MSG_MAP_TRAVEL_START, &travel, 0);
            FrameBroadcast(UI_MSG_CONTROLLED_CHAR_CHANGED, nullptr, 0);
            UiMsgLogout logout = {1, 0};
            FrameBroadcast(UI_MSG_LOGOUT, &logout, 0);
            uint32_t reason = 1;
            FrameBroadcast(UI_MSG_GAME_DISCONNECTED, &reason, 0);
            ASSERT_EQ(UiGetState(), UI_STATE_LOGIN);
            EXPECT_FALSE(SignInRuns(game));
        }
        FrameDestroy(game);
        UiKeepStartInfo(nullptr);
    }
    ParamSetString(PARAM_STRING_EMAIL, L"");
    MissionCliSetAccountName(L"");
    UiContextDestroy();
}

}  // namespace

namespace {

// The mission's skill icons wait in the cache without a user; leaving the world trims them to the
// hundred kept, and the cache goes with the Game frame.
TEST_F(UiGameTest, SkillIconsPreloadUnreferencedAndTrimWhenTheWorldIsLeft) {
    GmCtlTextureCacheCountingLoader loader;
    GmCtlTextureCache* cache = GmCtlSkImageCacheGetCache();
    ASSERT_TRUE(cache);
    std::vector<uint32_t> icons(150);
    for (uint32_t i = 0; i < icons.size(); ++i)
        icons[i] = 700000 + i;
    MissionManifestSkills skills = {uint32_t(icons.size()), icons.data()};
    Post(UI_MSG_MANIFEST_SKILLS_READY, &skills);
    for (uint32_t icon : icons)
        EXPECT_TRUE(GmCtlTextureCacheHolds(cache, icon)) << icon;
    EXPECT_EQ(loader.AllLoads(), 150u);
    Connect();
    Post(UI_MSG_AGENT_INIT_REPORTING);
    ASSERT_EQ(UiGetState(), UI_STATE_IN_WORLD);
    Left(1);
    EXPECT_EQ(GmCtlTextureCacheGetCount(cache), GM_CTL_SKILL_IMAGE_CACHE_KEPT);
    // Nobody holds them: all can go. The skill bar made in the world leaves the skill images'
    // shared empty icon, which their class keeps, with the cache, for as long as it lives.
    const uint32_t emptyIcon = 265559;
    GmCtlTextureCacheTrim(cache, 0);
    for (uint32_t icon : icons)
        EXPECT_FALSE(GmCtlTextureCacheHolds(cache, icon)) << icon;
    EXPECT_EQ(GmCtlTextureCacheGetCount(cache), GmCtlTextureCacheHolds(cache, emptyIcon) ? 1u : 0u);
    FrameDestroy(m_game);
    m_game = 0;
    cache = GmCtlSkImageCacheGetCache();
    EXPECT_TRUE(!cache || (GmCtlTextureCacheGetCount(cache) == 1 && GmCtlTextureCacheHolds(cache, emptyIcon)));
}

}  // namespace
