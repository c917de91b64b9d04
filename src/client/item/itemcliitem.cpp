// The item client's record in its property slot, the item records with their general information,
// details and modifier lookups, and the reset (itemcliint.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "client/item/itemcliint.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frame.h"

using ItemClient::CItem;

namespace {

// The top bit of the file word given to IItemSetGeneral is a marker, not part of the id:
// 0x80000123 stores file id 0x123 and can ask for the file, while 0x123 stores the same id and
// asks for nothing.
const uint32_t FILE_WORD_FLAG = 0x80000000;

// The slot's create callback. The ground registration sits here, so it happens whenever a context
// is made and not during static initialisation.
void* ContextCreate() {
    ItemCliContext* context = MemNewObject<ItemCliContext>(__FILE__, __LINE__);
    IItemGroundRegister();
    return context;
}

void ContextDestroy(void* value) {
    MemDeleteObject(static_cast<ItemCliContext*>(value));
}

// An initialiser run for its side effect: both callbacks reach the property system as this unit's
// statics are set up. The bool only gives the lambda something to initialise.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_ITEM, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_ITEM, ContextDestroy);
    return true;
}();

void FreeText(wchar_t** text) {
    MemFree(*text);
    *text = nullptr;
}

// Takes the item back to having no details. The flag drops along with the names, so IItemDetailed
// asserts instead of handing out null texts. The gold note goes too, so a caller that wants to
// keep it must read it first.
void ClearDetails(CItem* item) {
    MemFree(item->modifiers);
    item->modifiers = nullptr;
    item->modifierWords = 0;
    FreeText(&item->nameTag);
    FreeText(&item->fullName);
    FreeText(&item->baseName);
    FreeText(&item->composedName);
    FreeText(&item->composedSingle);
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_DETAIL_HIGH;
    item->goldNote = 0;
}

// The names an item keeps: composed with every display flag but the ones that only the
// interface's own requests set.
const uint32_t STORED_DISPLAY_FLAGS = 255;

// The old text is freed before the new one is copied, so `value` must not point into the text
// being replaced. A null value leaves no text.
void ReplaceText(wchar_t** text, const wchar_t* value) {
    MemFree(*text);
    *text = value ? StrDup(value) : nullptr;
}

// Rebuilds the stored names from the item's present fields, so base name, quantity, modifiers and
// gold note must be set before the call. Without `single` the composer is not asked for that form
// and composedSingle keeps its text, which suits a change of quantity alone.
void ComposeStored(CItem* item, bool single) {
    const wchar_t* quantityForm = nullptr;
    const wchar_t* singleForm = nullptr;
    const wchar_t* fullText = nullptr;
    IItemCompose(item, STORED_DISPLAY_FLAGS, item->quantity, 0, &quantityForm, single ? &singleForm : nullptr,
                 &fullText);
    ReplaceText(&item->composedName, quantityForm);
    if (single)
        ReplaceText(&item->composedSingle, singleForm);
    ReplaceText(&item->fullName, fullText);
}

// The table is indexed directly by item id. The entry is overwritten without a look at what it
// held, so the caller must first have found it empty, as IItemSetGeneral does through IItemFind.
CItem* ItemTableCreate(ItemCliContext* context, uint32_t itemId) {
    // Ids may arrive with gaps, and an unused entry must read as null. With 10 entries and id 14,
    // the count becomes 15 and the five entries from 10 to 14 are zeroed.
    if (context->itemTable.Count() <= itemId) {
        uint32_t old = context->itemTable.Count();
        context->itemTable.SetCount(itemId + 1);
        context->itemTable.ZeroRange(old, itemId + 1 - old);
    }
    CItem* item = MemNewObject<CItem>(__FILE__, __LINE__);
    item->itemId = itemId;
    context->itemTable[itemId] = item;
    return item;
}

// The word of the first modifier with `id`, null when the item has none.
const uint32_t* FindModifier(const CItem* item, uint32_t id) {
    if (!item->modifiers)
        return nullptr;
    // No count is needed: the loop stops at the terminator that IItemSetDetails puts after the
    // last modifier. When an id occurs twice, the earlier word wins.
    for (const uint32_t* word = item->modifiers; *word < ITEM_CODE_TERMINATOR; ++word) {
        if (ItemModifierId(*word) == id)
            return word;
    }
    return nullptr;
}

