// The buy page: prices from value and multiplier, the quantity the carried gold allows, the Buy
// button following the gold and staying off while a purchase is asked, and the server's answers.
#include "ui/game/vendor/vnbuy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnlistpage.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vnquantity.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const uint32_t BUY_VENDOR = 30;
const uint32_t BUY_SWORD = 40, BUY_ARROWS = 41, BUY_FREE_SHIELD = 42, BUY_FREE_ARROWS = 43;

// An item the merchant sells: `value` gold, stackable or not.
void AddGoods(uint32_t item, uint32_t value, bool stackable) {
    GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, 2, 0, 0, 0, 0, stackable ? VN_ITEM_DATA_STACKABLE : 0, value});
    GmItemTestReceive(ItemMsgGetTables(), {351, item, 900, 1, 0x100 + 900});
}

class VnBuyTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        InvTestCreateInventory();
        InvTestSetGold(999, 0);
        AddGoods(BUY_SWORD, 50, false);
        AddGoods(BUY_ARROWS, 5, true);
        AddGoods(BUY_FREE_SHIELD, 0, false);
        AddGoods(BUY_FREE_ARROWS, 0, true);
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // The merchant's offer at `multiplier`; answers its page.
    uint32_t Offer(float multiplier, std::vector<uint32_t> goods) {
        CharCliDialogMessage<CharCliDialogPriceList> offer = {{CHAR_TRANSACTION_BUY, BUY_VENDOR, 0, 0},
                                                              {multiplier, uint32_t(goods.size()), goods.data()}};
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
        const uint32_t pages = FrameGetChild(m_window, VN_FRAME_CHILD_PAGES);
        uint32_t page = 0;
        for (uint32_t code = 0; CtlPageGetPageFrame(pages, code); ++code)
            page = CtlPageGetPageFrame(pages, code);
        return page;
    }
    static uint32_t List(uint32_t page) { return CtlViewGetPageFrame(FrameGetChild(page, VN_LIST_PAGE_CHILD_LIST)); }
    static uint32_t Detail(uint32_t page) { return FrameGetChild(page, VN_LIST_PAGE_CHILD_DETAIL); }
    static uint32_t Quantity(uint32_t page) { return FrameGetChild(Detail(page), VN_BUY_ITEM_CHILD_QUANTITY); }
    static bool BuyEnabled(uint32_t page) { return FrameIsEnabled(FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION)); }
    // The most the quantity field takes: a value far above it comes back clamped.
    static uint32_t MaxQuantity(uint32_t page) {
        const uint32_t field = Quantity(page);
        const uintptr_t many = 1000000;
        FrameSendMessage(field, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(many), nullptr);
        uint32_t value = 0;
        FrameSendMessage(field, VN_QUANTITY_MSG_GET_VALUE, nullptr, &value);
        return value;
    }
    static void Answer(uint32_t msgId, uint32_t kind, uint32_t result) {
        uint32_t answer[2] = {kind, result};
        FrameBroadcast(msgId, answer, 0);
    }

    uint32_t m_window = 0;
};

}  // namespace

TEST(VnBuyPriceTest, AUnitIsTwiceTheValueTimesTheMultiplierToTheNearestGold) {
    const struct {
        float multiplier;
        uint32_t value;
        bool priced;
        uint32_t price;
    } cases[] = {
        {1.5f, 7, true, 21},       {0.5f, 3, true, 3},         {1.0f, 0, true, 0},
        {0.25f, 3, true, 2},       {-1.0f, 3, false, UINT32_MAX}, {NAN, 3, false, UINT32_MAX},
        {1e9f, 10, false, UINT32_MAX}, {1.0f, 0xFFFFFFFF, false, UINT32_MAX},
    };
    for (const auto& c : cases) {
        uint32_t price = 7;
        EXPECT_EQ(VnBuyUnitPrice(c.value, c.multiplier, &price), c.priced) << c.multiplier << " " << c.value;
        EXPECT_EQ(price, c.price) << c.multiplier << " " << c.value;
    }
}

