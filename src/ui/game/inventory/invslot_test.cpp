// The inventory slot: what a drag over it may do, what a drop and the pointer tell its parent, and
// a drag that the server ends by removing the dragged item.
#include "ui/game/inventory/invslot.h"

#include <gtest/gtest.h>

#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/inventory/inv_test.h"

namespace {

// Drives one inventory slot control through the messages the frame toolkit would send it and
// checks the effect it answers and the notes its parent receives. The fixture builds a small
// inventory, then a parent frame that records notifications and the slot as its child. A test
// first sets the slot's item, flags and equipment mask, then sends drag queries, drops, mouse
// events or the hover timer. Drop effects are compared as plain numbers, so a change to the effect
// values shows up here. The recorded notes are shared static state, cleared for each test.
const uint32_t SLOT_BAG0 = 20, SLOT_BAG4 = 24, SLOT_LOOSE_BAG = 25;
const uint32_t SLOT_SWORD = 30, SLOT_PLAIN = 31, SLOT_KIT = 32, SLOT_DYE = 33, SLOT_WORN = 34, SLOT_TOOL = 35;
const uint32_t SLOT_UNKNOWN = 99;
const uint32_t SLOT_BAG0_ID = 100, SLOT_BAG4_ID = 104, SLOT_EQUIP_ID = 110;
// One of the bits in the drop rules' salvageable mask 0x4110000; the plain item carries it and the
// sword does not, which is what separates their salvage cases.
const uint32_t SLOT_SALVAGEABLE = 0x10000;
const uint32_t SLOT_BAG_FLAGS = 0xA05, SLOT_TAB_FLAGS = 7;
// A worn item's mask is one bit per equipment slot: bit 5 matches position 5, where the boots are
// placed in the equipment bag.
const uint32_t SLOT_BOOTS_MASK = 1u << 5, SLOT_WEAPON_MASK = 1;

// Bag slots 0 and 4 with their bag items; a sword, a plain salvageable item, a salvage kit (tool
// kind 3), a dye, a tool of kind 1 and a bag not in use in bag 0; boots worn.
void SlotTestBuildInventory() {
    InvTestCreateInventory();
    // The second value is the item type the salvage rule switches on, the fourth the data flags.
    // ITEM_FORMULAS as formula means the item has none, so salvage here depends on the flags
    // alone.
    const InvTestItem items[] = {
        {SLOT_BAG0, 3, 1, 0, ITEM_FORMULAS, 0, 0},
        {SLOT_BAG4, 3, 1, 0, ITEM_FORMULAS, 0, 0},
        {SLOT_LOOSE_BAG, 3, 1, 0, ITEM_FORMULAS, 0, 0},
        {SLOT_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0},
        {SLOT_PLAIN, 11, 1, SLOT_SALVAGEABLE, ITEM_FORMULAS, 0, 0},
        {SLOT_KIT, 29, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_TOOL, 3},
        {SLOT_DYE, 10, 1, 0, ITEM_FORMULAS, 0, 0},
        {SLOT_WORN, 4, 1, 0, ITEM_FORMULAS, 0, 0},
        {SLOT_TOOL, 29, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_TOOL, 1},
    };
    for (const InvTestItem& item : items)
        InvTestAddItem(item);
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, SLOT_BAG0_ID, 10, SLOT_BAG0);
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 4, SLOT_BAG4_ID, 5, SLOT_BAG4);
    // The equipment bag has no bag item, hence the 0 at the end, whereas bags 0 and 4 name the
    // item that represents them on a tab.
    InvTestAddBag(INV_TEST_BAG_KIND_EQUIP, 0, SLOT_EQUIP_ID, 9, 0);
    // Six items go into bag 0, which makes its bag item count as a full bag. The loose bag is
    // merely stored there: it is not in use and so counts as empty.
    const uint32_t placed[] = {SLOT_SWORD, SLOT_PLAIN, SLOT_KIT, SLOT_DYE, SLOT_TOOL, SLOT_LOOSE_BAG};
    for (uint32_t i = 0; i < 6; ++i)
        InvTestPlace(placed[i], SLOT_BAG0_ID, i);
    InvTestPlace(SLOT_WORN, SLOT_EQUIP_ID, 5);
}

class InvSlotTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        SlotTestBuildInventory();
        s_invTestNotes.clear();
        // A move note's value is the address of a record on the slot's stack, gone once the
        // notification returns. Codes listed here have their words copied while the call lasts; a
        // test expecting another pointer note must list its code before the drop.
        s_invTestPointerNotes = {INV_SLOT_NOTIFY_MOVE};
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        m_slot = FrameCreate(m_parent, 0x300, 1, InvSlotProc, nullptr, nullptr);
        FrameSetRect(m_slot, Vec2{0, 0}, Vec2{39, 48});
    }
    void TearDown() override {
        // The slot is the parent's child and is not destroyed separately. The frames go before the
        // item data they refer to.
        FrameDestroy(m_parent);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // These messages carry the number in the data pointer itself, not the address of a number.
    void Set(uint32_t msgId, uint32_t value) {
        FrameSendMessage(m_slot, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
    }
    // Sets all three inputs of the drop rules, so nothing from an earlier case in the same test
    // carries over.
    void Show(uint32_t item, uint32_t flags, uint32_t equipMask) {
        Set(INV_SLOT_MSG_SET_ITEM, item);
        Set(INV_SLOT_MSG_SET_FLAGS, flags);
        Set(INV_SLOT_MSG_SET_EQUIP_MASK, equipMask);
    }
    // Sends a drag query without dropping. The query also sets the slot's hover item and
    // highlight, so a later HoverTimer call depends on the last Query.
    int32_t Query(uint32_t code, const void* data, uint32_t modifiers = 0) {
        // Starts at -1, which no rule answers, so that a query left unanswered cannot pass for a
        // refusal of 0.
        int32_t effect = -1;
        FrameMsgDropTarget target = {0, 0, code, const_cast<void*>(data), &effect, modifiers, 0};
        IFrameSend(IFrameGet(m_slot), FRAME_MSG_DROP_QUERY, &target, nullptr);
        return effect;
    }
    // Queries, then drops when the slot took the drag; answers the query's effect.
    int32_t Drop(uint32_t code, uint32_t item, uint32_t modifiers = 0) {
        int32_t effect = Query(code, &item, modifiers);
        // Any nonzero effect leads to a drop, including 8, for which the slot then does nothing.
        if (effect) {
            int32_t taken = 0;
            FrameMsgDropTarget target = {0, 0, code, &item, &taken, modifiers, 0};
            IFrameSend(IFrameGet(m_slot), FRAME_MSG_DROP, &target, nullptr);
        }
        return effect;
    }
    void Mouse(uint32_t msgId, float x, float y, uint32_t doubleClick = 0) {
        FrameMsgMouse mouse = {0, doubleClick, x, y, 1, 1, 0};
        IFrameSend(IFrameGet(m_slot), msgId, &mouse, nullptr);
    }
    // Delivers the timer message directly, so no test has to wait for a drag to rest on the slot.
    void HoverTimer() {
        FrameMsgTimer timer = {0, 0.5f};
        IFrameSend(IFrameGet(m_slot), FRAME_MSG_TIMER, &timer, nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_slot = 0;
};

// The cases pin the order of the rules as well as their results. The worn boots on their own slot
// give 6 because the equipment test comes before the own-item test, while the sword on its own bag
// slot fails the first (mask 0) and gets 0 from the second. The plain item over bag 4's tab gives
// 0 and not the tab's 8, because the move rule refuses it outright.
TEST_F(InvSlotTest, DropEffectsFollowTheSlotAndTheDraggedItem) {
    const struct {
        const char* name;
        uint32_t slotItem, flags, equipMask, code, dragged;
        int32_t effect;
    } cases[] = {
        {"own slot", SLOT_SWORD, SLOT_BAG_FLAGS, 0, INV_DRAG_ITEM, SLOT_SWORD, 0},
        {"worn item on its own equipment slot", SLOT_WORN, 0, SLOT_BOOTS_MASK, INV_DRAG_ITEM, SLOT_WORN, 6},
        {"not equippable over bag 4's tab", SLOT_BAG4, SLOT_TAB_FLAGS, 0, INV_DRAG_ITEM, SLOT_PLAIN, 0},
        {"equippable over bag 4's tab", SLOT_BAG4, SLOT_TAB_FLAGS, 0, INV_DRAG_ITEM, SLOT_SWORD, 3},
        {"salvage kit over a bag tab", SLOT_BAG0, SLOT_TAB_FLAGS, 0, INV_DRAG_APPLY_SALVAGE, SLOT_KIT, 8},
        {"tool over a bag tab", SLOT_BAG0, SLOT_TAB_FLAGS, 0, INV_DRAG_APPLY_TOOL, SLOT_TOOL, 8},
        {"dye over a bag tab", SLOT_BAG0, SLOT_TAB_FLAGS, 0, INV_DRAG_APPLY_DYE, SLOT_DYE, 8},
        {"salvage kit over a salvageable item", SLOT_PLAIN, SLOT_BAG_FLAGS, 0, INV_DRAG_APPLY_SALVAGE, SLOT_KIT, 12},
        {"salvage kit over a sword not marked salvageable", SLOT_SWORD, SLOT_BAG_FLAGS, 0, INV_DRAG_APPLY_SALVAGE,
         SLOT_KIT, 0},
        {"tool over an item", SLOT_PLAIN, SLOT_BAG_FLAGS, 0, INV_DRAG_APPLY_TOOL, SLOT_TOOL, 13},
        {"dye on a dyeable item", SLOT_SWORD, SLOT_BAG_FLAGS, 0, INV_DRAG_APPLY_DYE, SLOT_DYE, 7},
        {"dye on a dye", SLOT_DYE, SLOT_BAG_FLAGS, 0, INV_DRAG_APPLY_DYE, SLOT_DYE, 0},
        {"locked equipment slot", 0, INV_SLOT_LOCKED, SLOT_WEAPON_MASK, INV_DRAG_ITEM, SLOT_SWORD, 0},
        {"open equipment slot", 0, 0, SLOT_WEAPON_MASK, INV_DRAG_ITEM, SLOT_SWORD, 6},
        {"move to an empty bag slot", 0, SLOT_BAG_FLAGS, 0, INV_DRAG_ITEM, SLOT_PLAIN, 3},
        {"worn item on an occupied bag slot", SLOT_PLAIN, SLOT_BAG_FLAGS, 0, INV_DRAG_ITEM, SLOT_WORN, 0},
        {"empty bag item to a bag slot", 0, SLOT_BAG_FLAGS, 0, INV_DRAG_BAG_ITEM, SLOT_LOOSE_BAG, 3},
        {"bag holding items to a bag slot", 0, SLOT_BAG_FLAGS, 0, INV_DRAG_BAG_ITEM, SLOT_BAG0, 0},
        {"item the client does not know", 0, SLOT_BAG_FLAGS, 0, INV_DRAG_ITEM, SLOT_UNKNOWN, 0},
        {"carried gold", 0, SLOT_BAG_FLAGS, 0, INV_DRAG_GOLD, 0, 0},
    };
    for (const auto& c : cases) {
        Show(c.slotItem, c.flags, c.equipMask);
        // The address of the case's item serves as the drag data, whose first word the slot reads
        // as the item.
        EXPECT_EQ(Query(c.code, &c.dragged), c.effect) << c.name;
    }
}

TEST_F(InvSlotTest, ABookPageGoesOnlyToAnEmptySlotAndReachesTheParent) {
    // The drag data is a record of two words, the item and then the page, and the slot hands it to
    // the parent unchanged.
    const InvBookPageDrag page = {SLOT_PLAIN, 4};
    Show(SLOT_SWORD, SLOT_BAG_FLAGS, 0);
    EXPECT_EQ(Query(INV_DRAG_BOOK_PAGE, &page), 0);
    Show(0, SLOT_BAG_FLAGS, 0);
    ASSERT_EQ(Query(INV_DRAG_BOOK_PAGE, &page), 3);
    s_invTestPointerNotes = {INV_SLOT_NOTIFY_BOOK_PAGE};
    int32_t taken = 0;
    // Built by hand because Drop passes the address of a single item word, while this drag needs
    // the whole record.
    FrameMsgDropTarget target = {0, 0, INV_DRAG_BOOK_PAGE, const_cast<InvBookPageDrag*>(&page), &taken, 0, 0};
    IFrameSend(IFrameGet(m_slot), FRAME_MSG_DROP, &target, nullptr);
    auto notes = InvTestNotesOf(INV_SLOT_NOTIFY_BOOK_PAGE);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].words[0], SLOT_PLAIN);
    EXPECT_EQ(notes[0].words[1], 4u);
}

TEST_F(InvSlotTest, DropsTellTheParentToMoveOrEquipWithTheSplitKey) {
    // The modifier bit the slot takes for a split: with it the move's second word is 1, without it
    // 0.
    const uint32_t shift = 4;
    Show(0, SLOT_BAG_FLAGS, 0);
    EXPECT_EQ(Drop(INV_DRAG_ITEM, SLOT_PLAIN, shift), 3);
    EXPECT_EQ(Drop(INV_DRAG_BAG_ITEM, SLOT_LOOSE_BAG), 3);
    // With no flags the slot takes no moves, so the drop can succeed only through the weapon mask.
    Show(0, 0, SLOT_WEAPON_MASK);
    EXPECT_EQ(Drop(INV_DRAG_ITEM, SLOT_SWORD), 6);

    auto moves = InvTestNotesOf(INV_SLOT_NOTIFY_MOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].words[0], SLOT_PLAIN);
    EXPECT_EQ(moves[0].words[1], 1u);
    EXPECT_EQ(moves[1].words[0], SLOT_LOOSE_BAG);
    EXPECT_EQ(moves[1].words[1], 0u);
    auto equips = InvTestNotesOf(INV_SLOT_NOTIFY_EQUIP);
    ASSERT_EQ(equips.size(), 1u);
    // An equip note carries the item number itself as its value, so it needs no entry in the
    // pointer list.
    EXPECT_EQ(equips[0].value, SLOT_SWORD);
}

