// The item requests to the game server (itemcli.h): each checks its arguments against the
// client's records and sends its record, one 32-bit slot per field; the client changes nothing
// until the server answers.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcliint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

using ItemClient::CBag;
using ItemClient::CInventory;
using ItemClient::CItem;

namespace {

// The code is the first word of every request and tells the server how to read the words behind
// it. REQ_BAG_MOVE has two senders, ItemCliMoveBagItem and ItemCliBagMoveRequest, which must keep
// the same layout.
enum ItemRequest : uint32_t {
    REQ_BOOK = 0x63,
    REQ_BOOK_ITEM = 0x64,
    REQ_BOOK_PAGE = 0x65,
    REQ_DESTROY = 0x67,
    REQ_DYE = 0x68,
    REQ_BAG_EQUIP = 0x69,
    REQ_APPLY = 0x6A,
    REQ_USE_WITH = 0x6B,
    REQ_ITEM = 0x6E,
    REQ_MOVE_TO_BAG = 0x70,
    REQ_AUXILIARY_BAG = 0x71,
    REQ_BAG_SLOT = 0x72,
    REQ_MOVE_QUANTITY = 0x73,
    REQ_MOVE_TO_ITEM = 0x75,
    REQ_TOOL_CANCEL = 0x76,
    REQ_TOOL_ACKNOWLEDGE = 0x77,
    REQ_TOOL_CONFIRM = 0x78,
    REQ_TOOL_CHOOSE = 0x79,
    REQ_STORAGE_GOLD = 0x7A,
    REQ_BAG_MOVE = 0x7B,
    REQ_ACTION = 0x7C,
    REQ_UPGRADE = 0x7D,
    REQ_TARGET_ITEM = 0x7E,
    REQ_UPGRADE_CONFIRM = 0x7F,
    REQ_UPGRADE_CANCEL = 0x80,
    REQ_SLOT_COLOR = 0x82,
    REQ_EQUIP_SPEC = 0x83,
    REQ_PVP_EQUIP = 0x84,
};

// The unlock ids a PvP equipment request has room for.
const uint32_t ITEM_UPGRADE_SLOTS_MAX = 4;

// Without a connection the request is dropped silently and the caller is not told, so a 1 from
// Move means that the checks passed, not that the server got anything.
void SendRecord(const void* record, uint32_t bytes) {
    if (MsgConn* conn = GcGameGetConn())
        MsgSend(conn, bytes, record);
}

// For requests made only of 32-bit words, the code first. The length follows from the list: {code,
// item, value} goes out as 12 bytes.
void Send(std::initializer_list<uint32_t> words) {
    SendRecord(words.begin(), uint32_t(words.size() * sizeof(uint32_t)));
}

// The text is passed in so that a failure names the argument of the calling function and not this
// helper's.
void AssertItem(uint32_t itemId, const char* text) {
    ASSERT_MSG(IItemFind(itemId), text);
}

// The requests that take a bag slot all mean the player's own inventory, so it must exist before
// they are made.
CInventory* PlayerInventory() {
    CInventory* inventory = IItemCliGetContext()->playerInventory;
    ASSERT_MSG(inventory, "inventory");
    return inventory;
}

// The basic bag a move goes to: bag slot -1 takes the first one with room.
const CBag* MoveTarget(const CInventory* inventory, int32_t bagSlot) {
    // A slot given outright must be in range and hold a bag, else the result is null. The sign is
    // tested before the cast, which would turn -2 into a huge number.
    if (bagSlot != -1)
        return bagSlot >= 0 && uint32_t(bagSlot) < ITEM_BAG_SLOTS ? inventory->bags[bagSlot] : nullptr;
    for (uint32_t slot = ITEM_BAG_SLOT_BASIC_FIRST; slot <= ITEM_BAG_SLOT_BASIC_LAST; ++slot) {
        const CBag* bag = inventory->bags[slot];
        // A bag is full when its used slots equal its capacity: 20 of 20 is passed over, 19 of 20
        // is taken.
        if (bag && bag->usedSlots != bag->Capacity())
            return bag;
    }
    return nullptr;
}

// Serves both move requests: a null quantity moves the whole item, otherwise that many of it.
// Answers 1 when it made a request and 0 when there was nothing valid to ask for.
uint32_t Move(uint32_t itemId, const uint32_t* quantity, int32_t bagSlot, uint32_t slot) {
    const CInventory* inventory = PlayerInventory();
    const CBag* bag = MoveTarget(inventory, bagSlot);
    const CItem* item = IItemFind(itemId);
    // An item already in the wanted slot of the wanted bag needs no request. The null tests come
    // first because the comparison reads the item.
    if (!bag || !item || (item->holdingBag == bag && item->slot == slot))
        return 0;
    // Asking for the full quantity is allowed: with 5 in the item, 5 passes and 6 does not.
    if (quantity && item->quantity < *quantity)
        return 0;
    if (quantity)
        Send({REQ_MOVE_QUANTITY, itemId, *quantity, bag->bagId, slot});
    else
        Send({REQ_MOVE_TO_BAG, itemId, bag->bagId, slot});
    return 1;
}

}  // namespace

