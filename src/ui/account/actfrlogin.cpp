// The login screen of actlogin.h: the login dialog and the steps that may stand between an
// accepted login and character select (a rejected e-mail address, a new licence agreement, a
// matrix-card challenge, a game-account choice, a secondary authentication).
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/account/actdlgchooseacct.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"
#include "ui/account/actmatrix.h"
#include "ui/account/actmatrixdlg.h"
#include "ui/account/actmotd.h"
#include "ui/uiart.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlhideui.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"
#include "ui/uilanguage.h"
#include "ui/uiroot.h"

namespace {

const uint32_t SCREEN_CHILD_BOTTOM_BAR = 0;
const uint32_t SCREEN_CHILD_HIDE_UI = 1;
const uint32_t SCREEN_CHILD_MOTD = 4;
const uint32_t SCREEN_CHILD_OPTIONS = 5;
const uint32_t SCREEN_CHILD_VALIDATION_NOTICE = 6;
const uint32_t SCREEN_CHILD_MATRIX_ERROR = 7;
const uint32_t SCREEN_CHILD_EMAIL_CHANGED = 8;

const uint32_t TEXT_OPTIONS = 1345;
const uint32_t TEXT_VALIDATION_NOTICE = 338;
const uint32_t TEXT_EMAIL_CHANGED = 315;
// Text ids from this value up mean that a dialog gets no title; OpenDialog makes the comparison.
const uint32_t TEXT_NONE = 100298;
const uint32_t OPTIONS_STYLE = 0x20000;
const uint32_t LOGO_LAYER = 5;

const uint32_t APP_TERRITORY = 10;
const uint32_t PREF_FLAG_HIDE_UI = 20;
const uint32_t APP_PROFILE = 51;
const uint32_t APP_MATRIX_REPLY = 191;
const int32_t TERRITORY_UNKNOWN = -1;

// The meaning of a notification id depends on the child that sent it: 6 is "confirm" from a step
// dialog but "signed in" from the login dialog. Always look at the child code first.
const uint32_t SCREEN_NOTIFY_CONFIRM = 6;
const uint32_t SCREEN_NOTIFY_CANCEL = 7;
// The first three ids are also the ones this screen sends on to its own parent.
const uint32_t LOGIN_NOTIFY_SIGNED_IN = 6;
const uint32_t LOGIN_NOTIFY_CREATE = 7;
const uint32_t LOGIN_NOTIFY_PASS_ON = 8;
const uint32_t LOGIN_NOTIFY_CHOOSE_ACCOUNT = 9;
const uint32_t LOGIN_NOTIFY_SECONDARY_AUTH = 10;
const uint32_t VALIDATION_NOTIFY_SKIP = 8;
const uint32_t VALIDATION_NOTIFY_LATER = 9;

struct DialogRow {
    FrameProc proc;
    const wchar_t* name;
    uint32_t dialogFlags;
    uint32_t title;
};
// Indexed by ActLoginDialog, so the rows must keep the order of that enumeration. The dialog's
// child code is derived from the same index.
const DialogRow s_dialogs[DIALOGS] = {
    {ActDlgEulaProc, L"Eula", UI_CTL_DLG_TITLE, 292},
    {ActDlgLoginProc, L"Login", UI_CTL_DLG_TITLE, 173},
    {ActMatrixCardProc, L"MatrixCard", UI_CTL_DLG_TITLE, 58760},
    {ActCtlChangeEmailProc, L"Rename", UI_CTL_DLG_TITLE, 311},
    {ActDlgValidationErrorProc, L"ValidationError", UI_CTL_DLG_TITLE, 333},
    {ActDlgChooseAcctProc, L"ChooseAccount", UI_CTL_DLG_TITLE, 1},
    {ActDlgSecondaryAuthProc, nullptr, UI_CTL_DLG_TITLE, 1},
};

// Lives from ScreenCreate to FRAME_MSG_DESTROY as the frame's user data. The login record is kept
// here because the steps after an accepted login run from later notifications and still need it.
struct ActFrLoginState {
    int32_t m_territory = TERRITORY_UNKNOWN;
    int32_t m_localeTerritory = 0;
    GcLoginResult m_login = {};
    uint32_t m_emailStatus = 0;
};

ActFrLoginState* State(uint32_t frame) {
    return static_cast<ActFrLoginState*>(reinterpret_cast<void*>(FrameGetUserData(frame)));
}

// A territory of 0 is a real value and wins over the locale; only -1 falls back. With m_territory
// -1 and locale 2 the result is 2, with m_territory 0 it is 0.
int32_t EffectiveTerritory(const ActFrLoginState& state) {
    return state.m_territory == TERRITORY_UNKNOWN ? state.m_localeTerritory : state.m_territory;
}

uint32_t GetDialog(uint32_t frame, ActLoginDialog dialog) {
    return FrameGetChild(frame, ACT_LOGIN_DIALOG_CODE + dialog);
}

// Does nothing when the dialog is not open, so callers need not check first.
void DestroyDialog(uint32_t frame, ActLoginDialog dialog) {
    if (uint32_t child = GetDialog(frame, dialog))
        FrameDestroy(child);
}

// At most one dialog of each kind may be open, because its child code is fixed: the base code plus
// the enumeration value. The screen's form is loaded again after each creation so that it also
// takes in the new child.
uint32_t OpenDialog(uint32_t frame, ActLoginDialog dialog, uint32_t style, void* param) {
    ASSERT_MSG(dialog < DIALOGS, "dialog < DIALOGS");
    uint32_t code = ACT_LOGIN_DIALOG_CODE + dialog;
    ASSERT_MSG(!FrameGetChild(frame, code), "!FrameGetChild(frame, code)");
    const DialogRow& row = s_dialogs[dialog];
    uint32_t child = FrameCreate(frame, style, code, row.proc, param, row.name);
    FramePushClass(child, UiCtlDlgProc, row.dialogFlags);
    if (row.title < TEXT_NONE)
        FrameSetTitle(child, TextEncode(row.title));
    FrameLoadForm(frame, UI_FORM_ACT_FR_LOGIN);
    return child;
}

// The login dialog is hidden, not destroyed, so that Reset can bring it back with its state. It
// must exist by now, while the news may be missing.
void HideLoginAndMotd(uint32_t frame) {
    uint32_t login = GetDialog(frame, DLG_LOGIN);
    ASSERT_MSG(login, "GetDialog(frame, DLG_LOGIN)");
    FrameShow(login, false);
    if (uint32_t motd = FrameGetChild(frame, SCREEN_CHILD_MOTD))
        FrameShow(motd, false);
}

// Back to the login dialog: shown, enabled and focused, with the news beside it.
void Reset(uint32_t frame) {
    if (uint32_t login = GetDialog(frame, DLG_LOGIN)) {
        FrameShow(login, true);
        FrameEnable(login, true);
        FrameSetFocus(login);
    }
    if (uint32_t motd = FrameGetChild(frame, SCREEN_CHILD_MOTD))
        FrameShow(motd, true);
}

// The reply record of an address change (GC_EVENT_CHANGE_ACCOUNT_NAME).
struct EmailChanged {
    uint32_t error;
    wchar_t before[GC_ACCOUNT_NAME_CHARS];
    wchar_t after[GC_ACCOUNT_NAME_CHARS];
};

// The player signs in again with the new address: the notice names the old and the new one.
void TellEmailChanged(uint32_t frame, const EmailChanged& reply) {
    // Both addresses are first copied with a length limit, so the text arguments are local strings
    // and not the raw fields of the reply.
    wchar_t before[GC_ACCOUNT_NAME_CHARS], after[GC_ACCOUNT_NAME_CHARS];
    StrCopy(before, reply.before, GC_ACCOUNT_NAME_CHARS);
    StrCopy(after, reply.after, GC_ACCOUNT_NAME_CHARS);
    UiMsgDialogCreate(
        frame, SCREEN_CHILD_EMAIL_CHANGED,
        TextEncodeArgs(TEXT_EMAIL_CHANGED, TEXT_PARAM_STR1, before, TEXT_PARAM_STR2, after, TEXT_PARAM_END), false,
        false);
}

void LogOutAndReset(uint32_t frame) {
    GcLogout();
    Reset(frame);
}

// The screen is disabled first, so the player can start nothing more while the parent moves on.
// The parent receives a pointer into this screen's state, which is gone once the screen is
// destroyed.
void SignedIn(uint32_t frame) {
    FrameEnable(frame, false);
    FrameNotify(frame, LOGIN_NOTIFY_SIGNED_IN, reinterpret_cast<uintptr_t>(&State(frame)->m_login), nullptr);
}

// The last step before signing in. A login without extra data has no challenge and goes straight
// through; otherwise the matrix-card dialog opens and the server's reply decides.
void CheckMatrixCard(uint32_t frame) {
    ActFrLoginState& state = *State(frame);
    if (!state.m_login.hasExtra) {
        SignedIn(frame);
        return;
    }
    // The challenge is read in place from the stored login record, so the pointer given to the
    // dialog stays good for as long as the screen's state lives and no newer login overwrites it.
    uint32_t* challenge = reinterpret_cast<uint32_t*>(state.m_login.extra);
    // The challenge comes from the server: fields off the card refuse the login.
    if (!ActMatrixCardChallengeIsValid(challenge)) {
        LogMsg(1, "ActFrLogin: matrix-card challenge off the card, login refused");
        // The server has already accepted this login, so going back to the dialog also means
        // logging out.
        LogOutAndReset(frame);
        return;
    }
    HideLoginAndMotd(frame);
    OpenDialog(frame, DLG_MATRIX_CARD, 0, challenge);
}

// The accepted agreement travels in the first value of the login's message 27.
uint32_t AcceptedEula(const GcLoginResult& login) {
    return login.finalValues[0];
}

// Shows the agreement only if the home territory has one that differs from the version already
// accepted. Otherwise control passes directly to the matrix card. The home territory comes from
// the connection, not from EffectiveTerritory, which serves the rating and account creation.
void CheckEula(uint32_t frame) {
    ActFrLoginState& state = *State(frame);
    int32_t home = GcGetHomeTerritory();
    if (!ActLoginEulaToAccept(home, AcceptedEula(state.m_login))) {
        CheckMatrixCard(frame);
        return;
    }
    HideLoginAndMotd(frame);
    // The dialog's parameter is the territory number itself carried in a pointer, not an address.
    // The table lookup is within range, because ActLoginEulaToAccept returns 0 for a territory
    // outside it.
    OpenDialog(frame, DLG_EULA, 0, reinterpret_cast<void*>(uintptr_t(ConstEulaGet(uint32_t(home))->territory)));
}

// Starts the chain of steps: the e-mail address, then the agreement, then the matrix card, then
// SignedIn. Each step either opens a dialog and returns, to be resumed by that dialog's
// notification, or calls the next one directly.
void OnLoginAccepted(uint32_t frame, const ActLoginResult& result) {
    ActFrLoginState& state = *State(frame);
    state.m_login = *result.record;
    state.m_emailStatus = result.emailStatus;
    // An accepted login also means that a secondary authentication has succeeded; this is where
    // its dialog closes in that case.
    DestroyDialog(frame, DLG_SECONDARY_AUTH);
    if (state.m_emailStatus == ACT_EMAIL_REJECTED || state.m_emailStatus == ACT_EMAIL_RETURNED) {
        HideLoginAndMotd(frame);
        OpenDialog(frame, DLG_VALIDATION_ERROR, 0, const_cast<ActLoginResult*>(&result));
        return;
    }
    CheckEula(frame);
}

// A hidden news frame is created when a step dialog is in front; Reset shows it later.
void CreateMotd(uint32_t frame, bool hidden) {
    FrameCreate(frame, hidden ? FRAME_STYLE_HIDDEN : 0, SCREEN_CHILD_MOTD, ActMotdProc, nullptr, L"Motd");
    FrameLoadForm(frame, UI_FORM_ACT_FR_LOGIN);
}

void OnLoginDialog(uint32_t frame, const FrameNotifyRecord& note) {
    ActFrLoginState& state = *State(frame);
    switch (note.notifyId) {
    case LOGIN_NOTIFY_SIGNED_IN: OnLoginAccepted(frame, *reinterpret_cast<const ActLoginResult*>(note.value)); break;
    case LOGIN_NOTIFY_CREATE: {
        // Static, so the address handed to the parent stays good after this function returns. Each
        // request overwrites the same variable.
        static int32_t s_territory;
        s_territory = EffectiveTerritory(state);
        FrameNotify(frame, LOGIN_NOTIFY_CREATE, reinterpret_cast<uintptr_t>(&s_territory), nullptr);
        break;
    }
    case LOGIN_NOTIFY_PASS_ON: FrameNotify(frame, LOGIN_NOTIFY_PASS_ON, 0, nullptr); break;
    case LOGIN_NOTIFY_CHOOSE_ACCOUNT:
        HideLoginAndMotd(frame);
        DestroyDialog(frame, DLG_SECONDARY_AUTH);
        OpenDialog(frame, DLG_CHOOSE_ACCOUNT, 0, nullptr);
        break;
    case LOGIN_NOTIFY_SECONDARY_AUTH:
        HideLoginAndMotd(frame);
        // The server may ask again while the dialog is up: the open one serves.
        if (!GetDialog(frame, DLG_SECONDARY_AUTH))
            OpenDialog(frame, DLG_SECONDARY_AUTH, 0, reinterpret_cast<void*>(note.value));
        break;
    default: break;
    }
}

// The subtraction gives a valid dialog because ScreenOnNotify passes on only codes within the
// dialogs' range.
void OnStepDialog(uint32_t frame, const FrameNotifyRecord& note) {
    ActLoginDialog dialog = ActLoginDialog(note.childCode - ACT_LOGIN_DIALOG_CODE);
    bool confirm = note.notifyId == SCREEN_NOTIFY_CONFIRM;
    bool cancel = note.notifyId == SCREEN_NOTIFY_CANCEL;
    switch (dialog) {
    case DLG_EULA:
        if (confirm) {
            GcSendLoginChoice(uint32_t(note.value));
            DestroyDialog(frame, DLG_EULA);
            // The chain goes on at once after the choice is sent, without waiting for an answer.
            CheckMatrixCard(frame);
        } else if (cancel) {
            DestroyDialog(frame, DLG_EULA);
            LogOutAndReset(frame);
        }
        break;
    case DLG_LOGIN: OnLoginDialog(frame, note); break;
    case DLG_MATRIX_CARD:
        // This dialog uses the two ids the other way round: 7 brings the entered code in the
        // note's value, and 6 gives up and logs out.
        if (cancel) {
            GcSendLoginCode(reinterpret_cast<const wchar_t*>(note.value));
            // Stays disabled until APP_MATRIX_REPLY arrives, so a second code cannot be sent while
            // the first is being checked.
            FrameEnable(note.childId, false);
        } else if (confirm) {
            DestroyDialog(frame, DLG_MATRIX_CARD);
            LogOutAndReset(frame);
        }
        break;
    case DLG_CHANGE_EMAIL:
        // Either outcome ends the session, since the player has to sign in again. Only a confirmed
        // change also clears the login dialog, and the notice appears only if the note brings a
        // reply record.
        if (confirm || cancel) {
            DestroyDialog(frame, DLG_CHANGE_EMAIL);
            GcLogout();
            if (confirm)
                FrameSendMessage(GetDialog(frame, DLG_LOGIN), ACT_DLG_LOGIN_MSG_CLEAR, nullptr, nullptr);
            Reset(frame);
            if (confirm && note.value)
                TellEmailChanged(frame, *reinterpret_cast<const EmailChanged*>(note.value));
        }
        break;
    case DLG_VALIDATION_ERROR:
        // The dialog goes away whatever the answer, before the next step opens a dialog of its
        // own. The login dialog is still hidden from OnLoginAccepted, so the branches that return
        // to it call Reset.
        DestroyDialog(frame, DLG_VALIDATION_ERROR);
        if (confirm) {
            OpenDialog(frame, DLG_CHANGE_EMAIL, 0, nullptr);
        } else if (cancel) {
            LogOutAndReset(frame);
        } else if (note.notifyId == VALIDATION_NOTIFY_SKIP) {
            // Resumes the chain at the step that OnLoginAccepted left out.
            CheckEula(frame);
        } else if (note.notifyId == VALIDATION_NOTIFY_LATER) {
            // The session is kept here: there is no logout, and confirming the notice continues
            // with CheckEula from ScreenOnNotify.
            Reset(frame);
            UiMsgDialogCreate(frame, SCREEN_CHILD_VALIDATION_NOTICE,
                              TextEncodeArgs(TEXT_VALIDATION_NOTICE, TEXT_PARAM_STR1, State(frame)->m_login.accountName,
                                             TEXT_PARAM_END),
                              false, false);
        }
        break;
    case DLG_CHOOSE_ACCOUNT:
        if (confirm)
            GcChooseGameAccount(reinterpret_cast<const wchar_t*>(note.value));
        else if (cancel)
            GcCancelRequest(ACT_LOGIN_CANCEL_CODE);
        // The login dialog comes back after both answers, but only a cancel withdraws the request;
        // after a choice it is still running.
        if (confirm || cancel) {
            DestroyDialog(frame, DLG_CHOOSE_ACCOUNT);
            Reset(frame);
        }
        break;
    case DLG_SECONDARY_AUTH:
        // Here 6 is the player giving up, so the pending request is withdrawn. Success does not
        // come through this branch but through OnLoginAccepted.
        if (confirm) {
            DestroyDialog(frame, DLG_SECONDARY_AUTH);
            GcCancelRequest(ACT_LOGIN_CANCEL_CODE);
            Reset(frame);
        }
        break;
    default: break;
    }
}

void ScreenOnNotify(uint32_t frame, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case SCREEN_CHILD_HIDE_UI:
        // The button sends other notifications too; just these two change the stored preference.
        if (note.notifyId == CTLBTN_NOTIFY_CHECKED || note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            PrefSetFlag(PREF_FLAG_HIDE_UI, note.notifyId == CTLBTN_NOTIFY_CHECKED);
        break;
    case SCREEN_CHILD_OPTIONS:
        if (note.notifyId == SCREEN_NOTIFY_CONFIRM)
            FrameBroadcast(UI_MSG_OPEN_OPTIONS, nullptr, 0);
        break;
    case SCREEN_CHILD_VALIDATION_NOTICE:
        if (note.notifyId == SCREEN_NOTIFY_CONFIRM)
            CheckEula(frame);
        break;
    case SCREEN_CHILD_MATRIX_ERROR:
        if (note.notifyId == SCREEN_NOTIFY_CONFIRM) {
            // The error box goes first, then the card it belongs to, which was left open beneath
            // it.
            FrameDestroy(note.childId);
            DestroyDialog(frame, DLG_MATRIX_CARD);
            LogOutAndReset(frame);
        }
        break;
    default:
        if (note.childCode >= ACT_LOGIN_DIALOG_CODE && note.childCode < ACT_LOGIN_DIALOG_CODE + DIALOGS)
            OnStepDialog(frame, note);
        break;
    }
}

void ScreenOnApp(uint32_t frame, const FrameMsgApp& app) {
    // Takes the first four bytes of the event as a number; a shorter payload gives 0 and is not
    // read.
    uint32_t word = app.bytes >= sizeof(uint32_t) ? *static_cast<const uint32_t*>(app.data) : 0;
    switch (app.code) {
    case APP_TERRITORY:
        // The signed conversion turns 0xFFFFFFFF into -1, the unknown territory, and the rating
        // then follows the locale again.
        State(frame)->m_territory = int32_t(word);
        ActFrLoginUpdateRating(frame, EffectiveTerritory(*State(frame)));
        break;
    case APP_PROFILE:
        // The news is created once. If a secondary authentication is in front when the profile
        // arrives, it starts hidden so as not to appear beside that dialog.
        if (!FrameGetChild(frame, SCREEN_CHILD_MOTD))
            CreateMotd(frame, GetDialog(frame, DLG_SECONDARY_AUTH) != 0);
        break;
    case APP_MATRIX_REPLY: {
        uint32_t matrix = GetDialog(frame, DLG_MATRIX_CARD);
        // A reply that comes after the dialog was closed has nothing to act on.
        if (!matrix)
            break;
        FrameEnable(matrix, true);
        if (word) {
            // The box is chosen by the event code, not by the error word. The card stays open
            // until the player confirms the box, which then logs out.
            UiErrorDialogCreateForCode(frame, SCREEN_CHILD_MATRIX_ERROR, APP_MATRIX_REPLY);
            break;
        }
        FrameDestroy(matrix);
        SignedIn(frame);
        break;
    }
    default: break;
    }
}

// The logo by the text language and the user's language: Japanese, Chinese, or the common one.
void DrawLogo(uint32_t frame, const FrameMsgDraw& draw) {
    // The frame is drawn in layers, and a pass that does not include bit 5 (value 32) must not add
    // the logo again.
    if (!(draw.invalidLayers & (1u << LOGO_LAYER)))
        return;
    uint32_t text = UiGetCurrentLanguage(0), user = OsGetUserLanguage();
    uint32_t art = 134737;
    float w = 512, h = 128, offset = -18;
    // Either language is enough, and 6 is tested before 7: a text language of 7 with a user
    // language of 6 gets the art for 6.
    if (text == 6 || user == 6) {
        art = 164309;
        h = 256;
        offset = 0;
    } else if (text == 7 || user == 7) {
        art = 199311;
        h = 256;
        offset = 26;
    }
    float width = draw.windowWidth, height = draw.windowHeight;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    // Centred across the window and placed against its height. For a window of 1024 by 768 the
    // common logo gets 256, 622, 768, 750: 512 wide, 128 high, shifted by the offset of -18.
    MathRect rect = {width / 2 - w / 2, height - h + offset, width / 2 + w / 2, height + offset};
    FrameContentAddArt(frame, rect, name, FrameArtDims{uint32_t(w), uint32_t(h)}, Vec2{0, 0}, Vec2{w, h}, 7, 18,
                       LOGO_LAYER, nullptr);
}

void ScreenCreate(uint32_t frame, void* param) {
    ASSERT_MSG(!State(frame), "!obj");
    ActFrLoginState* state = MemNewObject<ActFrLoginState>(__FILE__, __LINE__);
    FrameSetUserData(frame, reinterpret_cast<uintptr_t>(state));
    uint32_t hide = FrameCreate(frame, 0, SCREEN_CHILD_HIDE_UI, UiCtlHideUiProc, nullptr, L"HideUi");
    FramePushClass(hide, UiCtlBorderProc, UI_CTL_BORDER_LIST);
    if (PrefGetFlag(PREF_FLAG_HIDE_UI))
        CtlBtnSetChecked(hide, true);
    // The login dialog must exist before Reset is called below, which shows and focuses it. The
    // screen's creation parameter is meant for this dialog.
    OpenDialog(frame, DLG_LOGIN, 0, param);
    uint32_t options = FrameCreate(frame, OPTIONS_STYLE, SCREEN_CHILD_OPTIONS, UiCtlBtnProc, nullptr, L"OptionsBtn");
    CtlBtnSetCodedText(options, TextEncode(TEXT_OPTIONS));
    uint32_t bar = FrameCreate(frame, 0, SCREEN_CHILD_BOTTOM_BAR, UiArtBottomBarProc, nullptr, L"BottomBar");
    FrameSetDepth(bar, -1);
    int32_t locale = OsGetLocaleTerritory();
    // A locale without a known territory counts as 0, so the fallback in EffectiveTerritory is
    // never negative.
    state->m_localeTerritory = locale < 0 ? 0 : locale;
    FrameSubscribe(frame, FRAME_MSG_APP);
    // The connection may have learned the territory before this screen existed; later changes
    // arrive as APP_TERRITORY.
    if (GcGetTerritory() >= 0)
        state->m_territory = GcGetTerritory();
    ActFrLoginUpdateRating(frame, EffectiveTerritory(*state));
    Reset(frame);
    if (!FrameGetChild(frame, SCREEN_CHILD_MOTD))
        CreateMotd(frame, false);
    FrameLoadForm(frame, UI_FORM_ACT_FR_LOGIN);
    FrameSubscribe(frame, FRAME_MSG_TEXT_LANGUAGE);
}

}  // namespace

