// The battle guide: its list following the party client's battles, the enter button and the name
// row by the kind chosen, the choices it remembers, the tournament question, and the requests it
// sends as the loopback game server reads them.
#include "ui/game/party/ptbattleguide.h"

#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "client/mission/missionmsg.h"
#include "client/mission/missionmsg_test.h"
#include "client/party/partymsg.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/gr/grdevice.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/net/msg/msgfeed_test.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcontext.h"
#include "ui/game/party/pt_test.h"

namespace {

const uint32_t ENTER = PT_BATTLE_GUIDE_CHILD_ENTER;
const uint32_t INFO = PT_BATTLE_GUIDE_CHILD_INFO;
const uint32_t CONFIRM = PT_BATTLE_GUIDE_CHILD_CONFIRM;
const uint32_t NAME = PT_BATTLE_GUIDE_CHILD_NAME;
const uint32_t LABEL = PT_BATTLE_GUIDE_CHILD_LABEL;

// Tournament n's name is text TOURNAMENT_NAME + n.
const uint32_t TOURNAMENT_NAME = 5000;

// Tournament `id` for every map type whose entry fee is paid with tickets of `ticket`; its numbers
// are 6 (first) and 8 (second).
void Tournament(uint32_t id, uint32_t ticket = 0) {
    MissionTestReceive({368, id, 2, TOURNAMENT_NAME + id, 1, 0, 2, 3, 600, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16,
                    ticket, 17, 0});
}

// The party registered for tournament `id`: its battles of kind 7 are offered, those of kind 6 not.
void Register(uint32_t id) {
    MissionTestReceive({372, id, 1, 1, 'E'});
}

// Battle `slot` of `kind` (message 434).
void Battle(uint32_t slot, uint32_t kind, const wchar_t* name = L"", uint32_t count = 0, uint32_t tournament = 0) {
    std::vector<uint32_t> words = {434, slot, kind};
    std::vector<uint32_t> text = PartyTextWords(name);
    text.resize(PARTY_BATTLE_NAME_CHARS / 2);
    words.insert(words.end(), text.begin(), text.end());
    words.insert(words.end(), {count, 0, tournament});
    PartyCliTestReceive(words);
}

// The coded texts the enter button was given, the latest last.
std::vector<std::string>& Captions() {
    static std::vector<std::string> s_captions;
    return s_captions;
}

uint32_t CaptionRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CTLBTN_MSG_SET_CODED_TEXT)
        Captions().push_back(PartyTextLine(static_cast<const wchar_t*>(data)));
    return FrameDefProc(hdr, data, result);
}

// What the guide broadcast to open the tournament window, 0 when nothing.
uint32_t& TournamentShown() {
    static uint32_t s_tournament = 0;
    return s_tournament;
}

uint32_t TournamentListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == 0x10000187)
        TournamentShown() = *static_cast<const uint32_t*>(data);
    return FrameDefProc(hdr, data, result);
}

class PtBattleGuideTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // Tournaments are timed from their arrival by the context's clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        GmContextCreate();
        Map().kind = 4;
        // The local player leads party 3, whose battle list is open.
        BuildOwn(3, {LOCAL_PLAYER, 11});
        Receive({440});
        Captions().clear();
        TournamentShown() = 0;
    }
    void TearDown() override {
        Close();
        GmContextDestroy();
        PtTest::TearDown();
    }
    uint32_t Open() {
        m_guide = FrameCreate(0, 0, 0, PtBattleGuideProc, nullptr, L"PartyBattle");
        FrameSetRect(m_guide, Vec2{0, 0}, Vec2{500, 400});
        IFrameLayoutPass();
        if (uint32_t enter = Child(ENTER))
            FramePushClass(enter, CaptionRecorderProc, 0);
        return m_guide;
    }
    void Close() {
        if (m_guide && FrameIsValid(m_guide))
            FrameDestroy(m_guide);
        m_guide = 0;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_guide, code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(PT_BATTLE_GUIDE_CHILD_LIST)); }
    bool Shown(uint32_t code) const { return FrameIsShown(Child(code)); }
    // The battle ids listed, in list order.
    std::vector<uint32_t> Listed() const {
        std::vector<uint32_t> ids;
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &item, &code))
            ids.push_back(code);
        return ids;
    }
    uint32_t Selected() const {
        const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
        return selection.hasSelection ? selection.code : 0;
    }
    void Select(uint32_t battle) const { CtlFrameListSelect(List(), battle); }
    // Types `text` into the name field.
    void Type(const wchar_t* text) const {
        FrameSendMessage(Child(NAME), CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
        FrameNotify(Child(NAME), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    std::string Caption() const { return Captions().empty() ? "" : Captions().back(); }
    bool EnterEnabled() const { return FrameIsEnabled(Child(ENTER)); }
    // Text of the coded string of the entry of `battle`'s child `code`.
    std::string EntryText(uint32_t battle, uint32_t code) const {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(CtlFrameListGetItemFrameId(List(), battle), code), &coded);
        return coded.Count() ? PartyTextLine(coded.Ptr()) : "";
    }

    uint32_t m_guide = 0;
};

// Battles of every kind in slots 1 to 12 (slot n of kind n - 1, slot 12 of kind 200): tournament
// battles name tournaments 1 (registered) and 2 (not).
void AllKinds() {
    Tournament(1);
    Tournament(2);
    Register(1);
    for (uint32_t kind = 0; kind <= 10; ++kind) {
        const uint32_t tournament = kind == 6 ? 2 : kind == 7 || kind == 8 ? 1 : 0;
        Battle(kind + 1, kind, L"Arena", 3, tournament);
    }
    Battle(12, 200);
}

}  // namespace

// Sorted by kind (6 and 10 first, then 7, 0, 1, 3, 2, 5, 4), kinds of equal rank in slot order;
// kinds 8, 9 and those above 10 never, kind 1 only in map type 15.
TEST_F(PtBattleGuideTest, TheListSortsTheOfferedKindsAndLeavesTheOthersOut) {
    struct Case {
        uint32_t mapType;
        std::vector<uint32_t> listed;
    };
    const Case cases[] = {
        {4, {7, 11, 8, 1, 4, 3, 6, 5}},
        {15, {7, 11, 8, 1, 2, 4, 3, 6, 5}},
    };
    AllKinds();
    for (const Case& c : cases) {
        Map().kind = c.mapType;
        Open();
        EXPECT_EQ(Listed(), c.listed) << c.mapType;
        Close();
    }
}

// Added, changed and removed battles, the list cleared, and a tournament gone: the list follows
// the client at once and keeps the selection while its battle stays.
TEST_F(PtBattleGuideTest, TheListFollowsTheClientsBattles) {
    Battle(2, 0);
    Open();
    EXPECT_EQ(Listed(), std::vector<uint32_t>{2});
    Battle(3, 5);
    Battle(4, 7, L"", 0, 9);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{2, 3})) << "a battle of an unknown tournament waits for it";
    Tournament(9);
    Register(9);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{4, 2, 3}));
    Select(2);
    Battle(2, 4);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{4, 3, 2})) << "a changed kind moves the battle";
    EXPECT_EQ(Selected(), 2u);
    Receive({438, 3});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{4, 2}));
    MissionTestReceive({369, 9});
    EXPECT_EQ(Listed(), std::vector<uint32_t>{2}) << "the tournament's removal drops its battle";
    Receive({435});
    EXPECT_EQ(Listed(), std::vector<uint32_t>{});
    EXPECT_EQ(Selected(), 0u);
}

// The enter button's caption and state, the information button and the name row by the kind
// selected, in map type 4.
TEST_F(PtBattleGuideTest, TheButtonsAndTheNameRowFollowTheSelectedKind) {
    struct Case {
        uint32_t battle;
        TextId caption;
        bool enabled;
        bool info;
        bool name;
    };
    const Case cases[] = {
        {1, 59871, true, false, false},  {3, 59871, true, false, false}, {4, 63140, false, false, true},
        {5, 59871, true, false, false},  {6, 63140, true, false, false}, {7, 59783, true, true, false},
        {8, 59784, true, true, false},   {11, 59783, false, true, false},
    };
    AllKinds();
    Open();
    EXPECT_EQ(Selected(), 0u);
    for (const Case& c : cases) {
        Select(c.battle);
        EXPECT_EQ(Caption(), PartyCoded(c.caption)) << c.battle;
        EXPECT_EQ(EnterEnabled(), c.enabled) << c.battle;
        EXPECT_EQ(Shown(INFO), c.info) << c.battle;
        EXPECT_EQ(Shown(NAME), c.name) << c.battle;
        EXPECT_EQ(Shown(LABEL), c.name) << c.battle;
    }
    CtlFrameListClearSelection(List());
    EXPECT_EQ(Caption(), PartyCoded(59780));
    EXPECT_FALSE(EnterEnabled());
}

