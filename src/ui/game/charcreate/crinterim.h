// Interim: the creation pages not built yet (appearance and item colours) are empty frames
// that live and show as the pages would; the card-select carousel the chapter, profession and sex
// pages show their cards in is not built either: an empty frame takes its messages.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

uint32_t CharCreateInterimPageProc(const FrameMsgHdr* hdr, void* data, void* result);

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
