// The trader's sell page of vntradesell.h.
#include "ui/game/vendor/vntradesell.h"

#include "base/rtl/array.h"
#include "client/char/cli/chclimsg.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "ui/game/vendor/vnbagselect.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnplayerinventory.h"
#include "ui/game/vendor/vntradeitem.h"
#include "ui/game/vendor/vntradepage.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace vntradesell {

// Lets the player sell to a trader: it lists the player's items that pass a filter for the
// trader's variant, requests their prices in batches and drives the inherited quote cycle for one
// item. Selecting a row returns the page to idle, the request button asks for a quote, and the
// sell button accepts it at the quoted price. Listed items wait in m_pending until their prices
// are requested; while the page is being created they only gather there. Item messages watch the
// quoted stack, because losing it or falling below the trade unit ends the sale or drops the
// quote.
const uint32_t SOUND_SOLD = 144759;
const TextId TEXT_EXIT = 967, TEXT_REQUEST = 1057, TEXT_SELL = 1045, TEXT_HELP = 1058, TEXT_HELP_QUOTE = 1059;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART;
const uint32_t BACKGROUND_FLAGS = 2;
const int32_t BACKGROUND_DEPTH = -1;
const uint32_t PENDING_CHUNK = 64, PENDING_RESERVED = 32;
const float LINE = 24, BUTTON_WIDTH = 110, DETAIL_HEIGHT = 150, WIDTH = 400, HEIGHT = 560;
const VnTradeChildren CHILDREN = {VN_TRADE_SELL_CHILD_EXIT,   VN_TRADE_SELL_CHILD_SELL,
                                  VN_TRADE_SELL_CHILD_REQUEST, VN_TRADE_SELL_CHILD_DETAIL,
                                  VN_TRADE_SELL_CHILD_HELP_QUOTE, VN_TRADE_SELL_CHILD_ERROR};

// The bag selector's style: the equipped items stay hidden until the player shows them.
const uint32_t BAG_SELECT_STYLE = 0;
// Item types and data flags the filter reads.
const uint32_t TYPE_DYE = 10, TYPE_MATERIAL = 11, TYPE_SCROLL = 14, TYPE_RUNE = 31;
const uint32_t DATA_UNSELLABLE = 0x100, DATA_RARE = 0x20, DATA_UNTRADED = 0x20000, DATA_PVP_COMPONENT = 0x800000;
const uint32_t COMPONENTS_NONE = 14;

// The item client's payloads the page reads.
struct SlotRemoved {
    // Message data is cast straight to this struct, so its field order must match the sender's.
    // The page reads only `item`.
    uint32_t owner;
    uint32_t item;
    uint32_t bag;
    uint32_t slot;
};

// An absent or invalid item counts as 0, which is always below the trade unit, as BeginTrade keeps
// that at 1 or more.
uint32_t StackQuantity(uint32_t itemId) {
    return itemId && ItemCliValidate(itemId) ? ItemCliGetQuantity(itemId) : 0;
}

uint32_t CreateText(uint32_t parent, uint32_t code, const wchar_t* name, TextId text) {
    const uint32_t frame = FrameCreate(parent, 0, code, CtlTextProc, nullptr, name);
    CtlTextSetCodedText(frame, TextEncode(text));
    return frame;
}

void CreateButton(uint32_t parent, uint32_t code, const wchar_t* name, TextId text) {
    FrameCreate(parent, BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(text)), name);
}

class VnTradeSell : public VnTradePage {
public:
    VnTradeSell() : VnTradePage(CHAR_TRANSACTION_TRADE_SELL, CHILDREN, SOUND_SOLD) {}