const uint32_t ITEM_TYPE_BOOK = 43;

// The files a book item shows: its pages' images, then the book's art. A book the item names
// outside the table is the server's mistake: logged, nothing asked for.
void RequestBookFiles(const CItem* item) {
    const uint32_t* word = FindModifier(item, ITEM_MODIFIER_BOOK);
    if (!word)
        return;
    // Book ITEM_BOOKS is none; a negative book, read as 18 bits, lies past the table too.
    const uint32_t book = ItemModifierValueOf(*word);
    if (book == ITEM_BOOKS)
        return;
    if (book > ITEM_BOOKS) {
        LogMsg(2, "Item %u: book %u unknown; its files are not asked for", item->itemId, book);
        return;
    }
    const ConstItemBook* row = ConstItemGetBook(book);
    TArray<uint32_t> files{32};
    // pageEnd lies one past the last page, so equal pointers mean a book without pages. A page
    // with file id 0 has no image and adds nothing.
    for (const ConstItemBookPage* page = row->pageStart; page != row->pageEnd; ++page) {
        if (page->imageFileId)
            files.Add(page->imageFileId);
    }
    if (row->artFileId)
        files.Add(row->artFileId);
    IItemFilesRequest(item->itemId, files.Count(), files.Ptr());
}

// Two levels are owned here: each row is a heap array, and each text in it a separate allocation,
// so the texts must go before their row. Rows can be null. ItemCliReset does not come through
// here, so book texts outlive a reset.
void FreeBookTexts(ItemCliContext* context) {
    for (TArray<wchar_t*>* row : context->bookTexts) {
        if (!row)
            continue;
        for (wchar_t* text : *row)
            MemFree(text);
        MemDeleteObject(row);
    }
    context->bookTexts.Clear();
}

}  // namespace

// The tables hold plain owning pointers, which their arrays do not free, so everything is released
// by hand before the members go.
ItemCliContext::~ItemCliContext() {
    IItemCliClear(this);
    FreeBookTexts(this);
}

ItemCliContext* IItemCliGetContext() {
    ItemCliContext* context = static_cast<ItemCliContext*>(PropGet(PROP_SLOT_ITEM));
    ASSERT(context);
    return context;
}

// The gate for the name accessors: the stored names exist only while the detail flag is set, so
// both the item and its details are required here.
const CItem* IItemDetailed(uint32_t itemId) {
    const CItem* item = IItemFind(itemId);
    ASSERT_MSG(item, "item");
    ASSERT_MSG(item->IsDetailHigh(), "item->IsDetailHigh()");
    return item;
}

// The cast only fits FrameBroadcast's signature. Callers pass addresses of live data, such as an
// item's own itemId, so a receiver must not write through the pointer.
void IItemCliBroadcast(uint32_t msgId, const uint32_t* words) {
    FrameBroadcast(msgId, const_cast<uint32_t*>(words), 0);
}

// An id past the end of the table and an id whose entry is empty both give null, so callers need
// no range check of their own.
CItem* IItemFind(uint32_t itemId) {
    ItemCliContext* context = IItemCliGetContext();
    return itemId < context->itemTable.Count() ? context->itemTable[itemId] : nullptr;
}

