// The can-apply and apply rules of templates.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"

namespace {

// The word of the player-versus-player records that names their profession.
const uint32_t PVP_ITEM_PROFESSION_WORD = 4;
const uint32_t PVP_UNLOCK_PROFESSION_WORD = 6;
// An equipped item the template may replace: one made for player-versus-player play.
const uint32_t ITEM_FLAG_PVP = 0x10000000;
// The last word of an equipment request: no bag slot of the item's own.
const uint32_t PVP_EQUIP_NO_BAG = 255;

// The entries stand in the order of the struct's fields: secondary profession, attributes, skills,
// equipment.
const TemplatesRequests s_clientRequests = {CharCliSetSecondaryProfession, CharCliAttribSetAll,
                                            CharCliSkillbarSetSkills, ItemCliPvpEquipRequest};
// Stays non-null, since TemplatesTestSetRequests puts the client's table back when given null; the
// apply functions call through it unchecked.
const TemplatesRequests* s_requests = &s_clientRequests;

// Agent 0 is never the controlled one, even when no agent is controlled and the client answers 0.
bool IsControlled(uint32_t agent) {
    return agent && agent == CharCliAgentGetControlled();
}

// Caps the stored count at the array's size, so that a loop over the entries cannot run past it.
uint32_t EntryCount(const AccountTemplateDataEquip& data) {
    return data.count < ACCOUNT_TEMPLATE_EQUIP_ITEMS ? data.count : ACCOUNT_TEMPLATE_EQUIP_ITEMS;
}

// Notes the profession of one armour piece's record.
void NoteArmorProfession(uint32_t recordProfession, uint32_t agentPrimary, uint32_t* flags, uint32_t* profession) {
    // A record for any profession fits every agent and must not overwrite a profession noted
    // before.
    if (recordProfession == TEMPLATES_PROFESSION_ANY)
        return;
    *profession = recordProfession;
    if (recordProfession != agentPrimary)
        *flags |= TEMPLATES_REFUSED_PROFESSION;
}

// The range check comes first and keeps the shift within the known professions. For profession 3
// and flags 0x8, 0x8 >> 3 & 1 gives 1, unlocked.
bool SecondaryUnlocked(uint32_t agent, uint32_t secondary) {
    return secondary < CHAR_PROFESSIONS && (CharCliAgentGetProfessionFlags(agent) >> secondary & 1);
}

}  // namespace

// Gathers each reason for a refusal as a flag, so several can come back together. An observer gets
// the one flag alone, without the other checks. Pass null for flagsOut when only the answer
// matters.
bool TemplatesSkillsCanApply(uint32_t agent, const AccountTemplateDataSkill& data, uint32_t* flagsOut) {
    uint32_t flags = 0;
    if (MissionCliIsObserver()) {
        flags = TEMPLATES_REFUSED_NOT_HERE;
    } else {
        if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
            flags |= TEMPLATES_REFUSED_NOT_HERE;
        if (CharCliAgentGetPrimaryProfession(agent) != data.profPrimary)
            flags |= TEMPLATES_REFUSED_PROFESSION;
        // Heroes have every profession to hand; only the player's own character unlocks them.
        if (IsControlled(agent) && data.profSecondary && !SecondaryUnlocked(agent, data.profSecondary))
            flags |= TEMPLATES_REFUSED_SECONDARY_LOCKED;
    }
    if (flagsOut)
        *flagsOut = flags;
    return flags == 0;
}

bool TemplatesEquipmentCanApply(uint32_t agent, const AccountTemplateDataEquip& data, uint32_t* flagsOut,
                                uint32_t* professionOut) {
    uint32_t flags = 0;
    uint32_t profession = TEMPLATES_PROFESSION_ANY;
    bool allowed = true;
    if (MissionCliIsObserver()) {
        flags = TEMPLATES_REFUSED_NOT_HERE;
    } else if (IsControlled(agent) && !CharCliLocalPlayerIsPvp()) {
        // This refusal sets no flag, so a caller has to go by the returned value and not by flags
        // being 0.
        allowed = false;
    } else {
        if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
            flags |= TEMPLATES_REFUSED_NOT_HERE;
        const uint32_t primary = CharCliAgentGetPrimaryProfession(agent);
        for (uint32_t i = 0; i < EntryCount(data); ++i) {
            const AccountTemplateEquipItem& item = data.items[i];
            // Validity is tested first because the slot is used as a shift count and the indices
            // below go into table lookups. Slots that hold no armour have no say in the
            // profession.
            if (!TemplateEquipItemIsValid(item) || !GmItemMaskHasArmor(1u << item.equipSlot))
                continue;
            // An entry that names an item is judged by the item's record alone; its upgrades count
            // only when it names none.
            if (item.pvpItemIndex) {
                NoteArmorProfession(ConstItemPvpGetItem(item.pvpItemIndex)->data[PVP_ITEM_PROFESSION_WORD], primary,
                                    &flags, &profession);
                continue;
            }
            for (uint32_t u = 0; u < item.unlockCount; ++u)
                NoteArmorProfession(ConstItemPvpGetUnlock(item.unlockId[u])->data[PVP_UNLOCK_PROFESSION_WORD], primary,
                                    &flags, &profession);
        }
    }
    if (flagsOut)
        *flagsOut = flags;
    if (professionOut)
        *professionOut = profession;
    return allowed && flags == 0;
}

