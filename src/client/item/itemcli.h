// The item client: the local copy of the items the game server has told the client about, the
// bags that hold them and the inventories that own the bags, kept from the game server's item
// messages (itemmsg.h). The interface reads it through the accessors below and asks the server to
// act on items through the requests; nothing here changes until the server answers.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/agent/agent.h"
#include "engine/const/constitem.h"

// The agent definition of items lying on the ground; an agent's creation value is its item id.
const uint32_t KV_AGENTDEF_ITEM = 4;

// The bag slots of an inventory 0..20 (21 means none) and its basic (backpack) ones.
const uint32_t ITEM_BAG_SLOTS = 21;
const uint32_t ITEM_BAG_SLOT_BASIC_FIRST = 0;
const uint32_t ITEM_BAG_SLOT_BASIC_LAST = 4;

// The weapon sets of the player inventory and the mask of all their bits.
const uint32_t ITEM_PLAYER_EQUIP_SETS = 4;
const uint32_t ITEM_EQUIP_SET_MASK = 15;

// Ends an item's modifier list; words at or above it are never modifiers.
const uint32_t ITEM_CODE_TERMINATOR = 0xC0000000;

const uint32_t ITEM_DYE_MIX_MAX = 4;
const uint32_t ITEM_UPGRADE_SLOTS = 3;

// An equipment description: the entry count, then seven entries of seven words.
const uint32_t ITEM_EQUIP_SPEC_WORDS = 50;

// Item flag: the item is a composite item, its file id a composite id.
const uint32_t ITEM_FLAG_COMPOSITE = 4;

// The 16-byte data record of an item: its model or composite file id, type, material, colour
// word, vendor value and flags (ITEM_FLAG_*).
struct ItemCliData {
    uint32_t fileId;
    uint8_t type;
    uint8_t material;
    uint16_t color;
    uint32_t value;
    uint32_t flags;
};

// --- Lifetime ---

// Forgets every item, bag and inventory, the files asked for and the marketplace lists (book texts
// stay); the mission client calls it when the game connection ends.
void ItemCliReset();

// The item client may now post its file-arrival messages (until the next reset).
void ItemCliEnableFileNotify();

// The composite models link above the item client, so what it asks of them goes through this
// table, which they hand over as they start. Until then changed items refresh no composite and
// composite items ask for no model files.
struct ItemCliCompositeSink {
    // Every composite that shows item `itemId` (non-zero) takes its current data.
    void (*refreshItem)(uint32_t itemId);
    // Appends the model files of the `idCount` composite ids `ids` to `files`.
    void (*enumManifestFiles)(uint32_t idCount, const uint32_t* ids, TArray<uint32_t>* files);
};
void ItemCliSetCompositeSink(const ItemCliCompositeSink* sink);

// The agent views link above the item client too: what it asks of the views of items lying on the
// ground goes through this table, which they hand over as they start. Until then no ground item
// gets a view.
struct ItemCliAgentViewSink {
    // Shows item `itemId` as agent `agent`, replacing a view the agent had.
    void (*createItem)(AgentId agent, uint32_t itemId);
    // The agent the item is assigned to (0 for none).
    void (*setAssignee)(AgentId agent, AgentId assignee);
    // Removes the item view unless it is being picked up.
    void (*remove)(AgentId agent);
    // Rebuilds the item view from the item's current data.
    void (*refresh)(AgentId agent);
    // `other` picks the item up when it has a character view; else the view goes.
    void (*queueAgent)(AgentId agent, AgentId other);
    // The item agent `agent` waits hidden in `holder` until the holder lets it out.
    void (*queuePair)(AgentId agent, AgentId holder);
};
void ItemCliSetAgentViewSink(const ItemCliAgentViewSink* sink);

// --- Item types ---

// The equipment slot of item type `type`; ITEM_EQUIP_SLOTS for none and for types out of range.
uint32_t ItemCliTypeGetEquipSlot(uint32_t type);

// --- Items ---

// 1 when item `itemId` has a record, else 0.
uint32_t ItemCliValidate(uint32_t itemId);
// 1 when item `itemId` has a record with its details, which the accessors that read them require.
uint32_t ItemCliHasDetails(uint32_t itemId);

// The data record of item `itemId` into `*data`; a zeroed record for an item the client does not hold.
void ItemCliGetData(uint32_t itemId, ItemCliData* data);

