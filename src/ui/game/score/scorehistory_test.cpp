// The score chart's plot and window fed through the character client's score table: the time
// labels around an hour, ribbons that end with their data after a reload or on a shorter series,
// the type switch, the scroll bar following the newest data, and the server's out-of-range values.
#include "ui/game/score/scorehistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/score/scorecharttop.h"
#include "ui/game/score/scorehistorygeom.h"

namespace {

const Vec2 HISTORY_PLOT = {512, 256};

// The value of a team's score type at a slice.
using HistoryValueOf = std::function<uint32_t(uint32_t team, uint32_t type, uint32_t slice)>;

// Replaces the client's score table with `slices` slices of the teams in `mask`.
void HistoryReplaceTable(uint32_t slices, uint32_t mask, const HistoryValueOf& value) {
    std::vector<uint32_t> words;
    for (uint32_t team = 0; team < 32; ++team) {
        for (uint32_t slice = 0; mask >> team & 1 && slice < slices; ++slice) {
            for (uint32_t type = 0; type < CHAR_SCORES_TEAM; ++type)
                words.push_back(value(team, type, slice));
        }
    }
    CharCliScoreDataAppend(uint32_t(words.size()), words.data());
    CharCliScoreTableReplace(slices, mask);
}

// Adds slice `slice` (the next one) for the teams in `mask`.
void HistoryAddSlice(uint32_t slice, uint32_t mask, const HistoryValueOf& value) {
    std::vector<uint32_t> words;
    for (uint32_t team = 0; team < 32; ++team) {
        for (uint32_t type = 0; mask >> team & 1 && type < CHAR_SCORES_TEAM; ++type)
            words.push_back(value(team, type, slice));
    }
    CharCliScoreDataAppend(uint32_t(words.size()), words.data());
    CharCliScoreTableUpdate(slice, mask);
}

uint32_t HistoryWave(uint32_t team, uint32_t type, uint32_t slice) {
    return (team * 40 + type * 60 + slice * 7) % 256;
}

class ScoreHistoryTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        HistoryReplaceTable(0, 0, HistoryWave);
    }
    void TearDown() override {
        if (m_frame)
            FrameDestroy(m_frame);
        GmItemWindowTest::TearDown();
    }
    void Open(uint32_t type) {
        m_frame = FrameCreate(0, 0, 0, ScoreHistoryProc, &type, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, HISTORY_PLOT);
        IFrameLayoutPass();
    }
    void Send(uint32_t msgId, uint32_t word) const { FrameSendMessage(m_frame, msgId, &word, nullptr); }
    static void Render() {
        float seconds = 0;
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
    }
    std::vector<Vec2> Ribbon(uint32_t series) const {
        const TArray<Vec2>* ribbon = ScoreHistoryTestGetRibbon(m_frame, series);
        return ribbon ? std::vector<Vec2>(ribbon->begin(), ribbon->end()) : std::vector<Vec2>();
    }

    uint32_t m_frame = 0;
};

// Labels stand every 32 units from the largest multiple of 32 not above the scroll offset, past
// the plot's width by one; 32 units make 30 seconds, and an hour turns the format.
TEST_F(ScoreHistoryTest, LabelsAroundAnHourReadMinutesThenHours) {
    Open(0);
    Send(SCORE_HISTORY_MSG_SCROLL, 3812);
    TArray<ScoreHistoryTestLabel> labels;
    ScoreHistoryTestGetLabels(m_frame, &labels);
    ASSERT_EQ(labels.Count(), 512u / 32 + 1);
    EXPECT_EQ(labels[0].x, 3808u);
    EXPECT_EQ(std::wstring(labels[0].text), L"59:30");
    EXPECT_EQ(labels[1].x, 3840u);
    EXPECT_EQ(std::wstring(labels[1].text), L"1:00:00");
    EXPECT_EQ(labels[labels.Count() - 1].x, 3808u + 512);
    Send(SCORE_HISTORY_MSG_SCROLL, 0);
    ScoreHistoryTestGetLabels(m_frame, &labels);
    EXPECT_EQ(labels[0].x, 0u);
    EXPECT_EQ(std::wstring(labels[0].text), L"00:00");
}

