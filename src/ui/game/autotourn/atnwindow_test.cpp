// The automated tournament window: the list merged with the mission client's tournaments, the
// detail of the selected one, the instance it opens, its answers to the other windows, its request
// as the loopback game server reads it, and mutated tournament streams shown in it.
#include "ui/game/autotourn/atnwindow.h"

#include <string>
#include <vector>

#include "base/os/win32/ostime.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg.h"
#include "client/mission/missionmsg_test.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grdx9_test.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "ui/game/autotourn/atncontext.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnlisttourn.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/gmcontext.h"
#include "ui/game/party/pt_test.h"

namespace {

const uint32_t TEXT_UNKNOWN = 3;
const uint32_t TEXT_NONE = 100298;

struct TournSpec {
    uint32_t start = 1000;
    uint32_t type = 0;
    uint32_t period = 2;
    uint32_t instances = 3;
    uint32_t description = 7000;
    uint32_t ticketType = 2;
    uint32_t hours = 48;
};

// Tournament `id` (message 0x170) as the server sends it: the format's values, the type, the
// instance count, the numbers 6 and 8, the extra number 5, a fee of 16 tickets, the length in
// hours, the description, the period and the start.
void Tournament(uint32_t id, const TournSpec& spec = {}) {
    MissionTestReceive({368, id, 2, 5000 + id, 1, 0, 2, 3, 600, spec.type, spec.instances, 6, 5, 8, 16, spec.hours,
                        11, 12, 13, spec.description, spec.period, spec.ticketType, spec.start, 0});
}

void Removed(uint32_t id) {
    MissionTestReceive({369, id});
}

// The local player's party registered for tournament `id` in `instance`.
void Register(uint32_t id, uint32_t instance) {
    MissionTestReceive({372, id, instance, 1, 'E'});
}

std::wstring Coded(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

// What the other windows heard of the dialog: its shown broadcasts.
std::vector<uint32_t>& ShownHeard() {
    static std::vector<uint32_t> s_heard;
    return s_heard;
}

uint32_t ShownListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == 0x10000188)
        ShownHeard().push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

class AtnWindowTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // Tournaments are timed from their arrival by the context's clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        GmContextCreate();
        ShownHeard().clear();
    }
    void TearDown() override {
        Close();
        GmContextDestroy();
        PtTest::TearDown();
    }
    uint32_t Open(void* createParam = nullptr) {
        m_window = FrameCreate(0, 0, 27, AtnMainProc, createParam, L"AutoTourn");
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{600, 700});
        IFrameLayoutPass();
        return m_window;
    }
    void Close() {
        if (m_window && FrameIsValid(m_window))
            FrameDestroy(m_window);
        m_window = 0;
    }
    uint32_t Page() const { return FrameGetChild(m_window, ATN_MAIN_CHILD_TOURNAMENTS); }
    uint32_t Parties() const { return FrameGetChild(m_window, ATN_MAIN_CHILD_PARTIES); }
    uint32_t ListPanel() const { return FrameGetChild(Page(), ATN_PAGE_CHILD_LIST); }
    uint32_t List() const { return CtlViewGetPageFrame(FrameGetChild(ListPanel(), ATN_LIST_CHILD_VIEW)); }
    uint32_t Detail(uint32_t code) const {
        return FrameGetChild(FrameGetChild(ListPanel(), ATN_LIST_CHILD_DETAIL), code);
    }
    std::wstring DetailText(uint32_t code) const {
        TArray<wchar_t> text;
        CtlTextMlGetCodedText(Detail(code), &text);
        return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
    }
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
    bool ListShown() const { return FrameIsShown(Page()) && !FrameIsShown(Parties()); }
    // The list page's open button, pressed with tournament `id` selected.
    void OpenFromList(uint32_t id) {
        CtlFrameListSelect(List(), id);
        CtlBtnPress(FrameGetChild(Page(), ATN_PAGE_CHILD_OPEN));
    }
    void OpenFromOutside(uint32_t id) {
        FrameSendMessage(m_window, ATN_MAIN_MSG_OPEN_TOURN, &id, nullptr);
    }

    uint32_t m_window = 0;
};

