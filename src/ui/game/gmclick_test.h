// For tests that click as the player does: through the mouse events the window gives, so that the
// frame under the mouse is the one that gets the click.
#pragma once

#include "base/rtl/math.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"

struct GmTestMouseStep {
    uint32_t id;
    EventHandler handler;
    uint32_t buttons;  // held after the step
};

// The mouse through `steps` at `point` of the root.
template <size_t N>
void GmTestMouseAt(Vec2 point, const GmTestMouseStep (&steps)[N]) {
    const Vec2 root = FrameGetRootSize();
    for (const GmTestMouseStep& step : steps) {
        const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, step.buttons, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, step.id, sizeof(event), nullptr, nullptr};
        step.handler(&hdr, &event);
    }
}

// The mouse moved to `point` of the root and clicked the primary button there.
inline void GmTestClickAt(Vec2 point) {
    GmTestMouseAt(point, {{EVENT_MOUSE_MOVE, IFrameOnMouseMove, 0},
                          {EVENT_BUTTON_DOWN, IFrameOnButtonDown, 1},
                          {EVENT_BUTTON_UP, IFrameOnButtonUp, 0}});
}

// The mouse moved to `point` of the root and its primary button pressed there, as a drag begins.
inline void GmTestPressAt(Vec2 point) {
    GmTestMouseAt(point, {{EVENT_MOUSE_MOVE, IFrameOnMouseMove, 0}, {EVENT_BUTTON_DOWN, IFrameOnButtonDown, 1}});
}

// The mouse, its primary button held, moved to `point` of the root and let go there, as a drag ends.
inline void GmTestReleaseAt(Vec2 point) {
    GmTestMouseAt(point, {{EVENT_MOUSE_MOVE, IFrameOnMouseMove, 1}, {EVENT_BUTTON_UP, IFrameOnButtonUp, 0}});
}
