// The item operations every inventory-like window of the game screen uses: which equipment an
// equip mask covers, whose inventory is whose, and the requests that equip and move items. They
// ask the character and item clients, which send nothing the server could not carry out.
#pragma once

#include <cstdint>

// The equipment slots an equip mask may name: weapons (bits 0 and 1) and armour (bits 2..8).
const uint32_t EQUIP_MASK_ALL = 0x1FF;
const uint32_t EQUIP_MASK_WEAPON = 0x003;
const uint32_t EQUIP_MASK_ARMOR = 0x1FC;

// Whether the server's `equipMask` names an armour slot, respectively a weapon slot. A mask with
// bits beyond EQUIP_MASK_ALL is logged and names neither.
bool GmItemMaskHasArmor(uint32_t equipMask);
bool GmItemMaskHasWeapon(uint32_t equipMask);

// The agent that owns inventory `inventoryId`: the controlled character for the player inventory,
// an activated hero for its own; 0 for any other inventory and, logged, for inventory 0.
uint32_t GmItemGetInventoryAgent(uint32_t inventoryId);
// The inventory of `agentId`, the controlled character or an activated hero; 0 for any other
// agent and, logged, for an agent id outside 1..65535.
uint32_t GmItemGetAgentInventory(uint32_t agentId);

// Equips item `sourceItemId` on `targetAgentId`, the controlled character or an activated hero,
// with the equip sound. Both must be non-zero.
void GmItemEquip(uint32_t sourceItemId, uint32_t targetAgentId);
// The in-game view's request to equip an item, which windows broadcast when an item is dropped
// where it is worn (a doll, a weapon set): the in-game view answers it with GmItemEquip.
const uint32_t UI_MSG_ITEM_EQUIP_REQUEST = 0x1000019D;
struct GmItemEquipRequest {
    uint32_t item;
    uint32_t agent;
};
// Moves `quantity` of item `sourceItemId` into slot `targetSlot` of the player inventory's bag
// slot `targetBag` (below ITEM_BAG_SLOTS, or -1 for the first bag with room). An equipped item
// moves only as a whole stack; a bag that holds the player's items stays where it is.
void GmItemMoveToBag(uint32_t sourceItemId, uint32_t quantity, int32_t targetBag, uint32_t targetSlot);
// Moves what `sourceAgentId` wears in `equipSlot` into slot `targetSlot` of bag slot `targetBag`
// (-1: the first bag with room), with the move sound; the agent is the controlled character or an
// activated hero.
void GmItemMoveAgentItemToBag(uint32_t sourceAgentId, uint32_t equipSlot, int32_t targetBag, uint32_t targetSlot);

// The requests the operations send; tests replace them.
struct GmItemRequests {
    void (*equip)(uint32_t item);
    void (*equipTo)(uint32_t agent, uint32_t item);
    void (*unequip)(uint32_t equipSlot, uint32_t bagId, uint32_t slot);
    void (*unequipFrom)(uint32_t agent, uint32_t equipSlot, uint32_t bagId, uint32_t slot);
    uint32_t (*moveItem)(uint32_t item, int32_t bag, uint32_t slot);
    uint32_t (*splitItem)(uint32_t item, uint32_t quantity, int32_t bag, uint32_t slot);
    uint32_t (*moveBagItem)(uint32_t item, int32_t bag, uint32_t slot);
};
// Null: the character and item clients' requests.
void GmItemTestSetRequests(const GmItemRequests* requests);