    void OnCreate(void* data) override {
        // Must precede the inventory: the filter needs the variant, and rows added during creation
        // are given the unit.
        const VnTradeOffer offer = BeginTrade(data);
        m_pending.SetAlloc(PENDING_RESERVED, 0);
        const uint32_t frame = ThisFrame();
        const uint32_t background = FrameCreate(frame, 0, VN_TRADE_SELL_CHILD_BACKGROUND, UiCtlBorderProc, nullptr,
                                                L"QuoteBackground");
        FrameSetClassFlags(background, UiCtlBorderProc, BACKGROUND_FLAGS, 0);
        FrameSetDepth(background, BACKGROUND_DEPTH);
        CreateButton(frame, VN_TRADE_SELL_CHILD_EXIT, L"BtnExit", TEXT_EXIT);
        CreateButton(frame, VN_TRADE_SELL_CHILD_REQUEST, L"BtnRequestQuote", TEXT_REQUEST);
        CreateButton(frame, VN_TRADE_SELL_CHILD_SELL, L"BtnSell", TEXT_SELL);
        FrameCreate(frame, VN_ITEM_STYLE_DETAIL, VN_TRADE_SELL_CHILD_DETAIL, VnTradeSellItemProc, nullptr,
                    L"ItemDetail");
        // The list adds its rows now; their prices are asked for once the page stands.
        VnPlayerInventoryCreate inventory = {BAG_SELECT_STYLE, VnTradeSellFilter, offer.variant,
                                             VnTradeSellItemProc};
        // Rows added here reach OnItemListed while the state is still unset, so their ids are
        // collected rather than requested one by one.
        FrameCreate(frame, 0, VN_TRADE_SELL_CHILD_INVENTORY, VnPlayerInventoryProc, &inventory, L"PlayerInventory");
        CreateText(frame, VN_TRADE_SELL_CHILD_HELP, L"TxtHelp", TEXT_HELP);
        CreateText(frame, VN_TRADE_SELL_CHILD_HELP_QUOTE, L"TxtHelpQuote", TEXT_HELP_QUOTE);
        FrameLoadForm(frame, UI_FORM_VN_TRADE_SELL);
        SendPriceRequests();
        // Needs the children above, since it enables, shows and hides them. It also moves the
        // state from unset to idle, after which newly listed items request their prices at once.
        Reset();
        FrameSubscribe(frame, UI_MSG_ITEM_SLOT_REMOVED);
        FrameSubscribe(frame, UI_MSG_ITEM_CHANGED);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        switch (hdr->msgId) {
        case UI_MSG_ITEM_SLOT_REMOVED: OnSlotRemoved(*static_cast<const SlotRemoved*>(data)); return true;
        case UI_MSG_ITEM_CHANGED: OnItemChanged(*static_cast<const uint32_t*>(data)); return true;
        default: return VnTradePage::OnPageMessage(hdr, data, result);
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_TRADE_SELL_CHILD_REQUEST:
            // CanRequest is checked again at the click, because AskQuote asserts an idle state and
            // a nonzero item.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && CanRequest()) {
                const uint32_t itemId = m_selectedItemId;
                AskQuote(itemId, {CHAR_TRANSACTION_TRADE_SELL, 0, 1, &itemId, nullptr, 0, 0, nullptr, nullptr});
            }
            break;
        case VN_TRADE_SELL_CHILD_SELL:
            // No item of the player needs a confirmation before the trader takes it.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && State() == VN_TRADE_STATE_HAVE_QUOTE) {
                // Takes the item from the quote, not from the selection, so the sale names the
                // item the price was given for.
                const uint32_t itemId = QuoteItem();
                Accept({CHAR_TRANSACTION_TRADE_SELL, 0, 1, &itemId, nullptr, Price(), 0, nullptr, nullptr});
            }
            break;
        case VN_TRADE_SELL_CHILD_INVENTORY: OnInventoryNotify(note); break;
        default: OnTradeChild(note); break;
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, height = layout.clientHeight;
        const Vec2 button = {BUTTON_WIDTH, LINE};
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_EXIT), Vec2{0, 0}, button);
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_SELL), Vec2{width - BUTTON_WIDTH, 0}, button);
        // The quote's place: the detail row once the price is known, the request before.
        const float quoteTop = LINE * 1.25f;
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_BACKGROUND), Vec2{0, quoteTop}, Vec2{width, DETAIL_HEIGHT});
        // Shares the background's rectangle. The help text and request button lie inside it too,
        // and the quote cycle swaps them with the detail row.
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_DETAIL), Vec2{0, quoteTop}, Vec2{width, DETAIL_HEIGHT});
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_HELP_QUOTE), Vec2{0, quoteTop + LINE}, Vec2{width, LINE * 2});
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_REQUEST), Vec2{(width - BUTTON_WIDTH) / 2, quoteTop + LINE * 3.5f},
                     button);
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_HELP), Vec2{0, height - LINE}, Vec2{width, LINE});
        // With a quoteTop of 30 the list starts at 192. In a page 560 high it gets 560 - 24 - 192
        // = 344; under a height of 216 it is clamped to 0.
        const float listTop = quoteTop + DETAIL_HEIGHT + LINE / 2;
        const float listHeight = height - LINE - listTop;
        FrameSetRect(Child(VN_TRADE_SELL_CHILD_INVENTORY), Vec2{0, listTop},
                     Vec2{width, listHeight > 0 ? listHeight : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    uint32_t Inventory() const { return Child(VN_TRADE_SELL_CHILD_INVENTORY); }

    bool CanRequest() const override {
        // With a unit of 10, a stack of 9 cannot be quoted and a stack of 10 can.
        return State() == VN_TRADE_STATE_IDLE && m_selectedItemId && StackQuantity(m_selectedItemId) >= Unit();
    }

    uint32_t ItemRow(uint32_t itemId) const override {
        // The list writes the row through the query's pointer before the send returns. If it
        // writes nothing, the answer stays 0, meaning no row.
        uint32_t row = 0;
        if (itemId) {
            VnPlayerInventoryRow query = {itemId, &row};
            FrameSendMessage(Inventory(), VN_PLAYER_INVENTORY_MSG_GET_ROW, &query, nullptr);
        }
        return row;
    }

    void OnPrices(const VnTradePrices& prices) override {
        for (uint32_t i = 0; i < prices.count; ++i) {
            // A price may arrive for an item whose row has gone by now; it is skipped.
            if (const uint32_t row = ItemRow(prices.items[i]))
                FrameSendMessage(row, VN_TRADE_ITEM_MSG_SET_PRICE, reinterpret_cast<void*>(uintptr_t(prices.prices[i])),
                                 nullptr);
        }
    }

    void OnInventoryNotify(const FrameNotifyRecord& note) {
        switch (note.notifyId) {
        case VN_PLAYER_INVENTORY_NOTIFY_ADDED: OnItemListed(uint32_t(note.value)); break;
        case VN_PLAYER_INVENTORY_NOTIFY_SELECTED:
            // Here the note's value is a pointer to the id, or 0 for no selection, whereas the
            // added note carries the id itself.
            m_selectedItemId = note.value ? *reinterpret_cast<const uint32_t*>(note.value) : 0;
            // During a sale the new selection is only remembered, and the Reset that ends the sale
            // then sets the request button by it. While unset, a Reset would come before the page
            // is complete.
            if (State() != VN_TRADE_STATE_TRANSACTING && State() != VN_TRADE_STATE_UNSET)
                Reset();
            break;
        default: break;
        }
    }

    // A row was added: it shows the trade unit, and its price is asked for while it is shown.
    void OnItemListed(uint32_t itemId) {
        const uint32_t row = ItemRow(itemId);
        if (!row)
            return;
        FrameSendMessage(row, VN_ITEM_MSG_SET_QUANTITY, reinterpret_cast<void*>(uintptr_t(Unit())), nullptr);
        FrameSendMessage(row, VN_TRADE_ITEM_MSG_SET_UNIT, reinterpret_cast<void*>(uintptr_t(Unit())), nullptr);
        // Stays false if the list does not answer, and then no price is requested.
        bool shown = false;
        VnPlayerInventoryShown query = {itemId, &shown};
        FrameSendMessage(Inventory(), VN_PLAYER_INVENTORY_MSG_IS_SHOWN, &query, nullptr);
        if (!shown)
            return;
        m_pending.Add(itemId);
        if (State() != VN_TRADE_STATE_UNSET)
            SendPriceRequests();
    }

    // The pending items go out from the last, at most one request's worth at a time.
    void SendPriceRequests() {
        while (const uint32_t pending = m_pending.Count()) {
            // If the limit were 16, 40 pending ids would go out as indexes 24 to 39, then 8 to 23,
            // then 0 to 7.
            const uint32_t count = pending < CHAR_MAX_TRANSACT_ITEM_COUNT ? pending : CHAR_MAX_TRANSACT_ITEM_COUNT;
            const uint32_t first = pending - count;
            VnRequestQuote({CHAR_TRANSACTION_TRADE_SELL, 0, count, m_pending.Ptr() + first, nullptr, 0, 0, nullptr,
                            nullptr},
                           true);
            // Cut only after the request, which was given a pointer into this array. Dropping the
            // tail leaves the remaining ids in place.
            m_pending.SetCount(first);
        }
    }

    void OnSlotRemoved(const SlotRemoved& removed) {
        // The zero test is needed because QuoteItem is 0 without a quote, and an empty item would
        // otherwise match it. If the sale is completed here, a later OnRequestDone finds the state
        // idle and does nothing, so completion runs once.
        if (removed.item && removed.item == QuoteItem()) {
            if (State() == VN_TRADE_STATE_TRANSACTING)
                Completed();
            else
                Reset();
        }
        // Walks backwards, so a deletion shifts only entries already visited, and repeated ids are
        // all removed.
        for (uint32_t i = m_pending.Count(); i--;) {
            if (m_pending[i] == removed.item)
                m_pending.DeleteOrdered(i);
        }
    }

    void OnItemChanged(uint32_t itemId) {
        // With no quote to guard, a changed quantity matters only to the request button of the
        // selected item.
        if (State() == VN_TRADE_STATE_IDLE) {
            if (itemId == m_selectedItemId)
                FrameEnable(Child(VN_TRADE_SELL_CHILD_REQUEST), CanRequest());
            return;
        }
        // With a unit of 10, a sale that takes a stack from 25 to 15 returns here and is completed
        // by OnRequestDone. One that takes it from 12 to 2 goes on and is completed below.
        if (!itemId || itemId != QuoteItem() || StackQuantity(itemId) >= Unit())
            return;
        // The quoted stack no longer holds a unit: while selling, the sale took it.
        if (State() == VN_TRADE_STATE_TRANSACTING)
            Completed();
        else
            Reset();
    }

    // Ids of shown rows whose prices have not been requested yet. OnSlotRemoved takes out items
    // that leave their slot before that.
    TArray<uint32_t> m_pending{PENDING_CHUNK};
    // The list's current selection, 0 for none. It can differ from QuoteItem while a sale runs.
    uint32_t m_selectedItemId = 0;
};

}  // namespace vntradesell

