// Reading an agent's build and the texts of templates.h.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"

namespace {

// A skill that stands in for another while its owner uses it is stored as that one.
const uint32_t SKILL_FLAG_STANDS_IN = 0x400000;
// A skill the bar shows under another id than the one the build names.
const uint32_t SKILL_BAR_ALIAS = 3068;
const uint32_t SKILL_BUILD_ALIAS = 411;
// The equipment slots a template leaves out of a character's description.
const uint32_t EQUIP_SKIPPED_SLOT_FIRST = 7;
const uint32_t EQUIP_SKIPPED_SLOT_LAST = 8;

const uint32_t TEXT_REFUSED_PROFESSION = 47356;
const uint32_t TEXT_REFUSED_SECONDARY = 47352;
const uint32_t TEXT_TYPE_SKILLS = 54246;
const uint32_t TEXT_TYPE_EQUIPMENT = 54245;

uint32_t SkillForTemplate(uint32_t agent, uint32_t slot) {
    uint32_t skillId = 0, copy = 0;
    CharCliSkillbarGetSkill(agent, slot, &skillId, &copy);
    if (skillId >= CONST_SKILLS) {
        LogMsg(TEMPLATES_LOG_WARNING, "Templates: agent %u holds skill %u", agent, skillId);
        return 0;
    }
    return TemplatesSkillForBuild(skillId);
}

// The profession's name as a nested coded text; one outside the table is named as none.
const wchar_t* ProfessionName(uint32_t profession) {
    return TextEncode(ConstCharGetProfessionName(profession < CHAR_PROFESSIONS ? profession : 0));
}

// The server names an agent's professions; one past the table has no record and no code: none.
uint32_t KnownProfession(uint32_t agent, uint32_t profession) {
    if (profession < CHAR_PROFESSIONS)
        return profession;
    LogMsg(TEMPLATES_LOG_WARNING, "Templates: agent %u has profession %u, past the table: none taken", agent,
           profession);
    return 0;
}

}  // namespace

uint32_t TemplatesSkillForBuild(uint32_t skillId) {
    if (!skillId || skillId >= CONST_SKILLS)
        return skillId;
    const ConstSkill* skill = ConstSkillGet(skillId);
    if (skill->related < CONST_SKILLS && (skill->flags & SKILL_FLAG_STANDS_IN))
        skillId = skill->related;
    return skillId == SKILL_BAR_ALIAS ? SKILL_BUILD_ALIAS : skillId;
}

void TemplatesSkillsFromAgent(uint32_t agent, AccountTemplateDataSkill* data) {
    ASSERT_MSG(data, "skillData");
    *data = {};
    data->profPrimary = KnownProfession(agent, CharCliAgentGetPrimaryProfession(agent));
    data->profSecondary = KnownProfession(agent, CharCliAgentGetSecondaryProfession(agent));
    const uint32_t* ids = nullptr;
    const uint32_t known = CharCliAgentGetKnownAttribs(agent, &ids);
    // Agents hold up to CHAR_ATTRIBS attributes; a template carries fewer than its array's size.
    for (uint32_t i = 0; i < known && data->attribCount + 1 < ACCOUNT_TEMPLATE_ATTRIBS; ++i) {
        const CharCliAttribEntry* entry = CharCliAgentGetAttrib(agent, ids[i]);
        if (!entry || entry->baseValue < 1)
            continue;
        data->attrib[data->attribCount] = ids[i];
        data->attribValue[data->attribCount] = entry->baseValue;
        ++data->attribCount;
    }
    for (uint32_t slot = ACCOUNT_TEMPLATE_SKILLS; slot-- > 0;)
        data->skill[slot] = SkillForTemplate(agent, slot);
    AccountCliTemplateClearUnusedSecondary(data);
}

uint32_t TemplatesEquipmentRequest(uint32_t agent) {
    // The character's inventory comes from the game server: without one nothing arrives.
    const uint32_t inventory = GmItemGetAgentInventory(agent);
    if (!inventory || !ItemCliHasInventory(inventory)) {
        LogMsg(TEMPLATES_LOG_WARNING, "Templates: agent %u has no inventory to describe", agent);
        return 0;
    }
    ItemCliRequestEquipSpec(inventory);
    return inventory;
}

bool TemplatesEquipmentFromDescription(uint32_t inventory, AccountTemplateDataEquip* data) {
    ASSERT_MSG(data, "equipData");
    uint32_t words[ITEM_EQUIP_SPEC_WORDS];
    if (!ItemCliGetEquipSpec(inventory, words)) {
        LogMsg(TEMPLATES_LOG_WARNING, "Templates: the equipment of inventory %u is not there yet", inventory);
        return false;
    }
    AccountTemplateDataEquip described;
    static_assert(sizeof(described) == sizeof(words), "a template holds the description's words");
    std::memcpy(&described, words, sizeof(described));
    *data = {};
    const uint32_t count =
        described.count < ACCOUNT_TEMPLATE_EQUIP_ITEMS ? described.count : ACCOUNT_TEMPLATE_EQUIP_ITEMS;
    for (uint32_t i = 0; i < count; ++i) {
        const AccountTemplateEquipItem& item = described.items[i];
        if (item.equipSlot >= EQUIP_SKIPPED_SLOT_FIRST && item.equipSlot <= EQUIP_SKIPPED_SLOT_LAST)
            continue;
        data->items[data->count++] = item;
    }
    // The server's description may name what the tables do not hold.
    TemplatesEquipmentDropInvalid(data);
    return true;
}

void TemplatesGetApplyErrorText(uint32_t agent, uint32_t flags, uint32_t templatePrimary, uint32_t templateSecondary,
                                TArray<wchar_t>* text) {
    ASSERT_MSG(text, "text");
    text->SetCount(0);
    if (flags & TEMPLATES_REFUSED_PROFESSION) {
        TextAppendArgsTo(text, TEXT_REFUSED_PROFESSION, TEXT_PARAM_SEG1, ProfessionName(templatePrimary),
                         TEXT_PARAM_SEG2, ProfessionName(CharCliAgentGetPrimaryProfession(agent)), TEXT_PARAM_SEG3,
                         CharCliAgentGetName(agent), TEXT_PARAM_END);
    }
    if ((flags & TEMPLATES_REFUSED_SECONDARY_LOCKED) && templateSecondary && agent == CharCliAgentGetControlled())
        TextAppendArgsTo(text, TEXT_REFUSED_SECONDARY, TEXT_PARAM_SEG1, ProfessionName(templateSecondary),
                         TEXT_PARAM_END);
}

uint32_t TemplatesGetTypeText(uint32_t store, uint32_t type) {
    ASSERT_MSG(store == ACCOUNT_TEMPLATE_STORE_LOCAL, "store == ACCOUNT_TEMPLATE_STORE_LOCAL");
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < ACCOUNT_TEMPLATE_TYPES");
    return type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TEXT_TYPE_SKILLS : TEXT_TYPE_EQUIPMENT;
}