// A named battle waits for a name; a registered tournament paid with tickets of type 1 cannot be
// entered here.
TEST_F(PtBattleGuideTest, ANamedBattleWaitsForANameAndTicketOneBlocksATournament) {
    Battle(2, 3);
    Tournament(5, 1);
    Register(5);
    Battle(3, 7, L"", 0, 5);
    Open();
    Select(2);
    EXPECT_FALSE(EnterEnabled());
    Type(L"R");
    EXPECT_TRUE(EnterEnabled());
    Type(L"");
    EXPECT_FALSE(EnterEnabled());
    Select(3);
    EXPECT_EQ(Caption(), PartyCoded(59784));
    EXPECT_FALSE(EnterEnabled());
}

// Each outpost type keeps its own typed name; the kind chosen last is selected when the guide
// opens again, and no kind is chosen when nothing was selected.
TEST_F(PtBattleGuideTest, TheGuideRemembersTheKindAndTheNamePerOutpostType) {
    Battle(2, 0);
    Battle(3, 3);
    Battle(4, 3);
    Open();
    Select(4);
    Type(L"Raiders");
    Close();
    EXPECT_EQ(GmContextGet()->battleKind, 3u);
    Open();
    EXPECT_EQ(Selected(), 3u) << "the first battle of the kind in list order";
    EXPECT_EQ(CtlEditGetTextLength(Child(NAME)), 7u);
    Close();
    Map().kind = 15;
    Open();
    EXPECT_EQ(CtlEditGetTextLength(Child(NAME)), 0u) << "map type 15 has a name of its own";
    CtlFrameListClearSelection(List());
    Close();
    EXPECT_EQ(GmContextGet()->battleKind, GM_BATTLE_KIND_NONE);
}

// Titles and descriptions with their parameters: the name literal, the count, the tournament's
// name nested, the fee's numbers and ticket name; a name a literal cannot carry is left out.
TEST_F(PtBattleGuideTest, EntriesShowTheirKindsTextsWithTheBattlesValues) {
    Tournament(1, 2);
    Battle(2, 4, L"Arena", 3);
    Battle(3, 6, L"", 0, 1);
    Battle(4, 2, L"Bad\tname");
    Battle(5, 0);
    Open();
    EXPECT_EQ(EntryText(2, PT_BATTLE_ENTRY_CHILD_TITLE),
              PartyTextLine(TextEncodeArgs(59791, TEXT_PARAM_STR1, L"Arena", TEXT_PARAM_END)));
    EXPECT_EQ(EntryText(2, PT_BATTLE_ENTRY_CHILD_DESCRIPTION),
              PartyTextLine(TextEncodeArgs(59792, TEXT_PARAM_STR1, L"Arena", TEXT_PARAM_NUM1, 3, TEXT_PARAM_END)));
    TArray<wchar_t> nested;
    EXPECT_EQ(EntryText(3, PT_BATTLE_ENTRY_CHILD_TITLE),
              PartyTextLine(TextEncodeArgs(59795, TEXT_PARAM_SEG1, TextEncodeTo(&nested, TOURNAMENT_NAME + 1),
                                           TEXT_PARAM_END)));
    EXPECT_EQ(EntryText(3, PT_BATTLE_ENTRY_CHILD_DESCRIPTION),
              PartyTextLine(TextEncodeArgs(59796, TEXT_PARAM_NUM1, 8, TEXT_PARAM_SEG1,
                                           TextEncodeTo(&nested, ConstTournamentGetTicketName(2)), TEXT_PARAM_NUM2, 6,
                                           TEXT_PARAM_END)));
    EXPECT_EQ(EntryText(4, PT_BATTLE_ENTRY_CHILD_TITLE),
              PartyTextLine(TextEncodeArgs(59807, TEXT_PARAM_STR1, L"", TEXT_PARAM_END)));
    EXPECT_EQ(EntryText(5, PT_BATTLE_ENTRY_CHILD_TITLE), PartyCoded(59785));
    Close();
    Map().kind = 15;
    Open();
    EXPECT_EQ(EntryText(5, PT_BATTLE_ENTRY_CHILD_DESCRIPTION), PartyCoded(59788));
}

