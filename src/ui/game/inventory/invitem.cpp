// The item queries of invitem.h.
#include "ui/game/inventory/invitem.h"

#include "item/itemcli.h"

bool InvIsPlayerInventory(uint32_t inventory) {
    return ItemCliHasPlayerInventory() && inventory == ItemCliGetPlayerInventory();
}

bool InvBagItemInUse(uint32_t item, uint32_t* bagSlot, uint32_t* count) {
    *bagSlot = ITEM_BAG_SLOTS;
    *count = 0;
    if (!item || !ItemCliValidate(item))
        return false;
    ItemCliBagItemGetBag(item, bagSlot, count);
    return *bagSlot != ITEM_BAG_SLOTS;
}
