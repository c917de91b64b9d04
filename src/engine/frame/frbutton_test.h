// For tests that press and release mouse buttons as the event layer delivers them: it takes the
// button's state first, as handlers read it, then the toolkit routes the event to the frames.
#pragma once

#include <cstdint>
#include <vector>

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

// One press pattern of mouse-look: button `first` pressed, then, while it is held, `second`
// pressed and released (`FRAME_TEST_NO_SECOND`: none), then `first` released; `looking` are the
// buttons that begin mouse-look. The middle (1) or the right (2) button begins it unless the other
// holds it already; the left (0) never does.
const uint32_t FRAME_TEST_NO_SECOND = ~0u;
struct FrameTestLookCase {
    uint32_t first, second;
    std::vector<uint32_t> looking;
};
inline const FrameTestLookCase FRAME_TEST_LOOK_CASES[] = {
    {1, FRAME_TEST_NO_SECOND, {1}}, {2, FRAME_TEST_NO_SECOND, {2}}, {1, 2, {1}}, {2, 1, {2}},
    {0, FRAME_TEST_NO_SECOND, {}},
};

inline std::vector<uint32_t> g_frameTestLookButtons;

// Plays `c` at `point` and answers the buttons that began mouse-look; `whileFirstHeld` runs
// right after the first press.
template <class WhileHeld>
std::vector<uint32_t> FrameTestPlayLookCase(const FrameTestLookCase& c, Vec2 point, WhileHeld whileFirstHeld) {
    g_frameTestLookButtons.clear();
    FrameTestObserveMouseLook([](uint32_t button) { g_frameTestLookButtons.push_back(button); });
    uint32_t held = 1u << c.first;
    FrameTestButton(c.first, true, held, point);
    whileFirstHeld();
    if (c.second != FRAME_TEST_NO_SECOND) {
        held |= 1u << c.second;
        FrameTestButton(c.second, true, held, point);
        FrameTestButton(c.second, false, held &= ~(1u << c.second), point);
    }
    FrameTestButton(c.first, false, 0, point);
    FrameTestObserveMouseLook(nullptr);
    return g_frameTestLookButtons;
}
