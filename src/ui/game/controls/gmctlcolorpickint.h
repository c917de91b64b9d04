// What the colour picker hands its swatches: the shared frame art, the swatch's recoloured shape
// and, for the first swatch, the owner's extra image.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grmaterial.h"

// The shared swatch art's images.
const uint32_t GM_COLOR_PICK_ART_UNLIT = 0;
const uint32_t GM_COLOR_PICK_ART_LIT = 2;
const uint32_t GM_COLOR_PICK_ART_SHAPE = 3;

// A swatch's message: its art (data: GmColorPickSwatchArt). The swatch keeps its own handles.
const uint32_t GM_COLOR_PICK_SWATCH_MSG_SET_ART = 81;
struct GmColorPickSwatchArt {
    HFrameImageList artList;
    uint32_t frameImage;
    HFrameImageList colorList;
    uint32_t colorIndex;
    HGrMaterial extraImage;  // null but for the first swatch
};

// A swatch: an engine button that draws its frame art and colour, grows when lit and shows the
// selection ring while checked or pushed. Create parameter: its image index in the colour list.
uint32_t GmColorPickSwatchProc(const FrameMsgHdr* hdr, void* data, void* result);
