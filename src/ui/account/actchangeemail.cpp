// The change-e-mail dialog of actlogin.h.
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace {

// Child codes within the dialog, which also tell notifications apart. The wait box and the message
// box exist only while a request runs or a message is shown; the other children are made with the
// dialog.
enum ChangeChild : uint32_t {
    CHANGE_CHILD_TITLE = 0,
    CHANGE_CHILD_EDIT_EMAIL_1 = 1,
    CHANGE_CHILD_EDIT_EMAIL_2 = 2,
    CHANGE_CHILD_EDIT_PASS = 3,
    CHANGE_CHILD_TXT_EMAIL_1 = 4,
    CHANGE_CHILD_TXT_EMAIL_2 = 5,
    CHANGE_CHILD_TXT_PASS = 6,
    CHANGE_CHILD_SUBMIT = 7,
    CHANGE_CHILD_CANCEL = 8,
    CHANGE_CHILD_WAIT = 9,
    CHANGE_CHILD_MESSAGE = 10,
};

const uint32_t CHANGE_TEXT_TITLE = 310;
const uint32_t TEXT_EMAIL_1 = 312;
const uint32_t TEXT_EMAIL_2 = 313;
const uint32_t TEXT_PASS = 172;
const uint32_t TEXT_SUBMIT = 33;
// These three text ids are also the refusals that ActChangeEmailCheck returns, so a refusal can be
// shown without a table.
const uint32_t TEXT_MALFORMED = 1276;
const uint32_t TEXT_SAME = 317;
const uint32_t TEXT_MISMATCH = 316;
const uint32_t LABEL_COLOR = 0xFFFFEAB8;
const uint32_t TITLE_STYLE = 0x40000;
const uint32_t SUBMIT_STYLE = 0x224002;
// Limits the address fields and sizes the buffers that ChangeSubmit reads them into; the two must
// stay equal.
const uint32_t EMAIL_LIMIT = GC_ACCOUNT_NAME_CHARS + 1;
const uint32_t CANCEL_CODE = 2;
// Arrives from two children with different effects: from the wait box it cancels the request, from
// the message box it submits again.
const uint32_t CHANGE_NOTIFY_CANCEL = 7;
const uint32_t NOTIFY_CHANGED = 6;

// The function that sends the request. Tests replace it through ActCtlChangeEmailTestSetRequest,
// which never leaves it null.
void (*s_change)(const wchar_t*, const wchar_t*) = GcChangeAccountName;

void ChangeLabel(uint32_t dialog, uint32_t code, uint32_t text, const wchar_t* name) {
    uint32_t label = FrameCreate(dialog, 0, code, CtlTextProc, nullptr, name);
    CtlTextSetCodedText(label, TextEncode(text));
    CtlTextSetColor(label, LABEL_COLOR);
}

// Only looks at whether the fields have text; whether the addresses are valid and match is checked
// on submitting.
void ChangeUpdateSubmit(uint32_t dialog) {
    bool filled = CtlEditGetTextLength(FrameGetChild(dialog, CHANGE_CHILD_EDIT_EMAIL_1)) &&
                  CtlEditGetTextLength(FrameGetChild(dialog, CHANGE_CHILD_EDIT_EMAIL_2)) &&
                  CtlEditGetTextLength(FrameGetChild(dialog, CHANGE_CHILD_EDIT_PASS));
    FrameEnable(FrameGetChild(dialog, CHANGE_CHILD_SUBMIT), filled);
}

void ChangeCreate(uint32_t dialog) {
    wchar_t account[GC_ACCOUNT_NAME_CHARS];
    GcGetAccountName(account, GC_ACCOUNT_NAME_CHARS);
    uint32_t title = FrameCreate(dialog, TITLE_STYLE, CHANGE_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle");
    CtlTextSetCodedText(title, TextEncodeArgs(CHANGE_TEXT_TITLE, TEXT_PARAM_STR1, account, TEXT_PARAM_END));
    ChangeLabel(dialog, CHANGE_CHILD_TXT_EMAIL_1, TEXT_EMAIL_1, L"TxtEmail1");
    IActCreateEdit(dialog, CHANGE_CHILD_EDIT_EMAIL_1, 0, EMAIL_LIMIT, L"EditEmail1");
    ChangeLabel(dialog, CHANGE_CHILD_TXT_EMAIL_2, TEXT_EMAIL_2, L"TxtEmail2");
    IActCreateEdit(dialog, CHANGE_CHILD_EDIT_EMAIL_2, 0, EMAIL_LIMIT, L"EditEmail2");
    ChangeLabel(dialog, CHANGE_CHILD_TXT_PASS, TEXT_PASS, L"TxtPass");
    IActCreateEdit(dialog, CHANGE_CHILD_EDIT_PASS, CTL_EDIT_STYLE_PASSWORD, ACT_PASSWORD_CHARS, L"EditPass");
    uint32_t submit = FrameCreate(dialog, SUBMIT_STYLE, CHANGE_CHILD_SUBMIT, UiCtlBtnProc, nullptr, L"BtnSubmit");
    CtlBtnSetCodedText(submit, TextEncode(TEXT_SUBMIT));
    uint32_t cancel = FrameCreate(dialog, ACT_CANCEL_STYLE, CHANGE_CHILD_CANCEL, UiCtlBtnProc, nullptr, L"BtnCancel");
    CtlBtnSetCodedText(cancel, TextEncode(ACT_TEXT_CANCEL));
    // The form is loaded once all the children it places exist. The button's state comes last, as
    // it reads the fields; they start empty, so the button starts disabled.
    FrameLoadForm(dialog, UI_FORM_ACT_CTL_CHANGE_EMAIL);
    ChangeUpdateSubmit(dialog);
}

// Checks the addresses, then locks the dialog and sends the request; the outcome arrives later in
// ChangeOnReply. Also runs for a retry from the message box, when the dialog is still disabled and
// the fields still hold the last entries.
void ChangeSubmit(uint32_t dialog) {
    wchar_t address[EMAIL_LIMIT], confirm[EMAIL_LIMIT], current[GC_ACCOUNT_NAME_CHARS], marked[EMAIL_LIMIT];
    CtlEditGetText(FrameGetChild(dialog, CHANGE_CHILD_EDIT_EMAIL_1), address, EMAIL_LIMIT);
    CtlEditGetText(FrameGetChild(dialog, CHANGE_CHILD_EDIT_EMAIL_2), confirm, EMAIL_LIMIT);
    GcGetAccountName(current, GC_ACCOUNT_NAME_CHARS);
    if (uint32_t refusal = ActChangeEmailCheck(address, confirm, current, marked)) {
        // Only the malformed text takes the marked address as its parameter; the other refusals
        // are plain texts.
        const wchar_t* text = refusal == TEXT_MALFORMED
                                  ? TextEncodeArgs(TEXT_MALFORMED, TEXT_PARAM_STR1, marked, TEXT_PARAM_END)
                                  : TextEncode(refusal);
        UiMsgDialogCreate(dialog, CHANGE_CHILD_MESSAGE, text, false, false);
        return;
    }
    wchar_t password[ACT_PASSWORD_CHARS];
    // Read only after the addresses have passed, so the refusal path above has no password copy to
    // wipe.
    CtlEditGetText(FrameGetChild(dialog, CHANGE_CHILD_EDIT_PASS), password, ACT_PASSWORD_CHARS);
    FrameEnable(dialog, false);
    FrameCreate(dialog, 0, CHANGE_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    // Subscribing and making the wait box come before the request, so that a reply finds both in
    // place however early it arrives.
    FrameSubscribe(dialog, FRAME_MSG_APP);
    s_change(address, password);
    // The request has its copy; the field keeps it for a retry after a refusal.
    MemWipe(password, sizeof(password));
}

void ChangeOnReply(uint32_t dialog, const FrameMsgApp& app) {
    // Other events come through the same subscription, and data too short for the result code must
    // not be read.
    if (app.code != GC_EVENT_CHANGE_ACCOUNT_NAME || app.bytes < sizeof(uint32_t))
        return;
    if (uint32_t wait = FrameGetChild(dialog, CHANGE_CHILD_WAIT))
        FrameDestroy(wait);
    // Each submission subscribes anew, so the subscription ends with its reply.
    FrameUnsubscribe(dialog, FRAME_MSG_APP);
    uint32_t result = *static_cast<const uint32_t*>(app.data);
    // On success the parent is notified and the dialog stays disabled. A cancelled request gives
    // the dialog back with its fields untouched. Other results open the error box, and the dialog
    // stays locked until that is answered.
    if (result == GC_ERROR_NONE)
        FrameNotify(dialog, NOTIFY_CHANGED, reinterpret_cast<uintptr_t>(app.data), nullptr);
    else if (result == GC_ERROR_CANCELLED)
        FrameEnable(dialog, true);
    else
        UiErrorDialogCreate(dialog, CHANGE_CHILD_MESSAGE, GC_EVENT_CHANGE_ACCOUNT_NAME, app.data, app.bytes);
}

void ChangeOnNotify(uint32_t dialog, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHANGE_CHILD_EDIT_EMAIL_1:
    case CHANGE_CHILD_EDIT_EMAIL_2:
    case CHANGE_CHILD_EDIT_PASS:
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            ChangeUpdateSubmit(dialog);
        break;
    case CHANGE_CHILD_SUBMIT:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            ChangeSubmit(dialog);
        break;
    case CHANGE_CHILD_CANCEL:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(dialog, ACT_NOTIFY_CANCELLED, 0, nullptr);
        break;
    case CHANGE_CHILD_MESSAGE:
        if (note.notifyId == ACT_NOTIFY_CLICKED) {
            // Dismissing the message empties the password but keeps the addresses. The submit
            // button therefore goes off until a password is typed again. The dialog is enabled
            // before its field takes the focus.
            CtlEditSetText(FrameGetChild(dialog, CHANGE_CHILD_EDIT_PASS), L"");
            ChangeUpdateSubmit(dialog);
            FrameDestroy(note.childId);
            FrameEnable(dialog, true);
            FrameSetFocus(FrameGetChild(dialog, CHANGE_CHILD_EDIT_PASS));
        } else if (note.notifyId == CHANGE_NOTIFY_CANCEL) {
            // The old box goes first, because the new submission may open another under the same
            // child code.
            FrameDestroy(note.childId);
            ChangeSubmit(dialog);
        }
        break;
    case CHANGE_CHILD_WAIT:
        if (note.notifyId == CHANGE_NOTIFY_CANCEL) {
            // The wait box stays, disabled against a second cancel, until the reply to the request
            // removes it in ChangeOnReply.
            FrameEnable(note.childId, false);
            GcCancelRequest(CANCEL_CODE);
        }
        break;
    default: break;
    }
}

}  // namespace

// Returns 0 or the text id of the first refusal that applies, and needs room for EMAIL_LIMIT
// characters in `marked`. The order decides between reasons: with the current address typed first
// and a different one as confirmation, the answer is 317, not 316. Both comparisons are exact, so
// a change of case alone counts as a new address.
uint32_t ActChangeEmailCheck(const wchar_t* address, const wchar_t* confirm, const wchar_t* current, wchar_t* marked) {
    if (GameEmailValidate(marked, address, EMAIL_LIMIT, ACT_EMAIL_CHECK_FLAGS))
        return TEXT_MALFORMED;
    if (!StrCmp(address, current))
        return TEXT_SAME;
    if (StrCmp(address, confirm))
        return TEXT_MISMATCH;
    return 0;
}

// Creation goes on to the default handling after the children are made; notifications and replies
// end here.
uint32_t ActCtlChangeEmailProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        ChangeCreate(dialog);
        break;
    case FRAME_MSG_NOTIFY:
        ChangeOnNotify(dialog, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP:
        ChangeOnReply(dialog, *static_cast<const FrameMsgApp*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Null puts the real request back.
void ActCtlChangeEmailTestSetRequest(void (*change)(const wchar_t* address, const wchar_t* password)) {
    s_change = change ? change : GcChangeAccountName;
}