// Entering a registered tournament asks first; the question goes when the tournament's battle
// does, and a refusal of the party client leaves the guide open.
TEST_F(PtBattleGuideTest, ATournamentIsEnteredAfterAQuestionThatGoesWithItsBattle) {
    Tournament(5);
    Register(5);
    Battle(3, 7, L"", 0, 5);
    Battle(4, 0);
    Open();
    Select(3);
    CtlBtnPress(Child(ENTER));
    ASSERT_NE(Child(CONFIRM), 0u);
    EXPECT_EQ(FrameGetUserData(Child(CONFIRM)), 5u);
    EXPECT_TRUE(FrameIsValid(m_guide));
    Battle(4, 5);
    EXPECT_NE(Child(CONFIRM), 0u) << "another battle's change keeps the question";
    Receive({438, 3});
    EXPECT_EQ(Child(CONFIRM), 0u);
    Select(4);
    CtlBtnPress(Child(INFO));
    EXPECT_EQ(TournamentShown(), 0u) << "no information button for kind 5";
}

// The information button asks the view for the tournament window on the battle's tournament.
TEST_F(PtBattleGuideTest, TheInformationButtonAsksForTheTournamentWindow) {
    uint32_t listener = FrameCreate(0, 0, 0, TournamentListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, 0x10000187);
    Tournament(6);
    Battle(2, 6, L"", 0, 6);
    Open();
    Select(2);
    CtlBtnPress(Child(INFO));
    EXPECT_EQ(TournamentShown(), 6u);
    FrameDestroy(listener);
}

// Entering a battle and cancelling end the guide; a refused join is the party client's notice.
TEST_F(PtBattleGuideTest, EnteringOrCancellingEndsTheGuide) {
    Battle(2, 0);
    Open();
    Heard();
    CtlBtnPress(Child(PT_BATTLE_GUIDE_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(m_guide));
    Open();
    Select(2);
    CtlBtnPress(Child(ENTER));
    EXPECT_FALSE(FrameIsValid(m_guide));
    // The cancel's request waits for its answer: the join is refused with code 2.
    const std::vector<std::string> heard = Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().substr(0, 8), "138 2 8 ") << heard.back();
}

// Outside the outposts of map types 4 and 15 the guide offers nothing and asserts nothing; a
// battle in slot 0, which no request can name, is not listed.
TEST_F(PtBattleGuideTest, ServerDataOutsideTheGuidesRangeIsLeftOut) {
    Battle(0, 0);
    Battle(2, 9);
    Battle(3, 11);
    Battle(4, 0);
    Open();
    EXPECT_EQ(Listed(), std::vector<uint32_t>{4});
    Close();
    Map().kind = 5;
    Open();
    EXPECT_EQ(Child(ENTER), 0u);
    Receive({435});
    FrameClose(m_guide);
    EXPECT_FALSE(FrameIsValid(m_guide));
}

namespace {

// The local player 1 leads party 2 waiting in an outpost of map type 4 with battle 3 of kind 3
// offered; answers the guide opened there.
uint32_t OpenForWaitingLeader() {
    IMissionCliGetContext()->playerId = 1;
    PtPeerWorld::Current()->Map().kind = 4;
    GmContextCreate();
    PtPeerWorld::Build(2, {1});
    PtPeerWorld::Receive({433, 2, 1});
    PtPeerWorld::Receive({440});
    Battle(3, 3);
    return FrameCreate(0, 0, 0, PtBattleGuideProc, nullptr, nullptr);
}

// The guide is closed by its title bar.
void CloseTheGuide() {
    FrameClose(OpenForWaitingLeader());
    GmContextDestroy();
}

// The leader types a name for battle 3 and presses Enter in the field.
void EnterANamedBattle() {
    const uint32_t guide = OpenForWaitingLeader();
    CtlFrameListSelect(CtlViewGetPageFrame(FrameGetChild(guide, PT_BATTLE_GUIDE_CHILD_LIST)), 3);
    const uint32_t name = FrameGetChild(guide, PT_BATTLE_GUIDE_CHILD_NAME);
    FrameSendMessage(name, CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L"Raiders"), nullptr);
    FrameNotify(name, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    FrameNotify(name, CTLEDIT_NOTIFY_ENTER, 0, nullptr);
    if (FrameIsValid(guide))
        FrameDestroy(guide);
    GmContextDestroy();
}

}  // namespace

