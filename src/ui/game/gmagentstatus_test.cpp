// The agent status bar, the status dot and the target panel over the agent views: what the bars
// are told for a stat record, how the bars measure, the targeted state in an outpost, the target
// panel's rule for showing, the combo icon, and the server's values that reach them.
#include "ui/game/gmagentstatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/agentview/avchardata.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliint.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmcam_test.h"
#include "ui/uictlprogressstat.h"

namespace {

// What the frames under test were told: message and word (a coded text as its characters).
struct StatusTold {
    uint32_t frame;
    uint32_t msgId;
    uintptr_t word;
    std::wstring text;
};
std::vector<StatusTold> s_statusTold;
// The label's messages point to their word, which is read at once.
uint32_t s_statusLabelFrame;

// Pushed onto a frame by Record, this notes each message in the control range and then hands it
// on, so the frame still behaves as it would without a recorder.
uint32_t StatusRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Messages below FRAME_MSG_EX and those from 0x10000000 up are left out, so the record holds
    // only what a control is told by its owner.
    if (hdr->msgId >= FRAME_MSG_EX && hdr->msgId < 0x10000000) {
        StatusTold told = {hdr->frameId, hdr->msgId, reinterpret_cast<uintptr_t>(data), {}};
        // The characters are copied at once, because the tests compare the text itself, which an
        // address kept in word could not show.
        if (hdr->msgId == CTLPROGRESS_MSG_SET_TEXT && data)
            told.text = static_cast<const wchar_t*>(data);
        // The word behind the pointer may be a sender's local variable, gone when the call
        // returns, so it is read now. With s_statusLabelFrame at 0 no frame matches, and word
        // keeps the raw data value.
        if (hdr->frameId == s_statusLabelFrame && data)
            told.word = *static_cast<const uint32_t*>(data);
        s_statusTold.push_back(told);
    }
    return FrameDefProc(hdr, data, result);
}

std::vector<uint32_t> s_statusSelected;

// Each selection is stored flat as three words, message, flags and id, so one vector comparison
// checks the content, the order and the number of messages.
uint32_t StatusSelectListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_SELECT_AGENT || hdr->msgId == UI_MSG_SELECT_PLAYER) {
        const auto* select = static_cast<const UiMsgGameSelect*>(data);
        s_statusSelected.insert(s_statusSelected.end(), {hdr->msgId, select->flags, select->id});
    }
    return FrameDefProc(hdr, data, result);
}

class GmAgentStatusTest : public GmCamTest {
protected:
    static constexpr AgentId FOE = 21;
    static constexpr AgentId OTHER = 22;
    static constexpr uint32_t BARS = AGENT_STATUS_STYLE_BARS_ONLY | AGENT_STATUS_STYLE_SHOW_HEALTH;

