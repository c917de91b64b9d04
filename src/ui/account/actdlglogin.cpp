// The login control and the login dialog of actlogin.h.
#include "base/os/win32/install/install.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "client/friend/friendcli.h"
#include "client/mission/missionjoin.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtext.h"
#include "engine/net/diaglib/diag.h"
#include "engine/net/services/gamename.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "sound/sound.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uictlbtn.h"
#include "ui/uictlurl.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace {

const size_t MAX_PATH_CHARS = 260;
// Code of the one child that ActCtlLoginProc wraps. It is not a child of the dialog.
const uint32_t CONTROL_CHILD_PAGE = 0;

// Codes of the dialog's children. LoginOnNotify chooses its action by them, and the presence of
// LOGIN_CHILD_WAIT also tells that a login is under way.
enum LoginChild : uint32_t {
    LOGIN_CHILD_LOGIN = ACT_DLG_LOGIN_CHILD_LOGIN,
    LOGIN_CHILD_BTN_LOGIN = 2,
    LOGIN_CHILD_BTN_CREATE = 3,
    LOGIN_CHILD_BTN_FORGOT = 6,
    LOGIN_CHILD_URL_SUPPORT = 8,
    LOGIN_CHILD_BTN_NET_DIAG = 9,
    LOGIN_CHILD_ERROR_RETRY = 10,
    LOGIN_CHILD_WAIT = 11,
    LOGIN_CHILD_ERROR = 12,
};

const uint32_t BTN_LOGIN_STYLE = 0x224002;
const uint32_t TEXT_CREATE = 174;
const uint32_t TEXT_FORGOT = 177;
const uint32_t TEXT_NET_DIAG = 82770;
const uint32_t URL_ROW_SUPPORT = 13;
const uint32_t LINK_COLOR = 0xFFFFEAB8;
const uint32_t LINK_HOVER_COLOR = 0xFFFFF5DF;
const uint32_t NET_DIAG_FADE_MS = 100;
const uint32_t TEXT_BAD_ACCOUNT = 1276;
const Vec2 BAD_ACCOUNT_DIALOG_SIZE = {500, 500};
const uint32_t URL_FORGOT_PASSWORD = 11;
const uint32_t LOGIN_EMAIL_CHECK_FLAGS = 0x6;  // "*@*", a backslash standing for '@'

const uint32_t APP_EMAIL_STATUS = 15;

const uint32_t PREF_STRING_EMAIL = 0;

const uint32_t DIALOG_NOTIFY_SIGNED_IN = 6;
const uint32_t DIALOG_NOTIFY_CREATE = 7;
const uint32_t DIALOG_NOTIFY_SECONDARY_AUTH = 10;

// The dialog keeps the login record it reported until it goes.
struct LoginDialog {
    // The last status received, 0 until one comes. It is handed to the parent along with a
    // successful login.
    uint32_t emailStatus = 0;
    GcLoginResult record = {};
    // Points at the record above, so the two have to live together.
    ActLoginResult result = {};
};

LoginDialog* LoginDialogOf(const FrameMsgHdr* hdr) {
    return static_cast<LoginDialog*>(*hdr->param);
}

// Asks the page whether it has enough to log in. The answer starts at 0, so the button stays off
// when nobody fills it in.
void UpdateLoginButton(uint32_t dialog) {
    int32_t may = 0;
    FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_MAY_LOG_IN, nullptr, &may);
    FrameEnable(FrameGetChild(dialog, LOGIN_CHILD_BTN_LOGIN), may != 0);
}

// Undoes the disabling done by LoginSubmit, after a cancelled login, a retry error or a confirmed
// error box. The password has to be typed again, and the focus goes to the first empty field.
void Reenable(uint32_t dialog) {
    uint32_t login = FrameGetChild(dialog, LOGIN_CHILD_LOGIN);
    ASSERT_MSG(login, "loginId");
    FrameEnable(dialog, true);
    FrameEnable(login, true);
    UpdateLoginButton(dialog);
    FrameSendMessage(login, ACT_LOGIN_MSG_CLEAR_PASSWORD, nullptr, nullptr);
    FrameSendMessage(login, ACT_LOGIN_MSG_FOCUS_FIRST_EMPTY, nullptr, nullptr);
}

