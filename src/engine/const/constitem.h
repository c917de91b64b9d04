// Items and their colours: the 14 named item colours per material, packed colour shifts and dye
// mixes turned into the colour shift the graphics core tints textures with, and the item tables
// (types, PvP items and unlocks, attributes, books, descriptions, elements, formulas, starter
// items) that the item client and the UI read.
#pragma once

#include <cstdint>

const uint32_t ITEM_MATERIALS = 50;
const uint32_t ITEM_COLORS = 14;
const uint32_t ITEM_CREATION_COLORS = 8;
const uint32_t ITEM_TYPES = 46;
const uint32_t ITEM_TYPE_BAG = 3;
const uint32_t ITEM_TYPE_COMPONENT = 8;
const uint32_t ITEM_EQUIP_SLOTS = 9;  // also the slot of items that cannot be equipped
const uint32_t ITEM_PVP_ITEM_COUNT = 340;
const uint32_t ITEM_PVP_UNLOCK_COUNT = 390;
const uint32_t ITEM_ATTRIBUTES = 549;
const uint32_t ITEM_BOOKS = 33;
const uint32_t ITEM_DESCRIPTIONS = 355;
const uint32_t ITEM_ELEMENTS = 41;
const uint32_t ITEM_FORMULAS = 1498;
const uint32_t ITEM_STARTER_TYPES = 6;
const uint32_t MISSION_CHAPTER_COUNT = 5;

// The item flag that makes the colour word a dye mix.
const uint32_t ITEM_FLAG_DYED = 1u << 29;
// The packed colour that leaves a texture unchanged.
const uint32_t ITEM_COLOR_IDENTITY_PACKED = 57400;

// A colour shift: brightness, contrast, hue (radians), saturation and value; {0, 1, 0, 1, 1}
// leaves a texture unchanged.
struct ConstColorInfo {
    float brightness;
    float contrast;
    float hue;
    float saturation;
    float value;
};

// A colour entry: brightness, contrast, hue, saturation and value bytes.
struct ConstColorEntry {
    uint8_t b[5];
};

struct ConstItemType {
    uint32_t equipSlot;  // ITEM_EQUIP_SLOTS when it cannot be equipped
    uint32_t name;
    uint32_t fitBits;
};

struct ConstItemPvp {
    uint32_t data[7];
    uint32_t modifierCount;
    const uint32_t* modifiers;  // code in bits 20 to 29, argument in 8 to 17, value in 0 to 7
};

struct ConstItemPvpUnlock {
    uint32_t data[10];
};

// A page of a book: the kind of the page's item, its number (from 0), its flags (bits 0 to 2) and
// the file of its image.
const uint32_t ITEM_BOOK_PAGE_NO_ITEM = 0xFFFFFFFF;
struct ConstItemBookPage {
    uint32_t itemKind;  // ITEM_BOOK_PAGE_NO_ITEM when the page has no item
    uint32_t number;
    uint32_t flags;
    uint32_t imageFileId;  // 0 for none
};

// A row of the book table: a book and the run of its page definitions. An empty row has the book
// id ITEM_BOOKS, type 4 and no pages.
struct ConstItemBook {
    uint32_t bookId;
    uint32_t type;   // 0 to 3
    uint32_t flags;  // bit 1: its pages show the command button
    uint32_t titleText;
    uint32_t artFileId;  // 0 for none
    const ConstItemBookPage* pageStart;
    const ConstItemBookPage* pageEnd;
};

// An item element (crafting material): its name text; its flag word (bit 0 gives its tooltip the
// second line, bit 1 hides it from the material storage); its place in the material storage's
// grid (ITEM_ELEMENTS and above: none).
struct ConstItemElement {
    uint32_t name;
    uint32_t kind;
    uint32_t value;
};

// A crafting formula's material: `amount` of element `element` per unit made.
struct ConstItemIngredient {
    uint32_t element;
    uint32_t amount;
    uint32_t value2;
    uint32_t value3;
};

// A crafting formula: the gold and the skill points one unit costs, and its `count` materials.
struct ConstItemFormula {
    float value0;
    uint32_t goldCost;
    uint32_t skillPointCost;
    uint32_t count;
    const ConstItemIngredient* ingredients;
};

// The colour entry of `color` (below ITEM_COLORS) on `material` (below ITEM_MATERIALS), and the
// colour's name text.
const ConstColorEntry* ConstItemGetColor(uint32_t color, uint32_t material);
uint32_t ConstItemGetColorValue(uint32_t color);

// The colour shift of an item with colour word `packed` and item flags `flags` on `material`:
// a packed 16-bit shift, or with ITEM_FLAG_DYED up to four dye colours mixed (`packed` then not 0).
void ConstItemColorGetShift(uint32_t packed, uint32_t flags, uint32_t material, ConstColorInfo* shift);

// Whether the colour word leaves a texture unchanged.
uint32_t ConstItemColorIsIdentity(uint32_t packed, uint32_t flags);

// The colour shift of a colour entry, and its swatch colour as blue, green and red bytes.
void ConstColorEntryToShift(const ConstColorEntry* entry, ConstColorInfo* shift);
void ConstColorEntryToRgb(const ConstColorEntry* entry, uint8_t* bgr);

// A hue in hundredths of a turn (a signed byte, negatives taken 100 up) and two scale factors in
// hundredths around 1, into `out` (hue, a, b).
void ConstColorShiftFromBytes(uint8_t hue, uint8_t a, uint8_t b, float* out);

// The colour offered at character creation at `index`; 0 from ITEM_CREATION_COLORS on.
uint32_t ConstItemGetCreationColor(uint32_t index);

// The type record of `type` (below ITEM_TYPES).
const ConstItemType* ConstItemGetType(uint32_t type);

// The tables' records by index, each below its count.
const ConstItemPvp* ConstItemPvpGetItem(uint32_t index);
const ConstItemPvpUnlock* ConstItemPvpGetUnlock(uint32_t unlockIndex);
uint32_t ConstItemGetAttribute(uint32_t attribute);
const ConstItemBook* ConstItemGetBook(uint32_t book);
uint32_t ConstItemGetDescription(uint32_t description);
const ConstItemElement* ConstItemGetElement(uint32_t element);
const ConstItemFormula* ConstItemGetFormula(uint32_t formula);

// Entry `index` of the colours a new character may be dyed in; 0 past the last (index 8 and up).
uint32_t ConstItemGetCreationDye(uint32_t index);

// The starter item of `type` for `profession` in chapter 1 to MISSION_CHAPTER_COUNT, the second
// value of its cell in `*second` unless null.
uint32_t ConstItemGetStarterItems(uint32_t chapter, uint32_t profession, uint32_t type, uint32_t* second);
