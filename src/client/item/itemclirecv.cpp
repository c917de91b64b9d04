// The receive entries of the item messages (itemclirecv.h): each checks what the server chose
// against the client's records, logs and drops what it cannot apply, and calls its operation.
#include "client/item/itemclirecv.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/item/itemcliint.h"
#include "client/item/itemcliui.h"
#include "client/item/itemmsg.h"
#include "engine/text/text.h"

using ItemClient::CBag;
using ItemClient::CInventory;
using ItemClient::CItem;

namespace {

// The refusal kind that the interface is told of.
const uint32_t REFUSAL_KIND_TOLD = 3;
// The two sizes fix the layout of Details: the count lies right behind the base name, so changing
// BASE_NAME_CHARS moves the count and every modifier after it.
const uint32_t MODIFIERS_MAX = 64;
const uint32_t BASE_NAME_CHARS = 64;

// Views the raw record in place, with neither copy nor check; the type an entry names here must
// match the layout of each message that is routed to it.
template <class T>
const T* As(const void* record) {
    return static_cast<const T*>(record);
}

// For a value that matches nothing the client has. It answers 1 so that an entry can log and leave
// in a single return statement; Refused does the same.
int Ignored(uint32_t id, const char* what, uint32_t value) {
    LogMsg(2, "Game message %u: %s %u unknown; ignored", id, what, value);
    return 1;
}

// A message that contradicts the client's records or itself.
int Refused(uint32_t id, const char* what, uint32_t value) {
    LogMsg(2, "Game message %u: %s %u; ignored", id, what, value);
    return 1;
}

// --- Records, one 32-bit slot per scalar field, texts at their full size ---

struct OneWord {
    // Each record that an entry casts to begins with the message id, which is how one entry can
    // serve several messages and how the log names its source.
    uint32_t id, a;
};
struct TwoWords {
    uint32_t id, a, b;
};
struct ThreeWords {
    uint32_t id, a, b, c;
};
struct FourWords {
    uint32_t id, a, b, c, d;
};
// One page of one book per message; the texts replace whatever was stored for that page.
struct BookTextRecord {
    uint32_t id, book, page;
    wchar_t texts[ITEM_BOOK_PAGE_TEXTS][8];
};
struct NameTagRecord {
    uint32_t id, item;
    wchar_t text[32];
};
struct BagRecord {
    uint32_t id, owner, kind, bagSlot, bag, capacity, bagItem;
};
// BagRecord without the kind: the fields from bagSlot on lie one word earlier, so the two cannot
// share a type.
struct BagItemRecord {
    uint32_t id, owner, bagSlot, bag, capacity, bagItem;
};
// The values array takes its full room whatever the count says, and only its first `count` values
// are used; `last` therefore has a fixed place.
struct EquipGroup {
    uint32_t slot, value, count, values[ITEM_EQUIP_SPEC_VALUES], last;
};
struct EquipSpecRecord {
    uint32_t id, owner, count;
    EquipGroup groups[ITEM_EQUIP_SPEC_ENTRIES];
};
// Shared by GeneralRecord and GeneralDetailsRecord. The item id is part of it, while Details has
// none, so DetailsRecord carries the id itself.
struct General {
    uint32_t item, fileWord, type, material, colour, formulaPlusOne, formulaQuantity, flags, value;
};
// Only the first `count` modifiers mean anything. DetailsFit looks at the name and the end of the
// list before SetDetails passes them on.
struct Details {
    uint32_t definitionId, quantity;
    wchar_t baseName[BASE_NAME_CHARS];
    uint32_t count;
    uint32_t modifiers[MODIFIERS_MAX];
};
struct GeneralRecord {
    uint32_t id;
    General general;
};
struct DetailsRecord {
    uint32_t id, item;
    Details details;
};
struct GeneralDetailsRecord {
    uint32_t id;
    General general;
    Details details;
};
struct PromptRecord {
    uint32_t id, item, value, count, words[3];
};

// --- Lookups that log what they miss ---

CInventory* FindInventory(uint32_t id, uint32_t owner) {
    CInventory* inventory = IInventoryFind(owner);
    if (!inventory)
        Ignored(id, "inventory", owner);
    return inventory;
}

// The entries chain these lookups, each running only when the one before it succeeded, so a
// message with several unknown ids logs just the first one.
CItem* FindItem(uint32_t id, uint32_t itemId) {
    CItem* item = IItemFind(itemId);
    if (!item)
        Ignored(id, "item", itemId);
    return item;
}

// The id alone is looked up, without an inventory; an entry that needs the bag to hang in a
// certain inventory tests that itself, as ItemCliOnBagDetached does.
CBag* FindBag(uint32_t id, uint32_t bagId) {
    CBag* bag = IBagFind(bagId);
    if (!bag)
        Ignored(id, "bag", bagId);
    return bag;
}

// A slot of `bag` that an item may enter: inside the bag, and empty or already holding `item`.
bool SlotTakes(uint32_t id, const CBag* bag, uint32_t slot, const CItem* item) {
    // Slots count from 0, so a bag of capacity 20 takes 0 to 19. This test comes first because the
    // next one indexes the slots with the number.
    if (slot >= bag->Capacity())
        return !MsgWarnIgnored(id, "slot", slot);
    // Finding the item itself in the slot is no conflict, so a repeated placement passes. Refused
    // answers 1, and its negation is the false that the caller needs.
    if (bag->slots[slot] && bag->slots[slot] != item)
        return !Refused(id, "occupied slot", slot);
    return true;
}

// An item id, 0 meaning none, that must otherwise name an item; false when it names none.
bool OptionalItem(uint32_t id, uint32_t itemId, CItem** item) {
    *item = itemId ? FindItem(id, itemId) : nullptr;
    // Three outcomes: id 0 gives true with a null item, a known id gives true with the item, an
    // unknown id gives false after FindItem has logged it.
    return !itemId || *item;
}

// Messages that only tell the interface: the UI message each posts and how many of its first
// fields that carries.
struct Notice {
    uint32_t msgId;
    uint32_t uiMsgId;
    // At most 3, the room of the payload in ItemCliOnNotice; a row with more needs a larger array
    // there.
    uint32_t words;
};
// Searched from the top by message id, so the order of rows is free. A message routed to
// ItemCliOnNotice without a row here runs into the assertion at its end.
const Notice NOTICES[] = {
    {ITEM_MSG_BOOK_CLOSE, UI_MSG_ITEM_BOOK_CLOSE, 1},
    {ITEM_MSG_BOOK_OPEN, UI_MSG_ITEM_BOOK_OPEN, 2},
    {ITEM_MSG_OFFER, UI_MSG_ITEM_OFFER, 3},
    {ITEM_MSG_TOOL_END, UI_MSG_ITEM_TOOL_END, 0},
    {ITEM_MSG_TOOL_NOTICE, UI_MSG_ITEM_TOOL_NOTICE, 0},
    {ITEM_MSG_TOOL_CANCEL, UI_MSG_ITEM_TOOL_CANCEL, 0},
    {ITEM_MSG_TOOL_RESULT, UI_MSG_ITEM_TOOL_RESULT, 1},
    {ITEM_MSG_UPGRADE_OFFER, UI_MSG_ITEM_UPGRADE_OFFER, 2},
    {ITEM_MSG_UPGRADE_END, UI_MSG_ITEM_UPGRADE_END, 0},
    {ITEM_MSG_UPGRADE_NOTICE, UI_MSG_ITEM_UPGRADE_NOTICE, 0},
    {ITEM_MSG_UPGRADE_RESULT, UI_MSG_ITEM_UPGRADE_RESULT, 1},
};

}  // namespace

