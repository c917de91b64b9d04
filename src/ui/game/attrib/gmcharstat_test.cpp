// The character stat line: its name and value by stat, the tooltip of the skill points, and a
// stat it has no name for.
#include "ui/game/attrib/gmcharstat.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/uictlstat.h"

namespace {

// Opens stat lines without a parent frame and reads their name, value and tooltip back through the
// child frames. Stats are set in the client before a line opens and changed while it stands, so
// the tests cover both the first fill and the update by message.
class GmCharStatTest : public AttribTest {
protected:
    uint32_t Open(uint32_t stat) {
        return FrameCreate(0, 0, 0, GmCharStatProc, reinterpret_cast<void*>(uintptr_t(stat)), nullptr);
    }
    // The stat text's name and value controls.
    static std::wstring Name(uint32_t line) {
        return AttribTestText(FrameGetChild(FrameGetChild(line, GM_CHAR_STAT_CHILD_STAT), 0));
    }
    static std::wstring Value(uint32_t line) {
        return AttribTestText(FrameGetChild(FrameGetChild(line, GM_CHAR_STAT_CHILD_STAT), 1));
    }
};

TEST_F(GmCharStatTest, EachStatShowsItsNameAndFollowsItsValue) {
    const struct {
        uint32_t stat, name;
        size_t warnings;
    } cases[] = {{9, 768, 0}, {13, 772, 0}, {5, 3, 1}};
    for (const auto& c : cases) {
        // A new capture for each case, made before the line opens, keeps the warning counts apart.
        CTestLogCapture log;
        AttribTestSetStat(c.stat, 7);
        const uint32_t line = Open(c.stat);
        EXPECT_EQ(Name(line), TextEncode(c.name)) << c.stat;
        EXPECT_EQ(log.Count(L"GmCharStat has no name for stat " + std::to_wstring(c.stat) + L"."), c.warnings);
        EXPECT_EQ(Value(line), TextEncodeArgs(4, TEXT_PARAM_NUM1, 7, TEXT_PARAM_END)) << c.stat;
        AttribTestSetStat(c.stat, 12);
        EXPECT_EQ(Value(line), TextEncodeArgs(4, TEXT_PARAM_NUM1, 12, TEXT_PARAM_END)) << c.stat;
        // Picks a stat the line does not show: 13 for the level's line, 9 for the others. The
        // value must stay 12, not become 40.
        AttribTestSetStat(c.stat == 9 ? 13 : 9, 40);
        EXPECT_EQ(Value(line), TextEncodeArgs(4, TEXT_PARAM_NUM1, 12, TEXT_PARAM_END)) << "another stat";
        FrameDestroy(line);
    }
}

TEST_F(GmCharStatTest, TheSkillPointsTipTellsThePointsLeftOfTheTotal) {
    AttribTestSetStat(13, 3);
    AttribTestSetStat(14, 10);
    const uint32_t line = Open(13);
    const uint32_t tip = AttribTestShowTip(FrameGetChild(line, GM_CHAR_STAT_CHILD_STAT));
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(AttribTestRichText(FrameGetChild(tip, 0)),
              TextEncodeArgs(773, TEXT_PARAM_NUM1, 7, TEXT_PARAM_NUM2, 10, TEXT_PARAM_END));
    // The tip stays open here, so the new text must come from the stat's change message: 15 - 3 =
    // 12.
    AttribTestSetStat(14, 15);
    EXPECT_EQ(AttribTestRichText(FrameGetChild(tip, 0)),
              TextEncodeArgs(773, TEXT_PARAM_NUM1, 12, TEXT_PARAM_NUM2, 15, TEXT_PARAM_END));
    const uint32_t level = Open(9);
    const uint32_t levelTip = AttribTestShowTip(FrameGetChild(level, GM_CHAR_STAT_CHILD_STAT));
    ASSERT_NE(levelTip, 0u);
    // The level's tip is a plain text without numbers.
    EXPECT_EQ(AttribTestRichText(FrameGetChild(levelTip, 0)), TextEncode(769));
}

}  // namespace
