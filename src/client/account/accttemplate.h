// Template codes: a skill build or a set of player-versus-player equipment as the short text
// players copy and exchange, and the same text a template file holds. Fields are packed least
// significant bit first into bytes, which travel six bits a character in the Base64 alphabet. The
// codec keeps no state; a decoded record is checked against the game's constant tables.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/bitstream.h"

const uint32_t ACCOUNT_TEMPLATE_ATTRIBS = 12;
const uint32_t ACCOUNT_TEMPLATE_SKILLS = 8;
const uint32_t ACCOUNT_TEMPLATE_EQUIP_ITEMS = 7;
const uint32_t ACCOUNT_TEMPLATE_UPGRADES = 3;

struct AccountTemplateDataSkill {
    uint32_t profPrimary;    // 1..10
    uint32_t profSecondary;  // 0..10, 0 for none
    uint32_t attribCount;    // below ACCOUNT_TEMPLATE_ATTRIBS
    uint32_t attrib[ACCOUNT_TEMPLATE_ATTRIBS];
    uint32_t attribValue[ACCOUNT_TEMPLATE_ATTRIBS];  // ranks 0..12
    uint32_t skill[ACCOUNT_TEMPLATE_SKILLS];         // 0 for an empty slot
};

struct AccountTemplateEquipItem {
    uint32_t equipSlot;
    uint32_t pvpItemIndex;
    uint32_t unlockCount;
    uint32_t unlockId[ACCOUNT_TEMPLATE_UPGRADES];
    uint32_t dyeColor;  // 0..13 but 1
};

struct AccountTemplateDataEquip {
    uint32_t count;
    AccountTemplateEquipItem items[ACCOUNT_TEMPLATE_EQUIP_ITEMS];
};

static_assert(sizeof(AccountTemplateDataSkill) == 35 * 4, "a skill template is 35 words");
static_assert(sizeof(AccountTemplateDataEquip) == 50 * 4, "an equipment template is 50 words");

// Errors of the decoders and of the template store; operations set 3 on entry and lower it only
// on failure.
enum AccountTemplateError : uint32_t {
    ACCOUNT_TEMPLATE_ERROR_INVALID = 0,
    ACCOUNT_TEMPLATE_ERROR_NAME = 1,
    ACCOUNT_TEMPLATE_ERROR_FILE = 2,
    ACCOUNT_TEMPLATE_ERROR_NONE = 3,
};

// What a code holds.
enum TemplateCodeKind : uint32_t {
    TEMPLATE_CODE_KIND_SKILL = 0,
    TEMPLATE_CODE_KIND_EQUIP = 1,
    TEMPLATE_CODE_KIND_INVALID = 2,
};

// Type, version and body of a template. The writers assert the ranges of the fields; the readers
// answer whether the code holds a valid template of their kind (false for the other kind's type,
// another version, a field past the end or a value the tables refuse).
void TemplateWriteSkill(CBitWriter* writer, const AccountTemplateDataSkill& data);
void TemplateWriteEquip(CBitWriter* writer, const AccountTemplateDataEquip& data);
bool TemplateReadSkill(CBitReader* reader, AccountTemplateDataSkill* data);
bool TemplateReadEquip(CBitReader* reader, AccountTemplateDataEquip* data);

// Whether one equipment entry keeps the codec's rules (table ranges, a slot a code can name);
// entries from elsewhere that fail it are dropped before the tables are asked about them.
bool TemplateEquipItemIsValid(const AccountTemplateEquipItem& item);

// The bytes of a code's characters, up to the first one outside the alphabet; the characters of
// the bytes left in `reader`, terminated.
void TemplateTextToBits(const wchar_t* text, TArray<uint8_t>* bytes);
void TemplateBitsToText(CBitReader* reader, TArray<wchar_t>* text);

// A template as its code, terminated, into `code` (its count includes the terminator).
void TemplateEncodeSkill(const AccountTemplateDataSkill& data, TArray<wchar_t>* code);
// Equipment records also come from the server's equipment descriptions, so they are checked by
// the decoder's rules first: one that fails gives an empty code, false and
// ACCOUNT_TEMPLATE_ERROR_INVALID in `*error`.
bool TemplateEncodeEquip(const AccountTemplateDataEquip& data, TArray<wchar_t>* code, uint32_t* error);

// Whether `code` holds a valid template of the kind; on failure `*error` is
// ACCOUNT_TEMPLATE_ERROR_INVALID and the record may hold part of what was read.
bool TemplateDecodeSkill(const wchar_t* code, AccountTemplateDataSkill* data, uint32_t* error);
bool TemplateDecodeEquip(const wchar_t* code, AccountTemplateDataEquip* data, uint32_t* error);

// The kind of template the bytes of a code hold; both records receive what was read.
uint32_t TemplateCodeClassify(const TArray<uint8_t>& bytes, AccountTemplateDataSkill* skill,
                              AccountTemplateDataEquip* equip);

// Whether an attribute or a skill of the template belongs to its secondary profession; clearing
// sets the secondary profession to none when nothing does.
uint32_t TemplateUsesSecondary(const AccountTemplateDataSkill& data);
void TemplateClearUnusedSecondary(AccountTemplateDataSkill* data);
