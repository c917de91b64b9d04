// The accessors through which the interface reads items, bags and inventories (itemcli.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "client/item/itemcliint.h"

using ItemClient::CBag;
using ItemClient::CInventory;
using ItemClient::CItem;

namespace {

// For accessors that demand a known item. Those that must bear an unknown id, such as
// ItemCliHasDetails and ItemCliGetData, call IItemFind and deal with null themselves.
CItem* GetItem(uint32_t itemId) {
    CItem* item = IItemFind(itemId);
    ASSERT_MSG(item, "item");
    return item;
}

// Asserts while no player inventory is set, so callers that may run that early should ask
// ItemCliHasPlayerInventory first.
CInventory* GetPlayerInventory() {
    CInventory* inventory = IItemCliGetContext()->playerInventory;
    ASSERT_MSG(inventory, "inventory");
    return inventory;
}

CInventory* GetInventory(uint32_t ownerId) {
    CInventory* inventory = IInventoryFind(ownerId);
    ASSERT_MSG(inventory, "inventory");
    return inventory;
}

// The slot is signed, so negatives are caught before the cast would turn them into large numbers.
// The result is null when no bag sits in the slot, and callers must test for that.
CBag* PlayerBag(int32_t bagSlot) {
    ASSERT_MSG(bagSlot >= 0, "bagSlot >= 0");
    ASSERT_MSG(uint32_t(bagSlot) < ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
    return GetPlayerInventory()->bags[bagSlot];
}

// The bag slots that hold the bags of `kind`.
struct KindSlots {
    uint32_t first;
    // Inclusive, so a kind with a single slot has `first` equal to `last`.
    uint32_t last;
};
// The equipment bag has no range here and would reach the assertion; CollectItems handles it
// before calling.
KindSlots SlotsOfKind(uint32_t kind) {
    switch (kind) {
    case ITEM_BAG_BASIC:
        return {ITEM_BAG_SLOT_BASIC_FIRST, ITEM_BAG_SLOT_BASIC_LAST};
    case ITEM_BAG_SLOT6:
        return {ITEM_BAG_SLOT_SIXTH, ITEM_BAG_SLOT_SIXTH};
    case ITEM_BAG_STORAGE:
        return {ITEM_BAG_SLOT_STORAGE_FIRST, ITEM_BAG_SLOTS - 1};
    case ITEM_BAG_SLOT5:
        return {ITEM_BAG_SLOT_FIFTH, ITEM_BAG_SLOT_FIFTH};
    default:
        ASSERT_NO_SWITCH_CASE(bagType);
    }
}

// `count` runs on across calls, so `capacity` limits the whole list and not one bag: with capacity
// 20 and 18 ids already collected, this bag adds two at most. Empty slots are skipped, so
// positions in the list say nothing about slots.
void CollectBag(const CBag* bag, uint32_t capacity, uint32_t* ids, uint32_t* count) {
    if (!bag)
        return;
    for (uint32_t slot = 0; slot < bag->Capacity() && *count < capacity; ++slot) {
        if (const CItem* item = bag->slots[slot])
            ids[(*count)++] = item->itemId;
    }
}

// Appends the ids of the items in the inventory's bags of `kind`, in bag then slot order, until
// `*count` reaches `capacity`.
void CollectItems(const CInventory* inventory, uint32_t kind, uint32_t capacity, uint32_t* ids, uint32_t* count) {
    // Equipment hangs on its own pointer and is not looked up by bag slot.
    if (kind == ITEM_BAG_EQUIP) {
        CollectBag(inventory->bagEquip, capacity, ids, count);
        return;
    }
    KindSlots slots = SlotsOfKind(kind);
    for (uint32_t bagSlot = slots.first; bagSlot <= slots.last; ++bagSlot)
        CollectBag(inventory->bags[bagSlot], capacity, ids, count);
}

// The definition id when the item has details and its loot-definition flag is `loot`.
uint32_t GetDefinition(uint32_t itemId, uint32_t* definitionId, bool loot) {
    const CItem* item = IItemFind(itemId);
    *definitionId = 0;
    // The masked flag is turned into a bool before the comparison, as the raw bit would not equal
    // `true`. An unknown item, one without details and one of the other definition kind all return
    // 0, with the id set to 0.
    if (!item || !item->IsDetailHigh() || bool(item->data.flags & ITEM_DATA_FLAG_LOOT_DEF) != loot)
        return 0;
    *definitionId = item->definitionId;
    return 1;
}

}  // namespace

// ITEM_EQUIP_SLOTS is one past the last valid slot and serves as the answer for no slot, here and
// in ItemCliGetEquippedSlot.
uint32_t ItemCliTypeGetEquipSlot(uint32_t type) {
    return type < ITEM_TYPES ? ConstItemGetType(type)->equipSlot : ITEM_EQUIP_SLOTS;
}

uint32_t ItemCliValidate(uint32_t itemId) {
    return IItemFind(itemId) != nullptr;
}

uint32_t ItemCliHasDetails(uint32_t itemId) {
    const CItem* item = IItemFind(itemId);
    return item && item->IsDetailHigh();
}

// An unknown id yields a default record, so the caller cannot tell it from the data alone and may
// need ItemCliValidate.
void ItemCliGetData(uint32_t itemId, ItemCliData* data) {
    const CItem* item = IItemFind(itemId);
    *data = item ? item->data : ItemCliData();
}

uint32_t ItemCliGetQuantity(uint32_t itemId) {
    return GetItem(itemId)->quantity;
}

uint32_t ItemCliGetSlot(uint32_t itemId) {
    return GetItem(itemId)->slot;
}

// An item in no bag gives ITEM_BAG_SLOTS, which no real bag slot equals.
uint32_t ItemCliGetBagSlot(uint32_t itemId) {
    const CBag* bag = GetItem(itemId)->holdingBag;
    return bag ? bag->bagSlot : ITEM_BAG_SLOTS;
}

uint32_t ItemCliIsInInventory(uint32_t itemId) {
    return GetItem(itemId)->IsInInventory();
}

// Returns 0 both for an unknown item and for one that belongs to no inventory.
uint32_t ItemCliItemGetInventoryId(uint32_t itemId) {
    const CItem* item = IItemFind(itemId);
    const CInventory* inventory = item ? IItemGetInventory(item) : nullptr;
    return inventory ? inventory->ownerId : 0;
}

// Simple means a single piece, without a name tag and without the flag that rules it out.
uint32_t ItemCliIsSimple(uint32_t itemId) {
    const CItem* item = GetItem(itemId);
    return item->quantity <= 1 && !item->nameTag && !(item->data.flags & ITEM_DATA_FLAG_NOT_SIMPLE);
}

// An item's slot counts within whichever bag holds it, so it is an equipment slot only when that
// bag is the equipment bag.
uint32_t ItemCliGetEquippedSlot(uint32_t itemId) {
    const CItem* item = GetItem(itemId);
    return item->holdingBag && item->holdingBag->kind == ITEM_BAG_EQUIP ? item->slot : ITEM_EQUIP_SLOTS;
}

uint32_t ItemCliGetEquipSetMask(uint32_t itemId) {
    return GetItem(itemId)->weaponSetMask;
}

uint32_t ItemCliGetFormula(uint32_t itemId) {
    return GetItem(itemId)->formula;
}

uint32_t ItemCliGetFormulaQuantity(uint32_t itemId) {
    const CItem* item = GetItem(itemId);
    return item->formula == ITEM_FORMULA_NONE ? 0 : item->formulaQuantity;
}

uint32_t ItemCliGetItemDef(uint32_t itemId, uint32_t* definitionId) {
    return GetDefinition(itemId, definitionId, false);
}

uint32_t ItemCliGetLootDef(uint32_t itemId, uint32_t* definitionId) {
    return GetDefinition(itemId, definitionId, true);
}

uint32_t ItemCliHasPlayerInventory() {
    return IItemCliGetContext()->playerInventory != nullptr;
}

uint32_t ItemCliIsBasicBagSlot(uint32_t bagSlot) {
    return bagSlot <= ITEM_BAG_SLOT_BASIC_LAST;
}

uint32_t ItemCliGetPlayerInventory() {
    return GetPlayerInventory()->ownerId;
}

int32_t ItemCliGetGold() {
    return GetPlayerInventory()->gold;
}

int32_t ItemCliGetStorageGold() {
    return GetPlayerInventory()->storageGold;
}

uint32_t ItemCliGetStorageBagCount() {
    return GetPlayerInventory()->storageBagCount;
}

uint32_t ItemCliGetEquipSet() {
    return GetPlayerInventory()->activeSet;
}

// Writes 0 for an empty place. A two-handed first item also makes the second 0, even if the set
// still has one there.
void ItemCliGetEquipSetItems(uint32_t set, uint32_t* first, uint32_t* second) {
    ASSERT_MSG(set < ITEM_PLAYER_EQUIP_SETS, "set < ITEM_PLAYER_EQUIP_SETS");
    const ItemClient::CWeaponSet& pair = GetPlayerInventory()->sets[set];
    *first = pair.first ? pair.first->itemId : 0;
    bool twoHanded = pair.first && (pair.first->data.flags & ITEM_DATA_FLAG_TWO_HANDED);
    *second = pair.second && !twoHanded ? pair.second->itemId : 0;
}

uint32_t ItemCliInventoryGetBagId(int32_t bagSlot) {
    // -1 is accepted as no bag and answered before PlayerBag would assert on it; other negative
    // slots do assert.
    if (bagSlot == -1)
        return 0;
    const CBag* bag = PlayerBag(bagSlot);
    return bag ? bag->bagId : 0;
}

// Counts the filled slots, whereas ItemCliInventoryGetBagSize gives the capacity. Both return 0
// when the slot has no bag.
uint32_t ItemCliInventoryGetBagItemCount(int32_t bagSlot) {
    const CBag* bag = PlayerBag(bagSlot);
    return bag ? bag->usedSlots : 0;
}

uint32_t ItemCliInventoryGetBagSize(int32_t bagSlot) {
    const CBag* bag = PlayerBag(bagSlot);
    return bag ? bag->Capacity() : 0;
}

uint32_t ItemCliInventoryGetBagItem(int32_t bagSlot) {
    const CBag* bag = PlayerBag(bagSlot);
    // A bag can exist without an item that stands for it, so both links are tested.
    return bag && bag->bagItem ? bag->bagItem->itemId : 0;
}

uint32_t ItemCliHasInventory(uint32_t ownerId) {
    return IInventoryFind(ownerId) ? 1 : 0;
}

// `active` is set to 0 before the early return, so it can be read whatever the result. The owner's
// inventory must exist, though its equipment bag may be missing.
uint32_t ItemCliGetEquippedItem(uint32_t ownerId, uint32_t slot, uint32_t* active) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < ITEM_EQUIP_SLOTS");
    const CInventory* inventory = GetInventory(ownerId);
    *active = 0;
    const CBag* bag = inventory->bagEquip;
    // A slot below ITEM_EQUIP_SLOTS can still lie past the end of this bag, hence the second
    // check.
    const CItem* item = bag && slot < bag->Capacity() ? bag->slots[slot] : nullptr;
    if (!item)
        return 0;
    *active = IInventoryIsEquipActive(inventory, item);
    return item->itemId;
}

