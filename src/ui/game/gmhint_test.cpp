// The hint in its queue on a clock the test steps: how long it stays by its duration or its text,
// that a hint without either still leaves the queue, and the icons a hint asks for that are not
// there.
#include "ui/game/gmhint.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/game/gmhudtext_test.h"

namespace {

class GmHintTest : public GmHudTextTest {
protected:
    uint32_t Add(const wchar_t* text, uint32_t durationMs, uint32_t icon = 0, uint32_t target = 18) {
        m_record = {0x10000000, text, icon, durationMs, target};
        return GmHudTextTest::Add(GmHintProc, &m_record);
    }

    GmHintRecord m_record = {};
};

// Its duration, or 1 s and 0.075 s a character to read, then 1 s more.
TEST_F(GmHintTest, AHintStaysItsDurationOrItsReadingTimeAndASecond) {
    const struct {
        uint32_t characters, durationMs;
        float seconds;
    } cases[] = {{40, 0, 5}, {10, 0, 2.75f}, {40, 3000, 4}, {0, 0, 2}, {0, 6000, 7}};
    for (const auto& c : cases) {
        const uint32_t hint = Add(c.characters ? Literal(std::wstring(c.characters, L'h')) : nullptr, c.durationMs);
        ASSERT_TRUE(hint);
        EXPECT_EQ(FrameGetChild(hint, GM_HINT_CHILD_TEXT) != 0, c.characters != 0);
        EXPECT_NEAR(ShownFor(hint), c.seconds, 0.15f) << c.characters << " " << c.durationMs;
        Step(1.05f);
        Step(0);
        EXPECT_FALSE(Alive(hint)) << c.characters << " " << c.durationMs << ": gone after its fade";
    }
}

TEST_F(GmHintTest, AnIconThatIsNotHereAndASkillWithoutACharacterShowNoIcon) {
    const uint32_t missing = Add(Literal(L"look"), 1000, 0x7FFF0);
    EXPECT_FALSE(FrameGetChild(missing, GM_HINT_CHILD_ICON));
    EXPECT_TRUE(FrameGetChild(missing, GM_HINT_CHILD_TEXT));
    FrameDestroy(missing);
    const uint32_t skill = Add(Literal(L"use it"), 1000, 0, GM_HINT_TARGET_SKILL_FIRST + 2);
    EXPECT_FALSE(FrameGetChild(skill, GM_HINT_CHILD_SKILL));
    EXPECT_NEAR(ShownFor(skill), 2, 0.15f);
}

}  // namespace
