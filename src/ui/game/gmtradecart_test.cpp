// The trade cart: filling its seven slots, what the player's drops, presses and drags make of them,
// what its owner hears, the lock, the disabled cart, the quantity dialog and bad offers.
#include "ui/game/gmtradecart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmitemsplit.h"

namespace {

const uint32_t CART_INVENTORY = 7;
// Items in the backpack: single items 40 to 48, a stack of 3, a bag that provides none, an item
// that never trades; elsewhere: a worn item, a stored one, one the server never described.
const uint32_t CART_SINGLE_FIRST = 40;
// Two more than the cart has slots, so that an offer or drop can meet a full cart.
const uint32_t CART_SINGLES = 9;
const uint32_t CART_STACK = 60, CART_BAG = 61, CART_NO_TRADE = 62, CART_WORN = 63, CART_STORED = 64, CART_UNKNOWN = 99;
const uint32_t CART_BACKPACK_BAG = 101, CART_EQUIPMENT_BAG = 102, CART_STORAGE_BAG = 103;

// Holds the stack by value, because the address in the notification points to a local of
// CartNotify that is gone afterwards.
struct CartNote {
    uint32_t notifyId;
    GmTradeCartStack stack;
};
std::vector<CartNote> s_cartNotes;

// Stands in for the trade window as the cart's parent. It records the two cart notifications in
// order and swallows the others.
uint32_t CartOwnerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == GM_TRADE_CART_NOTIFY_ADDED || note.notifyId == GM_TRADE_CART_NOTIFY_TAKEN_OUT)
            s_cartNotes.push_back({note.notifyId, *reinterpret_cast<const GmTradeCartStack*>(note.value)});
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Receives the item's own messages first and then the one that puts it into a bag slot. The cart's
// slots judge a dropped item by this data, such as its bag and its flags.
void CartTestAddItem(uint32_t item, uint32_t quantity, uint32_t flags, uint32_t bag, uint32_t slot) {
    const MsgTables* items = ItemMsgGetTables();
    GmItemTestReceive(items, {349, item, 0x80000001, 2, 0, 0, 0, 0, flags, 0});
    GmItemTestReceive(items, {351, item, 900, quantity, 0x100 + 900});
    GmItemTestReceive(items, {317, CART_INVENTORY, item, bag, slot});
}

// The player inventory: a backpack bag, the equipment bag and a storage bag, and the items above.
void CartTestBuildItems() {
    const MsgTables* items = ItemMsgGetTables();
    // The inventory comes first, then its bags, then the items, as each message refers to ids from
    // the earlier ones. CART_UNKNOWN is left out on purpose.
    GmItemTestReceive(items, {323, CART_INVENTORY, 0});
    const uint32_t basic = 1, equipment = 2, storage = 4;
    GmItemTestReceive(items, {318, CART_INVENTORY, basic, 0, CART_BACKPACK_BAG, 20, 0});
    GmItemTestReceive(items, {318, CART_INVENTORY, equipment, 0, CART_EQUIPMENT_BAG, 9, 0});
    GmItemTestReceive(items, {318, CART_INVENTORY, storage, 8, CART_STORAGE_BAG, 5, 0});
    for (uint32_t i = 0; i < CART_SINGLES; ++i)
        CartTestAddItem(CART_SINGLE_FIRST + i, 1, 0, CART_BACKPACK_BAG, i);
    CartTestAddItem(CART_STACK, 3, 0, CART_BACKPACK_BAG, 10);
    CartTestAddItem(CART_BAG, 1, 0, CART_BACKPACK_BAG, 11);
    CartTestAddItem(CART_NO_TRADE, 1, 0x100, CART_BACKPACK_BAG, 12);
    CartTestAddItem(CART_WORN, 1, 0, CART_EQUIPMENT_BAG, 3);
    CartTestAddItem(CART_STORED, 1, 0, CART_STORAGE_BAG, 0);
}

uint32_t CartTestSlot(uint32_t cart, uint32_t index) {
    return FrameGetChild(FrameGetChild(cart, GM_TRADE_CART_CHILD_SLOTS), index);
}

