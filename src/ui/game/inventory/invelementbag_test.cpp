// The material storage panel: one slot per shown element in a grid of three columns, the drops it
// takes and the move requests they become, and how its slots follow the item client.
#include "ui/game/inventory/invelementbag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invelementslot.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"

namespace {

// Ids of the bag and items the fixture creates. The sword has no element, the single is a stack of
// one, and the hidden material carries an element the panel does not show.
const uint32_t ELEMENT_BAG_ID = 150;
const uint32_t ELEMENT_SWORD = 60, ELEMENT_MATERIAL = 61, ELEMENT_HIDDEN_MATERIAL = 62, ELEMENT_SINGLE = 63;
// Message numbers the last test broadcasts by hand. Their words are inventory, item, bag slot and
// slot within the bag.
const uint32_t ELEMENT_SLOT_ADDED = 0x100000EC, ELEMENT_SLOT_REMOVED = 0x100000EF;

// The elements the constant table gives a place in the grid, in element order; and one it hides.
std::vector<uint32_t> ShownElements() {
    // A record counts as shown when bit 2 of its kind is clear and its value is below
    // ITEM_ELEMENTS. The list ascends by element, and the layout test relies on that: m_shown[3]
    // has to be the first slot of the second row.
    std::vector<uint32_t> shown;
    for (uint32_t element = 0; element < ITEM_ELEMENTS; ++element) {
        const ConstItemElement* record = ConstItemGetElement(element);
        if (!(record->kind & 2) && record->value < ITEM_ELEMENTS)
            shown.push_back(element);
    }
    return shown;
}

// The opposite condition of ShownElements: the first element that fails either test. ITEM_ELEMENTS
// comes back when the table hides none, and that is no valid element number.
uint32_t HiddenElement() {
    for (uint32_t element = 0; element < ITEM_ELEMENTS; ++element) {
        const ConstItemElement* record = ConstItemGetElement(element);
        if ((record->kind & 2) || record->value >= ITEM_ELEMENTS)
            return element;
    }
    return ITEM_ELEMENTS;
}

// Builds an inventory whose bag slot 5 has ITEM_ELEMENTS slots, so that a slot number in the bag
// equals the element number. One stack of 7 is stored before the panel is created; the other items
// are known to the client but not stored.
class InvElementBagTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_invTestHeard.clear();
        m_shown = ShownElements();
        // The tests index m_shown up to [3], so fewer than four shown elements would read past the
        // end.
        ASSERT_GE(m_shown.size(), 4u);
        m_material = m_shown[1];
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_MATERIALS, 5, ELEMENT_BAG_ID, ITEM_ELEMENTS, 0);
        InvTestAddItem({ELEMENT_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddItem({ELEMENT_MATERIAL, 11, 7, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, m_material});
        InvTestAddItem({ELEMENT_HIDDEN_MATERIAL, 11, 3, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, HiddenElement()});
        InvTestAddItem({ELEMENT_SINGLE, 11, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, m_shown[2]});
        // Stored before the panel exists, so the panel has to pick this stack up from the client
        // when it is created. Later placements test the other way in, by message.
        InvTestPlace(ELEMENT_MATERIAL, ELEMENT_BAG_ID, m_material);
        m_listener = InvTestCreateListener();
        // The create parameter is the bag slot itself, carried as the pointer's value and not as
        // an address.
        m_bag = FrameCreate(0, 0x300, 0, InvElementBagProc, reinterpret_cast<void*>(uintptr_t(5)), nullptr);
    }
    void TearDown() override {
        // The frames go first, while the client items they show still exist; the item client is
        // reset after that.
        FrameDestroy(m_bag);
        FrameDestroy(m_listener);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    uint32_t Slot(uint32_t element) const { return FrameGetChild(m_bag, InvElementSlotCode(element)); }
    // The quantity the slot shows and its colour, as its first drawing makes them.
    std::pair<std::wstring, uint32_t> Shown(uint32_t element) const {
        FrameMsgDraw draw = {0, 60, 16, {0, 0, 60, 16}, {0, 0, 60, 16}};
        // The slot makes its text child while handling this message, so the draw has to come
        // before the child is looked up. Drawing again on each call also makes the text and colour
        // reflect the slot's present state.
        IFrameSend(IFrameGet(Slot(element)), FRAME_MSG_DRAWN, &draw, nullptr);
        uint32_t text = FrameGetChild(Slot(element), INV_ELEMENT_SLOT_CHILD_TEXT);
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        uint32_t color = 0;
        CtlTextGetColor(text, &color);
        return {std::wstring(coded.Ptr()), color};
    }
    // Encodes with the same text id and parameter the slot uses, so the coded strings can be
    // compared directly without decoding them.
    static std::wstring Number(uint32_t quantity) {
        return TextEncodeArgs(4, TEXT_PARAM_NUM1, quantity, TEXT_PARAM_END);
    }
    // The panel answers through the effect pointer. The result stays 0 if it writes nothing.
    int32_t DropQuery(uint32_t code, uint32_t item) const {
        int32_t effect = 0;
        FrameMsgDropTarget drop = {0, 0, code, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(m_bag), FRAME_MSG_DROP_QUERY, &drop, nullptr);
        return effect;
    }
    void Drop(uint32_t item, uint32_t modifiers) const {
        int32_t effect = 0;
        FrameMsgDropTarget drop = {0, 0, INV_DRAG_ITEM, &item, &effect, modifiers, 0};
        IFrameSend(IFrameGet(m_bag), FRAME_MSG_DROP, &drop, nullptr);
    }

    std::vector<uint32_t> m_shown;
    uint32_t m_material = 0;
    uint32_t m_listener = 0;
    uint32_t m_bag = 0;
};

TEST_F(InvElementBagTest, OneSlotPerShownElementInRowsOfThreeFromTheTop) {
    // Without its border the panel's client is its whole window.
    FrameDestroy(m_bag);
    m_bag = FrameCreate(0, 0x300 | INV_BAG_NO_BORDER, 0, InvElementBagProc, reinterpret_cast<void*>(uintptr_t(5)),
                        nullptr);
    for (uint32_t element = 0; element < ITEM_ELEMENTS; ++element) {
        bool shown = std::find(m_shown.begin(), m_shown.end(), element) != m_shown.end();
        // Visibility is checked for every element of the table, the child frame just for those
        // that are shown.
        EXPECT_EQ(shown, InvElementIsShown(element)) << element;
        EXPECT_EQ(!shown || Slot(element), true) << element;
    }
    Vec2 size = {0, 0};
    FrameMsgMeasure measure = {1000, 1000, &size};
    IFrameSend(IFrameGet(m_bag), FRAME_MSG_MEASURE, &measure, nullptr);
    // Rounds up to whole rows in integer arithmetic before the conversion: 4 elements give (4 + 2)
    // / 3 = 2 rows, and so a height of 2 * 20 + 4 = 44.
    float rows = float((m_shown.size() + 2) / 3);
    // Three columns of 60 with gaps of 10 and a margin of 4 on both sides: 4 + 60 + 10 + 60 + 10 +
    // 60 + 4 = 208.
    EXPECT_EQ(size.x, 208);
    EXPECT_EQ(size.y, rows * 20 + 4);
    // The panel takes the size it measured, and the layout pass has to run before the slot
    // rectangles mean anything.
    FrameSetRect(m_bag, Vec2{0, 0}, size);
    IFrameLayoutPass();
    const struct {
        // Places count along the rows, with y growing upwards. In a panel 44 high the first row
        // starts at y 24 and the second at y 4, which leaves the margin of 4 at top and bottom.
        uint32_t index;
        Vec2 position;
    } places[] = {{0, {4, size.y - 20}}, {1, {74, size.y - 20}}, {2, {144, size.y - 20}}, {3, {4, size.y - 40}}};
    for (const auto& place : places) {
        Vec2 position = {}, slotSize = {}, parentSize = {};
        FrameGetRects(Slot(m_shown[place.index]), &position, &slotSize, &parentSize, nullptr);
        EXPECT_EQ(position.x, place.position.x) << place.index;
        EXPECT_EQ(position.y, place.position.y) << place.index;
        EXPECT_EQ(slotSize.x, 60);
        EXPECT_EQ(slotSize.y, 16);
    }
}

TEST_F(InvElementBagTest, OnlyItemsOfAShownElementAreTaken) {
    const struct {
        const char* name;
        uint32_t code, item;
        int32_t effect;
    } cases[] = {
        {"a material", INV_DRAG_ITEM, ELEMENT_MATERIAL, INV_EFFECT_MOVE},
        {"a sword has no element", INV_DRAG_ITEM, ELEMENT_SWORD, INV_EFFECT_NONE},
        {"a hidden element", INV_DRAG_ITEM, ELEMENT_HIDDEN_MATERIAL, INV_EFFECT_NONE},
        {"an item the client does not hold", INV_DRAG_ITEM, 999, INV_EFFECT_NONE},
        {"a bag item drag", INV_DRAG_BAG_ITEM, ELEMENT_MATERIAL, INV_EFFECT_NONE},
        {"carried gold", INV_DRAG_GOLD, ELEMENT_MATERIAL, INV_EFFECT_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropQuery(c.code, c.item), c.effect) << c.name;
    // The slot of the element under the drag lights up, and goes dark when the drag leaves.
    DropQuery(INV_DRAG_ITEM, ELEMENT_MATERIAL);
    // The slot holds a stack of 7, yet shows the highlight colour: highlighting outranks the
    // stored colour.
    EXPECT_EQ(Shown(m_material).second, INV_ELEMENT_SLOT_COLOR_HIGHLIGHT);
    // Null data tells the panel that the drag is no longer over it.
    IFrameSend(IFrameGet(m_bag), FRAME_MSG_DROP_TARGET, nullptr, nullptr);
    EXPECT_EQ(Shown(m_material).second, INV_ELEMENT_SLOT_COLOR_STORED);
}

// A request carries the item, the bag slot, the element as target slot, and 1 for a split or 0 for
// a whole move. The stack of 7 can be split; the stack of one gives 0 even with the modifier held.
TEST_F(InvElementBagTest, ADropAsksToMoveTheItemIntoItsElementsSlot) {
    Drop(ELEMENT_MATERIAL, 0);
    Drop(ELEMENT_MATERIAL, INV_SPLIT_MODIFIER);
    // One of a kind is never split.
    Drop(ELEMENT_SINGLE, INV_SPLIT_MODIFIER);
    // Neither of these two drops may add a request, so six attempts in this test leave four
    // entries in the expected list.
    Drop(ELEMENT_SWORD, 0);
    Drop(ELEMENT_HIDDEN_MATERIAL, 0);
    // The storage tab hands its drops over as a control message.
    InvSlotMove move = {ELEMENT_MATERIAL, 1};
    // The second member of the move, 1 here, must come out as the last word of the request.
    FrameSendMessage(m_bag, INV_ELEMENT_BAG_MSG_MOVE_IN, &move, nullptr);
    std::vector<std::vector<uint32_t>> requests;
    for (const InvTestHeard& heard : InvTestHeardOf(UI_MSG_ITEM_MOVE_REQUEST))
        requests.push_back({heard.words[0], heard.words[1], heard.words[2], heard.words[3]});
    const std::vector<std::vector<uint32_t>> expected = {{ELEMENT_MATERIAL, 5, m_material, 0},
                                                         {ELEMENT_MATERIAL, 5, m_material, 1},
                                                         {ELEMENT_SINGLE, 5, m_shown[2], 0},
                                                         {ELEMENT_MATERIAL, 5, m_material, 1}};
    EXPECT_EQ(requests, expected);
}

TEST_F(InvElementBagTest, SlotsShowTheStoredQuantityAndFollowTheItemClient) {
    EXPECT_EQ(Shown(m_material), std::make_pair(Number(7), INV_ELEMENT_SLOT_COLOR_STORED));
    EXPECT_EQ(Shown(m_shown[2]), std::make_pair(Number(0), INV_ELEMENT_SLOT_COLOR_EMPTY));
    // Placed while the panel is open, so the change must reach the slot through the client's
    // messages and not through creation.
    InvTestPlace(ELEMENT_SINGLE, ELEMENT_BAG_ID, m_shown[2]);
    EXPECT_EQ(Shown(m_shown[2]), std::make_pair(Number(1), INV_ELEMENT_SLOT_COLOR_STORED));
    // After this message the slot must fall back to quantity 0 and the empty colour, although no
    // frame was told directly.
    GmItemTestReceive(ItemMsgGetTables(), {332, INV_TEST_INVENTORY, ELEMENT_MATERIAL});
    EXPECT_EQ(Shown(m_material), std::make_pair(Number(0), INV_ELEMENT_SLOT_COLOR_EMPTY));
}

TEST_F(InvElementBagTest, SlotMessagesOutOfRangeOrOfAnotherInventoryAreIgnored) {
    const struct {
        const char* name;
        std::vector<uint32_t> words;
    } cases[] = {
        {"slot past the bag", {INV_TEST_INVENTORY, ELEMENT_SINGLE, 5, 4000}},
        {"another inventory", {INV_TEST_INVENTORY + 1, ELEMENT_SINGLE, 5, m_shown[3]}},
        {"another bag", {INV_TEST_INVENTORY, ELEMENT_SINGLE, 6, m_shown[3]}},
    };
    for (const auto& c : cases) {
        // The item sent is a stack of one, so wrongly accepting the message of another inventory
        // or another bag would show 1 in the slot of m_shown[3].
        InvTestBroadcast(ELEMENT_SLOT_ADDED, c.words);
        EXPECT_EQ(Shown(m_shown[3]).first, Number(0)) << c.name;
    }
    // A slot the table shows no element for takes the item without a frame to show it in.
    InvTestBroadcast(ELEMENT_SLOT_ADDED, {INV_TEST_INVENTORY, ELEMENT_SINGLE, 5, HiddenElement()});
    // A removal that does match the inventory and bag still works after the ignored messages: the
    // 7 becomes 0.
    InvTestBroadcast(ELEMENT_SLOT_REMOVED, {INV_TEST_INVENTORY, ELEMENT_MATERIAL, 5, m_material});
    EXPECT_EQ(Shown(m_material).first, Number(0));
}

}  // namespace
