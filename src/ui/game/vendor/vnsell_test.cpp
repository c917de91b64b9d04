// The sell page: what the merchant pays, the quantity sold, the question before items the player
// may miss, one sale at a time and the server's answers.
#include "ui/game/vendor/vnsell.h"

#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctltextmlctl.h"
#include "ui/game/vendor/vninventory_test.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vnquantity.h"

namespace {


class VnSellTest : public VnInventoryTest {
protected:
    static uint32_t Quantity(uint32_t page) { return FrameGetChild(Detail(page), VN_SELL_ITEM_CHILD_QUANTITY); }
    static uint32_t Confirmation(uint32_t page) { return FrameGetChild(page, VN_SELL_CHILD_CONFIRM); }
    static void SellSelected(uint32_t page) { FrameSendMessage(Action(page), CTLBTN_MSG_PRESS, nullptr, nullptr); }
};

}  // namespace

TEST(VnSellPriceTest, TheValueAsASinglePrecisionNumberTimesTheQuantity) {
    const struct {
        uint32_t value, quantity;
        bool fits;
        uint32_t price;
    } cases[] = {
        {7, 3, true, 21},
        {0, 250, true, 0},
        {16777217, 1, true, 16777216},  // single precision rounds to even
        {100000000, 42, true, 4200000000u},
        {0xFFFFFFFF, 1, false, UINT32_MAX},  // rounds up to 2^32
        {0x10000000, 16, false, UINT32_MAX},
    };
    for (const auto& c : cases) {
        uint32_t price = 7;
        EXPECT_EQ(VnSellPrice(c.value, c.quantity, &price), c.fits) << c.value << " x " << c.quantity;
        EXPECT_EQ(price, c.price) << c.value << " x " << c.quantity;
    }
}

// The detail row offers the whole stack, a stack of one without a quantity field; the sale
// names the quantity chosen and asks its value; worthless items cannot be sold.
TEST_F(VnSellTest, ASaleOffersTheChosenQuantityForItsValue) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    ASSERT_EQ(Selected(page), VN_INV_ARROWS);
    EXPECT_TRUE(FrameIsShown(Quantity(page)));
    uint32_t value = 0;
    FrameSendMessage(Quantity(page), VN_QUANTITY_MSG_GET_VALUE, nullptr, &value);
    EXPECT_EQ(value, 30u);
    FrameSendMessage(Quantity(page), VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(7)), nullptr);
    SellSelected(page);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_SELL, 0);
    Press(page, VN_INV_GROUP_BACKPACK, VN_INV_GEM);
    EXPECT_FALSE(FrameIsShown(Quantity(page)));
    SellSelected(page);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_SELL, 0);
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>(2, 144761));
    Press(page, VN_INV_GROUP_BACKPACK, VN_INV_JUNK);
    EXPECT_EQ(Selected(page), VN_INV_JUNK);
    EXPECT_FALSE(FrameIsEnabled(Action(page)));
    SellSelected(page);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"11 0 [91:7] 14 []", "11 0 [92:1] 100 []"}));
}

// A request names at most 250 of a stack, whatever the server's stack holds.
TEST_F(VnSellTest, ASaleNamesAtMostWhatARequestCarries) {
    CVnTestRequestRecorder recorder;
    AddItem(120, 5, 300, 0x80000, 1);
    InvTestPlace(120, VN_INV_BACKPACK, 6);
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    Press(page, VN_INV_GROUP_BACKPACK, 120);
    FrameSendMessage(Quantity(page), VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(300)), nullptr);
    SellSelected(page);
    EXPECT_EQ(VnTestRequests(), std::vector<std::string>(1, "11 0 [120:250] 250 []"));
}

