// The accessors that read an item's modifiers and type, the PvP item tables, book texts, and the
// compatibility test of upgrade components (itemcli.h).
#include "base/rtl/assertion.h"
#include "client/item/itemcliint.h"
#include "engine/lang/lang.h"

using ItemClient::CItem;

namespace {

const uint32_t MODIFIER_DYE = 590;
const uint32_t MODIFIER_ELEMENT = 592;
const uint32_t MODIFIER_DAMAGE_TYPE = 587;
const uint32_t MODIFIER_VARIANT = 598;
const uint32_t MODIFIER_UPGRADE_TARGET = 603;
const uint32_t MODIFIER_TOOL = 606;
const uint32_t MODIFIER_UNLOCK_KEY = 614;
const uint32_t MODIFIER_PVP_ITEM = 630;
const uint32_t MODIFIER_REQUIREMENT = 633;
const uint32_t MODIFIER_REQUIREMENT_OLD = 1;
const uint32_t MODIFIER_BOOK_PAGES = 648;

// ELEMENT_NONE and TOOL_NONE are both the answer for a missing modifier and the upper limit given
// to Within. ATTRIBUTE_NONE is only a default.
const uint32_t ELEMENT_NONE = 41;
const uint32_t TOOL_NONE = 10;
const uint32_t ATTRIBUTE_NONE = 51;

const uint32_t ITEM_DATA_FLAG_PVP = 0x10000000;
const uint32_t UPGRADE_KIND_A = 0x4000000;
const uint32_t UPGRADE_KIND_B = 0x10000;
const uint32_t UPGRADE_KIND_C = 0x100000;

// Class bits of an item type: the groups a target of an upgrade may name, the upgrade kinds it
// takes, and whether kind-C upgrades need the base item's flag 0x400.
const uint32_t CLASS_ACCEPTS_A = 1u << 6;
const uint32_t CLASS_ACCEPTS_B = 1u << 7;
const uint32_t CLASS_ACCEPTS_C = 1u << 8;
const uint32_t CLASS_C_NEEDS_FLAG = 1u << 9;
// Pairs a target number that stands for a group of types with the bit a type's fitBits must have
// to belong to it.
struct GroupBit {
    uint32_t target;
    uint32_t bit;
};
const GroupBit GROUP_BITS[] = {{0, 1u << 1}, {37, 1u << 5}, {38, 1u << 3}, {39, 1u << 4}, {40, 1u << 0}, {41, 1u << 2}};

// A modifier value the server chose that indexes a table: past the table it reads as `none`.
uint32_t Within(uint32_t value, uint32_t none) {
    return value < none ? value : none;
}

// A type past the table has no bits, so it belongs to no group and takes no upgrade kind.
uint32_t ClassBits(uint32_t type) {
    return type < ITEM_TYPES ? ConstItemGetType(type)->fitBits : 0;
}

// Whether an upgrade aimed at `target` fits a base item of `type`.
bool TargetFits(uint32_t target, uint32_t type) {
    // A target can name one exact type or a group. Target 37, for example, also fits a type whose
    // fitBits contain 0x20. A target that is neither fits nothing.
    if (target == type)
        return true;
    for (const GroupBit& group : GROUP_BITS) {
        if (group.target == target)
            return ClassBits(type) & group.bit;
    }
    return false;
}

// The component must carry exactly one of the three kind flags. With none, or with two at once,
// the switch falls to the default and the answer is no.
bool KindFits(const CItem* base, uint32_t componentFlags) {
    uint32_t kinds = componentFlags & (UPGRADE_KIND_A | UPGRADE_KIND_B | UPGRADE_KIND_C);
    uint32_t flags = base->data.flags;
    uint32_t bits = ClassBits(base->data.type);
    switch (kinds) {
    case UPGRADE_KIND_A:
        return (flags & 0x8000000) && (bits & CLASS_ACCEPTS_A);
    case UPGRADE_KIND_B:
        // Refuses a base with 0x40 and 0x2 both set unless 0x400 is set too: flags of 0x42 fail
        // this test, while 0x442 and 0x40 pass it.
        return (flags & 0x442) != 0x42 && !(flags & 0x4000) && (bits & CLASS_ACCEPTS_B);
    case UPGRADE_KIND_C:
        if ((bits & CLASS_C_NEEDS_FLAG) && !(flags & 0x400))
            return false;
        return !(flags & 0x8000) && (bits & CLASS_ACCEPTS_C);
    default:
        return false;
    }
}

}  // namespace

