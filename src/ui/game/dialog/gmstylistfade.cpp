// The stylist dolls' fade of gmstylistint.h.
#include "ui/game/dialog/gmstylistint.h"

namespace gmstylistfade {

// Sums the timer's increments since Restart into an opacity from 0 to 1, with Step setting the
// timer again until the duration is reached.
const float STEP_SECONDS = 0.01666f;
const float DURATION = 1.0f;
const float START = 0;
const float END = 1;

}  // namespace gmstylistfade

void GmStylistFade::Restart(uint32_t frameId) {
    FrameKillTimer(frameId, TIMER);
    m_elapsed = 0;
    FrameSetTimer(frameId, TIMER, gmstylistfade::STEP_SECONDS);
}

float GmStylistFade::Step(uint32_t frameId, const FrameMsgTimer& timer) {
    using namespace gmstylistfade;
    m_elapsed += timer.accumulated;
    // A late step, say 1.01 seconds, is held at exactly 1.
    if (m_elapsed >= DURATION)
        m_elapsed = DURATION;
    else
        FrameSetTimer(frameId, TIMER, STEP_SECONDS);
    return START + (END - START) * m_elapsed / DURATION;
}