// The item's stack size, its slot in its holding bag, and that bag's bag slot (ITEM_BAG_SLOTS when
// it lies in no bag). The item must exist (ItemCliValidate).
uint32_t ItemCliGetQuantity(uint32_t itemId);
uint32_t ItemCliGetSlot(uint32_t itemId);
uint32_t ItemCliGetBagSlot(uint32_t itemId);

// 1 when the item lies in a bag of an inventory or is a bag attached to one.
uint32_t ItemCliIsInInventory(uint32_t itemId);

// The owner of the inventory holding the item, 0 when none or when the item has no record.
uint32_t ItemCliItemGetInventoryId(uint32_t itemId);

// 1 for a plain item: quantity at most 1, no name tag, item flag 0x80 clear.
uint32_t ItemCliIsSimple(uint32_t itemId);

// The item's equipment slot when it lies in an equipment bag, else ITEM_EQUIP_SLOTS.
uint32_t ItemCliGetEquippedSlot(uint32_t itemId);

// The weapon sets (bits 0..3) the item is placed in.
uint32_t ItemCliGetEquipSetMask(uint32_t itemId);

// The item's formula (ITEM_FORMULAS for none) and the quantity one use of it produces.
uint32_t ItemCliGetFormula(uint32_t itemId);
uint32_t ItemCliGetFormulaQuantity(uint32_t itemId);

// The item's definition id into `*definitionId` and 1 when the item has details and its
// definition is an item definition (resp. a loot definition); otherwise 0 and 0.
uint32_t ItemCliGetItemDef(uint32_t itemId, uint32_t* definitionId);
uint32_t ItemCliGetLootDef(uint32_t itemId, uint32_t* definitionId);

// The equipment mask of item type `type`: 1 shifted by its slot, 0 when it has none.
uint32_t ItemTypeGetEquipMask(uint32_t type);

// The text id of item type `type`'s name; LANG_TEXT_NONE for none and for types out of range.
uint32_t ItemTypeGetNameText(uint32_t type);

// Of an item with details (the item must exist and be detail high): whether it has a name tag;
// whether it can be equipped (never from bag slot 6 nor of type 0); its equipment mask; its
// profession (11 for none).
uint32_t ItemCliHasNameTag(uint32_t itemId);
uint32_t ItemCliIsEquippable(uint32_t itemId);
uint32_t ItemCliGetEquipMask(uint32_t itemId);
uint32_t ItemCliGetProfession(uint32_t itemId);

// Item data flag: the item may be given a customisation text (its name tag) by a vendor.
const uint32_t ITEM_DATA_FLAG_CUSTOMIZABLE = 0x2000000;
// Of any item id: whether the item carries a customisation text; whether a vendor may still
// customise it (customizable and without one). 0 for an item without a record with details.
uint32_t ItemCliHasCustomText(uint32_t itemId);
uint32_t ItemCliCanCustomize(uint32_t itemId);

// The item's modifiers, each past its table read as its `none`: dye (the full value into
// `*colorWord`, 0 without; the result ITEM_COLORS without), element (41), damage type (14),
// variant (0), upgrade target type (ITEM_TYPES; only components have one), tool kind (10), unlock
// key (0), book (ITEM_BOOKS) and book page mask (0).
const uint32_t ITEM_DAMAGE_TYPE_NONE = 14;
uint32_t ItemCliGetDye(uint32_t itemId, uint32_t* colorWord);
uint32_t ItemCliGetElement(uint32_t itemId);
uint32_t ItemCliGetDamageType(uint32_t itemId);
uint32_t ItemCliGetVariant(uint32_t itemId);
uint32_t ItemCliGetUpgradeTargetType(uint32_t itemId);
uint32_t ItemCliGetToolType(uint32_t itemId);
uint32_t ItemCliGetUnlockKey(uint32_t itemId);
uint32_t ItemCliGetBook(uint32_t itemId);
uint32_t ItemCliGetBookPageMask(uint32_t itemId);

// The PvP item index of a PvP item (item flag 0x10000000) whose table record is in use, else 0.
uint32_t ItemCliGetPvpItemIndex(uint32_t itemId);

// The ITEM_BOOK_PAGE_TEXTS coded texts of page `page` of the item's book (title, missing text, body
// and a fourth text) into `texts` and 1, null for one the server left empty or sent malformed;
// nulls and 0 when the server sent no such page.
const uint32_t ITEM_BOOK_PAGE_TEXTS = 4;
uint32_t ItemCliGetBookPage(uint32_t itemId, uint32_t page, const wchar_t** texts);

