// The animation monitor: reports add rows by agent and bring the window back, closing only hides
// it, and removing the last row hides it too.
#include "ui/game/gmanim.h"

#include <gtest/gtest.h>

#include "client/pref/pref_test.h"
#include "engine/controls/ctlframelist.h"
#include "ui/game/gmhudtext_test.h"

namespace {

// Drives the monitor only through its messages: the fixture creates it without a parent, Report
// sends to it directly and Remove broadcasts, so the subscription made at creation is tested too.
// Row looks an agent up through the view child, as the window's own code does, and gives 0 when
// there is none.
class GmAnimTest : public GmHudTextTest {
protected:
    void SetUp() override {
        GmHudTextTest::SetUp();
        // The dialog class reads the window preferences.
        PrefTestInitializeOnce();
        m_monitor = FrameCreate(0, 0, 0, GmAnimProc, nullptr, nullptr);
        ASSERT_NE(m_monitor, 0u);
    }
    void TearDown() override {
        // The monitor goes before the base fixture tears down what it was set up on.
        FrameDestroy(m_monitor);
        GmHudTextTest::TearDown();
    }
    void Report(uint32_t agent) const {
        GmAnimReport report = {agent, Literal(L"Aster"), Literal(L"walk"), Literal(L"run-cycle")};
        FrameSendMessage(m_monitor, UI_MSG_ANIM_REPORT, &report, nullptr);
    }
    void Remove(uint32_t agent) const { FrameBroadcast(UI_MSG_ANIM_AGENT_REMOVED, &agent, 0); }
    uint32_t Row(uint32_t agent) const {
        return CtlFrameListGetItemFrameId(FrameGetChild(m_monitor, GM_ANIM_CHILD_VIEW), agent);
    }
    uint32_t m_monitor = 0;
};

TEST_F(GmAnimTest, AReportAddsOneRowPerAgentAndShowsTheWindow) {
    EXPECT_FALSE(FrameIsShown(m_monitor));
    Report(7);
    EXPECT_TRUE(FrameIsShown(m_monitor));
    const uint32_t row = Row(7);
    ASSERT_NE(row, 0u);
    Report(7);
    EXPECT_EQ(Row(7), row) << "a second report refreshes the agent's row";
    Report(9);
    EXPECT_NE(Row(9), 0u);
    Step(0);
}

// Agent 8 is new here, and that matters: the window comes back when a row is added, while another
// report for agent 7 would only refresh its row.
TEST_F(GmAnimTest, ClosingHidesTheWindowUntilTheNextReport) {
    Report(7);
    FrameClose(m_monitor);
    EXPECT_TRUE(FrameIsValid(m_monitor));
    EXPECT_FALSE(FrameIsShown(m_monitor));
    Report(8);
    EXPECT_TRUE(FrameIsShown(m_monitor));
}

// Goes from two rows to none: removing 5 finds no row, removing 7 leaves 8, and removing 8 empties
// the list.
TEST_F(GmAnimTest, RemovingTheLastRowHidesTheWindow) {
    Report(7);
    Report(8);
    Remove(5);
    EXPECT_TRUE(FrameIsShown(m_monitor)) << "an agent without a row changes nothing";
    Remove(7);
    EXPECT_EQ(Row(7), 0u);
    EXPECT_TRUE(FrameIsShown(m_monitor));
    Remove(8);
    EXPECT_FALSE(FrameIsShown(m_monitor));
}

}  // namespace
