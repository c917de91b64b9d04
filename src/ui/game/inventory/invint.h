// What the inventory windows' files share among themselves.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Sends a control message whose value travels as the data pointer.
inline void IInvSendValue(uint32_t frameId, uint32_t msgId, uint32_t value) {
    FrameSendMessage(frameId, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// Gives a slot frame the cursor that offers to pick `item` up; without an item, the frame's own
// cursor goes.
void IInvSetItemCursor(uint32_t frameId, uint32_t item);