// --- Entries ---

int ItemCliOnAssign(const void* record, void*) {
    const ThreeWords* msg = As<ThreeWords>(record);
    CItem* item = FindItem(msg->id, msg->a);
    if (!item)
        return 1;
    // The assignment is applied only to an item whose details have come; one known by its general
    // part alone is logged and left as it is.
    if (!item->IsDetailHigh())
        return Ignored(msg->id, "details of item", msg->a);
    // Agent 0 is no valid assignee. Taking an assignment away is done by ItemCliOnQueued, not by
    // sending 0 here.
    if (!msg->b)
        return Refused(msg->id, "agent", msg->b);
    // The slot holds the bits of a float, so they are copied rather than converted: 0x3F800000
    // becomes 1.0, where a cast would give 1065353216.0. Copying also respects the aliasing rules.
    float seconds;
    std::memcpy(&seconds, &msg->c, sizeof(seconds));
    IItemAssign(item, msg->b, seconds);
    return 1;
}

int ItemCliOnFile(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    if (!msg->b)
        return Refused(msg->id, "file id", msg->b);
    // The request takes a count and a list; the record's own field serves as a list of one.
    IItemFilesRequest(msg->a, 1, &msg->b);
    return 1;
}

int ItemCliOnMarketEntry(const void* record, void*) {
    const FourWords* msg = As<FourWords>(record);
    // Each such message adds one entry, so the count is tested before appending. This bounds how
    // far a run of entries without a commit can grow the list.
    if (IItemCliGetContext()->market.pending.Count() >= ITEM_MARKET_PENDING_LIMIT)
        return Refused(msg->id, "marketplace entry past the pending limit, key", msg->a);
    IMarketAppend(msg->a, msg->b, msg->c, msg->d);
    return 1;
}

