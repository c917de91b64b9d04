// Inside the stylist (gmstylist.h): the fade-in its dolls share.
#pragma once

#include <cstdint>

#include "engine/frame/frtimer.h"

// A doll's fade from transparent to opaque over one second, stepped by a frame timer of code 0.
class GmStylistFade {
public:
    static const uint32_t TIMER = 0;

    // Starts again from transparent; a running step is dropped first.
    void Restart(uint32_t frameId);
    // A step of the frame's timer: the elapsed time grows by the timer's; answers the opacity to
    // show, the next step set while the second is not over.
    float Step(uint32_t frameId, const FrameMsgTimer& timer);

private:
    float m_elapsed = 0;
};