// Returns the version to be accepted, or 0 for none. With table version 3, an accepted 2 gives 3
// and an accepted 3 gives 0. Any difference counts, so an accepted 4 gives 3 as well. A table
// version of 0 means no agreement.
uint32_t ActLoginEulaToAccept(int32_t homeTerritory, uint32_t accepted) {
    // A home territory the table does not know has no agreement to show.
    if (homeTerritory < 0 || homeTerritory >= ACT_EULA_TERRITORIES)
        return 0;
    uint32_t version = ConstEulaGet(uint32_t(homeTerritory))->version;
    return version && version != accepted ? version : 0;
}

// Without a login dialog the call does nothing. The password goes on as the message's data; the
// cast only fits the parameter type.
void ActFrLoginSubmitPassword(uint32_t loginFrame, const wchar_t* password) {
    if (uint32_t dialog = GetDialog(loginFrame, DLG_LOGIN))
        FrameSendMessage(dialog, ACT_DLG_LOGIN_MSG_SUBMIT, const_cast<wchar_t*>(password), nullptr);
}

uint32_t ActFrLoginProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frame = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE:
        // The message data points to the creation parameter, hence the extra dereference.
        ScreenCreate(frame, *static_cast<void* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(State(frame));
        // Cleared so that State gives null and not a pointer to the deleted object.
        FrameSetUserData(frame, 0);
        break;
    case FRAME_MSG_DRAWN:
        if (data)
            DrawLogo(frame, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        // Notes end here and do not reach the default procedure; whatever the parent needs is sent
        // to it explicitly.
        ScreenOnNotify(frame, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_SHOW:
        // Data is non-null when the screen is being shown; hiding it leaves the dialogs as they
        // are.
        if (data)
            Reset(frame);
        break;
    case FRAME_MSG_APP:
        ScreenOnApp(frame, *static_cast<const FrameMsgApp*>(data));
        return 0;
    // The logo depends on the text language.
    case FRAME_MSG_TEXT_LANGUAGE: FrameInvalidate(frame); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