TEST_F(AtnWindowTest, TournamentsAreListedByStartThenIdAndIdZeroNever) {
    Tournament(0, {.start = 10});
    Tournament(4, {.start = 300});
    Tournament(9, {.start = 200});
    Tournament(2, {.start = 300});
    Tournament(7, {.start = 0xFFFFFFFF});
    Open();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{9, 2, 4, 7}));
    EXPECT_EQ(Selected(), 9u) << "the first fill selects the first item";
}

TEST_F(AtnWindowTest, ARefreshMergesAndKeepsTheSelection) {
    Tournament(1, {.start = 100});
    Tournament(2, {.start = 200});
    Open();
    CtlFrameListSelect(List(), 2);
    Tournament(3, {.start = 50});
    Removed(1);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(Selected(), 2u);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Page(), ATN_PAGE_CHILD_OPEN)));
    Removed(2);
    Removed(3);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(AtnWindowTest, TheDetailShowsTypePeriodFeeAndUnknownValuesAsText3) {
    const struct {
        TournSpec spec;
        std::wstring type, period;
        bool description;
    } cases[] = {
        {{.type = 0, .period = 5},
         Coded(TextEncodeArgs(59856, TEXT_PARAM_NUM1, 6, TEXT_PARAM_NUM2, 8, TEXT_PARAM_END)),
         Coded(TextEncodeArgs(62465, TEXT_PARAM_SEG1, TextEncode(59879), TEXT_PARAM_END)), true},
        {{.type = 1, .period = 5, .description = TEXT_NONE},
         Coded(TextEncodeArgs(61748, TEXT_PARAM_NUM1, 6, TEXT_PARAM_NUM2, 8, TEXT_PARAM_END)),
         Coded(TextEncodeArgs(62465, TEXT_PARAM_SEG1, TextEncode(59879), TEXT_PARAM_END)), false},
        {{.type = 2, .period = 6}, Coded(TextEncode(TEXT_UNKNOWN)),
         Coded(TextEncodeArgs(62465, TEXT_PARAM_SEG1, TextEncode(TEXT_UNKNOWN), TEXT_PARAM_END)), true},
        {{.type = 0xFFFFFFFF, .period = 255}, Coded(TextEncode(TEXT_UNKNOWN)),
         Coded(TextEncodeArgs(62465, TEXT_PARAM_SEG1, TextEncode(TEXT_UNKNOWN), TEXT_PARAM_END)), true},
    };
    for (const auto& c : cases) {
        Tournament(1, c.spec);
        Open();
        EXPECT_EQ(DetailText(ATN_DETAIL_CHILD_TYPE), c.type) << c.spec.type;
        EXPECT_EQ(DetailText(ATN_DETAIL_CHILD_PERIOD), c.period) << c.spec.period;
        EXPECT_EQ(FrameIsShown(Detail(ATN_DETAIL_CHILD_DESCRIPTION)), c.description) << c.spec.description;
        EXPECT_TRUE(FrameIsShown(Detail(ATN_DETAIL_CHILD_EXTRA)));
        Close();
        TextFlushTempBuffers();
    }
}

// The detail below the list only while it needs at most half of the list panel's height.
TEST_F(AtnWindowTest, TheDetailIsShownOnlyWhileItFitsInHalfTheHeight) {
    Tournament(1);
    Open();
    const uint32_t detail = FrameGetChild(ListPanel(), ATN_LIST_CHILD_DETAIL);
    Vec2 panel = {0, 0}, window = {0, 0}, needed = {0, 0};
    FrameGetRects(ListPanel(), nullptr, &panel, nullptr, nullptr);
    FrameGetRects(m_window, nullptr, &window, nullptr, nullptr);
    FrameMeasure(&needed, detail, Vec2{panel.x, 0});
    ASSERT_GT(needed.y, 0.0f);
    // The caption and the buttons take the same height at every window height.
    const float extra = window.y - panel.y;
    const struct {
        float panelHeight;
        bool shown;
    } cases[] = {{2 * needed.y + 40, true}, {2 * needed.y, true}, {2 * needed.y - 1, false}, {needed.y, false}};
    for (const auto& c : cases) {
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{600, c.panelHeight + extra});
        IFrameLayoutPass();
        EXPECT_EQ(FrameIsShown(detail), c.shown) << c.panelHeight << " for " << needed.y;
    }
}

