// The attribute list: its rows follow the agent's attributes, each button is offered and enabled
// by the attribute, the points and the map, the level shows in its colour, and a press asks the
// character client.
#include "ui/game/attrib/attriblist.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/game/gmforms_test.h"

namespace {

// Drives a real attribute list through messages and checks the frames that result. SetUp makes the
// list with no agent; Show names one, and Codes, Part and Button then find rows and their parts
// through the scroll view, as a row's item code is its attribute. The tests change the client's
// state through the AttribTest helpers or broadcast messages directly, then look at rows,
// visibility, colour and points. Frames are looked up after the agent is shown, since a refill
// replaces the rows.
class AttribListTest : public AttribTest {
protected:
    void SetUp() override {
        AttribTest::SetUp();
        m_list = FrameCreate(0, 0, 0, AttribListProc, nullptr, nullptr);
    }

    // The agent goes in the pointer value, as the list's control message expects, so 0 becomes a
    // null pointer and means no agent.
    void Show(uint32_t agent) const {
        FrameSendMessage(m_list, ATTRIB_LIST_MSG_SHOW_AGENT, reinterpret_cast<void*>(uintptr_t(agent)), nullptr);
    }
    uint32_t Rows() const { return CtlViewGetPageFrame(FrameGetChild(m_list, ATTRIB_LIST_CHILD_VIEW)); }
    // Collects the item codes in list order. Each step starts from the code the previous step
    // returned, and an item of 0 ends the walk, so an empty list gives an empty vector.
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_NEXT, code, &item, &code))
            codes.push_back(code);
        return codes;
    }
    // The row must exist: code is a child number within the row, while attribute selects the row
    // itself.
    uint32_t Part(uint32_t attribute, uint32_t code) const {
        return FrameGetChild(CtlFrameListGetItemFrameId(Rows(), attribute), code);
    }
    // The engine button of a row's decrease or increase button.
    uint32_t Button(uint32_t attribute, uint32_t code) const {
        return FrameGetChild(Part(attribute, code), ATTRIB_BTN_CHILD_BUTTON);
    }

    uint32_t m_list = 0;
};

TEST_F(AttribListTest, RowsFollowTheAgentsAttributes) {
    MakeAttribs(10);
    EXPECT_TRUE(Codes().empty()) << "no agent";
    Show(ATTRIB_TEST_AGENT);
    const uint32_t* ids = nullptr;
    const uint32_t count = CharCliAgentGetKnownAttribs(ATTRIB_TEST_AGENT, &ids);
    ASSERT_GT(count, 0u);
    // Compares whole vectors, so the order of the rows counts as well as their presence.
    EXPECT_EQ(Codes(), std::vector<uint32_t>(ids, ids + count));
    // The row's frame id is remembered to tell a kept row from a rebuilt one, since a refill would
    // clear the list and create its rows again.
    const uint32_t row = CtlFrameListGetItemFrameId(Rows(), ATTRIB_TEST_COMMON);
    Show(ATTRIB_TEST_AGENT);
    EXPECT_EQ(CtlFrameListGetItemFrameId(Rows(), ATTRIB_TEST_COMMON), row) << "the same agent is not filled again";
    // An attribute the list lacks comes with its change; a removal takes its row away.
    SetLevel(ATTRIB_TEST_FOREIGN, 1, 1);
    EXPECT_NE(CtlFrameListGetItemFrameId(Rows(), ATTRIB_TEST_FOREIGN), 0u);
    CharCliAttribRemoved removed = {ATTRIB_TEST_AGENT, ATTRIB_TEST_COMMON};
    // The message is broadcast without changing the client's state, so the row can vanish only
    // through the list's own handling of it.
    FrameBroadcast(UI_MSG_CHAR_ATTRIB_REMOVED, &removed, 0);
    EXPECT_EQ(CtlFrameListGetItemFrameId(Rows(), ATTRIB_TEST_COMMON), 0u);
    // The primary attribute still has its row, so only the differing agent can keep the list from
    // removing it.
    removed.agent = ATTRIB_TEST_AGENT + 1;
    removed.attribute = ATTRIB_TEST_PRIMARY;
    FrameBroadcast(UI_MSG_CHAR_ATTRIB_REMOVED, &removed, 0);
    EXPECT_NE(CtlFrameListGetItemFrameId(Rows(), ATTRIB_TEST_PRIMARY), 0u) << "another agent's removal";
    // Agent 0 differs from the one shown, so the list is filled again: it is cleared, and no rows
    // are added.
    Show(0);
    EXPECT_TRUE(Codes().empty());
}