// The attribute and rank PvP item `pvpItemIndex` requires: 1 with its requirement modifier; 0
// otherwise, the values of the last older-form requirement kept (attribute 51, rank 0 without).
uint32_t ItemCliPvpItemGetRequirement(uint32_t pvpItemIndex, uint32_t* attribute, uint32_t* rank);

// 1 when component item `componentItemId` can upgrade item `baseItemId`; both must have details.
uint32_t ItemCliCanApplyUpgrade(uint32_t baseItemId, uint32_t componentItemId);

// --- Names ---
// Display flags: 1 coloured, 2 the name with the quantity (else the name for one), 4 the name
// tag's line, 0x10 the closing line of items that have one; the others are the name composer's
// (itemname.h). Names and full names are coded strings valid until the next composition; a full
// name is null when it has no line.

// The item's name; the stored one for flags 1 and 2 with quantity 0 (0 means the item's own).
const wchar_t* ItemCliGetName(uint32_t itemId, uint32_t displayFlags, uint32_t quantity);
// The item's name and full name (each unless null) for a quantity (0: the item's own) and range
// level (0..20).
void ItemCliBuildName(uint32_t itemId, uint32_t displayFlags, uint32_t quantity, uint32_t rangeLevel,
                      const wchar_t** name, const wchar_t** fullName);
void ItemCliBuildNameSimple(uint32_t itemId, uint32_t displayFlags, uint32_t quantity, const wchar_t** name,
                            const wchar_t** fullName);
const wchar_t* ItemCliGetFullName(uint32_t itemId, uint32_t displayFlags, uint32_t rangeLevel);
// The names of PvP item `pvpItemIndex` and of PvP unlock `unlockIndex` with the modifier words
// given, composed from their constant records.
void ItemCliGetPvpItemName(uint32_t pvpItemIndex, uint32_t displayFlags, const wchar_t** name,
                           const wchar_t** fullName);
void ItemCliGetPvpUnlockName(uint32_t unlockIndex, uint32_t displayFlags, uint32_t count, const uint32_t* modifiers,
                             const wchar_t** name, const wchar_t** fullName);
// The coded name of `element`; the text that means none for elements without a record.
const wchar_t* ItemCliGetElementName(uint32_t element);

// --- Inventories ---

// 1 when the player inventory exists.
uint32_t ItemCliHasPlayerInventory();

// 1 for a basic (backpack) bag slot.
uint32_t ItemCliIsBasicBagSlot(uint32_t bagSlot);

// Of the player inventory, which must exist: its owner, gold carried and in storage, storage-bag
// count and active weapon set.
uint32_t ItemCliGetPlayerInventory();
int32_t ItemCliGetGold();
int32_t ItemCliGetStorageGold();
uint32_t ItemCliGetStorageBagCount();
uint32_t ItemCliGetEquipSet();

// The items of weapon set `set` of the player inventory, 0 for none; the second is 0 when the first
// is two-handed.
void ItemCliGetEquipSetItems(uint32_t set, uint32_t* first, uint32_t* second);

// Of bag slot `bagSlot` of the player inventory: the bag's id (0 when empty; slot -1 gives 0), its
// used slots and capacity (0 when empty), and the item that provides it (0 for none).
uint32_t ItemCliInventoryGetBagId(int32_t bagSlot);
uint32_t ItemCliInventoryGetBagItemCount(int32_t bagSlot);
uint32_t ItemCliInventoryGetBagSize(int32_t bagSlot);
uint32_t ItemCliInventoryGetBagItem(int32_t bagSlot);

// The item ids of the bag in `bagSlot` of the player inventory, slot by slot (0 for empty); `ids`
// is left alone when the slot holds no bag.
void ItemCliInventoryGetBag(int32_t bagSlot, TArray<uint32_t>* ids);

// Of a bag item that provides a bag: that bag's bag slot and used slots; else ITEM_BAG_SLOTS and 0.
void ItemCliBagItemGetBag(uint32_t itemId, uint32_t* bagSlot, uint32_t* count);

// The next item after `previousItemId` (0 to start) in the player's backpack bags with definition
// `definitionId`, 0 when there is none.
uint32_t ItemCliFindInBackpack(uint32_t definitionId, uint32_t previousItemId);

