// The item client's internal layer: its record in property slot 16, the item records, bags and
// inventories, and the operations the receive entries and the accessors share.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/rtl/array.h"
#include "client/item/itemcli.h"
#include "client/item/itemname.h"

// Item ids are the item table's indexes: the server chooses them, so the table is bounded.
const uint32_t ITEM_ID_LIMIT = 0x40000;

// Book rows and their pages are indexed by server values too.
const uint32_t ITEM_BOOK_ROW_LIMIT = 1024;
const uint32_t ITEM_BOOK_PAGE_LIMIT = 256;

// The parts of a modifier word: its id, its high value (10 bits), low value (8 bits) and full
// value (18 bits).
inline uint32_t ItemModifierId(uint32_t word) {
    return word >> 20 & 0x3FF;
}
inline uint32_t ItemModifierHighOf(uint32_t word) {
    return word >> 8 & 0x3FF;
}
inline uint32_t ItemModifierLowOf(uint32_t word) {
    return word & 0xFF;
}
inline uint32_t ItemModifierValueOf(uint32_t word) {
    return word & 0x3FFFF;
}

// The modifier that names a book's row.
const uint32_t ITEM_MODIFIER_BOOK = 647;

// Internal flag bits of an item record.
const uint32_t ITEM_FLAG_INTERNAL_ASSIGNED = 1;
const uint32_t ITEM_FLAG_INTERNAL_DETAIL_HIGH = 2;
const uint32_t ITEM_FLAG_INTERNAL_INVENTORY = 4;

// Bag kinds; a fresh bag has kind 7 until it is initialised.
enum ItemBagKind : uint32_t {
    ITEM_BAG_BASIC = 1,
    ITEM_BAG_EQUIP = 2,
    ITEM_BAG_SLOT6 = 3,
    ITEM_BAG_STORAGE = 4,
    ITEM_BAG_SLOT5 = 5,
    ITEM_BAG_FRESH = 7,
};

const uint32_t ITEM_BAG_SLOT_FIFTH = 5;
const uint32_t ITEM_BAG_SLOT_SIXTH = 6;
const uint32_t ITEM_BAG_SLOT_STORAGE_FIRST = 7;
const uint32_t ITEM_BAG_CAPACITY_LIMIT = 255;

const uint32_t ITEM_FORMULA_NONE = 1498;
const uint32_t ITEM_PROFESSION_NONE = 11;

const uint32_t ITEM_DATA_FLAG_LOOT_DEF = 0x40;
const uint32_t ITEM_DATA_FLAG_NOT_SIMPLE = 0x80;
const uint32_t ITEM_DATA_FLAG_QUEUED = 0x2000;
const uint32_t ITEM_DATA_FLAG_TWO_HANDED = 0x200000;

// The equipment description of an inventory as the server sends it (50 words).
const uint32_t ITEM_EQUIP_SPEC_ENTRIES = 7;
const uint32_t ITEM_EQUIP_SPEC_VALUES = 3;
struct ItemEquipSpecEntry {
    uint32_t slot;
    uint32_t value;
    uint32_t count;
    uint32_t values[ITEM_EQUIP_SPEC_VALUES];
    uint32_t last;
};
struct ItemEquipSpec {
    uint32_t count;
    ItemEquipSpecEntry entries[ITEM_EQUIP_SPEC_ENTRIES];
};
static_assert(sizeof(ItemEquipSpec) == ITEM_EQUIP_SPEC_WORDS * 4, "the equipment description is 50 words");

class CItemTimer;