uint32_t VnTradeSellFilter(uint32_t itemId, uint32_t variant) {
    using namespace vntradesell;
    ItemCliData data;
    // An item the server never described cannot be judged: the trader does not see it.
    if (!VnItemData(itemId, &data))
        return 1;
    const uint32_t flags = data.flags;
    // Stays false for a variant without a case below, so such a trader lists nothing.
    bool shown = false;
    switch (variant) {
    case 10: {
        uint32_t colorWord = 0;
        // Made signed so that the test below can tell negative results apart; these pass whatever
        // their value.
        const int32_t components = int32_t(ItemCliGetDye(itemId, &colorWord));
        // For a sellable dye, -1 and 2 pass, while 0, 1 and 14 do not.
        shown = data.type == TYPE_DYE && !(flags & DATA_UNSELLABLE) &&
                (components < 0 || (components > 1 && uint32_t(components) != COMPONENTS_NONE));
        break;
    }
    // Requires the rare flag that case 258 forbids, so no material is listed under both variants.
    case 11: shown = data.type == TYPE_MATERIAL && (flags & DATA_RARE) && !(flags & DATA_UNSELLABLE); break;
    case 14: shown = data.type == TYPE_SCROLL; break;
    case 31: shown = data.type == TYPE_RUNE; break;
    case 257:
        // Besides its type, a component needs an upgrade target type of 0 and must not carry the
        // PvP flag.
        shown = data.type == ITEM_TYPE_COMPONENT && ItemCliGetUpgradeTargetType(itemId) == 0 &&
                !(flags & DATA_PVP_COMPONENT);
        break;
    case 258: shown = data.type == TYPE_MATERIAL && !(flags & (DATA_UNSELLABLE | DATA_RARE | DATA_UNTRADED)); break;
    default: break;
    }
    // The answer is inverted: 0 lists the item and 1 leaves it out, as in the early return above.
    return shown ? 0 : 1;
}

uint32_t VnTradeSellProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vntradesell::VnTradeSell>(hdr, data, result);
}