void CartTestOffer(uint32_t cart, uint32_t item, uint32_t quantity) {
    GmTradeCartStack stack = {item, quantity};
    FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, &stack, nullptr);
}

// The value is sent as the data pointer itself, which is how CartFlag reads it. Messages 71 to 73
// ignore it.
void CartTestSend(uint32_t cart, uint32_t msgId, uint32_t value) {
    FrameSendMessage(cart, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// The item client's word that `item` left its bag slot.
void CartTestSlotRemoved(uint32_t item) {
    // Same word order as the cart's CartSlotRemoved record. The cart reads only the item id, so
    // bag and slot can stay 0.
    uint32_t removed[4] = {CART_INVENTORY, item, 0, 0};
    FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, removed, 0);
}

// Drags `item` of `operation` onto slot `index`: the drop effect its query answers; a drop follows
// when it was accepted.
int32_t CartTestDrop(uint32_t cart, uint32_t index, uint32_t operation, uint32_t item) {
    int32_t effect = 0;
    FrameMsgDropTarget target = {0, 0, operation, &item, &effect, 0, 0};
    IFrameSend(IFrameGet(CartTestSlot(cart, index)), FRAME_MSG_DROP_QUERY, &target, nullptr);
    // The query's answer is kept apart because effect is cleared for the drop that follows. An
    // answer of 0 means refused, and then no drop is sent, as in a real drag.
    int32_t answer = effect;
    if (answer) {
        effect = 0;
        IFrameSend(IFrameGet(CartTestSlot(cart, index)), FRAME_MSG_DROP, &target, nullptr);
    }
    return answer;
}

void CartTestMouse(uint32_t cart, uint32_t index, uint32_t msgId, uint32_t doubleClick, float x, float y) {
    FrameMsgMouse mouse = {0, doubleClick, x, y, 1, 1, 0};
    IFrameSend(IFrameGet(CartTestSlot(cart, index)), msgId, &mouse, nullptr);
}

// An enabled cart under a recording owner, with the test items already in the item client.
// TearDown destroys the owner, and the cart as its child, before it resets the item client, so no
// cart is left that could look up items. Tests that need a disabled cart call Create again.
class GmTradeCartTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_cartNotes.clear();
        CartTestBuildItems();
        m_owner = FrameCreate(0, 0, 0, CartOwnerProc, nullptr, nullptr);
        Create(0);
    }
    void TearDown() override {
        FrameDestroy(m_owner);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // The cart reads its disabled style only at creation, so another style needs a new cart. The
    // old one goes first because both use child code 1.
    void Create(uint32_t style) {
        if (m_cart)
            FrameDestroy(m_cart);
        m_cart = FrameCreate(m_owner, style, 1, GmTradeCartProc, nullptr, nullptr);
    }
    uint32_t Slot(uint32_t index) const { return CartTestSlot(m_cart, index); }
    // The items of the seven slots, 0 for empty ones.
    std::vector<uint32_t> Items() const {
        // Asks the slot frames and not the cart, so a wrong order or a gap shows up directly in
        // the compared list.
        std::vector<uint32_t> items;
        for (uint32_t index = 0; index < GM_TRADE_CART_SLOTS; ++index) {
            uint32_t item = 0;
            FrameSendMessage(Slot(index), GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &item);
            items.push_back(item);
        }
        return items;
    }
    uint32_t Quantity(uint32_t index) const {
        uint32_t quantity = 0;
        FrameSendMessage(Slot(index), GM_ITEM_IMAGE_MSG_GET_QUANTITY, nullptr, &quantity);
        return quantity;
    }
    void Offer(uint32_t item, uint32_t quantity) { CartTestOffer(m_cart, item, quantity); }
    static void SlotRemoved(uint32_t item) { CartTestSlotRemoved(item); }
    void Send(uint32_t msgId, uint32_t value) { CartTestSend(m_cart, msgId, value); }
    int32_t Drop(uint32_t index, uint32_t operation, uint32_t item) {
        return CartTestDrop(m_cart, index, operation, item);
    }
    void Press(uint32_t index, uint32_t doubleClick, float x = 10, float y = 10) {
        CartTestMouse(m_cart, index, FRAME_MSG_MOUSE_DOWN, doubleClick, x, y);
    }
    void Move(uint32_t index, float x, float y) { CartTestMouse(m_cart, index, FRAME_MSG_MOUSE_MOVE, 0, x, y); }

    uint32_t m_owner = 0;
    uint32_t m_cart = 0;
};

