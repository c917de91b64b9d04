// The skill slot's state and the operations its two files share: the picture and texts
// (gmskslot.cpp) and clicks, drags and drops (gmskslotdrop.cpp).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmskbar.h"

// The skill image is the slot's child 2; its darkener child 0.
const uint32_t GM_SK_SLOT_CHILD_DARKENER = 0;
const uint32_t GM_SK_SLOT_CHILD_IMAGE = 2;

struct GmSkSlot {
    uint32_t frameId = 0;
    uint32_t agent = 0;
    uint32_t hotKey = 0;
    uint32_t darkened = 0;
    uint32_t skillId = 0;
    uint32_t skillCopy = 0;
    uint32_t modeEdge = MODE_EDGES;
    uint32_t modeType = MODE_TYPES;
};

// Brings the cached skill in step with the character client's bar before it is used: the server
// may drop a bar (a hero leaving) without telling the bar's windows. True when it changed.
bool IGmSkSlotCheck(GmSkSlot* slot);
// Sends the whole picture to the image again.
void IGmSkSlotRefresh(const GmSkSlot* slot);
// Sends `msgId` with `data` to the slot's image.
void IGmSkSlotImage(const GmSkSlot* slot, uint32_t msgId, const void* data);

// Mouse and drag messages of a slot: true when handled.
bool IGmSkSlotOnInput(GmSkSlot* slot, const FrameMsgHdr* hdr, void* data, void* result);
