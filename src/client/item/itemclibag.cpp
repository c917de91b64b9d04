// Bags and inventories: attaching, moving and removing bags and items, weapon sets, the held
// item and gold, with the UI messages each posts (itemcliint.h). The receive entries have checked
// what the server chose; what is asserted here is the entries' own doing.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcliint.h"
#include "client/item/itemcliui.h"

using ItemClient::CBag;
using ItemClient::CInventory;
using ItemClient::CItem;

namespace {

// The item type the held item re-announces in equipment slot 0.
const uint32_t HELD_WEAPON_TYPE = 6;

// A null item gives id 0, so a bag without a bag item can still be announced.
uint32_t ItemId(const CItem* item) {
    return item ? item->itemId : 0;
}

// An equipment bag counts only while it is the inventory's current one. A detached bag of that
// kind fails the test, and TakeItem and IInventoryPlaceItem then treat it as an ordinary bag.
bool IsEquipBag(const CInventory* inventory, const CBag* bag) {
    return bag == inventory->bagEquip && bag->kind == ITEM_BAG_EQUIP;
}

// Goes by the inventory's own table rather than by bag->inventory, which IInventoryDetachBag
// leaves set. The range test comes first because bags without a place in the table carry
// ITEM_BAG_SLOTS as their slot, which must not be used as an index.
bool IsAttached(const CInventory* inventory, const CBag* bag) {
    if (bag->kind == ITEM_BAG_EQUIP)
        return inventory->bagEquip == bag;
    return bag->bagSlot < ITEM_BAG_SLOTS && inventory->bags[bag->bagSlot] == bag;
}

// Registers the bag in the context but ties it to no inventory; the caller fills in the bag item
// and attaches it.
CBag* BagAllocate(uint32_t kind, uint32_t bagSlot, uint32_t bagId, uint32_t capacity) {
    ItemCliContext* context = IItemCliGetContext();
    CBag* bag = MemNewObject<CBag>(__FILE__, __LINE__);
    bag->kind = kind;
    bag->bagSlot = bagSlot;
    bag->bagId = bagId;
    bag->slots.SetCount(capacity);
    // A null entry is what marks a slot as empty in the loops and assertions below, so new slots
    // are cleared before anyone sees the bag.
    bag->slots.ZeroRange(0, capacity);
    // Holes left by BagRelease are filled before the array grows.
    if (context->freeBagIndexes.Count())
        context->bagArray[context->freeBagIndexes.Pop()] = bag;
    else
        context->bagArray.Add(bag);
    return bag;
}

// Forgets the bag; the items that still name it no longer do, so nothing keeps a freed bag.
void BagRelease(CBag* bag) {
    ItemCliContext* context = IItemCliGetContext();
    uint32_t index = 0;
    while (index < context->bagArray.Count() && context->bagArray[index] != bag)
        ++index;
    ASSERT_MSG(index != context->bagArray.Count(), "slot != m_bagArray.Count()");
    for (CItem* item : bag->slots) {
        // An item that already names another bag keeps that link; only links back to this bag are
        // cut. The same holds for the bag item's ownBag below.
        if (item && item->holdingBag == bag) {
            item->holdingBag = nullptr;
            item->slot = 0;
            item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
        }
    }
    if (bag->bagItem && bag->bagItem->ownBag == bag)
        bag->bagItem->ownBag = nullptr;
    // The entry is set to null, not deleted, so the other bags keep their indexes and the free
    // list stays valid. Loops over bagArray must therefore skip null entries.
    context->bagArray[index] = nullptr;
    context->freeBagIndexes.Add(index);
    MemDeleteObject(bag);
}

// An older bag of the id goes: detached first when attached, with the usual messages.
void ReleaseBagWithId(uint32_t bagId) {
    CBag* old = IBagFind(bagId);
    if (!old)
        return;
    // A detached bag may still name its inventory, and IInventoryDetachBag asserts that the bag
    // sits in its place, so the table is asked first.
    if (old->inventory && IsAttached(old->inventory, old))
        IInventoryDetachBag(old->inventory, old);
    BagRelease(old);
}

// The bag is announced before its contents, so a slot message names a bag the interface has
// already been told of.
void AnnounceBasicBag(CInventory* inventory, CBag* bag) {
    IItemCliPost(UI_MSG_ITEM_BAG_ADDED, {inventory->ownerId, bag->bagSlot, ItemId(bag->bagItem)});
    for (uint32_t slot = 0; slot < bag->Capacity(); ++slot) {
        if (CItem* item = bag->slots[slot])
            IItemCliPost(UI_MSG_ITEM_SLOT_ADDED, {inventory->ownerId, item->itemId, bag->bagSlot, slot});
    }
}

// Mirrors AnnounceBasicBag in reverse: the items go first, then the bag. It reads the slots and
// bagSlot, so it has to run while the bag still holds both unchanged.
void WithdrawBasicBag(CInventory* inventory, CBag* bag) {
    for (uint32_t slot = 0; slot < bag->Capacity(); ++slot) {
        if (CItem* item = bag->slots[slot])
            IItemCliPost(UI_MSG_ITEM_SLOT_REMOVED, {inventory->ownerId, item->itemId, bag->bagSlot, slot});
    }
    IItemCliPost(UI_MSG_ITEM_BAG_REMOVED, {inventory->ownerId, bag->bagSlot});
}

void AttachBag(CInventory* inventory, CBag* bag) {
    if (bag->kind == ITEM_BAG_EQUIP) {
        ASSERT_MSG(!inventory->bagEquip, "!m_bagEquip");
        inventory->bagEquip = bag;
    } else {
        // A kind that IInventoryCreateBag gives no table slot arrives here with ITEM_BAG_SLOTS. It
        // stays findable by id through bagArray but is not linked to the inventory.
        if (bag->bagSlot >= ITEM_BAG_SLOTS)
            return;
        ASSERT_MSG(!inventory->bags[bag->bagSlot], "!m_bag[bagSlot]");
        inventory->bags[bag->bagSlot] = bag;
    }
    if (bag->kind == ITEM_BAG_STORAGE)
        ++inventory->storageBagCount;
    for (CItem* item : bag->slots) {
        if (item)
            item->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
    }
    bag->inventory = inventory;
    if (bag->kind == ITEM_BAG_BASIC)
        AnnounceBasicBag(inventory, bag);
}

// Posts the current state of one equipment slot again, mainly because a change in one hand can
// alter whether the other is active. An empty slot posts nothing. For slot 0, a held item of the
// matching type is announced as well, after the slot's own item and marked active.
void AnnounceEquipSlot(CInventory* inventory, uint32_t slot) {
    CBag* bag = inventory->bagEquip;
    if (bag && slot < bag->Capacity()) {
        if (CItem* item = bag->slots[slot])
            IItemCliPost(UI_MSG_ITEM_EQUIP_SLOT_ADDED,
                         {inventory->ownerId, item->itemId, slot, uint32_t(IInventoryIsEquipActive(inventory, item))});
    }
    if (slot == 0 && inventory->heldItem && inventory->heldItem->data.type == HELD_WEAPON_TYPE)
        IItemCliPost(UI_MSG_ITEM_EQUIP_SLOT_ADDED, {inventory->ownerId, inventory->heldItem->itemId, 0, 1});
}

// The active weapon set takes what equipment slots 0 and 1 now hold.
void TakeHandsIntoActiveSet(CInventory* inventory) {
    // Both callers have just passed IsEquipBag, so bagEquip is not null here. The capacity test
    // covers an equipment bag too small to have both hands.
    CBag* bag = inventory->bagEquip;
    if (inventory->noSets || bag->Capacity() < 2)
        return;
    IInventorySetWeaponSet(inventory, inventory->activeSet, bag->slots[0], bag->slots[1]);
}

// Cuts the link between item and slot on both sides, then posts the removal. The item is left in
// no bag, but its weapon set mask changes only through the active set, so callers that need it out
// of the other sets must see to that themselves.
void TakeItem(CInventory* inventory, CItem* item, CBag* bag, uint32_t slot) {
    ASSERT_MSG(bag, "bag");
    ASSERT(slot < bag->Capacity());
    ASSERT_MSG(bag->GetItem(slot) == item, "bag->GetItem(slot) == item");
    bag->slots[slot] = nullptr;
    --bag->usedSlots;
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
    item->holdingBag = nullptr;
    item->slot = 0;
    if (!IsEquipBag(inventory, bag)) {
        IItemCliPost(UI_MSG_ITEM_SLOT_REMOVED, {inventory->ownerId, item->itemId, bag->bagSlot, slot});
        return;
    }
    IItemCliPost(UI_MSG_ITEM_EQUIP_SLOT_REMOVED, {inventory->ownerId, item->itemId, slot});
    // Slot 0 pairs with slot 1, so 1 - slot is the other hand. Taking a two-handed weapon from
    // slot 0, for instance, can make the item in slot 1 active.
    if (slot <= 1)
        AnnounceEquipSlot(inventory, 1 - slot);
    // Equipment is reported a second time as an ordinary slot, with ITEM_BAG_SLOTS standing for
    // the equipment bag.
    IItemCliPost(UI_MSG_ITEM_SLOT_REMOVED, {inventory->ownerId, item->itemId, ITEM_BAG_SLOTS, slot});
    if (slot <= 1)
        TakeHandsIntoActiveSet(inventory);
}

// Sets one position of set `set` to `item`, telling the interface of each item that joined or left.
void SetPosition(CInventory* inventory, uint32_t set, CItem** position, CItem* item) {
    // An unchanged position posts no mask messages. Otherwise the old item loses the bit before
    // the new one gains it. With set 2 the bit is 4, so an old mask of 5 becomes 1.
    if (*position == item)
        return;
    if (CItem* old = *position) {
        old->weaponSetMask &= uint8_t(~(1u << set));
        IItemCliPost(UI_MSG_ITEM_EQUIP_SET_MASK_CHANGED, {inventory->ownerId, old->itemId, old->weaponSetMask});
    }
    if (item) {
        item->weaponSetMask |= uint8_t(1u << set);
        IItemCliPost(UI_MSG_ITEM_EQUIP_SET_MASK_CHANGED, {inventory->ownerId, item->itemId, item->weaponSetMask});
    }
    *position = item;
}

// Relies on the item's mask to find the sets and on its type to find the position: equip slot 0 is
// the first of the pair, 1 the second. Types of other equip slots are left as they are.
void LeaveWeaponSets(CInventory* inventory, CItem* item) {
    if (inventory->noSets)
        return;
    uint32_t equipSlot = ItemCliTypeGetEquipSlot(item->data.type);
    ASSERT_MSG(!(item->weaponSetMask & ~ITEM_EQUIP_SET_MASK), "!(setMask & ~ITEM_EQUIP_SET_MASK)");
    for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
        const ItemClient::CWeaponSet& pair = inventory->sets[set];
        // The shift binds tighter than the &, so this tests the bit of this set. The mask is read
        // afresh each pass because IInventorySetWeaponSet clears bits along the way.
        if (!(item->weaponSetMask & 1u << set))
            continue;
        if (equipSlot == 0)
            IInventorySetWeaponSet(inventory, set, nullptr, pair.second);
        else if (equipSlot == 1)
            IInventorySetWeaponSet(inventory, set, pair.first, nullptr);
    }
}