// Slot 0 gives 1 and slot 3 gives 8. A type without an equipment slot gives 0, which callers read
// as not equippable.
uint32_t ItemTypeGetEquipMask(uint32_t type) {
    uint32_t slot = ItemCliTypeGetEquipSlot(type);
    return slot < ITEM_EQUIP_SLOTS ? 1u << slot : 0;
}

uint32_t ItemTypeGetNameText(uint32_t type) {
    return type < ITEM_TYPES ? ConstItemGetType(type)->name : LANG_TEXT_NONE;
}

uint32_t ItemCliHasNameTag(uint32_t itemId) {
    return IItemDetailed(itemId)->nameTag != nullptr;
}

// Answers 0 for an unknown item or one without full detail, so it can be asked at any time.
uint32_t ItemCliHasCustomText(uint32_t itemId) {
    const CItem* item = IItemFind(itemId);
    return item && item->IsDetailHigh() && item->nameTag != nullptr;
}

uint32_t ItemCliCanCustomize(uint32_t itemId) {
    const CItem* item = IItemFind(itemId);
    return item && item->IsDetailHigh() && (item->data.flags & ITEM_DATA_FLAG_CUSTOMIZABLE) && !item->nameTag;
}

uint32_t ItemCliIsEquippable(uint32_t itemId) {
    const CItem* item = IItemDetailed(itemId);
    // Whatever lies in the sixth bag is reported as not equippable, whatever its type.
    if (item->holdingBag && item->holdingBag->bagSlot == ITEM_BAG_SLOT_SIXTH)
        return 0;
    // The && reduces the mask to 0 or 1. Type 0 is ruled out separately, since its mask alone
    // might not be 0.
    return item->data.type != 0 && ItemTypeGetEquipMask(item->data.type);
}

uint32_t ItemCliGetEquipMask(uint32_t itemId) {
    return ItemTypeGetEquipMask(IItemDetailed(itemId)->data.type);
}

uint32_t ItemCliGetProfession(uint32_t itemId) {
    return IItemDetailed(itemId)->profession;
}

// The same modifier is read twice with different defaults: without a dye the color word is 0 while
// the result is ITEM_COLORS.
uint32_t ItemCliGetDye(uint32_t itemId, uint32_t* colorWord) {
    ASSERT_MSG(colorWord, "components");
    const CItem* item = IItemDetailed(itemId);
    *colorWord = IItemModifierValue(item, MODIFIER_DYE, 0);
    return IItemModifierValue(item, MODIFIER_DYE, ITEM_COLORS);
}

uint32_t ItemCliGetElement(uint32_t itemId) {
    return Within(IItemModifierHigh(IItemDetailed(itemId), MODIFIER_ELEMENT, ELEMENT_NONE), ELEMENT_NONE);
}

uint32_t ItemCliGetDamageType(uint32_t itemId) {
    return Within(IItemModifierHigh(IItemDetailed(itemId), MODIFIER_DAMAGE_TYPE, ITEM_DAMAGE_TYPE_NONE), ITEM_DAMAGE_TYPE_NONE);
}

uint32_t ItemCliGetVariant(uint32_t itemId) {
    return IItemModifierValue(IItemDetailed(itemId), MODIFIER_VARIANT, 0);
}

uint32_t ItemCliGetUpgradeTargetType(uint32_t itemId) {
    const CItem* item = IItemDetailed(itemId);
    // Other types answer ITEM_TYPES, the same value as a component that names no target or one
    // past the table.
    if (item->data.type != ITEM_TYPE_COMPONENT)
        return ITEM_TYPES;
    return Within(IItemModifierHigh(item, MODIFIER_UPGRADE_TARGET, ITEM_TYPES), ITEM_TYPES);
}

uint32_t ItemCliGetToolType(uint32_t itemId) {
    return Within(IItemModifierHigh(IItemDetailed(itemId), MODIFIER_TOOL, TOOL_NONE), TOOL_NONE);
}

uint32_t ItemCliGetUnlockKey(uint32_t itemId) {
    return IItemModifierValue(IItemDetailed(itemId), MODIFIER_UNLOCK_KEY, 0);
}