// Unlike most player accessors this one returns 0 when there is no player inventory yet. Whether
// the item is active is not passed on.
uint32_t ItemCliGetEquippedItem(uint32_t slot) {
    const CInventory* inventory = IItemCliGetContext()->playerInventory;
    if (!inventory)
        return 0;
    uint32_t active;
    return ItemCliGetEquippedItem(inventory->ownerId, slot, &active);
}

// `words` needs room for a whole ItemEquipSpec, since that many bytes are written even without a
// valid description; the caller then gets a default one and a result of 0.
uint32_t ItemCliGetEquipSpec(uint32_t ownerId, uint32_t* words) {
    const CInventory* inventory = GetInventory(ownerId);
    bool valid = inventory->equipSpec && inventory->equipSpec->valid;
    const ItemEquipSpec copy = valid ? inventory->equipSpec->description : ItemEquipSpec();
    std::memcpy(words, &copy, sizeof(copy));
    return valid;
}

uint32_t ItemCliHasEquipSpec(uint32_t ownerId) {
    const CInventory* inventory = IInventoryFind(ownerId);
    return inventory && inventory->equipSpec && inventory->equipSpec->valid;
}

// Here a position in the array is the slot number and 0 marks an empty slot, unlike the packed
// lists of CollectBag. Without a bag the caller's array is left as it was.
void ItemCliInventoryGetBag(int32_t bagSlot, TArray<uint32_t>* ids) {
    const CBag* bag = PlayerBag(bagSlot);
    if (!bag)
        return;
    ids->SetCount(bag->Capacity());
    for (uint32_t slot = 0; slot < bag->Capacity(); ++slot)
        (*ids)[slot] = bag->slots[slot] ? bag->slots[slot]->itemId : 0;
}

