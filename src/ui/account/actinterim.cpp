// The interim frames of actinterim.h.
#include "ui/account/actinterim.h"

#include "base/rtl/log.h"

uint32_t ActDlgAuthProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "ActDlgAuthProc (interim)");
    return FrameDefProc(hdr, data, result);
}

uint32_t ActFrLoginProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "ActFrLoginProc (interim)");
    return FrameDefProc(hdr, data, result);
}

void ActFrLoginSubmitPassword(uint32_t loginFrame, const wchar_t*) {
    LogMsg(0, "ActFrLoginSubmitPassword (interim) %u", loginFrame);
}
