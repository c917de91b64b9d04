// A pick list of the appearance page: a grid of small previews of the character's head, one per
// value of an appearance choice (face, hair style, hair colour, skin colour). A click on a preview,
// or the arrow keys while the list is open, set the choice. Only an open list shows its previews.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

class CharCreateContext;

struct CharCreatePickParam {
    CharCreateContext* context;
    uint32_t property;
    uint32_t dollView;
    uint32_t label;  // text id
};

// Children: a background panel, the label, the selection ring and the preview cells.
const uint32_t CHAR_CREATE_PICK_BACKGROUND = 0;
const uint32_t CHAR_CREATE_PICK_LABEL = 1;
const uint32_t CHAR_CREATE_PICK_SELECTION = 2;
const uint32_t CHAR_CREATE_PICK_FIRST_CELL = 3;
const uint32_t CHAR_CREATE_PICK_CELLS = 16;

// Opens or closes the list (data: pointer to the flag).
const uint32_t CHAR_CREATE_PICK_MSG_OPEN = 70;

// Grid geometry: four columns at this pitch.
const uint32_t CHAR_CREATE_PICK_COLUMNS = 4;
const float CHAR_CREATE_PICK_PITCH = 73;

// Arrow keys: down 28, left 29, right 30, up 31.
const uint32_t CHAR_CREATE_KEY_DOWN = 28;
const uint32_t CHAR_CREATE_KEY_LEFT = 29;
const uint32_t CHAR_CREATE_KEY_RIGHT = 30;
const uint32_t CHAR_CREATE_KEY_UP = 31;

// Where `key` moves the choice from index `current` among `count` values, wrapping within the
// grid; `current` itself for a key that is none of the four or a move that leads nowhere.
uint32_t CharCreatePickMove(uint32_t key, uint32_t current, uint32_t count);

uint32_t CharCreatePickProc(const FrameMsgHdr* hdr, void* data, void* result);