namespace ItemClient {

struct CBag;
struct CInventory;

struct CItem {
    uint32_t itemId = 0;
    uint32_t groundAgent = 0;
    CBag* ownBag = nullptr;
    CBag* holdingBag = nullptr;
    uint32_t* modifiers = nullptr;
    uint32_t modifierWords = 0;
    wchar_t* nameTag = nullptr;
    ItemCliData data = {};
    uint32_t definitionId = 0;
    wchar_t* fullName = nullptr;
    wchar_t* baseName = nullptr;
    wchar_t* composedName = nullptr;
    wchar_t* composedSingle = nullptr;
    uint32_t internalFlags = 0;
    uint32_t goldNote = 0;
    uint16_t formula = ITEM_FORMULA_NONE;
    uint8_t formulaQuantity = 0;
    uint16_t quantity = 0;
    uint8_t weaponSetMask = 0;
    uint8_t profession = ITEM_PROFESSION_NONE;
    uint8_t slot = 0;

    bool IsDetailHigh() const { return internalFlags & ITEM_FLAG_INTERNAL_DETAIL_HIGH; }
    bool IsInInventory() const { return internalFlags & ITEM_FLAG_INTERNAL_INVENTORY; }
};

struct CBag {
    uint32_t kind = ITEM_BAG_FRESH;
    uint32_t bagSlot = ITEM_BAG_SLOTS;
    uint32_t bagId = 0;
    CItem* bagItem = nullptr;
    uint32_t usedSlots = 0;
    CInventory* inventory = nullptr;
    TArray<CItem*> slots{8};

    uint32_t Capacity() const { return slots.Count(); }
    CItem* GetItem(uint32_t slot) const { return slots[slot]; }
};

struct CWeaponSet {
    CItem* first;
    CItem* second;
};

struct CEquipSpecBlock {
    ItemEquipSpec description;
    uint32_t valid;
};

struct CMarketEntry {
    uint32_t key;  // the item id
    uint32_t value1;
    uint32_t value2;
    uint32_t time;  // seconds of TimeGetSeconds
};

struct CMarketList {
    TArray<CMarketEntry> entries{16};
    uint32_t value = 0;
};

struct CMarket {
    TArray<CMarketEntry> pending{16};
    CMarketList* lists[6] = {};

    ~CMarket();
};

struct CInventory {
    uint32_t ownerId = 0;
    CBag* bags[ITEM_BAG_SLOTS] = {};
    CBag* bagEquip = nullptr;
    CItem* heldItem = nullptr;
    uint32_t storageBagCount = 0;
    CWeaponSet sets[ITEM_PLAYER_EQUIP_SETS] = {};
    uint32_t activeSet = 0;
    CEquipSpecBlock* equipSpec = nullptr;
    bool noSets = false;
    int32_t gold = 0;
    int32_t storageGold = 0;
};

}  // namespace ItemClient

struct ItemCliContext {
    TArray<ItemClient::CItem*> itemTable{64};
    TArray<ItemClient::CBag*> bagArray{64};
    TArray<uint32_t> freeBagIndexes{64};
    TArray<ItemClient::CInventory*> inventoryTable{8};
    ItemClient::CInventory* playerInventory = nullptr;
    // Rows by book, pages by page, four coded strings a page (null when absent).
    TArray<TArray<wchar_t*>*> bookTexts{16};
    CItemName nameComposer;
    // The assignment timers, one per assigned item.
    TArray<CItemTimer*> timers{8};
    // The file table: the files items named so far (sorted), the items waiting for their files
    // since the last completion, and the completion callback's state.
    TArray<uint32_t> fileDefinitions{8};
    TArray<uint32_t> filesWaiting{64};
    // The model files of one composite item, collected for a request.
    TArray<uint32_t> manifestScratch{64};
    bool filesCallbackRegistered = false;
    bool fileNotifyEnabled = false;
    ItemClient::CMarket market;

    ~ItemCliContext();
};

// The record in the calling thread's property context.
ItemCliContext* IItemCliGetContext();

// --- Items (itemcliitem.cpp) ---

// The item of `itemId`, null when it has none.
ItemClient::CItem* IItemFind(uint32_t itemId);

// The item of `itemId`, which must exist and have details.
const ItemClient::CItem* IItemDetailed(uint32_t itemId);

