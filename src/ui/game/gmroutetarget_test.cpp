// The in-game view's routing of target changes (the trade button, the hover agent, the camera's
// look-at), a game master's examine mode as the chat and the game server see it, the player's
// flags changing, the developer's skill-use log and the observe key.
#include <string>
#include <utility>
#include <vector>

#include "base/os/win32/oskeys.h"
#include "client/agentview/avselect.h"
#include "client/comm/commcli.h"
#include "client/comm/commmsg.h"
#include "client/mission/missioncliui.h"
#include "client/pref/pref.h"
#include "client/trade/tradecliui.h"
#include "engine/const/constskill.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmtrade.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewhudnotify.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewstartmenu.h"
#include "ui/game/gmviewtarget.h"
#include "ui/game/inventory/inv_test.h"

namespace {

// Another player's character, one of another team's player, and a character without a player.
const AgentId FELLOW_AGENT = 8;
const uint32_t FELLOW_PLAYER = 32;
const AgentId RIVAL_AGENT = 10;
const uint32_t RIVAL_PLAYER = 33;
const AgentId LONER_AGENT = 9;

const uint32_t UI_MSG_EXAMINE_TARGET = 0x10000191;
const uint32_t UI_MSG_EXAMINE_TOGGLE = 0x10000192;
const uint32_t CHANNEL_GAME_MASTER = 10;
const uint32_t CHANNEL_SKILL_USE = 5;
const uint32_t TEXT_PLAIN = 8;
const uint32_t TEXT_UNKNOWN_AGENT = 3;
const uint32_t KEY_OBSERVE = 194;
const FrameMsgKey KEY_SKILL_USE_LOG = {'L', 0, KEY_MOD_CTRL | KEY_MOD_SHIFT};

using ChatLines = std::vector<std::pair<uint32_t, std::wstring>>;
ChatLines s_heardLines;

uint32_t HearLinesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_PRINT) {
        const CommChatPrint& print = *static_cast<const CommChatPrint*>(data);
        s_heardLines.emplace_back(print.commType, print.text);
    }
    return FrameDefProc(hdr, data, result);
}

std::wstring PlainText(const wchar_t* literal) {
    return TextEncodeArgs(TEXT_PLAIN, TEXT_PARAM_STR1, literal, TEXT_PARAM_END);
}

// The selection's record of a change of the target alone, or of the automatic target alone.
struct TargetChange {
    uint32_t words[6];
};
TargetChange NewTarget(uint32_t target) {
    return {{target, 1, 0, 0, target, 1}};
}
TargetChange NewAutoTargetOnly(uint32_t target, uint32_t autoTarget) {
    return {{target, 0, autoTarget, 1, target, 0}};
}

class GmRouteTargetTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        const CharCliClassInfo info = {};
        AddChar(FELLOW_AGENT, 52, 50)->m_playerId = FELLOW_PLAYER;
        CharCliPlayerSet(FELLOW_PLAYER, FELLOW_AGENT, &info, L"Brannoc Vale");
        CCharView* rival = AddChar(RIVAL_AGENT, 56, 50);
        rival->m_playerId = RIVAL_PLAYER;
        rival->m_relation = CHAR_RELATION_HOSTILE;
        AddChar(LONER_AGENT, 54, 50);
        // The target panel reads the map's record when the target changes.
        IMissionCliGetContext()->mapId = OUTPOST_MAP;
        m_listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearLinesProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
        s_heardLines.clear();
        CommCliResetSentLines();
    }
    void TearDown() override {
        for (uint32_t row = 0; row < DLGS; ++row)
            GmDialogShow(m_view, row, false, nullptr);
        LeaveMap();
        IMissionCliGetContext()->mapId = MISSIONS;
        IMissionCliGetContext()->playerFlags &= ~(PLAYER_FLAG_GAME_MASTER | PLAYER_FLAG_OBSERVER);
        FrameDestroy(m_listener);
        CharCliPlayerRemove(FELLOW_PLAYER);
        CommCliResetSentLines();
        GmViewTest::TearDown();
    }
    static void SetFlag(uint32_t flag, bool on) {
        uint32_t& flags = IMissionCliGetContext()->playerFlags;
        flags = on ? flags | flag : flags & ~flag;
    }
    static void Broadcast(uint32_t msgId, TargetChange change) { FrameBroadcast(msgId, change.words, 0); }
    // The lines sent since the last call.
    static std::vector<std::wstring> TakeSent() {
        std::vector<std::wstring> sent;
        for (uint32_t slot = 0; slot < COMM_SENT_LINES; ++slot) {
            if (const wchar_t* line = CommCliTestGetSentLine(slot))
                sent.push_back(line);
        }
        CommCliResetSentLines();
        return sent;
    }
    static ChatLines TakeLines() { return std::exchange(s_heardLines, {}); }
    uint32_t m_view = 0;
    uint32_t m_listener = 0;
};

}  // namespace

