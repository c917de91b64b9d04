// The trader's buy page: the stock and its prices, the quote cycle from the request to the
// server's answer, stale quotes, the carried gold against the quoted price, every withdrawal of a
// held or asked quote, and the profession filter.
#include "ui/game/vendor/vntradebuy.h"

#include <gtest/gtest.h>

#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/vendor/vntrade_test.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const uint32_t STOCK_SALT = 60, STOCK_WOOL = 61, STOCK_IRON = 62;
const uint32_t UNIT = 10;

class VnTradeBuyTest : public VnTradeTest {
protected:
    void SetUp() override {
        VnTradeTest::SetUp();
        for (uint32_t item : {STOCK_SALT, STOCK_WOOL, STOCK_IRON})
            AddItem(item, 11, 1, VN_ITEM_DATA_STACKABLE, 0);
    }
    uint32_t OpenStock(uint32_t variant = 0, uint32_t unit = UNIT) {
        const uint32_t page = Offer(CHAR_TRANSACTION_TRADE_BUY, 0, {variant, unit});
        Prices(CHAR_TRANSACTION_TRADE_BUY, {STOCK_SALT, STOCK_WOOL, STOCK_IRON}, {0, 20, 0});
        return page;
    }
    static uint32_t List(uint32_t page) { return CtlViewGetPageFrame(FrameGetChild(page, VN_TRADE_BUY_CHILD_LIST)); }
    static std::string Row(uint32_t page, uint32_t item) {
        return RowShows(CtlFrameListGetItemFrameId(List(page), item));
    }
    static std::string Detail(uint32_t page) {
        return Shown(page, VN_TRADE_BUY_CHILD_DETAIL) ? RowShows(FrameGetChild(page, VN_TRADE_BUY_CHILD_DETAIL))
                                                      : "hidden";
    }
    // The quote cycle's controls: the request button, the help beside it and Buy.
    static std::string Controls(uint32_t page) {
        std::string controls;
        controls += Shown(page, VN_TRADE_BUY_CHILD_REQUEST) ? (Enabled(page, VN_TRADE_BUY_CHILD_REQUEST) ? "R" : "r")
                                                            : "-";
        controls += Shown(page, VN_TRADE_BUY_CHILD_HELP_QUOTE) ? "H" : "-";
        controls += Enabled(page, VN_TRADE_BUY_CHILD_BUY) ? "B" : "b";
        return controls;
    }
};

}  // namespace

// The stock arrives with what the server knows of its prices; the first row is chosen at once
// and may be asked about without a click.
TEST_F(VnTradeBuyTest, AStockListIsShownWithItsKnownPricesAndTheFirstRowChosen) {
    const uint32_t page = Offer(CHAR_TRANSACTION_TRADE_BUY, 0, {0, UNIT});
    EXPECT_EQ(Controls(page), "rHb") << "nothing listed, nothing to ask";
    Prices(CHAR_TRANSACTION_TRADE_SELL, {STOCK_SALT}, {5});
    EXPECT_TRUE(CtlFrameListIsEmpty(List(page))) << "the sell page's prices";
    Prices(CHAR_TRANSACTION_TRADE_BUY, {STOCK_SALT, 0, STOCK_WOOL, STOCK_SALT, STOCK_IRON}, {0, 1, 20, 3, 4000000000u});
    EXPECT_EQ(Row(page, STOCK_SALT), "60 at ?");
    EXPECT_EQ(Row(page, STOCK_WOOL), "61 at 20");
    EXPECT_EQ(Row(page, STOCK_IRON), "62 at 4000000000");
    EXPECT_EQ(CtlFrameListGetSelection(List(page)).code, STOCK_SALT);
    EXPECT_EQ(Controls(page), "RHb");
    EXPECT_EQ(Detail(page), "hidden");
    // Each row names the trade unit.
    uint32_t shown = 0;
    FrameSendMessage(CtlFrameListGetItemFrameId(List(page), STOCK_WOOL), VN_ITEM_MSG_GET_ITEM_INFO, nullptr, &shown);
    EXPECT_EQ(shown, STOCK_WOOL);
    // A new list replaces the old one.
    Prices(CHAR_TRANSACTION_TRADE_BUY, {STOCK_IRON}, {7});
    EXPECT_EQ(Row(page, STOCK_SALT), "none");
    EXPECT_EQ(Row(page, STOCK_IRON), "62 at 7");
}

