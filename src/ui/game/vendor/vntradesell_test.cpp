// The trader's sell page: the items each trader takes, their prices asked for at most sixteen at
// a time, the quote cycle with a trade unit, and the page following the player's items.
#include "ui/game/vendor/vntradesell.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/controls/ctltext.h"
#include "ui/game/vendor/vntrade_test.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const uint32_t ORE = 130, SCROLL_FIRST = 200, SCROLL_BAG = 103, SCROLL_BAG_ITEM = 82;
const uint32_t VARIANT_MATERIALS = 258, VARIANT_SCROLLS = 14;
const uint32_t MODIFIER_DYE = 590, MODIFIER_UPGRADE_TARGET = 603;

class VnTradeSellTest : public VnTradeTest {
protected:
    void SetUp() override {
        VnTradeTest::SetUp();
        AddItem(ORE, 11, 25, VN_ITEM_DATA_STACKABLE, 3);
        InvTestPlace(ORE, VN_INV_BACKPACK, 5);
    }
    // An item of `type` with one modifier word (0 for none).
    static void AddGoods(uint32_t item, uint32_t type, uint32_t flags, uint32_t modifier) {
        GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, type, 0, 0, 0, 0, flags, 1});
        std::vector<uint32_t> details = {351, item, 900, 1, 0x100 + 900};
        details.resize(36, 0);
        details.push_back(modifier ? 1 : 0);
        if (modifier)
            details.push_back(modifier);
        GmItemTestReceive(ItemMsgGetTables(), details);
    }
    static void SetQuantity(uint32_t item, uint32_t quantity) {
        GmItemTestReceive(ItemMsgGetTables(), {312, item, quantity});
    }
    uint32_t Open(uint32_t unit, uint32_t variant = VARIANT_MATERIALS) {
        return Offer(CHAR_TRANSACTION_TRADE_SELL, 0, {variant, unit});
    }
    static std::string Row(uint32_t page, uint32_t item) {
        return RowShows(CtlFrameListGetItemFrameId(GroupList(page, VN_INV_GROUP_BACKPACK), item));
    }
    static std::string DetailShows(uint32_t page) {
        const uint32_t detail = FrameGetChild(page, VN_TRADE_SELL_CHILD_DETAIL);
        return FrameIsShown(detail) ? RowShows(detail) : "hidden";
    }
    // The units a row's stack holds as shown ("-" when hidden) and whether they make one unit.
    static std::string Units(uint32_t page, uint32_t item) {
        const uint32_t row = CtlFrameListGetItemFrameId(GroupList(page, VN_INV_GROUP_BACKPACK), item);
        const uint32_t text = FrameGetChild(row, VN_TRADE_ITEM_CHILD_QUANTITY);
        if (!FrameIsShown(text))
            return "-";
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        uint32_t units = 0;
        while (units < 100 && std::wstring(coded.Ptr()) != TextEncodeArgs(1044, TEXT_PARAM_NUM1, units, TEXT_PARAM_END))
            ++units;
        uint32_t color = 0;
        CtlTextGetColor(text, &color);
        return std::to_string(units) + (color == GM_GOLD_COLOR ? " enough" : color == GM_GOLD_COLOR_UNAFFORDABLE ? " short" : " uncoloured");
    }
    static bool CanRequest(uint32_t page) { return Enabled(page, VN_TRADE_SELL_CHILD_REQUEST); }
};

}  // namespace

// Each trader variant takes its own goods; a variant of none takes nothing.
TEST_F(VnTradeSellTest, EachVariantTakesItsOwnGoods) {
    const struct {
        const char* name;
        uint32_t type, flags, modifier;
        std::vector<uint32_t> takenBy;
    } cases[] = {
        {"a dye of one colour", 10, 0, MODIFIER_DYE << 20 | 9, {10}},
        {"a dye of colour 1", 10, 0, MODIFIER_DYE << 20 | 1, {}},
        {"a dye of colour 14", 10, 0, MODIFIER_DYE << 20 | 14, {}},
        {"no dye at all", 10, 0, 0, {}},
        {"an unsellable dye", 10, 0x100, MODIFIER_DYE << 20 | 9, {}},
        {"a rare material", 11, 0x20, 0, {11}},
        {"a rare unsellable material", 11, 0x120, 0, {}},
        {"a common material", 11, 0, 0, {258}},
        {"an untraded material", 11, 0x20000, 0, {}},
        {"a scroll", 14, 0x100, 0, {14}},
        {"a rune", 31, 0, 0, {31}},
        {"an upgrade for any item", 8, 0, MODIFIER_UPGRADE_TARGET << 20, {257}},
        {"a PvP upgrade", 8, 0x800000, MODIFIER_UPGRADE_TARGET << 20, {}},
        {"an upgrade for swords", 8, 0, MODIFIER_UPGRADE_TARGET << 20 | 2 << 8, {}},
        {"a component without a target", 8, 0, 0, {}},
    };
    const uint32_t variants[] = {10, 11, 14, 31, 257, 258, 0, 12, 0xFFFFFFFF};
    uint32_t item = 300;
    for (const auto& c : cases) {
        AddGoods(++item, c.type, c.flags, c.modifier);
        for (uint32_t variant : variants) {
            const bool taken = std::find(c.takenBy.begin(), c.takenBy.end(), variant) != c.takenBy.end();
            EXPECT_EQ(VnTradeSellFilter(item, variant), taken ? 0u : 1u) << c.name << " at variant " << variant;
        }
    }
    EXPECT_EQ(VnTradeSellFilter(999, 258), 1u) << "an item the server never described";
}