uint32_t Single(uint32_t i) {
    return CART_SINGLE_FIRST + i;
}

}  // namespace

TEST_F(GmTradeCartTest, OffersFillSevenSlotsSilentlyAndAnEighthIsRefused) {
    // Quantities run from 1 to 8, so slot 6 must hold 7. The eighth offer finds usedSlots at 7 and
    // changes nothing.
    for (uint32_t i = 0; i < 8; ++i)
        Offer(Single(i), 1 + i);
    EXPECT_EQ(Items(),
              (std::vector<uint32_t>{Single(0), Single(1), Single(2), Single(3), Single(4), Single(5), Single(6)}));
    EXPECT_EQ(Quantity(6), 7u);
    EXPECT_TRUE(s_cartNotes.empty());
    // A full cart refuses the player's drop too.
    Send(GM_TRADE_CART_MSG_EMPTY, 0);
    // Each drop aims at slot 0, yet the stacks fill slots 0 to 6, because the cart places them by
    // its own count. Seven notifications for eight drops show that the refused one isn't
    // announced.
    for (uint32_t i = 0; i < 8; ++i)
        Drop(0, GM_TRADE_CART_DRAG_BAG_ITEM, Single(i));
    EXPECT_EQ(Items().back(), Single(6));
    EXPECT_EQ(s_cartNotes.size(), 7u);
}

TEST_F(GmTradeCartTest, ThePlayersStacksAreAnnouncedAndTakingOneOutClosesTheGap) {
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Drop(i, GM_TRADE_CART_DRAG_BAG_ITEM, Single(i)), 3);
    ASSERT_EQ(s_cartNotes.size(), 3u);
    EXPECT_EQ(s_cartNotes[2].notifyId, GM_TRADE_CART_NOTIFY_ADDED);
    EXPECT_EQ(s_cartNotes[2].stack.itemId, Single(2));
    EXPECT_EQ(s_cartNotes[2].stack.quantity, 1u);

    s_cartNotes.clear();
    // A double click takes out the middle stack, and the one in slot 2 has to move down to slot 1.
    Press(1, 1);
    EXPECT_EQ(Items(), (std::vector<uint32_t>{Single(0), Single(2), 0, 0, 0, 0, 0}));
    ASSERT_EQ(s_cartNotes.size(), 1u);
    EXPECT_EQ(s_cartNotes[0].notifyId, GM_TRADE_CART_NOTIFY_TAKEN_OUT);
    EXPECT_EQ(s_cartNotes[0].stack.itemId, Single(1));

    // An item that leaves its bag leaves the cart.
    s_cartNotes.clear();
    SlotRemoved(Single(0));
    EXPECT_EQ(Items()[0], Single(2));

    // Message 73 takes out the last stack without a word.
    s_cartNotes.clear();
    // One stack is left by now: three were added, one was double-clicked out and one left its bag.
    // The notes are cleared just before because the bag removal did notify.
    Send(GM_TRADE_CART_MSG_TAKE_OUT_LAST, 0);
    EXPECT_EQ(Items()[0], 0u);
    EXPECT_TRUE(s_cartNotes.empty());
}

TEST_F(GmTradeCartTest, AStackDraggedOutToNobodyLeavesTheCart) {
    Drop(0, GM_TRADE_CART_DRAG_BAG_ITEM, Single(0));
    s_cartNotes.clear();
    // A press and a move by 1 in each direction must leave the stack in place. The move to 13,
    // three from the press, is there to start the drag.
    Press(0, 0, 10, 10);
    Move(0, 11, 11);
    EXPECT_EQ(Items()[0], Single(0));
    Move(0, 13, 10);
    FrameMsgDragSource ended = {0, 0, GM_TRADE_CART_DRAG_CART_ITEM, nullptr, 5, 0, 0};
    IFrameSend(IFrameGet(Slot(0)), FRAME_MSG_DRAG_END, &ended, nullptr);
    // The end of the drag was sent to the slot by hand, so the drag under way has to be cancelled
    // separately.
    FrameDragDropCancel();
    EXPECT_EQ(Items()[0], 0u);
    ASSERT_FALSE(s_cartNotes.empty());
    EXPECT_EQ(s_cartNotes.back().notifyId, GM_TRADE_CART_NOTIFY_TAKEN_OUT);
}