// The ids of the items in `ownerId`'s backpack bags, then its equipment bag, at most `capacity`,
// into `ids` and their number into `*count`.
void ItemCliInventoryEnumItems(uint32_t ownerId, uint32_t capacity, uint32_t* ids, uint32_t* count);

// Whether the item client keeps an inventory of `ownerId`.
uint32_t ItemCliHasInventory(uint32_t ownerId);
// The item in equipment slot `slot` of `ownerId`'s inventory (0 for none) and whether it is active.
uint32_t ItemCliGetEquippedItem(uint32_t ownerId, uint32_t slot, uint32_t* active);

// The item in equipment slot `slot` of the player inventory, 0 for none or without a player inventory.
uint32_t ItemCliGetEquippedItem(uint32_t slot);

// `ownerId`'s equipment description into `words` (ITEM_EQUIP_SPEC_WORDS of them) and 1 when the
// server has answered the last request for it; otherwise zeros and 0.
uint32_t ItemCliGetEquipSpec(uint32_t ownerId, uint32_t* words);
uint32_t ItemCliHasEquipSpec(uint32_t ownerId);

// The coded string of `amount` gold in platinum (a thousand) and gold; with both, `flag` picks the
// short form. A temporary string of the text system.
const wchar_t* ItemCliFormatGold(uint32_t amount, uint32_t flag);

// --- Requests to the game server; each sends nothing when its checks fail ---

void ItemCliBookRequest(uint32_t itemId);
void ItemCliBookItemRequest(uint32_t sourceItemId, uint32_t targetItemId, uint32_t value);
void ItemCliBookPageRequest(uint32_t itemId, uint32_t page, int32_t bagSlot, uint32_t value);
void ItemCliDestroyItem(uint32_t itemId);
void ItemCliDye(uint32_t itemId, uint32_t dyeCount, const uint32_t* dyeItems);
void ItemCliBagEquipRequest(uint32_t itemId, uint32_t value);
void ItemCliApplyItem(uint32_t sourceItemId, uint32_t targetItemId);
void ItemCliUseItemWith(uint32_t itemId, uint32_t value);
void ItemCliItemRequest(uint32_t itemId);
// The two moves answer 1 when the request went out: bag slot -1 takes the first basic bag with room.
uint32_t ItemCliMoveToBag(uint32_t itemId, int32_t bagSlot, uint32_t slot);
uint32_t ItemCliMoveQuantityToBag(uint32_t itemId, uint32_t quantity, int32_t bagSlot, uint32_t slot);
// Moves bag item `itemId` (an item of the bag type) into slot `slot` of the player inventory's bag
// slot `bagSlot` (-1: the first backpack bag with room); 0 when nothing is sent (no such bag, or
// the bag item lies there already).
uint32_t ItemCliMoveBagItem(uint32_t itemId, int32_t bagSlot, uint32_t slot);
void ItemCliAuxiliaryBagRequest(int32_t bagSlot);
void ItemCliBagSlotRequest(int32_t bagSlot, int32_t value);
void ItemCliMoveToItem(uint32_t sourceItemId, uint32_t targetOwnerId, uint32_t targetItemId);
void ItemCliToolCancel();
void ItemCliToolAcknowledge();
void ItemCliToolConfirm();
void ItemCliToolChoose(uint32_t value);
void ItemCliStorageGoldRequest(uint32_t value1, uint32_t value2);
void ItemCliBagMoveRequest(uint32_t itemId, int32_t bagSlot, uint32_t value);
void ItemCliItemAction(uint32_t itemId);
void ItemCliUpgradeRequest(uint32_t value, uint32_t upgradeItemId);
void ItemCliTargetItemRequest(uint32_t targetOwnerId, uint32_t targetItemId);
void ItemCliUpgradeConfirm();
void ItemCliUpgradeCancel();
void ItemCliSetSlotColor(uint32_t equipSlot, uint32_t color);
// Also marks `ownerId`'s equipment description as waiting for the answer.
void ItemCliRequestEquipSpec(uint32_t ownerId);
void ItemCliPvpEquipRequest(uint32_t ownerId, uint32_t pvpItemIndex, uint32_t unlockCount, const uint32_t* unlockIds,
                            uint32_t color, uint32_t equipSlot, uint32_t value);
