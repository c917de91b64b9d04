// The re-authentication dialog of actlogin.h: the player signs in again, the account and the
// character given, and types the password.
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/mission/missionjoin.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/uictlbtn.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace {

// The three error codes tell the confirm handler which box was closed and so where the focus goes.
// The tests reach the children by these numbers, so renumbering breaks them.
enum AuthChild : uint32_t {
    AUTH_CHILD_TITLE = 0,
    AUTH_CHILD_LOGIN = 1,
    AUTH_CHILD_BTN_LOGIN = 2,
    AUTH_CHILD_BTN_CANCEL = 3,
    AUTH_CHILD_WAIT = 4,
    AUTH_CHILD_ERROR_REFUSED = 5,
    AUTH_CHILD_ERROR_RETRY = 6,
    AUTH_CHILD_ERROR = 7,
};

const uint32_t DIALOG_CLASS_FLAGS = 0x30;
const uint32_t AUTH_TITLE_TEXT = 343;
const uint32_t AUTH_TITLE_TEXT_STYLE = 1;
const uint32_t AUTH_LOGIN_TEXT = 344;
const uint32_t AUTH_CANCEL_TEXT = 345;
const uint32_t LOGIN_STYLE = 0x224002;
const uint32_t CONTROL_STYLE_WITH_CHARACTER = 0x7000;
const uint32_t CONTROL_STYLE = 0x5000;
const uint32_t LOGIN_ERROR_REFUSED = 11;
const uint32_t NOTIFY_SIGNED_IN = 6;

// Lives in the dialog's param slot from creation to destruction. The zeroed arrays make
// m_character an empty string when no name is found.
struct AuthDialog {
    wchar_t m_account[GC_ACCOUNT_NAME_CHARS] = {};
    wchar_t m_character[GC_CHARACTER_NAME_CHARS] = {};
};

AuthDialog* AuthDialogOf(const FrameMsgHdr* hdr) {
    return static_cast<AuthDialog*>(*hdr->param);
}

// The character comes from the current player if there is one, otherwise from the stored
// preference, otherwise it stays empty.
void AuthCreate(uint32_t dialog, AuthDialog* auth) {
    uint32_t title = FrameCreate(dialog, 0, AUTH_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle");
    CtlTextSetCodedText(title, TextEncode(AUTH_TITLE_TEXT));
    CtlTextSetTextStyle(title, AUTH_TITLE_TEXT_STYLE);
    GcGetAccountName(auth->m_account, GC_ACCOUNT_NAME_CHARS);
    // Null and empty both mean that no player name is at hand.
    const wchar_t* player = CharCliGetPlayerName();
    bool named = player && player[0];
    if (named) {
        ChatCliStripNameSuffix(auth->m_character, player, GC_CHARACTER_NAME_CHARS);
    } else if (const wchar_t* remembered = PrefGetString(ACT_PREF_STRING_SECURITY_CHARACTER)) {
        StrCopy(auth->m_character, remembered, GC_CHARACTER_NAME_CHARS);
    }
    static ActLoginDefaults s_defaults;
    // Assigned apart from the declaration: a static's initializer runs once, which would leave a
    // second dialog with the first one's pointers.
    s_defaults = {auth->m_account, auth->m_character};
    // A name taken from the preference still gets CONTROL_STYLE; the other style is for a current
    // player's name. The two differ in the bit 0x2000.
    FrameCreate(dialog, named ? CONTROL_STYLE_WITH_CHARACTER : CONTROL_STYLE, AUTH_CHILD_LOGIN, ActCtlLoginProc,
                &s_defaults, L"CtlLogin");
    uint32_t login = FrameCreate(dialog, LOGIN_STYLE, AUTH_CHILD_BTN_LOGIN, UiCtlBtnProc, nullptr, L"BtnLogin");
    CtlBtnSetCodedText(login, TextEncode(AUTH_LOGIN_TEXT));
    uint32_t cancel = FrameCreate(dialog, ACT_CANCEL_STYLE, AUTH_CHILD_BTN_CANCEL, UiCtlBtnProc, nullptr, L"BtnCancel");
    CtlBtnSetCodedText(cancel, TextEncode(AUTH_CANCEL_TEXT));
    FrameLoadForm(dialog, UI_FORM_ACT_DLG_AUTH);
}

// The typed password goes into the request and is wiped at once.
void LogIn(uint32_t dialog, const AuthDialog& auth) {
    ActLoginCredentials credentials;
    FrameSendMessage(FrameGetChild(dialog, AUTH_CHILD_LOGIN), ACT_LOGIN_MSG_GET_CREDENTIALS, &credentials, nullptr);
    FrameCreate(dialog, 0, AUTH_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    // Subscribed before the request goes out, so that its result finds the dialog listening.
    // OnResult ends the subscription, and each attempt starts a new one.
    FrameSubscribe(dialog, FRAME_MSG_APP);
    FrameEnable(dialog, false);
    // The account and password come from the control; the character is the one settled when the
    // dialog was created.
    GcLogin(credentials.accountName, credentials.password, auth.m_character);
    ActLoginWipe(&credentials);
    // The field's own copy goes too, so another attempt needs the password typed again.
    FrameSendMessage(FrameGetChild(dialog, AUTH_CHILD_LOGIN), ACT_LOGIN_MSG_CLEAR_PASSWORD, nullptr, nullptr);
}

// Closes a confirmed error box and reopens the dialog. Enabling comes before the focus message, as
// the choice of the first empty field depends on what is enabled.
void Back(uint32_t dialog, uint32_t errorChild, uint32_t focusMsg) {
    FrameDestroy(FrameGetChild(dialog, errorChild));
    FrameEnable(dialog, true);
    FrameSendMessage(FrameGetChild(dialog, AUTH_CHILD_LOGIN), focusMsg, nullptr, nullptr);
}

void AuthOnNotify(uint32_t dialog, const AuthDialog& auth, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case AUTH_CHILD_LOGIN:
        // The value says whether the fields allow a login, and the button follows it.
        if (note.notifyId == ACT_LOGIN_NOTIFY_CHANGED)
            FrameEnable(FrameGetChild(dialog, AUTH_CHILD_BTN_LOGIN), note.value != 0);
        break;
    case AUTH_CHILD_BTN_LOGIN:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            LogIn(dialog, auth);
        break;
    case AUTH_CHILD_BTN_CANCEL:
        // The dialog does not close itself; it leaves that to its parent.
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(dialog, ACT_NOTIFY_CANCELLED, 0, nullptr);
        break;
    case AUTH_CHILD_WAIT:
        if (note.notifyId == ACT_WAIT_NOTIFY_CANCEL) {
            // Cancelling is a request, not the end: the wait box stays, disabled against a second
            // press, until a login result arrives and OnResult removes it.
            GcCancelRequest(ACT_LOGIN_CANCEL_CODE);
            FrameEnable(note.childId, false);
        }
        break;
    // The retry notice gives the dialog back as the refusal does: nothing else would.
    case AUTH_CHILD_ERROR_REFUSED:
    case AUTH_CHILD_ERROR_RETRY:
        if (note.notifyId == ACT_NOTIFY_CONFIRM)
            Back(dialog, note.childCode, ACT_LOGIN_MSG_FOCUS_FIRST_EMPTY);
        break;
    // Other errors put the focus on the account field, even when a name is already there.
    case AUTH_CHILD_ERROR:
        if (note.notifyId == ACT_NOTIFY_CONFIRM)
            Back(dialog, note.childCode, ACT_LOGIN_MSG_FOCUS_ACCOUNT);
        break;
    default: break;
    }
}

// Ends the wait and picks the follow-up by error code. After an error other than a cancellation
// the dialog stays disabled until its error box is confirmed and Back runs.
void OnResult(uint32_t dialog, const FrameMsgApp& app) {
    // A short or empty message leaves the wait box and the subscription in place, so a later
    // complete result is still handled.
    if (app.bytes < sizeof(GcLoginResult) || !app.data) {
        LogMsg(1, "ActDlgAuth: login result of %u bytes ignored", app.bytes);
        return;
    }
    // Copied because the message data is const and the retry case changes the error code.
    GcLoginResult record = *static_cast<const GcLoginResult*>(app.data);
    if (uint32_t wait = FrameGetChild(dialog, AUTH_CHILD_WAIT))
        FrameDestroy(wait);
    FrameUnsubscribe(dialog, FRAME_MSG_APP);
    switch (record.error) {
    // The dialog stays disabled after success; the parent decides what happens to it.
    case GC_ERROR_NONE:
        MissionCliResetTravelChoice();
        FrameNotify(dialog, NOTIFY_SIGNED_IN, 0, nullptr);
        return;
    case GC_ERROR_CANCELLED: FrameEnable(dialog, true); return;
    case LOGIN_ERROR_REFUSED:
        UiErrorDialogCreate(dialog, AUTH_CHILD_ERROR_REFUSED, UI_ERROR_CONTEXT_LOGIN, &record, sizeof(record));
        return;
    case ACT_LOGIN_ERROR_RETRY:
        // The code is swapped for the error box alone; the child code still records that this was
        // the retry case.
        record.error = ACT_LOGIN_ERROR_RETRY_SHOWN;
        UiErrorDialogCreate(dialog, AUTH_CHILD_ERROR_RETRY, UI_ERROR_CONTEXT_LOGIN, &record, sizeof(record));
        return;
    // Logs out first, then shows the error through the general box below.
    case ACT_LOGIN_ERROR_LOG_OUT:
        GcLogout();
        break;
    default: break;
    }
    UiErrorDialogCreate(dialog, AUTH_CHILD_ERROR, UI_ERROR_CONTEXT_LOGIN, &record, sizeof(record));
}

}  // namespace

uint32_t ActDlgAuthProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = CtlDefProc;
        query->baseFlags |= DIALOG_CLASS_FLAGS;
        return 0;
    }
    case FRAME_MSG_CREATE:
        *hdr->param = MemNewObject<AuthDialog>(__FILE__, __LINE__);
        // The state is in the slot before the children are created, since AuthOnNotify
        // dereferences it for any notice they send.
        AuthCreate(dialog, AuthDialogOf(hdr));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(AuthDialogOf(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        AuthOnNotify(dialog, *AuthDialogOf(hdr), *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP:
        // Other application events are dropped here without reaching the default handling.
        if (static_cast<const FrameMsgApp*>(data)->code == GC_EVENT_LOGIN)
            OnResult(dialog, *static_cast<const FrameMsgApp*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
