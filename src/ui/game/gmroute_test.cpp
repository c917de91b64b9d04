// The in-game view's routing of the client modules' UI messages, in a player's and an observer's
// view: the windows and calls each routed message reaches, the screen-effect presets, the trade
// start and the vendor windows, and a seeded fuzz of the routed payloads.
#include "ui/game/gmroute.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/account/accountcli.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanagerint.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/cinematic/cinematiccli.h"
#include "client/comm/commcli.h"
#include "client/item/itemcli.h"
#include "client/party/partycli_test.h"
#include "client/party/partycliui.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/event/eventcontext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frnonclient.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/agenttext/atfloat.h"
#include "ui/game/agenttext/atmodelnumber.h"
#include "ui/game/agenttext/atmodeltext.h"
#include "ui/game/agenttext/atmonolog.h"
#include "ui/game/agenttext/atname.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/dialog/gmagentdialogue.h"
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/dialog/gmvote.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmanim.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmhint.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmlabel.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmtexts_test.h"
#include "ui/game/gmunlockblurb.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewitemmove.h"
#include "ui/game/gmviewstartmenu.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/score/scoresummary.h"
#include "ui/game/templates/templates.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/uiframequeue.h"
#include "ui/uioptcustomize.h"
#include "ui/uiroot.h"

namespace {

// A second character, of another player: the trade partner and the speaker.
const AgentId PARTNER_AGENT = 8;
const uint32_t PARTNER_PLAYER = 32;
// A character without a player.
const AgentId STRANGER_AGENT = 9;

const wchar_t LINE_TEXT[] = L"\x108\x107Hail, traveller\x1";

// The fuzz of the routed payloads ends a batch every so many cases, and makes a new view every so
// many: 600 cases, the bounded run, need no new one.
const size_t FUZZ_BATCH_CASES = 16;
const size_t FUZZ_VIEW_CASES = 1024;

// Each test runs in a player's view and in an observer's.
class GmRouteTest : public GmViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        AddChar(PARTNER_AGENT, 52, 50)->m_playerId = PARTNER_PLAYER;
        AddChar(STRANGER_AGENT, 54, 50);
        if (Observer())
            IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        IMissionCliGetContext()->mapId = MISSIONS;
        LeaveMap();
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
        GmViewTest::TearDown();
    }
    static bool Observer() { return GetParam(); }
    // Closes every dialog, the trade window too.
    void CloseDialogs() const {
        for (uint32_t row = 0; row < DLGS; ++row)
            GmDialogShow(m_view, row, false, nullptr);
    }
    // Ends a batch of fuzz cases as the world would end what they made, so that a long run keeps
    // little more than a batch's worth: blocks made in a case are guarded, each taking memory
    // mappings of its own from the guard's budget, and a run that piled them up guarded nothing
    // more. A frame as the toolkit runs it (its timers and fades end the flashes, labels and texts
    // that time out), the dialogs closed, the queued cards and notices gone (each waits seconds for
    // the one before, and the cases post far faster), the log lines the cases caused dropped.
    void EndFuzzBatch() {
        const uint32_t ms = 50;
        const float seconds = float(ms) / 1000;
        BeginFrame(ms);
        IFrameTimersTick(seconds);
        IFrameLayoutPass();
        EndFrame(ms);
        IFrameContentPass(seconds);
        GmDialogCloseAll(m_view);
        // A queue that goes with its last card goes when cleared: the next is taken first.
        for (uint32_t child = FrameGetRelative(m_view, FRAME_REL_FIRST_CHILD, 0), next; child; child = next) {
            next = FrameGetRelative(m_view, FRAME_REL_NEXT_SIBLING, child);
            if (FrameHasClass(child, UiFrameQueueProc))
                FrameSendMessage(child, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        }
        s_logged.clear();
    }
    // A new view, made outside the guard, in place of one whose chat log and panels the cases
    // filled with guarded blocks: a long run's view would otherwise keep ever more of them, up to
    // the guard's budget (the chat log alone keeps 512 lines of about ten blocks each).
    void RenewView() {
        FrameDestroy(m_view);
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    // After the fuzz's `count`th case.
    void EndFuzzCase(size_t count) {
        if (count % FUZZ_BATCH_CASES == 0)
            EndFuzzBatch();
        if (count % FUZZ_VIEW_CASES == 0)
            RenewView();
    }
    uint32_t m_view = 0;
};

bool IsSubscribed(uint32_t frame, uint32_t msgId) {
    const TList<FrameSubscription>& list = IFrameGet(frame)->msg.subscriptions;
    for (const FrameSubscription* s = list.Head(); s; s = list.Next(s)) {
        if (s->id == msgId)
            return true;
    }
    return false;
}

// A payload as the posting module lays it out, and the child of the view it makes. The words not
// given are 0: room for the longest record (a template to save), whose pointers past the words
// given are then null.
struct RouteCase {
    uint32_t msgId;
    uint32_t words[sizeof(TemplatesSaveOpen) / sizeof(uint32_t)];
    uint32_t child;
};

const RouteCase DIALOG_CASES[] = {
    {0x10000028, {0x108}, 25},  // the coded text of string 8
    {0x10000040, {1}, 36},
    {0x10000041, {1}, 27},
    {0x10000042, {1}, 30},
    {0x10000043, {1}, 33},
    {0x10000044, {1}, 42},
    {0x100000A3, {5, PARTNER_AGENT}, 62},
    {0x100000B3, {0, PARTNER_AGENT, 0, 1}, 72},
    {0x100000B3, {6, PARTNER_AGENT, 0, 1}, 73},
    {0x10000160, {1, PARTNER_AGENT}, 71},
    {0x1000016A, {0}, 27},
    {0x10000187, {1}, 27},
    {0x1000018D, {1}, 28},
    {0x10000190, {1}, 29},
    {0x10000193, {1}, 33},
    {0x10000196, {1}, 34},
    {0x100001A8, {1}, 47},
    {0x100001B7, {1}, 68},
    {0x100001B8, {0}, 70},
    {0x100001B8, {1}, 69},
    {0x100001B9, {0, 0}, 65},
    {0x100001B9, {0, 1}, 64},
};

}  // namespace

// Each routed message that opens a window opens it, in a player's and an observer's view alike.
TEST_P(GmRouteTest, RoutedMessagesOpenTheirWindowsInBothViews) {
    for (const RouteCase& c : DIALOG_CASES) {
        CloseDialogs();
        ASSERT_EQ(FrameGetChild(m_view, c.child), 0u) << std::hex << c.msgId;
        RouteCase payload = c;
        FrameBroadcast(c.msgId, payload.words, 0);
        EXPECT_NE(FrameGetChild(m_view, c.child), 0u) << std::hex << c.msgId;
    }
}

// A template load or save dialog opens for a character the view knows, and for no other.
TEST_P(GmRouteTest, TemplateDialogsOpenForKnownCharactersOnly) {
    const struct {
        RouteCase route;
        bool opens;
    } cases[] = {
        {{0x100001B6, {0, VIEW_AGENT}, 67}, true},
        {{0x100001B6, {1, 0}, 66}, false},
        {{0x100001B6, {0, 99}, 67}, false},
        {{0x100001B8, {0, 99}, 70}, false},
    };
    for (const auto& c : cases) {
        CloseDialogs();
        RouteCase payload = c.route;
        FrameBroadcast(c.route.msgId, payload.words, 0);
        EXPECT_EQ(FrameGetChild(m_view, c.route.child) != 0, c.opens) << std::hex << c.route.msgId << " " << c.route.words[1];
    }
}

// The view subscribes every message it routes, and the party message of its kind of player.
TEST_P(GmRouteTest, TheViewSubscribesItsMessages) {
    EXPECT_EQ(GmViewRouteCount() + 1, 148u);
    for (uint32_t index = 0; index < GmViewRouteCount(); ++index)
        EXPECT_TRUE(IsSubscribed(m_view, GmViewRouteGetId(index))) << std::hex << GmViewRouteGetId(index);
    EXPECT_EQ(IsSubscribed(m_view, 0x10000129), Observer());
    EXPECT_EQ(IsSubscribed(m_view, 0x10000112), !Observer());
}

// A player's own party list replaced: the hero commanders follow the heroes the party lists.
TEST_P(GmRouteTest, ANewOwnPartyListSyncsTheHeroCommanders) {
    if (Observer())
        GTEST_SKIP() << "an observer's party list is another message";
    const uint32_t party = 3, heroAgent = 40, heroId = 6, goneHero = 20;
    CharCliHeroData hero = {};
    hero.hero = heroId;
    HeroDataAdd(&hero);
    HeroActivate(heroId, heroAgent, 0, 0);
    PartyCliTestBuild(party, {VIEW_PLAYER, PARTNER_PLAYER});
    PartyCliTestReceive({449, party, VIEW_PLAYER, heroAgent, heroId, 0});
    GmHeroCommanderAdd(goneHero);
    PartyCliTestReceive({433, party, 1});
    EXPECT_EQ(GmHeroCommanderFind(goneHero), nullptr) << "a hero the party does not list";
    const GmHeroCommander* kept = GmHeroCommanderFind(heroId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->rosterIndex, 0u);
    HeroRemoveAgent(heroAgent);
    PartyCliReset();
}

// The leader's wait for a battle opens the battle guide in an outpost of map type 4 and closes it
// when it ends; in another map, or for a member who does not lead, it stays closed.
TEST_P(GmRouteTest, TheLeadersWaitOpensTheBattleGuideInItsOutposts) {
    const uint32_t party = 3, battleType = 4;
    std::vector<ConstMissionClientData> maps(MISSIONS);
    for (uint32_t map = 0; map < MISSIONS; ++map)
        maps[map] = *ConstMissionGetClientData(map);
    const uint32_t otherType = maps[OUTPOST_MAP].kind;
    ASSERT_NE(otherType, battleType);
    ConstMissionTestSetClientData(maps.data());
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t mapId = mission->mapId, mapKind = mission->mapKind;
    mission->mapId = OUTPOST_MAP;
    mission->mapKind = MISSION_MAP_OUTPOST;
    PartyCliTestBuild(party, {VIEW_PLAYER, PARTNER_PLAYER});
    PartyCliTestReceive({433, party, 1});
    struct Case {
        uint32_t mapType;
        uint32_t wait;
        bool open;
    };
    const Case cases[] = {{battleType, 1, true}, {battleType, 0, false}, {otherType, 1, false}};
    for (const Case& c : cases) {
        maps[OUTPOST_MAP].kind = c.mapType;
        uint32_t wait = c.wait;
        FrameBroadcast(0x100001A3, &wait, 0);
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE) != 0, c.open) << c.mapType << " " << c.wait;
    }
    maps[OUTPOST_MAP].kind = battleType;
    PartyCliTestReceive({457, 0});
    uint32_t wait = 1;
    FrameBroadcast(0x100001A3, &wait, 0);
    EXPECT_EQ(GmDialogGetFrame(m_view, DLG_PARTY_BATTLE), 0u) << "a member who does not lead";
    PartyCliReset();
    mission->mapId = mapId;
    mission->mapKind = mapKind;
    ConstMissionTestSetClientData(nullptr);
}

