// The non-player line in its queue on a clock the test steps: how long it stays by its given time
// or its line, that a newer line waiting cuts a long one short, and a malformed text from the server.
#include "ui/game/dialog/gmagentdialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/frame/frinput.h"
#include "ui/game/gmhudtext_test.h"

namespace {

const uint32_t SPEAKER = 0x51;
const uint32_t LEFT = 0;

class GmAgentDialogueTest : public GmHudTextTest {
protected:
    uint32_t Add(const wchar_t* line, uint32_t displayMs, const wchar_t* name = nullptr) {
        m_lines[m_count] = {SPEAKER, name ? name : Literal(L"Ferra"), line, displayMs};
        return GmHudTextTest::Add(GmAgentDialogueProc, &m_lines[m_count++]);
    }

    GmAgentDialogueLine m_lines[4] = {};
    int m_count = 0;
};

// Its given time, or 1 s and 0.075 s a character to read, then 1 s more while nothing waits.
TEST_F(GmAgentDialogueTest, ALineStaysItsTimeOrItsReadingTimeAndASecond) {
    const struct {
        uint32_t characters, displayMs;
        float seconds;
    } cases[] = {{40, 0, 5}, {10, 0, 2.75f}, {40, 3000, 4}, {0, 0, 2}};
    for (const auto& c : cases) {
        const uint32_t line = Add(c.characters ? Literal(std::wstring(c.characters, L'l')) : nullptr, c.displayMs);
        ASSERT_TRUE(line);
        EXPECT_EQ(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_LINE) != 0, c.characters != 0);
        EXPECT_TRUE(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_NAME));
        EXPECT_NEAR(ShownFor(line), c.seconds, 0.15f) << c.characters << " " << c.displayMs;
        Step(1.05f);
        Step(0);
        EXPECT_FALSE(Alive(line)) << c.characters << " " << c.displayMs << ": gone after its fade";
        m_count = 0;
    }
}

// A line of 10 s that a newer line comes to wait behind ends 4 s after its start, at once when
// the newer one comes later than that.
TEST_F(GmAgentDialogueTest, ALongLineIsHurriedToFourSecondsByANewerOne) {
    const struct {
        float waitBeforeNewer, seconds;
    } cases[] = {{1, 4}, {3.5f, 4}, {4.5f, 4.5f}};
    for (const auto& c : cases) {
        const uint32_t line = Add(Literal(L"long"), 10000);
        ASSERT_TRUE(line);
        Step(c.waitBeforeNewer);
        TimeAdvance(uint32_t(c.waitBeforeNewer * 1000));
        m_lines[1] = {SPEAKER, Literal(L"Ferra"), Literal(L"next"), 1000};
        UiPlacementItem item = {0, 0, GmAgentDialogueProc, &m_lines[1]};
        uint32_t newer = 0;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, &newer);
        float seconds = c.waitBeforeNewer;
        while (Alive(line) && FrameGetOpacity(line) >= 1 && seconds < 20) {
            Step(0.1f);
            seconds += 0.1f;
        }
        EXPECT_NEAR(seconds, c.seconds, 0.15f) << c.waitBeforeNewer;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        Step(0);
        m_count = 0;
    }
}

TEST_F(GmAgentDialogueTest, ADoubleClickOnTheLinePutsItAway) {
    const struct {
        uint32_t button, doubleClick, over;
        bool gone;
    } cases[] = {{LEFT, 1, 1, true}, {LEFT, 0, 1, false}, {1, 1, 1, false},
                 {LEFT, 1, 0, false}};
    for (const auto& c : cases) {
        const uint32_t line = Add(Literal(L"hello"), 3000);
        FrameMsgMouse mouse = {c.button, c.doubleClick, 10, 10, c.over, 1, 0};
        IFrameSend(IFrameGet(line), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        Step(0);
        EXPECT_EQ(!Alive(line), c.gone) << c.button << " " << c.doubleClick << " " << c.over;
        FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
        Step(0);
        m_count = 0;
    }
}

TEST_F(GmAgentDialogueTest, AMalformedTextIsLeftOut) {
    const wchar_t bad[] = {0x0101, 0x0001, 0};
    const uint32_t line = Add(bad, 2000, bad);
    ASSERT_TRUE(line);
    EXPECT_FALSE(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_NAME));
    EXPECT_FALSE(FrameGetChild(line, GM_AGENT_DIALOGUE_CHILD_LINE));
    EXPECT_NEAR(ShownFor(line), 3, 0.15f);
}

}  // namespace
