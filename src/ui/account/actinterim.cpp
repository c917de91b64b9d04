// The interim frames of actinterim.h.
#include "ui/account/actinterim.h"

#include "base/rtl/log.h"

// Logs its creation and leaves every message, creation included, to the default handling, so the
// frame adds no controls and sends no 6 or 7 of its own.
uint32_t ActDlgAuthProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "ActDlgAuthProc (interim)");
    return FrameDefProc(hdr, data, result);
}

namespace {

// Shared body of the procedures below. A frame procedure's signature has no room for a name, so
// each has a thin wrapper that supplies its own for the log.
uint32_t EmptyDialog(const char* name, const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "%s (interim)", name);
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t ActDlgValidationErrorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return EmptyDialog("ActDlgValidationErrorProc", hdr, data, result);
}

uint32_t ActDlgChooseAcctProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return EmptyDialog("ActDlgChooseAcctProc", hdr, data, result);
}

uint32_t ActMotdProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return EmptyDialog("ActMotdProc", hdr, data, result);
}
