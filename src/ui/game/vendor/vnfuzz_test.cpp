// Seeded fuzz of what the server and the player feed the vendor window: offers of any kind,
// refusals and completions, the traders' prices and quotes, item lists naming any item,
// quantities of any size and typed text, the player's items and bags coming and going, all run
// through the window, its rows, its quantity control and the element cache, and laid out and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/char/cli/chcliui.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnbagselect.h"
#include "ui/game/vendor/vnelementcache.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/game/vendor/vninventorypage.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/game/vendor/vnplayerinventory.h"
#include "ui/game/vendor/vnquantity.h"
#include "ui/game/vendor/vntradebuy.h"
#include "ui/game/vendor/vntradepage.h"
#include "ui/game/vendor/vntradesell.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t FUZZ_BAG = 170;
const uint32_t FUZZ_MATERIAL = 50, FUZZ_SWORD = 51, FUZZ_CRAFTED = 52, FUZZ_POUCH = 53;
const uint32_t FUZZ_FORMULA = 7;
const uint32_t FUZZ_CASES = 60;
const size_t FUZZ_WORDS_MAX = 64;

// The pages are drawn with a device of their own.
class VnFuzzTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        PrefTestInitializeOnce();
        InvTestCreateInventory();
        InvTestAddItem({FUZZ_POUCH, 8, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, FUZZ_BAG, 10, FUZZ_POUCH);
        InvTestAddItem({FUZZ_MATERIAL, 11, 4, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, 3});
        InvTestAddItem({FUZZ_SWORD, 2, 1, ITEM_DATA_FLAG_CUSTOMIZABLE, ITEM_FORMULAS, 0, 0});
        InvTestPlace(FUZZ_MATERIAL, FUZZ_BAG, 0);
        InvTestPlace(FUZZ_SWORD, FUZZ_BAG, 1);
        InvTestAddItem({FUZZ_CRAFTED, 2, 1, 0, FUZZ_FORMULA, 0, 0});
        InvTestSetGold(5000, 0);
    }
    void TearDown() override {
        ItemCliReset();
        GmDollWindowTest::TearDown();
    }

    // One case: the window and its controls anew, then the words as steps, each step's kind
    // chosen by its first word.
    void Run(const uint32_t* words, size_t count) {
        const uint32_t window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
        const uint32_t quantity = FrameCreate(0, 0, 1, VnQuantityProc, nullptr, nullptr);
        const uint32_t row = FrameCreate(0, VN_ITEM_STYLE_DETAIL, 2, VnItemProc, nullptr, nullptr);
        VnElementCacheCreate();
        for (size_t at = 0; at + 3 < count; at += 4)
            Step(window, quantity, row, words + at);
        // What the steps left is laid out and drawn.
        IFrameLayoutPass();
        IFrameContentPass(0);
        TextFlushTempBuffers();
        VnElementCacheDestroy();
        for (uint32_t frame : {window, quantity, row})
            if (FrameIsValid(frame))
                FrameDestroy(frame);
    }

    // The pages that list the player's own items: a bag shown or hidden, a row pressed, the
    // player's items and bags moved by the server, now and then of another inventory.
    static void InventoryStep(uint32_t page, const uint32_t* w) {
        const uint32_t inventory = page ? FrameGetChild(page, VN_INVENTORY_PAGE_CHILD_INVENTORY) : 0;
        if (!inventory || !FrameHasClass(inventory, VnPlayerInventoryProc))
            return;
        const uint32_t groups[] = {VN_BAG_SELECT_GROUP_EQUIPPED, 0, 1, 2, 3, 4};
        const uint32_t owner = w[3] & 0x100 ? w[3] : INV_TEST_INVENTORY;
        uint32_t words[4] = {owner, w[2] & 1 ? FUZZ_SWORD : w[2], w[3] % 8, w[3] >> 8 & 15};
        switch (w[1] >> 8 & 7) {
        case 0:
            if (uint32_t button = FrameGetChild(FrameGetChild(inventory, VN_PLAYER_INVENTORY_CHILD_BAG_SELECT),
                                                groups[w[2] % 6]))
                CtlBtnPress(button);
            return;
        case 1: {
            const uint32_t list = CtlViewGetPageFrame(FrameGetChild(inventory, VN_PLAYER_INVENTORY_CHILD_LIST));
            const uint32_t group = CtlFrameListGetItemFrameId(list, 7 + w[2] % 6);
            uint32_t item = 0, code = 0;
            CtlFrameListGetItemRelative(group, CTL_FRAMELIST_FIRST, 0, &item, &code);
            if (item)
                FrameNotify(item, w[3] & 1 ? VN_ITEM_NOTIFY_DOUBLE_CLICKED : VN_ITEM_NOTIFY_PRESSED, 0, nullptr);
            return;
        }
        case 2: FrameBroadcast(UI_MSG_ITEM_SLOT_ADDED, words, 0); return;
        case 3: FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, words, 0); return;
        case 4: FrameBroadcast(w[3] & 1 ? UI_MSG_ITEM_EQUIP_SLOT_ADDED : UI_MSG_ITEM_EQUIP_SLOT_REMOVED, words, 0); return;
        case 5: FrameBroadcast(w[3] & 1 ? UI_MSG_ITEM_BAG_ADDED : UI_MSG_ITEM_BAG_REMOVED, words, 0); return;
        case 6: InvTestPlace(w[2] & 1 ? FUZZ_SWORD : FUZZ_MATERIAL, FUZZ_BAG, w[3] % 12); return;
        default: {
            // A customisation text, as the customize service gives one.
            std::vector<uint32_t> tag = {313, w[2] & 1 ? FUZZ_SWORD : FUZZ_MATERIAL, w[3] | 1};
            tag.resize(2 + 16 + 1);
            GmItemTestReceive(ItemMsgGetTables(), tag);
            return;
        }
        }
    }

    // The traders' pages: an offer of any variant and unit, the server's prices and quotes for
    // any item, the request, Buy and Sell pressed, and the server's answers.
    static void TradeStep(uint32_t window, uint32_t pages, const uint32_t* w) {
        const uint32_t kind = w[1] & 1 ? CHAR_TRANSACTION_TRADE_SELL : CHAR_TRANSACTION_TRADE_BUY;
        switch (w[1] >> 1 & 3) {
        case 0: {
            uint32_t items[5] = {FUZZ_MATERIAL, FUZZ_SWORD, w[2], FUZZ_CRAFTED, w[3]};
            uint32_t prices[5] = {w[3], w[2], 0, UINT32_MAX, 1};
            VnTradePrices list = {kind, w[2] % 6, items, prices};
            FrameBroadcast(UI_MSG_VENDOR_TRADE_LIST, &list, 0);
            return;
        }
        case 1: {
            VnTradeQuote quote = {w[2] & 1 ? FUZZ_MATERIAL : w[2] & 2 ? FUZZ_SWORD : w[2], w[3]};
            FrameBroadcast(UI_MSG_VENDOR_TRADE_QUOTE, &quote, 0);
            return;
        }
        case 2: {
            // The buy page's Buy and request, the sell page's request and Sell; never Exit.
            const uint32_t buttons[] = {VN_TRADE_BUY_CHILD_BUY, VN_TRADE_SELL_CHILD_SELL, VN_TRADE_SELL_CHILD_REQUEST,
                                        VN_TRADE_BUY_CHILD_REQUEST};
            const uint32_t page = pages ? CtlPageGetPageFrame(pages, w[2] % 24) : 0;
            const uint32_t button = page ? FrameGetChild(page, buttons[w[3] % 4]) : 0;
            if (button && FrameHasClass(button, UiCtlBtnProc) &&
                (FrameHasClass(page, VnTradeBuyProc) || FrameHasClass(page, VnTradeSellProc)))
                CtlBtnPress(button);
            if (w[3] & 8) {
                uint32_t answer[2] = {kind, w[3] >> 4 & 15};
                FrameBroadcast(w[3] & 0x100 ? UI_MSG_VENDOR_TRANSACT_DONE : UI_MSG_VENDOR_TRANSACT_FAILED, answer, 0);
            }
            return;
        }
        default: {
            if (!pages)
                return;
            const uint32_t variants[] = {10, 11, 14, 31, 257, 258, w[3]};
            CharCliDialogMessage<CharCliDialogWordPair> record = {{kind, w[2], 0, w[1] >> 31},
                                                                   {variants[w[3] % 7], w[3] >> 8 & 0x1F}};
            FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, &record.head, nullptr);
            return;
        }
        }
    }

    static void Step(uint32_t window, uint32_t quantity, uint32_t row, const uint32_t* w) {
        const uint32_t pages = FrameIsValid(window) ? FrameGetChild(window, VN_FRAME_CHILD_PAGES) : 0;
        switch (w[0] % 12) {
        case 0: {
            if (!pages)
                return;
            // Every tail the pages read: a price multiplier of any bits, items and a text.
            const uint32_t items[5] = {FUZZ_MATERIAL, FUZZ_CRAFTED, FUZZ_SWORD, w[2], w[3]};
            float multiplier;
            std::memcpy(&multiplier, &w[3], sizeof(multiplier));
            // Mostly kinds with a page, now and then any kind at all.
            const uint32_t kind = w[1] & 0x40000000 ? w[1] & 0x7FFFFFFF : (w[1] & 0x7FFFFFFF) % (CHAR_TRANSACTIONS + 1);
            const uint32_t trophy = w[3] & 1 ? FUZZ_MATERIAL : w[3];
            if (kind == CHAR_TRANSACTION_LEARN_SKILL) {
                // A trainer offers pairs {skill, flag}, as the character client posts them for its kind.
                const uint32_t pairs[4] = {w[2], w[3] >> 31, w[3], w[2] & 1};
                CharCliDialogMessage<VnLearnSkillOffer> offer = {{kind, w[2], w[3], w[1] >> 31}, {w[2] % 3, pairs}};
                FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
                return;
            }
            CharCliDialogMessage<CharCliDialogItemText> record = {{kind, w[2], w[3], w[1] >> 31},
                                                                   {multiplier, w[2] % 6, items, L"Fuzz", trophy}};
            FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, &record.head, nullptr);
            return;
        }
        case 1:
            if (uint32_t tab = pages ? FrameGetChild(pages, ~(w[1] % 24)) : 0)
                CtlBtnPress(tab);
            return;
        case 2:
            if (uint32_t page = pages ? CtlPageGetPageFrame(pages, w[1] % 24) : 0) {
                // A row chosen, the quantity typed, a button pressed as the player does.
                const uint32_t view = FrameGetChild(page, 2);
                const uint32_t list = view && FrameHasClass(view, UiCtlViewProc) ? CtlViewGetPageFrame(view) : 0;
                uint32_t row = 0, code = 0;
                if (list && FrameHasClass(list, CtlFrameListSelectProc))
                    CtlFrameListGetShownItemRelative(list, CTL_FRAMELIST_FIRST, 0, &row, &code);
                if (row && w[2] & 1)
                    CtlFrameListSelect(list, code);
                const uint32_t detail = FrameGetChild(page, 4);
                const uint32_t field = detail ? FrameGetChild(detail, w[3] % 2 ? 5 : 6) : 0;
                if (field && FrameHasClass(field, VnQuantityProc))
                    FrameSendMessage(field, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(w[3])), nullptr);
                // The exit button a quarter of the time: it ends the window. Not every page has
                // buttons there (the tabard page's child 0 is its help text).
                const uint32_t button = FrameGetChild(page, (w[2] & 6) == 6 ? 1 : 0);
                if (button && FrameHasClass(button, UiCtlBtnProc))
                    FrameSendMessage(button, CTLBTN_MSG_PRESS, nullptr, nullptr);
            }
            return;
        case 3: {
            // Ten digits at most, as the edit admits.
            std::wstring typed = std::to_wstring(w[1]) + std::to_wstring(w[2]);
            typed.resize(std::min<size_t>(typed.size(), w[3] % 11));
            const uint32_t edit = FrameGetChild(quantity, VN_QUANTITY_CHILD_EDIT);
            CtlEditSetText(edit, typed.c_str());
            FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
            return;
        }
        case 4:
            FrameSendMessage(quantity, VN_QUANTITY_MSG_SET_STEP + w[1] % 3, reinterpret_cast<void*>(uintptr_t(w[2])),
                             nullptr);
            FrameNotify(FrameGetChild(quantity, VN_QUANTITY_CHILD_SPINNER),
                        w[3] & 1 ? CTLSCROLL_NOTIFY_STEP_BACK : CTLSCROLL_NOTIFY_STEP_FORWARD, 0, nullptr);
            return;
        case 5: {
            uint32_t item = w[1] & 1 ? w[2] : (w[2] & 1 ? FUZZ_MATERIAL : FUZZ_SWORD);
            FrameSendMessage(row, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
            FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, reinterpret_cast<void*>(uintptr_t(w[3])), nullptr);
            return;
        }
        case 6: {
            uint32_t changed = w[1];
            FrameBroadcast(UI_MSG_ITEM_CHANGED, &changed, 0);
            GmItemTestReceive(ItemMsgGetTables(), {312, w[2] & 1 ? FUZZ_MATERIAL : FUZZ_SWORD, w[3]});
            return;
        }
        case 7: {
            const uint32_t item = w[1] & 1 ? w[2] : FUZZ_MATERIAL;
            const uint32_t element = w[3] % ITEM_ELEMENTS;
            switch (w[1] >> 1 & 3) {
            case 0: VnElementCacheAddItem(item); break;
            case 1: VnElementCacheUpdateItem(item); break;
            case 2: VnElementCacheRemoveItem(item); break;
            default: {
                int32_t iterator = 0;
                for (uint32_t n = 0; n < 64 && VnElementCacheEnum(element, &iterator); ++n) {
                }
                VnElementCacheGetTotal(element);
            }
            }
            return;
        }
        case 8: {
            uint32_t failed[2] = {w[1] % 4, w[2]};
            FrameBroadcast(UI_MSG_VENDOR_TRANSACT_FAILED, failed, 0);
            uint32_t done = w[3] % 4;
            FrameBroadcast(UI_MSG_VENDOR_TRANSACT_DONE, &done, 0);
            VnGetTransactErrorText(w[1], w[2]);
            return;
        }
        case 9: InventoryStep(pages ? CtlPageGetPageFrame(pages, w[1] % 24) : 0, w); return;
        case 10: TradeStep(window, pages, w); return;
        default:
            FrameSendMessage(row, VN_ITEM_MSG_SELECT - (w[1] & 1), nullptr, nullptr);
            if (w[2] & 1)
                FrameSendMessage(row, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
            return;
        }
    }
};

}  // namespace

