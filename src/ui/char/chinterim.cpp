// The interim frames of chinterim.h.
#include "ui/char/chinterim.h"

#include "base/rtl/log.h"

uint32_t UiCharSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "UiCharSelectProc (interim)");
    return FrameDefProc(hdr, data, result);
}