int ItemCliOnMarketCommit(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    // The list number counts from 0 and is checked here, before the commit uses it.
    if (msg->a >= ITEM_MARKET_LISTS)
        return Refused(msg->id, "marketplace list", msg->a);
    IMarketCommit(msg->a, msg->b);
    return 1;
}

// Finds the row of the message in NOTICES, copies as many fields as the row states and broadcasts
// them under the row's UI message; no item record is read or changed.
int ItemCliOnNotice(const void* record, void*) {
    const uint32_t* words = static_cast<const uint32_t*>(record);
    for (const Notice& notice : NOTICES) {
        if (notice.msgId == words[0]) {
            // Payload-less messages still pass a readable word.
            uint32_t payload[3] = {};
            // Only the fields the row counts are read, since the record need not hold more. A row
            // of 1 gives {field, 0, 0}; a row of 0 copies nothing and leaves three zeros.
            std::memcpy(payload, words + 1, notice.words * sizeof(uint32_t));
            IItemCliBroadcast(notice.uiMsgId, payload);
            return 1;
        }
    }
    ASSERT_FAIL("the notice table names every message whose entry is ItemCliOnNotice");
    return 1;
}

// Stores the texts of one page in the context, under the book and then the page. Both levels grow
// as messages arrive, so books and pages may come in any order.
int ItemCliOnBookText(const void* record, void*) {
    const BookTextRecord* msg = As<BookTextRecord>(record);
    // Both limits are tested before anything grows, because the list sizes below are computed from
    // these two numbers.
    if (msg->book >= ITEM_BOOK_ROW_LIMIT)
        return MsgWarnIgnored(msg->id, "book", msg->book);
    if (msg->page >= ITEM_BOOK_PAGE_LIMIT)
        return MsgWarnIgnored(msg->id, "page", msg->page);
    ItemCliContext* context = IItemCliGetContext();
    TArray<TArray<wchar_t*>*>& rows = context->bookTexts;
    // New places are zeroed so that null marks a book that has not come yet. With 2 rows and book
    // 5, the count becomes 6 and the 4 rows from index 2 on are cleared.
    if (rows.Count() <= msg->book) {
        uint32_t old = rows.Count();
        rows.SetCount(msg->book + 1);
        rows.ZeroRange(old, msg->book + 1 - old);
    }
    // A book gets its list with its first page; books that were only passed over by the growth
    // above stay null.
    if (!rows[msg->book])
        rows[msg->book] = MemNewObject<TArray<wchar_t*>>(__FILE__, __LINE__, ITEM_BOOK_PAGE_TEXTS * 4);
    TArray<wchar_t*>& texts = *rows[msg->book];
    // All pages of a book share one flat list, page after page: page 2 begins at 2 *
    // ITEM_BOOK_PAGE_TEXTS, and the list must reach 3 * ITEM_BOOK_PAGE_TEXTS to hold it whole.
    uint32_t needed = (msg->page + 1) * ITEM_BOOK_PAGE_TEXTS;
    if (texts.Count() < needed) {
        uint32_t old = texts.Count();
        // The new places are cleared as above: the loop below hands the old pointer of each place
        // to MemFree, so none may be left undefined.
        texts.SetCount(needed);
        texts.ZeroRange(old, needed - old);
    }
    for (uint32_t i = 0; i < ITEM_BOOK_PAGE_TEXTS; ++i) {
        wchar_t*& text = texts[msg->page * ITEM_BOOK_PAGE_TEXTS + i];
        // The list owns its copies, so the former text is freed first. The pointer is cleared at
        // once because an empty or malformed text leaves the loop body without setting a new one.
        MemFree(text);
        text = nullptr;
        // The book window shows these as coded texts: an empty one is none, a malformed one is
        // dropped here rather than reach the text decoder.
        if (!msg->texts[i][0])
            continue;
        if (TextValidateCoded(msg->texts[i]))
            text = StrDup(msg->texts[i]);
        else
            MsgWarnIgnored(msg->id, "page text that is no coded text of book", msg->book);
    }
    return 1;
}