// An item in weapon sets of no inventory would keep pointers into freed records: every inventory
// whose sets name it lets it go.
void LeaveEveryWeaponSet(CItem* item) {
    for (CInventory* inventory : IItemCliGetContext()->inventoryTable) {
        for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
            ItemClient::CWeaponSet& pair = inventory->sets[set];
            // Compares pointers, not the mask, and keeps whichever half of the pair is another
            // item.
            if (pair.first == item || pair.second == item)
                IInventorySetWeaponSet(inventory, set, pair.first == item ? nullptr : pair.first,
                                       pair.second == item ? nullptr : pair.second);
        }
    }
    item->weaponSetMask = 0;
}

}  // namespace

// A linear search that returns null for an unknown owner. IInventoryCreate asserts that an owner
// has no inventory yet, so the first match is the only one.
CInventory* IInventoryFind(uint32_t ownerId) {
    for (CInventory* inventory : IItemCliGetContext()->inventoryTable) {
        if (inventory->ownerId == ownerId)
            return inventory;
    }
    return nullptr;
}

// Finds detached bags too, since they stay in bagArray until they are released.
CBag* IBagFind(uint32_t bagId) {
    for (CBag* bag : IItemCliGetContext()->bagArray) {
        if (bag && bag->bagId == bagId)
            return bag;
    }
    return nullptr;
}

