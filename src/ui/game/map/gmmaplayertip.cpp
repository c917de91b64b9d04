// The tooltips of the map window's layers (gmmapwindowint.h): beside the mouse, 32 pixels to the
// right and below.
#include <cwchar>

#include "engine/frame/frtimer.h"
#include "ui/game/map/gmmapwindowint.h"
#include "ui/uictltip.h"

namespace {

const float TIP_OFFSET = 32;

}  // namespace

void GmMapLayerShowTooltip(const GmMapViewport* viewport, const wchar_t* text, const FrameMsgMouse& mouse) {
    const uint32_t bytes = uint32_t((std::wcslen(text) + 1) * sizeof(wchar_t));
    FrameSetTooltip(viewport->frameId, 0, UiTipProc, text, bytes);
    // From the frame's upper left corner, y up.
    const Vec2 offset = {(mouse.x + 1) * 0.5f * viewport->width + TIP_OFFSET,
                         (mouse.y - 1) * 0.5f * viewport->height - TIP_OFFSET};
    FrameUpdateTooltip(viewport->frameId, FRAME_TIP_LEFT | FRAME_TIP_UPPER, FRAME_TIP_LEFT | FRAME_TIP_UPPER, offset);
}
