// The keyboard focus of frame.h (interim: the focus state bit only, until key routing is built).
#include "base/rtl/assertion.h"
#include "engine/frame/frameint.h"

namespace {

uint32_t s_focusId;

}  // namespace

void FrameSetFocus(uint32_t frameId) {
    if (frameId == s_focusId && (!frameId || FrameIsValid(frameId)))
        return;
    if (s_focusId && FrameIsValid(s_focusId))
        IFrameModifyState(IFrameGet(s_focusId), 0, FRAME_STATE_FOCUS, 0);
    s_focusId = 0;
    if (!frameId || !FrameIsValid(frameId))
        return;
    s_focusId = frameId;
    IFrameModifyState(IFrameGet(frameId), FRAME_STATE_FOCUS, 0, 0);
}
