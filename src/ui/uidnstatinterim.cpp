// The interim download indicator of uidnstatinterim.h.
#include "ui/uidnstatinterim.h"

#include "base/rtl/log.h"

// Stores nothing: the log line is the call's only effect.
void UiDnStatSetEnabled(bool enabled) {
    LogMsg(0, "UiDnStatSetEnabled (interim) %d", int(enabled));
}

// Every message gets the default handling.
uint32_t UiDnStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