TEST_F(VnFuzzTest, FuzzedOffersItemsAndQuantitiesRunSafely) {
    const std::vector<std::string> samples = {
        TestFuzzWords({0, CHAR_TRANSACTION_BUY, 30, 0, 0, CHAR_TRANSACTION_CRAFT, 30, 0, 1, 1, 0, 0, 5, 1, FUZZ_SWORD,
                       3, 3, 12, 34, 5, 4, 1, 23, 1, 2, 0, 6, 0}),
        TestFuzzWords({7, 0, 0, 3, 7, 2, 0, 3, 6, FUZZ_MATERIAL, 1, 9, 7, 4, 0, 3, 8, CHAR_TRANSACTION_BUY, 2,
                       CHAR_TRANSACTION_BUY, 9, 0, 1, 0}),
        TestFuzzWords({0, CHAR_TRANSACTION_SELL, 30, 0, 0, CHAR_TRANSACTION_CUSTOMIZE, 30, 200, 9, 0, 1, 0, 9, 0x100, 1,
                       1, 9, 0x300, 51, 2, 2, 0, 1, 0, 9, 0x700, 51, 0, 9, 0x501, 1, 1}),
        // A trader's stock, a quote asked, answered and bought; the sell page's prices, a quote and
        // its stack moved away.
        TestFuzzWords({10, 6, 30, 0x0A05, 10, 0, 3, 50, 10, 4, 0, 3, 10, 2, 1, 70, 10, 4, 0, 0, 10, 4, 0, 0x108,
                       10, 7, 30, 0x0105, 10, 1, 3, 9, 9, 0x100, 1, 2, 10, 4, 1, 2, 10, 3, 1, 0, 9, 0x300, 1, 2}),
        TestFuzzWords({0, 0x8000000B, 30, 0, 0, 16, 30, 0, 4, 0, 0xFFFFFFFF, 0, 3, 4294967295u, 9, 10, 5, 1, 99, 7, 4, 0, 0, 1,
                       4, 1, 50, 1, 3, 7, 0, 2}),
    };
    TestFuzz(samples, 0x5e11, FUZZ_CASES, [&](const uint8_t* data, size_t bytes) {
        uint32_t words[FUZZ_WORDS_MAX] = {};
        const size_t count = std::min(bytes / sizeof(uint32_t), FUZZ_WORDS_MAX);
        std::memcpy(words, data, count * sizeof(uint32_t));
        Run(words, count);
    });
}