TEST_F(GmTradeCartTest, ALockedCartLetsNothingOut) {
    Drop(0, GM_TRADE_CART_DRAG_BAG_ITEM, Single(0));
    Drop(1, GM_TRADE_CART_DRAG_BAG_ITEM, Single(1));
    // The three attempts below (double click, message 73 and the item leaving its bag) all end in
    // CartTakeOut, where the lock is checked. After unlocking, the same double click works again.
    Send(GM_TRADE_CART_MSG_SET_LOCKED, 1);
    s_cartNotes.clear();
    Press(0, 1);
    Send(GM_TRADE_CART_MSG_TAKE_OUT_LAST, 0);
    SlotRemoved(Single(0));
    EXPECT_EQ(Items(), (std::vector<uint32_t>{Single(0), Single(1), 0, 0, 0, 0, 0}));
    EXPECT_TRUE(s_cartNotes.empty());
    Send(GM_TRADE_CART_MSG_SET_LOCKED, 0);
    Press(1, 1);
    EXPECT_EQ(Items(), (std::vector<uint32_t>{Single(0), 0, 0, 0, 0, 0, 0}));
}

TEST_F(GmTradeCartTest, OnlyCarriedTradableItemsNotYetInTheCartAreTaken) {
    Drop(0, GM_TRADE_CART_DRAG_BAG_ITEM, Single(0));
    const struct {
        uint32_t operation;
        uint32_t item;
        int32_t effect;
    } cases[] = {
        {GM_TRADE_CART_DRAG_BAG_ITEM, Single(1), 3},
        {GM_TRADE_CART_DRAG_BAG_ITEM_ANY, Single(1), 3},
        {GM_TRADE_CART_DRAG_BAG_ITEM_ANY, CART_BAG, 3},
        {GM_TRADE_CART_DRAG_BAG_ITEM, Single(0), 0},  // already in the cart
        {GM_TRADE_CART_DRAG_BAG_ITEM, CART_WORN, 0},
        {GM_TRADE_CART_DRAG_BAG_ITEM, CART_STORED, 0},
        {GM_TRADE_CART_DRAG_BAG_ITEM, CART_NO_TRADE, 0},
        {GM_TRADE_CART_DRAG_BAG_ITEM, CART_UNKNOWN, 0},
        {GM_TRADE_CART_DRAG_CART_ITEM, Single(1), 0},
        {3, Single(1), 0},
        {8, Single(1), 0},
    };
    for (const auto& c : cases) {
        int32_t effect = 0;
        uint32_t item = c.item;
        // Only the query is sent, not CartTestDrop, which would follow an accepted query with a
        // drop. The cart thus holds just Single(0) for each row, and Single(1) can be asked about
        // repeatedly.
        FrameMsgDropTarget target = {0, 0, c.operation, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(Slot(1)), FRAME_MSG_DROP_QUERY, &target, nullptr);
        EXPECT_EQ(effect, c.effect) << c.operation << " " << c.item;
    }
    EXPECT_EQ(Items()[1], 0u);
}