TEST_F(AtnWindowTest, TicketTypesFrom32NameNoTicket) {
    const struct {
        uint32_t ticketType;
        std::wstring fee;
    } cases[] = {
        {2, Coded(TextEncodeArgs(69946, TEXT_PARAM_NUM1, 16, TEXT_PARAM_SEG1,
                                 TextEncode(ConstTournamentGetTicketName(2)), TEXT_PARAM_END))},
        {32, Coded(TextEncodeArgs(69946, TEXT_PARAM_NUM1, 16, TEXT_PARAM_STR1, L"", TEXT_PARAM_END))},
        {255, Coded(TextEncodeArgs(69946, TEXT_PARAM_NUM1, 16, TEXT_PARAM_STR1, L"", TEXT_PARAM_END))},
    };
    for (const auto& c : cases) {
        Tournament(1, {.ticketType = c.ticketType});
        Open();
        EXPECT_EQ(DetailText(ATN_DETAIL_CHILD_FEE), c.fee) << c.ticketType;
        Close();
        TextFlushTempBuffers();
    }
}

// The end is the start plus the length in hours, in 64 bits and held at the last second 32 bits
// count, as Python's calendar reads the seconds after 2001.
TEST_F(AtnWindowTest, TheEndTimeIsHeldAtTheLastSecond) {
    const struct {
        uint32_t start, hours;
    } cases[] = {{0, 0}, {86400 * 59, 24}, {0xFFFFFF00, 0xFFFF}, {0xFFFFFFFF, 1}, {3600, 65535}};
    for (const auto& c : cases) {
        MissionCliTournament record = {};
        record.values[17] = c.start;
        record.values[10] = c.hours;
        const AtnTournament tourn = AtnTournamentFromRecord(record);
        OsTimeDesc desc = {};
        OsTimeToDesc(TimeSecondsToFileTime(tourn.endTime), &desc);
        const std::string script = "import datetime\nprint((datetime.datetime(2001, 1, 1) + datetime.timedelta("
                                   "seconds=min(" + std::to_string(c.start) + " + " + std::to_string(c.hours) +
                                   " * 3600, 2**32 - 1))).strftime('%Y-%m-%d'))";
        const LinuxResult python = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script));
        char date[16];
        std::snprintf(date, sizeof(date), "%04d-%02d-%02d\n", desc.year, desc.month, desc.day);
        EXPECT_EQ(python.out, date) << c.start << " + " << c.hours << " h";
    }
}

// An instance given by nobody: the one remembered while the tournament has it, else the
// registered one, else the first.
TEST_F(AtnWindowTest, OpeningATournamentTakesTheRememberedRegisteredOrFirstInstance) {
    const struct {
        uint32_t remembered, registered, expected;
    } cases[] = {{0, 2, 2}, {0, 0, 1}, {3, 2, 3}, {4, 2, 2}, {4, 0, 1}};
    for (const auto& c : cases) {
        Tournament(1, {.instances = 3});
        if (c.registered)
            Register(1, c.registered);
        AtnContextReset();
        if (c.remembered)
            AtnContextSetInstance(1, c.remembered);
        Open();
        OpenFromList(1);
        EXPECT_FALSE(ListShown());
        EXPECT_EQ(AtnContextGetInstance(1), c.expected) << c.remembered << " " << c.registered;
        Close();
        Removed(1);
    }
}