// Request, quote, purchase, completion: one request each, the quote in the detail row, the row
// keeping the price paid.
TEST_F(VnTradeBuyTest, AQuoteIsAskedShownBoughtAndCompleted) {
    CVnTestRequestRecorder recorder;
    const uint32_t page = OpenStock();
    CtlFrameListSelect(List(page), STOCK_WOOL);
    Press(page, VN_TRADE_BUY_CHILD_REQUEST);
    EXPECT_EQ(Controls(page), "rHb");
    Press(page, VN_TRADE_BUY_CHILD_REQUEST);
    Press(page, VN_TRADE_BUY_CHILD_BUY);
    // A quote of another item, or a second one after the first, is stale.
    Quote(STOCK_SALT, 1);
    EXPECT_EQ(Detail(page), "hidden");
    Quote(STOCK_WOOL, 350);
    EXPECT_EQ(Detail(page), "61 at 350");
    EXPECT_EQ(Controls(page), "--B");
    Quote(STOCK_WOOL, 1);
    EXPECT_EQ(Detail(page), "61 at 350");
    Press(page, VN_TRADE_BUY_CHILD_BUY);
    EXPECT_EQ(Controls(page), "--b");
    Press(page, VN_TRADE_BUY_CHILD_BUY);
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_TRADE_SELL, 0);
    EXPECT_EQ(Controls(page), "--b") << "the sell page's answer";
    EXPECT_TRUE(VnTestDoneSounds().empty()) << "the sell page's answer";
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_TRADE_BUY, 0);
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144759});
    EXPECT_EQ(Row(page, STOCK_WOOL), "61 at 350");
    EXPECT_EQ(Detail(page), "hidden");
    EXPECT_EQ(Controls(page), "RHb");
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"quote 12 0 [] 0 [61]", "12 350 [] 0 [61]"}));
    // An answer with nothing outstanding changes nothing.
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_TRADE_BUY, 3);
    EXPECT_FALSE(FrameGetChild(page, VN_TRADE_BUY_CHILD_ERROR));
}

// Buy is on only while the carried gold covers the quoted price; gold arriving later turns it
// on without a new quote.
TEST_F(VnTradeBuyTest, BuyingNeedsTheGoldTheQuoteAsks) {
    const struct {
        uint32_t gold;
        uint32_t price;
        bool buyable;
    } cases[] = {
        {1000, 999, true}, {1000, 1000, true}, {1000, 1001, false}, {0, 0, true}, {0, 1, false},
        {1000, UINT32_MAX, false},
    };
    for (const auto& c : cases) {
        InvTestSetGold(c.gold, 0);
        const uint32_t page = OpenStock();
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        Quote(STOCK_SALT, c.price);
        EXPECT_EQ(Enabled(page, VN_TRADE_BUY_CHILD_BUY), c.buyable) << c.gold << " for " << c.price;
        EXPECT_EQ(Detail(page), "60 at " + std::to_string(c.price));
    }
    const uint32_t page = OpenStock();
    InvTestSetGold(100, 0);
    Press(page, VN_TRADE_BUY_CHILD_REQUEST);
    Quote(STOCK_SALT, 150);
    EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BUY));
    InvTestSetGold(150, 0);
    EXPECT_TRUE(Enabled(page, VN_TRADE_BUY_CHILD_BUY));
    InvTestSetGold(149, 0);
    EXPECT_FALSE(Enabled(page, VN_TRADE_BUY_CHILD_BUY));
}

