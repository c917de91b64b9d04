// The wizard buttons of uiwizardbtn.h.
#include "ui/uiwizardbtn.h"

#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"

namespace {

const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_PREV = 27;
const uint32_t TEXT_NEXT = 28;

// Makes a captioned push button by answering the base query: UiCtlBtnProc becomes the base
// procedure and the encoded text its parameter. The style is or-ed in, so bits the caller set
// remain. The query, like other messages, still goes on to FrameDefProc.
uint32_t WizardButton(const FrameMsgHdr* hdr, void* data, void* result, uint32_t keyStyle, uint32_t text) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        auto* query = static_cast<FrameBaseQuery*>(data);
        *query->style |= keyStyle | UI_CTL_BTN_STYLE_ART;
        // The cast is there because baseParam does not take a pointer to const.
        query->baseParam = const_cast<wchar_t*>(TextEncode(text));
        query->baseProc = UiCtlBtnProc;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t UiCtlBtnCancelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return WizardButton(hdr, data, result, CTLBTN_STYLE_ESCAPE, TEXT_CANCEL);
}

uint32_t UiCtlBtnPrevProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return WizardButton(hdr, data, result, CTLBTN_STYLE_ESCAPE, TEXT_PREV);
}

uint32_t UiCtlBtnNextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return WizardButton(hdr, data, result, CTLBTN_STYLE_DEFAULT, TEXT_NEXT);
}
