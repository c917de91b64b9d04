// What the name composer's two halves share: its flag bits and the texts both use.
#pragma once

#include <cstdint>

#include "client/item/itemcliint.h"
#include "engine/text/text.h"

// Composer flags.
enum ItemNameFlag : uint32_t {
    NAME_OWN_COLOR = 0x1,        // a line was drawn in the item's own colour
    NAME_DAMAGE_SUFFIX = 0x2,    // the suffix names the damage type
    NAME_COLORED = 0x4,          // coloured output
    NAME_ALWAYS_QUANTITY = 0x8,  // the names always use the quantity texts
    NAME_INSCRIPTION = 0x10,     // an inscription was taken
    NAME_SUFFIX_TAKEN = 0x20,    // a suffix attribute was taken
    NAME_PREFIX_TAKEN = 0x40,    // a prefix attribute was taken
    NAME_NO_MODIFIERS = 0x80,    // the item's modifiers are not described
    NAME_GOLD_NOTE = 0x100,      // the gold-note line is shown
    NAME_REQUIREMENT_COLOR = 0x200,
    NAME_TAIL_REQUIREMENT = 0x400,  // the tail holds a requirement
    NAME_TYPE_LINE = 0x800,
    NAME_SKIP_ATTRIBUTES = 0x1000,
    NAME_COLOR_NAMED = 0x2000,  // a colour word was named
};

// The item flag that shows the item's value line.
const uint32_t ITEM_FLAG_VALUE_SHOWN = 0x1;

// Text 2 breaks a line; text 8 carries a coded string already built; text 2475 joins two texts of a tail.
const TextId ITEM_NAME_TEXT_LINE_BREAK = 2;
const TextId ITEM_NAME_TEXT_CODED = 8;
const TextId ITEM_NAME_TEXT_TAIL_JOIN = 2475;

// The modifier that carries the attribute requirement: its high value the attribute, its low
// value the rank.
const uint32_t ITEM_NAME_MOD_REQUIREMENT = 633;
const uint32_t ITEM_NAME_ATTRIB_NONE = 51;
const uint32_t ITEM_NAME_DAMAGE_NONE = 14;
