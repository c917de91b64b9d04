// Interim: the in-game view's colour picker and 3D doll controls the item colour and appearance
// pages use are not built: empty frames take their messages.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The colour picker control: a row of colours; message 71 selects one by index (data: pointer to
// it), notification 6 tells the parent the index picked (value).
const uint32_t COLOR_PICKER_MSG_SELECT = 71;
const uint32_t COLOR_PICKER_NOTIFY_PICKED = 6;
struct ColorPickerParams {
    const uint32_t* colors;
    uint32_t a;
    uint32_t b;
    uint32_t count;
    uint32_t rows;
    int32_t selected;
};
uint32_t CharCreateInterimColorPickerProc(const FrameMsgHdr* hdr, void* data, void* result);

// The 3D doll control: a character head in a cell (data of each message: pointer to a word).
const uint32_t DOLL_MSG_ANIMATION_OFFSET = 70;  // float seconds
const uint32_t DOLL_MSG_APPEARANCE = 71;        // the packed appearance word
const uint32_t DOLL_MSG_COMPONENTS = 73;        // int32 component mask
const uint32_t DOLL_MSG_CAMERA = 77;            // DollView {0, 0, view}
const uint32_t DOLL_MSG_OPACITY = 78;           // float
const uint32_t DOLL_MSG_VIEW = 82;              // DollView {view, 1}
struct DollView {
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
uint32_t CharCreateInterimDollProc(const FrameMsgHdr* hdr, void* data, void* result);
