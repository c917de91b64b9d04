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

// Clicked in the middle of `frame`, as the player does: on what the program laid out and drew
// before the click.
inline void GmTestClickFrame(uint32_t frame) {
    IFrameLayoutPass();
    IFrameContentPass(0);
    const MathRect& rect = IFrameGet(frame)->rect.window;
    GmTestClickAt(Vec2{(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
}

// The mouse moved to the middle of `frame` and its wheel turned a notch toward the player
// (`notches` times, each a notch).
inline void GmTestWheelOver(uint32_t frame, uint32_t notches) {
    IFrameLayoutPass();
    IFrameContentPass(0);
    const MathRect& rect = IFrameGet(frame)->rect.window;
    const Vec2 root = FrameGetRootSize();
    const Vec2 point = {(rect.x1 + rect.x2) / 2 / root.x, (rect.y1 + rect.y2) / 2 / root.y};
    const EventMouse move = {0, 0, point.x, point.y, 0, 0};
    const EventHdr moveHdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_MOVE, sizeof(move), nullptr, nullptr};
    IFrameOnMouseMove(&moveHdr, &move);
    for (uint32_t notch = 0; notch < notches; ++notch) {
        const EventMouse wheel = {uint32_t(-120), 0, point.x, point.y, 0, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_WHEEL, sizeof(wheel), nullptr, nullptr};
        IFrameOnWheel(&hdr, &wheel);
        IFrameLayoutPass();
    }
}