// The bag that holds the item decides, even when that bag has no inventory and the answer is null.
// An item worn as a bag is in no slot and is reached through the bag it provides.
CInventory* IItemGetInventory(const CItem* item) {
    if (item->holdingBag)
        return item->holdingBag->inventory;
    return item->ownBag ? item->ownBag->inventory : nullptr;
}

// Reads item->slot as an equipment slot, so it is meant for items in the equipment bag. A held
// item makes both hands inactive, and a two-handed weapon in slot 0 makes slot 1 inactive. Slots
// from 2 up are active whenever the item is in the inventory.
bool IInventoryIsEquipActive(const CInventory* inventory, const CItem* item) {
    if (!item->IsInInventory())
        return false;
    if (item->slot == 0)
        return !inventory->heldItem;
    if (item->slot == 1) {
        const CItem* weapon = inventory->bagEquip->Capacity() ? inventory->bagEquip->slots[0] : nullptr;
        return !inventory->heldItem && (!weapon || !(weapon->data.flags & ITEM_DATA_FLAG_TWO_HANDED));
    }
    return true;
}

void IInventoryCreate(uint32_t ownerId, bool noSets) {
    ASSERT_MSG(!IInventoryFind(ownerId), "!inventory");
    CInventory* inventory = MemNewObject<CInventory>(__FILE__, __LINE__);
    inventory->ownerId = ownerId;
    inventory->noSets = noSets;
    ItemCliContext* context = IItemCliGetContext();
    context->inventoryTable.Add(inventory);
    // An inventory with weapon sets is taken as the player's; a later one replaces it in this
    // pointer.
    if (!noSets)
        context->playerInventory = inventory;
}