TEST_F(GmTradeCartTest, ADisabledCartShowsOffersButTakesNothingFromThePlayer) {
    Create(GM_TRADE_CART_STYLE_DISABLED);
    // An offer gets in because CartAddOffered calls CartAdd with playerAdded false, which the
    // disabled state doesn't stop.
    Offer(Single(0), 1);
    EXPECT_EQ(Drop(1, GM_TRADE_CART_DRAG_BAG_ITEM, Single(1)), 0);
    Press(0, 1);
    EXPECT_EQ(Items()[0], Single(0));
    EXPECT_TRUE(s_cartNotes.empty());

    Send(GM_TRADE_CART_MSG_SET_DISABLED, 0);
    // While enabled, the cart takes the same drop it refused before. Disabling it again must keep
    // both stacks and refuse the double click.
    EXPECT_EQ(Drop(1, GM_TRADE_CART_DRAG_BAG_ITEM, Single(1)), 3);
    Send(GM_TRADE_CART_MSG_SET_DISABLED, 1);
    Press(0, 1);
    EXPECT_EQ(Items(), (std::vector<uint32_t>{Single(0), Single(1), 0, 0, 0, 0, 0}));
}

TEST_F(GmTradeCartTest, AStackAsksHowManyAndAddsTheAnswer) {
    // The drop is accepted, but a stack of 3 leads to the dialog first. Slot 0 must stay empty
    // until the count is confirmed.
    EXPECT_EQ(Drop(0, GM_TRADE_CART_DRAG_BAG_ITEM, CART_STACK), 3);
    uint32_t dialog = FrameGetChild(m_cart, GM_TRADE_CART_CHILD_QUANTITY);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(Items()[0], 0u);
    uint32_t edit = FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_EDIT);
    CtlEditSetText(edit, L"2");
    // The test sends the edit's change notification itself, so that the dialog takes up the 2
    // before OK is pressed.
    FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    FrameNotify(FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_OK), 6, 0, nullptr);
    EXPECT_EQ(Items()[0], CART_STACK);
    EXPECT_EQ(Quantity(0), 2u);
    ASSERT_EQ(s_cartNotes.size(), 1u);
    EXPECT_EQ(s_cartNotes[0].stack.quantity, 2u);
}

TEST_F(GmTradeCartTest, DisablingTheCartClosesAnOpenQuantityDialog) {
    Drop(0, GM_TRADE_CART_DRAG_BAG_ITEM, CART_STACK);
    // Disabling destroys the dialog, so no late answer can add the stack.
    Send(GM_TRADE_CART_MSG_SET_DISABLED, 1);
    EXPECT_EQ(FrameGetChild(m_cart, GM_TRADE_CART_CHILD_QUANTITY), 0u);
    EXPECT_EQ(Items()[0], 0u);
}

TEST_F(GmTradeCartTest, OffersWithoutAQuantityTooLargeAStackOrAnUnknownItemAreLoggedAndRefused) {
    Create(GM_TRADE_CART_STYLE_DISABLED);
    // The limit is tested from both sides: 250 is taken and 251 refused. Zero quantities, item 0
    // and the undescribed item are stopped in CartAddOffered, too large stacks only in CartAdd.
    const struct {
        uint32_t item;
        uint32_t quantity;
        bool taken;
    } cases[] = {
        {CART_STACK, 0, false},   {Single(0), 0, false}, {Single(0), 251, false}, {Single(0), 0xFFFFFFFF, false},
        {CART_UNKNOWN, 1, false}, {0, 1, false},         {Single(0), 250, true},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty cart, so slot 0 alone tells whether the offer was taken.
        Send(GM_TRADE_CART_MSG_EMPTY, 0);
        CTestLogCapture log;
        Offer(c.item, c.quantity);
        EXPECT_EQ(Items()[0], c.taken ? c.item : 0u) << c.item << " " << c.quantity;
        bool logged = false;
        for (const std::wstring& line : log.Lines())
            logged |= line.find(L"GmTradeCart") != std::wstring::npos;
        EXPECT_EQ(logged, !c.taken) << c.item << " " << c.quantity;
        // CART_STACK offered with quantity 0 is the case that would open a dialog if CartAdd ever
        // saw it.
        EXPECT_EQ(FrameGetChild(m_cart, GM_TRADE_CART_CHILD_QUANTITY), 0u);
    }
}

