// The interim screens of uigamescreens.h.
#include "ui/uigamescreens.h"

uint32_t UiInterimScreenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
