// The rules of the PvP equipment window (pvpitem.h, pvpitemint.h): categories, fitting upgrades,
// locks, professions and what an agent wears.
#include <algorithm>
#include <cstring>

#include "base/rtl/bitarray.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "ui/game/dialog/pvpitem.h"
#include "ui/game/dialog/pvpitemint.h"
#include "ui/game/gmitemhelpers.h"

namespace pvpitemrules {

// Answers the PvP equipment window's questions from two constant tables and from the client's
// current account, character and item state. The table lookups take plain type and page numbers.
// The agent queries first turn an agent into an inventory through PvpItemAgentInventory, where 0
// stands for none, and then read one slot or the whole equipment from it. Nothing is cached here,
// so two calls can differ when the client's state changes between them. An unknown page,
// profession or inventory gets a neutral answer instead of an assertion.
const int PVP_WARNING = 2;

struct Category {
    // Pages 0 and 1 share slot 0, so a slot does not identify its page.
    uint32_t slot;
    uint32_t types[5];
    // Bounds the search in types: the unused tail is zero-filled, and without the count type 0
    // would match a short row such as {12, 24, 39}.
    uint32_t typeCount;
};
// The row index is the page, so reordering rows moves categories to other pages.
const Category CATEGORIES[PVP_ITEM_PAGES] = {
    {0, {5, 15, 26, 32, 35}, 5}, {0, {2, 22, 27, 28, 36}, 5}, {1, {12, 24, 39}, 3}, {4, {16}, 1},
    {2, {7}, 1},                 {6, {13}, 1},                {3, {19}, 1},         {5, {4}, 1},
};

// Upgrade target types an item type accepts besides its own.
struct Fit {
    uint32_t itemTypes[7];
    uint32_t itemTypeCount;
    uint32_t targets[3];
    uint32_t targetCount;
};
// No item type stands in two rows, which lets the lookup stop at the first row that holds it. The
// single 0 of the second row is a real target, as its count of 1 shows.
const Fit FITS[] = {
    {{2, 5, 15, 27, 32, 35, 36}, 7, {37, 38, 40}, 3},
    {{4, 7, 13, 16, 19}, 5, {0}, 1},
    {{12, 24, 39}, 3, {39, 40}, 2},
    {{22, 26}, 2, {37, 40, 41}, 3},
};

bool Holds(const uint32_t* values, uint32_t count, uint32_t value) {
    return std::find(values, values + count, value) != values + count;
}

}  // namespace pvpitemrules

bool PvpItemTypeInCategory(uint32_t page, uint32_t type) {
    // The page test comes first so that the table is not read past its end.
    return page < PVP_ITEM_PAGES && pvpitemrules::Holds(pvpitemrules::CATEGORIES[page].types, pvpitemrules::CATEGORIES[page].typeCount, type);
}

uint32_t PvpItemCategorySlot(uint32_t page) {
    return page < PVP_ITEM_PAGES ? pvpitemrules::CATEGORIES[page].slot : PVP_ITEM_NO_SLOT;
}

bool PvpItemUpgradeFits(uint32_t itemType, uint32_t targetType) {
    if (itemType == PVP_ITEM_ANY_TYPE || targetType == itemType)
        return true;
    // Item type 12 finds the third row, so target 40 fits and 37 does not. A type without a row,
    // such as 28, takes just its own type.
    for (const pvpitemrules::Fit& fit : pvpitemrules::FITS) {
        if (pvpitemrules::Holds(fit.itemTypes, fit.itemTypeCount, itemType))
            return pvpitemrules::Holds(fit.targets, fit.targetCount, targetType);
    }
    return false;
}

bool PvpItemIsLocked(uint32_t unlock) {
    // A set bit means unlocked, hence the negation.
    return !BitArrayTest(AccountCliUnlockGetItemBits(), unlock);
}

uint32_t GmAgentGetPrimaryProfession(uint32_t agent) {
    uint32_t profession = PVP_ITEM_ANY_PROFESSION;
    // The controlled agent is asked directly and others are looked up as heroes. An agent that is
    // neither keeps PVP_ITEM_ANY_PROFESSION.
    if (agent && agent == CharCliAgentGetControlled()) {
        profession = CharCliAgentGetPrimaryProfession(agent);
    } else if (const CharCliHeroActive* hero = CharCliHeroFindAgent(agent)) {
        if (const CharCliHeroData* data = CharCliHeroGetData(hero->hero))
            profession = data->primary;
    }
    // Larger values are folded into PVP_ITEM_ANY_PROFESSION, so callers get nothing above it.
    if (profession > PVP_ITEM_ANY_PROFESSION) {
        LogMsg(pvpitemrules::PVP_WARNING, "PvP items: agent %u has profession %u, which no table knows", agent, profession);
        profession = PVP_ITEM_ANY_PROFESSION;
    }
    return profession;
}

uint32_t PvpItemAgentInventory(uint32_t agent) {
    const uint32_t inventory = agent ? GmItemGetAgentInventory(agent) : 0;
    // An inventory id the item client does not hold counts as none.
    return inventory && ItemCliHasInventory(inventory) ? inventory : 0;
}

// Clears the output first, so a false result leaves an empty description. True means the equipment
// was read, even if no entry passed the check.
bool PvpItemEquipDescription(uint32_t agent, AccountTemplateDataEquip* out) {
    *out = {};
    const uint32_t inventory = PvpItemAgentInventory(agent);
    uint32_t words[ITEM_EQUIP_SPEC_WORDS];
    if (!inventory || !ItemCliGetEquipSpec(inventory, words))
        return false;
    static_assert(sizeof(AccountTemplateDataEquip) == sizeof(words), "the description is an equipment template");
    AccountTemplateDataEquip described;
    std::memcpy(&described, words, sizeof(described));
    // The count comes from the copied words and is capped before it bounds the walk over items.
    const uint32_t count = std::min(described.count, ACCOUNT_TEMPLATE_EQUIP_ITEMS);
    for (uint32_t i = 0; i < count; ++i) {
        const AccountTemplateEquipItem& item = described.items[i];
        if (!TemplateEquipItemIsValid(item)) {
            LogMsg(pvpitemrules::PVP_WARNING, "PvP items: an equipment entry of slot %u naming item %u is dropped", item.equipSlot,
                   item.pvpItemIndex);
            continue;
        }
        // Valid entries are packed together: if the second of three is dropped, the others land at
        // 0 and 1 and the count is 2.
        out->items[out->count++] = item;
    }
    return true;
}

uint32_t PvpItemEquipped(uint32_t agent, uint32_t slot, uint32_t* flags) {
    *flags = 0;
    const uint32_t inventory = PvpItemAgentInventory(agent);
    uint32_t active = 0;
    const uint32_t item = inventory ? ItemCliGetEquippedItem(inventory, slot, &active) : 0;
    if (item) {
        ItemCliData data = {};
        ItemCliGetData(item, &data);
        *flags = data.flags;
    }
    return item;
}

bool PvpItemSlotHoldsMade(uint32_t agent, uint32_t slot) {
    uint32_t flags = 0;
    const uint32_t item = PvpItemEquipped(agent, slot, &flags);
    const uint32_t made = PVP_ITEM_DATA_CREATED | PVP_ITEM_DATA_MADE;
    // Both bits must be set; one of them alone does not count.
    return item && (flags & made) == made;
}
