// For tests that click as the player does: through the mouse events the window gives, so that the
// frame under the mouse is the one that gets the click.
#pragma once

#include "base/rtl/math.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"

// The mouse moved to `point` of the root and clicked the primary button there.
inline void GmTestClickAt(Vec2 point) {
    const Vec2 root = FrameGetRootSize();
    const struct {
        uint32_t id;
        EventHandler handler;
        uint32_t buttons;
    } steps[] = {{EVENT_MOUSE_MOVE, IFrameOnMouseMove, 0},
                 {EVENT_BUTTON_DOWN, IFrameOnButtonDown, 1},
                 {EVENT_BUTTON_UP, IFrameOnButtonUp, 0}};
    for (const auto& step : steps) {
        const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, step.buttons, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, step.id, sizeof(event), nullptr, nullptr};
        step.handler(&hdr, &event);
    }
}