// The shakes' values come from the game server's camera message and the cut-scene scripts: one
// that is no number, or a smooth shake running backwards, is refused, and the camera keeps a picture
// that name plates can fade by.
TEST_P(GmRouteTest, AShakeThatIsNoNumberLeavesTheCameraWhole) {
    const float nan = std::nanf(""), inf = INFINITY;
    const wchar_t* const noNumber = L"GmView: a camera shake with a value that is no number is ignored";
    const wchar_t* const backwards = L"GmView: a smooth camera shake with a period below zero is ignored";
    const struct {
        uint32_t msgId;
        float words[3];
        const wchar_t* line;
    } cases[] = {
        {0x10000071, {-0.0f, nan, 2.0f}, noNumber},
        {0x10000071, {nan, 0.5f, 1.0f}, noNumber},
        {0x10000071, {1.0f, 0.5f, inf}, noNumber},
        {0x10000071, {1.0f, -0.5f, 2.0f}, backwards},
        {0x10000071, {1.0f, -5.7e-29f, 2.0f}, backwards},
        {0x10000070, {inf, 1.0f}, noNumber},
        {0x10000070, {1.0f, nan}, noNumber},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        float words[3] = {c.words[0], c.words[1], c.words[2]};
        FrameBroadcast(c.msgId, words, 0);
        for (int frame = 0; frame < 3; ++frame) {
            BeginFrame(50);
            EndFrame(50);
        }
        Vec3 eye, target;
        float fov;
        GmCamGetPosition(&eye, &target, &fov);
        EXPECT_TRUE(std::isfinite(eye.x + eye.y + eye.z + target.x + target.y + target.z))
            << std::hex << c.msgId << " " << c.words[0] << " " << c.words[1] << " " << c.words[2];
        EXPECT_TRUE(log.Has(c.line)) << std::hex << c.msgId << " " << c.words[1];
    }
}

// A buff on the controlled character gives the camera its effect (another agent's does not); its
// removal names the buff in the value word alone: the camera forgets the effect.
TEST_P(GmRouteTest, TheControlledCharactersBuffsComeAndGoAsCameraEffects) {
    const CharCliBuffTarget buff = {GM_CAM_SKILL_OVERHEAD, 0, 77, 0, 0, 0};
    CharCliBuffMessage<CharCliBuffTarget> added = {PARTNER_AGENT, &buff};
    FrameBroadcast(UI_MSG_BUFF_TARGET_ADDED, &added, 0);
    EXPECT_EQ(IGmCamGet()->m_effects.Head(), nullptr) << "another agent's buff";
    added.agent = VIEW_AGENT;
    FrameBroadcast(UI_MSG_BUFF_TARGET_ADDED, &added, 0);
    ASSERT_NE(IGmCamGet()->m_effects.Head(), nullptr);
    FrameBroadcast(0x10000057, nullptr, 77);
    EXPECT_EQ(IGmCamGet()->m_effects.Head(), nullptr);
}

// Only the local player's heroes are commanded: one joining gets a commander, one leaving loses it.
TEST_P(GmRouteTest, TheLocalPlayersHeroesComeAndGoAsCommanders) {
    const uint32_t heroAgent = 40;
    const uint32_t heroId = 6;
    const PartyCliHero other = {heroAgent, PARTNER_PLAYER, heroId, {0, 0}, 0};
    PartyCliUiEntry added = {0, &other};
    FrameBroadcast(0x1000011C, &added, 0);
    EXPECT_EQ(GmHeroCommanderFind(heroId), nullptr);
    const PartyCliHero own = {heroAgent, VIEW_PLAYER, heroId, {0, 0}, 0};
    added.entry = &own;
    FrameBroadcast(0x1000011C, &added, 0);
    ASSERT_NE(GmHeroCommanderFind(heroId), nullptr);
    uint32_t otherRemoved[] = {0, heroAgent, PARTNER_PLAYER, heroId};
    FrameBroadcast(0x1000011D, otherRemoved, 0);
    EXPECT_NE(GmHeroCommanderFind(heroId), nullptr);
    uint32_t ownRemoved[] = {0, heroAgent, VIEW_PLAYER, heroId};
    FrameBroadcast(0x1000011D, ownRemoved, 0);
    EXPECT_EQ(GmHeroCommanderFind(heroId), nullptr);
}

// The character client's attribute changes reach the skill lists' memory: the first point in an
// attribute opens its group in the lists sorted by attribute, and the attribute's removal closes it.
// A hero of the local player joining the party opens the groups of the attributes it has points in.
TEST_P(GmRouteTest, AttributeChangesOpenAndCloseTheirSkillGroups) {
    const uint32_t attribute = 7, heroAttribute = 3, heroAgent = 40, heroId = 6;
    auto isOpen = [](uint32_t agent, uint32_t attrib) {
        return SkillListContextIsGroupOpen(agent, GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE,
                                           attrib);
    };
    CharCliAttribCreate(VIEW_AGENT, 100, 0);
    ASSERT_EQ(isOpen(VIEW_AGENT, attribute), 0u);
    CharCliAttribSetEntry(VIEW_AGENT, attribute, 1, 1);
    EXPECT_EQ(isOpen(VIEW_AGENT, attribute), 1u);
    // A new list from the server drops the attribute's points without a word on it; its removal says so.
    CharCliAttribSetEntries(VIEW_AGENT, 0, nullptr, nullptr, nullptr);
    ASSERT_EQ(isOpen(VIEW_AGENT, attribute), 1u);
    CharCliAttribRemoved removed = {VIEW_AGENT, attribute};
    FrameBroadcast(0x1000002D, &removed, 0);
    EXPECT_EQ(isOpen(VIEW_AGENT, attribute), 0u);

    CharCliHeroData hero = {};
    hero.hero = heroId;
    HeroDataAdd(&hero);
    HeroActivate(heroId, heroAgent, 0, 0);
    CharCliAttribCreate(heroAgent, 100, 0);
    // The hero's points open its group as they arrive; forgotten, its joining the party opens it again.
    CharCliAttribSetEntry(heroAgent, heroAttribute, 2, 2);
    ASSERT_EQ(isOpen(heroAgent, heroAttribute), 1u);
    SkillListContextReset();
    ASSERT_EQ(isOpen(heroAgent, heroAttribute), 0u);
    const PartyCliHero own = {heroAgent, VIEW_PLAYER, heroId, {0, 0}, 0};
    PartyCliUiEntry added = {0, &own};
    FrameBroadcast(0x1000011C, &added, 0);
    EXPECT_EQ(isOpen(heroAgent, heroAttribute), 1u);
    HeroRemoveAgent(heroAgent);
    SkillListContextReset();
}

// Texts over agents: a floating text, a model number and text, and a name plate are the view's
// children by agent; their removal messages destroy them.
TEST_P(GmRouteTest, TextsOverAgentsComeAndGoByAgent) {
    const uint32_t view = m_view;
    AtFloatInfo floating = {PARTNER_AGENT, 0, LINE_TEXT, 0xFFFFFFFF, 0, 0};
    FrameBroadcast(0x1000000D, &floating, 0);
    EXPECT_NE(FrameGetChild(view, 0x1000000 + PARTNER_AGENT), 0u);
    void* agent = reinterpret_cast<void*>(uintptr_t(PARTNER_AGENT));
    FrameBroadcast(0x1000000E, agent, 0);
    EXPECT_EQ(FrameGetChild(view, 0x1000000 + PARTNER_AGENT), 0u);
    AtModelNumberInfo number = {PARTNER_AGENT, 0, nullptr, 0, 0, 0, 0, -7};
    FrameBroadcast(0x1000000F, &number, 0);
    EXPECT_NE(FrameGetChild(view, 0x1000000 + PARTNER_AGENT), 0u);
    FrameBroadcast(0x10000010, agent, 0);
    EXPECT_EQ(FrameGetChild(view, 0x1000000 + PARTNER_AGENT), 0u);
    AtModelTextInfo modelText = {PARTNER_AGENT, 0, LINE_TEXT, 0xFFFFFFFF, 0, 0};
    FrameBroadcast(0x10000011, &modelText, 0);
    EXPECT_NE(FrameGetChild(view, 0x1000000 + PARTNER_AGENT), 0u);
    FrameBroadcast(0x10000012, agent, 0);
    EXPECT_EQ(FrameGetChild(view, 0x1000000 + PARTNER_AGENT), 0u);
    AtNameInfo plate = {PARTNER_AGENT, 0, 0, LINE_TEXT, -3, 0, 0, 0, nullptr, 0, 0};
    FrameBroadcast(0x10000019, &plate, 0);
    EXPECT_NE(FrameGetChild(view, 0x3000000 + PARTNER_AGENT), 0u);
    FrameBroadcast(0x1000001A, agent, 0);
    EXPECT_EQ(FrameGetChild(view, 0x3000000 + PARTNER_AGENT), 0u);
    // A number past the range names no child.
    FrameBroadcast(0x1000000E, reinterpret_cast<void*>(uintptr_t(0x1000000)), 0);
    // Nor does an id no agent has, so the messages for that id reach no text that stands for none.
    CTestLogCapture log;
    plate.agent = 70000;
    FrameBroadcast(0x10000019, &plate, 0);
    EXPECT_EQ(FrameGetChild(view, 0x3000000 + 70000), 0u);
    EXPECT_TRUE(log.Has(L"GmView: text over an agent: agent id 70000 out of range"));
    uint32_t effects[] = {70000, 0, 0x80000000};
    FrameBroadcast(0x10000009, effects, 0);
}

