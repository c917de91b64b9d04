// The dye window's rules of gmdye.h: which items take part, how dyes mix, what the warning line
// says and the preview's tint.
#include "base/services/color.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "ui/game/dialog/gmdye.h"

namespace gmdyemix {

const uint32_t ITEM_FLAG_NOT_DYEABLE = 0x200;

const uint32_t NIBBLE_BITS = 4;
const uint32_t NIBBLE_MASK = 15;
const uint32_t NIBBLES = 4;
const uint32_t MIX_MASK = 0xFFFF;

const uint32_t TEXT_NO_ITEM = 56451;
const uint32_t TEXT_NO_DYE = 56450;
const uint32_t TEXT_SINGLE_AND_PREMIXED = 56400;
const uint32_t TEXT_ONE_COLOR = 56453;
const uint32_t TEXT_ALREADY_THIS_COLOR = 56452;

// Colour 0 is no colour; nibbles past the colour table name none either.
const uint32_t TINT_NONE = 0xFF808080;
const uint32_t TINT_MATERIAL = 0;

// Two or more colours, every one above the lowest the same as the one below it.
bool IsOneColor(uint32_t mixCode) {
    if (mixCode < GM_DYE_SINGLE_COLOR_LIMIT)
        return false;
    uint32_t below = mixCode & NIBBLE_MASK;
    for (uint32_t rest = mixCode >> NIBBLE_BITS; rest; rest >>= NIBBLE_BITS) {
        const uint32_t next = rest & NIBBLE_MASK;
        if (!next)
            break;
        if (next != below)
            return false;
        below = next;
    }
    return true;
}

// Each nibble value counted in a 2-bit counter at bit 2 x value: two words of equal counts hold
// the same colours in any order.
uint32_t ColorCounts(uint32_t word) {
    uint32_t counts = 0;
    for (uint32_t nibble = 0; nibble < NIBBLES; ++nibble)
        counts += 1u << 2 * (word >> NIBBLE_BITS * nibble & NIBBLE_MASK);
    return counts;
}

}  // namespace gmdyemix

bool GmDyeCanDyeItem(uint32_t itemId) {
    if (!itemId || !ItemCliHasDetails(itemId))
        return false;
    ItemCliData data;
    ItemCliGetData(itemId, &data);
    if ((data.flags & gmdyemix::ITEM_FLAG_NOT_DYEABLE) || data.type == GM_DYE_ITEM_TYPE_DYE)
        return false;
    // The player inventory is the controlled character's.
    return ItemCliHasPlayerInventory() && ItemCliItemGetInventoryId(itemId) == ItemCliGetPlayerInventory();
}

bool GmDyeIsDye(uint32_t itemId) {
    if (!itemId || !ItemCliHasDetails(itemId))
        return false;
    ItemCliData data;
    ItemCliGetData(itemId, &data);
    return data.type == GM_DYE_ITEM_TYPE_DYE;
}

uint32_t GmDyeColorCode(uint32_t dyeId) {
    if (!GmDyeIsDye(dyeId))
        return 0;
    uint32_t code = 0;
    ItemCliGetDye(dyeId, &code);
    return code;
}

uint32_t GmDyeMixCode(uint32_t count, const uint32_t* codes) {
    uint32_t mix = 0;
    for (uint32_t dye = 0; dye < count; ++dye) {
        for (uint32_t rest = codes[dye]; rest; rest >>= gmdyemix::NIBBLE_BITS)
            mix = mix << gmdyemix::NIBBLE_BITS | (rest & gmdyemix::NIBBLE_MASK);
    }
    return mix & gmdyemix::MIX_MASK;
}

uint32_t GmDyeMixWarning(const GmDyeMixState& state) {
    using namespace gmdyemix;
    if (!state.haveItem)
        return TEXT_NO_ITEM;
    if (!state.mixCode)
        return TEXT_NO_DYE;
    if (state.singleAndPremixed)
        return TEXT_SINGLE_AND_PREMIXED;
    if (IsOneColor(state.mixCode))
        return TEXT_ONE_COLOR;
    // A dyed item keeps the colours it was last dyed with in its colour word.
    if ((state.itemFlags & ITEM_FLAG_DYED) && ColorCounts(state.itemColor) == ColorCounts(state.mixCode))
        return TEXT_ALREADY_THIS_COLOR;
    return GM_DYE_MIX_OK;
}

uint32_t GmDyeMixTint(uint32_t mixCode) {
    using namespace gmdyemix;
    uint8_t swatches[NIBBLES][3];
    uint32_t count = 0;
    for (uint32_t rest = mixCode & MIX_MASK; rest; rest >>= NIBBLE_BITS) {
        const uint32_t color = rest & NIBBLE_MASK;
        if (color && color < ITEM_COLORS)
            ConstColorEntryToRgb(ConstItemGetColor(color, TINT_MATERIAL), swatches[count++]);
    }
    if (!count)
        return TINT_NONE;
    uint8_t mean[3];
    ColorAverage(count, &swatches[0][0], mean);
    // The swatches are blue, green and red bytes.
    return 0xFF000000u | uint32_t(mean[2]) << 16 | uint32_t(mean[1]) << 8 | mean[0];
}