// Locks the dialog, checks the account name and starts the request. From here the way back to a
// usable dialog is Reenable, reached through the login result or by confirming the error box.
void LoginSubmit(uint32_t dialog, const wchar_t* accountName, const wchar_t* password) {
    FrameEnable(dialog, false);
    FrameEnable(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), false);
    wchar_t checked[GC_ACCOUNT_NAME_CHARS + 1];
    // A nonzero answer means the name was refused. No request is sent then, and the box shows the
    // checked text. Its child code is LOGIN_CHILD_ERROR, so confirming it unlocks the dialog.
    if (GameEmailValidate(checked, accountName, GC_ACCOUNT_NAME_CHARS + 1, LOGIN_EMAIL_CHECK_FLAGS)) {
        const uint32_t error =
            UiMsgDialogCreate(dialog, LOGIN_CHILD_ERROR,
                              TextEncodeArgs(TEXT_BAD_ACCOUNT, TEXT_PARAM_STR1, checked, TEXT_PARAM_END), false, false);
        FrameSetSize(error, BAD_ACCOUNT_DIALOG_SIZE);
        return;
    }
    // While this child exists, OnAttention leaves the password alone.
    FrameCreate(dialog, 0, LOGIN_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    // Subscribed before GcLogin, so that the result cannot come before the dialog listens.
    // LoginOnResult ends the subscription.
    FrameSubscribe(dialog, FRAME_MSG_APP);
    FriendCliClear();
    GcLogin(accountName, password, ParamGetString(PARAM_STRING_CHARACTER));
}

// The page's credentials, used and wiped at once: no copy of the password outlives the request.
void SubmitFromPage(uint32_t dialog, const wchar_t* password) {
    ActLoginCredentials credentials;
    FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_GET_CREDENTIALS, &credentials, nullptr);
    // A password given by the caller goes before the one typed in the page; the login button
    // passes null and so uses the page's. The wipe must wait until LoginSubmit returns, because it
    // reads these buffers.
    LoginSubmit(dialog, credentials.accountName, password ? password : credentials.password);
    ActLoginWipe(&credentials);
    // The page holds its own copy, which is cleared even when the account name was refused.
    FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_CLEAR_PASSWORD, nullptr, nullptr);
}

// Ends the waiting and sorts the outcome. Success goes to the parent, a cancelled login just
// unlocks the dialog, a retry error shows a box and unlocks at once, and the other errors keep the
// dialog locked until their box is confirmed.
void LoginOnResult(const FrameMsgHdr* hdr, const FrameMsgApp& app) {
    uint32_t dialog = hdr->frameId;
    // Checked before the cast, so that a short message is not read past its end.
    if (app.bytes < sizeof(GcLoginResult)) {
        LogMsg(1, "ActDlgLogin: login result of %u bytes ignored", app.bytes);
        return;
    }
    const GcLoginResult& record = *static_cast<const GcLoginResult*>(app.data);
    if (uint32_t wait = FrameGetChild(dialog, LOGIN_CHILD_WAIT))
        FrameDestroy(wait);
    // Matches the subscription in LoginSubmit; the next attempt subscribes again.
    FrameUnsubscribe(dialog, FRAME_MSG_APP);
    if (record.error)
        LogMsg(0, "OnAccountLogin err=%u", record.error);
    switch (record.error) {
    case GC_ERROR_NONE: {
        // With remembering switched off, an empty string replaces whatever address was stored
        // earlier.
        PrefSetString(PREF_STRING_EMAIL, PrefGetFlag(ACT_PREF_FLAG_REMEMBER_ACCOUNT) ? record.accountName : L"");
        PrefSetString(ACT_PREF_STRING_SECURITY_CHARACTER, L"");
        MissionCliResetTravelChoice();
        LoginDialog* state = LoginDialogOf(hdr);
        // The record is copied because app.data belongs to the message, while the parent receives
        // a pointer. That pointer is good until the dialog is destroyed.
        state->record = record;
        state->result = ActLoginResult{&state->record, state->emailStatus};
        FrameNotify(dialog, DIALOG_NOTIFY_SIGNED_IN, reinterpret_cast<uintptr_t>(&state->result), nullptr);
        return;
    }
    case GC_ERROR_CANCELLED: Reenable(dialog); return;
    case ACT_LOGIN_ERROR_RETRY: {
        // The incoming record is const, so the error number to show is exchanged in a copy.
        GcLoginResult shown = record;
        shown.error = ACT_LOGIN_ERROR_RETRY_SHOWN;
        UiErrorDialogCreate(dialog, LOGIN_CHILD_ERROR_RETRY, UI_ERROR_CONTEXT_LOGIN, &shown, sizeof(shown));
        // LoginOnNotify has no case for LOGIN_CHILD_ERROR_RETRY, so the dialog is unlocked here
        // and does not wait for the box to be confirmed.
        Reenable(dialog);
        return;
    }
    case ACT_LOGIN_ERROR_LOG_OUT:
        // Logs out first, then shows the error like the default case.
        GcLogout();
        break;
    default: break;
    }
    // The dialog stays disabled behind this box. Its confirmation arrives in LoginOnNotify, which
    // destroys it and calls Reenable.
    UiErrorDialogCreate(dialog, LOGIN_CHILD_ERROR, UI_ERROR_CONTEXT_LOGIN, &record, sizeof(record));
}