// For an item that is no bag, or a bag not in use, the answer is ITEM_BAG_SLOTS and a count of 0.
void ItemCliBagItemGetBag(uint32_t itemId, uint32_t* bagSlot, uint32_t* count) {
    const CItem* item = GetItem(itemId);
    *bagSlot = ITEM_BAG_SLOTS;
    *count = 0;
    if (item->data.type == ITEM_TYPE_BAG && item->ownBag) {
        *bagSlot = item->ownBag->bagSlot;
        *count = item->ownBag->usedSlots;
    }
}

// Finds one match per call. Starting with 0 and passing each returned id back in walks through all
// matches, until 0 ends the search.
uint32_t ItemCliFindInBackpack(uint32_t definitionId, uint32_t previousItemId) {
    const CInventory* inventory = GetPlayerInventory();
    uint32_t bagSlot = ITEM_BAG_SLOT_BASIC_FIRST;
    uint32_t slot = 0;
    if (previousItemId) {
        const CItem* previous = IItemFind(previousItemId);
        ASSERT_MSG(previous, "prevItem");
        const CBag* bag = previous->holdingBag;
        // The search can resume only from an item still in a basic bag of the player's inventory.
        // If it has moved elsewhere, its old place is unknown and the search ends.
        if (!bag || bag->kind != ITEM_BAG_BASIC || bag->inventory != inventory)
            return 0;
        bagSlot = bag->bagSlot;
        // Resumes one past the previous item: after slot 4 of a bag it looks at slot 5. If slot 4
        // was the last one, the inner loop does nothing and the next bag follows.
        slot = previous->slot + 1u;
    }
    // The slot returns to 0 in the loop's own step, so only the first bag starts midway and
    // skipping a missing bag resets it too.
    for (; bagSlot <= ITEM_BAG_SLOT_BASIC_LAST; ++bagSlot, slot = 0) {
        const CBag* bag = inventory->bags[bagSlot];
        if (!bag)
            continue;
        for (; slot < bag->Capacity(); ++slot) {
            const CItem* item = bag->slots[slot];
            if (item && item->definitionId == definitionId)
                return item->itemId;
        }
    }
    return 0;
}

// Lists basic bags first and equipment after them; storage and the other bag kinds are left out. A
// count equal to `capacity` can mean that the list was cut short, with equipment the first to be
// lost.
void ItemCliInventoryEnumItems(uint32_t ownerId, uint32_t capacity, uint32_t* ids, uint32_t* count) {
    const CInventory* inventory = GetInventory(ownerId);
    *count = 0;
    CollectItems(inventory, ITEM_BAG_BASIC, capacity, ids, count);
    CollectItems(inventory, ITEM_BAG_EQUIP, capacity, ids, count);
}