void ItemCliBookRequest(uint32_t itemId) {
    AssertItem(itemId, "context->itemTable.Get(itemId)");
    Send({REQ_BOOK, itemId});
}

void ItemCliBookItemRequest(uint32_t sourceItemId, uint32_t targetItemId, uint32_t value) {
    AssertItem(sourceItemId, "context->itemTable.Get(sourceItemId)");
    AssertItem(targetItemId, "context->itemTable.Get(targetItemId)");
    Send({REQ_BOOK_ITEM, sourceItemId, targetItemId, value});
}

void ItemCliBookPageRequest(uint32_t itemId, uint32_t page, int32_t bagSlot, uint32_t value) {
    AssertItem(itemId, "context->itemTable.Get(sourceItemId)");
    ASSERT(page < 18);
    const CInventory* inventory = PlayerInventory();
    uint32_t bagId = 0;
    // Both -1 and ITEM_BAG_SLOTS stand for no particular bag and send bag id 0. Any other slot
    // must hold a bag, and for an empty one nothing is sent.
    if (bagSlot != -1 && bagSlot != int32_t(ITEM_BAG_SLOTS)) {
        ASSERT_MSG(bagSlot >= 0 && uint32_t(bagSlot) < ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
        const CBag* bag = inventory->bags[bagSlot];
        if (!bag)
            return;
        bagId = bag->bagId;
    }
    Send({REQ_BOOK_PAGE, itemId, page, bagId, value});
}

void ItemCliDestroyItem(uint32_t itemId) {
    AssertItem(itemId, "context->itemTable.Get(itemId)");
    Send({REQ_DESTROY, itemId});
}

void ItemCliDye(uint32_t itemId, uint32_t dyeCount, const uint32_t* dyeItems) {
    AssertItem(itemId, "context->itemTable.Get(dstItemId)");
    ASSERT_MSG(dyeCount > 0, "dyeItemCount > 0");
    // This limit also keeps the loop below inside the record, whose room is ITEM_DYE_MIX_MAX item
    // ids.
    ASSERT_MSG(dyeCount <= ITEM_DYE_MIX_MAX, "dyeItemCount <= ITEM_DYE_MIX_MAX");
    // Places not filled stay 0, and the record always goes out at full size. With two dyes, words
    // 3 and 4 hold their ids, the rest are 0, and the count tells how many to read.
    uint32_t record[3 + ITEM_DYE_MIX_MAX] = {REQ_DYE, itemId, dyeCount};
    for (uint32_t i = 0; i < dyeCount; ++i) {
        AssertItem(dyeItems[i], "context->itemTable.Get(dyeItemId[index])");
        record[3 + i] = dyeItems[i];
    }
    SendRecord(record, sizeof(record));
}

void ItemCliBagEquipRequest(uint32_t itemId, uint32_t value) {
    const CItem* item = IItemFind(itemId);
    ASSERT_MSG(item, "item");
    ASSERT_MSG(item->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
    // The item must not have its bag yet; ItemCliBagMoveRequest asserts the opposite.
    ASSERT_MSG(!item->ownBag, "!item->GetBag()");
    // The value goes out counted from 1, so 0 is sent as 1.
    Send({REQ_BAG_EQUIP, itemId, value + 1});
}

void ItemCliApplyItem(uint32_t sourceItemId, uint32_t targetItemId) {
    AssertItem(sourceItemId, "context->itemTable.Get(srcItemId)");
    AssertItem(targetItemId, "context->itemTable.Get(dstItemId)");
    Send({REQ_APPLY, sourceItemId, targetItemId});
}

void ItemCliUseItemWith(uint32_t itemId, uint32_t value) {
    AssertItem(itemId, "context->itemTable.Get(itemId)");
    Send({REQ_USE_WITH, itemId, value});
}

void ItemCliItemRequest(uint32_t itemId) {
    AssertItem(itemId, "context->itemTable.Get(itemId)");
    Send({REQ_ITEM, itemId});
}

uint32_t ItemCliMoveToBag(uint32_t itemId, int32_t bagSlot, uint32_t slot) {
    return Move(itemId, nullptr, bagSlot, slot);
}

uint32_t ItemCliMoveQuantityToBag(uint32_t itemId, uint32_t quantity, int32_t bagSlot, uint32_t slot) {
    return Move(itemId, &quantity, bagSlot, slot);
}

uint32_t ItemCliMoveBagItem(uint32_t itemId, int32_t bagSlot, uint32_t slot) {
    const CItem* item = IItemFind(itemId);
    ASSERT_MSG(item && item->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
    // A slot of -1 picks the first basic bag with room, as in Move.
    const CBag* bag = MoveTarget(PlayerInventory(), bagSlot);
    // Compared with the slot counted from 0, as the client's records have it; the shift by one
    // belongs to the message alone.
    if (!bag || (item->holdingBag == bag && item->slot == slot))
        return 0;
    // The server counts the slots of this request from 1.
    Send({REQ_BAG_MOVE, itemId, bag->bagId, slot + 1});
    return 1;
}

void ItemCliAuxiliaryBagRequest(int32_t bagSlot) {
    // Only the sixth bag slot has this request; any other is passed over without an assertion.
    if (bagSlot != int32_t(ITEM_BAG_SLOT_SIXTH))
        return;
    const CBag* bag = PlayerInventory()->bags[ITEM_BAG_SLOT_SIXTH];
    ASSERT_MSG(bag, "bag");
    Send({REQ_AUXILIARY_BAG, bag->bagId});
}

void ItemCliBagSlotRequest(int32_t bagSlot, int32_t value) {
    // Negative numbers are turned away before the casts, which would make them large unsigned
    // values.
    if (bagSlot < 0 || value < 0 || uint32_t(bagSlot) >= ITEM_BAG_SLOTS)
        return;
    if (PlayerInventory()->bags[bagSlot])
        Send({REQ_BAG_SLOT, uint32_t(bagSlot), uint32_t(value)});
}

void ItemCliMoveToItem(uint32_t sourceItemId, uint32_t targetOwnerId, uint32_t targetItemId) {
    ASSERT_MSG(targetOwnerId, "targetInventoryId");
    ASSERT_MSG(sourceItemId, "sourceItemId");
    ASSERT_MSG(targetItemId, "targetItemId");
    ASSERT_MSG(IInventoryFind(targetOwnerId), "context->inventoryTable.Get(targetInventoryId)");
    AssertItem(sourceItemId, "context->itemTable.Get(sourceItemId)");
    AssertItem(targetItemId, "context->itemTable.Get(targetItemId)");
    // The target's owner goes first in the record, although it is the second parameter.
    Send({REQ_MOVE_TO_ITEM, targetOwnerId, sourceItemId, targetItemId});
}

void ItemCliToolCancel() {
    Send({REQ_TOOL_CANCEL});
}

void ItemCliToolAcknowledge() {
    Send({REQ_TOOL_ACKNOWLEDGE});
}

void ItemCliToolConfirm() {
    Send({REQ_TOOL_CONFIRM});
}

void ItemCliToolChoose(uint32_t value) {
    Send({REQ_TOOL_CHOOSE, value});
}

void ItemCliStorageGoldRequest(uint32_t value1, uint32_t value2) {
    Send({REQ_STORAGE_GOLD, value1, value2});
}

void ItemCliBagMoveRequest(uint32_t itemId, int32_t bagSlot, uint32_t value) {
    const CItem* item = IItemFind(itemId);
    ASSERT_MSG(item, "item");
    ASSERT_MSG(item->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
    ASSERT_MSG(item->ownBag, "item->GetBag()");
    const CInventory* inventory = PlayerInventory();
    // A slot that is out of range or empty does not stop the request here but sends bag id 0,
    // whereas ItemCliMoveBagItem sends nothing. Nor does -1 search for a bag with room.
    const CBag* bag = bagSlot >= 0 && uint32_t(bagSlot) < ITEM_BAG_SLOTS ? inventory->bags[bagSlot] : nullptr;
    Send({REQ_BAG_MOVE, itemId, bag ? bag->bagId : 0, value + 1});
}

void ItemCliItemAction(uint32_t itemId) {
    ASSERT_MSG(itemId, "itemId");
    AssertItem(itemId, "context->itemTable.Get(itemId)");
    Send({REQ_ACTION, itemId});
}

void ItemCliUpgradeRequest(uint32_t value, uint32_t upgradeItemId) {
    ASSERT_MSG(upgradeItemId, "upgradeItemId");
    AssertItem(upgradeItemId, "context->itemTable.Get(upgradeItemId)");
    Send({REQ_UPGRADE, value, upgradeItemId});
}

void ItemCliTargetItemRequest(uint32_t targetOwnerId, uint32_t targetItemId) {
    ASSERT_MSG(targetOwnerId, "targetInventoryId");
    ASSERT_MSG(IInventoryFind(targetOwnerId), "context->inventoryTable.Get(targetInventoryId)");
    ASSERT_MSG(targetItemId, "targetItemId");
    AssertItem(targetItemId, "context->itemTable.Get(targetItemId)");
    Send({REQ_TARGET_ITEM, targetOwnerId, targetItemId});
}

void ItemCliUpgradeConfirm() {
    Send({REQ_UPGRADE_CONFIRM});
}

void ItemCliUpgradeCancel() {
    Send({REQ_UPGRADE_CANCEL});
}

void ItemCliSetSlotColor(uint32_t equipSlot, uint32_t color) {
    ASSERT_MSG(equipSlot < ITEM_EQUIP_SLOTS, "equipSlot < ITEM_EQUIP_SLOTS");
    ASSERT_MSG(color < ITEM_COLORS, "color < ITEM_COLORS");
    Send({REQ_SLOT_COLOR, equipSlot, color});
}

void ItemCliRequestEquipSpec(uint32_t ownerId) {
    CInventory* inventory = IInventoryFind(ownerId);
    ASSERT_MSG(inventory, "inventory");
    // Made at the first request and kept for later ones. It must exist before the answer comes,
    // because ItemCliOnEquipSpec drops a description that has no block to go into.
    if (!inventory->equipSpec)
        inventory->equipSpec = MemNewObject<ItemClient::CEquipSpecBlock>(__FILE__, __LINE__);
    // Marks the former description as out of date until ItemCliOnEquipSpec has stored the answer
    // and sets this to 1 again.
    inventory->equipSpec->valid = 0;
    Send({REQ_EQUIP_SPEC, ownerId});
}

void ItemCliPvpEquipRequest(uint32_t ownerId, uint32_t pvpItemIndex, uint32_t unlockCount, const uint32_t* unlockIds,
                            uint32_t color, uint32_t equipSlot, uint32_t value) {
    ASSERT_MSG(IInventoryFind(ownerId), "context->inventoryTable.Get(inventoryId)");
    ASSERT_MSG(unlockCount <= ITEM_UPGRADE_SLOTS, "unlockCount <= ITEM_UPGRADE_SLOTS");
    ASSERT_MSG(pvpItemIndex < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
    // ITEM_EQUIP_SLOTS itself is accepted here, one more than ItemCliSetSlotColor allows.
    ASSERT_MSG(equipSlot <= ITEM_EQUIP_SLOTS, "equipSlot <= ITEM_EQUIP_SLOTS");
    // The one request that is not made of 32-bit words alone, so it is built as a struct and sent
    // by SendRecord instead of Send.
    struct {
        uint32_t code, owner, pvpItem, count;
        uint16_t unlocks[ITEM_UPGRADE_SLOTS_MAX];
        uint32_t color, equipSlot, value;
    } record = {REQ_PVP_EQUIP, ownerId, pvpItemIndex, unlockCount, {}, color, equipSlot, value};
    // 16 bytes for the first four words, 8 for the four 16-bit unlock ids and 12 for the last
    // three words. The ids fill whole words, so no padding arises; an odd number of them would
    // bring some in.
    static_assert(sizeof(record) == 36, "the PvP equipment request is 36 bytes");
    for (uint32_t i = 0; i < unlockCount; ++i) {
        ASSERT_MSG(unlockIds[i] < ITEM_PVP_UNLOCK_COUNT, "unlockId[index] < ITEM_PVP_UNLOCK_COUNT");
        // Each id is tested before it is narrowed to 16 bits; places beyond the count keep the 0
        // they were initialised with.
        record.unlocks[i] = uint16_t(unlockIds[i]);
    }
    ASSERT_MSG(unlockCount < ITEM_UPGRADE_SLOTS_MAX, "unlockCount < ITEM_UPGRADE_SLOTS_MAX");
    SendRecord(&record, sizeof(record));
}