// The goods are listed in the offer's order; an item named twice, or item 0, once or not at all.
TEST_F(VnBuyTest, TheGoodsAreListedOnceEachInOfferOrder) {
    const uint32_t page = Offer(1.0f, {BUY_ARROWS, 0, BUY_SWORD, BUY_ARROWS, 99});
    std::vector<uint32_t> codes;
    uint32_t frame = 0, code = 0;
    CtlFrameListGetItemRelative(List(page), CTL_FRAMELIST_FIRST, 0, &frame, &code);
    for (; frame; CtlFrameListGetItemRelative(List(page), CTL_FRAMELIST_NEXT, code, &frame, &code))
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{BUY_ARROWS, BUY_SWORD, 99}));
    // The first is chosen as the page opens.
    uint32_t shown = 0;
    FrameSendMessage(Detail(page), VN_ITEM_MSG_GET_ITEM, nullptr, &shown);
    EXPECT_EQ(shown, BUY_ARROWS);
    EXPECT_TRUE(FrameIsShown(Detail(page)));
    EXPECT_TRUE(BuyEnabled(page));
    // An item the server never described is listed blank and cannot be bought.
    CtlFrameListSelect(List(page), 99);
    EXPECT_FALSE(BuyEnabled(page));
}

// The carried gold and the stack cap bound the quantity; the field shows only above one.
TEST_F(VnBuyTest, TheQuantityIsWhatTheGoldAllowsWithinTheCap) {
    const struct {
        const char* name;
        uint32_t gold;
        float multiplier;
        uint32_t item;
        uint32_t maximum;
        bool buyable;
    } cases[] = {
        {"999 gold at 100 a piece", 999, 1.0f, BUY_SWORD, 9, true},
        {"50 gold at 100 a piece", 50, 1.0f, BUY_SWORD, 1, false},
        {"a stack at 10 a piece", 100000, 1.0f, BUY_ARROWS, 250, true},
        {"free and single", 0, 1.0f, BUY_FREE_SHIELD, 10, true},
        {"free and stackable", 0, 1.0f, BUY_FREE_ARROWS, 250, true},
        {"an undefined price", 999, NAN, BUY_SWORD, 1, false},
    };
    for (const auto& c : cases) {
        InvTestSetGold(c.gold, 0);
        const uint32_t page = Offer(c.multiplier, {c.item});
        CtlFrameListSelect(List(page), c.item);
        ASSERT_TRUE(FrameIsShown(Detail(page))) << c.name;
        EXPECT_EQ(BuyEnabled(page), c.buyable) << c.name;
        EXPECT_EQ(FrameIsShown(Quantity(page)), c.maximum > 1) << c.name;
        EXPECT_EQ(MaxQuantity(page), c.maximum) << c.name;
    }
}

// Gold that changes while an item is shown moves its maximum and the Buy button at once; a
// quantity above what the gold pays turns the button off.
TEST_F(VnBuyTest, TheButtonFollowsTheGoldAndTheQuantity) {
    const uint32_t page = Offer(1.0f, {BUY_SWORD, BUY_ARROWS});
    CtlFrameListSelect(List(page), BUY_SWORD);
    ASSERT_TRUE(BuyEnabled(page));
    InvTestSetGold(99, 0);
    EXPECT_FALSE(BuyEnabled(page));
    InvTestSetGold(450, 0);
    EXPECT_TRUE(BuyEnabled(page));
    EXPECT_EQ(MaxQuantity(page), 4u);
    FrameNotify(Quantity(page), VN_QUANTITY_NOTIFY_CHANGED, 4, nullptr);
    InvTestSetGold(350, 0);
    EXPECT_EQ(MaxQuantity(page), 3u);
    // Cleared: no item, no purchase.
    CtlFrameListClearSelection(List(page));
    EXPECT_FALSE(FrameIsShown(Detail(page)));
    EXPECT_FALSE(BuyEnabled(page));
}