// After a reload with fewer slices, and on a team with fewer slices than the first, the ribbon
// ends at the team's last value; once the scroll lies past a team's data it has no vertex.
TEST_F(ScoreHistoryTest, ReloadWithFewerSlicesDrawsNoVertexPastTheData) {
    HistoryReplaceTable(400, 0b110, HistoryWave);
    Open(1);
    Send(SCORE_HISTORY_MSG_SCROLL, 600);
    Render();
    ASSERT_EQ(ScoreHistoryTestGetSeriesCount(m_frame), 2u);
    EXPECT_EQ(Ribbon(0).size(), 3u * 100 - 2);
    const struct {
        uint32_t slices;
        uint32_t shownValues;
    } cases[] = {{310, 10}, {302, 2}, {301, 0}, {100, 0}};
    for (const auto& c : cases) {
        HistoryReplaceTable(c.slices, 0b110, HistoryWave);
        for (uint32_t series = 0; series < 2; ++series) {
            const std::vector<Vec2> ribbon = Ribbon(series);
            ASSERT_EQ(ribbon.size(), c.shownValues ? 3u * c.shownValues - 2 : 0u) << c.slices;
            const float lastValue = 600 + float(c.shownValues - 1) * SCORE_HISTORY_VALUE_STEP;
            for (const Vec2& v : ribbon)
                EXPECT_LE(v.x, lastValue + SCORE_HISTORY_RIBBON_HALF_WIDTH + 1e-3f) << c.slices;
        }
    }
    // Team 2 gets four slices more than team 1, which stops at 310.
    HistoryReplaceTable(310, 0b110, HistoryWave);
    for (uint32_t slice = 310; slice < 314; ++slice)
        HistoryAddSlice(slice, 0b100, HistoryWave);
    Render();
    EXPECT_EQ(Ribbon(0).size(), 3u * 10 - 2);
    EXPECT_EQ(Ribbon(1).size(), 3u * 14 - 2);
}

// A new type rebuilds every series from that type's values where the view stood.
TEST_F(ScoreHistoryTest, SwitchingTheTypeKeepsTheScrollAndRedrawsAllSeries) {
    const auto flat = [](uint32_t team, uint32_t type, uint32_t) { return team * 10 + type * 100; };
    HistoryReplaceTable(300, 0b1010, flat);
    Open(0);
    Send(SCORE_HISTORY_MSG_SCROLL, 40);
    Render();
    Send(SCORE_HISTORY_MSG_SET_TYPE, 2);
    Render();
    for (uint32_t series = 0; series < 2; ++series) {
        const uint32_t team = series ? 3 : 1;
        const std::vector<Vec2> ribbon = Ribbon(series);
        ASSERT_FALSE(ribbon.empty());
        EXPECT_FLOAT_EQ(ribbon[0].x, 40);
        EXPECT_NEAR(ribbon[0].y, ScoreHistoryValueHeight(team * 10 + 200, HISTORY_PLOT.y) + 1.5f, 1e-3f);
    }
}

// Row 0 belongs to no team and makes no series; a team above the colour table's draws in its last
// colour. A series index past the server's teams and an offset past the signed range are logged
// and change nothing.
TEST_F(ScoreHistoryTest, OutOfRangeRequestsAreLoggedAndIgnored) {
    HistoryReplaceTable(50, (1u << 31) | 1, HistoryWave);
    Open(0);
    Render();
    ASSERT_EQ(ScoreHistoryTestGetSeriesCount(m_frame), 1u);
    CTestLogCapture log;
    ScoreHistorySeriesEnable off = {1, 0};
    FrameSendMessage(m_frame, SCORE_HISTORY_MSG_ENABLE_SERIES, &off, nullptr);
    Send(SCORE_HISTORY_MSG_SCROLL, 0x80000000u);
    EXPECT_TRUE(log.Has(L"ScoreHistory: series 1 of 1; ignored"));
    EXPECT_TRUE(log.Has(L"ScoreHistory: scroll 2147483648 out of range; ignored"));
    TArray<ScoreHistoryTestLabel> labels;
    ScoreHistoryTestGetLabels(m_frame, &labels);
    EXPECT_EQ(labels[0].x, 0u);
}

// Seeded tables of any teams, values and lengths, with any type and scroll: nothing asserts, and
// every ribbon keeps within the plot's height and starts at the view's left edge.
TEST_F(ScoreHistoryTest, ServerTablesOfAnyShapeDrawWithinThePlot) {
    uint32_t seed = 0x5C0FE;
    const auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed;
    };
    Open(0);
    for (uint32_t round = 0; round < 30; ++round) {
        const uint32_t mask = next() | 1;
        const uint32_t slices = next() % 20 + (round % 2 ? 300 : 0);
        HistoryReplaceTable(slices, mask & 0x8000FFFF, [&](uint32_t, uint32_t, uint32_t) { return next(); });
        Send(SCORE_HISTORY_MSG_SET_TYPE, next() % CHAR_SCORES_TEAM);
        const uint32_t scroll = next() % 700;
        Send(SCORE_HISTORY_MSG_SCROLL, scroll);
        Render();
        for (uint32_t series = 0; series < ScoreHistoryTestGetSeriesCount(m_frame); ++series) {
            for (const Vec2& v : Ribbon(series)) {
                ASSERT_LE(v.y, HISTORY_PLOT.y + SCORE_HISTORY_RIBBON_HALF_WIDTH + 1e-3f) << round;
                ASSERT_GE(v.y, SCORE_HISTORY_LABEL_BAND - SCORE_HISTORY_RIBBON_HALF_WIDTH - 1e-3f) << round;
                ASSERT_GE(v.x, float(scroll & ~1u) - SCORE_HISTORY_RIBBON_HALF_WIDTH - 1e-3f) << round;
            }
        }
    }
}

