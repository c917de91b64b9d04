// The trader's pages: a trader buys and sells at prices the server sets per transaction, so the
// player picks an item, asks for a quote, sees the quoted price in the detail row and accepts it
// or lets it go. What the buy and the sell page share: the quote's state, its request, arrival and
// withdrawal, the purchase or sale that accepts it, the server's answers and the reset. The server
// keeps a quote until the page withdraws it, so every way back from a held or asked quote tells it.
#pragma once

#include <cstdint>

#include "ui/game/vendor/vnpage.h"

enum VnTradeState : uint32_t {
    VN_TRADE_STATE_UNSET,  // only between the page's creation and its first reset
    VN_TRADE_STATE_IDLE,
    VN_TRADE_STATE_REQUESTING_QUOTE,
    VN_TRADE_STATE_HAVE_QUOTE,
    VN_TRADE_STATE_TRANSACTING,
};

// Messages of the trader rows: the price of one trade unit (data: itself; 0 unknown); the trade
// unit (sell rows).
const uint32_t VN_TRADE_ITEM_MSG_SET_PRICE = 77;
const uint32_t VN_TRADE_ITEM_MSG_SET_UNIT = 78;
// Children of the trader rows: the price; list rows only: its label, the text standing for an
// unknown price, and (sell rows) the trade units the stack holds.
const uint32_t VN_TRADE_ITEM_CHILD_GOLD = 4;
const uint32_t VN_TRADE_ITEM_CHILD_GOLD_LABEL = 5;
const uint32_t VN_TRADE_ITEM_CHILD_GOLD_UNKNOWN = 6;
const uint32_t VN_TRADE_ITEM_CHILD_QUANTITY = 7;

// The refusal of a quote request whose item the trader no longer has.
const uint32_t VN_TRADE_RESULT_ITEM_GONE = 10;

// The trader's prices (UI_MSG_VENDOR_TRADE_LIST) and a quote (UI_MSG_VENDOR_TRADE_QUOTE).
struct VnTradePrices {
    uint32_t kind;
    uint32_t count;
    const uint32_t* items;
    const uint32_t* prices;
};
struct VnTradeQuote {
    uint32_t itemId;
    uint32_t price;
};

// The offer's own words: the trader variant and the quantity one quote covers.
struct VnTradeOffer {
    uint32_t variant;
    uint32_t unit;
};

// The child codes of a page's parts that the quote cycle shows, hides and enables.
struct VnTradeChildren {
    uint32_t exit;
    uint32_t action;
    uint32_t request;
    uint32_t detail;
    uint32_t helpQuote;
    uint32_t error;
};

class VnTradePage : public VnPage {
public:
    VnTradePage(uint32_t kind, const VnTradeChildren& children, uint32_t doneSound)
        : VnPage(kind, children.error, children.action, doneSound), m_kind(kind), m_children(children) {}

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override;
    void OnDestroy() override;

protected:
    // The offer's words; a trade unit of 0 counts as 1.
    VnTradeOffer BeginTrade(void* createData);
    // Back to no quote: a held or asked quote is withdrawn.
    void Reset();
    // The player asks for the quote of `itemId` with `request`.
    void AskQuote(uint32_t itemId, const VnTransactRequest& request);
    // The player accepts the quote with `request`.
    void Accept(const VnTransactRequest& request);
    // Whether the player may ask for a quote now (a selection, enough of it).
    virtual bool CanRequest() const = 0;
    // The row of `itemId` in the page's list, 0 when it has none.
    virtual uint32_t ItemRow(uint32_t itemId) const = 0;
    // The trader's prices arrived.
    virtual void OnPrices(const VnTradePrices&) {}
    // Whether the quoted price may be accepted now.
    virtual bool CanAccept() const { return true; }
    // The trader refused to quote `itemId` because it no longer has it.
    virtual void OnItemGone(uint32_t) {}
    void UpdateAccept() { AllowAction(m_state == VN_TRADE_STATE_HAVE_QUOTE && CanAccept()); }
    void OnTradeChild(const FrameNotifyRecord& note);
    // The transaction is over as far as the page can tell: reset, and the completion sound.
    void Completed();

    VnTradeState State() const { return m_state; }
    uint32_t QuoteItem() const { return m_quoteItemId; }
    uint32_t Price() const { return m_price; }
    uint32_t Unit() const { return m_unit; }

private:
    bool AwaitsAnswer() const override {
        return m_state == VN_TRADE_STATE_REQUESTING_QUOTE || m_state == VN_TRADE_STATE_TRANSACTING;
    }
    void OnRequestDone() override;
    void OnRequestFailed(uint32_t result) override;
    void OnQuote(const VnTradeQuote& quote);
    bool HoldsQuote() const {
        return m_state == VN_TRADE_STATE_HAVE_QUOTE || m_state == VN_TRADE_STATE_REQUESTING_QUOTE;
    }

    uint32_t m_kind;
    VnTradeChildren m_children;
    uint32_t m_unit = 1;
    uint32_t m_quoteItemId = 0;
    uint32_t m_price = 0;
    VnTradeState m_state = VN_TRADE_STATE_UNSET;
};