TEST(PtBattleGuidePeerTest, ClosingTheGuideClosesTheBattleList) {
    const TestGameRequestRun run = {PartyMsgRegister, PtPeerScript<CloseTheGuide>, 150, 176};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "151 []|\n"));
}

TEST(PtBattleGuidePeerTest, ANamedBattleIsJoinedWithTheTypedName) {
    const TestGameRequestRun run = {PartyMsgRegister, PtPeerScript<EnterANamedBattle>, 150, 176};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "162 [3, 'Raiders']|\n"));
}

namespace {

// Battles of every kind, tournaments registered and not, names at their length, then changes,
// removals and a cleared list, slots and kinds at the edges.
std::string BattleSample() {
    std::string s;
    for (uint32_t id : {1u, 2u, 3u}) {
        s += CTestWire(368).U32(id).U8(2).U32(TOURNAMENT_NAME + id).U32(1).U32(0).U32(2).U32(3).U32(600)
                 .U8(4).U8(5).U8(6).U8(7).U8(8).U16(9).U16(10).U16(11).U16(12).U16(13).U32(14).U8(16)
                 .U8(id == 3 ? 40 : id).U32(17).U8(0);
    }
    s += CTestWire(372).U32(1).U16(1).U8(1).Text(L"E");
    for (uint32_t slot = 0; slot < 14; ++slot) {
        const uint32_t tournament = slot % 3 == 0 ? 0 : slot % 3;
        s += CTestWire(slot % 2 ? 434 : 436).U8(slot).U8(slot == 13 ? 255 : slot % 12)
                 .Text(slot == 5 ? L"A name of thirty-two characters!" : L"Arena").U32(slot * 7).U8(1)
                 .U32(tournament);
    }
    s += CTestWire(437);
    s += CTestWire(434).U8(4).U8(7).Text(L"Again").U32(1).U8(0).U32(1);
    s += CTestWire(438).U8(3);
    s += CTestWire(369).U32(2);
    s += CTestWire(438).U8(255);
    s += CTestWire(435);
    s += CTestWire(434).U8(19).U8(3).Text(L"Late").U32(0).U8(0).U32(0);
    return s;
}

// The guide with a graphics device to draw it on, fed mutated battle streams.
class PtBattleGuideFuzzTest : public PtBattleGuideTest {
protected:
    void SetUp() override {
        PtBattleGuideTest::SetUp();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        PtBattleGuideTest::TearDown();
    }
    // One frame of the interface as the program draws it.
    void Draw() const {
        IFrameLayoutPass();
        IFrameContentPass(0);
        IFrameCacheRender(0);
        GrDeviceEndFrame(m_device);
    }

public:
    // A stream fed into the open guide, whose battles are then selected one by one and drawn, the
    // last one entered.
    void FeedCase(const uint8_t* data, size_t bytes) {
        Open();
        {
            CTestGameFeed feed;
            feed.Feed(data, bytes);
        }
        for (uint32_t battle : Listed()) {
            Select(battle);
            Draw();
        }
        Draw();
        // The last battle selected is entered, or asked about, with whatever the stream left of it.
        CtlBtnPress(Child(ENTER));
        Close();
        PartyCliTestReceive({435});
        TextFlushTempBuffers();
    }

protected:
    HGrDevice m_device = nullptr;
};

}  // namespace

// What the guide listed from each stream is selected entry by entry, laid out and drawn.
TEST_F(PtBattleGuideFuzzTest, MutatedBattleStreamsAreListedLaidOutAndDrawn) {
    static PtBattleGuideFuzzTest* s_test;
    s_test = this;
    PtRegisterPartyTablesOnce();
    // The tournaments come on the mission client's messages, which no other test here feeds.
    static const bool s_missionTables = (MissionMsgRegister(), true);
    (void)s_missionTables;
    TestFuzz({BattleSample()}, 0x4247, 60, [](const uint8_t* data, size_t bytes) { s_test->FeedCase(data, bytes); });
}
