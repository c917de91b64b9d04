// The blurb card in its queue on a clock the test steps: it waits out of the queue until a line
// comes, shows its lines with bullets from the second on, clears on demand, stays 21 seconds, and
// lives on after its fade or a close for the next line.
#include "ui/game/gmblurb.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/char/cli/chcliblurb.h"
#include "engine/controls/ctlframelist.h"
#include "ui/game/gmhudtext_test.h"
#include "ui/game/gmnotifytext.h"

namespace {

class GmBlurbTest : public GmHudTextTest {
protected:
    void SetUp() override {
        GmHudTextTest::SetUp();
        m_card = Add(GmBlurbProc, nullptr);
        ASSERT_NE(m_card, 0u);
    }
    void Post(const wchar_t* text, uint32_t flags = 0) {
        CharCliBlurbLine line = {text, flags};
        FrameBroadcast(UI_MSG_BLURB_ADDED, &line, 0);
        Step(0);
    }
    // Each line of the card: whether it shows a bullet.
    std::vector<bool> Bullets() const {
        const uint32_t list = FrameGetChild(m_card, GM_BLURB_CHILD_LIST);
        std::vector<bool> bullets;
        uint32_t line = 0, code = 0;
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &line, &code);
        while (line) {
            const uint32_t bullet = FrameGetChild(line, GM_BLURB_LINE_CHILD_BULLET);
            bullets.push_back(bullet && FrameIsShown(bullet));
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &line, &code);
        }
        return bullets;
    }
    uint32_t m_card = 0;
};

// Without a line the card leaves the queue at once, and what is queued after it shows.
TEST_F(GmBlurbTest, ACardWithoutLinesWaitsOutOfTheQueue) {
    EXPECT_FALSE(FrameIsShown(m_card));
    const uint32_t notice = GmHudTextTest::Add(GmNotifyTextProc, const_cast<wchar_t*>(Literal(L"next")));
    EXPECT_TRUE(FrameIsShown(notice));
}

// One line has no bullet; a second brings bullets to both; a clearing line starts the list again,
// and a highlighted line never has one.
TEST_F(GmBlurbTest, BulletsMarkLinesOnlyWhileThereAreTwo) {
    Post(Literal(L"first"));
    EXPECT_TRUE(FrameIsShown(m_card));
    EXPECT_EQ(Bullets(), std::vector<bool>({false}));
    Post(Literal(L"second"));
    EXPECT_EQ(Bullets(), std::vector<bool>({true, true}));
    Post(Literal(L"fresh"), CHAR_CLI_BLURB_CLEARS);
    EXPECT_EQ(Bullets(), std::vector<bool>({false}));
    Post(Literal(L"news"), CHAR_CLI_BLURB_HIGHLIGHT);
    EXPECT_EQ(Bullets(), std::vector<bool>({true, false}));
}

// The card stays 21 seconds, fades, and waits hidden; the next line shows it again.
TEST_F(GmBlurbTest, TheCardStaysItsTimeAndWaitsForTheNextLine) {
    Post(Literal(L"first"));
    EXPECT_NEAR(ShownFor(m_card), 21, 0.15f);
    Step(1.05f);
    Step(0);
    EXPECT_TRUE(Alive(m_card));
    EXPECT_FALSE(FrameIsShown(m_card));
    Post(Literal(L"second"));
    EXPECT_TRUE(FrameIsShown(m_card));
    EXPECT_EQ(Bullets().size(), 2u);
}

// Closing only puts the card away; a clearing of the lines takes effect with the next line.
TEST_F(GmBlurbTest, CloseAndClearingPutTheCardAway) {
    Post(Literal(L"first"));
    FrameClose(m_card);
    Step(0);
    EXPECT_TRUE(Alive(m_card));
    EXPECT_FALSE(FrameIsShown(m_card));
    Post(Literal(L"second"));
    EXPECT_TRUE(FrameIsShown(m_card));
    FrameBroadcast(UI_MSG_BLURB_CLEARED, nullptr, 0);
    Step(1.05f);
    Step(0);
    EXPECT_FALSE(FrameIsShown(m_card));
    Post(Literal(L"after"));
    EXPECT_EQ(Bullets(), std::vector<bool>({false}));
}

// Lines the server may send broken are skipped; the card goes on with the next good one.
TEST_F(GmBlurbTest, EmptyAndMalformedLinesAreSkipped) {
    const wchar_t broken[] = {0x0108, 0x0107, 0};
    for (const wchar_t* text : {static_cast<const wchar_t*>(nullptr), L"", broken}) {
        Post(text);
        EXPECT_TRUE(Bullets().empty());
    }
    Post(Literal(L"good"));
    EXPECT_EQ(Bullets().size(), 1u);
}

}  // namespace
