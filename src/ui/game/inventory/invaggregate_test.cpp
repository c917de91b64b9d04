// The all-bags window: which bags it lists, how the panels stack with and without the continuous
// grid, and the changes that build the list again.
#include "ui/game/inventory/invaggregate.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invbag.h"

namespace {

const uint32_t AGGREGATE_TEST_BAG_ITEM_FIRST = 30;  // the bag item of bag slot s is this + s
const uint32_t AGGREGATE_TEST_BAG_ID_FIRST = 120;   // and its bag id this + s
const uint32_t AGGREGATE_TEST_BAGS = 5;

// Basic bags in bag slots 0..4 of the capacities given; 0 leaves the slot without a bag.
void AggregateTestBuildBags(const std::vector<uint32_t>& capacities) {
    InvTestCreateInventory();
    for (uint32_t slot = 0; slot < capacities.size(); ++slot) {
        if (!capacities[slot])
            continue;
        InvTestAddItem({AGGREGATE_TEST_BAG_ITEM_FIRST + slot, 3, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, slot, AGGREGATE_TEST_BAG_ID_FIRST + slot, capacities[slot],
                      AGGREGATE_TEST_BAG_ITEM_FIRST + slot);
    }
}

class InvAggregateTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        PrefSetFlag(INV_AGGREGATE_PREF_FLAG_CONTINUOUS, 0);
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        PrefSetFlag(INV_AGGREGATE_PREF_FLAG_CONTINUOUS, 0);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    void Open() {
        m_window = FrameCreate(m_parent, 0x300, 0, InvAggregateProc, nullptr, nullptr);
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{240, 500});
    }
    uint32_t List() const { return CtlViewGetPageFrame(FrameGetChild(m_window, INV_AGGREGATE_CHILD_VIEW)); }
    uint32_t Panel(uint32_t bagSlot) const { return CtlFrameListGetItemFrameId(List(), bagSlot); }
    std::vector<uint32_t> Listed() const {
        std::vector<uint32_t> listed;
        for (uint32_t bagSlot = 0; bagSlot < AGGREGATE_TEST_BAGS; ++bagSlot) {
            if (Panel(bagSlot))
                listed.push_back(bagSlot);
        }
        return listed;
    }
    // The panel's lower and upper edges in the list.
    std::vector<float> Edges(uint32_t bagSlot) const {
        Vec2 position = {}, size = {};
        FrameGetRects(Panel(bagSlot), &position, &size, nullptr, nullptr);
        return {position.y, position.y + size.y};
    }

    uint32_t m_parent = 0;
    uint32_t m_window = 0;
};

TEST_F(InvAggregateTest, TheBagsOfSlotsZeroToThreeAreListedAndEveryBagChangeListsThemAgain) {
    AggregateTestBuildBags({5, 0, 4, 0, 6});
    Open();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 2}));
    uint32_t before = Panel(0);
    // The item client announces the new bag.
    InvTestAddItem({AGGREGATE_TEST_BAG_ITEM_FIRST + 3, 3, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 3, AGGREGATE_TEST_BAG_ID_FIRST + 3, 4, AGGREGATE_TEST_BAG_ITEM_FIRST + 3);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_NE(Panel(0), before);
    const struct {
        const char* name;
        uint32_t msgId;
        std::vector<uint32_t> words;
        bool rebuilt;
    } changes[] = {
        {"bags swapped", 0x100000E3, {INV_TEST_INVENTORY, 0, 2}, true},
        {"a bag removed", 0x100000E4, {INV_TEST_INVENTORY, 3}, true},
        {"the bags changed", 0x100000E6, {INV_TEST_INVENTORY}, true},
        {"another preference", PREF_MSG_FLAG_CHANGED, {INV_AGGREGATE_PREF_FLAG_CONTINUOUS + 1, 1}, false},
        {"the continuous preference", PREF_MSG_FLAG_CHANGED, {INV_AGGREGATE_PREF_FLAG_CONTINUOUS, 0}, true},
    };
    for (const auto& change : changes) {
        before = Panel(0);
        InvTestBroadcast(change.msgId, change.words);
        EXPECT_EQ(Panel(0) != before, change.rebuilt) << change.name;
    }
    // A panel whose bag was resized.
    before = Panel(0);
    FrameNotify(Panel(2), INV_BAG_NOTIFY_RESIZED, 0, nullptr);
    EXPECT_NE(Panel(0), before);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 2, 3}));
}

TEST_F(InvAggregateTest, PanelsStackWithAGapOrAsOneGridWhereARowlessPanelTakesNoRoom) {
    // In five columns the continuous grid gives bag 2 no row of its own: its two slots finish the
    // row that bag 1 began.
    AggregateTestBuildBags({5, 3, 2, 4});
    const struct {
        const char* name;
        uint32_t continuous;
        float gap;
    } cases[] = {{"separate panels", 0, 4}, {"one grid", 1, 0}};
    for (const auto& c : cases) {
        PrefSetFlag(INV_AGGREGATE_PREF_FLAG_CONTINUOUS, c.continuous);
        Open();
        IFrameLayoutPass();
        ASSERT_EQ(Listed(), (std::vector<uint32_t>{0, 1, 2, 3})) << c.name;
        EXPECT_GT(Edges(0)[1] - Edges(0)[0], 40) << c.name;
        EXPECT_FLOAT_EQ(Edges(0)[0] - Edges(1)[1], c.gap) << c.name;
        EXPECT_FLOAT_EQ(Edges(1)[0] - Edges(2)[1], c.gap) << c.name;
        if (c.continuous) {
            EXPECT_FLOAT_EQ(Edges(2)[1] - Edges(2)[0], 1) << c.name;
            EXPECT_FLOAT_EQ(Edges(3)[1], Edges(2)[1]) << c.name;
        } else {
            EXPECT_FLOAT_EQ(Edges(2)[0] - Edges(3)[1], c.gap) << c.name;
            // The list measures the panels and the gaps between them, none after the last.
            EXPECT_FLOAT_EQ(Edges(3)[0], 0) << c.name;
        }
        FrameDestroy(m_window);
    }
}

}  // namespace
