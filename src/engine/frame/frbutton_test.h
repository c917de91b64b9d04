// For tests that press and release mouse buttons as the event layer delivers them: it takes the
// button's state first, as handlers read it, then the toolkit routes the event to the frames.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/event/event.h"
#include "engine/event/eventinput.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"

// Button `button` went down (`down`) or up at `point` of the root, leaving `buttons` held.
inline void FrameTestButton(uint32_t button, bool down, uint32_t buttons, Vec2 point) {
    const Vec2 root = FrameGetRootSize();
    const uint32_t id = down ? EVENT_BUTTON_DOWN : EVENT_BUTTON_UP;
    const EventMouse event = {button, 0, point.x / root.x, point.y / root.y, buttons, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, id, sizeof(event), nullptr, nullptr};
    EventInputOnDeliver(id, &event, sizeof(event));
    (down ? IFrameOnButtonDown : IFrameOnButtonUp)(&hdr, &event);
}