// One sale at a time: the button is off from the press to the answer, a double click too; a
// refusal shows its text; answers of other services, or with nothing asked, change nothing.
TEST_F(VnSellTest, ASaleKeepsTheButtonOffUntilTheServerAnswers) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_SELL, 3);
    EXPECT_FALSE(FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_ERROR)) << "nothing was asked";
    Press(page, VN_INV_GROUP_BACKPACK, VN_INV_GEM);
    Press(page, VN_INV_GROUP_BACKPACK, VN_INV_GEM, VN_ITEM_NOTIFY_DOUBLE_CLICKED);
    EXPECT_FALSE(FrameIsEnabled(Action(page)));
    Press(page, VN_INV_GROUP_BACKPACK, VN_INV_GEM, VN_ITEM_NOTIFY_DOUBLE_CLICKED);
    SellSelected(page);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 3);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_CUSTOMIZE, 0);
    EXPECT_FALSE(FrameIsEnabled(Action(page)));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_SELL, 3);
    const uint32_t dialog = FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_ERROR);
    ASSERT_TRUE(dialog);
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncode(1083)));
    EXPECT_EQ(Selected(page), VN_INV_GEM);
    EXPECT_TRUE(FrameIsEnabled(Action(page)));
    EXPECT_EQ(VnTestRequests(), std::vector<std::string>(1, "11 0 [92:1] 100 []"));
}

// Worn items, items of a weapon set, customised items and items flagged so are sold only once
// the player says yes; no leaves everything as it was; choosing another item takes the question
// away.
TEST_F(VnSellTest, ItemsThePlayerMayMissAreSoldOnlyAfterAYes) {
    CVnTestRequestRecorder recorder;
    const struct {
        const char* name;
        uint32_t flags;
        bool worn, customised, asks;
    } cases[] = {
        {"plain", 0, false, false, false},
        {"worn", 0, true, false, true},
        {"customised", 0, false, true, true},
        {"flag 0x10", 0x10, false, false, true},
        {"flag 0x20000", 0x20000, false, false, true},
    };
    uint32_t item = 200;
    for (const auto& c : cases) {
        ++item;
        AddItem(item, 2, 1, c.flags, 40);
        InvTestPlace(item, c.worn ? VN_INV_EQUIPMENT : VN_INV_BACKPACK, c.worn ? 1 : 5);
        if (c.customised)
            Customize(item);
        EXPECT_EQ(VnSellNeedsConfirmation(item), c.asks) << c.name;
        const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
        if (c.worn)
            CtlBtnPress(BagButton(page, VN_BAG_SELECT_GROUP_EQUIPPED));
        Press(page, c.worn ? 0 : VN_INV_GROUP_BACKPACK, item);
        ASSERT_EQ(Selected(page), item) << c.name;
        VnTestRequests().clear();
        SellSelected(page);
        ASSERT_EQ(Confirmation(page) != 0, c.asks) << c.name;
        if (!c.asks) {
            EXPECT_EQ(VnTestRequests().size(), 1u) << c.name;
            InvTestPlace(item, VN_INV_POUCH, item - 199);
            continue;
        }
        EXPECT_TRUE(VnTestRequests().empty()) << c.name;
        FrameNotify(Confirmation(page), DLGMSG_NOTIFY_BUTTON_4, 0, nullptr);
        EXPECT_TRUE(VnTestRequests().empty()) << c.name;
        SellSelected(page);
        ASSERT_TRUE(Confirmation(page)) << c.name;
        FrameNotify(Confirmation(page), DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
        EXPECT_EQ(VnTestRequests(), std::vector<std::string>(1, "11 0 [" + std::to_string(item) + ":1] 40 []"))
            << c.name;
        Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_SELL, 0);
        SellSelected(page);
        Press(page, VN_INV_GROUP_BACKPACK, VN_INV_GEM);
        EXPECT_FALSE(Confirmation(page)) << c.name;
        InvTestPlace(item, VN_INV_POUCH, item - 199);
    }
}

// Exit closes the whole window.
TEST_F(VnSellTest, ExitClosesTheWindow) {
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    FrameNotify(FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_EXIT), CTLBTN_NOTIFY_CLICK, 0, nullptr);
    EXPECT_FALSE(FrameIsValid(m_window));
}
