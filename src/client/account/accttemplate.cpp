// Template codes (accttemplate.h).
#include "client/account/accttemplate.h"

#include "base/rtl/assertion.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"

namespace {

// Turns skill and equipment records into short text codes and back. Encoding runs a field writer
// over a bit stream, flushes it to bytes and maps each six bits to a character; decoding reverses
// this, and the field reader checks values as it goes. Widths that can vary are stored in the code
// ahead of the fields they govern, so writer and reader must keep exactly the same field order.
// Nothing but constants is shared between calls, and the two kinds go through common helpers that
// take the kind's own reader or writer as a function pointer.
const uint32_t TEMPLATE_CODE_TYPE_SKILL = 14;
const uint32_t TEMPLATE_CODE_TYPE_EQUIP = 15;
const uint32_t TEMPLATE_CODE_VERSION = 0;
// An untyped code whose first four bits are this holds equipment.
const uint32_t TEMPLATE_CODE_UNTYPED_EQUIP = 1;

// Inclusive: 50 passes, 51 is refused before the attribute tables are asked about it.
const uint32_t ATTRIB_LAST = 50;
const uint32_t ATTRIB_RANK_MAX = 12;
const uint32_t PROFESSION_NONE = 11;
// The kind of skill a template may hold.
const uint32_t SKILL_TEMPLATE_KIND = 1;
// Lies below ITEM_COLORS and is refused all the same, so a range check on the dye colour is not
// enough.
const uint32_t DYE_COLOR_RESERVED = 1;
// A code's slot field has three bits: the last equipment slot has no place in it.
const uint32_t EQUIP_SLOTS_WRITTEN = 8;

// A character's position is its six-bit value, so the order is part of the format. With 64
// characters no six-bit value can index past them, and the terminating zero ends the search in
// AlphabetIndex.
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const uint32_t BITS_PER_CHAR = 6;

// Bits needed for `value` (the position of its highest set bit plus one).
uint32_t BitLength(uint32_t value) {
    // 17 is shifted five times before it reaches zero, giving 5; zero itself gives 0, which is why
    // the callers that size a field start from at least 1.
    uint32_t bits = 0;
    for (; value; value >>= 1)
        ++bits;
    return bits;
}

int32_t AlphabetIndex(wchar_t ch) {
    for (int32_t i = 0; ALPHABET[i]; ++i) {
        if (ALPHABET[i] == ch)
            return i;
    }
    return -1;
}

// Reads type and version: false for the other kind's type or another version; an untyped code
// goes on with its body at once.
bool ReadHeader(CBitReader* reader, uint32_t type, uint32_t otherType) {
    // For an untyped code these four bits are all the header there is, so the reader already
    // stands at the body and no version may be read.
    const uint32_t first = BitRead(reader, 4);
    if (first != type && first != otherType)
        return true;
    const uint32_t version = BitRead(reader, 4);
    return first == type && version == TEMPLATE_CODE_VERSION;
}

// Reading goes on after a bad value, so the record still receives the later fields; `valid` can
// only fall, and it guards each table lookup against an index that failed its range check. Entries
// are not compared with each other, so a repeated attribute or skill is accepted.
bool ReadSkillBody(CBitReader* reader, AccountTemplateDataSkill* data) {
    bool valid = true;
    // The selector 0..3 stands for a width of 4, 6, 8 or 10 bits, used for both professions.
    const uint32_t professionBits = 4 + 2 * BitRead(reader, 2);
    data->profPrimary = BitRead(reader, professionBits);
    data->profSecondary = BitRead(reader, professionBits);
    valid = valid && data->profPrimary != 0 && data->profPrimary < CHAR_PROFESSIONS &&
            data->profSecondary < CHAR_PROFESSIONS;
    data->attribCount = BitRead(reader, 4);
    valid = valid && data->attribCount < ACCOUNT_TEMPLATE_ATTRIBS;
    const uint32_t attribBits = 4 + BitRead(reader, 4);
    // The four-bit count can be as high as 15 while the arrays hold 12. Such a code is already
    // invalid; the clamp keeps the loop inside the arrays.
    const uint32_t entries =
        data->attribCount < ACCOUNT_TEMPLATE_ATTRIBS ? data->attribCount : ACCOUNT_TEMPLATE_ATTRIBS;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t attrib = data->attrib[i] = BitRead(reader, attribBits);
        const uint32_t rank = data->attribValue[i] = BitRead(reader, 4);
        valid = valid && rank <= ATTRIB_RANK_MAX && attrib <= ATTRIB_LAST;
        if (!valid)
            continue;
        const uint32_t profession = ConstAttribGetProfession(attrib);
        // A primary attribute is open only to the template's primary profession; the secondary
        // profession brings just its other attributes.
        valid = profession != PROFESSION_NONE &&
                (profession == data->profPrimary || profession == data->profSecondary) &&
                (!ConstAttribIsPrimary(attrib) || profession == data->profPrimary);
    }
    const uint32_t skillBits = 8 + BitRead(reader, 4);
    for (uint32_t& skillId : data->skill) {
        skillId = BitRead(reader, skillBits);
        // An empty slot is valid as it stands and needs no lookup.
        if (!skillId)
            continue;
        valid = valid && skillId < CONST_SKILLS;
        if (!valid)
            continue;
        const ConstSkill* skill = ConstSkillGet(skillId);
        valid = (skill->value4 & 0xFF) == SKILL_TEMPLATE_KIND &&
                (skill->profession == 0 || skill->profession == data->profPrimary ||
                 skill->profession == data->profSecondary);
    }
    // Overrun is tested once, after the last read, so a code that ends early fails even if the
    // values read from it look valid.
    return valid && !reader->m_overrun;
}

