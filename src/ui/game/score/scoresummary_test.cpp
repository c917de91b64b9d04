// The match score summary: one white text without team colours, two coloured sides with them (a
// side without colour white), the flash on a changed side only, and the server's malformed texts.
#include "ui/game/score/scoresummary.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/const/constcolor.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/game/gmitem_test.h"

namespace {

class ScoreSummaryTest : public GmItemWindowTest {
protected:
    void TearDown() override {
        FrameDestroy(m_summary);
        TextFlushTempBuffers();
        GmItemWindowTest::TearDown();
    }
    void Show(ScoreSummaryRecord record) {
        if (m_summary)
            FrameSendMessage(m_summary, SCORE_SUMMARY_MSG_SET, &record, nullptr);
        else
            m_summary = FrameCreate(0, 0, 100, ScoreSummaryProc, &record, nullptr);
        FrameSetRect(m_summary, Vec2{200, 500}, Vec2{400, 60});
        IFrameLayoutPass();
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_summary, code); }
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static uint32_t Color(uint32_t text) {
        uint32_t color = 0;
        CtlTextGetColor(text, &color);
        return color;
    }

    uint32_t m_summary = 0;
};

}  // namespace

TEST_F(ScoreSummaryTest, WithoutTeamColoursOneWhiteTextShows) {
    const std::wstring a = TextEncode(900);
    Show({2, a.c_str(), 3, TextEncode(901), 0});
    EXPECT_EQ(Child(SCORE_SUMMARY_SINGLE), 0u);
    Show({0, a.c_str(), 0, TextEncode(901), 0});
    EXPECT_EQ(Child(SCORE_SUMMARY_SIDE_A), 0u);
    EXPECT_EQ(Child(SCORE_SUMMARY_SIDE_B), 0u);
    ASSERT_NE(Child(SCORE_SUMMARY_SINGLE), 0u);
    EXPECT_EQ(Coded(Child(SCORE_SUMMARY_SINGLE)), a);
    EXPECT_EQ(Color(Child(SCORE_SUMMARY_SINGLE)), 0xFFFFFFFFu);
    Show({2, a.c_str(), 3, TextEncode(901), 0});
    EXPECT_EQ(Child(SCORE_SUMMARY_SINGLE), 0u) << "the sides take the single text's place";
}

// Each side shows its team's light colour; a side without a colour beside a coloured one is white.
TEST_F(ScoreSummaryTest, SidesShowTheirTeamsLightColour) {
    const struct {
        uint32_t colorA, colorB;
    } CASES[] = {{2, 5}, {0, 3}, {4, 0}, {9, 1}};
    for (const auto& c : CASES) {
        Show({c.colorA, TextEncode(900), c.colorB, TextEncode(901), 0});
        const uint32_t expectA = c.colorA ? ConstColorGetArgbLight(c.colorA) : 0xFFFFFFFF;
        const uint32_t expectB = c.colorB ? ConstColorGetArgbLight(c.colorB) : 0xFFFFFFFF;
        EXPECT_EQ(Color(Child(SCORE_SUMMARY_SIDE_A)), expectA) << c.colorA << " " << c.colorB;
        EXPECT_EQ(Color(Child(SCORE_SUMMARY_SIDE_B)), expectB) << c.colorA << " " << c.colorB;
    }
}

// A changed side flashes; the other does not, nor does the first summary.
TEST_F(ScoreSummaryTest, ChangingOnlyTextBFlashesSideB) {
    const std::wstring a = TextEncode(900);
    Show({1, a.c_str(), 2, TextEncode(901), 0});
    EXPECT_EQ(Child(SCORE_SUMMARY_EFFECT_A), 0u);
    EXPECT_EQ(Child(SCORE_SUMMARY_EFFECT_B), 0u);
    Show({1, a.c_str(), 2, TextEncode(902), 0});
    EXPECT_EQ(Child(SCORE_SUMMARY_EFFECT_A), 0u);
    EXPECT_NE(Child(SCORE_SUMMARY_EFFECT_B), 0u);
    EXPECT_EQ(Coded(Child(SCORE_SUMMARY_SIDE_B)), std::wstring(TextEncode(902)));
}

// A malformed text from the server shows as empty and flashes nothing.
TEST_F(ScoreSummaryTest, AMalformedTextShowsEmpty) {
    const wchar_t malformed[] = {0x0108, 0x0107, 0};  // a literal without its end
    Show({1, TextEncode(900), 2, TextEncode(901), 0});
    Show({1, malformed, 2, TextEncode(901), 0});
    EXPECT_EQ(Coded(Child(SCORE_SUMMARY_SIDE_A)), L"");
    EXPECT_EQ(Child(SCORE_SUMMARY_EFFECT_A), 0u);
}
