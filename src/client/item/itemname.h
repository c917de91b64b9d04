// The item name composer: turns what the server sends of an item (a base name, its type,
// quantity, value, flags and modifier words) into coded strings: the name with the quantity, the
// name for one, and a description of up to three blocks of coloured lines. Nothing is decoded
// here; the buffers are kept between compositions, so a composition allocates nothing once they
// have grown.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/text/text.h"

// Display flags the name composer reads.
const uint32_t ITEM_NAME_COLORED = 0x1;
const uint32_t ITEM_NAME_GOLD_NOTE = 0x8;
const uint32_t ITEM_NAME_TYPE_LINE = 0x20;
const uint32_t ITEM_NAME_KIND_LINE = 0x40;
const uint32_t ITEM_NAME_VALUE_LINE = 0x80;
const uint32_t ITEM_NAME_SKIP_ATTRIBUTES = 0x100;
const uint32_t ITEM_NAME_REQUIREMENT_COLOR = 0x200;
const uint32_t ITEM_NAME_ALWAYS_QUANTITY = 0x400;

// The text of an item type's noun (swords, staves...), LANG_TEXT_NONE for types without one.
uint32_t ItemNameTypeNoun(uint32_t type);

// What a composition describes.
struct ItemNameInput {
    const wchar_t* baseName;  // a coded string
    uint32_t quantity;
    uint32_t type;
    uint32_t rangeLevel;  // 0..20
    uint32_t displayFlags;
    uint32_t itemFlags;
    uint32_t value;
    uint32_t goldNote;
    uint32_t modifierCount;
    const uint32_t* modifiers;
};

class CItemName {
public:
    // Composes the item; each result asked for (its pointer not null) is a coded string that lives
    // until the next composition, the full text null when it has no line.
    void Compose(const ItemNameInput& input, const wchar_t** quantityForm, const wchar_t** singleForm,
                 const wchar_t** fullText);

private:
    void Reset(const ItemNameInput& input);
    void LeadingLines(const ItemNameInput& input);
    void ClosingLines(const ItemNameInput& input);
    const wchar_t* BuildName(TArray<wchar_t>* out, uint32_t quantity);
    const wchar_t* BuildFullText();

    // The line operations: a line of `block` in `colour` gets text `text` with its parameters
    // (pairs ended by TEXT_PARAM_END), the tail after the line gets a text, the name prefix or
    // suffix becomes a text or a coded string, and a finished line goes into its block.
    void Line(uint32_t block, uint32_t colour, TextId text, ...);
    void LineV(uint32_t block, uint32_t colour, TextId text, va_list args);
    void Tail(TextId text, ...);
    void Prefix(TextId text);
    void PrefixCoded(const wchar_t* coded);
    void Suffix(TextId text);
    void Flush();
    bool MayTakeAffix(const TArray<wchar_t>& affix) const;
    uint32_t OwnColour();

    // The modifier rules (itemnamemod.cpp).
    void DescribeGroup(const uint32_t* group, uint32_t count, const uint32_t* end);
    void DescribeAttribute(uint32_t word, uint32_t* carry);
    bool Selects(uint32_t id, uint32_t word) const;
    void Describe(const uint32_t* word, const uint32_t* group, const uint32_t* end, uint32_t carry);
    void DescribeLow(const uint32_t* word, const uint32_t* group, const uint32_t* end, uint32_t carry, uint32_t d,
                     int32_t v, uint32_t lo, uint32_t e);
    void DescribeHigh(const uint32_t* word, const uint32_t* end, uint32_t carry, uint32_t d, int32_t v, uint32_t lo,
                      uint32_t e);
    void Requirement();
    void AttributeValue(uint32_t value);
    void AttributeLine(uint32_t attribute, TextId text);
    void SkillLine(uint32_t skill, uint32_t rank, uint32_t carry);
    void RangeLine(uint32_t block, uint32_t colour, TextId text, const wchar_t* coded, uint32_t number);
    void DamageLine(uint32_t low, uint32_t high, TextId attributeText);
    void ListLines(TextId text, const wchar_t* coded, uint32_t number, TextId tailText, const wchar_t* tailCoded,
                   const uint32_t* values, uint32_t count);

    uint32_t m_attribRank = 0;
    uint32_t m_attribRestrict = 0;
    const wchar_t* m_baseName = nullptr;
    uint32_t m_colorCurr = 0;
    uint32_t m_damageType = 0;
    uint32_t m_flags = 0;
    uint32_t m_inscription = 0;
    uint32_t m_itemFlags = 0;
    uint32_t m_itemType = 0;
    uint32_t m_rangeLevel = 0;
    uint32_t m_kind = 0;
    uint32_t m_kindValue = 0;
    uint32_t m_block = 0;
    TArray<wchar_t> m_tail{64};
    TArray<wchar_t> m_suffix{64};
    TArray<wchar_t> m_line{64};
    TArray<wchar_t> m_blocks[3];
    TArray<wchar_t> m_prefix{64};
    TArray<wchar_t> m_quantityName{64};
    TArray<wchar_t> m_singleName{64};
    TArray<wchar_t> m_fullText{64};
};