// The three-bit count reaches at most 7 and the two-bit unlock count at most 3, exactly the array
// sizes, so neither loop needs a clamp. Both widths come from the code itself, not from the
// current tables.
bool ReadEquipBody(CBitReader* reader, AccountTemplateDataEquip* data) {
    bool valid = true;
    const uint32_t indexBits = BitRead(reader, 4);
    const uint32_t unlockBits = BitRead(reader, 4);
    data->count = BitRead(reader, 3);
    for (uint32_t i = 0; i < data->count; ++i) {
        AccountTemplateEquipItem& item = data->items[i];
        item.equipSlot = BitRead(reader, 3);
        item.pvpItemIndex = BitRead(reader, indexBits);
        item.unlockCount = BitRead(reader, 2);
        item.dyeColor = BitRead(reader, 4);
        for (uint32_t u = 0; u < item.unlockCount; ++u)
            item.unlockId[u] = BitRead(reader, unlockBits);
        valid = valid && TemplateEquipItemIsValid(item);
    }
    return valid && !reader->m_overrun;
}

// `data` is untyped, so `write` must be the function that casts it back to the record type the
// caller passed.
void Encode(TArray<wchar_t>* code, void (*write)(CBitWriter*, const void*), const void* data) {
    ASSERT_MSG(code, "code");
    TArray<uint8_t> bytes;
    CBitWriter writer;
    BitWriterInit(&writer, &bytes);
    write(&writer, data);
    // Has to come before the reader is set up: until then the bits of an unfinished last byte are
    // not in `bytes`.
    BitWriterFlush(&writer);
    CBitReader reader;
    BitReaderInitArray(&reader, bytes);
    TemplateBitsToText(&reader, code);
}

// Decodes `code` into bytes and reads them with `read`.
template <class Data>
bool Decode(const wchar_t* code, Data* data, uint32_t* error, bool (*read)(CBitReader*, Data*)) {
    ASSERT_MSG(code, "code");
    ASSERT_MSG(error, "error");
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    TArray<uint8_t> bytes;
    TemplateTextToBits(code, &bytes);
    CBitReader reader;
    BitReaderInitArray(&reader, bytes);
    // `read` fills the caller's record directly, which is why a failed decode can leave it partly
    // written.
    if (read(&reader, data))
        return true;
    *error = ACCOUNT_TEMPLATE_ERROR_INVALID;
    return false;
}