TEST_F(AtnWindowTest, AnUnknownTournamentFromOutsideOpensTheList) {
    Tournament(1);
    Open();
    OpenFromOutside(1);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(AtnContextGetInstance(1), 1u);
    OpenFromOutside(77);
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(AtnContextGetInstance(77), 0u) << "nothing remembered for it";
    OpenFromOutside(0);
    EXPECT_TRUE(ListShown());
}

TEST_F(AtnWindowTest, TheDialogAnswersItIsOpenAndTellsWhenItComesAndGoes) {
    const uint32_t listener = FrameCreate(0, 0, 0, ShownListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, 0x10000188);
    uint32_t shown = 0;
    FrameBroadcast(0x10000186, &shown, 0);
    EXPECT_EQ(shown, 0u);
    Open();
    FrameBroadcast(0x10000186, &shown, 0);
    EXPECT_EQ(shown, 1u);
    Close();
    shown = 0;
    FrameBroadcast(0x10000186, &shown, 0);
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(ShownHeard(), (std::vector<uint32_t>{1, 0}));
    FrameDestroy(listener);
}

TEST_F(AtnWindowTest, ThePartySortMapsPlainFirstAndLeavesOtherPreferences) {
    const PrefMapping* table = nullptr;
    uint32_t count = 0;
    AtnPrefGetMapping(PREF_VALUE_AUTO_TOURN_PARTY_SORT, &table, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(table[0].clientValue, ATN_VIEW_MODE_PLAIN);
    EXPECT_EQ(table[0].storedValue, 0u);
    EXPECT_EQ(table[1].clientValue, ATN_VIEW_MODE_PAIRS);
    EXPECT_EQ(table[1].storedValue, 1u);
    for (uint32_t pref : {1u, 16u, 18u}) {
        const PrefMapping* untouched = table;
        uint32_t same = 9;
        AtnPrefGetMapping(pref, &untouched, &same);
        EXPECT_EQ(untouched, table) << pref;
        EXPECT_EQ(same, 9u) << pref;
    }
}

// The party-list requests the mission client was asked to send: {tournament, instance, version}.
std::vector<std::vector<uint32_t>>& Requests() {
    static std::vector<std::vector<uint32_t>> s_requests;
    return s_requests;
}

bool RecordRequest(uint32_t bytes, const void* record) {
    const uint32_t* words = static_cast<const uint32_t*>(record);
    if (bytes == 16 && words[0] == 0x94)
        Requests().push_back({words[1], words[2], words[3]});
    return true;
}

// The parties on screen are asked for on opening and every five seconds after, never while the
// list is shown.
TEST_F(AtnWindowTest, ThePartiesOnScreenAreAskedForEveryFiveSeconds) {
    Requests().clear();
    MissionCliTestSetSend(RecordRequest);
    Tournament(4, {.instances = 3});
    Register(4, 2);
    Open();
    IFrameTimersTick(ATN_MAIN_REFRESH_SECONDS);
    EXPECT_TRUE(Requests().empty()) << "the list asks for nothing";
    OpenFromList(4);
    IFrameTimersTick(ATN_MAIN_REFRESH_SECONDS - 1);
    EXPECT_EQ(Requests(), (std::vector<std::vector<uint32_t>>{{4, 2, 0}}));
    IFrameTimersTick(1);
    EXPECT_EQ(Requests().size(), 2u);
    FrameNotify(Parties(), ATN_PARTIES_NOTIFY_INSTANCE, 3, nullptr);
    EXPECT_EQ(Requests().back(), (std::vector<uint32_t>{4, 3, 0}));
    EXPECT_EQ(AtnContextGetInstance(4), 3u) << "a chosen instance is remembered";
    FrameNotify(Parties(), ATN_PARTIES_NOTIFY_BACK, 0, nullptr);
    EXPECT_TRUE(ListShown());
    const size_t asked = Requests().size();
    IFrameTimersTick(3 * ATN_MAIN_REFRESH_SECONDS);
    EXPECT_EQ(Requests().size(), asked);
    MissionCliTestSetSend(nullptr);
}

// The peer's run: tournament 4 with three instances, the party registered in instance 2; the
// window opens it from outside.
void OpenATournament() {
    GmContextCreate();
    Tournament(4, {.instances = 3});
    Register(4, 2);
    const uint32_t window = FrameCreate(0, 0, 27, AtnMainProc, nullptr, nullptr);
    uint32_t id = 4;
    FrameSendMessage(window, ATN_MAIN_MSG_OPEN_TOURN, &id, nullptr);
    FrameDestroy(window);
    GmContextDestroy();
}

void MissionTables() {
    MissionMsgRegister();
}

TEST(AtnWindowPeerTest, OpeningATournamentAsksForItsParties) {
    const TestGameRequestRun run = {MissionTables, PtPeerScript<OpenATournament>, 148, 148};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "148 [4, 2, 0]|\n"));
}

