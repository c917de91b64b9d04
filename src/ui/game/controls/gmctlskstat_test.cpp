/*
 * Checks the skill statistic on two levels: the value text made from a hand-filled skill record,
 * with no frame involved, and a live statistic frame created for skill 1. The frame tests share a
 * fixture whose Create has to run before its text readers, because those look up children of the
 * current frame. Expected texts are built with the same encoder as the real ones, so coded strings
 * are compared and nothing has to be decoded.
 */
#include "ui/game/controls/gmctlskstat.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "base/rtl/array.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"

namespace {

std::wstring SkStatTestNumber(uint32_t value) {
    return TextEncodeArgs(4, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
}

// The inner number is held in a named string so that its pointer stays valid while the outer text
// is encoded around it.
std::wstring SkStatTestPercent(uint32_t value) {
    std::wstring number = SkStatTestNumber(value);
    return TextEncodeArgs(858, TEXT_PARAM_SEG1, number.c_str(), TEXT_PARAM_END);
}

// Each statistic reads its own field of the record; adrenaline counts whole strikes of 25, begun
// strikes counted whole.
TEST(GmCtlSkStat, ValueTextsReadTheirFields) {
    ConstSkill skill = {};
    // 60 is two full strikes of 25 plus 10 of a third, hence the 3 expected below.
    skill.adrenaline = 60;
    skill.energy = 3;
    skill.healthSacrifice = 12;
    skill.recharge = 15;
    skill.extraCost = 20;
    // The five percent and upkeep rows expect the constants 5 and 1, as no field set above feeds
    // them. Energy is expected through ConstSkillGetEnergy, not as the raw 3 of the record.
    const struct {
        uint32_t type;
        std::wstring expected;
    } cases[] = {
        {GM_CTL_SKILL_STAT_PLACEHOLDER, TextEncode(3)},
        {GM_CTL_SKILL_STAT_ADRENALINE, SkStatTestNumber(3)},
        {GM_CTL_SKILL_STAT_FIVE_PERCENT, SkStatTestPercent(5)},
        {GM_CTL_SKILL_STAT_ENERGY, SkStatTestNumber(ConstSkillGetEnergy(3))},
        {GM_CTL_SKILL_STAT_SACRIFICE, SkStatTestPercent(12)},
        {GM_CTL_SKILL_STAT_RECHARGE, SkStatTestNumber(15)},
        {GM_CTL_SKILL_STAT_UPKEEP, TextEncodeArgs(5, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END)},
        {GM_CTL_SKILL_STAT_BLANK, TextEncode(3)},
        {GM_CTL_SKILL_STAT_EXTRA_COST, SkStatTestNumber(20)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmCtlSkStatValueText(skill, c.type), c.expected) << "type " << c.type;
    // An exact multiple must not be rounded up: 50 / 25 gives 2, where adding a strike
    // unconditionally would give 3.
    skill.adrenaline = 50;
    EXPECT_EQ(GmCtlSkStatValueText(skill, GM_CTL_SKILL_STAT_ADRENALINE), SkStatTestNumber(2));
}

// Three quarters of a second has no whole part, only the fraction character.
TEST(GmCtlSkStat, ActivationShowsQuarters) {
    ConstSkill skill = {};
    skill.activation = 0.75f;
    std::wstring text = GmCtlSkStatValueText(skill, GM_CTL_SKILL_STAT_ACTIVATION);
    EXPECT_NE(text.find(L'\u00BE'), std::wstring::npos);
    EXPECT_EQ(text.find(SkStatTestNumber(0)), std::wstring::npos);
}

// Holds at most one statistic at a time; m_stat is 0 while there is none.
class GmCtlSkStatTest : public ::testing::Test {
protected:
    void TearDown() override { Destroy(); }
    // The hover is cleared first, so that the tooltip code is not left pointing at a frame about
    // to be destroyed. Resetting m_stat makes a second call harmless, which matters because both
    // Create and TearDown call this.
    void Destroy() {
        IFrameTooltipHover(nullptr);
        if (m_stat)
            FrameDestroy(m_stat);
        m_stat = 0;
    }
    // Replaces the previous statistic, so a test can call this in a loop. The layout pass is run
    // by hand to give the children their places before a test reads them.
    void Create(uint32_t skillId, uint32_t type) {
        Destroy();
        GmCtlSkStatCreate param = {skillId, type};
        m_stat = FrameCreate(0, 0, 0, GmCtlSkStatProc, &param, nullptr);
        FrameSetRect(m_stat, Vec2{0, 0}, Vec2{120, 30});
        IFrameLayoutPass();
    }
    std::wstring ValueText() {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(m_stat, GM_CTL_SK_STAT_CHILD_VALUE), &coded);
        // An empty array holds no terminated text to construct a string from, so it is answered
        // with an empty string.
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    // The coded text of the tooltip the statistic shows under the mouse.
    std::wstring TipText() {
        IFrameTooltipHover(IFrameGet(m_stat));
        uint32_t tip = FrameGetTooltipFrame();
        // A fatal ASSERT_TRUE would not compile here, as it returns without a value from a
        // function that must return a string.
        EXPECT_TRUE(tip);
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(tip, 0), &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }

    uint32_t m_stat = 0;
};

// The tooltip names the statistic with its value nested; the placeholder types name none.
TEST_F(GmCtlSkStatTest, TooltipNamesTheStatisticWithItsValue) {
    const struct {
        uint32_t type, tipText;
    } cases[] = {{GM_CTL_SKILL_STAT_RECHARGE, 908}, {GM_CTL_SKILL_STAT_PLACEHOLDER, 3}, {GM_CTL_SKILL_STAT_BLANK, 3}};
    for (const auto& c : cases) {
        Create(1, c.type);
        // The value is a temporary text, so it is copied before TipText and the next encoding run.
        std::wstring value = GmCtlSkStatValueText(*ConstSkillGet(1), c.type);
        EXPECT_EQ(ValueText(), value);
        EXPECT_EQ(TipText(), std::wstring(TextEncodeArgs(c.tipText, TEXT_PARAM_SEG1, value.c_str(), TEXT_PARAM_END)));
    }
}

// The statistic asks for the room of its icon beside its value, and lays them out in a row.
TEST_F(GmCtlSkStatTest, MeasuresAndPlacesIconAndValueSideBySide) {
    Create(1, GM_CTL_SKILL_STAT_RECHARGE);
    Vec2 icon = {0, 0}, value = {0, 0}, whole = {0, 0};
    uint32_t iconFrame = FrameGetChild(m_stat, GM_CTL_SK_STAT_CHILD_ICON);
    uint32_t valueFrame = FrameGetChild(m_stat, GM_CTL_SK_STAT_CHILD_VALUE);
    // The test has no string files to decode the coded value with.
    CtlTextSetText(valueFrame, L"12");
    // The new text changes the width of the value, so the layout is run again before sizes and
    // places are read.
    IFrameLayoutPass();
    FrameMeasure(&icon, iconFrame, Vec2{0, 0});
    FrameMeasure(&value, valueFrame, Vec2{0, 0});
    FrameMeasure(&whole, m_stat, Vec2{0, 0});
    // Without this check an empty value of no width would let the sum below pass on the icon
    // alone.
    EXPECT_GT(value.x, 0);
    // Widths add up while the larger height counts: an icon of 20 x 20 beside a value of 14 x 16
    // would need 34 x 20.
    EXPECT_FLOAT_EQ(whole.x, icon.x + value.x);
    EXPECT_FLOAT_EQ(whole.y, std::max(icon.y, value.y));
    Vec2 iconAt, iconSize, valueAt, valueSize, parent;
    FrameGetRects(iconFrame, &iconAt, &iconSize, &parent, nullptr);
    FrameGetRects(valueFrame, &valueAt, &valueSize, &parent, nullptr);
    // The value stands left of the icon: its right edge may touch the icon's left edge but not
    // pass it, apart from a small allowance for float rounding.
    EXPECT_LE(valueAt.x + valueSize.x, iconAt.x + 0.001f);
}

}  // namespace