void WriteSkillRecord(CBitWriter* writer, const void* record) {
    TemplateWriteSkill(writer, *static_cast<const AccountTemplateDataSkill*>(record));
}

void WriteEquipRecord(CBitWriter* writer, const void* record) {
    TemplateWriteEquip(writer, *static_cast<const AccountTemplateDataEquip*>(record));
}

}  // namespace

void TemplateWriteSkill(CBitWriter* writer, const AccountTemplateDataSkill& data) {
    BitWrite(writer, 4, TEMPLATE_CODE_TYPE_SKILL);
    BitWrite(writer, 4, TEMPLATE_CODE_VERSION);
    const uint32_t professions = data.profPrimary > data.profSecondary ? data.profPrimary : data.profSecondary;
    const uint32_t professionLength = BitLength(professions ? professions : 1);
    // Lengths up to 4 give selector 0, 5 and 6 give 1, 7 and 8 give 2. A length of 5 thus takes 4
    // + 2 * 1 = 6 bits, the next width the format has.
    const uint32_t professionSelector = professionLength < 5 ? 0 : (professionLength - 3) / 2;
    ASSERT_MSG(professionSelector < 4, "bitCountEncoding < 4");
    BitWrite(writer, 2, professionSelector);
    ASSERT_MSG(data.profPrimary < CHAR_PROFESSIONS, "data.profPrimary < CHAR_PROFESSIONS");
    ASSERT_MSG(data.profSecondary < CHAR_PROFESSIONS, "data.profSecondary < CHAR_PROFESSIONS");
    BitWrite(writer, 4 + 2 * professionSelector, data.profPrimary);
    BitWrite(writer, 4 + 2 * professionSelector, data.profSecondary);
    ASSERT_MSG(data.attribCount < ACCOUNT_TEMPLATE_ATTRIBS, "data.attribCount < arrsize(data.attrib)");
    BitWrite(writer, 4, data.attribCount);
    // Starting from 1 gives a template without attributes a length of 1 and so the narrowest
    // width.
    uint32_t largestAttrib = 1;
    for (uint32_t i = 0; i < data.attribCount; ++i)
        largestAttrib = data.attrib[i] > largestAttrib ? data.attrib[i] : largestAttrib;
    const uint32_t attribLength = BitLength(largestAttrib);
    // The selector is the number of bits beyond four: a largest attribute of 17 needs five bits
    // and gives 1, 50 needs six and gives 2.
    const uint32_t attribSelector = attribLength >= 5 ? attribLength - 4 : 0;
    ASSERT_MSG(attribSelector < 16, "bitCountEncoding < 16");
    BitWrite(writer, 4, attribSelector);
    for (uint32_t i = 0; i < data.attribCount; ++i) {
        ASSERT_MSG(data.attrib[i] <= ATTRIB_LAST, "data.attrib[index] < CHAR_ATTRIBS");
        ASSERT_MSG(data.attribValue[i] <= ATTRIB_RANK_MAX, "data.attribValue[index] <= 12");
        BitWrite(writer, 4 + attribSelector, data.attrib[i]);
        BitWrite(writer, 4, data.attribValue[i]);
    }
    uint32_t largestSkill = 1;
    for (uint32_t skill : data.skill)
        largestSkill = skill > largestSkill ? skill : largestSkill;
    const uint32_t skillLength = BitLength(largestSkill);
    // As for attributes, but counted from eight bits: a largest skill id of 300 needs nine bits
    // and gives 1. All eight slots use that width, empty ones too.
    const uint32_t skillSelector = skillLength >= 9 ? skillLength - 8 : 0;
    ASSERT_MSG(skillSelector < 16, "bitCountEncoding < 16");
    BitWrite(writer, 4, skillSelector);
    for (uint32_t skill : data.skill) {
        ASSERT_MSG(skill < CONST_SKILLS, "data.skill[index] < SKILLS");
        BitWrite(writer, 8 + skillSelector, skill);
    }
}

