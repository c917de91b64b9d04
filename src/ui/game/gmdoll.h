// The character doll: a frame that draws one character model in 3D inside a window, lit by two
// lights of its own and seen through a small camera with named close-up views, turned by dragging
// and zoomed by wheel or drag, optionally standing on an animated background ring. Windows that
// show a character (the agent doll, the quest and level panels, character creation) make it a child
// frame and drive it with the messages below; a derived frame's own messages start at DOLL_MSG_EX.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// --- Styles ---

const uint32_t DOLL_STYLE_BACKGROUND = 0x1000;      // a background ring stands under the model
const uint32_t DOLL_STYLE_LOW_DETAIL = 0x2000;      // the player composite at half resolution
const uint32_t DOLL_STYLE_FIT_HEIGHT = 0x4000;      // the model scaled to a standard height
const uint32_t DOLL_STYLE_OWN_BACKGROUND = 0x8000;  // cleared to black; the ring drawn by its own camera
const uint32_t DOLL_STYLE_ALT_SKELETON = 0x10000;   // the player composite on the alternate skeleton
const uint32_t DOLL_STYLE_NO_EQUIPMENT = 0x20000;   // equipment slots are not dressed

// --- Messages ---

const uint32_t DOLL_MSG_PAUSE = 70;                  // float seconds of frozen animation
const uint32_t DOLL_MSG_SET_APPEARANCE = 71;         // the packed appearance word
const uint32_t DOLL_MSG_SET_BACKGROUND_COLOR = 72;   // DollBackgroundColor; needs DOLL_STYLE_BACKGROUND
const uint32_t DOLL_MSG_SET_PART_MASK = 73;          // int32 mask of hidden parts; -1 hides all
const uint32_t DOLL_MSG_SET_COMPOSITE = 74;          // DollComposite or null
const uint32_t DOLL_MSG_SET_COMPOSITE_PREVIEW = 75;  // DollComposite or null; 10-degree views
const uint32_t DOLL_MSG_SET_EQUIP = 76;              // DollEquip
const uint32_t DOLL_MSG_SET_INTERACTION = 77;        // DollInteraction
const uint32_t DOLL_MSG_SET_OPACITY = 78;            // float 0..1
const uint32_t DOLL_MSG_SET_EMBLEM = 79;             // DollEmblem or null
const uint32_t DOLL_MSG_SET_LOOK_VALUE = 80;         // word
const uint32_t DOLL_MSG_SET_FLAGS = 81;              // DollFlags
const uint32_t DOLL_MSG_SET_VIEW = 82;               // DollView
const uint32_t DOLL_MSG_APPLY_PIECE = 83;            // DollPiece
const uint32_t DOLL_MSG_EX = 84;

// Notifications to the parent: a press (value: the FrameMsgMouse) and the mouse entering or
// leaving (value: 1 or 0).
const uint32_t DOLL_NOTIFY_MOUSE_DOWN = 6;
const uint32_t DOLL_NOTIFY_HOVER = 7;

// Equipment slots the doll dresses.
const uint32_t DOLL_SLOTS = 9;

// Views of DOLL_MSG_SET_VIEW: DOLL_VIEW_WHOLE frames the whole model from its size; DOLL_VIEWS is
// also "no zoom view".
const uint32_t DOLL_VIEW_WHOLE = 3;
const uint32_t DOLL_VIEW_STANDARD = 6;
const uint32_t DOLL_VIEWS = 14;

// Doll flags of DOLL_MSG_SET_FLAGS.
const uint32_t DOLL_FLAG_DEFAULT_LOOK = 0x1;  // no emblem or look value on the composite
const uint32_t DOLL_FLAG_HIDE_SLOT_4 = 0x2;
const uint32_t DOLL_FLAG_HIDE_SLOT_7 = 0x4;
const uint32_t DOLL_FLAG_HIDE_SLOT_8 = 0x8;

// --- Records ---

struct DollBackgroundColor {
    uint8_t color[4];  // red, green, blue, alpha as 0..255
    uint32_t atOnce;
};

// The colour record of ARGB colour `argb`.
DollBackgroundColor DollBackgroundFromArgb(uint32_t argb, uint32_t atOnce);

struct DollComposite {
    HHandle composite;  // a composite handle; the doll takes a reference of its own
};

struct DollEquip {
    uint32_t item;
    uint32_t slot;
    uint32_t dye;
};

struct DollInteraction {
    uint32_t rotatable;
    uint32_t cursor;    // non-zero: the doll's own rotation cursor
    uint32_t zoomView;  // DOLL_VIEWS for no zoom
};

// A guild emblem as the guild client keeps it.
struct DollEmblem {
    uint32_t words[7];
};

struct DollFlags {
    uint32_t mask;
    uint32_t value;
};

struct DollView {
    uint32_t view;
    uint32_t atOnce;
};

struct DollPiece {
    uint32_t id;  // composite piece id; ids from DOLL_PIECES on are ignored
    uint32_t highWord;
    uint32_t param;
};
const uint32_t DOLL_PIECES = 3803;

// The doll's frame procedure.
uint32_t GmDollProc(const FrameMsgHdr* hdr, void* data, void* result);