void LoginOnApp(const FrameMsgHdr* hdr, const FrameMsgApp& app) {
    // The first 32 bits of the data, or 0 when fewer than 4 bytes came. The login result does not
    // use it and is checked by its own size.
    uint32_t word = app.bytes >= sizeof(uint32_t) ? *static_cast<const uint32_t*>(app.data) : 0;
    switch (app.code) {
    case GC_EVENT_LOGIN:
        LoginOnResult(hdr, app);
        break;
    case APP_EMAIL_STATUS:
        // Just stored: the parent sees it in the ActLoginResult of a successful login.
        LoginDialogOf(hdr)->emailStatus = word;
        break;
    case GC_EVENT_SECONDARY_AUTH: FrameNotify(hdr->frameId, DIALOG_NOTIFY_SECONDARY_AUTH, word, nullptr); break;
    default: break;
    }
}

// Losing the focus or the screen, the dialog drops a typed password unless it is being used;
// back, it asks for what is missing.
void OnAttention(uint32_t dialog, bool gained) {
    if (gained) {
        FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_FOCUS_FIRST_EMPTY, nullptr, nullptr);
        UpdateLoginButton(dialog);
    } else if (!FrameGetChild(dialog, LOGIN_CHILD_WAIT)) {
        // A wait child means that a request is running, and then the page is left as it is.
        FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_CLEAR_PASSWORD, nullptr, nullptr);
    }
}

// Called through a pointer so that tests can put their own function in place of the real dialog.
void (*s_netDiag)(const wchar_t* logPath) = DiagRunDialog;
// When empty, the log goes to the installed user data folder.
wchar_t s_testUserFolder[MAX_PATH_CHARS];

// The network diagnosis, its log in the user's data folder; the game's sounds make way for it.
void RunNetDiag() {
    SndFadeOut(NET_DIAG_FADE_MS);
    wchar_t folder[MAX_PATH_CHARS];
    if (s_testUserFolder[0])
        StrCopy(folder, s_testUserFolder, MAX_PATH_CHARS);
    else
        InstallGetUserDataPath(folder, MAX_PATH_CHARS);
    // The folder may not exist yet, so it is created before the diagnosis gets a log path inside
    // it.
    PathCreateDirectory(folder, PATH_DIR_ALL);
    wchar_t logPath[MAX_PATH_CHARS];
    PathAddFilename(logPath, folder, DiagGetLogName(), MAX_PATH_CHARS);
    s_netDiag(logPath);
}