    // The recordings are file-level variables that outlive a test, so each test starts by emptying
    // them. The mission context is shared too: its map kind and id are saved here for TearDown to
    // put back, and a game map is the default from which the outpost test departs.
    void SetUp() override {
        GmCamTest::SetUp();
        s_statusTold.clear();
        s_statusSelected.clear();
        s_statusLabelFrame = 0;
        m_mapKind = IMissionCliGetContext()->mapKind;
        m_mapId = IMissionCliGetContext()->mapId;
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
        IMissionCliGetContext()->mapId = 0;
    }
    // The panel goes before the base fixture takes down what lies under it. A test that destroys
    // the panel itself must set m_panel to 0, or it would be destroyed a second time here.
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        IMissionCliGetContext()->mapKind = m_mapKind;
        IMissionCliGetContext()->mapId = m_mapId;
        GmCamTest::TearDown();
    }
    // The agent id travels as the value of the create parameter, not behind a pointer. An earlier
    // panel is not destroyed here, so loops that open several must destroy each one before the
    // next.
    uint32_t Open(FrameProc proc, uint32_t style, AgentId agent = 0, Vec2 size = {300, 40}) {
        m_panel = FrameCreate(0, style, 0, proc, reinterpret_cast<void*>(uintptr_t(agent)), nullptr);
        FrameSetRect(m_panel, Vec2{0, 0}, size);
        return m_panel;
    }
    // Only messages sent after this call are recorded, so what a child was told while its panel
    // was being created does not appear.
    void Record(uint32_t frame) { FramePushClass(frame, StatusRecorderProc, 0); }
    // Writes straight into the agent's record and sends no message. A test must follow it with
    // AGENT_STATUS_MSG_SET_AGENT for the bar to read the new values.
    static void SetStat(AgentId agent, uint32_t stat, float fraction, float cap, uint32_t max, float rate = 0,
                        uint32_t status = 0) {
        IAgentView::CCharData* data = CCharDataGet(agent);
        data->stat[stat] = CharStat{0, rate, cap, fraction, max};
        data->status = status;
    }
    // The message carries the address of the word, as the status bar's own messages expect. The
    // stat bars differ: they get the value in the data pointer itself.
    static void Send(uint32_t frame, uint32_t msgId, uint32_t word) { FrameSendMessage(frame, msgId, &word, nullptr); }
    // What `frame` was last told with `msgId`.
    static const StatusTold* Last(uint32_t frame, uint32_t msgId) {
        // The search runs from the newest entry back, so repeated messages give the latest value.
        // The returned pointer reaches into the vector and holds only until the next message is
        // recorded.
        for (auto it = s_statusTold.rbegin(); it != s_statusTold.rend(); ++it) {
            if (it->frame == frame && it->msgId == msgId)
                return &*it;
        }
        return nullptr;
    }
    // A message that never came gives 0xDEAD and not 0, so a case expecting 0 cannot pass merely
    // because nothing was sent.
    static uintptr_t Word(uint32_t frame, uint32_t msgId) {
        const StatusTold* told = Last(frame, msgId);
        return told ? told->word : 0xDEAD;
    }
    // Builds the same coded text as the bar does, text 4 with one number, so the comparison does
    // not depend on how the text reads once it is decoded.
    static std::wstring Number(uint32_t number) {
        return TextEncodeArgs(4, TEXT_PARAM_NUM1, number, TEXT_PARAM_END);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_panel, code); }
    // The label's last name colour.
    uintptr_t NameColor() const {
        const StatusTold* told = Last(Child(AGENT_STATUS_CHILD_LABEL), AGENT_LABEL_MSG_SET_SECOND_COLOR);
        return told ? told->word : 0;
    }

    uint32_t m_panel = 0;
    uint32_t m_mapKind = 0;
    uint32_t m_mapId = 0;
};

// The cap, the view flag 0x20's shrunken bar, the number after flooring and the dead agent's bar.
TEST_F(GmAgentStatusTest, AHealthBarShowsItsRecordCappedScaledAndCounted) {
    // Row one shows min(0.8, 0.5) = 0.5, so 1024 of 2048 and 50 points. Row two scales by 0.8: 0.5
    // x 0.8 x 2048 = 819 and a cap of 0.8 x 2048 = 1638. Then 479.52 points floor to 479, while
    // 479.9995 reaches 480 through the 0.001 added before flooring. Rates of 0.01 on 1000 points
    // give 0.01 x 1000 / 2 = 5 pips. The last row is alive with nothing left and still reads 1.
    const struct {
        float fraction, cap;
        uint32_t max, status;
        float rate;
        uint32_t current, capPosition, number;
        int32_t pips;
    } cases[] = {
        {0.8f, 0.5f, 100, 0, 0, 1024, 1024, 50, 0},
        {0.8f, 0.5f, 100, 0x20, 0, 819, 1638, 50, 0},
        {0.47952f, 1, 1000, 0, 0.01f, 982, 2048, 479, 5},
        {0.4799995f, 1, 1000, 0, -0.01f, 983, 2048, 480, -5},
        {0.6f, 1, 480, CHAR_STATUS_DEAD, 0.01f, 0, 2048, 0, 0},
        {0, 1, 480, 0, 0, 0, 2048, 1, 0},
    };
    Open(GmAgentStatusProc, BARS);
    const uint32_t health = Child(AGENT_STATUS_CHILD_HEALTH);
    ASSERT_TRUE(health);
    Record(health);
    for (const auto& c : cases) {
        SetStat(FOE, AV_CHAR_STAT_HEALTH, c.fraction, c.cap, c.max, c.rate, c.status);
        // The agent stays the same in each round; the message is sent again so that the bar reads
        // the record just written.
        Send(m_panel, AGENT_STATUS_MSG_SET_AGENT, FOE);
        const std::string name = std::to_string(c.fraction) + " cap " + std::to_string(c.cap);
        EXPECT_EQ(Word(health, CTLPROGRESS_MSG_SET_CURRENT), c.current) << name;
        EXPECT_EQ(Word(health, UI_CTL_PROGRESS_STAT_MSG_SET_LOST), c.capPosition) << name;
        // Negative pips travel as an unsigned 32-bit pattern, -5 as 0xFFFFFFFB, and the cast turns
        // them back.
        EXPECT_EQ(int32_t(Word(health, UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS)), c.pips) << name;
        // A fatal check, since the next line reads through the pointer that Last returns.
        ASSERT_TRUE(Last(health, CTLPROGRESS_MSG_SET_TEXT)) << name;
        EXPECT_EQ(Last(health, CTLPROGRESS_MSG_SET_TEXT)->text, Number(c.number)) << name;
    }
}

