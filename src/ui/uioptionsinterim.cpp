// The interim options dialog of uioptionsinterim.h.
#include "ui/uioptionsinterim.h"

#include "base/rtl/log.h"

uint32_t DlgOptionsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "DlgOptionsProc (interim)");
    return FrameDefProc(hdr, data, result);
}
