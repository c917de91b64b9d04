// The panel border of uictlpanelborder.h.
#include "ui/uictlpanelborder.h"

#include "ui/uictlborder.h"

uint32_t UiCtlPanelBorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The flag goes into a copy, so the caller's header keeps its own class flags.
    FrameMsgHdr panel = *hdr;
    panel.classFlags |= UI_CTL_BORDER_PANEL;
    return UiCtlBorderProc(&panel, data, result);
}
