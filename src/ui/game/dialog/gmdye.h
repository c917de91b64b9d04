// The dye window: up to four dyes dropped into its slots colour one piece of equipment. A doll
// previews the character wearing the item in the mixed colour, a warning line says why a mix
// cannot be applied, and Apply sends one dye request. The in-game view opens it as one of its
// floating dialogs when a dye is dropped on an equippable item of the inventory.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/game/controls/gmctlitemimage.h"

// The create parameter, as the inventory's dye message carries it.
struct GmDyeCreate {
    uint32_t dyeId;
    uint32_t itemId;
};

// Children by code.
const uint32_t GM_DYE_CHILD_APPLY = 0;
const uint32_t GM_DYE_CHILD_CANCEL = 1;
const uint32_t GM_DYE_CHILD_SLOT_FIRST = 2;
const uint32_t GM_DYE_SLOTS = 4;
const uint32_t GM_DYE_CHILD_PREVIEW = 6;
const uint32_t GM_DYE_CHILD_WARNING = 8;

// The slots' item image style: no tooltip of the image's own (the slot shows the dye's colours).
const uint32_t GM_DYE_SLOT_IMAGE_STYLE = GM_ITEM_IMAGE_STYLE_NO_TIP;

// A slot's and the preview's messages: 77 empties a slot without telling the window; 84 {mix
// code} colours the preview.
const uint32_t GM_DYE_SLOT_MSG_CLEAR = 77;
const uint32_t GM_DYE_PREVIEW_MSG_SET_MIX = 84;
// What the children tell the window: a slot its new dye (0 emptied), the preview its new item.
const uint32_t GM_DYE_NOTIFY_SLOT = 6;
const uint32_t GM_DYE_NOTIFY_ITEM = 8;

// Drag kinds the slots and the preview take: an inventory item, and a dye taken out of a slot.
const uint32_t GM_DYE_DRAG_ITEM = 5;
const uint32_t GM_DYE_DRAG_SLOT_DYE = 2;

// The dye item type; colour codes from this one on are pre-mixed dyes.
const uint32_t GM_DYE_ITEM_TYPE_DYE = 10;
const uint32_t GM_DYE_SINGLE_COLOR_LIMIT = 16;

// The window's frame class, its dye slots and its preview doll.
uint32_t GmDyeProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmDyeSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmDyePreviewProc(const FrameMsgHdr* hdr, void* data, void* result);

// Whether `itemId` can take a dye: it exists with its details, its data flags lack 0x200, it is no
// dye itself and it lies in the controlled character's inventory.
bool GmDyeCanDyeItem(uint32_t itemId);

// Whether `itemId` is a dye the window can use: it exists with its details and is of the dye type.
bool GmDyeIsDye(uint32_t itemId);

// A dye's colour code: one colour per 4-bit nibble, lowest first; below 16 a single colour.
// 0 for an item that is no dye.
uint32_t GmDyeColorCode(uint32_t dyeId);

// The mix of `count` dyes' colour codes in slot order: each nibble, lowest first, shifted in from
// the right; cut to 16 bits, so at most four colours count.
uint32_t GmDyeMixCode(uint32_t count, const uint32_t* codes);

// What the window's warning line says of a mix (GM_DYE_MIX_OK when it may be applied).
struct GmDyeMixState {
    bool haveItem;
    uint32_t mixCode;
    bool singleAndPremixed;  // both a single-colour and a pre-mixed dye among the slots
    uint32_t itemFlags;
    uint32_t itemColor;  // the item's current 16-bit colour word
};
const uint32_t GM_DYE_MIX_OK = 1;
uint32_t GmDyeMixWarning(const GmDyeMixState& state);

// The doll tint of a mix: the mean of its colours (at most four), opaque; grey without a mix.
uint32_t GmDyeMixTint(uint32_t mixCode);