TEST_F(InvSlotTest, AnApplyModeOverABagTabHighlightsButItsDropDoesNothing) {
    Show(SLOT_BAG0, SLOT_TAB_FLAGS, 0);
    const uint32_t modes[][2] = {{INV_DRAG_APPLY_DYE, SLOT_DYE}, {INV_DRAG_APPLY_TOOL, SLOT_TOOL},
                                 {INV_DRAG_APPLY_SALVAGE, SLOT_KIT}};
    // Drops are sent without a query first, showing that the drop decides its effect again by
    // itself. The effect is 8, so the result stays at 0 and nothing is carried out.
    for (const auto& mode : modes) {
        int32_t taken = 0;
        uint32_t item = mode[1];
        FrameMsgDropTarget target = {0, 0, mode[0], &item, &taken, 0, 0};
        IFrameSend(IFrameGet(m_slot), FRAME_MSG_DROP, &target, nullptr);
        EXPECT_EQ(taken, 0) << mode[0];
    }
    // The tab still opens its bag when the drag rests on it.
    Query(INV_DRAG_APPLY_TOOL, &SLOT_TOOL);
    // Bag 0's tab does not restrict what it opens for, so the note goes out although an apply mode
    // leaves the hover item at 0.
    HoverTimer();
    ASSERT_EQ(InvTestNotesOf(INV_SLOT_NOTIFY_HOVER).size(), 1u);
    EXPECT_TRUE(InvTestNotesOf(INV_SLOT_NOTIFY_MOVE).empty());
    EXPECT_TRUE(InvTestNotesOf(INV_SLOT_NOTIFY_EQUIP).empty());
}