// Acts on a child's notification by its child code first and its notification id second, since ids
// such as ACT_NOTIFY_CLICKED are shared by several children. Pairs not listed here are dropped.
void LoginOnNotify(uint32_t dialog, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case LOGIN_CHILD_LOGIN:
        // The value carries the page's own verdict, so there is no need to ask it again through
        // UpdateLoginButton.
        if (note.notifyId == ACT_LOGIN_NOTIFY_CHANGED)
            FrameEnable(FrameGetChild(dialog, LOGIN_CHILD_BTN_LOGIN), note.value != 0);
        break;
    case LOGIN_CHILD_BTN_LOGIN:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            SubmitFromPage(dialog, nullptr);
        break;
    case LOGIN_CHILD_BTN_CREATE:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(dialog, DIALOG_NOTIFY_CREATE, 0, nullptr);
        break;
    case LOGIN_CHILD_BTN_FORGOT:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            UiOpenUrlId(URL_FORGOT_PASSWORD);
        break;
    case LOGIN_CHILD_BTN_NET_DIAG:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            RunNetDiag();
        break;
    case ACT_DLG_LOGIN_CHILD_TERRITORY:
        if (note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
            ActDlgLoginOnTerritoryChosen(dialog);
        break;
    case LOGIN_CHILD_WAIT:
        if (note.notifyId == ACT_WAIT_NOTIFY_CANCEL) {
            // The wait box is not destroyed here; LoginOnResult does that when the login result
            // comes. Disabling it keeps the player from cancelling the same request twice.
            GcCancelRequest(ACT_LOGIN_CANCEL_CODE);
            FrameEnable(note.childId, false);
        }
        break;
    case LOGIN_CHILD_ERROR:
        if (note.notifyId == ACT_NOTIFY_CONFIRM) {
            // The box is destroyed before Reenable moves the focus back into the login page.
            FrameDestroy(note.childId);
            Reenable(dialog);
        }
        break;
    default: break;
    }
}

// Static because its address is passed on to the login page. It holds pointers to strings owned
// elsewhere, and each new dialog fills it again.
ActLoginDefaults s_defaults;

// A link-like text button with the bullet art beside it.
void CreateTextButton(uint32_t dialog, uint32_t code, uint32_t text, const wchar_t* name) {
    uint32_t button = FrameCreate(dialog, 0, code, CtlTextBtnProc, nullptr, name);
    CtlTextBtnSetCodedText(button, TextEncode(text));
    FramePushClass(button, UiArtBulletProc, 0);
    // The colours are sent by address, so they need to be variables and not constants passed
    // directly.
    uint32_t color = LINK_COLOR, hover = LINK_HOVER_COLOR;
    FrameSendMessage(button, CTLTEXTBTN_MSG_SET_COLOR, &color, nullptr);
    FrameSendMessage(button, CTLTEXTBTN_MSG_SET_HOVER_COLOR, &hover, nullptr);
}

void LoginCreate(uint32_t dialog) {
    // The remembered account, unless the command line names one.
    bool remember = PrefGetFlag(ACT_PREF_FLAG_REMEMBER_ACCOUNT) != 0;
    s_defaults.accountName = remember ? PrefGetString(PREF_STRING_EMAIL) : nullptr;
    s_defaults.characterName = remember ? PrefGetString(ACT_PREF_STRING_SECURITY_CHARACTER) : nullptr;
    // An empty parameter counts as none. With a remembered name and an empty one on the command
    // line, the remembered name stays; without either, accountName is null.
    if (const wchar_t* email = ParamGetString(PARAM_STRING_EMAIL); email && email[0])
        s_defaults.accountName = email;
    if (const wchar_t* character = ParamGetString(PARAM_STRING_CHARACTER); character && character[0])
        s_defaults.characterName = character;
    // The page must be created after s_defaults is filled, as it receives the defaults with its
    // create message.
    uint32_t login = FrameCreate(dialog, 0, LOGIN_CHILD_LOGIN, ActCtlLoginProc, &s_defaults, L"Login");
    FrameSetDepth(login, -1);
    uint32_t button = FrameCreate(dialog, BTN_LOGIN_STYLE, LOGIN_CHILD_BTN_LOGIN, UiCtlBtnProc, nullptr, L"BtnLogin");
    CtlBtnSetCodedText(button, TextEncode(ACT_TEXT_LOG_IN));
    ActDlgLoginCreateTerritory(dialog);
    // Called once here with the current language, and again from ActDlgLoginProc whenever the text
    // language changes.
    ActDlgLoginUpdateTerritory(dialog, TextGetLanguage());
    CreateTextButton(dialog, LOGIN_CHILD_BTN_CREATE, TEXT_CREATE, L"BtnCreate");
    CreateTextButton(dialog, LOGIN_CHILD_BTN_FORGOT, TEXT_FORGOT, L"BtnForgot");
    CreateTextButton(dialog, LOGIN_CHILD_BTN_NET_DIAG, TEXT_NET_DIAG, L"BtnNetDiag");
    uint32_t support = FrameCreate(dialog, 0, LOGIN_CHILD_URL_SUPPORT, UiCtlUrlProc,
                                   reinterpret_cast<void*>(uintptr_t(URL_ROW_SUPPORT)), L"UrlSupport");
    FramePushClass(support, UiArtBulletProc, 0);
    // Needs both the page and the button: it asks the first and sets the second, so remembered or
    // given names count from the start.
    UpdateLoginButton(dialog);
    FrameLoadForm(dialog, UI_FORM_ACT_DLG_LOGIN);
    FrameSubscribe(dialog, FRAME_MSG_TEXT_LANGUAGE);
}

}  // namespace

