// The message and error dialogs of uierror.h: product message boxes in the product dialog frame.
#include "base/rtl/str.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/account/actlogin.h"
#include "ui/uiapi.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uierror.h"
#include "ui/uiint.h"

namespace {

// A pop-up: input reaches it even while the frame that reports the error is disabled.
const uint32_t UI_DIALOG_STYLE = FRAME_STYLE_POPUP | FRAME_STYLE_FILL_PARENT;
// The message box and the password dialog both take this child code, and a notification is acted
// on only when it comes from there.
const uint32_t UI_CHILD_BOX = 0;

// The error text framed with its code: {10 = text, 8 = the code as "%03u"}.
const uint32_t UI_TEXT_ERROR_WITH_CODE = 1240;
// Login error 227 must stay above the screens that follow a failed login.
const uint32_t UI_ERROR_CODE_ON_TOP = 227;
// Errors that ask before they go on, respectively for the password again.
const uint32_t UI_ERROR_CODE_CONFIRM = 104;
const uint32_t UI_ERROR_CODE_REAUTH = 14;
const uint32_t UI_REAUTH_STYLE = FRAME_STYLE_FILL_PARENT;
const uint32_t UI_REAUTH_INNER_STYLE = FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
// The password dialog's answers.
const uint32_t UI_AUTH_NOTIFY_SIGNED_IN = 6;
// These run the other way round from the confirmation's codes: 6 is success here but Cancel there,
// so they must be translated and not passed on.
const uint32_t UI_AUTH_NOTIFY_CANCELLED = 7;

// Box styles: OK alone (plain and wide), OK and Cancel.
const uint32_t UI_BOX_OK = 0x188000;
const uint32_t UI_BOX_OK_WIDE = 0x108000;
const uint32_t UI_BOX_CONFIRM = 0x49000;

// The web pages a message's links 1 to 9 open.
const uint32_t UI_LINK_URL_IDS[] = {17, 8, 37, 13, 14, 16, 18, 11, 12};

// The parent is told first, while the dialog still exists. Its handler may destroy the dialog, or
// itself with the dialog under it, so the frame is checked again before it is destroyed here.
void CloseAndTell(uint32_t frameId, uint32_t notify) {
    FrameNotify(frameId, notify, 0, nullptr);
    if (FrameIsValid(frameId) && !FrameIsDestroying(frameId))
        FrameDestroy(frameId);
}

// `style` is the dialog's own style, which carries the wide and top bits from UiMsgDialogCreate; a
// confirmation ignores both. Button 5 is OK and button 2 Cancel, the pair DialogProc listens for.
void CreateBox(uint32_t frameId, uint32_t style, const wchar_t* text, bool confirm) {
    uint32_t boxStyle = confirm ? UI_BOX_CONFIRM : (style & UI_MSG_DIALOG_WIDE ? UI_BOX_OK_WIDE : UI_BOX_OK);
    if (!confirm && (style & UI_MSG_DIALOG_TOP))
        boxStyle |= DLG_MSG_STYLE_WIDE;
    DlgMsgCreate create = {text};
    uint32_t box = FrameCreate(frameId, boxStyle, UI_CHILD_BOX, UiCtlMsgBoxProc, &create, nullptr);
    FramePushClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_5, const_cast<wchar_t*>(TextEncode(UI_TEXT_OK)), nullptr);
    if (confirm)
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_2, const_cast<wchar_t*>(TextEncode(UI_TEXT_CANCEL)), nullptr);
}

// Serves both kinds of dialog, with `confirm` set by the wrapper procedure. Messages it does not
// handle, and notifications from another child, go on to FrameDefProc.
uint32_t DialogProc(const FrameMsgHdr* hdr, void* data, void* result, bool confirm) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // `data` is the address of the parameter given to FrameCreate, so one dereference yields
        // the coded text.
        CreateBox(frameId, hdr->style, *static_cast<const wchar_t* const*>(data), confirm);
        return 0;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode != UI_CHILD_BOX)
            break;
        // Only a button closes the dialog. A link in a plain message opens its page and leaves the
        // dialog up: value 3 takes index 2, page id 37, while 0 or 10 falls outside the table and
        // does nothing.
        if (notify.notifyId == DLGMSG_NOTIFY_BUTTON_5)
            CloseAndTell(frameId, confirm ? UI_CONFIRM_DIALOG_NOTIFY_OK : UI_MSG_DIALOG_NOTIFY_CLOSED);
        else if (confirm && notify.notifyId == DLGMSG_NOTIFY_BUTTON_2)
            CloseAndTell(frameId, UI_CONFIRM_DIALOG_NOTIFY_CANCEL);
        else if (!confirm && notify.notifyId == DLGMSG_NOTIFY_TEXT && notify.value >= 1 &&
                 notify.value <= sizeof(UI_LINK_URL_IDS) / sizeof(UI_LINK_URL_IDS[0]))
            UiOpenUrlId(UI_LINK_URL_IDS[notify.value - 1]);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiMsgDialogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return DialogProc(hdr, data, result, false);
}

