// The item operations of gmitemhelpers.h.
#include "ui/game/gmitemhelpers.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "ui/uiapi.h"

namespace {

// Turns an equip or a move into the one request that fits the item and its wearer. Loose items go
// by bag slot through the move, split or bag-item request; worn items are traced from inventory to
// agent and taken off by bag id. The controlled character and heroes have separate requests, so
// each path first asks who the agent is. Requests go through the table at s_itemHelperRequests,
// which tests can exchange.
const uint32_t ITEM_HELPER_EQUIP_SOUND = 91608;
const uint32_t ITEM_HELPER_MOVE_SOUND = 91625;
// Agent ids the server hands out.
const uint32_t ITEM_HELPER_AGENT_ID_MAX = 0xFFFF;

// The entries are positional and must keep the field order of GmItemRequests. Several share a
// signature, moveItem and moveBagItem for instance, so swapping them would still compile and send
// the wrong request.
const GmItemRequests ITEM_HELPER_DEFAULT_REQUESTS = {
    CharCliEquipItem, CharCliEquipItemTo,       CharCliMoveItemToBag, CharCliMoveAgentItemToBag,
    ItemCliMoveToBag, ItemCliMoveQuantityToBag, ItemCliMoveBagItem};
const GmItemRequests* s_itemHelperRequests = &ITEM_HELPER_DEFAULT_REQUESTS;

bool ItemHelperMaskIsValid(uint32_t equipMask) {
    // Any bit outside the slots rejects the whole mask: 0x200 & 0x1FF is 0, not 0x200. An empty
    // mask passes, and the callers' own bit tests then answer false.
    if (equipMask == (equipMask & EQUIP_MASK_ALL))
        return true;
    LogMsg(2, "GmItem: equip mask 0x%X names no equipment slot, ignored", equipMask);
    return false;
}

bool ItemHelperIsControlled(uint32_t agentId) {
    return agentId == CharCliAgentGetControlled();
}

}  // namespace

bool GmItemMaskHasArmor(uint32_t equipMask) {
    return ItemHelperMaskIsValid(equipMask) && (equipMask & EQUIP_MASK_ARMOR) != 0;
}

bool GmItemMaskHasWeapon(uint32_t equipMask) {
    return ItemHelperMaskIsValid(equipMask) && (equipMask & EQUIP_MASK_WEAPON) != 0;
}

uint32_t GmItemGetInventoryAgent(uint32_t inventoryId) {
    if (!inventoryId) {
        LogMsg(2, "GmItemGetInventoryAgent: no inventory");
        return 0;
    }
    // The player inventory is compared only once it exists; heroes are searched afterwards, with
    // index as the enumeration's cursor.
    if (ItemCliHasPlayerInventory() && inventoryId == ItemCliGetPlayerInventory())
        return CharCliAgentGetControlled();
    uint32_t index = 0;
    while (const CharCliHeroActive* hero = CharCliHeroEnum(&index)) {
        if (hero->inventoryId == inventoryId)
            return hero->agent;
    }
    return 0;
}

uint32_t GmItemGetAgentInventory(uint32_t agentId) {
    if (!agentId || agentId > ITEM_HELPER_AGENT_ID_MAX) {
        LogMsg(2, "GmItemGetAgentInventory: agent id %u out of range", agentId);
        return 0;
    }
    // A controlled character whose inventory has not arrived yet yields 0 here and is not looked
    // up among the heroes.
    if (ItemHelperIsControlled(agentId))
        return ItemCliHasPlayerInventory() ? ItemCliGetPlayerInventory() : 0;
    const CharCliHeroActive* hero = CharCliHeroFindAgent(agentId);
    return hero ? hero->inventoryId : 0;
}