int ItemCliOnQuantity(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CItem* item = FindItem(msg->id, msg->a);
    if (!item)
        return 1;
    // The quantity is part of the details, so an item that has none yet is passed over rather than
    // given a quantity alone.
    if (!item->IsDetailHigh())
        return Ignored(msg->id, "details of item", msg->a);
    IItemSetQuantity(item, msg->b);
    // Told after the change, so that whoever reacts to the notice reads the new quantity.
    IItemNotifyChanged(item);
    return 1;
}

int ItemCliOnNameTag(const void* record, void*) {
    const NameTagRecord* msg = As<NameTagRecord>(record);
    CItem* item = FindItem(msg->id, msg->item);
    if (!item)
        return 1;
    // Unlike the quantity, the tag does not ask for details: it is set on any item the client
    // knows.
    IItemSetNameTag(item, msg->text);
    IItemNotifyChanged(item);
    return 1;
}

// A refusal of another kind is dropped without a log line, since it neither contradicts a record
// nor names an unknown one.
int ItemCliOnRefused(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    if (msg->a == REFUSAL_KIND_TOLD)
        IItemCliPost(UI_MSG_ITEM_REQUEST_REFUSED, {0, msg->b});
    return 1;
}

int ItemCliOnItemPlaced(const void* record, void*) {
    const FourWords* msg = As<FourWords>(record);
    // Each step needs the one before it, so a null bag below stands for a miss of the inventory,
    // the item or the bag, already logged by its lookup.
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CItem* item = inventory ? FindItem(msg->id, msg->b) : nullptr;
    CBag* bag = item ? FindBag(msg->id, msg->c) : nullptr;
    if (!bag || !SlotTakes(msg->id, bag, msg->d, item))
        return 1;
    IInventoryMoveItem(inventory, item, bag, msg->d);
    // An item placed anew may be worn at once: its model files are wanted now.
    if (msg->id == ITEM_MSG_ITEM_PLACED && (item->data.flags & ITEM_FLAG_COMPOSITE))
        IItemFilesRequestComposite(item->data.fileId);
    return 1;
}

// Whether a bag of `kind` may take bag slot `bagSlot` of the inventory, replacing a bag only of its own id.
bool BagFits(const BagRecord* msg, const CInventory* inventory) {
    // A case that breaks has passed the range its kind allows and goes on to the test for an
    // occupant; the other cases decide at once.
    switch (msg->kind) {
    case ITEM_BAG_BASIC:
        // Only the numbers between the basic slots and ITEM_BAG_SLOTS are refused. One of
        // ITEM_BAG_SLOTS or more passes and is treated below as having no occupant.
        if (msg->bagSlot > ITEM_BAG_SLOT_BASIC_LAST && msg->bagSlot < ITEM_BAG_SLOTS)
            return !MsgWarnIgnored(msg->id, "bag slot", msg->bagSlot);
        break;
    case ITEM_BAG_STORAGE:
        if (msg->bagSlot < ITEM_BAG_SLOT_STORAGE_FIRST)
            return !MsgWarnIgnored(msg->id, "bag slot", msg->bagSlot);
        break;
    case ITEM_BAG_EQUIP:
        // The equipment bag is held in bagEquip and not in the numbered slots, so its test stands
        // apart and returns without looking at bagSlot. The same bag id may come again.
        if (inventory->bagEquip && inventory->bagEquip->bagId != msg->bag)
            return !Refused(msg->id, "second equipment bag", msg->bag);
        return true;
    // These two kinds each have one fixed slot, so the message's own bagSlot is not tested.
    case ITEM_BAG_SLOT6:
    case ITEM_BAG_SLOT5:
        break;
    default:
        return !MsgWarnIgnored(msg->id, "bag kind", msg->kind);
    }
    // The slot whose occupant counts: fixed by the kind for the two special kinds, taken from the
    // message for the basic and storage kinds.
    uint32_t slot = msg->kind == ITEM_BAG_SLOT6   ? ITEM_BAG_SLOT_SIXTH
                    : msg->kind == ITEM_BAG_SLOT5 ? ITEM_BAG_SLOT_FIFTH
                                                  : msg->bagSlot;
    // The bound is needed because the range tests above let numbers of ITEM_BAG_SLOTS and more
    // through, and these index nothing.
    const CBag* occupant = slot < ITEM_BAG_SLOTS ? inventory->bags[slot] : nullptr;
    if (occupant && occupant->bagId != msg->bag)
        return !Refused(msg->id, "occupied bag slot", slot);
    return true;
}