// The page asks the prices of the items it shows as it opens, the last first and at most
// sixteen to a request, then of every item listed later; the answers reach the rows.
TEST_F(VnTradeSellTest, PricesAreAskedAtMostSixteenToARequest) {
    AddItem(SCROLL_BAG_ITEM, 8, 1, 0, 0);
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 2, SCROLL_BAG, 48, SCROLL_BAG_ITEM);
    for (uint32_t i = 0; i < 40; ++i) {
        AddItem(SCROLL_FIRST + i, 14, 1, 0, 1);
        InvTestPlace(SCROLL_FIRST + i, SCROLL_BAG, i);
    }
    CVnTestRequestRecorder recorder;
    Open(1, VARIANT_SCROLLS);
    const auto items = [](uint32_t first, uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
            text += (i ? " " : "") + std::to_string(SCROLL_FIRST + first + i);
        return "prices 13 0 [" + text + "] 0 []";
    };
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{items(24, 16), items(8, 16), items(0, 8)}));
    VnTestRequests().clear();
    AddItem(SCROLL_FIRST + 40, 14, 1, 0, 1);
    InvTestPlace(SCROLL_FIRST + 40, SCROLL_BAG, 40);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"prices 13 0 [240] 0 []"}));
}

TEST_F(VnTradeSellTest, PricesReachTheRowsOfTheirItems) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Open(1);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"prices 13 0 [92 93 130] 0 []"}));
    EXPECT_EQ(Row(page, ORE), "130 at ?");
    Prices(CHAR_TRANSACTION_TRADE_BUY, {ORE}, {9});
    EXPECT_EQ(Row(page, ORE), "130 at ?") << "the buy page's prices";
    Prices(CHAR_TRANSACTION_TRADE_SELL, {ORE, VN_INV_SWORD, 999, VN_INV_GEM}, {9, 5, 5, 0});
    EXPECT_EQ(Row(page, ORE), "130 at 9");
    EXPECT_EQ(Row(page, VN_INV_GEM), "92 at ?");
}

// Request, quote, sale, completion for a stack that holds two units of ten.
TEST_F(VnTradeSellTest, AQuoteIsAskedShownSoldAndCompleted) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = Open(10);
    Press(page, VN_INV_GROUP_BACKPACK, ORE);
    EXPECT_TRUE(CanRequest(page));
    VnTestRequests().clear();
    Press(page, VN_TRADE_SELL_CHILD_REQUEST);
    EXPECT_FALSE(CanRequest(page));
    Press(page, VN_TRADE_SELL_CHILD_SELL);
    Quote(VN_INV_GEM, 5);
    EXPECT_EQ(DetailShows(page), "hidden");
    Quote(ORE, 40);
    EXPECT_EQ(DetailShows(page), "130 at 40");
    EXPECT_FALSE(Shown(page, VN_TRADE_SELL_CHILD_REQUEST));
    EXPECT_FALSE(Shown(page, VN_TRADE_SELL_CHILD_HELP_QUOTE));
    EXPECT_TRUE(Enabled(page, VN_TRADE_SELL_CHILD_SELL));
    Press(page, VN_TRADE_SELL_CHILD_SELL);
    EXPECT_FALSE(Enabled(page, VN_TRADE_SELL_CHILD_SELL));
    Press(page, VN_TRADE_SELL_CHILD_SELL);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_TRADE_SELL, 0);
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144759});
    EXPECT_EQ(Row(page, ORE), "130 at 40");
    EXPECT_EQ(DetailShows(page), "hidden");
    EXPECT_TRUE(Shown(page, VN_TRADE_SELL_CHILD_REQUEST));
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"quote 13 0 [130] 0 []", "13 0 [130] 40 []"}));
}