namespace {

// Collects the chat lines the server-message channel publishes: their channels and names, and
// whether they go without a speech balloon.
struct ChatLine {
    uint32_t channel;
    std::wstring name;
    uint32_t quiet;
};
std::vector<ChatLine> s_chatLines;
uint32_t ChatListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_SERVER_MESSAGE) {
        const CharCliChatServerMessageLine& line = *static_cast<const CharCliChatServerMessageLine*>(data);
        s_chatLines.push_back({line.channel, line.name ? line.name : L"", line.quiet});
    }
    return FrameDefProc(hdr, data, result);
}

// The queued item of `code` in queue `queue` of the view, 0 when none.
uint32_t Queued(uint32_t view, uint32_t queue, uint32_t code) {
    uint32_t child = 0;
    FrameSendMessage(FrameGetChild(view, queue), UI_FRAME_QUEUE_MSG_GET_CHILD, reinterpret_cast<void*>(uintptr_t(code)),
                     &child);
    return child;
}

}  // namespace

// A non-player line goes to a player's dialogue queue, which records it in the chat itself; an
// observer has none, so the chat shows it with its speaker's name (it used to assert on the
// missing queue).
TEST_P(GmRouteTest, NonPlayerLinesQueueForPlayersAndPrintForObservers) {
    const uint32_t listener = FrameCreate(0, 0, 0, ChatListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_CHAT_SERVER_MESSAGE);
    const uint32_t view = m_view;
    s_chatLines.clear();
    const wchar_t* name = L"\x108\x107" L"Ferra\x1";
    CharCliGameDialogLine line = {PARTNER_AGENT, name, LINE_TEXT, 0, 1};
    FrameBroadcast(0x1000000C, &line, 0);
    FrameDestroy(listener);
    if (Observer()) {
        ASSERT_EQ(s_chatLines.size(), 1u);
        EXPECT_EQ(s_chatLines[0].channel, 11u);
        EXPECT_EQ(s_chatLines[0].name, name);
        EXPECT_EQ(s_chatLines[0].quiet, 0u);
        // A hint's removal finds no hint queue and does nothing.
        uint32_t hint = 3;
        FrameBroadcast(0x100000E0, &hint, 0);
        return;
    }
    for (const ChatLine& printed : s_chatLines)
        EXPECT_TRUE(printed.quiet) << "printed by the view, not recorded by the queued line";
    const auto queued = [view](uint32_t queue, uint32_t code) { return Queued(view, queue, code) != 0; };
    EXPECT_TRUE(queued(92, PARTNER_AGENT));
    // A hint's removal takes it from the hint queue.
    UiPlacementItem item = {0, 3, FrameDefProc, nullptr};
    FrameSendMessage(FrameGetChild(view, 95), UI_FRAME_QUEUE_MSG_ADD, &item, nullptr);
    ASSERT_TRUE(queued(95, 3));
    uint32_t hint = 3;
    FrameBroadcast(0x100000E0, &hint, 0);
    EXPECT_FALSE(queued(95, 3));
}

// The speaker's portrait: a player's composite wears no equipment of the doll's own, a speaker the
// world does not show has none; the first line of a conversation has it at the left, the next
// queue's lines at the right.
TEST_P(GmRouteTest, ANonPlayerLineShowsItsSpeakersPortraitOnItsQueuesSide) {
    if (Observer())
        GTEST_SKIP() << "an observer has no dialogue queues";
    const AgentId UNSEEN_AGENT = 77;
    const struct {
        AgentId agent;
        uint32_t first;
        bool portrait, playerComposite;
    } cases[] = {{PARTNER_AGENT, 1, true, true}, {STRANGER_AGENT, 0, true, false}, {UNSEEN_AGENT, 0, false, false}};
    CharCliGameDialogLine lines[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        lines[i] = {c.agent, LINE_TEXT, LINE_TEXT, 5000, c.first};
        FrameBroadcast(0x1000000C, &lines[i], 0);
        const uint32_t dialogue = Queued(m_view, c.first ? 92 : 93, c.agent);
        ASSERT_TRUE(dialogue) << c.agent;
        EXPECT_EQ(FrameTestStyles(dialogue, GM_AGENT_DIALOGUE_STYLE_PORTRAIT_RIGHT) != 0, !c.first) << c.agent;
        const uint32_t portrait = FrameGetChild(dialogue, GM_AGENT_DIALOGUE_CHILD_PORTRAIT);
        ASSERT_EQ(portrait != 0, c.portrait) << c.agent;
        if (!portrait)
            continue;
        EXPECT_EQ(FrameTestStyles(portrait, DOLL_STYLE_NO_EQUIPMENT) != 0, c.playerComposite) << c.agent;
        IFrameLayoutPass();
        Vec2 portraitPlace, portraitSize, client, namePlace;
        FrameGetRects(portrait, &portraitPlace, &portraitSize, &client, nullptr);
        FrameGetRects(FrameGetChild(dialogue, GM_AGENT_DIALOGUE_CHILD_NAME), &namePlace, nullptr, nullptr, nullptr);
        EXPECT_EQ(portraitSize.x, 70) << c.agent;
        EXPECT_EQ(portraitSize.y, 70) << c.agent;
        if (c.first) {
            EXPECT_EQ(portraitPlace.x, 0) << c.agent;
            EXPECT_EQ(namePlace.x, 74) << c.agent;
        } else {
            EXPECT_EQ(portraitPlace.x, client.x - 70) << c.agent;
            EXPECT_EQ(namePlace.x, 0) << c.agent;
        }
    }
}

namespace {

// The opacities a portrait was told, in order.
std::vector<float> s_portraitOpacities;

uint32_t PortraitOpacityProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == DOLL_MSG_SET_OPACITY && data)
        s_portraitOpacities.push_back(*static_cast<const float*>(data));
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The portrait draws past the window's fades: at each step of the clock it is told the window's
// opacity, which rises to 1 as the line shows and falls back as it ends.
TEST_P(GmRouteTest, ASpeakersPortraitFadesWithItsLine) {
    if (Observer())
        GTEST_SKIP() << "an observer has no dialogue queues";
    CharCliGameDialogLine line = {PARTNER_AGENT, LINE_TEXT, LINE_TEXT, 1000, 1};
    FrameBroadcast(0x1000000C, &line, 0);
    const uint32_t dialogue = Queued(m_view, 92, PARTNER_AGENT);
    ASSERT_TRUE(dialogue);
    const uint32_t portrait = FrameGetChild(dialogue, GM_AGENT_DIALOGUE_CHILD_PORTRAIT);
    ASSERT_TRUE(portrait);
    FramePushClass(portrait, PortraitOpacityProc, 0);
    s_portraitOpacities.clear();
    std::vector<float> windowOpacities;
    for (int step = 0; step < 80 && FrameIsValid(dialogue); ++step) {
        IFrameTimersTick(0.1f);
        IFrameContentPass(0.1f);
        if (!FrameIsValid(dialogue))
            break;
        IFrameTimeStep(100);
        windowOpacities.push_back(FrameGetOpacity(dialogue));
        ASSERT_FALSE(s_portraitOpacities.empty());
        EXPECT_FLOAT_EQ(s_portraitOpacities.back(), windowOpacities.back()) << step;
    }
    const auto top = std::max_element(s_portraitOpacities.begin(), s_portraitOpacities.end());
    ASSERT_NE(top, s_portraitOpacities.end());
    EXPECT_FLOAT_EQ(*top, 1.0f);
    EXPECT_TRUE(std::is_sorted(s_portraitOpacities.begin(), top)) << "it fades in";
    EXPECT_TRUE(std::is_sorted(top, s_portraitOpacities.end(), std::greater<float>())) << "then out";
    EXPECT_GT(std::count_if(s_portraitOpacities.begin(), top, [](float o) { return o > 0 && o < 1; }), 2);
    EXPECT_LT(s_portraitOpacities.back(), 0.5f) << "it faded out with the window";
}

// A hint joins a player's hint queue; an observer has no hint queue and the hint goes. A notice
// joins the notices' queue in both views.
TEST_P(GmRouteTest, HintsAndNoticesJoinTheirQueues) {
    const uint32_t view = m_view;
    GmHintRecord hint = {7, LINE_TEXT, 0, 2000, 0};
    FrameBroadcast(0x100000DF, &hint, 0);
    FrameBroadcast(0x100000DF, &hint, 0);
    if (Observer())
        EXPECT_EQ(FrameGetChild(view, 95), 0u);
    else
        EXPECT_NE(FrameGetChild(FrameGetChild(view, 95), 7), 0u);
    ASSERT_EQ(FrameGetChild(FrameGetChild(view, 96), 0), 0u);
    FrameBroadcast(0x100000A0, const_cast<wchar_t*>(LINE_TEXT), 0);
    EXPECT_NE(FrameGetChild(FrameGetChild(view, 96), 0), 0u);
}

const uint32_t CHILD_UNLOCKS = 97;