// The trade button offers a trade exactly while the target is another player's character of no
// other team and no trade is past its prompt.
TEST_F(GmRouteTargetTest, TheTradeButtonFollowsTheTargetAndTheTrade) {
    const uint32_t button = FrameGetChild(m_view, GM_VIEW_CHILD_TRADE_BUTTON);
    ASSERT_NE(button, 0u);
    const struct {
        AgentId target;
        bool shown;
    } cases[] = {
        {FELLOW_AGENT, true}, {RIVAL_AGENT, false}, {LONER_AGENT, false},
        {VIEW_AGENT, false},  {0, false},           {FELLOW_AGENT, true},
    };
    for (const auto& c : cases) {
        Broadcast(UI_MSG_TARGET_CHANGED, NewTarget(c.target));
        EXPECT_EQ(FrameIsShown(button), c.shown) << c.target;
    }
    uint32_t start[] = {0, FELLOW_AGENT};
    FrameBroadcast(UI_MSG_TRADE_STARTED, start, 0);
    ASSERT_NE(GmDialogGetFrame(m_view, DLG_TRADE), 0u);
    Broadcast(UI_MSG_TARGET_CHANGED, NewTarget(FELLOW_AGENT));
    EXPECT_FALSE(FrameIsShown(button)) << "a trade under way";
    AvSelectSetTarget(FELLOW_AGENT);
    FrameShow(button, false);
    GmDialogShow(m_view, DLG_TRADE, false, nullptr);
    EXPECT_TRUE(FrameIsShown(button)) << "the trade window went";
    Broadcast(UI_MSG_TARGET_CHANGED, NewAutoTargetOnly(FELLOW_AGENT, LONER_AGENT));
    EXPECT_TRUE(FrameIsShown(button)) << "the trade ended";
    AvSelectSetTarget(RIVAL_AGENT);
    FrameBroadcast(UI_MSG_TRADE_STARTED, start, 0);
    FrameShow(button, true);
    GmDialogShow(m_view, DLG_TRADE, false, nullptr);
    EXPECT_FALSE(FrameIsShown(button)) << "the target is of another team";
    AvSelectSetTarget(0);
}

// A request to trade with the partner whose prompt is open takes up the partner's request; one
// with another player ends the open trade first; an agent without a player or view asks nothing.
TEST_F(GmRouteTargetTest, ATradeRequestAnswersThePartnersPromptOrEndsAnotherTrade) {
    const auto request = [](AgentId agent) { FrameBroadcast(UI_MSG_TRADE_REQUEST, &agent, 0); };
    const auto pastPrompt = [this] {
        uint32_t past = 0;
        FrameSendMessage(GmDialogGetFrame(m_view, DLG_TRADE), GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &past);
        return past;
    };
    uint32_t asked[] = {1, FELLOW_AGENT};
    FrameBroadcast(UI_MSG_TRADE_STARTED, asked, 0);
    const uint32_t trade = GmDialogGetFrame(m_view, DLG_TRADE);
    ASSERT_NE(trade, 0u);
    for (AgentId ignored : {LONER_AGENT, AgentId(99)}) {
        request(ignored);
        ASSERT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), trade) << ignored;
        EXPECT_EQ(pastPrompt(), 0u) << ignored;
    }
    request(FELLOW_AGENT);
    ASSERT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), trade);
    EXPECT_EQ(pastPrompt(), 1u) << "the partner's prompt is answered";
    request(RIVAL_AGENT);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_TRADE), 0u) << "another player's request ends the trade";
}