// General information of an item: creates it or refreshes it; `*existed` answers whether it was
// there. The caller has checked the id against ITEM_ID_LIMIT.
ItemClient::CItem* IItemSetGeneral(uint32_t itemId, uint32_t fileWord, uint32_t type, uint32_t material,
                                   uint32_t colour, uint32_t formulaPlusOne, uint32_t formulaQuantity, uint32_t flags,
                                   uint32_t value, bool* existed);

// Details of an existing item: `count` modifiers without a terminator, and the base name.
void IItemSetDetails(ItemClient::CItem* item, uint32_t definitionId, uint32_t quantity, const wchar_t* baseName,
                     uint32_t count, const uint32_t* modifiers);

void IItemSetGoldNote(ItemClient::CItem* item, uint32_t value);
// A new stack size: the name with the quantity and the full name are composed again.
void IItemSetQuantity(ItemClient::CItem* item, uint32_t quantity);

// Composes a detailed item's names with `displayFlags`, `quantity` and `rangeLevel`; each result
// asked for lives until the next composition.
void IItemCompose(const ItemClient::CItem* item, uint32_t displayFlags, uint32_t quantity, uint32_t rangeLevel,
                  const wchar_t** quantityForm, const wchar_t** singleForm, const wchar_t** fullText);
void IItemSetNameTag(ItemClient::CItem* item, const wchar_t* text);

// Takes the item out of every inventory place it holds (bag slot, weapon sets, hands), then frees it.
void IItemDelete(ItemClient::CItem* item);

// Tells the interface that the item changed.
void IItemNotifyChanged(const ItemClient::CItem* item);

// The two modifier lookups: the first word with `id` wins, else `fallback`.
uint32_t IItemModifierHigh(const ItemClient::CItem* item, uint32_t id, uint32_t fallback);
uint32_t IItemModifierValue(const ItemClient::CItem* item, uint32_t id, uint32_t fallback);

void IItemCliBroadcast(uint32_t msgId, const uint32_t* words);
// Broadcasts `msgId` with its words written in place.
inline void IItemCliPost(uint32_t msgId, std::initializer_list<uint32_t> words) {
    IItemCliBroadcast(msgId, words.begin());
}

// --- Assignments (itemcliassign.cpp) ---

// Assigns a detailed item to `agent` for `seconds` of agent time, ending an older assignment
// first; seconds that are no number or negative count as none.
void IItemAssign(ItemClient::CItem* item, uint32_t agent, float seconds);
// Ends the item's assignment, when it has one.
void IItemUnassign(ItemClient::CItem* item);
// The agent an assigned item is assigned to; 0 when it is not assigned.
AgentId IItemAssignee(const ItemClient::CItem* item);
// Destroys every assignment timer (items are cleared with it).
void IItemReleaseTimers(ItemCliContext* context);

// --- Files (itemclifile.cpp) ---

// Asks for the files an item names; only the first item to name a file asks for it.
void IItemFilesRequest(uint32_t itemId, uint32_t count, const uint32_t* fileIds);
// Asks for the model files of composite `compositeId`; nothing keeps track of them.
void IItemFilesRequestComposite(uint32_t compositeId);
void IItemFilesReset(ItemCliContext* context);

// --- Composite models (itemclicomposite.cpp) ---

// What the composites' sink answers; nothing before they hand it over.
void IItemCompositeRefresh(uint32_t itemId);
void IItemCompositeEnumFiles(uint32_t compositeId, TArray<uint32_t>* files);

// --- Agent views of ground items (itemcliview.cpp, itemcliground.cpp) ---

// What the agent views' sink answers; nothing before they hand it over.
void IItemViewCreate(AgentId agent, uint32_t itemId);
void IItemViewSetAssignee(AgentId agent, AgentId assignee);
void IItemViewRemove(AgentId agent);
void IItemViewRefresh(AgentId agent);
void IItemViewQueueAgent(AgentId agent, AgentId other);
void IItemViewQueuePair(AgentId agent, AgentId holder);