// One purchase at a time: the button stays off from the press to the server's answer, whatever
// is pressed meanwhile; a refusal shows its text, replacing an earlier one; answers of other
// services, or with nothing asked, change nothing.
TEST_F(VnBuyTest, APurchaseKeepsTheButtonOffUntilTheServerAnswers) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Offer(1.0f, {BUY_SWORD});
    CtlFrameListSelect(List(page), BUY_SWORD);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 3);
    EXPECT_FALSE(FrameGetChild(page, VN_LIST_PAGE_CHILD_ERROR)) << "nothing was asked";
    const uint32_t buy = FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION);
    FrameSendMessage(buy, CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_FALSE(BuyEnabled(page));
    // The row's double click presses the button, which is off.
    FrameNotify(CtlFrameListGetItemFrameId(List(page), BUY_SWORD), VN_ITEM_NOTIFY_DOUBLE_CLICKED, 0, nullptr);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_SELL, 3);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_CRAFT, 0);
    EXPECT_FALSE(BuyEnabled(page));
    EXPECT_FALSE(FrameGetChild(page, VN_LIST_PAGE_CHILD_ERROR));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 3);
    const uint32_t dialog = FrameGetChild(page, VN_LIST_PAGE_CHILD_ERROR);
    ASSERT_TRUE(dialog);
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncode(1083)));
    EXPECT_TRUE(BuyEnabled(page));
    FrameSendMessage(buy, CTLBTN_MSG_PRESS, nullptr, nullptr);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 2);
    EXPECT_NE(FrameGetChild(page, VN_LIST_PAGE_CHILD_ERROR), dialog);
    FrameSendMessage(buy, CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_FALSE(BuyEnabled(page));
    EXPECT_TRUE(VnTestDoneSounds().empty()) << "refusals and other services' answers";
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_BUY, 0);
    EXPECT_TRUE(BuyEnabled(page));
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144759});
    EXPECT_EQ(VnTestRequests(), std::vector<std::string>(3, "1 100 [] 0 [40:1]"));
}

// The request pays the quantity chosen at the unit price: the sword's 50 at 1.5 is 150 a piece.
TEST_F(VnBuyTest, TheRequestPaysTheChosenQuantity) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Offer(1.5f, {BUY_ARROWS, BUY_SWORD});
    CtlFrameListSelect(List(page), BUY_SWORD);
    FrameSendMessage(Quantity(page), VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(6)), nullptr);
    FrameSendMessage(FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_BUY, 0);
    CtlFrameListSelect(List(page), BUY_ARROWS);
    FrameSendMessage(Quantity(page), VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(66)), nullptr);
    FrameSendMessage(FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"1 900 [] 0 [40:6]", "1 990 [] 0 [41:66]"}));
}

// Two buy pages of one window: an answer reaches only the page whose purchase is outstanding.
TEST_F(VnBuyTest, AnAnswerReachesOnlyThePageThatAsked) {
    const uint32_t first = Offer(1.0f, {BUY_SWORD});
    const uint32_t second = Offer(1.0f, {BUY_SWORD});
    CtlFrameListSelect(List(first), BUY_SWORD);
    CtlFrameListSelect(List(second), BUY_SWORD);
    FrameSendMessage(FrameGetChild(second, VN_LIST_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 5);
    EXPECT_FALSE(FrameGetChild(first, VN_LIST_PAGE_CHILD_ERROR));
    EXPECT_TRUE(FrameGetChild(second, VN_LIST_PAGE_CHILD_ERROR));
}

// Exit closes the whole window.
TEST_F(VnBuyTest, ExitClosesTheWindow) {
    const uint32_t page = Offer(1.0f, {BUY_SWORD});
    FrameNotify(FrameGetChild(page, VN_LIST_PAGE_CHILD_EXIT), CTLBTN_NOTIFY_CLICK, 0, nullptr);
    EXPECT_FALSE(FrameIsValid(m_window));
}

namespace {

// Six swords bought at 1.5 times their value.
class VnBuyWire : public VnWireWorld<VnBuyTest> {
public:
    void Act() override {
        const uint32_t page = Offer(1.5f, {BUY_ARROWS, BUY_SWORD});
        CtlFrameListSelect(List(page), BUY_SWORD);
        FrameSendMessage(Quantity(page), VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(6)), nullptr);
        FrameSendMessage(FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }
};

}  // namespace

// The purchase pays 900 gold, 150 a sword, and receives six of them.
TEST(VnBuyWireTest, ThePurchaseReachesTheServer) {
    VnWireExpect<VnBuyWire>(72, 75, "75 [1, 900, [], [], 0, [" + std::to_string(BUY_SWORD) + "], [6]]|");
}