// A new target becomes the hover agent until the mouse moves again; a new manual target ends the
// camera's look at another agent.
TEST_F(GmRouteTargetTest, ANewTargetIsHoveredAndANewManualOneEndsTheLookAt) {
    IGmViewSetFlag(GM_VIEW_MOUSE_MOVED, true);
    Broadcast(UI_MSG_TARGET_CHANGED, NewAutoTargetOnly(0, LONER_AGENT));
    EXPECT_TRUE(IGmViewGet()->flags & GM_VIEW_MOUSE_MOVED) << "the target stayed";
    EXPECT_EQ(AvSelectGetHighlight(), 0u);
    GmCamSetLookAtAgent(LONER_AGENT);
    ASSERT_EQ(IGmCamGet()->m_lookAt, LONER_AGENT);
    AvSelectSetTarget(FELLOW_AGENT);
    EXPECT_FALSE(IGmViewGet()->flags & GM_VIEW_MOUSE_MOVED);
    EXPECT_EQ(AvSelectGetHighlight(), FELLOW_AGENT);
    EXPECT_EQ(IGmCamGet()->m_lookAt, 0u);
    AvSelectSetTarget(0);
}

// A game master's examine mode says in the chat when it goes on and off; while on, every new
// target is examined on the game server, and the examine message examines the current target once
// whether the mode is on or not. For other players the messages do nothing.
TEST_F(GmRouteTargetTest, ExamineModeExaminesEveryNewTargetOfAGameMaster) {
    FrameBroadcast(UI_MSG_EXAMINE_TOGGLE, nullptr, 0);
    AvSelectSetTarget(FELLOW_AGENT);
    FrameBroadcast(UI_MSG_EXAMINE_TARGET, nullptr, 0);
    EXPECT_EQ(TakeLines(), ChatLines{}) << "no game master";
    EXPECT_EQ(TakeSent(), std::vector<std::wstring>{});

    SetFlag(PLAYER_FLAG_GAME_MASTER, true);
    FrameBroadcast(UI_MSG_EXAMINE_TOGGLE, nullptr, 0);
    EXPECT_EQ(TakeLines(), (ChatLines{{CHANNEL_GAME_MASTER, PlainText(L"Examine mode enabled.")}}));
    const struct {
        const char* name;
        TargetChange change;
        std::vector<std::wstring> sent;
    } steps[] = {
        {"a new target", NewTarget(LONER_AGENT), {L"/.examine 9"}},
        {"the same target", NewAutoTargetOnly(LONER_AGENT, FELLOW_AGENT), {}},
        {"no target", NewTarget(0), {}},
        {"an agent without a view", NewTarget(99), {}},
    };
    for (const auto& step : steps) {
        Broadcast(UI_MSG_TARGET_CHANGED, step.change);
        EXPECT_EQ(TakeSent(), step.sent) << step.name;
    }
    AvSelectSetTarget(RIVAL_AGENT);
    EXPECT_EQ(TakeSent(), std::vector<std::wstring>{L"/.examine 10"}) << "the selection's own change";

    FrameBroadcast(UI_MSG_EXAMINE_TOGGLE, nullptr, 0);
    EXPECT_EQ(TakeLines(), (ChatLines{{CHANNEL_GAME_MASTER, PlainText(L"Examine mode disabled.")}}));
    AvSelectSetTarget(FELLOW_AGENT);
    EXPECT_EQ(TakeSent(), std::vector<std::wstring>{});
    FrameBroadcast(UI_MSG_EXAMINE_TARGET, nullptr, 0);
    EXPECT_EQ(TakeSent(), std::vector<std::wstring>{L"/.examine 8"});
    AvSelectSetTarget(0);
}

