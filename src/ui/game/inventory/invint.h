// What the inventory windows' files share among themselves.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grtexture.h"

// Sends a control message whose value travels as the data pointer.
inline void IInvSendValue(uint32_t frameId, uint32_t msgId, uint32_t value) {
    FrameSendMessage(frameId, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// The slot backgrounds: INV_SLOT_BACKGROUND_IMAGES images of 52 x 64 on a sheet whose archive
// name IInvSlotBackgroundArt writes to `art` (FILE_ID_NAME_CHARS), chosen by the look of the
// character model.
const uint32_t INV_SLOT_BACKGROUND_IMAGES = 20;
void IInvSlotBackgroundArt(wchar_t* art);

// Gives the source of a drag the cursor of the art file `art` with, blended over it in this order,
// `picture` (an apply mode's 32 x 32 cursor picture, or null) at half its size beside the arrow and
// the refusal image when `refused`: the toolkit shows one cursor image, so the three make one.
void IInvSetDragCursor(uint32_t frameId, uint32_t art, HGrTexture picture, bool refused);

// Gives a slot frame the cursor that offers to pick `item` up; without an item, the frame's own
// cursor goes.
void IInvSetItemCursor(uint32_t frameId, uint32_t item);

// The border art a bag panel and the material storage panel draw around themselves after their
// content, with the pass's layer 5 (`draw`: the FRAME_MSG_DRAWN data); panels that continue the
// rows of the bags before them (INV_BAG_CONTINUOUS) have none.
void IInvDrawPanelBorder(uint32_t frameId, uint32_t style, const void* draw);