void GmItemEquip(uint32_t sourceItemId, uint32_t targetAgentId) {
    ASSERT_MSG(sourceItemId, "sourceItemId");
    ASSERT_MSG(targetAgentId, "targetAgentId");
    UiPlaySound(ITEM_HELPER_EQUIP_SOUND, false);
    if (ItemHelperIsControlled(targetAgentId)) {
        s_itemHelperRequests->equip(sourceItemId);
        return;
    }
    ASSERT_MSG(CharCliHeroFindAgent(targetAgentId), "");
    // The agent comes first here, the reverse of GmItemEquip's own parameters; both are uint32_t,
    // so the compiler would not notice a swap.
    s_itemHelperRequests->equipTo(targetAgentId, sourceItemId);
}

void GmItemMoveToBag(uint32_t sourceItemId, uint32_t quantity, int32_t targetBag, uint32_t targetSlot) {
    ASSERT_MSG(sourceItemId, "sourceItemId");
    ASSERT_MSG(ItemCliValidate(sourceItemId), "ItemCliValidate(sourceItemId)");
    ASSERT_MSG(quantity, "quantity");
    ASSERT_MSG(targetBag < int32_t(ITEM_BAG_SLOTS), "targetBag < ITEM_BAG_SLOTS");
    // ITEM_BAG_SLOTS is one past the last bag slot and means that the item provides no bag.
    uint32_t providedBagSlot = ITEM_BAG_SLOTS;
    uint32_t providedBagItems = 0;
    ItemCliBagItemGetBag(sourceItemId, &providedBagSlot, &providedBagItems);
    // Moving a bag that holds the player's items would leave them without a bag.
    if (providedBagSlot != ITEM_BAG_SLOTS)
        return;
    uint32_t quantityTotal = ItemCliGetQuantity(sourceItemId);
    uint32_t equipSlot = ItemCliGetEquippedSlot(sourceItemId);
    // ITEM_EQUIP_SLOTS likewise means not worn. A bag item is sorted out before the quantity is
    // looked at, so it never becomes a split.
    if (equipSlot == ITEM_EQUIP_SLOTS) {
        ItemCliData data;
        ItemCliGetData(sourceItemId, &data);
        if (data.type == ITEM_TYPE_BAG)
            s_itemHelperRequests->moveBagItem(sourceItemId, targetBag, targetSlot);
        else if (quantity == quantityTotal)
            s_itemHelperRequests->moveItem(sourceItemId, targetBag, targetSlot);
        else
            s_itemHelperRequests->splitItem(sourceItemId, quantity, targetBag, targetSlot);
        return;
    }
    ASSERT_MSG(quantity == quantityTotal, "quantity == sourceQuantityTotal");
    // The request for a worn item names its wearer, who is found through the inventory holding the
    // item.
    uint32_t agentId = GmItemGetInventoryAgent(ItemCliItemGetInventoryId(sourceItemId));
    if (!agentId) {
        LogMsg(2, "GmItemMoveToBag: item %u is worn by no agent of ours", sourceItemId);
        return;
    }
    GmItemMoveAgentItemToBag(agentId, equipSlot, targetBag, targetSlot);
}

void GmItemMoveAgentItemToBag(uint32_t sourceAgentId, uint32_t equipSlot, int32_t targetBag, uint32_t targetSlot) {
    ASSERT_MSG(sourceAgentId, "sourceAgentId");
    UiPlaySound(ITEM_HELPER_MOVE_SOUND, false);
    // The unequip requests take a bag id where the loose moves take a bag slot, so the slot is
    // translated first.
    uint32_t bagId = ItemCliInventoryGetBagId(targetBag);
    if (ItemHelperIsControlled(sourceAgentId)) {
        s_itemHelperRequests->unequip(equipSlot, bagId, targetSlot);
        return;
    }
    ASSERT_MSG(CharCliHeroFindAgent(sourceAgentId), "");
    s_itemHelperRequests->unequipFrom(sourceAgentId, equipSlot, bagId, targetSlot);
}

void GmItemTestSetRequests(const GmItemRequests* requests) {
    // Only the pointer is kept, so a table passed in must outlive its use here.
    s_itemHelperRequests = requests ? requests : &ITEM_HELPER_DEFAULT_REQUESTS;
}
