// The stylist: the player changes their character's hair style, hair colour, face, skin colour,
// body size and, optionally, gender. Each choice is made in a strip of small dolls showing the
// character with that option; a large doll previews the whole result; Apply sends the new
// appearance after a confirmation. The in-game view opens it as one of its floating dialogs when
// the server asks for the stylist's window.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children by code.
const uint32_t GM_STYLIST_CHILD_APPLY = 0;
const uint32_t GM_STYLIST_CHILD_CANCEL = 1;
const uint32_t GM_STYLIST_CHILD_RANDOM = 3;
const uint32_t GM_STYLIST_CHILD_PREVIEW = 4;
const uint32_t GM_STYLIST_CHILD_GENDER = 12;
const uint32_t GM_STYLIST_CHILD_HELM = 13;
const uint32_t GM_STYLIST_CHILD_HAIR_STYLE = 14;
const uint32_t GM_STYLIST_CHILD_HAIR_COLOR = 15;
const uint32_t GM_STYLIST_CHILD_FACE = 16;
const uint32_t GM_STYLIST_CHILD_SKIN_COLOR = 17;
const uint32_t GM_STYLIST_CHILD_SIZE = 18;
const uint32_t GM_STYLIST_CHILD_CONFIRM = 19;
const uint32_t GM_STYLIST_CHILD_LABEL_FIRST = 20;  // the five labels, unnamed by the layout's code

// Appearance slots the stylist varies.
const uint32_t GM_STYLIST_SLOT_FACE = 0;
const uint32_t GM_STYLIST_SLOT_HAIR_COLOR = 1;
const uint32_t GM_STYLIST_SLOT_HAIR_STYLE = 2;
const uint32_t GM_STYLIST_SLOT_PROFESSION = 3;
const uint32_t GM_STYLIST_SLOT_SIZE = 5;
const uint32_t GM_STYLIST_SLOT_SEX = 6;
const uint32_t GM_STYLIST_SLOT_SKIN_COLOR = 7;
const uint32_t GM_STYLIST_SIZE_MAX = 15;

// The option picker's messages: its base appearance, the selected option, its highest option
// (-1 for none; options 0 to it are rebuilt), the appearance slot it varies, and a refresh that
// scrolls to the selection. It tells its parent GM_STYLIST_NOTIFY_CHOSEN with a clicked option.
const uint32_t GM_STYLIST_PICKER_MSG_SET_BASE = 84;
const uint32_t GM_STYLIST_PICKER_MSG_SELECT = 85;
const uint32_t GM_STYLIST_PICKER_MSG_SET_HIGHEST = 86;
const uint32_t GM_STYLIST_PICKER_MSG_SET_SLOT = 87;
const uint32_t GM_STYLIST_PICKER_MSG_REFRESH = 88;
const uint32_t GM_STYLIST_NOTIFY_CHOSEN = 8;
// The picker's scroll view; its page holds one option per index, by code.
const uint32_t GM_STYLIST_PICKER_CHILD_ICONS = 0;

// An option of a picker: 84 {selected}; a press tells the parent GM_STYLIST_NOTIFY_CHOSEN.
const uint32_t GM_STYLIST_OPTION_MSG_SELECT = 84;

// The preview doll's messages, each with its value: face, gender swap, hair colour, hair style,
// size, skin colour, head gear shown.
const uint32_t GM_STYLIST_PREVIEW_MSG_FACE = 85;
const uint32_t GM_STYLIST_PREVIEW_MSG_SWAP = 86;
const uint32_t GM_STYLIST_PREVIEW_MSG_HAIR_COLOR = 87;
const uint32_t GM_STYLIST_PREVIEW_MSG_HAIR_STYLE = 88;
const uint32_t GM_STYLIST_PREVIEW_MSG_SIZE = 89;
const uint32_t GM_STYLIST_PREVIEW_MSG_SKIN_COLOR = 90;
const uint32_t GM_STYLIST_PREVIEW_MSG_HEAD_GEAR = 91;

// The window's frame class (the in-game view's row keeps its name), its pickers, their options
// and its preview.
uint32_t GmHairStyleProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmStylistOptionsProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmStylistOptionProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmStylistPreviewProc(const FrameMsgHdr* hdr, void* data, void* result);

// The player's current appearance bits.
uint32_t GmStylistCurrentAppearance();

// `base` with slot 2 set to `style` when below 64, slot 1 to `color`, slot 7 to `skin` and slot 0
// to `face` when each is below 32, slot 5 to the size when below 16, and the sex inverted when
// `swap`; values out of range (as -1) leave their slot alone.
uint32_t GmStylistComposeAppearance(uint32_t base, uint32_t style, uint32_t color, uint32_t skin, uint32_t face,
                                    uint32_t size, bool swap);

// The hair style a hair-colour option shows for `profession`, `sex` and `style`: a few styles show
// the colour badly and are replaced by another.
uint32_t GmStylistPreviewStyle(uint32_t profession, uint32_t sex, uint32_t style);

// The highest index of each choice for `profession` (1 to 10) and `sex`; -1 where there is none.
struct GmStylistHighest {
    int32_t hairColor;
    int32_t hairStyle;
    int32_t skinColor;
    int32_t face;
    int32_t size;
};
GmStylistHighest GmStylistGetHighest(uint32_t profession, uint32_t sex);

// The number of choices of appearance slot `slot` over the three chapters, as Random draws them.
uint32_t GmStylistChoiceCount(uint32_t slot, uint32_t profession, uint32_t sex);

// Whether the tables hold appearances of `profession`.
bool GmStylistKnowsProfession(uint32_t profession);