// The first unlock makes the "UnlockBlurb" queue; each unlock message, of the four kinds, queues a
// card there, and only the first card shows.
TEST_P(GmRouteTest, UnlocksQueueTheirCardsInOneQueue) {
    ASSERT_EQ(FrameGetChild(m_view, CHILD_UNLOCKS), 0u);
    const uint32_t hero[] = {1, 0, 0, 0};
    const GmUnlockItemMsg item = {4, LINE_TEXT, nullptr, 0};
    const uint32_t map[] = {2, 1};
    const uint32_t skill[] = {1, 0};
    FrameBroadcast(0x100000BC, const_cast<uint32_t*>(hero), 0);
    const uint32_t queue = FrameGetChild(m_view, CHILD_UNLOCKS);
    ASSERT_NE(queue, 0u);
    EXPECT_EQ(IFrameChildByName(IFrameGet(m_view), L"UnlockBlurb"), IFrameGet(queue));
    FrameBroadcast(0x100000BE, const_cast<GmUnlockItemMsg*>(&item), 0);
    FrameBroadcast(0x100000C0, const_cast<uint32_t*>(map), 0);
    FrameBroadcast(0x100000C1, const_cast<uint32_t*>(skill), 0);
    EXPECT_EQ(FrameGetChild(m_view, CHILD_UNLOCKS), queue);
    std::vector<uint32_t> cards;
    std::vector<bool> shown;
    std::vector<uint32_t> types;
    for (uint32_t card = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); card;
         card = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, card)) {
        cards.push_back(card);
        shown.push_back(FrameIsShown(card));
        types.push_back(uint32_t(FrameGetUserData(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_NAME))));
    }
    EXPECT_EQ(shown, std::vector<bool>({true, false, false, false}));
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, std::vector<uint32_t>({GM_UNLOCK_HERO, GM_UNLOCK_ITEM, GM_UNLOCK_MAP, GM_UNLOCK_SKILL}));
    // The queue goes with its last card; the next unlock makes it again.
    for (uint32_t card : cards)
        FrameDestroy(card);
    EXPECT_EQ(FrameGetChild(m_view, CHILD_UNLOCKS), 0u);
    FrameBroadcast(0x100000C1, const_cast<uint32_t*>(skill), 0);
    const uint32_t again = FrameGetChild(m_view, CHILD_UNLOCKS);
    ASSERT_NE(again, 0u);
    EXPECT_NE(FrameGetRelative(again, FRAME_REL_FIRST_CHILD, 0), 0u);
    FrameDestroy(again);
}

// A click's selection message makes its agent the target; one naming a player, the player's agent.
TEST_P(GmRouteTest, SelectionMessagesSelectTheirAgent) {
    // The target panel reads the map's record.
    IMissionCliGetContext()->mapId = OUTPOST_MAP;
    GmSelectMsg agent = {GM_SELECT_NO_INTERACT, PARTNER_AGENT};
    FrameBroadcast(UI_MSG_SELECT_AGENT, &agent, 0);
    EXPECT_EQ(AvSelectGetManualTarget(), PARTNER_AGENT);
    GmSelectMsg player = {GM_SELECT_NO_INTERACT, VIEW_PLAYER};
    FrameBroadcast(UI_MSG_SELECT_PLAYER, &player, 0);
    EXPECT_EQ(AvSelectGetManualTarget(), VIEW_AGENT);
    // A player id past the range names no one.
    GmSelectMsg bad = {GM_SELECT_NO_INTERACT, 0x80000000 | PARTNER_PLAYER};
    FrameBroadcast(UI_MSG_SELECT_PLAYER, &bad, 0);
    EXPECT_EQ(AvSelectGetManualTarget(), VIEW_AGENT);
}

// Whose selection the server hears of: an observer's always; a player's own, and the own party's
// members while the controlled character is dead.
TEST_P(GmRouteTest, SelectionsAreReportedForTheOwnCharacterAndTheDeadsParty) {
    const AgentId corpse = 10, hero = 40, otherHero = 41;
    CCharView* body = AddChar(corpse, 50, 52);
    const CharCliClassInfo info = {};
    const uint32_t party = 3;
    PartyCliTestBuild(party, {VIEW_PLAYER, PARTNER_PLAYER});
    PartyCliTestReceive({433, party, 1});
    PartyCliTestReceive({449, party, VIEW_PLAYER, hero, 6, 0});
    const struct {
        const char* name;
        bool dead;
        bool player;
        uint32_t id;
        bool reported;
    } cases[] = {
        {"the own player", false, true, VIEW_PLAYER, true},
        {"the own character", false, false, corpse, true},
        {"a party member's player, alive", false, true, PARTNER_PLAYER, false},
        {"a party member's player, dead", true, true, PARTNER_PLAYER, true},
        {"a party member's character, dead", true, false, PARTNER_AGENT, true},
        {"the party's hero, alive", false, false, hero, false},
        {"the party's hero, dead", true, false, hero, true},
        {"a hero of no party, dead", true, false, otherHero, false},
        {"a stranger, dead", true, false, STRANGER_AGENT, false},
        {"a player of no party, dead", true, true, 33, false},
    };
    // The controlled character is one whose death the view can see.
    CharCliPlayerSet(VIEW_PLAYER, corpse, &info, L"Viewer");
    for (const auto& c : cases) {
        body->m_dataVisible.status = c.dead ? CHAR_STATUS_DEAD : 0;
        const bool reported = c.player ? GmViewShouldReportPlayer(c.id) : GmViewShouldReportAgent(c.id);
        EXPECT_EQ(reported, Observer() || c.reported) << c.name;
    }
    // Without a local player only an observer reports.
    IMissionCliGetContext()->playerId = 0;
    EXPECT_EQ(GmViewShouldReportPlayer(PARTNER_PLAYER), Observer());
    IMissionCliGetContext()->playerId = VIEW_PLAYER;
    CharCliPlayerSet(VIEW_PLAYER, VIEW_AGENT, &info, L"Viewer");
    PartyCliReset();
}

// A cut-scene hides the heads-up display, the speech balloons and the labels, and holds the agent
// views; its end gives them back.
TEST_P(GmRouteTest, ACutSceneHasTheScreenToItself) {
    const uint32_t chat = FrameGetChild(m_view, GM_VIEW_CHILD_CHAT);
    ASSERT_TRUE(FrameIsShown(chat));
    GmLabelRequest request = {LINE_TEXT, nullptr, 0, 3, 0xFFFFFFFF};
    FrameBroadcast(0x10000029, &request, 0);
    const uint32_t label = FrameGetChild(m_view, 0);
    ASSERT_NE(label, 0u);
    const int32_t suspended = IAvManager().suspendCount;

    FrameBroadcast(UI_MSG_CINEMATIC_STARTED, nullptr, 0);
    EXPECT_FALSE(FrameIsShown(chat));
    EXPECT_FALSE(IsSubscribed(m_view, 0x10000017));
    EXPECT_TRUE(GmCamIsModeSet(GM_CAM_MODE_CINEMATIC));
    EXPECT_NE(IAvManager().suspendCount, suspended);
    // The label fades out over a second and goes.
    IFrameContentPass(1.1f);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(label));

    FrameBroadcast(UI_MSG_CINEMATIC_ENDED, nullptr, 0);
    EXPECT_TRUE(FrameIsShown(chat));
    EXPECT_TRUE(IsSubscribed(m_view, 0x10000017));
    EXPECT_FALSE(GmCamIsModeSet(GM_CAM_MODE_CINEMATIC));
    EXPECT_EQ(IAvManager().suspendCount, suspended);
}

// The first score summary makes the view's summary strip, child 100; a later one changes what that
// strip shows rather than making another.
TEST_P(GmRouteTest, ScoreSummariesGoToTheOneSummaryStrip) {
    const auto shown = [](uint32_t summary) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(summary, SCORE_SUMMARY_SINGLE), &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    };
    const std::wstring first = TextEncode(900), second = TextEncode(901);
    ScoreSummaryRecord record = {0, first.c_str(), 0, first.c_str(), 0};
    ASSERT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_SCORE_SUMMARY), 0u);
    FrameBroadcast(UI_MSG_GAME_DIALOG_ITEM, &record, 0);
    const uint32_t summary = FrameGetChild(m_view, GM_VIEW_CHILD_SCORE_SUMMARY);
    ASSERT_TRUE(FrameHasClass(summary, ScoreSummaryProc));
    EXPECT_EQ(shown(summary), first);
    record.textA = second.c_str();
    FrameBroadcast(UI_MSG_GAME_DIALOG_ITEM, &record, 0);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_SCORE_SUMMARY), summary);
    EXPECT_EQ(shown(summary), second);
    uint32_t summaries = 0;
    for (uint32_t child = FrameGetRelative(m_view, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(m_view, FRAME_REL_NEXT_SIBLING, child))
        summaries += FrameHasClass(child, ScoreSummaryProc);
    EXPECT_EQ(summaries, 1u);
}

// A hit tints the whole view at half strength, fading to nothing in a quarter second.
TEST_P(GmRouteTest, ADamageFlashTintsTheViewForAMoment) {
    uint32_t flash[] = {0xFFC00000, PARTNER_AGENT};
    FrameBroadcast(UI_MSG_DAMAGE_FLASH, flash, 0);
    const uint32_t overlay = FrameGetChild(m_view, 9);
    ASSERT_NE(overlay, 0u);
    EXPECT_FLOAT_EQ(FrameGetOpacity(overlay), 0.5f);
    IFrameContentPass(0.2f);
    IFrameContentPass(0);
    EXPECT_TRUE(FrameIsValid(overlay));
    IFrameContentPass(0.1f);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(overlay));
}

// The first animation report makes the monitor, which then takes every report.
TEST_P(GmRouteTest, AnAnimationReportMakesTheMonitor) {
    ASSERT_EQ(FrameGetChild(m_view, 0), 0u);
    GmAnimReport report = {PARTNER_AGENT, LINE_TEXT, LINE_TEXT, LINE_TEXT};
    FrameSendMessage(m_view, UI_MSG_ANIM_REPORT, &report, nullptr);
    const uint32_t monitor = FrameGetChild(m_view, 0);
    ASSERT_NE(monitor, 0u);
    EXPECT_TRUE(FrameIsShown(monitor));
    FrameSendMessage(m_view, UI_MSG_ANIM_REPORT, &report, nullptr);
    EXPECT_EQ(FrameGetChild(m_view, 0), monitor);
}

// The name-label preferences switch the view's label flags and the labels that always show.
TEST_P(GmRouteTest, NameLabelPreferencesApplyAtOnce) {
    for (uint32_t pref : {89u, 90u}) {
        const uint32_t flag = pref == 89 ? GM_VIEW_LABELS_FIRST : GM_VIEW_LABELS_SECOND;
        for (uint32_t value : {1u, 0u}) {
            uint32_t change[] = {pref, value};
            IAvManager().alwaysTagMask = 0xDEAD;
            FrameBroadcast(0x1000013F, change, 0);
            EXPECT_EQ((IGmViewGet()->flags & flag) != 0, value != 0) << pref;
            EXPECT_NE(IAvManager().alwaysTagMask, 0xDEADu) << pref;
        }
    }
    uint32_t all[] = {59, 1};
    IAvManager().nearTagMask = 0xDEAD;
    FrameBroadcast(0x1000013F, all, 0);
    EXPECT_NE(IAvManager().nearTagMask, 0xDEADu);
}

