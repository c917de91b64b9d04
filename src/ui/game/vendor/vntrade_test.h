// For the tests of the trader's pages: the trader's goods, its prices and quotes as the server
// sends them, and what the pages show of a quote.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vninventory_test.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vntradeitem.h"
#include "ui/game/vendor/vntradepage.h"

class VnTradeTest : public VnInventoryTest {
protected:
    using VnInventoryTest::Press;
    // The server's prices for `items` (price i for item i) to the pages of `kind`.
    static void Prices(uint32_t kind, std::vector<uint32_t> items, std::vector<uint32_t> prices) {
        prices.resize(items.size());
        VnTradePrices list = {kind, uint32_t(items.size()), items.data(), prices.data()};
        FrameBroadcast(UI_MSG_VENDOR_TRADE_LIST, &list, 0);
    }
    static void Quote(uint32_t item, uint32_t price) {
        VnTradeQuote quote = {item, price};
        FrameBroadcast(UI_MSG_VENDOR_TRADE_QUOTE, &quote, 0);
    }
    static void Press(uint32_t page, uint32_t child) { CtlBtnPress(FrameGetChild(page, child)); }
    static bool Enabled(uint32_t page, uint32_t child) { return FrameIsEnabled(FrameGetChild(page, child)); }
    static bool Shown(uint32_t page, uint32_t child) { return FrameIsShown(FrameGetChild(page, child)); }
    // The amount a gold display shows, from its platinum and gold numbers.
    static uint32_t GoldAmount(uint32_t display) {
        uint32_t amount = 0;
        for (uint32_t code : {GM_GOLD_CHILD_PLATINUM_TEXT, GM_GOLD_CHILD_GOLD_TEXT}) {
            TArray<wchar_t> text;
            CtlTextGetDecodedText(FrameGetChild(display, code), &text);
            amount = amount * 1000 + uint32_t(text.Count() ? std::wcstoul(text.Ptr(), nullptr, 10) : 0);
        }
        return amount;
    }
    // The item and price a row shows; the price is "?" while the row shows it as unknown.
    static std::string RowShows(uint32_t row) {
        if (!row)
            return "none";
        uint32_t item = 0;
        FrameSendMessage(row, VN_ITEM_MSG_GET_ITEM, nullptr, &item);
        const uint32_t gold = GoldAmount(FrameGetChild(row, VN_TRADE_ITEM_CHILD_GOLD));
        const uint32_t unknown = FrameGetChild(row, VN_TRADE_ITEM_CHILD_GOLD_UNKNOWN);
        const bool priced = FrameIsShown(FrameGetChild(row, VN_TRADE_ITEM_CHILD_GOLD));
        if (unknown && FrameIsShown(unknown) == priced)
            return std::to_string(item) + " shows both or neither";
        return std::to_string(item) + " at " + (priced ? std::to_string(gold) : "?");
    }
};
