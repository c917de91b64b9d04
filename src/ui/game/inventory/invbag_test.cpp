// The bag panel: its grid, how it follows the item client, and the requests its slots lead to.
#include "ui/game/inventory/invbag.h"

#include <gtest/gtest.h>

#include "client/item/itemcli.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"

namespace {

// The tests run a real panel under a parent whose notes they read, beside a listener whose heard
// requests they read. Each one builds the inventory in the item client, creates the panel over it,
// then sends messages or notifications and checks slots, rectangles, notes or requests. The
// inventory has to stand before Create; notes and heard requests are global, so SetUp empties
// them.
const uint32_t BAG_ITEM_FIRST = 20;  // the bag item of bag slot s is BAG_ITEM_FIRST + s
const uint32_t BAG_ID_FIRST = 100;   // and its bag id BAG_ID_FIRST + s
const uint32_t BAG_SINGLE = 40, BAG_STACK = 41, BAG_PLAIN = 42, BAG_SWORD = 43;
// Sent with the words {inventory, item, bag slot, slot} for an added slot and {inventory, bag
// slot} for a removed bag.
const uint32_t BAG_SLOT_ADDED = 0x100000EC, BAG_REMOVED = 0x100000E4;

// The player inventory with bags in bag slots 0 and 1 of `first` and `second` slots.
void BagTestBuildInventory(uint32_t first, uint32_t second) {
    InvTestCreateInventory();
    for (uint32_t slot = 0; slot < 2; ++slot) {
        // The first three values are id, type and quantity; type 3 is a bag. Bag 0 thus has item
        // 20 and bag id 100, bag 1 item 21 and bag id 101.
        InvTestAddItem({BAG_ITEM_FIRST + slot, 3, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, slot, BAG_ID_FIRST + slot, slot ? second : first, BAG_ITEM_FIRST + slot);
    }
}

class InvBagTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_invTestNotes.clear();
        s_invTestHeard.clear();
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        m_listener = InvTestCreateListener();
    }
    void TearDown() override {
        FrameDestroy(m_listener);
        FrameDestroy(m_parent);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // The bag slot serves twice: as the child code under the parent and as the create parameter
    // that tells the panel which bag to show.
    uint32_t Create(uint32_t bagSlot, uint32_t style) {
        m_bag = FrameCreate(m_parent, style | 0x300, bagSlot, InvBagProc, reinterpret_cast<void*>(uintptr_t(bagSlot)),
                            nullptr);
        return m_bag;
    }
    Vec2 Measure(float width) const {
        Vec2 size = {0, 0};
        FrameMsgMeasure measure = {width, 1000, &size};
        // The message goes straight to the panel, so the size comes back without a layout pass.
        // The grid reads only the width of what is offered.
        IFrameSend(IFrameGet(m_bag), FRAME_MSG_MEASURE, &measure, nullptr);
        return size;
    }
    uint32_t Slot(uint32_t index) const { return FrameGetChild(m_bag, INV_BAG_SLOT_CHILD_FIRST + index); }
    uint32_t SlotItem(uint32_t index) const {
        uint32_t item = 0;
        // Message 70 asks a slot for its item. The panel's INV_BAG_MSG_MOVE_IN has the same number
        // but goes to a different frame procedure.
        FrameSendMessage(Slot(index), 70, nullptr, &item);
        return item;
    }
    // Raises the notification from the slot's own frame, so that it reaches the panel as if the
    // slot had sent it.
    void SlotNotify(uint32_t index, uint32_t notifyId, uintptr_t value) const {
        FrameNotify(Slot(index), notifyId, value, nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_listener = 0;
    uint32_t m_bag = 0;
};

// Width is columns * 41 + 6 and height rows * 50 + 6, the height without the 6 in continuous mode:
// 12 slots in 5 columns make 3 rows, so 211 by 156. With 12 slots before it, a continuous bag of
// 12 puts 3 in the row begun above and needs 2 rows, 100 high; a bag of 3 needs none and measures
// 1.
TEST_F(InvBagTest, TheGridMeasuresByColumnsRowsAndTheBagsBefore) {
    const struct {
        const char* name;
        uint32_t first, second, bagSlot, style;
        float width;
        Vec2 size;
    } cases[] = {
        {"12 slots in 5 columns", 12, 4, 0, 0, 500, {211, 156}},
        {"no slots", 0, 4, 0, 0, 500, {211, 1}},
        {"wide: 7 columns fit 300", 12, 4, 0, INV_BAG_WIDE, 300, {293, 106}},
        {"wide: never fewer than 5", 12, 4, 0, INV_BAG_WIDE, 100, {211, 156}},
        {"continuous after a full row", 10, 7, 1, INV_BAG_CONTINUOUS, 500, {211, 100}},
        {"continuous after 2 of a row", 12, 12, 1, INV_BAG_CONTINUOUS, 500, {211, 100}},
        {"continuous, all in the last row before", 12, 3, 1, INV_BAG_CONTINUOUS, 500, {211, 1}},
    };
    for (const auto& c : cases) {
        BagTestBuildInventory(c.first, c.second);
        Create(c.bagSlot, c.style | INV_BAG_NO_BORDER);
        Vec2 size = Measure(c.width);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.name;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.name;
        FrameDestroy(m_bag);
        ItemCliReset();
    }
}

// Positions are lower left corners: slot 0 of a plain bag is at y 200 - 4 - 48 = 148, and slot 11,
// in the third row and second column, at x 4 + 41 and y 148 - 100. After 2 slots of a row, slot 0
// starts at x 2 * 41 + 4 = 86 and y 200, above the panel's top edge, in the last row of the bag
// before.
TEST_F(InvBagTest, TheGridPlacesSlotsFromTheTopByColumnsAndTheBagsBefore) {
    struct Placed {
        uint32_t index;
        Vec2 position;
    };
    // A panel 200 high: rows go down from its top edge, 41 across and 50 down.
    const struct {
        const char* name;
        uint32_t first, second, bagSlot, style;
        float width;
        Placed placed[3];
    } cases[] = {
        {"5 columns, then a new row", 12, 4, 0, 0, 300, {{0, {4, 148}}, {4, {168, 148}}, {11, {45, 48}}}},
        {"wide: 7 columns in 300", 12, 4, 0, INV_BAG_WIDE, 300, {{0, {4, 148}}, {6, {250, 148}}, {7, {4, 98}}}},
        {"continuous after a full row", 10, 7, 1, INV_BAG_CONTINUOUS, 300, {{0, {4, 150}}, {4, {168, 150}}, {5, {4, 100}}}},
        {"continuous after 2 of a row", 12, 12, 1, INV_BAG_CONTINUOUS, 300, {{0, {86, 200}}, {2, {168, 200}}, {3, {4, 150}}}},
    };
    FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
    for (const auto& c : cases) {
        BagTestBuildInventory(c.first, c.second);
        Create(c.bagSlot, c.style | INV_BAG_NO_BORDER);
        FrameSetRect(m_bag, Vec2{0, 0}, Vec2{c.width, 200});
        // The slots get their rectangles in the layout pass, so it has to run before they are
        // read.
        IFrameLayoutPass();
        for (const Placed& placed : c.placed) {
            Vec2 position = {-1, -1}, size = {};
            FrameGetRects(Slot(placed.index), &position, &size, nullptr, nullptr);
            EXPECT_FLOAT_EQ(position.x, placed.position.x) << c.name << " slot " << placed.index;
            EXPECT_FLOAT_EQ(position.y, placed.position.y) << c.name << " slot " << placed.index;
            EXPECT_FLOAT_EQ(size.x, 39) << c.name << " slot " << placed.index;
            EXPECT_FLOAT_EQ(size.y, 48) << c.name << " slot " << placed.index;
        }
        FrameDestroy(m_bag);
        ItemCliReset();
    }
}

TEST_F(InvBagTest, SlotMessagesOfThisBagFillItsSlotsAndOthersAreIgnored) {
    BagTestBuildInventory(4, 4);
    InvTestAddItem({BAG_SINGLE, 11, 1, 0, ITEM_FORMULAS, 0, 0});
    Create(0, 0);
    InvTestBroadcast(BAG_SLOT_ADDED, {INV_TEST_INVENTORY, BAG_SINGLE, 0, 2});
    // Slot 3 exists in this bag too, so the bag slot word alone keeps the item out.
    InvTestBroadcast(BAG_SLOT_ADDED, {INV_TEST_INVENTORY, BAG_SINGLE, 1, 3});
    // Only the inventory id differs here; bag 0 does have a slot 1.
    InvTestBroadcast(BAG_SLOT_ADDED, {INV_TEST_INVENTORY + 1, BAG_SINGLE, 0, 1});
    // A slot past the bag's end is logged and ignored.
    InvTestBroadcast(BAG_SLOT_ADDED, {INV_TEST_INVENTORY, BAG_SINGLE, 0, 200});
    EXPECT_EQ(SlotItem(2), BAG_SINGLE);
    EXPECT_EQ(SlotItem(1), 0u);
    EXPECT_EQ(SlotItem(3), 0u);
}

TEST_F(InvBagTest, AResizeMakesTheSlotsAgainAndARemovedBagClosesItsPanel) {
    BagTestBuildInventory(4, 4);
    Create(0, 0);
    // The server grows bag 0 to six slots; the item client announces it.
    GmItemTestReceive(ItemMsgGetTables(), {328, INV_TEST_INVENTORY, BAG_ID_FIRST, 6});
    // A bag of four had slots 0 to 3, so finding slot 5 shows that new ones were made.
    EXPECT_NE(Slot(5), 0u);
    EXPECT_EQ(InvTestNotesOf(INV_BAG_NOTIFY_RESIZED).size(), 1u);
    InvTestBroadcast(BAG_REMOVED, {INV_TEST_INVENTORY, 1});
    EXPECT_TRUE(FrameIsValid(m_bag));
    InvTestBroadcast(BAG_REMOVED, {INV_TEST_INVENTORY, 0});
    EXPECT_FALSE(FrameIsValid(m_bag));
}

TEST_F(InvBagTest, DropsBecomeMoveRequestsThatAskOnlyForASplitStack) {
    BagTestBuildInventory(4, 4);
    InvTestAddItem({BAG_SINGLE, 11, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({BAG_STACK, 11, 3, 0, ITEM_FORMULAS, 0, 0});
    InvTestPlace(BAG_SINGLE, BAG_ID_FIRST + 1, 0);
    InvTestPlace(BAG_STACK, BAG_ID_FIRST + 1, 1);
    Create(0, 0);
    const InvSlotMove moves[] = {{BAG_SINGLE, 1}, {BAG_STACK, 1}, {BAG_STACK, 0}};
    for (const InvSlotMove& move : moves)
        SlotNotify(2, INV_SLOT_NOTIFY_MOVE, reinterpret_cast<uintptr_t>(&move));
    FrameSendMessage(m_bag, INV_BAG_MSG_MOVE_IN, const_cast<InvSlotMove*>(&moves[1]), nullptr);

    auto heard = InvTestHeardOf(UI_MSG_ITEM_MOVE_REQUEST);
    ASSERT_EQ(heard.size(), 4u);
    // The words are item, bag slot, slot and whether to ask for a quantity. A single item asks for
    // none even when the drop wants a split, and the move-in message leads to INV_SLOT_ANY in
    // place of a slot.
    const uint32_t expected[4][4] = {{BAG_SINGLE, 0, 2, 0}, {BAG_STACK, 0, 2, 1}, {BAG_STACK, 0, 2, 0},
                                     {BAG_STACK, 0, INV_SLOT_ANY, 1}};
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t w = 0; w < 4; ++w)
            EXPECT_EQ(heard[i].words[w], expected[i][w]) << i << " " << w;
    }
}

TEST_F(InvBagTest, ADoubleClickEquipsWhatCanBeWornAndLeavesAPlainItem) {
    BagTestBuildInventory(4, 4);
    InvTestAddItem({BAG_PLAIN, 11, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({BAG_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestPlace(BAG_PLAIN, BAG_ID_FIRST, 0);
    InvTestPlace(BAG_SWORD, BAG_ID_FIRST, 1);
    Create(0, 0);
    const Vec2 point = {5, 5};
    SlotNotify(0, INV_SLOT_NOTIFY_DOUBLE_CLICK, reinterpret_cast<uintptr_t>(&point));
    // The plain item may not lead to any request. This has to be checked before the sword's
    // double-click, whose request fills the same list.
    EXPECT_TRUE(s_invTestHeard.empty());
    SlotNotify(1, INV_SLOT_NOTIFY_DOUBLE_CLICK, reinterpret_cast<uintptr_t>(&point));
    auto equips = InvTestHeardOf(UI_MSG_ITEM_EQUIP_REQUEST);
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_EQ(equips[0].words[0], BAG_SWORD);
}

}  // namespace