int ItemCliOnBagCreated(const void* record, void*) {
    const BagRecord* msg = As<BagRecord>(record);
    CInventory* inventory = FindInventory(msg->id, msg->owner);
    // BagFits logs its own refusals. The operation gets the bagSlot as the message gave it, also
    // for the kinds whose slot BagFits fixes itself.
    if (inventory && BagFits(msg, inventory))
        IInventoryCreateBag(inventory, msg->kind, msg->bagSlot, msg->bag, msg->capacity, msg->bagItem);
    return 1;
}

int ItemCliOnGold(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    if (!inventory)
        return 1;
    // The amount is signed and is widened before any negation: 0xFFFFFFFF is -1, so subtracting it
    // adds 1, and even the smallest 32-bit value, -2147483648, can be negated in 64 bits.
    int64_t amount = int32_t(msg->b);
    switch (msg->id) {
    case ITEM_MSG_GOLD_ADD:
        IInventoryAddGold(inventory, amount);
        break;
    case ITEM_MSG_STORAGE_GOLD_ADD:
        IInventoryAddStorageGold(inventory, amount);
        break;
    case ITEM_MSG_GOLD_SUBTRACT:
        IInventoryAddGold(inventory, -amount);
        break;
    // Stands for ITEM_MSG_STORAGE_GOLD_SUBTRACT; any further message routed here would also take
    // from the storage gold unless it gets a case of its own.
    default:
        IInventoryAddStorageGold(inventory, -amount);
        break;
    }
    return 1;
}

int ItemCliOnInventoryDestroyed(const void* record, void*) {
    const OneWord* msg = As<OneWord>(record);
    if (CInventory* inventory = FindInventory(msg->id, msg->a))
        IInventoryDestroy(inventory);
    return 1;
}

int ItemCliOnBagCompacted(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CBag* bag = inventory ? FindBag(msg->id, msg->b) : nullptr;
    if (bag)
        IInventoryCompactBag(inventory, bag);
    return 1;
}

int ItemCliOnInventoryCreated(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    // Asked directly and not through FindInventory, because here finding nothing is the normal
    // case and must not be logged as a miss.
    if (IInventoryFind(msg->a))
        return Refused(msg->id, "second inventory of owner", msg->a);
    IInventoryCreate(msg->a, msg->b != 0);
    return 1;
}

int ItemCliOnBagItemEquipped(const void* record, void*) {
    const BagItemRecord* msg = As<BagItemRecord>(record);
    CInventory* inventory = FindInventory(msg->id, msg->owner);
    // The item looked up is the one that stands for the bag; the bag's own id is passed on without
    // a lookup.
    CItem* item = inventory ? FindItem(msg->id, msg->bagItem) : nullptr;
    if (!item)
        return 1;
    if (msg->bagSlot > ITEM_BAG_SLOT_BASIC_LAST)
        return MsgWarnIgnored(msg->id, "bag slot", msg->bagSlot);
    IInventoryEquipBagItem(inventory, item, msg->bagSlot, msg->bag, msg->capacity);
    return 1;
}

int ItemCliOnWeaponSet(const void* record, void*) {
    const FourWords* msg = As<FourWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    if (!inventory)
        return 1;
    if (msg->b >= ITEM_PLAYER_EQUIP_SETS)
        return MsgWarnIgnored(msg->id, "weapon set", msg->b);
    CItem* first;
    CItem* second;
    // Both items must resolve before the set is touched. When the first fails, the second is never
    // looked up and stays unset, but then neither is used. An id of 0 passes null for that place.
    if (OptionalItem(msg->id, msg->c, &first) && OptionalItem(msg->id, msg->d, &second))
        IInventorySetWeaponSet(inventory, msg->b, first, second);
    return 1;
}