// Drops the inventory without posting messages. Items are not destroyed here: they only lose their
// links to the bags, the sets and the inventory.
void IInventoryDestroy(CInventory* inventory) {
    ItemCliContext* context = IItemCliGetContext();
    if (context->playerInventory == inventory)
        context->playerInventory = nullptr;
    for (CBag*& bag : inventory->bags) {
        if (bag) {
            BagRelease(bag);
            bag = nullptr;
        }
    }
    // Must run before the inventory is freed, as its sets are the only record used here of which
    // items to clear. The whole mask goes, not just the bits of the matching sets.
    for (CItem* item : context->itemTable) {
        if (!item)
            continue;
        for (const ItemClient::CWeaponSet& pair : inventory->sets) {
            if (pair.first == item || pair.second == item)
                item->weaponSetMask = 0;
        }
    }
    // Bags that outlive the inventory (the equipment bag, detached bags) no longer name it.
    for (CBag* bag : context->bagArray) {
        if (!bag || bag->inventory != inventory)
            continue;
        bag->inventory = nullptr;
        for (CItem* item : bag->slots) {
            if (item)
                item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
        }
        if (bag->bagItem)
            bag->bagItem->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
    }
    MemFree(inventory->equipSpec);
    for (uint32_t i = 0; i < context->inventoryTable.Count(); ++i) {
        if (context->inventoryTable[i] == inventory) {
            context->inventoryTable.DeleteUnordered(i);
            break;
        }
    }
    MemDeleteObject(inventory);
}