// Rows show how many units a stack holds, and whether it holds one; a unit of 0 counts as 1.
TEST_F(VnTradeSellTest, RowsShowTheUnitsAStackHolds) {
    const struct {
        uint32_t unit;
        const char* ore;  // 25 in the stack
        const char* gem;  // 1
    } cases[] = {{1, "25 enough", "-"}, {0, "25 enough", "-"}, {10, "2 enough", "0 short"}, {25, "1 enough", "0 short"},
                 {26, "0 short", "0 short"}};
    for (const auto& c : cases) {
        const uint32_t page = Open(c.unit);
        EXPECT_EQ(Units(page, ORE), c.ore) << c.unit;
        EXPECT_EQ(Units(page, VN_INV_GEM), c.gem) << c.unit;
        Press(page, VN_INV_GROUP_BACKPACK, ORE);
        EXPECT_EQ(CanRequest(page), c.unit <= 25) << c.unit;
        Press(page, VN_INV_GROUP_BACKPACK, VN_INV_GEM);
        EXPECT_EQ(CanRequest(page), c.unit <= 1) << c.unit;
    }
}

// The request follows the selected stack's quantity; a quoted stack that no longer holds a unit,
// or leaves the bags, ends the quote: withdrawn while held or asked, with no withdrawal while
// selling.
TEST_F(VnTradeSellTest, ThePageFollowsTheQuotedStack) {
    const uint32_t page = Open(10);
    Press(page, VN_INV_GROUP_BACKPACK, ORE);
    SetQuantity(ORE, 9);
    EXPECT_FALSE(CanRequest(page));
    SetQuantity(ORE, 10);
    EXPECT_TRUE(CanRequest(page));
    const struct {
        const char* name;
        bool quoted, selling;
        uint32_t quantity;  // 0: the stack leaves the bags
        bool ended, withdrawn;
    } cases[] = {
        {"asked, nine left", false, false, 9, true, true},
        {"held, nine left", true, false, 9, true, true},
        {"held, ten left", true, false, 10, false, false},
        {"held, gone", true, false, 0, true, true},
        {"selling, nine left", true, true, 9, true, false},
        {"selling, gone", true, true, 0, true, false},
    };
    for (const auto& c : cases) {
        SetQuantity(ORE, 25);
        InvTestPlace(ORE, VN_INV_BACKPACK, 5);
        Press(page, VN_INV_GROUP_BACKPACK, ORE);
        CVnTestRequestRecorder recorder;
        Press(page, VN_TRADE_SELL_CHILD_REQUEST);
        if (c.quoted)
            Quote(ORE, 40);
        if (c.selling)
            Press(page, VN_TRADE_SELL_CHILD_SELL);
        VnTestRequests().clear();
        if (c.quantity) {
            SetQuantity(ORE, c.quantity);
        } else {
            uint32_t removed[4] = {INV_TEST_INVENTORY, ORE, 0, 5};
            FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, removed, 0);
        }
        EXPECT_EQ(DetailShows(page) == "hidden", c.ended) << c.name;
        EXPECT_EQ(VnTestRequests(), c.withdrawn ? std::vector<std::string>{"withdraw 13"} : std::vector<std::string>{})
            << c.name;
        // Nothing is outstanding: the server's late answer is not the page's.
        Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_TRADE_SELL, 3);
        EXPECT_FALSE(FrameGetChild(page, VN_TRADE_SELL_CHILD_ERROR)) << c.name;
    }
}

// Exit closes the whole window.
TEST_F(VnTradeSellTest, ExitClosesTheWindow) {
    const uint32_t page = Open(1);
    Press(page, VN_TRADE_SELL_CHILD_EXIT);
    EXPECT_FALSE(FrameIsValid(m_window));
}

namespace {

// Forty scrolls in a bag of their own, shown on the scroll trader's sell page.
class VnTradeSellPricesWire : public VnWireWorld<VnTradeSellTest> {
public:
    void Act() override {
        AddItem(SCROLL_BAG_ITEM, 8, 1, 0, 0);
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 2, SCROLL_BAG, 48, SCROLL_BAG_ITEM);
        for (uint32_t i = 0; i < 40; ++i) {
            AddItem(SCROLL_FIRST + i, 14, 1, 0, 1);
            InvTestPlace(SCROLL_FIRST + i, SCROLL_BAG, i);
        }
        Open(1, VARIANT_SCROLLS);
    }
};

}  // namespace

// Forty prices go as three price-list requests of sixteen, sixteen and eight items, the last first.
TEST(VnTradeSellWireTest, FortyPricesGoAsThreeRequests) {
    const auto prices = [](uint32_t first, uint32_t count) {
        std::string items;
        for (uint32_t i = 0; i < count; ++i)
            items += (i ? ", " : "") + std::to_string(SCROLL_FIRST + first + i);
        return "74 [13, 1, 0, [" + items + "], 0, []]|";
    };
    VnWireExpect<VnTradeSellPricesWire>(73, 74, prices(24, 16) + prices(8, 16) + prices(0, 8));
}