int ItemCliOnActiveSet(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    if (!inventory)
        return 1;
    if (msg->b >= ITEM_PLAYER_EQUIP_SETS)
        return MsgWarnIgnored(msg->id, "weapon set", msg->b);
    IInventorySetActiveSet(inventory, msg->b);
    return 1;
}

int ItemCliOnBagResized(const void* record, void*) {
    const ThreeWords* msg = As<ThreeWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CBag* bag = inventory ? FindBag(msg->id, msg->b) : nullptr;
    if (bag)
        IInventoryResizeBag(inventory, bag, msg->c);
    return 1;
}

int ItemCliOnBagSlotsSwapped(const void* record, void*) {
    const ThreeWords* msg = As<ThreeWords>(record);
    // Both slots are tested before the inventory is looked up, so a bad one is the only thing
    // logged and nothing has been swapped.
    for (uint32_t slot : {msg->b, msg->c}) {
        if (slot > ITEM_BAG_SLOT_BASIC_LAST)
            return MsgWarnIgnored(msg->id, "bag slot", slot);
    }
    if (CInventory* inventory = FindInventory(msg->id, msg->a))
        IInventorySwapBagSlots(inventory, msg->b, msg->c);
    return 1;
}

int ItemCliOnItemRemoved(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CItem* item = inventory ? FindItem(msg->id, msg->b) : nullptr;
    if (!item)
        return 1;
    // An item can be in the item table without lying in an inventory, and then there is nothing to
    // remove it from.
    if (!item->IsInInventory())
        return Ignored(msg->id, "inventory item", msg->b);
    IInventoryRemoveItem(item);
    return 1;
}

int ItemCliOnBagDetached(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CBag* bag = inventory ? FindBag(msg->id, msg->b) : nullptr;
    if (!bag)
        return 1;
    // The inventory must point back at this very bag: through bagEquip for the equipment bag,
    // through its numbered slot for the others. That shows a bag of another inventory, or one
    // already detached, as not attached. The bound guards the index.
    bool attached = bag->kind == ITEM_BAG_EQUIP ? inventory->bagEquip == bag
                                                : bag->bagSlot < ITEM_BAG_SLOTS && inventory->bags[bag->bagSlot] == bag;
    if (!attached)
        return Ignored(msg->id, "attached bag", msg->b);
    IInventoryDetachBag(inventory, bag);
    return 1;
}

int ItemCliOnHeldItem(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    // The quiet lookup is deliberate in its effect: an id that names no item passes null on, with
    // no log line.
    if (CInventory* inventory = FindInventory(msg->id, msg->a))
        IInventorySetHeldItem(inventory, IItemFind(msg->b));
    return 1;
}

int ItemCliOnItemsSwapped(const void* record, void*) {
    const ThreeWords* msg = As<ThreeWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CItem* item1 = inventory ? FindItem(msg->id, msg->b) : nullptr;
    CItem* item2 = item1 ? FindItem(msg->id, msg->c) : nullptr;
    if (!item2)
        return 1;
    // Two equal ids resolve to the same record, which leaves nothing to exchange.
    if (item1 == item2)
        return Refused(msg->id, "item swapped with itself", msg->b);
    // Both items must lie in bags of the named inventory. The holding bag is tested before its
    // inventory is read, and one failing item stops the swap before either has moved.
    for (const CItem* item : {item1, item2}) {
        if (!item->IsInInventory() || !item->holdingBag || item->holdingBag->inventory != inventory)
            return Ignored(msg->id, "inventory item", item->itemId);
    }
    IInventorySwapItems(inventory, item1, item2);
    return 1;
}

int ItemCliOnBagItemUnequipped(const void* record, void*) {
    const FourWords* msg = As<FourWords>(record);
    CInventory* inventory = FindInventory(msg->id, msg->a);
    CItem* item = inventory ? FindItem(msg->id, msg->b) : nullptr;
    CBag* target = item ? FindBag(msg->id, msg->c) : nullptr;
    if (!target || !SlotTakes(msg->id, target, msg->d, item))
        return 1;
    // An item that stands for a bag may not be put into that same bag, or the bag would hold
    // itself.
    if (item->ownBag == target)
        return Refused(msg->id, "bag placed in itself", msg->c);
    // An item without a bag of its own passes this test. The equipment bag is exempt because it is
    // held in bagEquip and not in a numbered slot.
    const CBag* own = item->ownBag;
    if (own && own->kind != ITEM_BAG_EQUIP && own->bagSlot > ITEM_BAG_SLOT_BASIC_LAST)
        return MsgWarnIgnored(msg->id, "bag slot", own->bagSlot);
    IInventoryUnequipBagItem(inventory, item, target, msg->d);
    return 1;
}