// In the program the form file gives every row a line of its own, and in it the name, the level
// and both buttons a place each.
TEST_F(AttribListTest, TheProgramsFormGivesEachRowAndItsPartsAPlace) {
    // The forms must be loaded before Show, because each row loads its form while it is being
    // created.
    GmTestLoadProgramForms();
    MakeAttribs(10);
    Show(ATTRIB_TEST_AGENT);
    // The list needs a size before the layout pass, or there would be no room in which to place
    // the rows.
    FrameSetRect(m_list, Vec2{0, 0}, Vec2{300, 400});
    IFrameLayoutPass();
    // A row's child code in the list is its attribute.
    const uint32_t primary = CtlFrameListGetItemFrameId(Rows(), ATTRIB_TEST_PRIMARY);
    const std::vector<GmTestPlacedChild> rows = {{"primary row", Rows(), ATTRIB_TEST_PRIMARY},
                                                 {"common row", Rows(), ATTRIB_TEST_COMMON}};
    const std::vector<GmTestPlacedChild> parts = {{"BtnDec", primary, ATTRIB_ROW_CHILD_DECREASE},
                                                  {"BtnInc", primary, ATTRIB_ROW_CHILD_INCREASE},
                                                  {"Level", primary, ATTRIB_ROW_CHILD_LEVEL},
                                                  {"Name", primary, ATTRIB_ROW_CHILD_NAME}};
    // Both checks return text, empty when nothing is misplaced, so joining them lets one
    // comparison cover rows and parts and name the culprits.
    EXPECT_EQ(GmTestMisplaced(rows) + GmTestMisplaced(parts), "");
}

// Runs a table of situations and compares what each button shows with what it accepts. Shown and
// enabled are separate: one point short of the cost, the increase button stays visible but
// disabled, while at base 12 it is hidden. The lock flag disables the increase button only on a
// game map; with the same flag in an outpost both buttons stay enabled.
TEST_F(AttribListTest, ButtonsAreOfferedAndEnabledByLevelPointsAndMap) {
    struct Case {
        const char* name;
        uint32_t kind, mapFlags, editable, attribute, base;
        int32_t pointsFromCost;  // the points given, relative to the next level's cost
        // An enabled value of false beside a shown value of false is not checked, because the loop
        // tests the engine button only where its outer button should be visible.
        bool decShown, decEnabled, incShown, incEnabled;
    };
    // Builds stay editable once the map allows it: that case comes last.
    const Case cases[] = {
        {"nothing bought", MISSION_MAP_OUTPOST, 0, 0, ATTRIB_TEST_COMMON, 0, 0, false, false, true, true},
        {"bought, in an outpost", MISSION_MAP_OUTPOST, 0, 0, ATTRIB_TEST_COMMON, 2, 0, true, true, true, true},
        {"one point short", MISSION_MAP_OUTPOST, 0, 0, ATTRIB_TEST_COMMON, 2, -1, true, true, true, false},
        {"top level", MISSION_MAP_OUTPOST, 0, 0, ATTRIB_TEST_COMMON, 12, 0, true, true, false, false},
        {"another profession's", MISSION_MAP_OUTPOST, 0, 0, ATTRIB_TEST_FOREIGN, 1, 0, true, true, false, false},
        {"outside an outpost", MISSION_MAP_GAME, 0, 0, ATTRIB_TEST_COMMON, 2, 0, true, false, true, true},
        {"spending locked", MISSION_MAP_GAME, 0x40000, 0, ATTRIB_TEST_COMMON, 2, 5, true, false, true, false},
        {"lock flag in an outpost", MISSION_MAP_OUTPOST, 0x40000, 0, ATTRIB_TEST_COMMON, 2, 0, true, true, true, true},
        {"builds editable", MISSION_MAP_GAME, 0, 1, ATTRIB_TEST_COMMON, 2, 0, true, true, true, true},
    };
    uint32_t agent = ATTRIB_TEST_AGENT;
    for (const Case& c : cases) {
        // An agent of its own for each case, as its attribute state is made once.
        ++agent;
        AttribTestReceive({55, agent, 0, 0});
        AttribTestReceive({182, agent, 1, 0, 0});
        // The map is entered before the agent is shown, so the rows are created under the
        // conditions of the case.
        EnterMap(c.kind, c.mapFlags, 0);
        if (c.editable)
            MissionCliSetBuildEditable();
        AttribTestReceive({59, agent, c.attribute, c.base, c.base});
        const uint32_t cost = CharCliAgentGetAttrib(agent, c.attribute)->nextCost;
        // The points are set relative to the real cost, so the table needs no cost values: an
        // offset of -1 is one short, and 0 pays exactly. Where there is no next cost, 50 points
        // are given, so a hidden increase button cannot be put down to a lack of points.
        const uint32_t points = cost == CHAR_ATTRIB_COST_NONE ? 50 : uint32_t(int32_t(cost) + c.pointsFromCost);
        AttribTestReceive({56, agent, points});
        // The agent differs from the previous case's, so the list really is filled again for each
        // case.
        Show(agent);
        const uint32_t dec = Part(c.attribute, ATTRIB_ROW_CHILD_DECREASE);
        const uint32_t inc = Part(c.attribute, ATTRIB_ROW_CHILD_INCREASE);
        EXPECT_EQ(FrameIsShown(dec), c.decShown) << c.name;
        EXPECT_EQ(FrameIsShown(inc), c.incShown) << c.name;
        if (c.decShown) {
            EXPECT_EQ(FrameIsEnabled(Button(c.attribute, ATTRIB_ROW_CHILD_DECREASE)), c.decEnabled) << c.name;
        }
        if (c.incShown) {
            EXPECT_EQ(FrameIsEnabled(Button(c.attribute, ATTRIB_ROW_CHILD_INCREASE)), c.incEnabled) << c.name;
        }
    }
}