// Creates the record or refills the one already under this id, so pointers to an existing item
// stay valid. Earlier details are dropped and have to come again through IItemSetDetails;
// `existed` tells the caller which case it was.
CItem* IItemSetGeneral(uint32_t itemId, uint32_t fileWord, uint32_t type, uint32_t material, uint32_t colour,
                       uint32_t formulaPlusOne, uint32_t formulaQuantity, uint32_t flags, uint32_t value,
                       bool* existed) {
    ASSERT(itemId < ITEM_ID_LIMIT);
    CItem* item = IItemFind(itemId);
    *existed = item != nullptr;
    uint32_t goldNote = 0;
    uint32_t keptFlags = 0;
    if (item) {
        IItemUnassign(item);
        // Read before ClearDetails, which zeroes the note; it is written back with the new fields
        // below.
        goldNote = item->goldNote;
        // Of the internal flags only the inventory one survives. It also decides below whether
        // bag, slot and weapon sets are kept, so an item lying in a bag stays where it is when its
        // general data is sent again.
        keptFlags = item->internalFlags & ITEM_FLAG_INTERNAL_INVENTORY;
        ClearDetails(item);
    } else {
        item = ItemTableCreate(IItemCliGetContext(), itemId);
    }
    item->data.type = uint8_t(type);
    item->data.material = uint8_t(material);
    item->data.color = uint16_t(colour);
    item->data.value = value;
    item->data.flags = flags;
    item->data.fileId = fileWord & ~FILE_WORD_FLAG;
    item->quantity = 1;
    // The formula travels one higher than its index so that 0 can mean none: 1 stores formula 0, 6
    // stores formula 5, and 0 stores ITEM_FORMULA_NONE with a formula quantity of 0.
    item->formula = uint16_t(formulaPlusOne ? formulaPlusOne - 1 : ITEM_FORMULA_NONE);
    item->formulaQuantity = uint8_t(formulaPlusOne ? formulaQuantity : 0);
    item->profession = ITEM_PROFESSION_NONE;
    item->goldNote = goldNote;
    item->internalFlags = keptFlags;
    if (!keptFlags) {
        item->holdingBag = nullptr;
        item->slot = 0;
        item->weaponSetMask = 0;
    }
    // A composite item's file is not requested here, even when the marker bit is set.
    if ((fileWord & FILE_WORD_FLAG) && !(flags & ITEM_FLAG_COMPOSITE))
        IItemFilesRequest(itemId, 1, &item->data.fileId);
    return item;
}

// Fills in what IItemSetGeneral left open. The order matters: quantity, modifiers and base name
// are stored first, the names are composed from them, and only then does the detail flag declare
// the names usable.
void IItemSetDetails(CItem* item, uint32_t definitionId, uint32_t quantity, const wchar_t* baseName, uint32_t count,
                     const uint32_t* modifiers) {
    // The caller's list must come without a terminator, since one is added below.
    ASSERT(!count || modifiers[count - 1] != ITEM_CODE_TERMINATOR);
    item->definitionId = definitionId;
    item->quantity = uint16_t(quantity);
    MemFree(item->modifiers);
    // One word more than the modifiers, for the terminator. An item with no modifiers therefore
    // still gets a list of one word.
    item->modifiers = static_cast<uint32_t*>(MemAlloc((count + 1) * sizeof(uint32_t), 0, __FILE__, __LINE__));
    if (count)
        std::memcpy(item->modifiers, modifiers, count * sizeof(uint32_t));
    item->modifiers[count] = ITEM_CODE_TERMINATOR;
    // The stored count includes the terminator: three modifiers give 4, and IItemCompose passes 3
    // on to the composer.
    item->modifierWords = count + 1;
    MemFree(item->baseName);
    item->baseName = StrDup(baseName);
    ComposeStored(item, true);
    item->internalFlags |= ITEM_FLAG_INTERNAL_DETAIL_HIGH;
    if (item->data.type == ITEM_TYPE_BOOK)
        RequestBookFiles(item);
}

// The note may arrive before the details. It is then only stored, and IItemSetDetails works it
// into the names later.
void IItemSetGoldNote(CItem* item, uint32_t value) {
    item->goldNote = value;
    if (item->IsDetailHigh())
        ComposeStored(item, true);
}

// Details are required because the names are recomposed at once from the base name. The quantity
// is kept in 16 bits.
void IItemSetQuantity(CItem* item, uint32_t quantity) {
    ASSERT(item->IsDetailHigh());
    item->quantity = uint16_t(quantity);
    ComposeStored(item, false);
}

