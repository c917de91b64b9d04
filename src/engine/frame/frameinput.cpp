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

// Asks the OS layer directly, where FrameIsKeyDown answers from the event layer.
bool FrameIsOsKeyDown(uint32_t key) {
    ASSERT(key < KEYS);
    return OsInputIsKeyDownAsync(key);
}

namespace {

// Null while nobody observes.
void (*s_mouseLookObserver)(uint32_t button);

}  // namespace

void FrameBeginMouseLook(uint32_t button) {
    // The observer is told first, before the event layer starts the mouse look.
    if (s_mouseLookObserver)
        s_mouseLookObserver(button);
    EventBeginMouseLook(button);
}

// Holds a single observer: a new one replaces the last, and null removes it.
void FrameTestObserveMouseLook(void (*observer)(uint32_t button)) {
    s_mouseLookObserver = observer;
}
