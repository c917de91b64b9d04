// The trader's quote cycle of vntradepage.h.
#include "ui/game/vendor/vntradepage.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"

// Runs a trader's quote as a state machine: idle, requesting, holding a quote, transacting, and
// back to idle. AskQuote, a matching quote and Accept each move it one step forward, while
// m_quoteItemId and m_price describe the quote in between. Reset is the common way back and
// withdraws an asked or held quote before clearing those fields. BeginTrade comes first, because
// it starts the page, fixes the trade unit and subscribes to the price and quote messages; the
// state stays unset until the first Reset.
VnTradeOffer VnTradePage::BeginTrade(void* createData) {
    const auto* record = reinterpret_cast<const CharCliDialogMessage<CharCliDialogWordPair>*>(BeginPage(createData));
    VnTradeOffer offer = {record->tail.a, record->tail.b};
    if (!offer.unit) {
        // Every row divides its stack by the unit.
        LogMsg(VN_LOG_WARNING, "VnTrade: a trade unit of 0 counts as 1");
        offer.unit = 1;
    }
    m_unit = offer.unit;
    FrameSubscribe(ThisFrame(), UI_MSG_VENDOR_TRADE_LIST);
    FrameSubscribe(ThisFrame(), UI_MSG_VENDOR_TRADE_QUOTE);
    return offer;
}

bool VnTradePage::OnPageMessage(const FrameMsgHdr* hdr, void* data, void*) {
    switch (hdr->msgId) {
    case VN_PAGE_MSG_TAB_SWITCHED: Reset(); return true;
    case UI_MSG_VENDOR_TRADE_QUOTE: OnQuote(*static_cast<const VnTradeQuote*>(data)); return true;
    case UI_MSG_VENDOR_TRADE_LIST: {
        const auto& prices = *static_cast<const VnTradePrices*>(data);
        // Price lists carry their kind, so a page drops those meant for another kind but still
        // reports the message as handled.
        if (prices.kind == m_kind)
            OnPrices(prices);
        return true;
    }
    default: return false;
    }
}

void VnTradePage::OnDestroy() {
    if (HoldsQuote())
        VnWithdrawQuote(m_kind);
}

void VnTradePage::Reset() {
    // Has to run before the state changes, because HoldsQuote reads m_state. During a transaction
    // it is false, so nothing is withdrawn then.
    if (HoldsQuote())
        VnWithdrawQuote(m_kind);
    m_state = VN_TRADE_STATE_IDLE;
    m_quoteItemId = 0;
    m_price = 0;
    UpdateAccept();
    const uint32_t request = Child(m_children.request);
    // Asked after the state is idle again, since a page's CanRequest may depend on it, as the sell
    // page's does.
    FrameEnable(request, CanRequest());
    FrameShow(request, true);
    const uint32_t detail = Child(m_children.detail);
    FrameSendMessage(detail, VN_ITEM_MSG_FORGET_ITEM, nullptr, nullptr);
    FrameShow(detail, false);
    FrameShow(Child(m_children.helpQuote), true);
}

void VnTradePage::AskQuote(uint32_t itemId, const VnTransactRequest& request) {
    ASSERT_MSG(m_state == VN_TRADE_STATE_IDLE, "STATE_IDLE");
    ASSERT_MSG(itemId, "haveSelection");
    VnRequestQuote(request, false);
    // Keeps a second click from asking again while the answer is due; Reset sets the button
    // afresh.
    FrameEnable(Child(m_children.request), false);
    m_state = VN_TRADE_STATE_REQUESTING_QUOTE;
    m_quoteItemId = itemId;
}

void VnTradePage::Accept(const VnTransactRequest& request) {
    ASSERT_MSG(m_state == VN_TRADE_STATE_HAVE_QUOTE, "STATE_HAVE_QUOTE");
    ASSERT_MSG(m_quoteItemId, "m_quoteItemId");
    VnTransact(request);
    // From here HoldsQuote is false, so a later Reset or the page's destruction no longer
    // withdraws the accepted quote.
    m_state = VN_TRADE_STATE_TRANSACTING;
    UpdateAccept();
}

void VnTradePage::OnTradeChild(const FrameNotifyRecord& note) {
    if (note.notifyId != CTLBTN_NOTIFY_CLICK)
        return;
    // The window closes with this page.
    if (note.childCode == m_children.exit)
        FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
}

void VnTradePage::OnQuote(const VnTradeQuote& quote) {
    // A quote of an item not asked for, or arriving after the page let the question go, is stale.
    if (m_state != VN_TRADE_STATE_REQUESTING_QUOTE || quote.itemId != m_quoteItemId)
        return;
    // The state is still requesting here, so this Reset also withdraws the quote that has just
    // arrived.
    if (!ItemRow(m_quoteItemId)) {
        LogMsg(VN_LOG_WARNING, "VnTrade: the quoted item %u is no longer listed", m_quoteItemId);
        Reset();
        return;
    }
    m_state = VN_TRADE_STATE_HAVE_QUOTE;
    m_price = quote.price;
    const uint32_t detail = Child(m_children.detail);
    FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &m_quoteItemId, nullptr);
    FrameSendMessage(detail, VN_ITEM_MSG_SET_QUANTITY, reinterpret_cast<void*>(uintptr_t(m_unit)), nullptr);
    FrameSendMessage(detail, VN_TRADE_ITEM_MSG_SET_PRICE, reinterpret_cast<void*>(uintptr_t(m_price)), nullptr);
    FrameShow(Child(m_children.request), false);
    FrameShow(Child(m_children.helpQuote), false);
    FrameShow(detail, true);
    UpdateAccept();
}

void VnTradePage::Completed() {
    Reset();
    // The qualified call matters: an unqualified one would reach this class's override, which
    // returns at once because Reset has left the state idle.
    VnPage::OnRequestDone();
}

void VnTradePage::OnRequestDone() {
    // Only a purchase or sale completes; a quote request is answered by its quote.
    if (m_state != VN_TRADE_STATE_TRANSACTING)
        return;
    // The row shows what the trader took or paid last.
    if (const uint32_t row = ItemRow(m_quoteItemId))
        FrameSendMessage(row, VN_TRADE_ITEM_MSG_SET_PRICE, reinterpret_cast<void*>(uintptr_t(m_price)), nullptr);
    // Comes last, because its Reset zeroes the item and price used just above.
    Completed();
}

void VnTradePage::OnRequestFailed(uint32_t result) {
    // A refused purchase or sale may name the result of a refused quote: the item stays listed.
    if (result == VN_TRADE_RESULT_ITEM_GONE && m_state == VN_TRADE_STATE_REQUESTING_QUOTE)
        OnItemGone(m_quoteItemId);
    // Follows OnItemGone for the same reason: Reset clears the item id and the state that the test
    // reads.
    Reset();
}
