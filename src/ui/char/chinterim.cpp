// The interim frames of chinterim.h.
#include "ui/char/chinterim.h"

#include "base/rtl/log.h"

namespace {

uint32_t Empty(const char* name, const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "%s (interim)", name);
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t UiCharRenameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return Empty("UiCharRenameProc", hdr, data, result);
}

uint32_t UiCharRenameServiceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return Empty("UiCharRenameServiceProc", hdr, data, result);
}
