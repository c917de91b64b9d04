// The inventory slot's record and what its files share (invslot.cpp: the control and its pointer,
// invslotdrop.cpp: drops on it and the apply modes' requests).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtexture.h"

struct InvSlot {
    uint32_t frameId;
    uint32_t backgroundKind;
    Vec2 pressPoint;
    HGrTexture dragOverlayTexture;
    uint32_t equipMask;
    uint32_t item;
    uint32_t flags;
    uint32_t pointerState;
    bool highlighted;
    bool marked;
    // The item of the drag the slot last accepted, for the hover timer.
    uint32_t hoverItem;
};

// Gives the item image the display flags that follow from the slot's state.
void IInvSlotRefresh(InvSlot* slot);

// Frame message 40: the effect a drag over the slot would have; remembers it as the highlight.
int32_t IInvSlotDropQuery(InvSlot* slot, const FrameMsgDropTarget& drop);
// Frame message 38: carries out the drop by its code.
void IInvSlotDrop(InvSlot* slot, const FrameMsgDropTarget& drop);
// Frame message 55: the drag stayed over the slot.
void IInvSlotHoverTimer(InvSlot* slot);

// The item a drag's data names, 0 for none.
uint32_t IInvSlotDraggedItem(const void* data);
