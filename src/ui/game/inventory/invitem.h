// What the inventory windows ask of the item client alike: whether a UI message is about the
// player's own inventory, and whether a bag item provides a bag now.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Whether `inventory`, as a UI message of the item client names it, is the player inventory.
bool InvIsPlayerInventory(uint32_t inventory);

// Of bag slot `bagSlot` (below ITEM_BAG_SLOTS) of the player inventory: the item that provides the
// bag, whether a bag is there, its slot count, how many of them hold items and its slots' items.
// With no player inventory (before the server sends one, after it takes it away) there is no bag:
// 0, false, 0, 0 and no slots.
uint32_t InvBagItemOf(uint32_t bagSlot);
bool InvHasBag(uint32_t bagSlot);
uint32_t InvBagSizeOf(uint32_t bagSlot);
uint32_t InvBagItemCountOf(uint32_t bagSlot);
void InvBagItemsOf(uint32_t bagSlot, TArray<uint32_t>* items);

// Whether `item` is a bag item that provides a bag now; its bag slot and item count into the
// out words when it does, else ITEM_BAG_SLOTS and 0. An item the client does not hold provides none.
bool InvBagItemInUse(uint32_t item, uint32_t* bagSlot, uint32_t* count);