TEST_F(AttribListTest, TheLevelShowsTheEffectiveLevelInTheColourOfItsBonus) {
    MakeAttribs(10);
    Show(ATTRIB_TEST_AGENT);
    const struct {
        // The value is what the client holds and shown is what the text must say. They differ only
        // in the first case: 0xFFFFFFFE is -2 as a signed number and is shown as 0.
        uint32_t base, value, shown, color;
    } cases[] = {{3, 0xFFFFFFFE, 0, ATTRIB_LEVEL_COLOR_LOWER},
                 {10, 12, 12, ATTRIB_LEVEL_COLOR_HIGHER},
                 {4, 4, 4, ATTRIB_LEVEL_COLOR_BASE},
                 {5, 2, 2, ATTRIB_LEVEL_COLOR_LOWER}};
    for (const auto& c : cases) {
        // The agent is already on show, so the text has to follow through the change message and
        // not through a refill.
        SetLevel(ATTRIB_TEST_COMMON, c.base, c.value);
        const uint32_t text = FrameGetChild(Part(ATTRIB_TEST_COMMON, ATTRIB_ROW_CHILD_LEVEL), ATTRIB_LEVEL_CHILD_TEXT);
        EXPECT_EQ(AttribTestText(text), TextEncodeArgs(4, TEXT_PARAM_NUM1, c.shown, TEXT_PARAM_END)) << c.base;
        // Starts at 0, which is none of the three expected colours, so a colour that was not read
        // cannot pass.
        uint32_t color = 0;
        CtlTextGetColor(text, &color);
        EXPECT_EQ(color, c.color) << c.base << " " << c.value;
    }
}

TEST_F(AttribListTest, PressesAskTheClient) {
    MakeAttribs(0);
    SetLevel(ATTRIB_TEST_COMMON, 2, 2);
    Show(ATTRIB_TEST_AGENT);
    // Taken before any press, so its nextCost is the price of going from level 2 to level 3 and
    // still serves after the level has changed.
    const CharCliAttribEntry before = Entry(ATTRIB_TEST_COMMON);
    // No points, no raise: the disabled button takes no press.
    CtlBtnPress(Button(ATTRIB_TEST_COMMON, ATTRIB_ROW_CHILD_INCREASE));
    EXPECT_EQ(Entry(ATTRIB_TEST_COMMON).baseValue, before.baseValue);
    // Giving points must enable the existing button, as the list is not shown again in between.
    SetPoints(10);
    CtlBtnPress(Button(ATTRIB_TEST_COMMON, ATTRIB_ROW_CHILD_INCREASE));
    EXPECT_EQ(Entry(ATTRIB_TEST_COMMON).baseValue, before.baseValue + 1) << "the increase raised it";
    // The raise must take exactly the cost noted beforehand out of the 10 points.
    EXPECT_EQ(CharCliAgentGetAttribPoints(ATTRIB_TEST_AGENT), int32_t(10 - before.nextCost));
    CtlBtnPress(Button(ATTRIB_TEST_COMMON, ATTRIB_ROW_CHILD_DECREASE));
    EXPECT_EQ(Entry(ATTRIB_TEST_COMMON).baseValue, before.baseValue) << "the decrease lowered it again";
    // Refunding the same level gives back what it cost, so the total returns to 10.
    EXPECT_EQ(CharCliAgentGetAttribPoints(ATTRIB_TEST_AGENT), 10);
}

}  // namespace
