/*
 * Turns an item's colour word into the five numbers of a colour shift and hands out rows of the
 * constant item tables. ITEM_FLAG_DYED decides how the word is read: without it as five packed bit
 * fields, with it as a run of dye nibbles. A word of one nibble goes straight from its table entry
 * to a shift, while a longer one has its swatches averaged and turned back into an entry first.
 * The getters change no state: they check an index by assertion or return 0 past the end, and the
 * pointers they return lead into constant data.
 */
#include "engine/const/constitem.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/services/color.h"
#include "engine/const/constint.h"

namespace {

const float PI = 3.1415927f;

const uint32_t s_colorName[ITEM_COLORS] = {2156, 2157, 2158, 2159, 2160, 2161, 2162,
                                           2163, 2164, 2165, 2166, 53231, 53649, 92318};

const uint32_t s_creationColor[ITEM_CREATION_COLORS] = {9, 2, 3, 4, 5, 6, 7, 8};

const uint32_t NONE = ITEM_EQUIP_SLOTS;
const uint32_t NO_TEXT = LANG_TEXT_NONE;

// The item type is the row's position, so a row may not be moved or dropped. Rows missing at the
// end would be filled with zeros, which reads as equip slot 0 and not as NONE.
const ConstItemType s_itemType[ITEM_TYPES] = {
    {2, 37284, 0x000},    {0, NO_TEXT, 0x400}, {0, 37285, 0x1E9}, {NONE, NO_TEXT, 0x000}, {5, 37287, 0x182},
    {0, 37288, 0x1E9},    {0, NO_TEXT, 0x400}, {2, 37289, 0x182}, {NONE, 37290, 0x000},   {NONE, 37291, 0x000},
    {NONE, 37292, 0x000}, {NONE, 37293, 0x000}, {1, 37294, 0x351}, {6, 37295, 0x182},     {NONE, NO_TEXT, 0x000},
    {0, 37297, 0x1E9},    {4, 37308, 0x182},    {NONE, 37309, 0x000}, {NONE, 37310, 0x000}, {3, 37311, 0x182},
    {NONE, 37312, 0x000}, {NONE, 37313, 0x000}, {0, 37314, 0x365},  {NONE, NO_TEXT, 0x000}, {1, 37316, 0x351},
    {2, NO_TEXT, 0x400},  {0, 37317, 0x1E5},    {0, 37318, 0x1E9},  {0, 37319, 0x400},      {NONE, 37320, 0x000},
    {NONE, 37322, 0x000}, {NONE, 37379, 0x000}, {0, 37380, 0x1E9},  {NONE, NO_TEXT, 0x000}, {NONE, 37381, 0x000},
    {0, 37382, 0x1E9},    {0, 37383, 0x1E9},    {NONE, 37395, 0x400}, {NONE, 37384, 0x400}, {NONE, 37403, 0x400},
    {NONE, 37397, 0x400}, {NONE, 56061, 0x400}, {0, 57908, 0x400},  {NONE, 69414, 0x000},  {7, 89031, 0x002},
    {8, 89032, 0x002},
};

// The fields of a packed colour, each spread linearly from its bits over [min, max].
struct PackedField {
    uint32_t bits;
    uint32_t shift;
    float min;
    float max;
};

// The order is brightness, contrast, hue, saturation, value, and the fields fill 16 bits without
// overlap. The word 57400 splits into 3, 2, 0, 14 and 0, which gives 0, 1, 0, about 0.99987 and 1.
const PackedField s_packedField[5] = {
    {2, 14, -0.25f, 0.0f}, {2, 12, 0.5f, 1.25f}, {5, 7, 0.0f, 6.2831855f}, {5, 2, 0.0f, 2.214f}, {2, 0, 1.0f, 1.3f},
};

struct PackedScales {
    float scale[5];
    float inverse[5];
    PackedScales() {
        for (uint32_t i = 0; i < 5; ++i) {
            const PackedField& field = s_packedField[i];
            scale[i] = float((1u << field.bits) - 1) / (field.max - field.min);
            // The inverse is the size of one step: contrast has 3 steps over 0.75, so each adds
            // 0.25.
            inverse[i] = 1.0f / scale[i];
        }
    }
};

// Filled by a constructor at start-up, so static initialisers in other files cannot count on
// packed colours being decodable yet.
const PackedScales s_packedScales;

const uint32_t DYE_COLORS_MAX = 4;
const uint32_t DYE_NIBBLE_BITS = 4;
const uint32_t DYE_NIBBLE_MASK = 15;
const uint32_t DYE_COLOR_LAST = 13;  // nibbles above name no dye colour
const uint32_t DYE_MATERIAL_FALLBACK = 1;

const ConstColorInfo IDENTITY = {0.0f, 1.0f, 0.0f, 1.0f, 1.0f};

// Clamps while the value is still an int, because the narrowing cast alone would wrap: 300 must
// become 255, not 44.
uint8_t RoundToByte(float value) {
    int32_t rounded = MathRoundToInt(value);
    return uint8_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// Checks nothing, so callers must have both numbers in range. The table is indexed by material
// first, the reverse of the parameters.
const ConstColorEntry* Entry(uint32_t color, uint32_t material) {
    return &s_itemColor[material][color];
}

// Averages the swatches of the named dyes as colours and their brightness and contrast as plain
// bytes, then builds an entry from the result and converts it like a table entry.
void MixDyes(uint32_t packed, uint32_t material, ConstColorInfo* shift) {
    uint8_t swatches[DYE_COLORS_MAX][3];
    uint32_t count = 0;
    uint32_t sumBrightness = 0;
    uint32_t sumContrast = 0;
    // Reads from the lowest nibble up and stops after the highest one that is not zero. For 0x0E21
    // it takes dyes 1 and 2, skips 14 and ends there.
    for (uint32_t rest = packed;; rest >>= DYE_NIBBLE_BITS) {
        uint32_t nibble = rest & DYE_NIBBLE_MASK;
        if (nibble >= 1 && nibble <= DYE_COLOR_LAST) {
            // A 32-bit word has eight nibbles but swatches has four rows, so a fifth dye must be
            // caught before it is written.
            ASSERT_MSG(count < DYE_COLORS_MAX, "colorCount < arrsize(colors)");
            const ConstColorEntry* entry = Entry(nibble, material);
            ConstColorEntryToRgb(entry, swatches[count]);
            // Summed separately because the swatch is made from hue, saturation and value alone
            // and carries neither of these bytes.
            sumBrightness += entry->b[0];
            sumContrast += entry->b[1];
            ++count;
        }
        if (rest <= DYE_NIBBLE_MASK)
            break;
    }
    // A word of skipped nibbles only names no dye to mix.
    if (!count) {
        *shift = IDENTITY;
        return;
    }
    uint8_t average[3];
    ColorAverage(count, &swatches[0][0], average);
    float hue, saturation, lightness;
    // The average keeps the swatches' order of blue, green, red, so index 2 comes first to pass
    // red.
    ColorRgbToHsl(average[2] / 255.0f, average[1] / 255.0f, average[0] / 255.0f, &hue, &saturation, &lightness);
    ConstColorEntry mixed;
    mixed.b[0] = uint8_t(sumBrightness / count);
    // The 10 is added after the division: two dyes with contrast byte 64 give 74, a contrast of
    // about 1.16.
    mixed.b[1] = uint8_t(10 + sumContrast / count);
    mixed.b[2] = RoundToByte(hue * 255.0f);
    // The quarter brings the result to the entry's scale, where 64 means 1. A saturation of 0.5
    // gives 0.6 * 63.75 = 38.25, stored as 38.
    mixed.b[3] = RoundToByte((saturation + 0.1f) * 255.0f * 0.25f);
    mixed.b[4] = RoundToByte(lightness * 255.0f);
    ConstColorEntryToShift(&mixed, shift);
}

}  // namespace

#if defined(__i386__)
// The sizes hold for 4-byte pointers, so they are checked on 32-bit x86 only. With 8-byte pointers
// the records that contain pointers grow.
static_assert(sizeof(ConstItemPvp) == 36, "a PvP item record is 36 bytes");
static_assert(sizeof(ConstItemPvpUnlock) == 40, "a PvP unlock record is 40 bytes");
static_assert(sizeof(ConstItemBook) == 28, "a book record is 28 bytes");
static_assert(sizeof(ConstItemElement) == 12, "an element record is 12 bytes");
static_assert(sizeof(ConstItemFormula) == 20, "a formula record is 20 bytes");
#endif

const ConstColorEntry* ConstItemGetColor(uint32_t color, uint32_t material) {
    ASSERT_MSG(color < ITEM_COLORS, "color < ITEM_COLORS");
    ASSERT_MSG(material < ITEM_MATERIALS, "material < ITEM_MATERIALS");
    return Entry(color, material);
}

uint32_t ConstItemGetColorValue(uint32_t color) {
    ASSERT_MSG(color < ITEM_COLORS, "color < ITEM_COLORS");
    return s_colorName[color];
}

// The bytes 128, 64, 0, 64, 128 are the neutral entry and give exactly {0, 1, 0, 1, 1}. Hue is
// divided by 256, so byte 255 stays just short of a full turn.
void ConstColorEntryToShift(const ConstColorEntry* entry, ConstColorInfo* shift) {
    ASSERT(entry);
    ASSERT(shift);
    shift->brightness = (float(entry->b[0]) - 128.0f) / 255.0f;
    shift->contrast = float(entry->b[1]) / 64.0f;
    shift->hue = float(entry->b[2]) * 2.0f * PI / 256.0f;
    shift->saturation = float(entry->b[3]) / 64.0f;
    shift->value = float(entry->b[4]) / 128.0f;
}

void ConstColorEntryToRgb(const ConstColorEntry* entry, uint8_t* bgr) {
    ASSERT(entry);
    ASSERT(bgr);
    float saturation = float(entry->b[3]) / 64.0f;
    float red, green, blue;
    // Saturation bytes above 64 would exceed 1 and are capped. The value byte covers only the
    // middle lightnesses, 0.25 for 0 up to 0.75 for 255.
    ColorHslToRgb(float(entry->b[2]) / 255.0f, saturation < 1.0f ? saturation : 1.0f,
                  float(entry->b[4]) / 510.0f + 0.25f, &red, &green, &blue);
    bgr[0] = RoundToByte(blue * 255.0f);
    bgr[1] = RoundToByte(green * 255.0f);
    bgr[2] = RoundToByte(red * 255.0f);
}

void ConstItemColorGetShift(uint32_t packed, uint32_t flags, uint32_t material, ConstColorInfo* shift) {
    if (!(flags & ITEM_FLAG_DYED)) {
        ASSERT(shift);
        // This order must match the rows of s_packedField, since one index walks both.
        float* out[5] = {&shift->brightness, &shift->contrast, &shift->hue, &shift->saturation, &shift->value};
        for (uint32_t i = 0; i < 5; ++i) {
            const PackedField& field = s_packedField[i];
            uint32_t bits = (packed >> field.shift) & ((1u << field.bits) - 1);
            *out[i] = float(bits) * s_packedScales.inverse[i] + field.min;
        }
        return;
    }
    // Has to precede the lookups below, because Entry does not check the material.
    if (material >= ITEM_MATERIALS)
        material = DYE_MATERIAL_FALLBACK;
    // A dyed item with word 0 has no dye to look up; callers can find that case first with
    // ConstItemColorIsIdentity.
    ASSERT_MSG(packed, "packed != ITEM_COLOR_IDENTITY");
    ASSERT(shift);
    // Even when just one nibble names a dye, a longer word takes the mixing path: 0x00E5 gives a
    // different shift from 0x0005, if only for the added contrast.
    if (packed > DYE_NIBBLE_MASK) {
        MixDyes(packed, material, shift);
        return;
    }
    // One nibble beyond the named colours names nothing: the item keeps its own colour.
    if (packed >= ITEM_COLORS) {
        *shift = IDENTITY;
        return;
    }
    ConstColorEntryToShift(Entry(packed, material), shift);
}

// Compares the word and does not compute the shift, so 0 is no proof of a visible change: the dyed
// word 0x000E yields the neutral shift yet returns 0 here.
uint32_t ConstItemColorIsIdentity(uint32_t packed, uint32_t flags) {
    if (flags & ITEM_FLAG_DYED)
        return packed == 0 ? 1 : 0;
    return packed == ITEM_COLOR_IDENTITY_PACKED ? 1 : 0;
}

void ConstColorShiftFromBytes(uint8_t hue, uint8_t a, uint8_t b, float* out) {
    ASSERT(out);
    // The byte is signed: 0xFF is -1, becomes 99 hundredths of a turn and ends as about 6.22
    // radians.
    int32_t turns = int8_t(hue);
    if (turns < 0)
        turns += 100;
    out[0] = float(turns) * 0.06283186f;
    out[1] = float(int8_t(a)) * 0.01f + 1.0f;
    out[2] = float(int8_t(b)) * 0.01f + 1.0f;
}

uint32_t ConstItemGetCreationColor(uint32_t index) {
    return index < ITEM_CREATION_COLORS ? s_creationColor[index] : 0;
}

const ConstItemType* ConstItemGetType(uint32_t type) {
    ASSERT_MSG(type < ITEM_TYPES, "type < ITEM_TYPES");
    return &s_itemType[type];
}

const ConstItemPvp* ConstItemPvpGetItem(uint32_t index) {
    ASSERT_MSG(index < ITEM_PVP_ITEM_COUNT, "index < ITEM_PVP_ITEM_COUNT");
    return &s_itemPvp[index];
}

const ConstItemPvpUnlock* ConstItemPvpGetUnlock(uint32_t unlockIndex) {
    ASSERT_MSG(unlockIndex < ITEM_PVP_UNLOCK_COUNT, "unlockIndex < ITEM_PVP_UNLOCK_COUNT");
    return &s_itemPvpUnlock[unlockIndex];
}

uint32_t ConstItemGetAttribute(uint32_t attribute) {
    ASSERT_MSG(attribute < ITEM_ATTRIBUTES, "attribute < ITEM_ATTRIBUTES");
    return s_itemAttribute[attribute];
}

const ConstItemBook* ConstItemGetBook(uint32_t book) {
    ASSERT_MSG(book < ITEM_BOOKS, "book < ITEM_BOOKS");
    return &s_itemBook[book];
}

uint32_t ConstItemGetDescription(uint32_t description) {
    ASSERT_MSG(description < ITEM_DESCRIPTIONS, "description < ITEM_DESCRIPTIONS");
    return s_itemDescription[description];
}

const ConstItemElement* ConstItemGetElement(uint32_t element) {
    ASSERT_MSG(element < ITEM_ELEMENTS, "element < ITEM_ELEMENTS");
    return &s_itemElement[element];
}

const ConstItemFormula* ConstItemGetFormula(uint32_t formula) {
    ASSERT_MSG(formula < ITEM_FORMULAS, "formula < ITEM_FORMULAS");
    return &s_itemFormula[formula];
}

uint32_t ConstItemGetCreationDye(uint32_t index) {
    // Holds the same values as s_creationColor but is a list of its own, so a change to one does
    // not reach the other.
    static const uint32_t s_creationDyes[] = {9, 2, 3, 4, 5, 6, 7, 8};
    return index < std::size(s_creationDyes) ? s_creationDyes[index] : 0;
}

uint32_t ConstItemGetStarterItems(uint32_t chapter, uint32_t profession, uint32_t type, uint32_t* second) {
    // Chapter 0 would pass the upper bound below and then wrap in chapter - 1, so it needs its own
    // check.
    ASSERT(chapter);
    ASSERT_MSG(chapter <= MISSION_CHAPTER_COUNT, "chapter <= MISSION_CHAPTER_COUNT");
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    ASSERT_MSG(type < ITEM_STARTER_TYPES, "type < ITEM_STARTER_TYPES");
    if (second)
        *second = s_starterSecond[chapter - 1][type][profession];
    return s_starterItem[chapter - 1][type][profession];
}
