// The trade client: the one player-to-player trade, kept from the game server's trade messages
// (trademsg.h) in the property context's trade slot. The trade window drives it through the
// requests below, one in flight at a time, and reads it back through the accessors.
#pragma once

#include <cstdint>

#include "client/trade/tradecliui.h"

// Trade flags.
const uint32_t TRADE_FLAG_OPEN = 0x1;
const uint32_t TRADE_FLAG_SUBMITTED = 0x2;
const uint32_t TRADE_FLAG_ACCEPTED = 0x4;

// The one trade status the server reports: the count of offered items.
const uint32_t TRADE_STATUS_OFFER_COUNT = 0;

// An offered item.
struct TradeItem {
    uint32_t itemId;
    uint32_t quantity;
};

// --- Requests: 1 when sent, 0 when another request is in flight or the condition fails ---

// Without an open trade nothing is sent and the answer is 1.
uint32_t TradeCliClose();
uint32_t TradeCliAccept();
uint32_t TradeCliItemAdd(uint32_t itemId, uint32_t quantity);
// Only while the offer is accepted.
uint32_t TradeCliAcceptCancel();
// Only for an item of the own offer.
uint32_t TradeCliItemRemove(uint32_t itemId);
// Only while the offer is submitted, respectively not submitted.
uint32_t TradeCliOfferModify();
uint32_t TradeCliOfferSubmit(uint32_t gold);

// --- Accessors ---

// The gold and the items of an offer; the items stay valid until the next trade message.
void TradeCliGetOwnOffer(uint32_t* value, uint32_t* count, const TradeItem** items);
void TradeCliGetPartnerOffer(uint32_t* value, uint32_t* count, const TradeItem** items);
uint32_t TradeCliGetFlags();
uint32_t TradeCliIsRequestPending();
// 1 when a partner name is set and `name` is it.
uint32_t TradeCliIsPartner(const wchar_t* name);
// Copies the partner's name, or forgets it (null).
void TradeCliSetPartner(const wchar_t* name);

// The game connection ended: both offers emptied, flags, request and arguments zero.
void TradeCliReset();

// --- The receive entries of the trade messages (trademsg.cpp) ---

int TradeCliOnAsked(const void* record, void* param);
int TradeCliOnAnswer(const void* record, void* param);
int TradeCliOnOfferCount(const void* record, void* param);
int TradeCliOnFlags(const void* record, void* param);
int TradeCliOnPartnerItem(const void* record, void* param);
int TradeCliOnStarted(const void* record, void* param);
int TradeCliOnPartnerNotice(const void* record, void* param);
int TradeCliOnPartnerChanged(const void* record, void* param);
int TradeCliOnPartnerCleared(const void* record, void* param);
int TradeCliOnCompleted(const void* record, void* param);
