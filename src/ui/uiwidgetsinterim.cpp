// The interim widgets of uiwidgetsinterim.h.
#include "ui/uiwidgetsinterim.h"

uint32_t UiInterimWidgetProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