void IInventoryCreateBag(CInventory* inventory, uint32_t kind, uint32_t bagSlot, uint32_t bagId, uint32_t capacity,
                         uint32_t bagItemId) {
    // Keeps bag ids unique, so IBagFind has one answer. It also comes before the attach, since the
    // old bag may occupy the very place the new one needs.
    ReleaseBagWithId(bagId);
    uint32_t slot = ITEM_BAG_SLOTS;
    if (kind == ITEM_BAG_BASIC || kind == ITEM_BAG_STORAGE)
        slot = bagSlot;
    else if (kind == ITEM_BAG_SLOT6)
        slot = ITEM_BAG_SLOT_SIXTH;
    else if (kind == ITEM_BAG_SLOT5)
        slot = ITEM_BAG_SLOT_FIFTH;
    CBag* bag = BagAllocate(kind, slot, bagId, capacity);
    if (CItem* item = IItemFind(bagItemId)) {
        // The item can provide one bag at a time; a bag it provided before stays but no longer
        // names it.
        if (item->ownBag)
            item->ownBag->bagItem = nullptr;
        bag->bagItem = item;
        item->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
        item->ownBag = bag;
    }
    // Attaching comes last because the announcement of a basic bag carries the id of its bag item.
    AttachBag(inventory, bag);
}

void IInventoryEquipBagItem(CInventory* inventory, CItem* item, uint32_t bagSlot, uint32_t bagId, uint32_t capacity) {
    // The item leaves its slot and weapon sets first, while the bag that holds it still exists;
    // either of the next two steps could release or detach that bag.
    IInventoryRemoveItem(item);
    ReleaseBagWithId(bagId);
    // The bag displaced from this place is detached, not freed, and can still be found by its id.
    if (CBag* old = inventory->bags[bagSlot])
        IInventoryDetachBag(inventory, old);
    if (item->ownBag)
        item->ownBag->bagItem = nullptr;
    CBag* bag = BagAllocate(ITEM_BAG_BASIC, bagSlot, bagId, capacity);
    bag->bagItem = item;
    item->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
    item->ownBag = bag;
    bag->inventory = inventory;
    inventory->bags[bagSlot] = bag;
    AnnounceBasicBag(inventory, bag);
}

// Turns a worn bag back into an ordinary item in target. The bag record outlives this: it leaves
// the table but stays in bagArray until it is released.
void IInventoryUnequipBagItem(CInventory* inventory, CItem* item, CBag* target, uint32_t slot) {
    CBag* bag = item->ownBag;
    if (bag && bag->inventory == inventory && IsAttached(inventory, bag)) {
        inventory->bags[bag->bagSlot] = nullptr;
        if (bag->kind == ITEM_BAG_BASIC)
            WithdrawBasicBag(inventory, bag);
    }
    if (bag)
        bag->bagItem = nullptr;
    item->ownBag = nullptr;
    // The item is normally in no slot while worn, so this comes down to placing it. The target
    // slot must be empty.
    IInventoryMoveItem(inventory, item, target, slot);
}