TEST_F(InvSlotTest, TheEquippableBagTabOpensOnlyForEquippableItems) {
    Show(SLOT_BAG4, SLOT_TAB_FLAGS, 0);
    // The query answers 0 but still records the plain item as the hover item; that record is what
    // lets the timer hold the note back.
    Query(INV_DRAG_ITEM, &SLOT_PLAIN);
    HoverTimer();
    EXPECT_TRUE(InvTestNotesOf(INV_SLOT_NOTIFY_HOVER).empty());
    Query(INV_DRAG_ITEM, &SLOT_SWORD);
    HoverTimer();
    auto hovers = InvTestNotesOf(INV_SLOT_NOTIFY_HOVER);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(hovers[0].value, SLOT_BAG4);
}

TEST_F(InvSlotTest, AShortMoveIsAClickAndALockedSlotNeverDrags) {
    // The press is at x = 10, so moving to 12 is 2 units and to 20 is 10 units. The drag threshold
    // lies between, and a release counts as a click when no drag began.
    const struct {
        const char* name;
        uint32_t flags;
        float moveTo;
        size_t clicks;
    } cases[] = {
        {"moved 2 units", SLOT_BAG_FLAGS, 12, 1},
        {"moved 10 units", SLOT_BAG_FLAGS, 20, 0},
        {"locked, moved 10 units", SLOT_BAG_FLAGS | INV_SLOT_LOCKED, 20, 1},
    };
    for (const auto& c : cases) {
        // Notes add up over the loop, so they are cleared to count each case alone.
        s_invTestNotes.clear();
        Show(SLOT_SWORD, c.flags, 0);
        Mouse(FRAME_MSG_MOUSE_DOWN, 10, 10);
        Mouse(FRAME_MSG_MOUSE_MOVE, c.moveTo, 10);
        Mouse(FRAME_MSG_MOUSE_UP, c.moveTo, 10);
        EXPECT_EQ(InvTestNotesOf(INV_SLOT_NOTIFY_CLICK).size(), c.clicks) << c.name;
        // The second case leaves the slot's drag state behind; cancelling keeps it out of the next
        // case.
        FrameDragDropCancel();
    }
}

