// The frame procedure of the unlock pages' controls: a control's own messages (70 and up, and the
// global messages it subscribes to) go to its OnOwnMessage first, the rest to the base dispatch.
#pragma once

#include "ui/uictlbase.h"

// T is a UiCtlBase with bool OnOwnMessage(uint32_t msgId, void* data, void* result), which answers
// whether it handled the message.
template <class T>
uint32_t VnUnlockCtlProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_CREATE && hdr->param && *hdr->param &&
        UiCtlInstanceFromParam<T>(hdr)->OnOwnMessage(hdr->msgId, data, result))
        return 0;
    return UiCtlInstance<T>(hdr, data, result);
}
