// The credits category: one category of the credits (a title, a subtitle, a single column of
// names and a two-column list of roles and names), built from a record of the constant credits
// table. The credits panel adds one per record of the chosen chapter to its list.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Child codes. A text of names fills one range, one name per code in the text's order; in the
// two-column range the odd codes form the left column and the even codes the right one.
const uint32_t CREDITS_CATEGORY_TITLE = 0;
const uint32_t CREDITS_CATEGORY_SUBTITLE = 1;
const uint32_t CREDITS_CATEGORY_NAMES_FIRST = 2;
const uint32_t CREDITS_CATEGORY_NAMES_TERM = 0x1000002;
const uint32_t CREDITS_CATEGORY_PAIRS_FIRST = 0x1000003;
const uint32_t CREDITS_CATEGORY_PAIRS_TERM = 0x11000003;

// The category's class; its create parameter is the ConstCredit record, whose texts are
// decoded again, and the names rebuilt, whenever the text language changes.
uint32_t CreditsCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
