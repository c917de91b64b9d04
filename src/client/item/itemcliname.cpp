// The names and descriptions the interface asks for (itemcli.h): the stored names where they
// answer the request, else the name composer's, with the name-tag and closing lines.
#include "base/rtl/assertion.h"
#include "client/item/itemcliint.h"
#include "client/item/itemnameint.h"
#include "engine/const/constitem.h"
#include "engine/text/text.h"

using ItemClient::CItem;

namespace {

// Display flags the accessors read themselves.
const uint32_t NAME_WITH_QUANTITY = 0x2;
const uint32_t NAME_TAG_LINE = 0x4;
// The caller's request for the closing line. The line appears only if the item's own flags carry
// ITEM_FLAG_CLOSING_LINE as well.
const uint32_t NAME_CLOSING_LINE = 0x10;
// The requests whose answer the stored names hold.
const uint32_t STORED_NAME_FLAGS = 0xE5;
// The whole low byte except 0x2. That bit does not decide whether stored names will do, only which
// of the two stored forms is returned.
const uint32_t STORED_BUILD_FLAGS = 0xFD;

const uint32_t ITEM_FLAG_CLOSING_LINE = 0x40000000;
const TextId TEXT_NAME_TAG = 2503;
const TextId TEXT_CLOSING = 77462;

// `full` followed by a line break and `line`, or `line` alone when `full` is empty.
const wchar_t* AddLine(const wchar_t* full, const wchar_t* line) {
    if (!full || !full[0])
        return line;
    return TextConcatCoded(TextConcat(full, ITEM_NAME_TEXT_LINE_BREAK), line);
}

// The name-tag line and the closing line that the full name gets on request.
const wchar_t* AddFullNameLines(const CItem* item, uint32_t displayFlags, const wchar_t* full) {
    // The tag is not part of the composer's input, so the stored full name never holds it and
    // IItemSetNameTag need not recompose anything. When both lines apply, the tag comes before the
    // closing line.
    if ((displayFlags & NAME_TAG_LINE) && item->nameTag)
        full = AddLine(full, TextEncodeArgs(TEXT_NAME_TAG, TEXT_PARAM_STR1, item->nameTag, TEXT_PARAM_END));
    if ((displayFlags & NAME_CLOSING_LINE) && (item->data.flags & ITEM_FLAG_CLOSING_LINE))
        full = AddLine(full, TextEncode(TEXT_CLOSING));
    return full;
}

}  // namespace

// A quantity of 0 stands for the item's own. Any other number makes the name be composed anew,
// even if it equals the item's quantity.
const wchar_t* ItemCliGetName(uint32_t itemId, uint32_t displayFlags, uint32_t quantity) {
    const CItem* item = IItemDetailed(itemId);
    const uint32_t stored = ITEM_NAME_COLORED | NAME_WITH_QUANTITY;
    if ((displayFlags & stored) == stored && !quantity)
        return item->composedName;
    const wchar_t* name = nullptr;
    const bool withQuantity = displayFlags & NAME_WITH_QUANTITY;
    // Exactly one of the two forms is requested, and both write to the same variable. With flag
    // 0x2 and quantity 5, a stack of 250 is named as a stack of 5.
    IItemCompose(item, displayFlags, quantity ? quantity : item->quantity, 0, withQuantity ? &name : nullptr,
                 withQuantity ? nullptr : &name, nullptr);
    return name;
}

// Either output may be null when the caller does not want it. Stored pointers are handed out as
// they are, so they last only until the item's names are next replaced or cleared.
void ItemCliBuildName(uint32_t itemId, uint32_t displayFlags, uint32_t quantity, uint32_t rangeLevel,
                      const wchar_t** name, const wchar_t** fullName) {
    const CItem* item = IItemDetailed(itemId);
    const bool withQuantity = displayFlags & NAME_WITH_QUANTITY;
    // Flags 0xFF and 0xFD both pass, the first giving the quantity form and the second the single
    // form. 0xFB lacks 0x4, so its names are composed.
    if ((displayFlags & STORED_BUILD_FLAGS) == STORED_BUILD_FLAGS && !quantity) {
        if (name)
            *name = withQuantity ? item->composedName : item->composedSingle;
        if (fullName)
            *fullName = item->fullName;
    } else {
        IItemCompose(item, displayFlags, quantity ? quantity : item->quantity, rangeLevel,
                     withQuantity ? name : nullptr, withQuantity ? nullptr : name, fullName);
    }
    // Done after both branches, because neither the stored nor the composed text has these lines
    // from the item yet.
    if (fullName)
        *fullName = AddFullNameLines(item, displayFlags, *fullName);
}

