// The hint in its queue on a clock the test steps: how long it stays by its duration or its text,
// that a hint without either still leaves the queue, the icons a hint asks for that are not there,
// and the target it names when it shows.
#include "ui/game/gmhint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "ui/game/gmhudtext_test.h"

namespace {

std::vector<uint32_t> s_hintTargets;

uint32_t HintTargetListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_HINT_TARGET)
        s_hintTargets.push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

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

// The server names the icon's file: one the archive lacks, or an id past any archive name, leaves
// the hint with its text alone.
TEST_F(GmHintTest, AnIconThatIsNotHereAndASkillWithoutACharacterShowNoIcon) {
    for (uint32_t icon : {0x7FFF0u, FILE_ID_NAME_LAST + 1, 0xFFFFFFFFu}) {
        const uint32_t missing = Add(Literal(L"look"), 1000, icon);
        EXPECT_FALSE(FrameGetChild(missing, GM_HINT_CHILD_ICON)) << icon;
        EXPECT_TRUE(FrameGetChild(missing, GM_HINT_CHILD_TEXT)) << icon;
        FrameDestroy(missing);
    }
    const uint32_t skill = Add(Literal(L"use it"), 1000, 0, GM_HINT_TARGET_SKILL_FIRST + 2);
    EXPECT_FALSE(FrameGetChild(skill, GM_HINT_CHILD_SKILL));
    EXPECT_NEAR(ShownFor(skill), 2, 0.15f);
}

// A hint names its target once it shows, not while it waits behind another.
TEST_F(GmHintTest, AHintThatShowsNamesItsTarget) {
    const uint32_t listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 9, HintTargetListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_HINT_TARGET);
    s_hintTargets.clear();
    const uint32_t first = Add(Literal(L"first"), 1000, 0, GM_HINT_TARGET_SKILL_FIRST + 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(s_hintTargets, (std::vector<uint32_t>{GM_HINT_TARGET_SKILL_FIRST + 1}));
    const uint32_t second = Add(Literal(L"second"), 1000, 0, 3);
    ASSERT_TRUE(second);
    EXPECT_EQ(s_hintTargets.size(), 1u) << "the second waits for the first";
    Step(2.05f);
    Step(1.05f);
    Step(0);
    EXPECT_EQ(s_hintTargets, (std::vector<uint32_t>{GM_HINT_TARGET_SKILL_FIRST + 1, 3}));
    FrameDestroy(listener);
}

}  // namespace
