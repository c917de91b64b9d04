// The server-wait dialog of uidlgnetcancel.h.
#include "ui/uidlgnetcancel.h"

#include "base/rtl/assertion.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/uictlskins.h"
#include "ui/uictldlg.h"

namespace {

// Hidden, one button (child 2) that does not close the box.
const uint32_t DLG_NET_CANCEL_STYLE = FRAME_STYLE_HIDDEN | DLG_MSG_STYLE_BTN_2 | DLG_MSG_STYLE_KEEP_OPEN;
const uint32_t DLG_NET_CANCEL_TEXT = 342;
const uint32_t DLG_NET_CANCEL_BUTTON = 24;
const uint32_t DLG_NET_CANCEL_TIMER = 0;
const float DLG_NET_CANCEL_SHOW_SECONDS = 3.0f;

}  // namespace

// Starts hidden on top of the message box class, fills in its texts and starts a timer. If the
// parent destroys the dialog before the timer fires, the player never sees it.
uint32_t DlgNetCancelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        FrameBaseQuery& query = *static_cast<FrameBaseQuery*>(data);
        *query.style |= DLG_NET_CANCEL_STYLE;
        // The message box base is what supplies the text and button that the create case fills in.
        query.baseProc = UiCtlMsgBoxProc;
        query.baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_CREATE:
        FrameSendMessage(hdr->frameId, DLGMSG_MSG_SET_BUTTON_2, const_cast<wchar_t*>(TextEncode(DLG_NET_CANCEL_BUTTON)),
                         nullptr);
        FrameSendMessage(hdr->frameId, DLGMSG_MSG_SET_TEXT, const_cast<wchar_t*>(TextEncode(DLG_NET_CANCEL_TEXT)),
                         nullptr);
        // The wait is counted from creation, not from any request the parent sends.
        FrameSetTimer(hdr->frameId, DLG_NET_CANCEL_TIMER, DLG_NET_CANCEL_SHOW_SECONDS);
        FramePushClass(hdr->frameId, UiCtlDlgProc, 0);
        return 0;
    case FRAME_MSG_TIMER:
        // Only one timer is set on this frame, so another code here means a programming error.
        ASSERT_MSG(static_cast<const FrameMsgTimer*>(data)->code == DLG_NET_CANCEL_TIMER,
                   "((FrameMsgTimer const *)msg)->code == 0");
        FrameShow(hdr->frameId, true);
        // Focus is requested only once the dialog is shown, not while it is still hidden.
        FrameSetFocus(hdr->frameId);
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}
