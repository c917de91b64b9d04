// The colour picker: a grid of swatches, one per dye or guild colour, each the shared swatch
// shape recoloured by its colour's shift. The player picks by clicking a swatch; the owner (the
// creation pages, the PvP equipment window, the guild tabard) sets the selection and the colours.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

// Messages: 70 answers the selected index (result: int32_t, -1 none); 71 selects an index (data:
// pointer to a uint32_t below the colour count) without telling the parent; 72 replaces the
// colours (data: GmColorPickColors).
const uint32_t GM_COLOR_PICK_MSG_GET_SELECTED = 70;
const uint32_t GM_COLOR_PICK_MSG_SELECT = 71;
const uint32_t GM_COLOR_PICK_MSG_SET_COLORS = 72;

// To the parent when the player picks a swatch: value, the swatch's index.
const uint32_t GM_COLOR_PICK_NOTIFY_PICKED = 6;

const int32_t GM_COLOR_PICK_NONE = -1;

// The create parameter. `colors` holds `count` packed colour words: guild colour bytes with
// `guildColors`, else item dye words. `extraImage` (may be null) stands in for the first
// swatch's colour; the picker keeps its own handle. The swatches fill `rows` rows.
struct GmColorPickCreate {
    const uint32_t* colors;
    uint32_t guildColors;
    HGrMaterial extraImage;
    uint32_t count;
    uint32_t rows;
    int32_t selected;
};

// Message 72's record: `colors` as many as the picker has, and the new selection (-1 none).
struct GmColorPickColors {
    const uint32_t* colors;
    int32_t selected;
};

uint32_t GmColorPickProc(const FrameMsgHdr* hdr, void* data, void* result);