// The customization page learns the view's elements (an always-shown one without a check box),
// and a changed window preference hides and shows the element it places.
TEST_P(GmRouteTest, TheCustomizationPageLearnsTheElementsAndTheirPreferencesPlaceThem) {
    const uint32_t ALWAYS_SHOWN = 110;
    UiCustomizeCollection windows = {};
    FrameBroadcast(UI_MSG_CUSTOMIZE_COLLECT, &windows, 0);
    EXPECT_EQ(windows.container, m_view);
    ASSERT_EQ(windows.count, Observer() ? 9u : 26u);
    EXPECT_EQ(windows.baseCode, 135u);
    uint32_t placed = windows.count;
    for (uint32_t i = 0; i < windows.count; ++i) {
        const bool always = windows.childCodes[i] == ALWAYS_SHOWN ||
                            (!Observer() && (windows.childCodes[i] == 11 || windows.childCodes[i] == 85));
        EXPECT_EQ(windows.flags[i], always ? UI_CUSTOMIZE_FLAG_UNLISTED : 0u) << windows.childCodes[i];
        const uint32_t child = FrameGetChild(m_view, windows.childCodes[i]);
        if (placed == windows.count && !always && child && FrameIsShown(child))
            placed = i;
    }
    ASSERT_LT(placed, windows.count) << "no element of the view shows";
    const uint32_t element = FrameGetChild(m_view, windows.childCodes[placed]);
    const uint32_t pref = windows.windowPrefs[placed];
    PrefSetWindowShown(pref, false);
    EXPECT_FALSE(FrameIsShown(element)) << windows.childCodes[placed];
    PrefSetWindowShown(pref, true);
    EXPECT_TRUE(FrameIsShown(element)) << windows.childCodes[placed];
    PrefResetWindow(pref);
}

// A split stack moved into a bag asks the player how many in the view's quantity dialog.
TEST_P(GmRouteTest, AMoveOfASplitStackAsksForTheQuantity) {
    const uint32_t STACK = 61;
    GmItemTestAdd(STACK, 2, 3);
    InvItemMoveRequest move = {STACK, 1, 2, 1};
    FrameBroadcast(UI_MSG_ITEM_MOVE_REQUEST, &move, 0);
    const uint32_t dialog = FrameGetChild(m_view, GM_VIEW_CHILD_ITEM_SPLIT);
    EXPECT_NE(dialog, 0u);
    if (dialog)
        FrameDestroy(dialog);
    ItemCliReset();
}

// A shake near an agent or a point is felt by the controlled character, weaker by 0.0032 a unit of
// distance; one felt as nothing, or near no agent of the world, does not shake.
TEST_P(GmRouteTest, AShakeAtADistanceIsFeltWeaker) {
    Vec3 here, partner;
    AvAgentGetPosition(&here, VIEW_AGENT);
    AvAgentGetPosition(&partner, PARTNER_AGENT);
    const float dx = partner.x - here.x, dy = partner.y - here.y, dz = partner.z - here.z;
    const float toPartner = std::sqrt(dx * dx + dy * dy + dz * dz);
    ASSERT_GT(toPartner, 0.0f);
    const struct {
        uint32_t msgId;
        float amount;
        uint32_t agent;
        float x, y;
        float felt;  // 0: no shake
    } cases[] = {
        {0x10000072, 1.0f, PARTNER_AGENT, 0, 0, 1.0f - 0.0032f * toPartner},
        {0x10000072, 0.0032f * toPartner, PARTNER_AGENT, 0, 0, 0},
        {0x10000072, 1.0f, 999, 0, 0, 0},
        {0x10000073, 2.0f, 0, here.x + 300, here.y + 400, 2.0f - 0.0032f * 500},
        {0x10000073, 1.0f, 0, here.x + 300, here.y + 400, 0},
        {0x10000073, std::nanf(""), 0, here.x, here.y, 0},
    };
    for (const auto& c : cases) {
        IGmCamGet()->m_jitter = 0;
        uint32_t words[4] = {};
        std::memcpy(&words[0], &c.amount, 4);
        const float seconds = 2.0f;
        std::memcpy(&words[1], &seconds, 4);
        if (c.msgId == 0x10000072) {
            words[2] = c.agent;
        } else {
            std::memcpy(&words[2], &c.x, 4);
            std::memcpy(&words[3], &c.y, 4);
        }
        FrameBroadcast(c.msgId, words, 0);
        EXPECT_NEAR(IGmCamGet()->m_jitter, c.felt, 1e-4f) << std::hex << c.msgId << std::dec << " " << c.amount;
    }
}

// A printed error shows in the view's popup, a new one replacing it; lines said on the shared
// channels show over their speakers, one balloon a speaker, unless quiet or on a game map that
// keeps its chat to the chat window.
TEST_P(GmRouteTest, ErrorsPopUpAndChatLinesShowOverTheirSpeakers) {
    const uint32_t ERROR_CHILD = 4, BALLOON = 0x2000000 + PARTNER_AGENT;
    auto children = [this](uint32_t code) {
        uint32_t count = 0;
        for (uint32_t child = FrameGetRelative(m_view, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_view, FRAME_REL_NEXT_SIBLING, child))
            count += FrameGetChildCode(child) == code;
        return count;
    };
    for (uint32_t channel : {5u, 7u, 7u}) {
        CommChatPrint print = {channel, LINE_TEXT};
        FrameBroadcast(UI_MSG_CHAT_PRINT, &print, 0);
    }
    EXPECT_EQ(children(ERROR_CHILD), 1u);

    auto clearBalloons = [] { FrameBroadcast(0x10000018, reinterpret_cast<void*>(uintptr_t(PARTNER_AGENT)), 0); };
    const CharCliClassInfo info = {};
    CharCliPlayerSet(PARTNER_PLAYER, PARTNER_AGENT, &info, L"Partner");
    const struct {
        uint32_t msgId, channel, quiet;
        bool shown;
    } lines[] = {
        {UI_MSG_CHAT_SERVER_MESSAGE, 1, 0, true},  {UI_MSG_CHAT_SERVER_MESSAGE, 11, 0, true},
        {UI_MSG_CHAT_SERVER_MESSAGE, 1, 1, false}, {UI_MSG_CHAT_SERVER_MESSAGE, 3, 0, false},
        {UI_MSG_CHAT_PLAYER_TEXT, 3, 0, true},     {UI_MSG_CHAT_PLAYER_TEXT, 1, 0, true},
        {UI_MSG_CHAT_PLAYER_TEXT, 10, 0, false},
    };
    std::vector<ConstMissionClientData> maps(MISSIONS);
    const uint32_t QUIET_MAP = 7;
    maps[QUIET_MAP].flags = 0x40000;
    ConstMissionTestSetClientData(maps.data());
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t mapId = mission->mapId, mapKind = mission->mapKind;
    for (bool quietMap : {false, true}) {
        mission->mapId = quietMap ? QUIET_MAP : 0;
        mission->mapKind = quietMap ? MISSION_MAP_GAME : mapKind;
        for (const auto& line : lines) {
            clearBalloons();
            for (int twice = 0; twice < 2; ++twice) {
                CharCliChatServerMessageLine server = {line.channel, LINE_TEXT, L"Partner", PARTNER_AGENT, line.quiet};
                CharCliChatPlayerLine player = {line.channel, LINE_TEXT, PARTNER_PLAYER};
                FrameBroadcast(line.msgId,
                               line.msgId == UI_MSG_CHAT_PLAYER_TEXT ? static_cast<void*>(&player) : &server, 0);
            }
            EXPECT_EQ(children(BALLOON), line.shown && !quietMap ? 1u : 0u)
                << std::hex << line.msgId << std::dec << " channel " << line.channel << " quiet map " << quietMap;
        }
    }
    mission->mapId = mapId;
    mission->mapKind = mapKind;
    ConstMissionTestSetClientData(nullptr);
    clearBalloons();
}

namespace {

struct ScreenEffect {
    uint32_t preset;
    float strength;
};

}  // namespace

// Presets 0 to 8 drive the screen effect as tabled; a preset past the table changes nothing (it
// used to read past it).
TEST_P(GmRouteTest, ScreenEffectPresetsSetColourAndWaveAsTabled) {
    const struct {
        uint32_t preset;
        float c, d, f;
        uint32_t color;
    } presets[] = {
        {0, 0.015f, 3.4f, 0.75f, 0x005CFF}, {1, 0.04f, 0.75757f, 0, 0xFFFFFF}, {2, 0.01f, 2.5757f, 1, 0x439500},
        {3, 0.01f, 1.7575f, 1, 0x7878FC},   {4, 0.04f, 1.2f, 1, 0x1CF0F8},     {5, 0.04f, 0.75757f, 0, 0xFFFFFF},
        {6, 0.02f, 1.6f, 0.75f, 0x125FED},  {7, 0.01f, 0.75757f, 1, 0x439500}, {8, 0.01f, 0.75757f, 1, 0x7878FC},
    };
    const auto settle = [] {
        for (int step = 0; step < 400; ++step)
            PostProcEffectUpdate(0.05f);
    };
    for (const auto& p : presets) {
        PostProcResetBase();
        ScreenEffect effect = {p.preset, 1.0f};
        FrameBroadcast(0x10000034, &effect, 0);
        settle();
        const PostProcOutputs& out = PostProcGetOutputs();
        EXPECT_NEAR(out.blend, 1.0f, 1e-3f) << p.preset;
        EXPECT_NEAR(out.color[0], p.f, 1e-3f) << p.preset;
        EXPECT_NEAR(out.tint[0], float(p.color >> 16) / 255, 1e-3f) << p.preset;
        EXPECT_NEAR(out.tint[1], float((p.color >> 8) & 0xFF) / 255, 1e-3f) << p.preset;
        EXPECT_NEAR(out.tint[2], float(p.color & 0xFF) / 255, 1e-3f) << p.preset;
        EXPECT_NEAR(out.wave[0], p.c, 1e-4f) << p.preset;
        EXPECT_NEAR(out.wave[1], p.d, 1e-4f) << p.preset;
        effect.strength = 0;
        FrameBroadcast(0x10000034, &effect, 0);
        settle();
        EXPECT_NEAR(PostProcGetOutputs().blend, 0.0f, 1e-3f) << p.preset;
    }
    CTestLogCapture log;
    ScreenEffect past = {9, 1.0f};
    FrameBroadcast(0x10000034, &past, 0);
    settle();
    EXPECT_NEAR(PostProcGetOutputs().blend, 0.0f, 1e-3f);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// A trade start opens the trade window with the partner's player; a second start while it is open
// keeps that window (it used to assert), and a partner without a player opens nothing.
TEST_P(GmRouteTest, ASecondTradeStartKeepsTheOpenTradeWindow) {
    const uint32_t view = m_view;
    uint32_t stranger[] = {0, STRANGER_AGENT};
    FrameBroadcast(0x10000160, stranger, 0);
    EXPECT_EQ(GmDialogGetFrame(view, DLG_TRADE), 0u);
    uint32_t start[] = {0, PARTNER_AGENT};
    FrameBroadcast(0x10000160, start, 0);
    const uint32_t trade = GmDialogGetFrame(view, DLG_TRADE);
    ASSERT_NE(trade, 0u);
    EXPECT_NE(GmDialogGetFrame(view, DLG_INVENTORY), 0u);
    if (!Observer()) {
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 112)));
    }
    FrameBroadcast(0x10000160, start, 0);
    EXPECT_EQ(GmDialogGetFrame(view, DLG_TRADE), trade);
}