// Only the two widths are asserted here, not the fields of the items. The record must have passed
// the checks TemplateEncodeEquip makes, or values could exceed their fields.
void TemplateWriteEquip(CBitWriter* writer, const AccountTemplateDataEquip& data) {
    BitWrite(writer, 4, TEMPLATE_CODE_TYPE_EQUIP);
    BitWrite(writer, 4, TEMPLATE_CODE_VERSION);
    // The widths depend on the table sizes, not on the record, so they are the same for every code
    // written. A count of 340 would give BitLength(341) = 9.
    const uint32_t indexBits = BitLength(ITEM_PVP_ITEM_COUNT + 1);
    const uint32_t unlockBits = BitLength(ITEM_PVP_UNLOCK_COUNT + 1);
    ASSERT_MSG(indexBits < 16, "bitCountPvpItemIndex < 16");
    ASSERT_MSG(unlockBits < 16, "bitCountUnlockId < 16");
    BitWrite(writer, 4, indexBits);
    BitWrite(writer, 4, unlockBits);
    BitWrite(writer, 3, data.count);
    for (uint32_t i = 0; i < data.count; ++i) {
        const AccountTemplateEquipItem& item = data.items[i];
        BitWrite(writer, 3, item.equipSlot);
        BitWrite(writer, indexBits, item.pvpItemIndex);
        BitWrite(writer, 2, item.unlockCount);
        BitWrite(writer, 4, item.dyeColor);
        for (uint32_t u = 0; u < item.unlockCount; ++u)
            BitWrite(writer, unlockBits, item.unlockId[u]);
    }
}

bool TemplateEquipItemIsValid(const AccountTemplateEquipItem& item) {
    bool valid = item.pvpItemIndex < ITEM_PVP_ITEM_COUNT && item.equipSlot < EQUIP_SLOTS_WRITTEN &&
                 item.unlockCount <= ACCOUNT_TEMPLATE_UPGRADES && item.dyeColor < ITEM_COLORS &&
                 item.dyeColor != DYE_COLOR_RESERVED;
    // `valid` in the condition keeps the loop from running when unlockCount is above 3, where it
    // would read past unlockId.
    for (uint32_t u = 0; valid && u < item.unlockCount; ++u)
        valid = item.unlockId[u] < ITEM_PVP_UNLOCK_COUNT;
    return valid;
}

bool TemplateReadSkill(CBitReader* reader, AccountTemplateDataSkill* data) {
    return ReadHeader(reader, TEMPLATE_CODE_TYPE_SKILL, TEMPLATE_CODE_TYPE_EQUIP) && ReadSkillBody(reader, data);
}

bool TemplateReadEquip(CBitReader* reader, AccountTemplateDataEquip* data) {
    return ReadHeader(reader, TEMPLATE_CODE_TYPE_EQUIP, TEMPLATE_CODE_TYPE_SKILL) && ReadEquipBody(reader, data);
}

// Decoding stops quietly at the first foreign character, so trailing spaces or `=` do no harm,
// while a leading one leaves no bytes at all.
void TemplateTextToBits(const wchar_t* text, TArray<uint8_t>* bytes) {
    bytes->SetCount(0);
    CBitWriter writer;
    BitWriterInit(&writer, bytes);
    for (; *text; ++text) {
        const int32_t index = AlphabetIndex(*text);
        if (index < 0)
            break;
        BitWrite(&writer, BITS_PER_CHAR, uint32_t(index));
    }
    BitWriterFlush(&writer);
}

void TemplateBitsToText(CBitReader* reader, TArray<wchar_t>* text) {
    text->SetCount(0);
    // When the bytes don't divide evenly the last character is only partly filled: 13 bytes are
    // 104 bits and give 18 characters, the last with two real bits. No `=` padding is added.
    while (!BitReaderAtEnd(*reader))
        text->Add(wchar_t(ALPHABET[BitRead(reader, BITS_PER_CHAR)]));
    text->Add(L'\0');
}