// OTHER has no record here and stands for the unknown agent: empty with skin 8, or full with skin
// 5 when the style asks for it. The last two rows share one record of 0.6, which gives 0.6 x 2048
// = 1229 when enabled and 0 with skin 2 when disabled.
TEST_F(GmAgentStatusTest, AnAgentWithoutStatusShowsEmptyOrFullAndADisabledBarEmpty) {
    const struct {
        uint32_t style;
        bool known, disabled;
        uintptr_t current, skin;
    } cases[] = {
        {BARS, false, false, 0, 8},
        {BARS | AGENT_STATUS_STYLE_FULL_WHEN_UNKNOWN, false, false, 2048, 5},
        {BARS, true, true, 0, 2},
        {BARS, true, false, 1229, 5},
    };
    for (const auto& c : cases) {
        if (c.known)
            SetStat(FOE, AV_CHAR_STAT_HEALTH, 0.6f, 1, 100);
        // The panel opens without an agent so that the recorder is in place before the agent is
        // set and the bar is filled.
        Open(GmAgentStatusProc, c.style);
        Record(Child(AGENT_STATUS_CHILD_HEALTH));
        Send(m_panel, AGENT_STATUS_MSG_SET_AGENT, c.known ? FOE : OTHER);
        if (c.disabled)
            Send(m_panel, AGENT_STATUS_MSG_SET_ENABLED, 0);
        const uint32_t health = Child(AGENT_STATUS_CHILD_HEALTH);
        EXPECT_EQ(Word(health, CTLPROGRESS_MSG_SET_CURRENT), c.current) << c.style << " " << c.known;
        EXPECT_EQ(Word(health, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN), c.skin) << c.style << " " << c.known;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

// Each pair of rows differs only in the energy style and by 12 in height: 22 and 34, then 24 and
// 36 for the proportional style. In the last two rows an offer taller than it is wide comes back
// whole, and a small one of 30 x 10 measures 4 high.
TEST_F(GmAgentStatusTest, ABarWithHealthAndEnergyMeasuresTwelveTaller) {
    const uint32_t both = AGENT_STATUS_STYLE_SHOW_HEALTH | AGENT_STATUS_STYLE_SHOW_ENERGY;
    const struct {
        uint32_t style;
        Vec2 offered, expected;
    } cases[] = {
        {AGENT_STATUS_STYLE_SHOW_HEALTH, {300, 100}, {300, 22}},
        {both, {300, 100}, {300, 34}},
        {AGENT_STATUS_STYLE_PROPORTIONAL | AGENT_STATUS_STYLE_SHOW_HEALTH, {300, 100}, {300, 24}},
        {AGENT_STATUS_STYLE_PROPORTIONAL | both, {300, 100}, {300, 36}},
        {AGENT_STATUS_STYLE_PROPORTIONAL | AGENT_STATUS_STYLE_SHOW_HEALTH, {20, 300}, {20, 300}},
        {AGENT_STATUS_STYLE_PROPORTIONAL | AGENT_STATUS_STYLE_SHOW_HEALTH, {30, 10}, {30, 4}},
    };
    for (const auto& c : cases) {
        Open(GmAgentStatusProc, c.style);
        Vec2 size = {0, 0};
        FrameMeasure(&size, m_panel, c.offered);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.style;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.style;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

// In an outpost the bar of the agent once targeted stays marked until message 73 clears it.
TEST_F(GmAgentStatusTest, InAnOutpostDeselectingKeepsTheTargetedColourUntilMessage73) {
    AddChar(FOE);
    AddChar(OTHER, 60, 60);
    IMissionCliGetContext()->mapKind = MISSION_MAP_OUTPOST;
    Open(GmAgentStatusProc, AGENT_STATUS_STYLE_HIGHLIGHT | AGENT_STATUS_STYLE_SHOW_HEALTH, FOE);
    // The label's id must be known before recording starts, because the recorder reads through the
    // data pointer for this frame alone.
    s_statusLabelFrame = Child(AGENT_STATUS_CHILD_LABEL);
    Record(s_statusLabelFrame);
    AvSelectSetTarget(FOE);
    // 0xFFFFEB46 is the targeted colour and 0xFFFFFFFF the plain one. NameColor gives 0 if the
    // label was told nothing, so neither expectation can pass by default.
    EXPECT_EQ(NameColor(), 0xFFFFEB46u);
    AvSelectSetTarget(OTHER);
    EXPECT_EQ(NameColor(), 0xFFFFEB46u) << "still marked after deselecting";
    Send(m_panel, AGENT_STATUS_MSG_SET_TARGETED, 0);
    EXPECT_EQ(NameColor(), 0xFFFFFFFFu);

    // The same bar stays open while the map kind changes, so this half also shows that the kind is
    // read when the target changes and not kept from creation.
    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    AvSelectSetTarget(FOE);
    EXPECT_EQ(NameColor(), 0xFFFFEB46u);
    AvSelectSetTarget(OTHER);
    EXPECT_EQ(NameColor(), 0xFFFFFFFFu) << "a game map follows the target";
}

TEST_F(GmAgentStatusTest, AClickSelectsTheAgentWithoutInteractingAndADoubleClickInteracts) {
    AddChar(FOE);
    // The listener is a hidden frame of its own, so it hears the selection as a broadcast without
    // being part of the bar under test.
    const uint32_t listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 9, StatusSelectListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_SELECT_AGENT);
    // Bit 0x2 is in every row and bit 0x1 only in the double clicks. An ordinary bar drops bit 0x4
    // on a double click (3), while a bars-only one keeps it (7).
    const struct {
        uint32_t style, doubleClick, flags;
    } cases[] = {
        {AGENT_STATUS_STYLE_SHOW_HEALTH, 0, 6},
        {AGENT_STATUS_STYLE_SHOW_HEALTH, 1, 3},
        {BARS, 0, 6},
        {BARS, 1, 7},
    };
    for (const auto& c : cases) {
        Open(GmAgentStatusProc, c.style, FOE);
        FrameMsgMouse mouse = {0, c.doubleClick, 5, 5, 1, 1, 0};
        // Emptied after the panel opens, so that only what the click causes is compared.
        s_statusSelected.clear();
        IFrameSend(IFrameGet(m_panel), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        // Comparing the whole vector also proves that the click sent exactly one selection.
        EXPECT_EQ(s_statusSelected, (std::vector<uint32_t>{UI_MSG_SELECT_AGENT, c.flags, FOE})) << c.style;
        FrameDestroy(m_panel);
        m_panel = 0;
    }
    FrameDestroy(listener);
}

// The target panel shows the manual target only: an automatic target alone shows nothing.
TEST_F(GmAgentStatusTest, TheTargetPanelShowsOnlyWithAManualTarget) {
    AddChar(FOE);
    AddChar(OTHER, 60, 60);
    Open(GmAgentSelectionProc, 0, 0, {300, 60});
    // Reads the three children afresh at each call, in the order status, background, clear button.
    auto shown = [this] {
        std::vector<bool> children;
        for (uint32_t code : {AGENT_SELECTION_CHILD_STATUS, AGENT_SELECTION_CHILD_BACKGROUND, AGENT_SELECTION_CHILD_CLEAR})
            children.push_back(FrameIsShown(Child(code)));
        return children;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    // The first argument is the manual target and the second the automatic one.
    SelectSetTargets(0, OTHER);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false})) << "automatic target only";
    SelectSetTargets(FOE, OTHER);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    // The notification is raised as if by the button, so the panel's own handler must clear the
    // target and then hide all three children.
    FrameNotify(Child(AGENT_SELECTION_CHILD_CLEAR), 6, 0, nullptr);
    EXPECT_EQ(AvSelectGetManualTarget(), 0u) << "the clear button clears the manual target";
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

class GmAgentStatusDotTest : public GmAgentStatusTest {
protected:
    // The record has the layout the dot reads: the agent first, then the combo state.
    void Combo(AgentId agent, uint32_t state) {
        uint32_t record[2] = {agent, state};
        FrameBroadcast(UI_MSG_AGENT_UI_MARK, record, 0);
    }
    bool ComboShown() const { return FrameIsShown(Child(0)); }
};

TEST_F(GmAgentStatusDotTest, AComboForAnotherAgentHidesTheIconAndAStateAboveThreeIsIgnored) {
    AddChar(FOE);
    Open(GmAgentStatusDotProc, 0, FOE, {80, 16});
    // The dot creates its combo child only when the combo images loaded; without the child the
    // checks below would mean nothing.
    ASSERT_TRUE(Child(0));
    EXPECT_FALSE(ComboShown());
    Combo(FOE, 2);
    EXPECT_TRUE(ComboShown());
    Combo(FOE, 4);
    EXPECT_TRUE(ComboShown()) << "a state the server cannot mean changes nothing";
    Combo(OTHER, 1);
    EXPECT_FALSE(ComboShown());
    // The icon was hidden by the other agent's combo, so it is shown again first; otherwise state
    // 0 would have nothing to hide.
    Combo(FOE, 3);
    Combo(FOE, 0);
    EXPECT_FALSE(ComboShown());
}

TEST_F(GmAgentStatusDotTest, ConditionsShowRightToLeftAndMeasureSixteenEach) {
    AddChar(FOE);
    Open(GmAgentStatusDotProc, 0, FOE, {80, 20});
    // The words are the agent, its flags and the mask of changed flags. 0x0002 belongs to child 2
    // and 0x8000 to child 4, so two of the four condition icons show.
    uint32_t record[3] = {FOE, 0x0002 | 0x8000, 0x8882};
    FrameBroadcast(UI_MSG_AGENT_EFFECTS_CHANGED, record, 0);
    Vec2 size = {0, 0};
    // Only the offered height counts: the side is min(20, 16) = 16, and two icons make 32 wide.
    FrameMeasure(&size, m_panel, Vec2{200, 20});
    EXPECT_FLOAT_EQ(size.x, 32);
    EXPECT_FLOAT_EQ(size.y, 16);
    // The broadcast only marks the layout as stale; the pass places the icons. In a width of 80
    // they land at 80 - 16 = 64 and 64 - 16 = 48, each (20 - 16) / 2 = 2 from the top.
    IFrameLayoutPass();
    Vec2 position = {0, 0}, extent = {0, 0}, parent = {0, 0};
    FrameGetRects(Child(2), &position, &extent, &parent, nullptr);
    EXPECT_FLOAT_EQ(position.x, 64) << "the first shown child lies rightmost";
    FrameGetRects(Child(4), &position, &extent, &parent, nullptr);
    EXPECT_FLOAT_EQ(position.x, 48);
    EXPECT_FLOAT_EQ(position.y, 2);
}

// The records the three panels read, mutated, then laid out and timed as the view would.
TEST_F(GmAgentStatusTest, FuzzOfTheStatusComboTargetAndStatRecords) {
    // The panels draw on a device of the test's own.
    HGrDevice device = GrDeviceCreate(0, 0, nullptr);
    ASSERT_TRUE(device);
    AddChar(FOE);
    AddChar(OTHER, 60, 60);
    Open(GmAgentStatusProc,
         AGENT_STATUS_STYLE_SHOW_HEALTH | AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_HIGHLIGHT |
             AGENT_STATUS_STYLE_TRACK_PRESENCE | AGENT_STATUS_STYLE_TEAM_COLOR,
         FOE);
    const uint32_t bars = FrameCreate(0, BARS | AGENT_STATUS_STYLE_SHOW_ENERGY, 1, GmAgentStatusProc,
                                      reinterpret_cast<void*>(uintptr_t(FOE)), nullptr);
    FrameSetRect(bars, Vec2{0, 50}, Vec2{300, 30});
    const uint32_t selection = FrameCreate(0, 0, 2, GmAgentSelectionProc, nullptr, nullptr);
    FrameSetRect(selection, Vec2{0, 100}, Vec2{300, 60});
    // The closing 0 is no message: it selects the branch that writes a stat record through the
    // view API.
    const uint32_t ids[] = {UI_MSG_AGENT_EFFECTS_CHANGED, UI_MSG_AGENT_UI_MARK, UI_MSG_TARGET_CHANGED,
                            UI_MSG_AGENT_CHAR_CREATED, UI_MSG_AGENT_CHAR_DESTROYED, 0};
    std::vector<std::string> samples;
    // One sample for each entry of ids, chosen by word 0. Words 5 to 7 are then overwritten with
    // the bits of three floats.
    for (uint32_t i = 0; i < 6; ++i) {
        const float fraction = 0.7f, cap = 0.9f, rate = 0.05f;
        uint32_t words[12] = {i, FOE, 0x10, 0x8882, OTHER, 1, 0, 0, 480, 0x20, 3};
        std::memcpy(&words[5], &fraction, 4);
        std::memcpy(&words[6], &cap, 4);
        std::memcpy(&words[7], &rate, 4);
        samples.emplace_back(reinterpret_cast<const char*>(words), sizeof(words));
    }
    TestFuzz(samples, 0xA6E5, 400, [&](const uint8_t* data, size_t bytes) {
        // Zeroed first and copied up to its own size, so input that is too short leaves zeros and
        // input that is too long is cut.
        uint32_t words[12] = {};
        std::memcpy(words, data, std::min(bytes, sizeof(words)));
        const uint32_t id = ids[words[0] % 6];
        if (id) {
            // The record starts at word 1, which holds the agent id, the first word the dot
            // compares.
            FrameBroadcast(id, &words[1], 0);
        } else {
            // A stat record as the character messages leave it, through the view API's checks.
            float fraction, cap, rate;
            // Copying the bits lets any pattern through, including infinities and NaN, for the
            // view API to deal with.
            std::memcpy(&fraction, &words[5], 4);
            std::memcpy(&cap, &words[6], 4);
            std::memcpy(&rate, &words[7], 4);
            // The remainder keeps the stat index at 0 or 1, while the agent id goes in as mutated.
            AvCharSetStatMax(words[1], words[2] % 2, words[8]);
            AvCharSetStatValue2(words[1], words[2] % 2, fraction);
            AvCharSetStatValueRate(words[1], words[2] % 2, cap, rate);
            AvCharSetStatusFlags(words[1], words[9]);
            AvCharSetTeamColor(words[1], words[10]);
            AvCharSetUiMark(words[1], words[3]);
        }
        // An odd word selects the known agent and an even one whatever id word 4 holds, so the bar
        // moves between known and arbitrary agents.
        Send(m_panel, AGENT_STATUS_MSG_SET_AGENT, words[1] % 2 ? FOE : words[4]);
        // Layout, time and content are run by hand, because no program loop does it here and a bad
        // value may only matter once it is placed or drawn.
        IFrameLayoutPass();
        FrameMsgTime time = {0.1f, 0.1f};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
        IFrameContentPass(0.1f);
        // The frame ends as the program's does, which lets go of what it drew and wrote.
        GrDeviceEndFrame(device);
        TextFlushTempBuffers();
    });
    // These two frames are the test's own; m_panel is left to TearDown.
    FrameDestroy(selection);
    FrameDestroy(bars);
    GrDeviceEndFrame(device);
    HandleClose(device);
}

}  // namespace
