// The text of a gold amount (itemcli.h).
#include "client/item/itemcli.h"
#include "engine/text/text.h"

namespace {

// Splits an amount into platinum and the gold left over, and encodes the one text that fits,
// leaving out a zero part.
const uint32_t GOLD_PER_PLATINUM = 1000;
const TextId TEXT_GOLD = 2498;
const TextId TEXT_PLATINUM = 2499;
const TextId TEXT_PLATINUM_GOLD_SHORT = 2500;
const TextId TEXT_PLATINUM_GOLD = 2501;

}  // namespace

const wchar_t* ItemCliFormatGold(uint32_t amount, uint32_t flag) {
    uint32_t platinum = amount / GOLD_PER_PLATINUM;
    uint32_t gold = amount % GOLD_PER_PLATINUM;
    // Tested before the gold part, so that 0 gives the gold text with 0.
    if (!platinum)
        return TextEncodeArgs(TEXT_GOLD, TEXT_PARAM_NUM1, gold, TEXT_PARAM_END);
    if (!gold)
        return TextEncodeArgs(TEXT_PLATINUM, TEXT_PARAM_NUM1, platinum, TEXT_PARAM_END);
    // Only here, with both parts present, does the flag matter.
    return TextEncodeArgs(flag ? TEXT_PLATINUM_GOLD_SHORT : TEXT_PLATINUM_GOLD, TEXT_PARAM_NUM1, platinum,
                          TEXT_PARAM_NUM2, gold, TEXT_PARAM_END);
}