namespace {

// A merchant's or crafter's offer of no goods, whole as the character client posts it: its page
// reads the list after the head.
using PriceListOffer = CharCliDialogMessage<CharCliDialogPriceList>;
PriceListOffer Offer(uint32_t kind, uint32_t isNew) {
    return {{kind, PARTNER_AGENT, 0, isNew}, {1.0f, 0, nullptr}};
}

}  // namespace

// Every small vendor window keeps its place in preference 92; a guild service makes it big once;
// kinds without a window open nothing.
TEST_P(GmRouteTest, VendorServicesOpenTheirWindows) {
    const uint32_t view = m_view;
    PrefWindow kept = {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_TOP, 120, 300, 420, 60};
    PrefSetWindow(92, kept);
    for (uint32_t kind : {7u, 17u, 0xFFFFFFFFu}) {
        uint32_t service[] = {kind, PARTNER_AGENT, 0, 1};
        FrameBroadcast(0x100000B3, service, 0);
        EXPECT_EQ(GmDialogGetFrame(view, DLG_VENDOR), 0u) << kind;
        EXPECT_EQ(GmDialogGetFrame(view, DLG_VENDOR_SERVICE), 0u) << kind;
    }
    PriceListOffer craft = Offer(CHAR_TRANSACTION_CRAFT, 1);
    FrameBroadcast(0x100000B3, &craft, 0);
    const uint32_t vendor = GmDialogGetFrame(view, DLG_VENDOR);
    ASSERT_NE(vendor, 0u);
    EXPECT_EQ(GmViewGetVendorAgent(), PARTNER_AGENT);
    EXPECT_EQ(FrameGetUserData(vendor), 0u);
    FramePosition position;
    FrameGetPosition(vendor, &position);
    EXPECT_EQ(position.x1, 120.0f);
    uint32_t guild[] = {8, PARTNER_AGENT, 0, 0};
    FrameBroadcast(0x100000B3, guild, 0);
    EXPECT_EQ(GmDialogGetFrame(view, DLG_VENDOR), vendor);
    EXPECT_EQ(FrameGetUserData(vendor), 1u);
}

// A skill offer opens the placement window and remembers the agent the server named with it, not
// the skill, as the one the player is dealing with.
TEST_P(GmRouteTest, ASkillOfferRemembersTheAgentItCameFrom) {
    const uint32_t SKILL = 5;
    CharCliSkillOffer(PARTNER_AGENT, SKILL);
    EXPECT_NE(GmDialogGetFrame(m_view, DLG_SKILL_PLACE), 0u);
    EXPECT_EQ(GmViewGetVendorAgent(), PARTNER_AGENT);
    CloseDialogs();
}

// A new view deals with no agent yet: the one the last view dealt with is forgotten.
TEST_P(GmRouteTest, ANewViewForgetsTheAgentTheLastOneDealtWith) {
    CharCliSkillOffer(PARTNER_AGENT, 5);
    ASSERT_EQ(GmViewGetVendorAgent(), PARTNER_AGENT);
    CloseDialogs();
    RenewView();
    EXPECT_EQ(GmViewGetVendorAgent(), 0u);
}

