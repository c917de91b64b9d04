// The message boxes of uigamebox.h.
#include "ui/uigamebox.h"

#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

// Both carry the icon and the style bit of the product's notices; the notice has button 5, the
// question buttons 4 and 6.
const uint32_t NOTICE_STYLE = 0x200000 | DLG_MSG_STYLE_ICON_3 | DLG_MSG_STYLE_BTN_5;
const uint32_t QUESTION_STYLE = 0x200000 | DLG_MSG_STYLE_ICON_3 | DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4;

struct BoxCaption {
    uint32_t msgId;
    TextId text;
};

const BoxCaption NOTICE_CAPTIONS[] = {{DLGMSG_MSG_SET_BUTTON_5, 23}};
const BoxCaption QUESTION_CAPTIONS[] = {{DLGMSG_MSG_SET_BUTTON_4, 26}, {DLGMSG_MSG_SET_BUTTON_6, 25}};

template <size_t N>
uint32_t BoxProc(const FrameMsgHdr* hdr, void* data, void* result, uint32_t style, const BoxCaption (&captions)[N]) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        FrameBaseQuery& query = *static_cast<FrameBaseQuery*>(data);
        *query.style |= style;
        query.baseProc = UiCtlMsgBoxProc;
        // The message box reads a record from its create parameter; the text comes by message.
        query.baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_CREATE:
        for (const BoxCaption& caption : captions)
            FrameSendMessage(hdr->frameId, caption.msgId, const_cast<wchar_t*>(TextEncode(caption.text)), nullptr);
        FrameSendMessage(hdr->frameId, DLGMSG_MSG_SET_TEXT, *static_cast<wchar_t* const*>(data), nullptr);
        FramePushClass(hdr->frameId, UiCtlDlgProc, 0);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t UiGameNoticeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return BoxProc(hdr, data, result, NOTICE_STYLE, NOTICE_CAPTIONS);
}

uint32_t UiGameQuestionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return BoxProc(hdr, data, result, QUESTION_STYLE, QUESTION_CAPTIONS);
}