uint32_t UiConfirmDialogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return DialogProc(hdr, data, result, true);
}

// Wraps the password dialog so that its outcome reaches the parent in a confirmation's terms;
// other notifications from it are dropped and the dialog stays open.
uint32_t UiReauthDialogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        uint32_t inner = FrameCreate(frameId, UI_REAUTH_INNER_STYLE, UI_CHILD_BOX, ActDlgAuthProc, nullptr, nullptr);
        FramePushClass(inner, UiCtlDlgProc, 0);
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode != UI_CHILD_BOX)
            break;
        // The parent hears the inner dialog's answer as a confirmation's: signed in is OK.
        if (notify.notifyId == UI_AUTH_NOTIFY_SIGNED_IN)
            CloseAndTell(frameId, UI_CONFIRM_DIALOG_NOTIFY_OK);
        else if (notify.notifyId == UI_AUTH_NOTIFY_CANCELLED)
            CloseAndTell(frameId, UI_CONFIRM_DIALOG_NOTIFY_CANCEL);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// The code is padded to at least three digits, so 7 shows as 007 and 1751001 in full. Sixteen
// characters hold the longest 32-bit number, ten digits, and its terminator.
const wchar_t* WithCode(const wchar_t* text, uint32_t code) {
    wchar_t digits[16];
    StrPrintf(digits, sizeof(digits) / sizeof(digits[0]), L"%03u", code);
    return TextEncodeArgs(UI_TEXT_ERROR_WITH_CODE, TEXT_PARAM_SEG1, text, TEXT_PARAM_STR2, digits, TEXT_PARAM_END);
}

}  // namespace

uint32_t UiMsgDialogCreate(uint32_t parent, uint32_t childCode, const wchar_t* codedText, bool wide, bool top) {
    uint32_t style = UI_DIALOG_STYLE | (wide ? UI_MSG_DIALOG_WIDE : 0) | (top ? UI_MSG_DIALOG_TOP : 0);
    return FrameCreate(parent, style, childCode, UiMsgDialogProc, const_cast<wchar_t*>(codedText), nullptr);
}

// The code UiErrorGetText hands back picks the dialog, not the one in the record, so a portal
// error is shown under its extended code.
uint32_t UiErrorDialogCreate(uint32_t parent, uint32_t childCode, uint32_t context, const void* record,
                             uint32_t bytes) {
    uint32_t code;
    const wchar_t* text = UiErrorGetText(context, record, bytes, &code);
    return UiErrorDialogFromText(parent, childCode, text, code);
}

// Codes 14 and 104 leave before WithCode, so a confirmation made here shows its text without a
// code. The rest become message dialogs that are never wide, and only 227 goes on top.
uint32_t UiErrorDialogFromText(uint32_t parent, uint32_t childCode, const wchar_t* codedText, uint32_t code) {
    if (code == UI_ERROR_CODE_REAUTH)
        return UiReauthDialogCreate(parent, childCode);
    if (code == UI_ERROR_CODE_CONFIRM)
        return FrameCreate(parent, UI_DIALOG_STYLE, childCode, UiConfirmDialogProc, const_cast<wchar_t*>(codedText),
                           nullptr);
    return UiMsgDialogCreate(parent, childCode, WithCode(codedText, code), false, code == UI_ERROR_CODE_ON_TOP);
}

uint32_t UiErrorDialogCreateForCode(uint32_t parent, uint32_t childCode, uint32_t code) {
    return UiErrorDialogFromText(parent, childCode, UiErrorGetGenericText(code), code);
}

// Does not go through UiErrorDialogFromText: the code is added to the text before the kind is
// chosen, so 104 shows it too, and 14 gets a message dialog instead of the password one.
uint32_t UiErrorDialogCreateForType(uint32_t parent, uint32_t childCode, uint32_t code, const wchar_t* param) {
    const wchar_t* text = WithCode(UiErrorGetParamText(code, param), code);
    FrameProc proc = code == UI_ERROR_CODE_CONFIRM ? UiConfirmDialogProc : UiMsgDialogProc;
    // Without the pop-up style this dialog needs a parent that stays enabled to receive input.
    return FrameCreate(parent, FRAME_STYLE_FILL_PARENT, childCode, proc, const_cast<wchar_t*>(text), nullptr);
}

uint32_t UiReauthDialogCreate(uint32_t parent, uint32_t childCode) {
    return FrameCreate(parent, UI_REAUTH_STYLE, childCode, UiReauthDialogProc, nullptr, nullptr);
}
