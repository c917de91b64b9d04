// The trader's sell page: the player's own items that this trader takes, each with the price of
// one trade unit once the server told it, and the quote cycle of vntradepage.h: the selected
// stack's price is asked for, shown in the detail row, and the stack sold at it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnTradeSellChild : uint32_t {
    VN_TRADE_SELL_CHILD_BACKGROUND = 0,
    VN_TRADE_SELL_CHILD_EXIT = 1,
    VN_TRADE_SELL_CHILD_REQUEST = 2,
    VN_TRADE_SELL_CHILD_SELL = 3,
    VN_TRADE_SELL_CHILD_ERROR = 4,
    VN_TRADE_SELL_CHILD_DETAIL = 5,
    VN_TRADE_SELL_CHILD_INVENTORY = 6,
    VN_TRADE_SELL_CHILD_HELP = 7,
    VN_TRADE_SELL_CHILD_HELP_QUOTE = 8,
};

// Nonzero hides the item from the sell page of a trader of `variant`: each variant takes its own
// kind of goods, and a variant of none takes nothing.
uint32_t VnTradeSellFilter(uint32_t itemId, uint32_t variant);

// The page's frame procedure; its create parameter is the offer {variant, trade unit}.
uint32_t VnTradeSellProc(const FrameMsgHdr* hdr, void* data, void* result);
