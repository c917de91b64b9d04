// Build templates in the game screen: the rules that decide whether a stored skill build or a set of
// player-versus-player equipment may go onto a character and how it goes on, the seven template
// dialogs and the interface messages that open and close them. The deck builder, the equipment
// inventory and the template dialogs call these; the account client stores the templates.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/account/accountcli.h"

// Why a template may not be applied: bits of the can-apply flags.
const uint32_t TEMPLATES_REFUSED_NOT_HERE = 0x1;          // an observer, or not in an outpost
const uint32_t TEMPLATES_REFUSED_SECONDARY_LOCKED = 0x2;  // the secondary profession is not unlocked
const uint32_t TEMPLATES_REFUSED_PROFESSION = 0x10;       // another primary, or another's armour

// The profession that stands for any profession in the player-versus-player tables.
const uint32_t TEMPLATES_PROFESSION_ANY = 11;

// The template dialogs, in the order of their floating-dialog rows.
enum TemplatesDialog : uint32_t {
    TEMPLATES_DIALOG_CODE_EQUIP = 0,
    TEMPLATES_DIALOG_CODE_SKILL = 1,
    TEMPLATES_DIALOG_LOAD_EQUIP = 2,
    TEMPLATES_DIALOG_LOAD_SKILL = 3,
    TEMPLATES_DIALOG_MANAGE = 4,
    TEMPLATES_DIALOG_SAVE_EQUIP = 5,
    TEMPLATES_DIALOG_SAVE_SKILL = 6,
    GM_INT_TEMPLATES_DIALOGS
};

// The interface messages of the template dialogs, handled by the in-game view; the opening ones
// hand their data to the dialog as its create parameter.
const uint32_t UI_MSG_TEMPLATES_DIALOG_CLOSE = 0x100001B4;     // data: the dialog (uint32_t)
const uint32_t UI_MSG_TEMPLATES_DIALOG_IS_SHOWN = 0x100001B5;  // data: TemplatesShownQuery
const uint32_t UI_MSG_TEMPLATES_LOAD_OPEN = 0x100001B6;        // data: TemplatesLoadOpen
const uint32_t UI_MSG_TEMPLATES_MANAGE_OPEN = 0x100001B7;      // data: the type (uint32_t)
const uint32_t UI_MSG_TEMPLATES_SAVE_OPEN = 0x100001B8;        // data: TemplatesSaveOpen
const uint32_t UI_MSG_TEMPLATES_CODE_OPEN = 0x100001B9;        // data: TemplatesCodeOpen

struct TemplatesShownQuery {
    uint32_t dialog;
    uint32_t* shown;  // receives 1 when the dialog is open
};

struct TemplatesLoadOpen {
    uint32_t type;
    uint32_t targetAgent;
};

// A template's code to show: read off `sourceAgent` when it is not 0, else `code` and `name` (a
// chat line's link, or a stored template).
struct TemplatesCodeOpen {
    uint32_t sourceAgent;
    uint32_t templateType;  // ACCOUNT_TEMPLATE_TYPE_SKILL or _EQUIP
    const wchar_t* code;
    const wchar_t* name;
};

struct TemplatesSaveOpen {
    uint32_t type;
    uint32_t sourceAgent;
    AccountTemplateDataEquip equip;
    AccountTemplateDataSkill skill;
};

// --- Rules ---

// Whether `agent` may take the skill template now; `flags` (may be null) receives the reasons it
// may not, 0 when it may.
bool TemplatesSkillsCanApply(uint32_t agent, const AccountTemplateDataSkill& data, uint32_t* flags);
// Whether `agent` may take the equipment template now; `flags` as above (the controlled character
// that is no player-versus-player one is refused with none), `profession` (may be null) receives
// the profession the template's armour belongs to, TEMPLATES_PROFESSION_ANY when none. Entries the
// codec refuses are passed over.
bool TemplatesEquipmentCanApply(uint32_t agent, const AccountTemplateDataEquip& data, uint32_t* flags,
                                uint32_t* profession);

// Sends the requests that put the template onto `agent`; the can-apply rule must allow it.
void TemplatesSkillsApply(uint32_t agent, const AccountTemplateDataSkill& data);
void TemplatesEquipmentApply(uint32_t agent, const AccountTemplateDataEquip& data);

// The requests applying sends; tests replace them.
struct TemplatesRequests {
    void (*setSecondary)(uint32_t agent, uint32_t profession);
    void (*setAttributes)(uint32_t agent, uint32_t count, const uint32_t* ids, const uint32_t* levels);
    uint32_t (*setSkills)(uint32_t agent, uint32_t count, const uint32_t* skills);
    void (*equipPvp)(uint32_t inventory, uint32_t pvpItemIndex, uint32_t unlockCount, const uint32_t* unlockIds,
                     uint32_t color, uint32_t equipSlot, uint32_t value);
};
// Null: the character and item clients' requests.
void TemplatesTestSetRequests(const TemplatesRequests* requests);

// Drops the entries the codec refuses (they name items or upgrades the tables do not hold, or
// slots a code cannot carry), keeping the others in order; answers how many went.
uint32_t TemplatesEquipmentDropInvalid(AccountTemplateDataEquip* data);

// `agent`'s current build as a skill template: its professions, the first
// ACCOUNT_TEMPLATE_ATTRIBS - 1 attributes it has ranks in (the most a code carries), its eight
// skills, and no secondary profession when nothing uses it.
void TemplatesSkillsFromAgent(uint32_t agent, AccountTemplateDataSkill* data);
// Asks the game server for the equipment description of `agent`'s inventory, which arrives as
// UI_MSG_ITEM_EQUIP_SPEC_CHANGED; answers that inventory, or 0 (logged) when the agent has none.
uint32_t TemplatesEquipmentRequest(uint32_t agent);
// The equipment template of `inventory`'s description without the slots no template keeps and the
// entries the codec refuses; false (logged, `data` untouched) while the description is not there.
bool TemplatesEquipmentFromDescription(uint32_t inventory, AccountTemplateDataEquip* data);
// The id a build stores for a skill the bar shows: a skill standing in for another is stored as
// that one, and a bar alias as its build id. Ids outside the table come back as they are.
uint32_t TemplatesSkillForBuild(uint32_t skillId);

// --- Texts ---

// The coded text explaining `flags` for `agent` into `text` (empty when no text covers them).
void TemplatesGetApplyErrorText(uint32_t agent, uint32_t flags, uint32_t templatePrimary, uint32_t templateSecondary,
                                TArray<wchar_t>* text);
// The text id naming template type `type` of store `store` (which must be the local store).
uint32_t TemplatesGetTypeText(uint32_t store, uint32_t type);