// The player's flags changed: the keys follow (a new game master's developer keys reach the view),
// examine mode ends with the game master's rights, and the start menu's floating icons are those
// of the items the menu now enables.
TEST_F(GmRouteTargetTest, ThePlayersNewFlagsRenewKeysIconsAndExamineRights) {
    // The developer's key as the keyboard brings it: pressed and released.
    const auto pressSkillLogKey = [] {
        IFrameKeyDown(KEY_SKILL_USE_LOG);
        IFrameKeyUp(KEY_SKILL_USE_LOG);
        return (IGmViewGet()->flags & GM_VIEW_SKILL_USE_LOG) != 0;
    };
    EXPECT_FALSE(pressSkillLogKey()) << "no game master";
    SetFlag(PLAYER_FLAG_GAME_MASTER, true);
    EXPECT_FALSE(pressSkillLogKey()) << "the keys not yet registered anew";
    FrameBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr, 0);
    EXPECT_TRUE(pressSkillLogKey());
    EXPECT_FALSE(pressSkillLogKey());

    FrameBroadcast(UI_MSG_EXAMINE_TOGGLE, nullptr, 0);
    FrameBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr, 0);
    EXPECT_TRUE(IGmViewGet()->flags & GM_VIEW_EXAMINE) << "still a game master";
    SetFlag(PLAYER_FLAG_GAME_MASTER, false);
    FrameBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr, 0);
    EXPECT_FALSE(IGmViewGet()->flags & GM_VIEW_EXAMINE);
    AvSelectSetTarget(FELLOW_AGENT);
    EXPECT_EQ(TakeSent(), std::vector<std::wstring>{});
    AvSelectSetTarget(0);

    // Item 0 is no observer's, item 11 only an observer's; both keep a floating icon.
    const uint32_t ITEM_PLAYERS = 0, ITEM_OBSERVERS = 11;
    std::vector<std::pair<uint32_t, PrefWindow>> kept;
    for (uint32_t item : {ITEM_PLAYERS, ITEM_OBSERVERS}) {
        const uint32_t pref = GmStartMenuGetWindowPref(item);
        PrefWindow window;
        PrefGetWindow(pref, &window);
        kept.emplace_back(pref, window);
        PrefSetWindow(pref, PrefWindow{0, 10, 40, 40, 10});
    }
    const auto icon = [this](uint32_t item) { return FrameGetChild(m_view, GM_VIEW_CHILD_START_MENU_ICON + item); };
    for (bool observer : {false, true, false}) {
        SetFlag(PLAYER_FLAG_OBSERVER, observer);
        FrameBroadcast(UI_MSG_PLAYER_FLAGS_CHANGED, nullptr, 0);
        EXPECT_EQ(icon(ITEM_PLAYERS) != 0, !observer) << observer;
        EXPECT_EQ(icon(ITEM_OBSERVERS) != 0, observer) << observer;
    }
    for (const auto& pref : kept)
        PrefSetWindow(pref.first, pref.second);
}