// Registers the creator of ground-item agents with the agent module.
void IItemGroundRegister();

// --- Marketplace (itemclimarket.cpp) ---

const uint32_t ITEM_MARKET_LISTS = 6;
// The server fills lists of a page or so; a stream of entries without a commit stops here.
const uint32_t ITEM_MARKET_PENDING_LIMIT = 65536;

// A pending entry `age` seconds old; the commit of list `index` (below ITEM_MARKET_LISTS) takes
// the pending entries over. Each change of a list is posted.
void IMarketAppend(uint32_t key, uint32_t value1, uint32_t value2, uint32_t age);
void IMarketCommit(uint32_t index, uint32_t value);
void IMarketRemoveKey(uint32_t key);
void IMarketClear(ItemClient::CMarket* market);

// --- Bags and inventories (itemclibag.cpp) ---

ItemClient::CInventory* IInventoryFind(uint32_t ownerId);
ItemClient::CBag* IBagFind(uint32_t bagId);

// Creates an inventory for an owner that has none.
void IInventoryCreate(uint32_t ownerId, bool noSets);
void IInventoryDestroy(ItemClient::CInventory* inventory);

// Creates bag `bagId` of `kind`, releasing an older bag of that id (detached first), and attaches it.
void IInventoryCreateBag(ItemClient::CInventory* inventory, uint32_t kind, uint32_t bagSlot, uint32_t bagId,
                         uint32_t capacity, uint32_t bagItemId);
// Equips bag item `item` as basic bag `bagId` in basic bag slot `bagSlot`.
void IInventoryEquipBagItem(ItemClient::CInventory* inventory, ItemClient::CItem* item, uint32_t bagSlot,
                            uint32_t bagId, uint32_t capacity);
// Withdraws the bag `item` provides from its basic slot and places the item in `target` at `slot`.
void IInventoryUnequipBagItem(ItemClient::CInventory* inventory, ItemClient::CItem* item, ItemClient::CBag* target,
                              uint32_t slot);
void IInventoryDetachBag(ItemClient::CInventory* inventory, ItemClient::CBag* bag);

void IInventoryPlaceItem(ItemClient::CInventory* inventory, ItemClient::CItem* item, ItemClient::CBag* bag,
                         uint32_t slot);
void IInventoryMoveItem(ItemClient::CInventory* inventory, ItemClient::CItem* item, ItemClient::CBag* bag,
                        uint32_t slot);
void IInventorySwapItems(ItemClient::CInventory* inventory, ItemClient::CItem* item1, ItemClient::CItem* item2);
// Takes the item out of its bag slot and its weapon sets.
void IInventoryRemoveItem(ItemClient::CItem* item);
void IInventorySwapBagSlots(ItemClient::CInventory* inventory, uint32_t slot1, uint32_t slot2);
void IInventoryResizeBag(ItemClient::CInventory* inventory, ItemClient::CBag* bag, uint32_t capacity);
void IInventoryCompactBag(ItemClient::CInventory* inventory, ItemClient::CBag* bag);

void IInventorySetWeaponSet(ItemClient::CInventory* inventory, uint32_t set, ItemClient::CItem* first,
                            ItemClient::CItem* second);
void IInventorySetActiveSet(ItemClient::CInventory* inventory, uint32_t set);
void IInventorySetHeldItem(ItemClient::CInventory* inventory, ItemClient::CItem* item);
void IInventoryAddGold(ItemClient::CInventory* inventory, int64_t amount);
void IInventoryAddStorageGold(ItemClient::CInventory* inventory, int64_t amount);

// The inventory the item lies in (through its holding bag, else through its own bag), null when none.
ItemClient::CInventory* IItemGetInventory(const ItemClient::CItem* item);

// Whether an item in the equipment bag counts as active (the equipment rule).
bool IInventoryIsEquipActive(const ItemClient::CInventory* inventory, const ItemClient::CItem* item);

// Empties the context: inventories, bags, then items.
void IItemCliClear(ItemCliContext* context);
