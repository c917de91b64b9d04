// What the inventory windows' files share among themselves.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Sends a control message whose value travels as the data pointer.
inline void IInvSendValue(uint32_t frameId, uint32_t msgId, uint32_t value) {
    FrameSendMessage(frameId, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// The slot backgrounds: INV_SLOT_BACKGROUND_IMAGES images of 52 x 64 on a sheet whose archive
// name IInvSlotBackgroundArt writes to `art` (FILE_ID_NAME_CHARS), chosen by the look of the
// character model.
const uint32_t INV_SLOT_BACKGROUND_IMAGES = 20;
void IInvSlotBackgroundArt(wchar_t* art);

// Gives a slot frame the cursor that offers to pick `item` up; without an item, the frame's own
// cursor goes.
void IInvSetItemCursor(uint32_t frameId, uint32_t item);