void TemplateEncodeSkill(const AccountTemplateDataSkill& data, TArray<wchar_t>* code) {
    Encode(code, WriteSkillRecord, &data);
}

bool TemplateEncodeEquip(const AccountTemplateDataEquip& data, TArray<wchar_t>* code, uint32_t* error) {
    ASSERT_MSG(error, "error");
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    // The count is tested first because the loop would otherwise run past the seven items.
    bool valid = data.count <= ACCOUNT_TEMPLATE_EQUIP_ITEMS;
    for (uint32_t i = 0; valid && i < data.count; ++i)
        valid = TemplateEquipItemIsValid(data.items[i]);
    if (!valid) {
        ASSERT_MSG(code, "code");
        code->SetCount(0);
        code->Add(L'\0');
        *error = ACCOUNT_TEMPLATE_ERROR_INVALID;
        return false;
    }
    Encode(code, WriteEquipRecord, &data);
    return true;
}

bool TemplateDecodeSkill(const wchar_t* code, AccountTemplateDataSkill* data, uint32_t* error) {
    return Decode(code, data, error, TemplateReadSkill);
}

bool TemplateDecodeEquip(const wchar_t* code, AccountTemplateDataEquip* data, uint32_t* error) {
    return Decode(code, data, error, TemplateReadEquip);
}

// Unlike TemplateReadEquip, which takes any untyped code as equipment, this goes by the first four
// bits: 15 or 1 means equipment, any other value a skill template. Only the record of the chosen
// kind is written, and neither is when a typed code has another version.
uint32_t TemplateCodeClassify(const TArray<uint8_t>& bytes, AccountTemplateDataSkill* skill,
                              AccountTemplateDataEquip* equip) {
    CBitReader reader;
    BitReaderInitArray(&reader, bytes);
    const uint32_t first = BitRead(&reader, 4);
    if (first == TEMPLATE_CODE_TYPE_EQUIP || first == TEMPLATE_CODE_TYPE_SKILL) {
        if (BitRead(&reader, 4) != TEMPLATE_CODE_VERSION)
            return TEMPLATE_CODE_KIND_INVALID;
    }
    if (first == TEMPLATE_CODE_TYPE_EQUIP || first == TEMPLATE_CODE_UNTYPED_EQUIP)
        return ReadEquipBody(&reader, equip) ? TEMPLATE_CODE_KIND_EQUIP : TEMPLATE_CODE_KIND_INVALID;
    return ReadSkillBody(&reader, skill) ? TEMPLATE_CODE_KIND_SKILL : TEMPLATE_CODE_KIND_INVALID;
}

uint32_t TemplateUsesSecondary(const AccountTemplateDataSkill& data) {
    // Needed before the search: skills of no profession carry 0 and would match a secondary
    // profession of 0.
    if (!data.profSecondary)
        return 0;
    // The record may not have come from the decoder, so the count is clamped here and each number
    // is range-checked before its lookup. An attribute counts as use even at rank 0.
    const uint32_t entries = data.attribCount < ACCOUNT_TEMPLATE_ATTRIBS ? data.attribCount : ACCOUNT_TEMPLATE_ATTRIBS;
    for (uint32_t i = entries; i-- > 0;) {
        if (data.attrib[i] <= ATTRIB_LAST && ConstAttribGetProfession(data.attrib[i]) == data.profSecondary)
            return 1;
    }
    for (uint32_t i = ACCOUNT_TEMPLATE_SKILLS; i-- > 0;) {
        if (data.skill[i] < CONST_SKILLS && ConstSkillGet(data.skill[i])->profession == data.profSecondary)
            return 1;
    }
    return 0;
}

void TemplateClearUnusedSecondary(AccountTemplateDataSkill* data) {
    ASSERT_MSG(data, "data");
    if (!TemplateUsesSecondary(*data))
        data->profSecondary = 0;
}
