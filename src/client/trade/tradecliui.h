// The UI messages the trade client posts; every payload word is 32 bits. The trade window and the
// inventory subscribe to these names rather than to their own copies of the numbers.
#pragma once

#include <cstdint>

// The player's own offer.
const uint32_t UI_MSG_TRADE_ITEM_ADDED = 0x10000102;    // {item, 0}
const uint32_t UI_MSG_TRADE_ITEM_REMOVED = 0x10000103;  // {item}

// The trade's course; those without a payload here carry none.
const uint32_t UI_MSG_TRADE_CANCELLED = 0x1000015D;
const uint32_t UI_MSG_TRADE_FLAGS_SET = 0x1000015E;
const uint32_t UI_MSG_TRADE_COMPLETED = 0x1000015F;
const uint32_t UI_MSG_TRADE_STARTED = 0x10000160;  // {1 when the partner asked, else 0; partner agent}
const uint32_t UI_MSG_TRADE_PARTNER_NOTICE = 0x10000161;
const uint32_t UI_MSG_TRADE_PARTNER_OFFER_CLEARED = 0x10000162;
const uint32_t UI_MSG_TRADE_WAITING = 0x10000163;
const uint32_t UI_MSG_TRADE_OFFER_COUNT = 0x10000164;  // {count}
const uint32_t UI_MSG_TRADE_REQUEST_REFUSED = 0x10000165;
const uint32_t UI_MSG_TRADE_REQUEST_DONE = 0x10000166;