int ItemCliOnGoldNote(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    CItem* item = FindItem(msg->id, msg->a);
    if (!item)
        return 1;
    // The message that sets the note and the one that clears it share this entry; the second field
    // is read only for ITEM_MSG_GOLD_NOTE, and otherwise the note becomes 0.
    IItemSetGoldNote(item, msg->id == ITEM_MSG_GOLD_NOTE ? msg->b : 0);
    IItemNotifyChanged(item);
    return 1;
}

int ItemCliOnQueued(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    if (CItem* item = FindItem(msg->id, msg->a)) {
        // The assignment and the queued flag are cleared for any known item; the view is told only
        // when the item has an agent on the ground.
        IItemUnassign(item);
        item->data.flags &= ~ITEM_DATA_FLAG_QUEUED;
        if (item->groundAgent)
            IItemViewQueueAgent(item->groundAgent, msg->b);
    }
    return 1;
}

int ItemCliOnAgentPair(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    IItemViewQueuePair(msg->a, msg->b);
    return 1;
}

int ItemCliOnProfession(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    if (CItem* item = FindItem(msg->id, msg->a))
        item->profession = uint8_t(msg->b);
    return 1;
}

int ItemCliOnConfirmed(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    // Told to the interface only when both ids agree and are not 0; anything else is dropped
    // without a log line.
    if (msg->a && msg->a == msg->b)
        IItemCliPost(UI_MSG_ITEM_CONFIRMED, {msg->a});
    return 1;
}

// Takes the answer to ItemCliRequestEquipSpec, which makes the block that is filled here. Without
// that block the description was not asked for and is dropped quietly.
int ItemCliOnEquipSpec(const void* record, void*) {
    const EquipSpecRecord* msg = As<EquipSpecRecord>(record);
    CInventory* inventory = IInventoryFind(msg->owner);
    if (!inventory || !inventory->equipSpec)
        return 1;
    // All value counts are tested before the first write, so a bad group leaves the former
    // description whole. The limit also keeps the copy below inside its array.
    for (uint32_t i = 0; i < msg->count; ++i) {
        if (msg->groups[i].count > ITEM_EQUIP_SPEC_VALUES)
            return MsgWarnIgnored(msg->id, "value count", msg->groups[i].count);
    }
    ItemEquipSpec& description = inventory->equipSpec->description;
    // Cleared whole first, so entries and values that a former, longer answer filled do not remain
    // behind the new count.
    description = ItemEquipSpec();
    description.count = msg->count;
    for (uint32_t i = 0; i < msg->count; ++i) {
        const EquipGroup& group = msg->groups[i];
        ItemEquipSpecEntry& entry = description.entries[i];
        entry.slot = group.slot;
        entry.value = group.value;
        entry.count = group.count;
        std::memcpy(entry.values, group.values, group.count * sizeof(uint32_t));
        entry.last = group.last;
    }
    // Set once the description is complete and before the interface is told, so a reader that
    // finds it set never sees a half-filled one.
    inventory->equipSpec->valid = 1;
    IItemCliPost(UI_MSG_ITEM_EQUIP_SPEC_CHANGED, {msg->owner});
    return 1;
}

// With (created, deleted): (7, 7) posts only that 7 is unchanged, (7, 5) deletes 5 and then posts
// 5 as deleted and 7 as created, (0, 5) only deletes, and (0, 0) does nothing.
int ItemCliOnReplaced(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    uint32_t created = msg->a;
    uint32_t deleted = msg->b;
    if (created && created == deleted) {
        IItemCliPost(UI_MSG_ITEM_UNCHANGED, {created});
        return 1;
    }
    if (deleted) {
        // When the item to delete is unknown, the whole message is dropped, the notice of the
        // created one included.
        CItem* item = FindItem(msg->id, deleted);
        if (!item)
            return 1;
        IItemDelete(item);
        IItemCliPost(UI_MSG_ITEM_DELETED, {deleted});
    }
    if (created)
        IItemCliPost(UI_MSG_ITEM_CREATED, {created});
    return 1;
}