TEST_F(InvSlotTest, TheDraggedItemsRemovalEndsTheDragOnce) {
    Show(SLOT_SWORD, SLOT_BAG_FLAGS, 0);
    Mouse(FRAME_MSG_MOUSE_DOWN, 10, 10);
    // Ten units from the press is enough to start the drag, as in the click test above.
    Mouse(FRAME_MSG_MOUSE_MOVE, 20, 10);
    // The words are the inventory, the removed item and two zeros. The item must be the dragged
    // one for the drag to end.
    InvTestBroadcast(UI_MSG_ITEM_SLOT_REMOVED, {INV_TEST_INVENTORY, SLOT_SWORD, 0, 0});
    EXPECT_EQ(InvTestNotesOf(INV_SLOT_NOTIFY_DRAG_ENDED).size(), 1u);
    // Nothing is left to end: a later cancel tells nobody.
    FrameDragDropCancel();
    EXPECT_EQ(InvTestNotesOf(INV_SLOT_NOTIFY_DRAG_ENDED).size(), 1u);
}

TEST_F(InvSlotTest, ADoubleClickOnAnItemIsReportedAndOnAnEmptySlotIsNot) {
    // The empty slot comes first, so the single note counted at the end can only come from the
    // sword.
    Show(0, SLOT_BAG_FLAGS, 0);
    Mouse(FRAME_MSG_MOUSE_DOWN, 10, 10, 1);
    EXPECT_TRUE(InvTestNotesOf(INV_SLOT_NOTIFY_DOUBLE_CLICK).empty());
    Show(SLOT_SWORD, SLOT_BAG_FLAGS, 0);
    Mouse(FRAME_MSG_MOUSE_DOWN, 10, 10, 1);
    EXPECT_EQ(InvTestNotesOf(INV_SLOT_NOTIFY_DOUBLE_CLICK).size(), 1u);
}

}  // namespace