// A null function brings back the real diagnosis, and a null folder the installed user data
// folder.
void ActDlgLoginTestSetNetDiag(void (*run)(const wchar_t* logPath), const wchar_t* userFolder) {
    s_netDiag = run ? run : DiagRunDialog;
    StrCopy(s_testUserFolder, userFolder ? userFolder : L"", MAX_PATH_CHARS);
}

// A shell around a single page: requests go down to the page and its notifications come up. The
// dialog therefore talks to this control and need not know the page.
uint32_t ActCtlLoginProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t control = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The page gets the create parameter of the control unchanged, which is how s_defaults
        // reaches it.
        FrameCreate(control, FRAME_STYLE_FILL_PARENT | FrameTestStyles(control, 0x17000), CONTROL_CHILD_PAGE,
                    ActCtlLoginLegacyProc, *static_cast<void* const*>(data), nullptr);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Sent again in the control's own name, so the dialog sees LOGIN_CHILD_LOGIN as the child
        // code and not the page's 0. Lower ids stop here.
        if (note.childCode == CONTROL_CHILD_PAGE && note.notifyId >= ACT_LOGIN_NOTIFY_CHANGED)
            FrameNotify(control, note.notifyId, note.value, nullptr);
        return 0;
    }
    default:
        // The page's messages are recognised by range. A new one has to lie between these two ids,
        // or it goes to the default handling and never reaches the page.
        if (hdr->msgId >= ACT_LOGIN_MSG_GET_CREDENTIALS && hdr->msgId <= ACT_LOGIN_MSG_SET_TERRITORY) {
            // Without a page the result is left untouched, so UpdateLoginButton reads its initial
            // 0 and keeps the button off.
            if (uint32_t page = FrameGetChild(control, CONTROL_CHILD_PAGE))
                return FrameSendMessage(page, hdr->msgId, data, result);
            return 0;
        }
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t ActDlgLoginProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE:
        *hdr->param = MemNewObject<LoginDialog>(__FILE__, __LINE__);
        // The state is already in the frame's param, where LoginDialogOf will look for it.
        LoginCreate(dialog);
        break;
    case FRAME_MSG_DESTROY:
        // Also ends the life of the result that DIALOG_NOTIFY_SIGNED_IN pointed to. A parent that
        // needs it longer has to copy it before destroying the dialog.
        MemDeleteObject(LoginDialogOf(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        LoginOnNotify(dialog, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP:
        LoginOnApp(hdr, *static_cast<const FrameMsgApp*>(data));
        return 0;
    case FRAME_MSG_TEXT_LANGUAGE: ActDlgLoginUpdateTerritory(dialog, TextGetLanguage()); break;
    // The data is the password to use, or null for the one typed in the page.
    case ACT_DLG_LOGIN_MSG_SUBMIT: SubmitFromPage(dialog, static_cast<const wchar_t*>(data)); return 0;
    case ACT_DLG_LOGIN_MSG_CLEAR:
        FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_CLEAR, nullptr, nullptr);
        return 0;
    case ACT_DLG_LOGIN_MSG_CLEAR_PASSWORD:
        FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_CLEAR_PASSWORD, nullptr, nullptr);
        return 0;
    // The page fills the caller's own buffer. It may hold a password, and this dialog does not
    // wipe it, so that is up to the caller, as SubmitFromPage does with ActLoginWipe.
    case ACT_DLG_LOGIN_MSG_GET_CREDENTIALS:
        FrameSendMessage(FrameGetChild(dialog, LOGIN_CHILD_LOGIN), ACT_LOGIN_MSG_GET_CREDENTIALS, data, nullptr);
        return 0;
    case FRAME_MSG_FOCUS:
    // Null data means that the focus or the screen was lost. The message then goes on to the
    // default handling as well.
    case FRAME_MSG_SHOW: OnAttention(dialog, data != nullptr); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