namespace {

// The general part's checks: an id the item table can hold and a file to show.
bool GeneralFits(uint32_t id, const General& general, const wchar_t* baseName) {
    if (general.item >= ITEM_ID_LIMIT)
        return !MsgWarnIgnored(id, "item", general.item);
    if (general.fileWord)
        return true;
    // The name comes only with the combined message; ItemCliOnGeneral has none and passes null.
    if (baseName)
        LogMsgUnicode(2, L"Game message %u: FileId=0, name=%ls, type=%u; ignored", id, baseName, general.type);
    else
        LogMsg(2, "Game message %u: FileId=0, type=%u; ignored", id, general.type);
    return false;
}

bool DetailsFit(uint32_t id, const Details& details) {
    // The count is tested first because an empty list has no last modifier: 0 - 1 would wrap to
    // 4294967295 as an index.
    if (details.count && details.modifiers[details.count - 1] == ITEM_CODE_TERMINATOR)
        return !Refused(id, "modifier list ending in the terminator", details.count);
    // Names are built around the base name, so it must be a well-formed coded string.
    if (!TextValidateCoded(details.baseName))
        return !Refused(id, "base name that is no coded text of item", details.definitionId);
    return true;
}

// A replacement drops the old record whole: out of its inventory first, with the usual messages.
void DropOld(uint32_t itemId) {
    // Finding no old record is no error, hence the lookup that does not log. The marketplace is
    // keyed by the same item id and loses its entry as well.
    if (CItem* item = IItemFind(itemId)) {
        IItemDelete(item);
        IMarketRemoveKey(itemId);
    }
}

// `existed` tells the caller whether the client already had the item, which decides whether a
// change notice is due.
CItem* SetGeneral(const General& general, bool* existed) {
    return IItemSetGeneral(general.item, general.fileWord, general.type, general.material, general.colour,
                           general.formulaPlusOne, general.formulaQuantity, general.flags, general.value, existed);
}

void SetDetails(CItem* item, const Details& details) {
    IItemSetDetails(item, details.definitionId, details.quantity, details.baseName, details.count, details.modifiers);
}

}  // namespace

int ItemCliOnGeneral(const void* record, void*) {
    const GeneralRecord* msg = As<GeneralRecord>(record);
    if (!GeneralFits(msg->id, msg->general, nullptr))
        return 1;
    // The old record goes only after the new part has passed its checks, so a refused message
    // leaves the item as it was.
    if (msg->id == ITEM_MSG_GENERAL_REPLACED)
        DropOld(msg->general.item);
    bool existed;
    CItem* item = SetGeneral(msg->general, &existed);
    if (existed)
        IItemNotifyChanged(item);
    return 1;
}

int ItemCliOnDetails(const void* record, void*) {
    const DetailsRecord* msg = As<DetailsRecord>(record);
    CItem* item = FindItem(msg->id, msg->item);
    // The details need an item to attach to, so the general part must have come before them.
    if (item && DetailsFit(msg->id, msg->details))
        SetDetails(item, msg->details);
    return 1;
}

int ItemCliOnGeneralDetails(const void* record, void*) {
    const GeneralDetailsRecord* msg = As<GeneralDetailsRecord>(record);
    // Both parts are checked before anything is touched; otherwise a refused details part could
    // leave the item with only its new general part.
    if (!GeneralFits(msg->id, msg->general, msg->details.baseName) || !DetailsFit(msg->id, msg->details))
        return 1;
    if (msg->id == ITEM_MSG_GENERAL_DETAILS_REPLACED)
        DropOld(msg->general.item);
    bool existed;
    CItem* item = SetGeneral(msg->general, &existed);
    SetDetails(item, msg->details);
    // Sent once and after both parts, so that a listener does not meet the new general part beside
    // the old details.
    if (existed)
        IItemNotifyChanged(item);
    return 1;
}

int ItemCliOnPrompt(const void* record, void*) {
    const PromptRecord* msg = As<PromptRecord>(record);
    // The two prompts share one record layout and differ only in the UI message they become.
    uint32_t ui = msg->id == ITEM_MSG_TOOL_PROMPT ? UI_MSG_ITEM_TOOL_PROMPT : UI_MSG_ITEM_UPGRADE_PROMPT;
    IItemCliPost(ui, {msg->item, msg->value, msg->words[0], msg->words[1], msg->words[2]});
    return 1;
}
