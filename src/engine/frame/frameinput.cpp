// The input-state operations of frame.h, answered by the event layer and the OS layer.
#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"

bool FrameIsButtonDown(uint32_t button) {
    ASSERT(button < BUTTONS);
    return EventIsButtonDown(button);
}

bool FrameIsKeyDown(uint32_t key) {
    ASSERT(key < KEYS);
    return EventIsKeyDown(key);
}

bool FrameIsOsKeyDown(uint32_t key) {
    ASSERT(key < KEYS);
    return OsInputIsKeyDownAsync(key);
}

void FrameBeginMouseLook(uint32_t button) {
    EventBeginMouseLook(button);
}
