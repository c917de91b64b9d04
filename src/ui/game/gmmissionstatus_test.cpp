// The mission status panel: the rows the party's and the mission's messages make and take away,
// the score box giving way to them, a countdown's clock that changes once a second however often
// the row ticks, the clock row's look, and two rows beside a wide score box.
#include "ui/game/gmmissionstatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/mission/missioncliui.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmclick_test.h"
#include "ui/game/gmitem_test.h"
#include "ui/uictltip.h"

namespace {

// A score box wider than high, as the match's boxes are.
uint32_t WideScoreBoxProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{200, 40};
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class GmMissionStatusTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        m_panel = FrameCreate(0, 0, 85, GmMissionStatusProc, nullptr, nullptr);
        Place();
    }
    void TearDown() override {
        FrameDestroy(m_panel);
        TextFlushTempBuffers();
        GmItemWindowTest::TearDown();
    }
    void Place() {
        FrameSetRect(m_panel, Vec2{0, 0}, Vec2{600, 300});
        IFrameLayoutPass();
    }
    static void Countdown(const wchar_t* text, uint32_t cancel, uint32_t seconds) {
        PartyCliUiWait wait = {text, cancel, seconds};
        FrameBroadcast(UI_MSG_PARTY_WAIT_TEXT, &wait, 0);
        IFrameLayoutPass();
    }
    static void ClockSet(uint32_t highlight, const wchar_t* text) {
        MissionClockSet clock = {highlight, 0, text};
        FrameBroadcast(UI_MSG_MISSION_CLOCK_SET, &clock, 0);
        IFrameLayoutPass();
    }
    uint32_t Row(uint32_t code) const { return FrameGetChild(m_panel, code); }
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static void Tick(uint32_t row, float seconds) {
        FrameMsgTimer timer = {0, seconds};
        IFrameSend(IFrameGet(row), FRAME_MSG_TIMER, &timer, nullptr);
    }

    uint32_t m_panel = 0;
};

}  // namespace

// The party's countdown takes the score box's place with its text, its clock and, when it may be
// cancelled, the cancel button; an empty text takes it away and brings the box back.
TEST_F(GmMissionStatusTest, ThePartyCountdownRowReplacesTheScoreBoxWhileItLasts) {
    const uint32_t box = Row(MISSION_STATUS_SCORE_BOX);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(FrameIsShown(box));
    Countdown(TextEncode(900), 1, 45);
    const uint32_t row = Row(MISSION_STATUS_ROW_PARTY);
    ASSERT_NE(row, 0u);
    EXPECT_FALSE(FrameIsShown(box));
    EXPECT_TRUE(FrameHasClass(row, UiCtlTipProc)) << "the party's row has the tooltip look";
    EXPECT_EQ(Coded(FrameGetChild(row, MISSION_STATUS_ROW_MESSAGE)), std::wstring(TextEncode(900)));
    EXPECT_EQ(Coded(FrameGetChild(row, MISSION_STATUS_ROW_CLOCK_TEXT)), std::wstring(ConstTimeGetDurationText(45)));
    EXPECT_NE(FrameGetChild(row, MISSION_STATUS_ROW_BUTTON_CANCEL), 0u);
    EXPECT_EQ(FrameGetChild(row, MISSION_STATUS_ROW_BUTTON_ACCEPT), 0u);
    // Without seconds there is no clock; a malformed text from the server shows no row.
    Countdown(TextEncode(901), 0, 0);
    EXPECT_EQ(FrameGetChild(Row(MISSION_STATUS_ROW_PARTY), MISSION_STATUS_ROW_CLOCK_TEXT), 0u);
    EXPECT_EQ(FrameGetChild(Row(MISSION_STATUS_ROW_PARTY), MISSION_STATUS_ROW_BUTTON_CANCEL), 0u);
    for (const wchar_t* gone : {L"", L"\x108\x101"}) {
        Countdown(TextEncode(900), 0, 5);
        Countdown(gone, 0, 0);
        EXPECT_EQ(Row(MISSION_STATUS_ROW_PARTY), 0u);
        EXPECT_TRUE(FrameIsShown(box));
    }
}

// The row ticks every quarter second, but its clock text changes once per whole second.
TEST_F(GmMissionStatusTest, ACountdownsClockChangesOncePerSecond) {
    Countdown(TextEncode(900), 0, 45);
    const uint32_t row = Row(MISSION_STATUS_ROW_PARTY);
    const uint32_t clock = FrameGetChild(row, MISSION_STATUS_ROW_CLOCK_TEXT);
    std::wstring shown = Coded(clock);
    uint32_t changes = 0;
    for (int tick = 0; tick < 16; ++tick) {
        Tick(row, 0.25f);
        const std::wstring now = Coded(clock);
        if (now != shown)
            ++changes;
        shown = now;
    }
    EXPECT_EQ(changes, 4u);
    EXPECT_EQ(shown, std::wstring(ConstTimeGetDurationText(41)));
    // At the end it stays at 0:00.
    Tick(row, 100);
    EXPECT_EQ(Coded(clock), std::wstring(ConstTimeGetDurationText(0)));
}