void ItemCliBuildNameSimple(uint32_t itemId, uint32_t displayFlags, uint32_t quantity, const wchar_t** name,
                            const wchar_t** fullName) {
    ItemCliBuildName(itemId, displayFlags, quantity, 0, name, fullName);
}

const wchar_t* ItemCliGetFullName(uint32_t itemId, uint32_t displayFlags, uint32_t rangeLevel) {
    const CItem* item = IItemDetailed(itemId);
    const wchar_t* full = item->fullName;
    // The stored text was made at range level 0, so any other level needs composing. Of the flags,
    // 0xE5 is answered from the store although 0x10 is missing, while 0xE1 is composed. `full` is
    // then overwritten with the new text.
    if (rangeLevel || (displayFlags & STORED_NAME_FLAGS) != STORED_NAME_FLAGS)
        IItemCompose(item, displayFlags, item->quantity, rangeLevel, nullptr, nullptr, &full);
    return AddFullNameLines(item, displayFlags, full);
}

// An element outside the table gives the encoded LANG_TEXT_NONE and does not assert.
const wchar_t* ItemCliGetElementName(uint32_t element) {
    return TextEncode(element < ITEM_ELEMENTS ? ConstItemGetElement(element)->name : LANG_TEXT_NONE);
}

namespace {

// The words of the constant records the names are built from.
const uint32_t PVP_ITEM_NAME = 1;
// These are positions in a record's data words; items and unlocks lay their words out differently,
// so the two sets must not be mixed.
const uint32_t PVP_ITEM_TYPE = 2;
const uint32_t PVP_ITEM_FLAGS = 3;
const uint32_t PVP_UNLOCK_NAME = 1;
const uint32_t PVP_UNLOCK_FLAGS = 2;
// Unlike its neighbours this is not a position but the item type itself, passed for every unlock.
const uint32_t PVP_UNLOCK_ITEM_TYPE = 8;

// The value line stays off for these names.
void ComposeRecord(TextId name, uint32_t type, uint32_t displayFlags, uint32_t itemFlags, uint32_t count,
                   const uint32_t* modifiers, const wchar_t** outName, const wchar_t** outFullName) {
    const wchar_t* baseName = TextEncode(name);
    // The values follow the member order of ItemNameInput, so a change there must be repeated
    // here. No item stands behind the name: quantity is 1, and range level, value and gold note
    // are 0.
    ItemNameInput input = {baseName, 1, type,  0,        displayFlags, itemFlags & ~ITEM_FLAG_VALUE_SHOWN,
                           0,        0, count, modifiers};
    IItemCliGetContext()->nameComposer.Compose(input, outName, nullptr, outFullName);
}

}  // namespace

// Works from the constant record alone, modifiers included, so no item needs to exist. The name
// comes back in its quantity form, for a quantity of 1.
void ItemCliGetPvpItemName(uint32_t pvpItemIndex, uint32_t displayFlags, const wchar_t** name,
                           const wchar_t** fullName) {
    ASSERT_MSG(pvpItemIndex < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
    const ConstItemPvp* record = ConstItemPvpGetItem(pvpItemIndex);
    ComposeRecord(record->data[PVP_ITEM_NAME], record->data[PVP_ITEM_TYPE], displayFlags, record->data[PVP_ITEM_FLAGS],
                  record->modifierCount, record->modifiers, name, fullName);
}

// The caller supplies the modifiers here; the record gives only the name and the flags.
void ItemCliGetPvpUnlockName(uint32_t unlockIndex, uint32_t displayFlags, uint32_t count, const uint32_t* modifiers,
                             const wchar_t** name, const wchar_t** fullName) {
    ASSERT_MSG(unlockIndex < ITEM_PVP_UNLOCK_COUNT, "unlockIndex < ITEM_PVP_UNLOCK_COUNT");
    const ConstItemPvpUnlock* record = ConstItemPvpGetUnlock(unlockIndex);
    ComposeRecord(record->data[PVP_UNLOCK_NAME], PVP_UNLOCK_ITEM_TYPE, displayFlags, record->data[PVP_UNLOCK_FLAGS],
                  count, modifiers, name, fullName);
}