// Index 0 doubles as the answer for no PvP item. It is given for items without the flag, for an
// index past the table, and for a record whose first data word is 0.
uint32_t ItemCliGetPvpItemIndex(uint32_t itemId) {
    const CItem* item = IItemDetailed(itemId);
    if (!(item->data.flags & ITEM_DATA_FLAG_PVP))
        return 0;
    uint32_t index = IItemModifierValue(item, MODIFIER_PVP_ITEM, 0);
    if (index >= ITEM_PVP_ITEM_COUNT)
        index = 0;
    return ConstItemPvpGetItem(index)->data[0] ? index : 0;
}

uint32_t ItemCliGetBook(uint32_t itemId) {
    return Within(IItemModifierValue(IItemDetailed(itemId), ITEM_MODIFIER_BOOK, ITEM_BOOKS), ITEM_BOOKS);
}

uint32_t ItemCliGetBookPageMask(uint32_t itemId) {
    return IItemModifierValue(IItemDetailed(itemId), MODIFIER_BOOK_PAGES, 0);
}

uint32_t ItemCliGetBookPage(uint32_t itemId, uint32_t page, const wchar_t** texts) {
    uint32_t book = ItemCliGetBook(itemId);
    const ItemCliContext* context = IItemCliGetContext();
    const TArray<wchar_t*>* row = book < context->bookTexts.Count() ? context->bookTexts[book] : nullptr;
    // A row holds the texts of its pages one after another. The division rounds down, so an
    // incomplete last page does not count as found.
    bool found = row && page < row->Count() / ITEM_BOOK_PAGE_TEXTS;
    // All entries of texts are written even when the page is missing, so the caller's array must
    // have room for ITEM_BOOK_PAGE_TEXTS pointers and never keeps old ones.
    for (uint32_t i = 0; i < ITEM_BOOK_PAGE_TEXTS; ++i)
        texts[i] = found ? (*row)[page * ITEM_BOOK_PAGE_TEXTS + i] : nullptr;
    return found;
}

// Returns 1 only for MODIFIER_REQUIREMENT, which also ends the search. The older id fills in
// attribute and rank but lets the search go on, so both can be set while the result is 0.
uint32_t ItemCliPvpItemGetRequirement(uint32_t pvpItemIndex, uint32_t* attribute, uint32_t* rank) {
    ASSERT_MSG(pvpItemIndex < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
    const ConstItemPvp* record = ConstItemPvpGetItem(pvpItemIndex);
    *attribute = ATTRIBUTE_NONE;
    *rank = 0;
    for (uint32_t i = 0; i < record->modifierCount; ++i) {
        uint32_t word = record->modifiers[i];
        uint32_t id = ItemModifierId(word);
        if (id != MODIFIER_REQUIREMENT && id != MODIFIER_REQUIREMENT_OLD)
            continue;
        *attribute = ItemModifierHighOf(word);
        *rank = ItemModifierLowOf(word);
        if (id == MODIFIER_REQUIREMENT)
            return 1;
    }
    return 0;
}

// Both items must exist with full detail. The cheap tests of type, profession and kind come first,
// then the component's targets.
uint32_t ItemCliCanApplyUpgrade(uint32_t baseItemId, uint32_t componentItemId) {
    const CItem* base = IItemFind(baseItemId);
    ASSERT_MSG(base, "baseItem");
    ASSERT_MSG(base->IsDetailHigh(), "baseItem->IsDetailHigh()");
    const CItem* component = IItemFind(componentItemId);
    ASSERT_MSG(component, "componentItem");
    ASSERT_MSG(component->IsDetailHigh(), "componentItem->IsDetailHigh()");
    if (component->data.type != ITEM_TYPE_COMPONENT)
        return 0;
    // A component of no profession fits any base; otherwise the two professions must match.
    if (component->profession != ITEM_PROFESSION_NONE && component->profession != base->profession)
        return 0;
    if (!KindFits(base, component->data.flags))
        return 0;
    // The list ends at the first word that reaches ITEM_CODE_TERMINATOR. A component may name
    // several targets, and one that fits is enough; with none the answer is 0.
    for (const uint32_t* word = component->modifiers; *word < ITEM_CODE_TERMINATOR; ++word) {
        if (ItemModifierId(*word) == MODIFIER_UPGRADE_TARGET && TargetFits(ItemModifierHighOf(*word), base->data.type))
            return 1;
    }
    return 0;
}
