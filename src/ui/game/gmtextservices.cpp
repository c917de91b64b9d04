// How long texts stay on screen and which text names an item type.
#include "ui/game/gmapi.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"

namespace {

const float TEXT_DISPLAY_BASE_SECONDS = 1.0f;
const float TEXT_DISPLAY_SECONDS_PER_CHARACTER = 0.075f;

// Whatever the type, an item of this flag is named by ITEM_TYPE_TEXT_ANY.
const uint32_t ITEM_TYPE_FLAG_ANY = 0x4000000;
const uint32_t ITEM_TYPE_TEXT_ANY = 39906;
const uint32_t ITEM_TYPE_FLAG_TAGGED = 0x10000;
const uint32_t ITEM_TYPE_FLAG_MARKED = 0x100000;

// The texts of a type: tagged, marked and neither; for the types that only a mark names, the
// tag gives the marked text only with the mark.
struct ItemTypeTexts {
    uint32_t type;
    uint32_t tagged, marked, plain;
    bool markOnly;
};

const ItemTypeTexts ITEM_TYPE_TEXTS[] = {
    {0, 53717, 8629, 8629, false},
    {4, 53717, 8629, 8629, false},
    {7, 53717, 8629, 8629, false},
    {13, 53717, 8629, 8629, false},
    {16, 53717, 8629, 8629, false},
    {19, 53717, 8629, 8629, false},
    {2, 8624, 8636, GM_ITEM_TYPE_NO_TEXT, false},
    {5, 8625, 8637, GM_ITEM_TYPE_NO_TEXT, false},
    {12, 39659, 39659, GM_ITEM_TYPE_NO_TEXT, true},
    {15, 8626, 8638, GM_ITEM_TYPE_NO_TEXT, false},
    {22, 39660, 39660, GM_ITEM_TYPE_NO_TEXT, true},
    {24, 39661, 39661, GM_ITEM_TYPE_NO_TEXT, true},
    {26, 8627, 8639, GM_ITEM_TYPE_NO_TEXT, false},
    {27, 8628, 8640, GM_ITEM_TYPE_NO_TEXT, false},
    {32, 21694, 21697, GM_ITEM_TYPE_NO_TEXT, false},
    {35, 39535, 39539, GM_ITEM_TYPE_NO_TEXT, false},
    {36, 39536, 39540, GM_ITEM_TYPE_NO_TEXT, false},
};

}  // namespace

float GmGetTextDisplayTime(const wchar_t* text) {
    ASSERT_MSG(text, "text");
    return TEXT_DISPLAY_BASE_SECONDS + TEXT_DISPLAY_SECONDS_PER_CHARACTER * float(StrLen(text));
}

uint32_t GmGetItemTypeText(uint32_t itemType, uint32_t flags) {
    if (flags & ITEM_TYPE_FLAG_ANY)
        return ITEM_TYPE_TEXT_ANY;
    const bool marked = flags & ITEM_TYPE_FLAG_MARKED;
    for (const ItemTypeTexts& texts : ITEM_TYPE_TEXTS) {
        if (texts.type != itemType)
            continue;
        if (texts.markOnly)
            return marked ? texts.marked : texts.plain;
        if (flags & ITEM_TYPE_FLAG_TAGGED)
            return texts.tagged;
        return marked ? texts.marked : texts.plain;
    }
    return GM_ITEM_TYPE_NO_TEXT;
}
