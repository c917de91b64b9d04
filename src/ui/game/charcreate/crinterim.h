// Interim: the in-game view's colour picker control the item colour page uses is not built: an
// empty frame takes its messages.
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
