// The attribute tooltip: its sections by style, the numbers and warnings each tells, and how it
// follows the character client's changes.
#include "ui/game/attrib/gmtipcharattrib.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attrib_test.h"

namespace {

// Compares the tooltip's whole text with one encoded from the expected text ids and numbers, after
// setting the client's attributes, points or map through the base fixture. One tip exists at a
// time: Open destroys the one in m_tip before making the next, and Text reads the current one.
// Tests that change the client without calling Open again check that the tip updates itself; the
// last test measures its width instead.
class AttribTipTest : public AttribTest {
protected:
    uint32_t Open(uint32_t style, uint32_t attribute) {
        if (m_tip)
            FrameDestroy(m_tip);
        // This struct ends with the call, so the later updates also show that the tip keeps its
        // own copy of both fields.
        GmTipCharAttribParam param = {ATTRIB_TEST_AGENT, attribute};
        m_tip = FrameCreate(0, style, 0, GmTipCharAttribProc, &param, nullptr);
        return m_tip;
    }
    std::wstring Text() const { return AttribTestRichText(FrameGetChild(m_tip, 0)); }
    static std::wstring Name(uint32_t attribute) { return TextEncode(ConstAttribGetName(attribute)); }

    uint32_t m_tip = 0;
};

TEST_F(AttribTipTest, TheLevelSectionTellsTheBaseAndTheShownLevel) {
    MakeAttribs(20);
    const struct {
        uint32_t base, value, text, shown;
    } cases[] = {{0, 0xFFFFFFFF, 707, 0}, {3, 3, 707, 3}, {2, 5, 708, 5}, {4, 0xFFFFFFFE, 708, 0}};
    for (const auto& c : cases) {
        SetLevel(ATTRIB_TEST_COMMON, c.base, c.value);
        Open(GM_TIP_CHAR_ATTRIB_LEVEL, ATTRIB_TEST_COMMON);
        const std::wstring name = Name(ATTRIB_TEST_COMMON);
        EXPECT_EQ(Text(), TextEncodeArgs(c.text, TEXT_PARAM_NUM1, c.base, TEXT_PARAM_NUM2, c.shown, TEXT_PARAM_SEG1,
                                         name.c_str(), TEXT_PARAM_END))
            << c.base << " " << c.value;
    }
}

TEST_F(AttribTipTest, TheDecreaseSectionWarnsWherePointsCannotComeBack) {
    MakeAttribs(20);
    SetLevel(ATTRIB_TEST_COMMON, 2, 2);
    const std::wstring name = Name(ATTRIB_TEST_COMMON);
    // From base 2 the section tells the refund, the present level 2 and the level 1 after the
    // decrease.
    const std::wstring section = TextEncodeArgs(709, TEXT_PARAM_NUM1, Entry(ATTRIB_TEST_COMMON).refund, TEXT_PARAM_NUM2,
                                                2, TEXT_PARAM_NUM3, 1, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END);
    const std::wstring warned = TextConcat(section.c_str(), 710);
    Open(GM_TIP_CHAR_ATTRIB_DECREASE, ATTRIB_TEST_COMMON);
    EXPECT_EQ(Text(), section) << "in an outpost";
    EnterMap(MISSION_MAP_GAME, 0, 0);
    // The tip is opened again after each change of place because it subscribes to attribute and
    // point changes, not to the map or to whether builds may change.
    Open(GM_TIP_CHAR_ATTRIB_DECREASE, ATTRIB_TEST_COMMON);
    EXPECT_EQ(Text(), warned) << "outside an outpost";
    MissionCliSetBuildEditable();
    Open(GM_TIP_CHAR_ATTRIB_DECREASE, ATTRIB_TEST_COMMON);
    EXPECT_EQ(Text(), section) << "where builds may change";
}

TEST_F(AttribTipTest, TheIncreaseSectionTellsThePointsMissing) {
    MakeAttribs(0);
    SetLevel(ATTRIB_TEST_COMMON, 2, 2);
    // The cost is read from the entry, so the test holds whatever the next level costs.
    const uint32_t cost = Entry(ATTRIB_TEST_COMMON).nextCost;
    const std::wstring name = Name(ATTRIB_TEST_COMMON);
    const std::wstring section = TextEncodeArgs(711, TEXT_PARAM_NUM1, cost, TEXT_PARAM_NUM2, 2, TEXT_PARAM_NUM3, 3,
                                                TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END);
    // The boundary case: points equal to the cost are enough, so no shortfall text follows.
    SetPoints(cost);
    Open(GM_TIP_CHAR_ATTRIB_INCREASE, ATTRIB_TEST_COMMON);
    EXPECT_EQ(Text(), section) << "points equal to the cost";
    // The tip is not opened again: the points' message alone must add the shortfall, cost - (cost
    // - 1) = 1.
    SetPoints(cost - 1);
    EXPECT_EQ(Text(), TextConcatArgs(section.c_str(), 712, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_NUM1, 1,
                                     TEXT_PARAM_END))
        << "one point short, told by the points' change";
}

TEST_F(AttribTipTest, SectionsStandTwoLinesApartAndNoStyleExplainsTheAttribute) {
    MakeAttribs(20);
    SetLevel(ATTRIB_TEST_COMMON, 1, 1);
    Open(0, ATTRIB_TEST_COMMON);
    // The explanation has a single break between name and description, unlike the two between
    // sections.
    std::wstring explained = TextConcat(Name(ATTRIB_TEST_COMMON).c_str(), 2);
    explained = TextConcat(explained.c_str(), ConstAttribGetDescription(ATTRIB_TEST_COMMON));
    EXPECT_EQ(Text(), explained);
    Open(GM_TIP_CHAR_ATTRIB_LEVEL | GM_TIP_CHAR_ATTRIB_DECREASE, ATTRIB_TEST_COMMON);
    const std::wstring name = Name(ATTRIB_TEST_COMMON);
    std::wstring both = TextEncodeArgs(707, TEXT_PARAM_NUM1, 1, TEXT_PARAM_NUM2, 1, TEXT_PARAM_SEG1, name.c_str(),
                                       TEXT_PARAM_END);
    // Two breaks stand between the sections and none before the first.
    both = TextConcat(TextConcat(both.c_str(), 2), 2);
    // One decrease from base 1 leads to level 0.
    both = TextConcatArgs(both.c_str(), 709, TEXT_PARAM_NUM1, Entry(ATTRIB_TEST_COMMON).refund, TEXT_PARAM_NUM2, 1,
                          TEXT_PARAM_NUM3, 0, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_END);
    EXPECT_EQ(Text(), both);
}

TEST_F(AttribTipTest, ItFollowsItsOwnAttributeOnly) {
    MakeAttribs(20);
    SetLevel(ATTRIB_TEST_COMMON, 1, 1);
    SetLevel(ATTRIB_TEST_PRIMARY, 1, 1);
    Open(GM_TIP_CHAR_ATTRIB_LEVEL, ATTRIB_TEST_COMMON);
    const std::wstring before = Text();
    // The same agent's other attribute changes, so this tests the match by attribute and not by
    // agent.
    SetLevel(ATTRIB_TEST_PRIMARY, 3, 3);
    EXPECT_EQ(Text(), before);
    // Base 3 with value 4 also moves the open tip from text 707 to 708.
    SetLevel(ATTRIB_TEST_COMMON, 3, 4);
    const std::wstring name = Name(ATTRIB_TEST_COMMON);
    EXPECT_EQ(Text(), TextEncodeArgs(708, TEXT_PARAM_NUM1, 3, TEXT_PARAM_NUM2, 4, TEXT_PARAM_SEG1, name.c_str(),
                                     TEXT_PARAM_END));
}

TEST_F(AttribTipTest, ItIsAtMost400Wide) {
    MakeAttribs(20);
    Open(0, ATTRIB_TEST_COMMON);
    Vec2 size;
    FrameMeasure(&size, m_tip, Vec2{1000, 0});
    // The cap of 400 applies to the text; the 14 allows for the margins the tip's panel adds
    // around it.
    EXPECT_LE(size.x, 400 + 14.0f) << "the text within the panel's margins";
    Vec2 narrow;
    FrameMeasure(&narrow, m_tip, Vec2{120, 0});
    // Where less than the cap is available, the whole tip, margins included, must keep within it.
    EXPECT_LE(narrow.x, 120.0f);
}

}  // namespace