class ScoreChartTest : public ScoreHistoryTest {
protected:
    void OpenWindow() {
        GmTestLoadProgramForms();
        m_frame = FrameCreate(0, 0, 0, ScoreChartProc, nullptr, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, Vec2{528, 328});
        IFrameLayoutPass();
        IFrameLayoutPass();
    }
    uint32_t History() const { return FrameGetChild(m_frame, SCORE_CHART_CHILD_HISTORY); }
    uint32_t Bar() const { return FrameGetChild(m_frame, SCORE_CHART_CHILD_SCROLL); }
    // The plot's scroll offset: where its first series starts once rebuilt, midway between the
    // ribbon's first two vertices.
    uint32_t Scroll() const {
        Render();
        const TArray<Vec2>* ribbon = ScoreHistoryTestGetRibbon(History(), 0);
        return ribbon && ribbon->Count() ? uint32_t(std::lround(((*ribbon)[0].x + (*ribbon)[1].x) / 2)) : ~0u;
    }
};

// At the end of the range the plot follows appended slices, showing the newest value; scrolled
// back it stays.
TEST_F(ScoreChartTest, AppendedDataKeepsTheViewAtTheEndOnly) {
    HistoryReplaceTable(200, 0b10, HistoryWave);
    OpenWindow();
    EXPECT_EQ(CtlScrollGetRange(Bar()).max, 32);
    EXPECT_EQ(Scroll(), 0u);
    // 300 slices need 88 units of scroll.
    for (uint32_t slice = 200; slice < 300; ++slice)
        HistoryAddSlice(slice, 0b10, HistoryWave);
    EXPECT_EQ(CtlScrollGetRange(Bar()).max, 88 + 32);
    const uint32_t end = Scroll();
    EXPECT_GE(end, 88u);
    EXPECT_EQ(ScoreHistoryTestGetRibbon(History(), 0)->Count(), 3 * (300 - end / 2) - 2);
    // Scrolled back to the start, more data leaves the view there.
    FrameNotify(Bar(), CTLSCROLL_NOTIFY_POSITION, 0, nullptr);
    EXPECT_EQ(Scroll(), 0u);
    for (uint32_t slice = 300; slice < 340; ++slice)
        HistoryAddSlice(slice, 0b10, HistoryWave);
    EXPECT_EQ(CtlScrollGetRange(Bar()).max, 168 + 32);
    EXPECT_EQ(Scroll(), 0u);
    FrameNotify(Bar(), CTLSCROLL_NOTIFY_STEP_FORWARD, 0, nullptr);
    EXPECT_EQ(Scroll(), 32u);
}

// The type chosen in the drop list redraws the plot and is the one the next window opens with.
TEST_F(ScoreChartTest, TheChosenTypeIsShownAndKeptForTheNextWindow) {
    const auto flat = [](uint32_t, uint32_t type, uint32_t) { return 20 + type * 100; };
    HistoryReplaceTable(100, 0b10, flat);
    OpenWindow();
    const uint32_t types = FrameGetChild(m_frame, SCORE_CHART_CHILD_TYPES);
    const struct {
        uint32_t index;
        uint32_t type;
    } choices[] = {{1, 0}, {2, 1}, {0, 2}};
    for (const auto& choice : choices) {
        FrameNotify(types, CTL_DROPLIST_NOTIFY_SELECTED, choice.index, nullptr);
        Render();
        const TArray<Vec2>* ribbon = ScoreHistoryTestGetRibbon(History(), 0);
        ASSERT_TRUE(ribbon && ribbon->Count());
        EXPECT_NEAR((*ribbon)[0].y, ScoreHistoryValueHeight(20 + choice.type * 100, HISTORY_PLOT.y) + 1.5f, 1e-3f);
    }
    FrameNotify(types, CTL_DROPLIST_NOTIFY_SELECTED, 2, nullptr);
    FrameDestroy(m_frame);
    OpenWindow();
    EXPECT_EQ(CtlDropListGetSelection(FrameGetChild(m_frame, SCORE_CHART_CHILD_TYPES)), 2u);
    // The run's default again for the tests after.
    FrameNotify(FrameGetChild(m_frame, SCORE_CHART_CHILD_TYPES), CTL_DROPLIST_NOTIFY_SELECTED, 0, nullptr);
}

// The window hands a series switch to its plot.
TEST_F(ScoreChartTest, TheWindowPassesSeriesSwitchesToThePlot) {
    HistoryReplaceTable(100, 0b10, HistoryWave);
    OpenWindow();
    CTestLogCapture log;
    ScoreHistorySeriesEnable off = {3, 0};
    FrameSendMessage(m_frame, SCORE_CHART_MSG_ENABLE_SERIES, &off, nullptr);
    EXPECT_TRUE(log.Has(L"ScoreHistory: series 3 of 1; ignored"));
}

// A match shorter than the plot reports range 0 and shows everything from the left edge.
TEST_F(ScoreChartTest, AShortMatchFitsWithoutScrolling) {
    HistoryReplaceTable(100, 0b10, HistoryWave);
    OpenWindow();
    EXPECT_EQ(CtlScrollGetRange(Bar()).max, 32);
    EXPECT_EQ(Scroll(), 0u);
    EXPECT_EQ(ScoreHistoryTestGetRibbon(History(), 0)->Count(), 3u * 100 - 2);
}

}  // namespace