// Collects the composer's input from the item. The quantity is a parameter so that a caller can
// ask for the name of a stack of another size. A null output pointer means that form is not
// wanted, and ComposeStored copies the results it keeps.
void IItemCompose(const CItem* item, uint32_t displayFlags, uint32_t quantity, uint32_t rangeLevel,
                  const wchar_t** quantityForm, const wchar_t** singleForm, const wchar_t** fullText) {
    ItemNameInput input;
    input.baseName = item->baseName;
    input.quantity = quantity;
    input.type = item->data.type;
    input.rangeLevel = rangeLevel;
    input.displayFlags = displayFlags;
    input.itemFlags = item->data.flags;
    input.value = item->data.value;
    input.goldNote = item->goldNote;
    // An item without details has 0 words, and taking one off for the terminator would go below
    // zero.
    input.modifierCount = item->modifierWords ? item->modifierWords - 1 : 0;
    input.modifiers = item->modifiers;
    IItemCliGetContext()->nameComposer.Compose(input, quantityForm, singleForm, fullText);
}

void IItemSetNameTag(CItem* item, const wchar_t* text) {
    MemFree(item->nameTag);
    item->nameTag = StrDup(text);
}

// Every link to the item is cut before its memory goes: bag and weapon sets, inventories, held
// items, the bag it stands for and the table entry. A new kind of pointer to items needs its own
// step here.
void IItemDelete(CItem* item) {
    IItemUnassign(item);
    IInventoryRemoveItem(item);
    ItemCliContext* context = IItemCliGetContext();
    for (ItemClient::CInventory* inventory : context->inventoryTable) {
        if (inventory->heldItem == item)
            IInventorySetHeldItem(inventory, nullptr);
    }
    // The item may itself be a bag. Its bag record stays and merely loses the link back to the
    // item.
    if (item->ownBag)
        item->ownBag->bagItem = nullptr;
    ClearDetails(item);
    ASSERT_MSG(context->itemTable[item->itemId] == item, "m_itemArray[itemId] == item");
    context->itemTable[item->itemId] = nullptr;
    MemDeleteObject(item);
}

// To be called once the item's fields are final, as the ground view, the interface and the
// composites are told in turn. Items without a ground agent have no view to refresh.
void IItemNotifyChanged(const CItem* item) {
    if (item->groundAgent)
        IItemViewRefresh(item->groundAgent);
    IItemCliBroadcast(UI_MSG_ITEM_CHANGED, &item->itemId);
    IItemCompositeRefresh(item->itemId);
}

// `fallback` is returned only when the modifier is absent; a modifier whose high part is 0 gives
// 0.
uint32_t IItemModifierHigh(const CItem* item, uint32_t id, uint32_t fallback) {
    const uint32_t* word = FindModifier(item, id);
    return word ? ItemModifierHighOf(*word) : fallback;
}

uint32_t IItemModifierValue(const CItem* item, uint32_t id, uint32_t fallback) {
    const uint32_t* word = FindModifier(item, id);
    return word ? ItemModifierValueOf(*word) : fallback;
}

// Tears down from the outside in: timers, inventories, bags, then items. Bags are emptied while
// the items still exist, because the loop writes to the items it finds in them.
void IItemCliClear(ItemCliContext* context) {
    IItemReleaseTimers(context);
    // The loop ends only because IInventoryDestroy takes the inventory out of the table.
    while (context->inventoryTable.Count())
        IInventoryDestroy(context->inventoryTable.Top());
    context->playerInventory = nullptr;
    for (ItemClient::CBag* bag : context->bagArray) {
        if (!bag)
            continue;
        for (CItem* item : bag->slots) {
            // A slot can point at an item whose holdingBag is another bag, so only the bag that
            // really holds the item clears its placement.
            if (item && item->holdingBag == bag) {
                item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
                item->holdingBag = nullptr;
                item->slot = 0;
            }
        }
        if (bag->bagItem)
            bag->bagItem->ownBag = nullptr;
        MemDeleteObject(bag);
    }
    context->bagArray.Clear();
    context->freeBagIndexes.Clear();
    // IItemDelete is not used here: no bag or inventory is left to detach from, and the whole
    // table is cleared in one go afterwards.
    for (CItem* item : context->itemTable) {
        if (!item)
            continue;
        ClearDetails(item);
        MemDeleteObject(item);
    }
    context->itemTable.Clear();
}

// Empties the context but keeps it in its slot, so the pointer from IItemCliGetContext stays
// valid. Clearing the market also tells the interface about each list that goes.
void ItemCliReset() {
    ItemCliContext* context = IItemCliGetContext();
    IItemCliClear(context);
    IItemFilesReset(context);
    IMarketClear(&context->market);
}