// The cart in the test device's window, so that the content pass draws it.
class GmTradeCartDrawnTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        // The content pass reads the preferences and the context's game clock.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        CartTestBuildItems();
        // No parent and no disabled style: this cart starts out taking the player's items, and its
        // notifications aren't checked.
        m_cart = FrameCreate(0, 0, 0, GmTradeCartProc, nullptr, nullptr);
        FrameSetRect(m_cart, Vec2{0, 0}, Vec2{400, 120});
    }
    void TearDown() override {
        FrameDestroy(m_cart);
        ItemCliReset();
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so there may be no device
        // here.
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmItemWindowTest::TearDown();
    }

    HGrDevice m_device = nullptr;
    uint32_t m_cart = 0;
};

// Records of four words {what, item, quantity, flag}: offers as the server sends them, the trade
// window's messages, the item client's words and the player's drops and presses, the cart laid out
// and drawn after each case.
TEST_F(GmTradeCartDrawnTest, OffersMessagesAndDropsInAnyOrderNeverAssert) {
    const uint32_t known[] = {Single(0),     Single(1), Single(5),   CART_STACK,   CART_BAG,
                              CART_NO_TRADE, CART_WORN, CART_STORED, CART_UNKNOWN, 0};
    // Each sample is six records. The first offers Single(0) once, then 250 of CART_STACK, then
    // Single(1) without a quantity, which is refused, and locks the cart. The second starts with
    // an item leaving its bag and an offer of 251.
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 0, 1, 0, 0, 3, 250, 0, 0, 1, 0, 0, 3, 2, 0, 1, 5, 0, 0, 1, 6, 1, 0, 1}),
        TestFuzzWords({4, 0, 0, 1, 0, 3, 251, 0, 7, 0, 0, 1, 8, 2, 0, 0, 2, 0, 0, 0, 9, 3, 0, 0}),
    };
    TestFuzz(samples, 0x7CA2, 200, [&](const uint8_t* data, size_t bytes) {
        // Takes whole 16-byte records and ignores a shorter rest. The cart isn't rebuilt between
        // cases, so lock, disabled state and stacks carry over from one to the next.
        for (size_t at = 0; at + 16 <= bytes; at += 16) {
            uint32_t record[4];
            std::memcpy(record, data + at, sizeof(record));
            uint32_t item = known[record[1] % (sizeof(known) / sizeof(known[0]))];
            // The slot is reduced to 0 to 6 because the drop and press helpers need an existing
            // frame. Offers use the same word unreduced, so any quantity can occur.
            uint32_t slot = record[2] % GM_TRADE_CART_SLOTS;
            switch (record[0] % 10) {
            case 0:
                CartTestOffer(m_cart, item, record[2]);
                break;
            case 1:
                // Gives message 71, 72 or 73: a word of 4 leaves 1 and so empties the cart.
                CartTestSend(m_cart, GM_TRADE_CART_MSG_CLEAR_ADDED + record[2] % 3, 0);
                break;
            case 2:
                CartTestSend(m_cart, GM_TRADE_CART_MSG_SET_DISABLED, record[3] & 1);
                break;
            case 3:
                CartTestSend(m_cart, GM_TRADE_CART_MSG_SET_LOCKED, record[3] & 1);
                break;
            case 4:
                CartTestSlotRemoved(item);
                break;
            case 5:
                FrameBroadcast(0x10000104, &item, 0);
                break;
            case 6:
                // Operations 0 to 8 include the two bag drags, the cart's own drag and numbers the
                // slots don't take.
                CartTestDrop(m_cart, slot, record[3] % 9, item);
                break;
            case 7:
                CartTestMouse(m_cart, slot, FRAME_MSG_MOUSE_DOWN, record[3] & 1, 10, 10);
                break;
            case 8:
                // Without an open dialog there is no OK button to press, so the record does
                // nothing.
                if (uint32_t dialog = FrameGetChild(m_cart, GM_TRADE_CART_CHILD_QUANTITY))
                    FrameNotify(FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_OK), 6, 0, nullptr);
                break;
            default:
                FrameBroadcast(0x10000172, &item, 0);
                break;
            }
        }
        // Invalidating makes the passes work on the cart even after a case that changed nothing.
        // Layout runs first because drawing uses the slot list's rectangle.
        FrameInvalidate(m_cart);
        IFrameLayoutPass();
        IFrameContentPass(0);
    });
}