// While a game master's Ctrl+Shift+L has the view subscribe them, each skill-use message prints
// the agent, what it did and the skill on the skill-use channel; afterwards nothing.
TEST_F(GmRouteTargetTest, TheSkillUseLogPrintsWhileSubscribed) {
    const uint32_t skill = 5;
    const struct {
        uint32_t msgId;
        AgentId agent;
        const wchar_t* did;
    } uses[] = {
        {0x10000023, FELLOW_AGENT, L" canceled "}, {0x10000024, FELLOW_AGENT, L" executed "},
        {0x10000025, VIEW_AGENT, L" used "},       {0x10000026, LONER_AGENT, L" was interrupted while using "},
        {0x10000027, 99, L" is warming up "},
    };
    const auto broadcast = [&](uint32_t msgId, AgentId agent, uint32_t skillId) {
        uint32_t record[] = {agent, skillId};
        FrameBroadcast(msgId, record, 0);
    };
    for (const auto& use : uses)
        broadcast(use.msgId, use.agent, skill);
    EXPECT_EQ(TakeLines(), ChatLines{}) << "the log is off";

    SetFlag(PLAYER_FLAG_GAME_MASTER, true);
    ASSERT_TRUE(GmViewKeyDown(m_view, KEY_SKILL_USE_LOG));
    ChatLines expected;
    for (const auto& use : uses) {
        broadcast(use.msgId, use.agent, skill);
        TArray<wchar_t> line;
        TextAppendCodedTo(&line, use.agent == 99 ? TextEncode(TEXT_UNKNOWN_AGENT) : CharCliAgentGetName(use.agent));
        TextAppendArgsTo(&line, TEXT_PLAIN, TEXT_PARAM_STR1, use.did, TEXT_PARAM_END);
        expected.emplace_back(CHANNEL_SKILL_USE, TextAppendTo(&line, ConstSkillGet(skill)->name));
    }
    broadcast(0x10000024, FELLOW_AGENT, CONST_SKILLS);
    EXPECT_EQ(TakeLines(), expected);

    ASSERT_TRUE(GmViewKeyDown(m_view, KEY_SKILL_USE_LOG));
    broadcast(0x10000024, FELLOW_AGENT, skill);
    EXPECT_EQ(TakeLines(), ChatLines{}) << "the log is off again";
}

// The observe key asks an observer whether to leave; a player it never asks.
TEST_F(GmRouteTargetTest, TheObserveKeyAsksAnObserverWhetherToLeave) {
    const FrameMsgKey observe = {KEY_OBSERVE, 0, 0};
    GmViewKeyDown(m_view, observe);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_LEAVE_OBSERVER), 0u);
    GmDialogShow(m_view, DLG_OBSERVE_SELECT, false, nullptr);

    SetFlag(PLAYER_FLAG_OBSERVER, true);
    EXPECT_TRUE(GmViewKeyDown(m_view, observe));
    EXPECT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_LEAVE_OBSERVER), 0u);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_OBSERVE_SELECT), 0u);
}

namespace {

// Examine mode inside the program that a run against the loopback game server starts: the
// commands reach the server with the examined agent as their target word.
class GmExaminePeerWorld : public InvPeerWorld<GmCamTest> {
public:
    void Body() override {
        AddChar(FELLOW_AGENT);
        AddChar(LONER_AGENT);
        IGmViewGet()->flags = 0;
        IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_GAME_MASTER;
        const uint32_t view = FrameCreate(0, 0, 6, FrameDefProc, nullptr, L"GmView");
        GmViewExamineToggle(view, UI_MSG_EXAMINE_TOGGLE, nullptr);
        TargetChange change = NewTarget(FELLOW_AGENT);
        GmViewTargetChanged(view, UI_MSG_TARGET_CHANGED, change.words);
        GmViewExamineToggle(view, UI_MSG_EXAMINE_TOGGLE, nullptr);
        change = NewTarget(LONER_AGENT);
        GmViewTargetChanged(view, UI_MSG_TARGET_CHANGED, change.words);
        AvSelectSetTarget(LONER_AGENT);
        GmViewExamineTarget(view, UI_MSG_EXAMINE_TARGET, nullptr);
        FrameDestroy(view);
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_GAME_MASTER;
        IGmViewGet()->flags = 0;
    }
};

void ExaminePeerScript() {
    static GmExaminePeerWorld s_world;
    s_world.Run();
}

}  // namespace

TEST(GmExaminePeerTest, TheExamineCommandsReachTheGameServer) {
    const TestGameRequestRun run = {CommMsgRegister, ExaminePeerScript, 98, 98};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 98 [8, '/.examine 8']|98 [9, '/.examine 9']|\n"));
}