// The mission clock's row has the tooltip look only when highlighted, and goes when the clock does;
// it leaves the score box shown.
TEST_F(GmMissionStatusTest, TheClockRowFollowsTheMissionClock) {
    const struct {
        uint32_t highlight;
        bool tipLook;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        ClockSet(c.highlight, TextEncode(902));
        const uint32_t row = Row(MISSION_STATUS_ROW_CLOCK);
        ASSERT_NE(row, 0u);
        EXPECT_EQ(FrameHasClass(row, UiCtlTipProc), c.tipLook);
        EXPECT_NE(FrameGetChild(row, MISSION_STATUS_ROW_CLOCK_TEXT), 0u);
        EXPECT_TRUE(FrameIsShown(Row(MISSION_STATUS_SCORE_BOX)));
    }
    FrameBroadcast(UI_MSG_MISSION_CLOCK_CLEARED, nullptr, 0);
    EXPECT_EQ(Row(MISSION_STATUS_ROW_CLOCK), 0u);
}

// Beside a wide score box the party's row ends 5 left of the centre line and the clock's row
// starts 5 right of it, both on the y h side.
TEST_F(GmMissionStatusTest, BesideAWideScoreBoxTwoRowsStandEitherSideOfTheCentre) {
    FramePushClass(Row(MISSION_STATUS_SCORE_BOX), WideScoreBoxProc, 0);
    Countdown(TextEncode(900), 0, 45);
    ClockSet(0, TextEncode(902));
    Place();
    Vec2 party, partySize, clock, clockSize;
    FrameGetRects(Row(MISSION_STATUS_ROW_PARTY), &party, &partySize, nullptr, nullptr);
    FrameGetRects(Row(MISSION_STATUS_ROW_CLOCK), &clock, &clockSize, nullptr, nullptr);
    EXPECT_FLOAT_EQ(party.x + partySize.x, 300 - 5);
    EXPECT_FLOAT_EQ(clock.x, 300 + 5);
    EXPECT_FLOAT_EQ(party.y + partySize.y, 300);
    EXPECT_FLOAT_EQ(clock.y + clockSize.y, 300);
}

namespace {

std::vector<uint32_t> s_accepted;

uint32_t HearAcceptProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_MISSION_STATUS_ACCEPT)
        s_accepted.push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// A click on the tournament row's accept button publishes the row's extra value.
TEST_F(GmMissionStatusTest, TheAcceptButtonPublishesTheRowsExtra) {
    const uint32_t FLAG_ACCEPT = 1, EXTRA = 7;
    const uint32_t listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearAcceptProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_MISSION_STATUS_ACCEPT);
    s_accepted.clear();
    MissionTournReminder status = {TextEncode(900), FLAG_ACCEPT, EXTRA, 0};
    FrameBroadcast(UI_MSG_TOURNAMENT_REMINDER, &status, 0);
    Place();
    const uint32_t button = FrameGetChild(Row(MISSION_STATUS_ROW_TOURNAMENT), MISSION_STATUS_ROW_BUTTON_ACCEPT);
    ASSERT_NE(button, 0u);
    const MathRect& rect = IFrameGet(button)->rect.window;
    GmTestClickAt({(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
    EXPECT_EQ(s_accepted, std::vector<uint32_t>{EXTRA});
    FrameDestroy(listener);
}

// The party's, the tournament's and the mission's status messages with any text, flags and
// seconds, in any order, each case laid out and its rows ticked: nothing crashes or asserts.
TEST_F(GmMissionStatusTest, FuzzedStatusMessagesMakeAWorkingPanel) {
    // {what, flags, seconds, extra} and a coded text.
    const uint32_t CHARS = 24;
    struct Sample {
        uint32_t what, flags, seconds, extra;
        wchar_t text[CHARS];
    } sample = {1, 7, 45, 3, {}};
    std::wcsncpy(sample.text, TextEncode(900), CHARS - 1);
    TestFuzz({std::string(reinterpret_cast<const char*>(&sample), sizeof(sample))}, 0x5747, 200,
             [&](const uint8_t* data, size_t bytes) {
                 Sample record = {};
                 std::memcpy(&record, data, std::min(bytes, sizeof(record)));
                 record.text[CHARS - 1] = 0;
                 const wchar_t* text = record.flags & 0x100 ? nullptr : record.text;
                 switch (record.what % 6) {
                 case 0: {
                     uint32_t flag = record.flags & 1;
                     FrameBroadcast(UI_MSG_PARTY_BATTLE_LIST_STATE, &flag, 0);
                     break;
                 }
                 case 1:
                     Countdown(text, record.flags & 1, record.seconds);
                     break;
                 case 2: {
                     uint32_t flag = record.flags & 1;
                     FrameBroadcast(UI_MSG_PARTY_ENGAGED_CHANGED, &flag, 0);
                     break;
                 }
                 case 3: {
                     MissionTournReminder status = {text, record.flags, record.extra, record.seconds};
                     FrameBroadcast(UI_MSG_TOURNAMENT_REMINDER, &status, 0);
                     break;
                 }
                 case 4: {
                     MissionClockSet clock = {record.flags & 1, record.flags >> 1 & 1, text};
                     FrameBroadcast(UI_MSG_MISSION_CLOCK_SET, &clock, 0);
                     break;
                 }
                 default:
                     FrameBroadcast(UI_MSG_MISSION_CLOCK_CLEARED, nullptr, 0);
                     break;
                 }
                 IFrameLayoutPass();
                 for (uint32_t code : {MISSION_STATUS_ROW_PARTY, MISSION_STATUS_ROW_TOURNAMENT, MISSION_STATUS_ROW_CLOCK}) {
                     if (const uint32_t row = Row(code))
                         Tick(row, float(record.extra % 64));
                 }
                 // The frame ends as the program's does, which lets go of the texts it encoded.
                 TextFlushTempBuffers();
             });
}
