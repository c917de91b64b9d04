// Interim: the card-select carousel the chapter, profession and sex pages show their cards in,
// and the in-game view's item image, colour picker and 3D doll controls the item colour and
// appearance pages use, are not built: empty frames take their messages.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

// The carousel's messages and notification, as the pages use them.
const uint32_t CARD_SELECT_MSG_ADD = 70;      // data: CardSelectAdd
const uint32_t CARD_SELECT_MSG_ENABLE = 73;   // data: the card index
const uint32_t CARD_SELECT_MSG_FADE_IN = 76;
const uint32_t CARD_SELECT_MSG_SELECT = 77;   // data: the card index
const uint32_t CARD_SELECT_MSG_CAPTION = 79;  // data: CardSelectCaption
const uint32_t CARD_SELECT_NOTIFY_CHOSEN = 7;  // value: CardSelectChoice

struct CardSelectParams {
    float cardWidth;
    float cardHeight;
    float edgeDepth;
    float curveDepth;
    float captionScale;
    uint32_t visibleCards;
};

struct CardSelectAdd {
    uint32_t enabled;
    HGrMaterial material;
    float u0, v0, u1, v1;
};

struct CardSelectCaption {
    uint32_t index;
    uint32_t flags;  // bit 0: vertical
    uint32_t carousel;
    const wchar_t* codedText;
};

struct CardSelectChoice {
    uint32_t doubleClick;
    uint32_t index;
};

// The carousel; its create parameter is a CardSelectParams.
uint32_t CharCreateInterimCardSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

// The item image control: shows an item (message 75, data ItemImageShow), drawn again on 72.
const uint32_t ITEM_IMAGE_MSG_INVALIDATE = 72;
const uint32_t ITEM_IMAGE_MSG_SHOW = 75;
struct ItemImageShow {
    uint32_t zero;
    uint32_t item;
    uint32_t flags;
};
uint32_t CharCreateInterimItemImageProc(const FrameMsgHdr* hdr, void* data, void* result);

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