// Every way back from a held or asked quote withdraws it once; leaving a purchase does not.
TEST_F(VnTradeBuyTest, EveryWayBackFromAQuoteWithdrawsIt) {
    const struct {
        const char* name;
        bool quoted;  // the quote arrived
        bool bought;
        void (*leave)(uint32_t page);
        bool withdrawn;
    } cases[] = {
        {"another row chosen, asked", false, false, [](uint32_t page) { CtlFrameListSelect(List(page), STOCK_IRON); }, true},
        {"another row chosen, held", true, false, [](uint32_t page) { CtlFrameListSelect(List(page), STOCK_IRON); }, true},
        {"selection cleared", true, false, [](uint32_t page) { CtlFrameListClearSelection(List(page)); }, true},
        {"a tab switch, asked", false, false, [](uint32_t page) { FrameSendMessage(page, VN_PAGE_MSG_TAB_SWITCHED, nullptr, nullptr); }, true},
        {"a tab switch, held", true, false, [](uint32_t page) { FrameSendMessage(page, VN_PAGE_MSG_TAB_SWITCHED, nullptr, nullptr); }, true},
        {"a new stock list", true, false, [](uint32_t) { Prices(CHAR_TRANSACTION_TRADE_BUY, {STOCK_IRON}, {1}); }, true},
        {"a refused quote", false, false, [](uint32_t) { Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_TRADE_BUY, 2); }, true},
        {"the page closed, held", true, false, [](uint32_t page) { FrameDestroy(page); }, true},
        {"the page closed, asked", false, false, [](uint32_t page) { FrameDestroy(page); }, true},
        {"a refused purchase", true, true, [](uint32_t) { Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_TRADE_BUY, 2); }, false},
        {"a completed purchase", true, true, [](uint32_t) { Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_TRADE_BUY, 0); }, false},
        {"the page closed, buying", true, true, [](uint32_t page) { FrameDestroy(page); }, false},
    };
    for (const auto& c : cases) {
        const uint32_t page = OpenStock();
        CVnTestRequestRecorder recorder;
        CtlFrameListSelect(List(page), STOCK_WOOL);
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        if (c.quoted)
            Quote(STOCK_WOOL, 20);
        if (c.bought)
            Press(page, VN_TRADE_BUY_CHILD_BUY);
        const size_t before = VnTestRequests().size();
        c.leave(page);
        const std::vector<std::string> after(VnTestRequests().begin() + before, VnTestRequests().end());
        EXPECT_EQ(after, c.withdrawn ? std::vector<std::string>{"withdraw 12"} : std::vector<std::string>{}) << c.name;
        if (!FrameIsValid(page))
            continue;
        EXPECT_EQ(Detail(page), "hidden") << c.name;
        EXPECT_EQ(Controls(page).substr(1), "Hb") << c.name;
    }
}

// A refusal shows its text and resets; result 10 to a quote request means the trader has the item
// no more, and its row goes. The same result to a purchase shows its text and keeps the row.
TEST_F(VnTradeBuyTest, ARefusalShowsItsTextAndAGoneItemLeavesTheList) {
    const struct {
        bool buying;
        uint32_t result;
        bool rowStays;
    } cases[] = {{false, VN_TRADE_RESULT_ITEM_GONE, false}, {false, 3, true}, {true, VN_TRADE_RESULT_ITEM_GONE, true}};
    for (const auto& c : cases) {
        const uint32_t page = OpenStock();
        CtlFrameListSelect(List(page), STOCK_WOOL);
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        if (c.buying) {
            Quote(STOCK_WOOL, 20);
            Press(page, VN_TRADE_BUY_CHILD_BUY);
        }
        Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_TRADE_BUY, c.result);
        EXPECT_TRUE(FrameGetChild(page, VN_TRADE_BUY_CHILD_ERROR)) << c.result << " " << c.buying;
        EXPECT_EQ(Row(page, STOCK_WOOL) != "none", c.rowStays) << c.result << " " << c.buying;
        EXPECT_EQ(Detail(page), "hidden");
        // The selection moved on to a row that may be asked about.
        EXPECT_EQ(Controls(page), "RHb") << c.result << " " << c.buying;
    }
}