// The caller must have asked TemplatesSkillsCanApply first, since a refusal asserts here. Without
// a secondary no profession request goes out, while attributes and skills are sent even when
// empty.
void TemplatesSkillsApply(uint32_t agent, const AccountTemplateDataSkill& data) {
    ASSERT_MSG(TemplatesSkillsCanApply(agent, data, nullptr),
               "TemplatesSkillsCanApply(targetAgentId, templateData, NULL)");
    ASSERT_MSG(CharCliAgentGetPrimaryProfession(agent) == data.profPrimary,
               "targetPrimaryProf == templateData.profPrimary");
    // The bound is strict, so a template carries at most one attribute fewer than the constant.
    ASSERT_MSG(data.attribCount < ACCOUNT_TEMPLATE_ATTRIBS, "attribCount < ACCOUNT_TEMPLATE_ATTRIBS");
    if (data.profSecondary)
        s_requests->setSecondary(agent, data.profSecondary);
    s_requests->setAttributes(agent, data.attribCount, data.attrib, data.attribValue);
    s_requests->setSkills(agent, ACCOUNT_TEMPLATE_SKILLS, data.skill);
}

void TemplatesEquipmentApply(uint32_t agent, const AccountTemplateDataEquip& data) {
    ASSERT_MSG(TemplatesEquipmentCanApply(agent, data, nullptr, nullptr),
               "TemplatesEquipmentCanApply(targetAgentId, templateData, NULL, NULL)");
    const uint32_t inventory = GmItemGetAgentInventory(agent);
    // A missing inventory is logged and nothing is sent, where a refused template asserts.
    if (!inventory || !ItemCliHasInventory(inventory)) {
        LogMsg(TEMPLATES_LOG_WARNING, "Templates: agent %u has no inventory to equip", agent);
        return;
    }
    const bool hero = !IsControlled(agent);
    for (uint32_t i = 0; i < EntryCount(data); ++i) {
        const AccountTemplateEquipItem& item = data.items[i];
        if (!TemplateEquipItemIsValid(item))
            continue;
        uint32_t active = 0;
        const uint32_t worn = ItemCliGetEquippedItem(inventory, item.equipSlot, &active);
        if (worn) {
            ItemCliData wornData;
            ItemCliGetData(worn, &wornData);
            // A worn item that is not of the player-versus-player kind keeps its slot, and the
            // loop goes on with the next entry.
            if (!(wornData.flags & ITEM_FLAG_PVP))
                continue;
        }
        // The player's character keeps the piece it wears when the entry only names upgrades.
        uint32_t pvpItemIndex = item.pvpItemIndex;
        if (!pvpItemIndex && !hero)
            pvpItemIndex = worn ? ItemCliGetPvpItemIndex(worn) : 0;
        // For the player's character a request needs an item, so upgrades for an empty slot are
        // passed over. For other agents the request goes out with item 0.
        if (!pvpItemIndex && !hero)
            continue;
        s_requests->equipPvp(inventory, pvpItemIndex, item.unlockCount, item.unlockId, item.dyeColor, item.equipSlot,
                             PVP_EQUIP_NO_BAG);
    }
}

// The table is kept by pointer, so it must outlive its use; null brings the client's own requests
// back.
void TemplatesTestSetRequests(const TemplatesRequests* requests) {
    s_requests = requests ? requests : &s_clientRequests;
}

// Closes the gaps in place, keeps the order and returns how many entries went. With four entries
// of which the second and fourth are invalid, the third moves to index 1, the count becomes 2 and
// the result is 2.
uint32_t TemplatesEquipmentDropInvalid(AccountTemplateDataEquip* data) {
    ASSERT_MSG(data, "data");
    const uint32_t count = EntryCount(*data);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!TemplateEquipItemIsValid(data->items[i])) {
            LogMsg(TEMPLATES_LOG_WARNING, "Templates: equipment entry of slot %u, item %u dropped",
                   data->items[i].equipSlot, data->items[i].pvpItemIndex);
            continue;
        }
        // kept never passes i, so no entry is overwritten before it is read.
        data->items[kept++] = data->items[i];
    }
    // Clears the tail, where entries that moved down would otherwise leave their old copies.
    for (uint32_t i = kept; i < ACCOUNT_TEMPLATE_EQUIP_ITEMS; ++i)
        data->items[i] = {};
    // Taken from the stored count and not the capped one, so a count beyond the array's size adds
    // its excess to the result.
    const uint32_t dropped = data->count - kept;
    data->count = kept;
    return dropped;
}
