// The yes-or-no question of uiconfirm.h.
#include "ui/uiconfirm.h"

#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t CONFIRM_TEXT_YES = 25;
const uint32_t CONFIRM_TEXT_NO = 26;

}  // namespace

uint32_t UiConfirmCreate(uint32_t parent, uint32_t code, uint32_t style, const wchar_t* codedText) {
    DlgMsgCreate create = {codedText};
    uint32_t box = FrameCreate(parent, style, code, UiCtlMsgBoxProc, &create, nullptr);
    // The box is made as a message box holding the question, and the dialog class is then pushed
    // onto the same frame.
    FramePushClass(box, UiCtlDlgProc, 0);
    // The labels must stay with their numbers: the parent sees only button 6 or 4, so swapped
    // labels would turn a "no" into a "yes".
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(CONFIRM_TEXT_YES)), nullptr);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(CONFIRM_TEXT_NO)), nullptr);
    return box;
}