// The notices' queue's notification 11 asks every event context to quit.
TEST_P(GmRouteTest, TheNoticesQueuesQuitNotificationEndsTheProgram) {
    const uint32_t notices = FrameGetChild(m_view, GM_VIEW_CHILD_NOTICES);
    ASSERT_NE(notices, 0u);
    ASSERT_FALSE(IEventState().quitAll);
    EXPECT_EXIT(
        {
            FrameNotify(notices, GM_VIEW_NOTICES_NOTIFY_QUIT, 0, nullptr);
            std::_Exit(IEventState().quitAll ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Offers without the new-transaction flag are tabs of one window; an offer with it replaces the
// window with a fresh one of one tab.
TEST_P(GmRouteTest, VendorOffersAreTabsOfOneWindow) {
    const uint32_t view = m_view;
    auto tabs = [](uint32_t window) {
        const uint32_t pages = FrameGetChild(window, VN_FRAME_CHILD_PAGES);
        uint32_t count = 0;
        while (CtlPageGetPageFrame(pages, count))
            ++count;
        return count;
    };
    PriceListOffer buy = Offer(CHAR_TRANSACTION_BUY, 1);
    uint32_t sell[] = {CHAR_TRANSACTION_SELL, PARTNER_AGENT, 0, 0};
    FrameBroadcast(0x100000B3, &buy, 0);
    FrameBroadcast(0x100000B3, sell, 0);
    const uint32_t vendor = GmDialogGetFrame(view, DLG_VENDOR);
    ASSERT_NE(vendor, 0u);
    EXPECT_EQ(tabs(vendor), 2u);
    FrameBroadcast(0x100000B3, &buy, 0);
    EXPECT_FALSE(FrameIsValid(vendor));
    EXPECT_EQ(tabs(GmDialogGetFrame(view, DLG_VENDOR)), 1u);
}

// The vendor's window and the service window bear the name of the one who offers (the name the
// character client gives the speaker), not the text of an unknown agent.
TEST_P(GmRouteTest, VendorWindowsAreTitledWithTheVendorsName) {
    const uint32_t view = m_view;
    // Names travel as literals of text 8.
    GmTestUseTexts({{8, L"%str1%"}});
    CharCliAgentSetNameOverride(PARTNER_AGENT,
                                L"\x108\x107"
                                L"Hesk Marrow\x1");
    PriceListOffer buy = Offer(CHAR_TRANSACTION_BUY, 1);
    uint32_t service[] = {6, PARTNER_AGENT, 0, 1};
    const struct {
        const void* offer;
        uint32_t row;
    } cases[] = {{&buy, DLG_VENDOR}, {service, DLG_VENDOR_SERVICE}};
    for (const auto& c : cases) {
        FrameBroadcast(0x100000B3, const_cast<void*>(c.offer), 0);
        const uint32_t window = GmDialogGetFrame(view, c.row);
        ASSERT_NE(window, 0u) << c.row;
        GmTestAwaitTexts([&] { return *FrameGetTitle(window) != 0; });
        EXPECT_EQ(std::wstring(FrameGetTitle(window)), L"Hesk Marrow") << c.row;
    }
}

namespace {

// Fuzz samples: a routed message and its payload words; `texts` are the byte offsets of the words
// that hold a text pointer, `pointers` of those that point to a result the view writes.
struct FuzzSample {
    uint32_t msgId;
    std::string bytes;
    std::vector<size_t> texts;    // offsets of the text pointers
    std::vector<size_t> results;  // offsets of the pointers to what the view answers
};

template <class T>
FuzzSample Sample(uint32_t msgId, const T& record, std::vector<size_t> texts, std::vector<size_t> results = {}) {
    return {msgId, std::string(reinterpret_cast<const char*>(&record), sizeof(record)), texts, results};
}

struct TemplateShownQuery {
    uint32_t dialog;
    uint32_t* shown;
};

struct CameraQuery {
    Vec3* eye;
    Vec3* target;
    float* fov;
};

std::vector<FuzzSample> FuzzSamples() {
    std::vector<FuzzSample> samples;
    for (const RouteCase& c : DIALOG_CASES) {
        if (c.msgId != UI_MSG_TEMPLATES_CODE_OPEN)
            samples.push_back(Sample(c.msgId, c.words, {}));
    }
    // Payloads that hold texts or pointers to the view's answers keep them valid.
    for (uint32_t type : {ACCOUNT_TEMPLATE_TYPE_SKILL, ACCOUNT_TEMPLATE_TYPE_EQUIP}) {
        const TemplatesCodeOpen code = {0, type, LINE_TEXT, LINE_TEXT};
        samples.push_back(Sample(UI_MSG_TEMPLATES_CODE_OPEN, code,
                                 {offsetof(TemplatesCodeOpen, code), offsetof(TemplatesCodeOpen, name)}));
    }
    const CharCliGameDialogLine line = {PARTNER_AGENT, LINE_TEXT, LINE_TEXT, 0, 1};
    samples.push_back(
        Sample(0x1000000C, line, {offsetof(CharCliGameDialogLine, name), offsetof(CharCliGameDialogLine, text)}));
    const GmNpcInteractRecord speech = {0, PARTNER_AGENT, LINE_TEXT};
    samples.push_back(Sample(0x100000A4, speech, {offsetof(GmNpcInteractRecord, codedText)}));
    const GmVoteCreate vote = {1, LINE_TEXT};
    samples.push_back(Sample(0x1000006D, vote, {offsetof(GmVoteCreate, name)}));
    const AtFloatInfo floating = {PARTNER_AGENT, 0, LINE_TEXT, 0xFFFFFFFF, 0, 0};
    samples.push_back(Sample(0x1000000D, floating, {offsetof(AtFloatInfo, text)}));
    const AtMonologInfo balloon = {PARTNER_AGENT, LINE_TEXT, 3000, 0};
    samples.push_back(Sample(0x10000017, balloon, {offsetof(AtMonologInfo, text)}));
    const AtNameInfo plate = {PARTNER_AGENT, 0, 0, LINE_TEXT, -3, 0, 0, 0, LINE_TEXT, 0, 0};
    for (uint32_t msgId : {0x10000019u, 0x1000001Bu})
        samples.push_back(Sample(msgId, plate, {offsetof(AtNameInfo, name), offsetof(AtNameInfo, desc)}));
    const GmUnlockItemMsg item = {4, LINE_TEXT, LINE_TEXT, 0};
    samples.push_back(
        Sample(0x100000BE, item, {offsetof(GmUnlockItemMsg, name), offsetof(GmUnlockItemMsg, description)}));
    const GmHintRecord hint = {7, LINE_TEXT, 0, 2000, 0};
    samples.push_back(Sample(0x100000DF, hint, {offsetof(GmHintRecord, codedText)}));
    struct {
        wchar_t text[std::size(LINE_TEXT)];
    } notice = {};
    std::memcpy(notice.text, LINE_TEXT, sizeof(LINE_TEXT));
    samples.push_back(Sample(0x100000A0, notice, {}));
    const GmLabelRequest label = {LINE_TEXT, LINE_TEXT, 1, 3, 0xFFFFFFFF};
    samples.push_back(
        Sample(0x10000029, label, {offsetof(GmLabelRequest, title), offsetof(GmLabelRequest, subtitle)}));
    const GmAnimReport report = {PARTNER_AGENT, LINE_TEXT, LINE_TEXT, LINE_TEXT};
    samples.push_back(Sample(UI_MSG_ANIM_REPORT, report,
                             {offsetof(GmAnimReport, name), offsetof(GmAnimReport, sequence),
                              offsetof(GmAnimReport, animation)}));
    const PartyCliUiText refusal = {42, LINE_TEXT};
    samples.push_back(Sample(UI_MSG_PARTY_REFUSED, refusal, {offsetof(PartyCliUiText, text)}));
    const uint32_t heroRemoved[] = {0, 40, VIEW_PLAYER, 6};
    samples.push_back(Sample(0x1000011D, heroRemoved, {}));
    const uint32_t targetChanged[] = {PARTNER_AGENT, 1, STRANGER_AGENT, 1, PARTNER_AGENT, 1};
    samples.push_back(Sample(0x10000020, targetChanged, {}));
    for (uint32_t msgId = 0x10000023; msgId <= 0x10000027; ++msgId) {
        const uint32_t skillUse[] = {PARTNER_AGENT, 5};
        samples.push_back(Sample(msgId, skillUse, {}));
    }
    for (uint32_t msgId : {0x1000008Au, 0x10000191u, 0x10000192u})
        samples.push_back(Sample(msgId, uint32_t(0), {}));
    const CameraQuery camera = {};
    samples.push_back(Sample(0x1000006E, camera, {},
                             {offsetof(CameraQuery, eye), offsetof(CameraQuery, target), offsetof(CameraQuery, fov)}));
    const TemplateShownQuery shown = {1, nullptr};
    samples.push_back(Sample(0x100001B5, shown, {}, {offsetof(TemplateShownQuery, shown)}));
    const uint32_t plain[][4] = {
        {0x10000008, PARTNER_AGENT},
        {0x10000009, PARTNER_AGENT, 0, 0x80000000},
        {0x1000000E, PARTNER_AGENT},
        {0x10000012, 5},
        {0x1000002D, VIEW_AGENT, 7},
        {0x10000018, PARTNER_AGENT},
        {0x1000001A, PARTNER_AGENT},
        {0x10000021, 31},
        {0x10000022, PARTNER_AGENT},
        {0x10000034, 3, 0x3F000000},
        {0x10000007, PARTNER_AGENT},
        {0x10000038, 40, 6},
        {0x10000057, 77},
        {0x1000001F, 0x80FFFFFF},
        {0x10000045},
        {0x10000075},
        {0x10000079},
        {0x100000B1, 2, PARTNER_AGENT},
        {0x100000B2, 6, VIEW_PLAYER},
        {0x1000013F, 59, 1},
        {0x1000013F, 89, 1},
        {0x1000004F},
        {0x1000006F, 2},
        {0x10000070, 0x3F000000, 0x3F800000},
        {0x10000071, 0x3F000000, 0x3F000000, 0x3F800000},
        {0x1000008B},
        {0x1000008C},
        {0x100000A2},
        {0x100000BC, 1, 0, 0},
        {0x100000C0, 2, 1},
        {0x100000C1, 1},
        {0x100000C3, 2},
        {0x100000C9},
        {0x100000E0, 3},
        {0x100000E1, 0, 2},
        {0x100000F7, 9},
        {0x100000FC},
        {0x10000104, 9},
        {0x10000108},
        {0x1000013F, 22, 1},
        {0x10000185, PARTNER_AGENT},
        {0x1000019B},
        {0x100001B4, 3},
        {0x100001B6, 1},
        {0x10000197, 6},
        {0x10000198, 6},
        {0x10000199, 6},
        {0x100001AA, STRANGER_AGENT},
        {0x100001AD, STRANGER_AGENT},
        {0x100001AF, STRANGER_AGENT},
        {0x100001A0, PARTNER_AGENT},
    };
    for (const auto& p : plain) {
        const uint32_t words[] = {p[1], p[2], p[3]};
        samples.push_back(Sample(p[0], words, {}));
    }
    return samples;
}

// The removals of texts over agents carry the agent's number as the payload pointer itself.
bool IsNumberPayload(uint32_t msgId) {
    static const uint32_t ids[] = {0x1000000E, 0x10000010, 0x10000012, 0x10000018, 0x1000001A};
    return std::find(std::begin(ids), std::end(ids), msgId) != std::end(ids);
}

// Sends a case's payload to the view as its module posts it.
void SendFuzzCase(uint32_t view, uint32_t msgId, uint8_t* payload) {
    void* data = payload;
    if (IsNumberPayload(msgId)) {
        uint32_t n;
        std::memcpy(&n, payload, sizeof(n));
        data = reinterpret_cast<void*>(uintptr_t(n));
    }
    FrameSendMessage(view, msgId, data, nullptr);
}

// A vendor's offer ends in a tail by its kind; some tails point to a list the poster holds, which
// they count, and to a text: where the count and the pointers lie.
struct OfferTail {
    uint32_t kind;
    size_t count;
    size_t list;
    size_t text;  // 0: none
};
using PriceListOffer = CharCliDialogMessage<CharCliDialogPriceList>;
using ItemTextOffer = CharCliDialogMessage<CharCliDialogItemText>;
using SkillOffer = CharCliDialogMessage<VnLearnSkillOffer>;
const size_t TAIL = sizeof(CharCliDialogHead);
const OfferTail OFFER_TAILS[] = {
    {1, offsetof(PriceListOffer, tail.count), offsetof(PriceListOffer, tail.items), 0},
    {2, offsetof(ItemTextOffer, tail.count), offsetof(ItemTextOffer, tail.items), offsetof(ItemTextOffer, tail.text)},
    {3, offsetof(PriceListOffer, tail.count), offsetof(PriceListOffer, tail.items), 0},
    {10, offsetof(SkillOffer, tail.count), offsetof(SkillOffer, tail.pairs), 0},
};
static_assert(offsetof(PriceListOffer, tail) == TAIL && offsetof(SkillOffer, tail) == TAIL);
// The list an offer points to: room for twice its most items, as the skill offer's pairs take.
const uint32_t OFFER_ITEMS = 16;
const uint32_t OFFER_LIST[2 * OFFER_ITEMS] = {1, 0, 2,  1, 3,  0, 4,  1, 5,  0, 6,  1, 7,  0, 8,  1,
                                              9, 0, 10, 1, 11, 0, 12, 1, 13, 0, 14, 1, 15, 0, 16, 1};

// The vendor pages read an offer's lists through the poster's pointers: a mutated offer keeps them
// on a list as long as its count, which is mutated within that list.
void KeepOfferTail(uint8_t* payload) {
    uint32_t kind;
    std::memcpy(&kind, payload, sizeof(kind));
    for (const OfferTail& tail : OFFER_TAILS) {
        if (tail.kind != kind)
            continue;
        uint32_t count;
        std::memcpy(&count, payload + tail.count, sizeof(count));
        count %= OFFER_ITEMS + 1;
        std::memcpy(payload + tail.count, &count, sizeof(count));
        const uint32_t* list = OFFER_LIST;
        std::memcpy(payload + tail.list, &list, sizeof(list));
        if (tail.text) {
            const wchar_t* text = LINE_TEXT;
            std::memcpy(payload + tail.text, &text, sizeof(text));
        }
    }
}

size_t FramesUnder(uint32_t frame) {
    size_t count = 0;
    for (uint32_t child = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frame, FRAME_REL_NEXT_SIBLING, child))
        count += 1 + FramesUnder(child);
    return count;
}

}  // namespace

// What the fuzz's cases make that a long run would pile up is gone once batches have ended for as
// long as a label lasts: the label and a flash, a plate its removal names, queued cards and
// notices, and the lines logged.
TEST_P(GmRouteTest, AFuzzBatchEndsWhatItsCasesWouldPileUp) {
    const uint32_t flash = 0x80FFFFFF;
    const GmLabelRequest label = {LINE_TEXT, LINE_TEXT, 1, 1, 0xFFFFFFFF};
    const GmUnlockItemMsg card = {4, LINE_TEXT, LINE_TEXT, 0};
    struct {
        wchar_t text[std::size(LINE_TEXT)];
    } notice = {};
    std::memcpy(notice.text, LINE_TEXT, sizeof(LINE_TEXT));
    const uint32_t strangerTrade[] = {1, STRANGER_AGENT};  // logged: a partner without a player
    const AtNameInfo plate = {PARTNER_AGENT, 0, 0, LINE_TEXT, -3, 0, 0, 0, LINE_TEXT, 0, 0};
    const FuzzSample cases[] = {
        Sample(0x1000001F, flash, {}),         Sample(0x10000029, label, {}),  Sample(0x100000BE, card, {}),
        Sample(0x100000BE, card, {}),          Sample(0x100000A0, notice, {}), Sample(0x100000A0, notice, {}),
        Sample(0x10000160, strangerTrade, {}), Sample(0x10000019, plate, {}),  Sample(0x1000001A, plate.agent, {}),
    };
    const uint32_t labelChild = 0, flashChild = 9, unlocks = 97, notices = 96, plateChild = 0x3000000 + PARTNER_AGENT;
    const uint32_t noticeQueue = FrameGetChild(m_view, notices);
    ASSERT_NE(noticeQueue, 0u);
    for (const FuzzSample& c : cases) {
        alignas(8) uint8_t payload[96] = {};
        std::memcpy(payload, c.bytes.data(), c.bytes.size());
        SendFuzzCase(m_view, c.msgId, payload);
    }
    EXPECT_EQ(FrameGetChild(m_view, plateChild), 0u) << "the removal names the plate by its number";
    ASSERT_NE(FrameGetChild(m_view, flashChild), 0u);
    ASSERT_NE(FrameGetChild(m_view, labelChild), 0u);
    ASSERT_NE(FrameGetChild(m_view, unlocks), 0u);
    ASSERT_NE(FramesUnder(noticeQueue), 0u);
    ASSERT_FALSE(s_logged.empty());
    // The label shows for a second, between fades of two.
    for (int batch = 0; batch < 200 && FrameGetChild(m_view, labelChild); ++batch)
        EndFuzzBatch();
    EXPECT_EQ(FrameGetChild(m_view, labelChild), 0u);
    EXPECT_EQ(FrameGetChild(m_view, flashChild), 0u);
    EXPECT_EQ(FrameGetChild(m_view, unlocks), 0u);
    EXPECT_EQ(FramesUnder(noticeQueue), 0u);
    EXPECT_TRUE(s_logged.empty());
}

// A merchant's offer whose count the fuzz made large and whose list it made null (the observer's
// case 16214 of a long run) reads the fuzz's list within its length.
TEST_P(GmRouteTest, AFuzzedOfferReadsAListAsLongAsItsCount) {
    const PriceListOffer offer = {{1, PARTNER_AGENT, 0, 1}, {1.0f, 21, nullptr}};
    alignas(8) uint8_t payload[96] = {};
    std::memcpy(payload, &offer, sizeof(offer));
    KeepOfferTail(payload);
    SendFuzzCase(m_view, UI_MSG_AGENT_DIALOG, payload);
    EXPECT_NE(FrameGetChild(m_view, 72), 0u);
    CloseDialogs();
}

// Every so many cases the fuzz's view is made anew, and what the cases left in it goes with it.
TEST_P(GmRouteTest, TheFuzzMakesItsViewAnewEverySoManyCases) {
    const AtNameInfo plate = {PARTNER_AGENT, 0, 0, LINE_TEXT, -3, 0, 0, 0, LINE_TEXT, 0, 0};
    alignas(8) uint8_t payload[96] = {};
    std::memcpy(payload, &plate, sizeof(plate));
    SendFuzzCase(m_view, 0x10000019, payload);
    const uint32_t plateChild = 0x3000000 + PARTNER_AGENT;
    EndFuzzCase(FUZZ_VIEW_CASES - FUZZ_BATCH_CASES);
    EXPECT_NE(FrameGetChild(m_view, plateChild), 0u) << "a batch keeps the view";
    EndFuzzCase(FUZZ_VIEW_CASES);
    ASSERT_EQ(m_view, View());
    EXPECT_EQ(FrameGetChild(m_view, plateChild), 0u);
    EXPECT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_CHAT), 0u) << "the new view has its panels";
}

// Mutated payloads of the routed messages, in both views, then frames that run what they made:
// nothing crashes, hangs or asserts.
TEST_P(GmRouteTest, FuzzedRoutedPayloadsRunSafelyInBothViews) {
    const std::vector<FuzzSample> samples = FuzzSamples();
    std::vector<std::string> inputs;
    for (size_t index = 0; index < samples.size(); ++index) {
        std::string bytes(1, char(index));
        bytes += samples[index].bytes;
        inputs.push_back(bytes);
    }
    Vec3 eye, target;
    float fov;
    uint32_t result = 0;
    // The target panel reads the map's record when a selection changes the target.
    IMissionCliGetContext()->mapId = OUTPOST_MAP;
    // A commanded hero and a pet of the controlled character, whose panels the commander messages open.
    CharCliHeroData hero = {};
    hero.hero = 6;
    HeroDataAdd(&hero);
    HeroActivate(6, 40, 0, 0);
    AddChar(40);
    GmHeroCommanderAdd(6);
    PetAdd(STRANGER_AGENT, VIEW_AGENT, L"Fang", 0, 0, 1);
    size_t count = 0;
    TestFuzz(inputs, Observer() ? 73 : 37, 600, [&](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;
        const FuzzSample& sample = samples[data[0] % samples.size()];
        // The poster's stack frame: zeroed past the bytes, so texts end.
        alignas(8) uint8_t payload[96] = {};
        std::memcpy(payload, data + 1, std::min(bytes - 1, size_t(64)));
        for (size_t offset : sample.texts) {
            const wchar_t* text = LINE_TEXT;
            std::memcpy(payload + offset, &text, sizeof(text));
        }
        void* results[] = {&eye, &target, &fov};
        for (size_t i = 0; i < sample.results.size(); ++i) {
            void* out = sample.msgId == 0x1000006E ? results[i] : &result;
            std::memcpy(payload + sample.results[i], &out, sizeof(out));
        }
        if (sample.msgId == UI_MSG_AGENT_DIALOG)
            KeepOfferTail(payload);
        // The selections come from our own panels, whose flag words keep the selection's contract:
        // a double click is always a click.
        if (sample.msgId == UI_MSG_SELECT_AGENT || sample.msgId == UI_MSG_SELECT_PLAYER) {
            GmSelectMsg select;
            std::memcpy(&select, payload, sizeof(select));
            if (select.flags & GM_SELECT_DBL_CLICK)
                select.flags |= GM_SELECT_DUE_TO_CLICK;
            std::memcpy(payload, &select, sizeof(select));
        }
        // Straight to the view: the panels that hear these messages themselves have tests of their own.
        SendFuzzCase(m_view, sample.msgId, payload);
        EndFuzzCase(++count);
    });
    GmDialogCloseAll(m_view);
    PetRemoveAgent(STRANGER_AGENT);
    HeroRemoveAgent(40);
}

INSTANTIATE_TEST_SUITE_P(Views, GmRouteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Observer" : "Player"; });

namespace {

std::vector<uint32_t> s_startMenuHeard;
uint32_t StartMenuListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_OPEN_OPTIONS || hdr->msgId == UI_MSG_LEAVE_OBSERVER)
        s_startMenuHeard.push_back(hdr->msgId);
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// An item chosen in the start menu, or clicked as a floating icon, toggles its window when the
// menu enables it; the options item asks for the options, and an observer's leave item asks first.
TEST_P(GmRouteTest, StartMenuItemsDoWhatTheyName) {
    const struct {
        uint32_t item;
        uint32_t row;
    } windows[] = {{0, DLG_INV_AGGREGATE},   {1, DLG_ATTRIBUTES},    {2, DLG_DECK_BUILDER}, {4, DLG_FRIENDS},
                   {5, DLG_GUILD},           {6, DLG_HELP_GUIDE},    {7, DLG_INVENTORY},    {9, DLG_MAP_WINDOW},
                   {10, DLG_OBSERVE_SELECT}, {14, DLG_PARTY_SEARCH}, {15, DLG_QUEST},       {16, DLG_SCORE_CHART}};
    const uint32_t button = FrameGetChild(m_view, GM_VIEW_CHILD_START_MENU);
    ASSERT_NE(button, 0u);
    uint32_t opened = 0;
    for (const auto& w : windows) {
        const bool enabled = GmStartMenuIsItemEnabled(w.item) != 0;
        // A window the player left open in an earlier view opens with the view.
        const bool wasOpen = GmDialogGetFrame(m_view, w.row) != 0;
        FrameNotify(button, START_MENU_NOTIFY_CHOSEN, w.item, nullptr);
        EXPECT_EQ(GmDialogGetFrame(m_view, w.row) != 0, wasOpen != enabled) << "item " << w.item;
        opened += enabled;
        // A click on the item's floating icon toggles it back.
        const uint32_t icon =
            FrameCreate(m_view, 0, GM_VIEW_CHILD_START_MENU_ICON + w.item, FrameDefProc, nullptr, nullptr);
        FrameNotify(icon, 6, 0, nullptr);
        FrameDestroy(icon);
        EXPECT_EQ(GmDialogGetFrame(m_view, w.row) != 0, wasOpen) << "item " << w.item;
    }
    EXPECT_GT(opened, 0u) << "no window item is enabled here";

    const uint32_t listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, StartMenuListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_OPEN_OPTIONS);
    FrameSubscribe(listener, UI_MSG_LEAVE_OBSERVER);
    s_startMenuHeard.clear();
    FrameNotify(button, START_MENU_NOTIFY_CHOSEN, 12, nullptr);
    const uint32_t LEAVE_OBSERVER_ITEM = 11;
    FrameNotify(button, START_MENU_NOTIFY_CHOSEN, LEAVE_OBSERVER_ITEM, nullptr);
    const uint32_t question = FrameGetChild(m_view, GM_VIEW_CHILD_LEAVE_OBSERVER);
    EXPECT_EQ(question != 0, GmStartMenuIsItemEnabled(LEAVE_OBSERVER_ITEM) != 0);
    if (question)
        FrameNotify(question, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    std::vector<uint32_t> expected = {UI_MSG_OPEN_OPTIONS};
    if (GmStartMenuIsItemEnabled(12) == 0)
        expected.clear();
    if (question)
        expected.push_back(UI_MSG_LEAVE_OBSERVER);
    EXPECT_EQ(s_startMenuHeard, expected);
    if (uint32_t asked = FrameGetChild(m_view, GM_VIEW_CHILD_LEAVE_OBSERVER))
        FrameDestroy(asked);
    FrameDestroy(listener);
}
