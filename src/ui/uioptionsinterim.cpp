// The interim options page of uioptionsinterim.h.
#include "ui/uioptionsinterim.h"

uint32_t DlgCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
