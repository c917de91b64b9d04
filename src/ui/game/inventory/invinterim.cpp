// The interim services of invinterim.h.
#include "ui/game/inventory/invinterim.h"

#include "item/itemcli.h"

namespace {

const uint32_t DYE_ITEM_FLAG_NOT_DYEABLE = 0x200;
const uint32_t DYE_ITEM_TYPE_DYE = 10;

}  // namespace

bool GmDyeCanDyeItem(uint32_t itemId) {
    if (!itemId || !ItemCliHasDetails(itemId))
        return false;
    ItemCliData data;
    ItemCliGetData(itemId, &data);
    if ((data.flags & DYE_ITEM_FLAG_NOT_DYEABLE) || data.type == DYE_ITEM_TYPE_DYE)
        return false;
    // The player inventory is the controlled character's.
    return ItemCliHasPlayerInventory() && ItemCliItemGetInventoryId(itemId) == ItemCliGetPlayerInventory();
}

bool ItemCliIsMarked(uint32_t) {
    return false;
}
