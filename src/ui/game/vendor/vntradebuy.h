// The trader's buy page: the trader's stock with the price of each trade unit as far as the
// server told it, the carried gold, and the quote cycle of vntradepage.h: the selected item's
// price is asked for, shown in the detail row, and bought while the carried gold covers it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnTradeBuyChild : uint32_t {
    VN_TRADE_BUY_CHILD_BACKGROUND = 0,
    VN_TRADE_BUY_CHILD_BUY = 1,
    VN_TRADE_BUY_CHILD_EXIT = 2,
    VN_TRADE_BUY_CHILD_PROFESSION_FIRST = 3,  // to 13, with the profession filter only
    VN_TRADE_BUY_CHILD_REQUEST = 14,
    VN_TRADE_BUY_CHILD_ERROR = 15,
    VN_TRADE_BUY_CHILD_GOLD = 16,
    VN_TRADE_BUY_CHILD_DETAIL = 17,
    VN_TRADE_BUY_CHILD_LIST = 18,
    VN_TRADE_BUY_CHILD_GOLD_LABEL = 19,
    VN_TRADE_BUY_CHILD_HELP = 20,
    VN_TRADE_BUY_CHILD_HELP_QUOTE = 21,
};

// The professions of the filter's buttons, child by child.
const uint32_t VN_TRADE_BUY_PROFESSIONS[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 0};
const uint32_t VN_TRADE_BUY_PROFESSION_COUNT = sizeof(VN_TRADE_BUY_PROFESSIONS) / sizeof(VN_TRADE_BUY_PROFESSIONS[0]);

// The trader variant whose stock is filtered by profession.
const uint32_t VN_TRADE_BUY_VARIANT_PROFESSIONS = 257;

// Whether the stock filter of `profession` shows an item of `itemProfession`: its own items, and
// for no profession (0) the items of none (0 or 11).
bool VnTradeBuyShowsProfession(uint32_t profession, uint32_t itemProfession);

// The page's frame procedure; its create parameter is the offer {variant, trade unit}.
uint32_t VnTradeBuyProc(const FrameMsgHdr* hdr, void* data, void* result);