// A trader of the profession variant shows the items of the character's primary profession; a
// hidden first row passes the selection on. Other traders show their whole stock.
TEST_F(VnTradeBuyTest, AProfessionTraderShowsThePrimaryProfessionsItems) {
    CharCliProfessionSet(CharCliAgentGetControlled(), 3, 0);
    GmItemTestReceive(ItemMsgGetTables(), {345, STOCK_SALT, 4});
    GmItemTestReceive(ItemMsgGetTables(), {345, STOCK_WOOL, 3});
    GmItemTestReceive(ItemMsgGetTables(), {345, STOCK_IRON, 3});
    const uint32_t page = OpenStock(VN_TRADE_BUY_VARIANT_PROFESSIONS);
    EXPECT_FALSE(CtlFrameListIsItemShown(List(page), STOCK_SALT));
    EXPECT_TRUE(CtlFrameListIsItemShown(List(page), STOCK_WOOL));
    EXPECT_TRUE(CtlFrameListIsItemShown(List(page), STOCK_IRON));
    EXPECT_EQ(CtlFrameListGetSelection(List(page)).code, STOCK_WOOL);
    EXPECT_EQ(Controls(page), "RHb");
    const uint32_t other = Offer(CHAR_TRANSACTION_TRADE_BUY, 0, {0, UNIT});
    Prices(CHAR_TRANSACTION_TRADE_BUY, {STOCK_SALT, STOCK_WOOL}, {0, 0});
    EXPECT_TRUE(CtlFrameListIsItemShown(List(other), STOCK_SALT));
    EXPECT_EQ(CtlFrameListGetSelection(List(other)).code, STOCK_SALT);
}

// A profession filter shows the items of the profession; for none, those of no profession.
TEST(VnTradeBuyFilterTest, AProfessionShowsItsOwnItems) {
    const struct {
        uint32_t profession, itemProfession;
        bool shown;
    } cases[] = {
        {3, 3, true}, {3, 4, false}, {3, 0, false}, {3, 11, false}, {0, 0, true}, {0, 11, true}, {0, 1, false},
        {10, 10, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VnTradeBuyShowsProfession(c.profession, c.itemProfession), c.shown)
            << c.profession << " " << c.itemProfession;
}

// Exit closes the whole window.
TEST_F(VnTradeBuyTest, ExitClosesTheWindow) {
    const uint32_t page = OpenStock();
    Press(page, VN_TRADE_BUY_CHILD_EXIT);
    EXPECT_FALSE(FrameIsValid(m_window));
}

namespace {

// A quote asked, then every way back from it: another row chosen while asked; the quote held and
// the selection cleared; asked and the tab left; held and the page closed.
class VnTradeBuyWire : public VnWireWorld<VnTradeBuyTest> {
public:
    void Act() override {
        const uint32_t page = OpenStock();
        CtlFrameListSelect(List(page), STOCK_WOOL);
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        CtlFrameListSelect(List(page), STOCK_IRON);
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        Quote(STOCK_IRON, 30);
        CtlFrameListClearSelection(List(page));
        CtlFrameListSelect(List(page), STOCK_SALT);
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        FrameSendMessage(page, VN_PAGE_MSG_TAB_SWITCHED, nullptr, nullptr);
        Press(page, VN_TRADE_BUY_CHILD_REQUEST);
        Quote(STOCK_SALT, 5);
        FrameDestroy(page);
    }
};

}  // namespace

// Each quote asked is withdrawn as the player leaves it, asked or held alike.
TEST(VnTradeBuyWireTest, EveryWayBackFromAQuoteWithdrawsIt) {
    const auto ask = [](uint32_t item) { return "74 [12, 0, 0, [], 0, [" + std::to_string(item) + "]]|"; };
    const std::string withdraw = "73 [12]|";
    VnWireExpect<VnTradeBuyWire>(73, 74,
                                 ask(STOCK_WOOL) + withdraw + ask(STOCK_IRON) + withdraw + ask(STOCK_SALT) + withdraw +
                                     ask(STOCK_SALT) + withdraw);
}