// Takes the bag out of the inventory but keeps its record, its contents and its inventory pointer.
// Items stay in their slots and lose only the inventory flag and their weapon set places. The
// equipment bag goes without a message of its own.
void IInventoryDetachBag(CInventory* inventory, CBag* bag) {
    if (bag->bagItem && bag->bagItem->ownBag == bag) {
        bag->bagItem->ownBag = nullptr;
        bag->bagItem = nullptr;
    }
    for (CItem* item : bag->slots) {
        if (!item)
            continue;
        item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
        if (item->weaponSetMask)
            LeaveWeaponSets(inventory, item);
    }
    if (bag->kind == ITEM_BAG_EQUIP) {
        ASSERT_MSG(inventory->bagEquip == bag, "m_bagEquip");
        inventory->bagEquip = nullptr;
        return;
    }
    ASSERT_MSG(bag->bagSlot < ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
    ASSERT_MSG(inventory->bags[bag->bagSlot] == bag, "m_bag[bagSlot]");
    inventory->bags[bag->bagSlot] = nullptr;
    if (bag->kind == ITEM_BAG_STORAGE)
        --inventory->storageBagCount;
    if (bag->kind == ITEM_BAG_BASIC)
        WithdrawBasicBag(inventory, bag);
}

// The counterpart of TakeItem: the item must already be out of its former bag, and the slot must
// be empty. Callers that move an item take it first.
void IInventoryPlaceItem(CInventory* inventory, CItem* item, CBag* bag, uint32_t slot) {
    ASSERT_MSG(bag, "bagParent");
    ASSERT(slot < bag->Capacity());
    ASSERT_MSG(!bag->GetItem(slot), "!bagParent->GetItem(slot)");
    bag->slots[slot] = item;
    ++bag->usedSlots;
    item->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
    item->holdingBag = bag;
    // Stored in eight bits, so slot numbers up to 255 survive.
    item->slot = uint8_t(slot);
    if (!IsEquipBag(inventory, bag)) {
        IItemCliPost(UI_MSG_ITEM_SLOT_ADDED, {inventory->ownerId, item->itemId, bag->bagSlot, slot});
        return;
    }
    // The active state is worked out only after the item has its new slot, because
    // IInventoryIsEquipActive reads item->slot.
    IItemCliPost(UI_MSG_ITEM_EQUIP_SLOT_ADDED,
                 {inventory->ownerId, item->itemId, slot, uint32_t(IInventoryIsEquipActive(inventory, item))});
    if (slot > 1)
        return;
    AnnounceEquipSlot(inventory, 1 - slot);
    TakeHandsIntoActiveSet(inventory);
}

void IInventoryMoveItem(CInventory* inventory, CItem* item, CBag* bag, uint32_t slot) {
    // The removal is reported to the inventory that holds the item now, which may differ from the
    // one receiving it. The given inventory is used only when the holding bag has none.
    if (item->holdingBag)
        TakeItem(item->holdingBag->inventory ? item->holdingBag->inventory : inventory, item, item->holdingBag,
                 item->slot);
    IInventoryPlaceItem(inventory, item, bag, slot);
    // Items in storage belong to no weapon set. Taking the item from a hand has already emptied
    // the active set, so this clears what remains in the others.
    if (bag->kind == ITEM_BAG_STORAGE && item->weaponSetMask)
        LeaveWeaponSets(inventory, item);
}

void IInventorySwapItems(CInventory* inventory, CItem* item1, CItem* item2) {
    CBag* bag1 = item1->holdingBag;
    CBag* bag2 = item2->holdingBag;
    // Both slots are saved before anything moves, since TakeItem resets item->slot to 0.
    uint32_t slot1 = item1->slot;
    uint32_t slot2 = item2->slot;
    if (bag1->kind == ITEM_BAG_STORAGE && item2->weaponSetMask)
        LeaveWeaponSets(inventory, item2);
    if (bag2->kind == ITEM_BAG_STORAGE && item1->weaponSetMask)
        LeaveWeaponSets(inventory, item1);
    // Both items are taken before either is placed, because IInventoryPlaceItem asserts an empty
    // slot.
    TakeItem(inventory, item1, bag1, slot1);
    TakeItem(inventory, item2, bag2, slot2);
    IInventoryPlaceItem(inventory, item1, bag2, slot2);
    IInventoryPlaceItem(inventory, item2, bag1, slot1);
}

void IInventoryRemoveItem(CItem* item) {
    if (CBag* bag = item->holdingBag) {
        if (bag->inventory) {
            TakeItem(bag->inventory, item, bag, item->slot);
        } else {
            // A bag of no inventory announces nothing.
            bag->slots[item->slot] = nullptr;
            --bag->usedSlots;
            item->holdingBag = nullptr;
            item->slot = 0;
        }
    }
    // Whatever its mask says: an inventory's end clears the masks of the items its sets named.
    LeaveEveryWeaponSet(item);
}

// Either place may be empty, but both numbers index the table directly and must be below
// ITEM_BAG_SLOTS. Each bag's own bagSlot is rewritten to match, as IsAttached and the messages
// depend on it.
void IInventorySwapBagSlots(CInventory* inventory, uint32_t slot1, uint32_t slot2) {
    if (slot1 == slot2)
        return;
    std::swap(inventory->bags[slot1], inventory->bags[slot2]);
    if (inventory->bags[slot1])
        inventory->bags[slot1]->bagSlot = slot1;
    if (inventory->bags[slot2])
        inventory->bags[slot2]->bagSlot = slot2;
    IItemCliPost(UI_MSG_ITEM_BAG_SLOTS_SWAPPED, {inventory->ownerId, slot1, slot2});
}

void IInventoryResizeBag(CInventory* inventory, CBag* bag, uint32_t capacity) {
    // Items in slots a shrink drops would name slots the bag no longer has: they leave first.
    for (uint32_t slot = capacity; slot < bag->Capacity(); ++slot) {
        if (CItem* item = bag->slots[slot]) {
            TakeItem(inventory, item, bag, slot);
            if (item->weaponSetMask)
                LeaveWeaponSets(inventory, item);
        }
    }
    uint32_t old = bag->Capacity();
    bag->slots.SetCount(capacity);
    // Only the added slots are cleared: growing from 20 to 25 empties slots 20 to 24 and leaves
    // the items before them alone.
    if (capacity > old)
        bag->slots.ZeroRange(old, capacity - old);
    IItemCliPost(UI_MSG_ITEM_BAG_RESIZED, {inventory->ownerId, bag->bagSlot, capacity});
}

// Closes gaps while keeping the order: A, empty, B, empty, C becomes A, B, C. usedSlots does not
// change, and one message replaces the messages for single slots.
void IInventoryCompactBag(CInventory* inventory, CBag* bag) {
    if (!bag->Capacity())
        return;
    uint32_t free = 0;
    for (uint32_t slot = 0; slot < bag->Capacity(); ++slot) {
        CItem* item = bag->slots[slot];
        if (!item)
            continue;
        // An item already in place is skipped; clearing its slot after the copy would lose it.
        if (slot != free) {
            bag->slots[free] = item;
            bag->slots[slot] = nullptr;
            item->slot = uint8_t(free);
        }
        ++free;
    }
    if (bag->kind == ITEM_BAG_BASIC)
        IItemCliPost(UI_MSG_ITEM_BAG_COMPACTED, {inventory->ownerId, bag->bagSlot});
}

// Null empties a position. The update message is posted even when both positions stay the same.
void IInventorySetWeaponSet(CInventory* inventory, uint32_t set, CItem* first, CItem* second) {
    if (inventory->noSets)
        return;
    ASSERT_MSG(set < ITEM_PLAYER_EQUIP_SETS, "set < ITEM_PLAYER_EQUIP_SETS");
    SetPosition(inventory, set, &inventory->sets[set].first, first);
    SetPosition(inventory, set, &inventory->sets[set].second, second);
    IItemCliPost(UI_MSG_ITEM_EQUIP_SET_UPDATED, {inventory->ownerId, set});
}

// Changes only which set is active; the equipment slots are not touched. From here on, changes to
// slots 0 and 1 are recorded in the new set, so the order of this call and such moves matters.
void IInventorySetActiveSet(CInventory* inventory, uint32_t set) {
    if (inventory->noSets)
        return;
    ASSERT_MSG(set < ITEM_PLAYER_EQUIP_SETS, "set < ITEM_PLAYER_EQUIP_SETS");
    if (set == inventory->activeSet)
        return;
    inventory->activeSet = set;
    IItemCliPost(UI_MSG_ITEM_EQUIP_SET_CHANGED, {inventory->ownerId, set});
}

void IInventorySetHeldItem(CInventory* inventory, CItem* item) {
    // Stored before the announcements, which work out the active state of both hands from it. Null
    // means nothing is held.
    inventory->heldItem = item;
    AnnounceEquipSlot(inventory, 0);
    AnnounceEquipSlot(inventory, 1);
}

void IInventoryAddGold(CInventory* inventory, int64_t amount) {
    // The sum is made in 64 bits and then held to the 32-bit range: 2147483000 plus 1000 ends at
    // 2147483647 instead of wrapping.
    inventory->gold = int32_t(std::clamp<int64_t>(inventory->gold + amount, INT32_MIN, INT32_MAX));
    // A negative balance travels as its unsigned pattern: -5 is posted as 4294967291.
    IItemCliPost(UI_MSG_ITEM_GOLD_CHANGED, {inventory->ownerId, uint32_t(inventory->gold)});
}

// Works as IInventoryAddGold does, on the separate storage balance and with its own message.
void IInventoryAddStorageGold(CInventory* inventory, int64_t amount) {
    inventory->storageGold = int32_t(std::clamp<int64_t>(inventory->storageGold + amount, INT32_MIN, INT32_MAX));
    IItemCliPost(UI_MSG_ITEM_STORAGE_GOLD_CHANGED, {inventory->ownerId, uint32_t(inventory->storageGold)});
}
