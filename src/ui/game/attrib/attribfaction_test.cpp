// The faction page: which rows it shows in which order, their gaps and dividers, and their bars
// following the points and the maxima.
#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctlview.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/game/attrib/attribpages.h"

namespace {

// Makes a faction page with no parent in the AttribTest world and reads it back through the frame
// tree. Rows finds the list inside the page's view, Row finds a faction's item by its code, and
// the other helpers take order, divider, height and bar from those. Most tests change points or
// maxima while the page is open and look at the same page again, so they check the updates as well
// as the first fill. Open has to run before the helpers, since they all start from m_page.
class AttribFactionTest : public AttribTest {
protected:
    void Open() {
        if (m_page)
            FrameDestroy(m_page);
        m_page = FrameCreate(0, 0, 0, AttribFactionPageProc, nullptr, nullptr);
    }
    uint32_t Rows() const { return CtlViewGetPageFrame(FrameGetChild(m_page, ATTRIB_PAGE_CHILD_VIEW)); }
    uint32_t Row(uint32_t faction) const { return CtlFrameListGetItemFrameId(Rows(), faction); }
    // The shown rows' factions, first to last.
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> shown;
        uint32_t item = 0, code = 0;
        CtlFrameListGetShownItemRelative(Rows(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        // The code just stored is where the next step goes on from, and an item of 0 ends the
        // walk, so a list that shows nothing gives an empty vector.
        for (; item; CtlFrameListGetShownItemRelative(Rows(), CTL_FRAMELIST_NEXT, code, &item, &code))
            shown.push_back(code);
        return shown;
    }
    bool HasDivider(uint32_t faction) const { return FrameGetChild(Row(faction), ATTRIB_FACTION_CHILD_DIVIDER) != 0; }
    // Measured at a fixed width of 300, so that heights of different rows can be compared; gaps
    // and dividers count in.
    float Height(uint32_t faction) const {
        Vec2 size;
        FrameMeasure(&size, Row(faction), Vec2{300, 0});
        return size.y;
    }
    uint32_t Bar(uint32_t faction) const { return FrameGetChild(Row(faction), ATTRIB_FACTION_CHILD_BAR); }
    uint32_t BarValue(uint32_t faction) const {
        uint32_t value = 0;
        FrameSendMessage(Bar(faction), CTLPROGRESS_MSG_GET_CURRENT, nullptr, &value);
        return value;
    }

    uint32_t m_page = 0;
};

TEST_F(AttribFactionTest, OnlyTheAlwaysShownFactionStandsAloneWithoutGapOrDivider) {
    Open();
    EXPECT_EQ(Shown(), std::vector<uint32_t>{2});
    EXPECT_FALSE(HasDivider(2));
    Vec2 emblemOnly;
    FrameMeasure(&emblemOnly, Row(2), Vec2{300, 0});
    EXPECT_GE(emblemOnly.y, 32.0f);
}

TEST_F(AttribFactionTest, AvailablePointsShowEveryFactionWithTheAlwaysShownOneFirst) {
    Open();
    const float alone = Height(2);
    // A nonzero stat 2 is enough to bring in factions 0, 1 and 3; set back to 0 below, it leaves
    // faction 2 alone again.
    AttribTestSetStat(2, 5);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{2, 0, 1, 3}));
    EXPECT_TRUE(HasDivider(2));
    EXPECT_TRUE(HasDivider(1));
    EXPECT_FALSE(HasDivider(3)) << "the last row";
    // A lone row adds no edges, the first a gap and a divider below, a middle one a gap above as
    // well, and the last only the gap above.
    EXPECT_GT(Height(2), alone) << "a divider under the first row, no gap above it";
    EXPECT_GT(Height(0), Height(2)) << "a middle row has the gap above it too";
    EXPECT_LT(Height(3), Height(0)) << "the last row has no divider";
    AttribTestSetStat(2, 0);
    EXPECT_EQ(Shown(), std::vector<uint32_t>{2});
}

TEST_F(AttribFactionTest, TheLastFactionsPointsAloneShowEveryFaction) {
    Open();
    AttribTestSetStat(6, 3);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{2, 0, 1, 3}));
}

TEST_F(AttribFactionTest, MapsOfTheFactionsWorldShowEveryFaction) {
    // The map is entered before the page is made and no stat is set, which leaves the map as the
    // only reason for four rows.
    EnterMap(MISSION_MAP_OUTPOST, 0, 2);
    Open();
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{2, 0, 1, 3}));
}

TEST_F(AttribFactionTest, BarsFollowTheirPointsAndTheirOwnMaximum) {
    // Stat 1 fills faction 0's bar, stat 3 faction 1's and, further down, stat 11 faction 2's.
    AttribTestSetStat(1, 40);
    AttribTestSetStat(3, 70);
    CharCliFactionSetMax(0, 100);
    CharCliFactionSetMax(1, 200);
    Open();
    EXPECT_EQ(CtlProgressGetMax(Bar(0)), 100u);
    EXPECT_EQ(BarValue(0), 40u);
    EXPECT_EQ(CtlProgressGetMax(Bar(1)), 200u);
    EXPECT_EQ(BarValue(1), 70u);
    // The points' changes and a maximum's change reach their rows.
    uint32_t values[CHAR_STATS];
    // The setter takes the whole table, so the current values are copied first and just two of
    // them changed.
    for (uint32_t i = 0; i < CHAR_STATS; ++i)
        values[i] = CharCliGetStat(i);
    values[1] = 45;
    values[3] = 75;
    CharCliStatSetAll(values);
    EXPECT_EQ(BarValue(0), 45u) << "the stat's change";
    EXPECT_EQ(BarValue(1), 75u);
    AttribTestSetStat(11, 9);
    CharCliFactionSetMax(2, 300);
    EXPECT_EQ(CtlProgressGetMax(Bar(2)), 300u);
    EXPECT_EQ(BarValue(2), 9u);
    // Faction 2's new maximum of 300 must leave the other rows alone.
    EXPECT_EQ(CtlProgressGetMax(Bar(0)), 100u);
}

}  // namespace
