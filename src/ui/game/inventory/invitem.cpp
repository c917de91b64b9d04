// The item queries of invitem.h.
#include "ui/game/inventory/invitem.h"

#include "client/item/itemcli.h"

// Wraps item client lookups for the inventory windows; those about the player inventory first
// check that it exists and otherwise give false, 0 or an empty array.
bool InvIsPlayerInventory(uint32_t inventory) {
    return ItemCliHasPlayerInventory() && inventory == ItemCliGetPlayerInventory();
}

bool InvBagItemInUse(uint32_t item, uint32_t* bagSlot, uint32_t* count) {
    *bagSlot = ITEM_BAG_SLOTS;
    *count = 0;
    if (!item || !ItemCliValidate(item))
        return false;
    ItemCliBagItemGetBag(item, bagSlot, count);
    // ITEM_BAG_SLOTS is one past the last bag slot, so it doubles as the mark for no bag.
    return *bagSlot != ITEM_BAG_SLOTS;
}

uint32_t InvBagItemOf(uint32_t bagSlot) {
    return ItemCliHasPlayerInventory() ? ItemCliInventoryGetBagItem(int32_t(bagSlot)) : 0;
}

bool InvHasBag(uint32_t bagSlot) {
    return ItemCliHasPlayerInventory() && ItemCliInventoryGetBagId(int32_t(bagSlot)) != 0;
}

uint32_t InvBagSizeOf(uint32_t bagSlot) {
    return ItemCliHasPlayerInventory() ? ItemCliInventoryGetBagSize(int32_t(bagSlot)) : 0;
}

uint32_t InvBagItemCountOf(uint32_t bagSlot) {
    return ItemCliHasPlayerInventory() ? ItemCliInventoryGetBagItemCount(int32_t(bagSlot)) : 0;
}

void InvBagItemsOf(uint32_t bagSlot, TArray<uint32_t>* items) {
    // Cleared first, so a reused array keeps no slots of another bag.
    items->SetCount(0);
    if (ItemCliHasPlayerInventory())
        ItemCliInventoryGetBag(int32_t(bagSlot), items);
}
