// The card-select carousel: a row of picture cards standing as 3D objects on a curved path, which
// swing in one after another when shown, grow under the mouse or when chosen, and scroll by keys,
// by a choice near either end and by holding the mouse near the left or right edge. The
// character creation pages, the PvP/roleplay choice and the character card selector build on it;
// it draws itself in its frame's viewport with its own camera.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"

// The create parameter.
struct UiCardSelectParams {
    float cardWidth;   // in scene units; the visible plane is at least 2 units wide
    float cardHeight;
    float edgeDepth;   // the path's depth at its two ends
    float curveDepth;  // the depth the path bends towards in its middle
    float captionScale;
    uint32_t visibleCards;  // places along the path, at least 2
};

// Messages of UiCardSelectProc.
const uint32_t UI_CARD_SELECT_MSG_ADD = 70;           // UiCardSelectAdd
const uint32_t UI_CARD_SELECT_MSG_CLEAR = 71;         // the selection index stays: select again
const uint32_t UI_CARD_SELECT_MSG_DISABLE = 72;       // data: the card index
const uint32_t UI_CARD_SELECT_MSG_ENABLE = 73;        // data: the card index
const uint32_t UI_CARD_SELECT_MSG_GET_SELECTION = 74; // result: int32_t, -1 none
const uint32_t UI_CARD_SELECT_MSG_ON_PATH = 75;       // data: the card index; result: uint32_t 0 or 1
const uint32_t UI_CARD_SELECT_MSG_RESTART_FADE = 76;
const uint32_t UI_CARD_SELECT_MSG_SET_SELECTION = 77; // data: the card index; no sound, no notification
const uint32_t UI_CARD_SELECT_MSG_SET_MATERIAL = 78;  // UiCardSelectMaterial
const uint32_t UI_CARD_SELECT_MSG_SET_CAPTION = 79;   // UiCardSelectCaption

struct UiCardSelectAdd {
    uint32_t enabled;
    HGrMaterial material;
    float u0, v0, u1, v1;  // the part of the material's texture the face shows
};

struct UiCardSelectMaterial {
    uint32_t index;
    HGrMaterial material;
};

// Caption flag: the caption runs up the card's side.
const uint32_t UI_CARD_CAPTION_VERTICAL = 0x1;

struct UiCardSelectCaption {
    uint32_t index;
    uint32_t flags;
    uint32_t carouselFrame;  // not read
    const wchar_t* codedText;
};

// Notifications to the parent.
const uint32_t UI_CARD_SELECT_NOTIFY_HOVER = 6;     // value: const UiCardSelectHover*
const uint32_t UI_CARD_SELECT_NOTIFY_SELECT = 7;    // value: const UiCardSelectChoice*
const uint32_t UI_CARD_SELECT_NOTIFY_DISABLED = 8;  // value: the card index

struct UiCardSelectHover {
    uint32_t underMouse;
    uint32_t index;
};

struct UiCardSelectChoice {
    uint32_t doubleClick;
    uint32_t index;
};

// Sounds of the carousel, archive file ids.
const uint32_t UI_CARD_SOUND_FADE_IN = 175326;
const uint32_t UI_CARD_SOUND_HOVER = 175324;
const uint32_t UI_CARD_SOUND_SELECT = 175330;

// The carousel's frame procedure; its create parameter is a UiCardSelectParams. Fewer than two
// visible cards is the fatal assertion "m_params.visibleCards >= 2", a card index past the cards
// in messages 78 and 79 "msg.index < m_cards.Count()".
uint32_t UiCardSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- For tests ---

// Card state bits.
const uint32_t UI_CARD_FADE_SOUNDED = 0x1;
const uint32_t UI_CARD_ENABLED = 0x2;
const uint32_t UI_CARD_CURRENT = 0x4;
const uint32_t UI_CARD_CHOSEN = 0x8;
const uint32_t UI_CARD_VERTICAL_CAPTION = 0x10;
const uint32_t UI_CARD_SHOWN = 0x20;

struct UiCardSelectTestCard {
    uint32_t flags;
    float scale;       // the card's current size factor
    float fade;        // 0 before it swings in, 1 once in place
    float pathParam;   // where it stands on the path
    uint32_t captionModels;
};

// The state of card `index` of the carousel `frameId`; false when there is no such card.
bool UiCardSelectTestGetCard(uint32_t frameId, uint32_t index, UiCardSelectTestCard* card);
// The scroll value and target of the carousel.
void UiCardSelectTestGetScroll(uint32_t frameId, float* value, float* target);
// Routes the carousel's sounds to `play` instead of the sound system; null restores it.
void UiCardSelectTestSetSound(void (*play)(uint32_t fileId));
// The card's face, frame and ring models.
void UiCardSelectTestCardModels(uint32_t frameId, uint32_t index, HGrModel* face, HGrModel* frame, HGrModel* ring);
