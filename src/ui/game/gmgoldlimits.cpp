// The gold limits of gmgoldlimits.h.
#include "ui/game/gmgoldlimits.h"

#include <algorithm>

#include "client/item/itemcli.h"

uint32_t GmGoldGetMaxDeposit() {
    // The server's amounts are unsigned: one beyond the limit leaves no room, never a negative one.
    uint32_t stored = uint32_t(ItemCliGetStorageGold());
    if (stored >= GM_GOLD_STORED_MAX)
        return 0;
    return std::min(uint32_t(ItemCliGetGold()), GM_GOLD_STORED_MAX - stored);
}

uint32_t GmGoldGetMaxWithdraw() {
    uint32_t carried = uint32_t(ItemCliGetGold());
    if (carried >= GM_GOLD_CARRIED_MAX)
        return 0;
    return std::min(uint32_t(ItemCliGetStorageGold()), GM_GOLD_CARRIED_MAX - carried);
}