// Tournaments of both types and every period at the edges of their fields, registrations, removals
// and a batch that replaces the table.
std::string TournamentSample() {
    std::string s;
    for (uint32_t id : {0u, 1u, 2u, 3u, 0xFFFFu}) {
        s += CTestWire(368).U32(id).U8(2).U32(5000 + id).U32(id % 6).U32(0).U32(2).U32(3).U32(600)
                 .U8(id % 3).U8(id == 3 ? 255 : 3).U8(6).U8(id).U8(8).U16(16).U16(id == 2 ? 0xFFFF : 48).U16(11)
                 .U16(12).U16(13).U32(id == 1 ? TEXT_NONE : 7000).U8(id % 7).U8(id == 2 ? 40 : 2)
                 .U32(id == 3 ? 0xFFFFFFFF : 1000 * id).U8(0);
    }
    s += CTestWire(372).U32(1).U16(2).U8(1).Text(L"E");
    s += CTestWire(369).U32(2);
    s += CTestWire(366);
    s += CTestWire(368).U32(5).U8(2).U32(5005).U32(1).U32(0).U32(2).U32(3).U32(600).U8(1).U8(2).U8(6).U8(0).U8(8)
             .U16(1).U16(24).U16(11).U16(12).U16(13).U32(7000).U8(1).U8(3).U32(99).U8(0);
    s += CTestWire(367);
    return s;
}

// The window with a graphics device to draw it on, fed mutated tournament streams.
class AtnWindowFuzzTest : public AtnWindowTest {
protected:
    void SetUp() override {
        AtnWindowTest::SetUp();
        m_device = GrTestDevice();
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        AtnWindowTest::TearDown();
    }
    void Draw() const {
        IFrameLayoutPass();
        IFrameContentPass(0);
        IFrameCacheRender(0);
        GrDeviceEndFrame(m_device);
    }

public:
    // A stream fed into the open list, whose tournaments are then selected with their detail laid
    // out and opened one by one, each followed by the refresh timer and the way back; the list is
    // drawn with the last one selected.
    void FeedCase(const uint8_t* data, size_t bytes) {
        Open();
        {
            CTestGameFeed feed;
            feed.Feed(data, bytes);
        }
        for (uint32_t id : Listed()) {
            OpenFromList(id);
            IFrameTimersTick(ATN_MAIN_REFRESH_SECONDS);
            FrameNotify(Parties(), ATN_PARTIES_NOTIFY_BACK, 0, nullptr);
            IFrameLayoutPass();
        }
        Draw();
        OpenFromOutside(Listed().empty() ? 1 : Listed().back());
        Close();
        TextFlushTempBuffers();
    }

protected:
    HGrDevice m_device = nullptr;
};

}  // namespace

TEST_F(AtnWindowFuzzTest, MutatedTournamentStreamsAreListedDrawnAndOpened) {
    static AtnWindowFuzzTest* s_test;
    s_test = this;
    static const bool s_missionTables = (MissionMsgRegister(), true);
    (void)s_missionTables;
    TestFuzz({TournamentSample()}, 0x4154, 60, [](const uint8_t* data, size_t bytes) { s_test->FeedCase(data, bytes); });
}
