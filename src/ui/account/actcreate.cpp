// The account creation wizard of actwizard.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "net/gamelib/gc.h"
#include "net/gamelib/gcinterim.h"
#include "net/gamelib/gcrequest.h"
#include "ui/account/actcreateint.h"
#include "ui/account/actwizard.h"
#include "ui/account/actwizardpages.h"
#include "ui/uiart.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"

namespace {

enum CreateChild : uint32_t {
    CHILD_BOTTOM_BAR = 0,
    CHILD_EMAIL = 4,
    CHILD_BTN_CREATE = 7,
    CHILD_TOP_BAR_TEXT = 13,
    CHILD_WAIT = 15,
    CHILD_ERROR = 17,
    CHILD_MESSAGE = 18,
};

// The wizard's pages; the e-mail page is the one it shows, and "done" is only its way forward,
// which enables the create button.
const uint32_t CREATE_STATES = 7;
const int32_t STATE_EMAIL = 2;
const int32_t STATE_DONE = 3;
const uint32_t ALL_STATES = (1u << CREATE_STATES) - 1;
const uint32_t EMAIL_STATES = 1u << STATE_EMAIL;

const ActWizardRow CREATE_ROWS[] = {
    {CHILD_BOTTOM_BAR, L"BottomBar", UiArtBottomBarProc, ALL_STATES, -1, 0, 0, 0},
    {CHILD_EMAIL, L"Email", ActCrEmailProc, EMAIL_STATES, 0, ACT_PAGE_FOCUS | ACT_PAGE_PANEL_ART, 0, 0},
    {CHILD_BTN_CREATE, L"BtnCreate", UiCtlBtnProc, EMAIL_STATES, 1, ACT_PAGE_WITH_NEXT, 0, 447},
    {CHILD_TOP_BAR_TEXT, L"TopBarText", UiCtlHeaderTextProc, ALL_STATES, 1, 0, ACT_WIZARD_TOP_BAR_STYLE,
     ACT_WIZARD_TEXT_TOP_BAR},
};
const uint32_t CREATE_ROW_COUNT = sizeof(CREATE_ROWS) / sizeof(CREATE_ROWS[0]);

const TextId TEXT_TITLE_EMAIL = 76;
const TextId TEXT_CREATED = 298;
const wchar_t* const CREATE_FORM = L"ActCreate-Base";

const uint32_t NOTIFY_CLICKED = 6;

struct ActCreate {
    UiInterfaceState m_state{CREATE_STATES, STATE_EMAIL};
};

ActCreate* Wizard(const FrameMsgHdr* hdr) {
    return static_cast<ActCreate*>(*hdr->param);
}

void Show(uint32_t frame, const ActCreate& wizard) {
    // Only the e-mail page has a title of its own; the others keep the top bar's default.
    TextId title = wizard.m_state.m_current == STATE_EMAIL ? TEXT_TITLE_EMAIL : ACT_WIZARD_TEXT_TOP_BAR;
    ActWizardShow(frame, CREATE_ROWS, CREATE_ROW_COUNT, wizard.m_state, ActWizardPage{title, CREATE_FORM},
                  CHILD_TOP_BAR_TEXT);
}

void EnablePages(uint32_t frame, const ActCreate& wizard, bool enable) {
    ActWizardEnable(frame, CREATE_ROWS, CREATE_ROW_COUNT, wizard.m_state, enable);
}

void Create(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    ActCreate* wizard = MemNewObject<ActCreate>(__FILE__, __LINE__);
    *hdr->param = wizard;
    FrameSubscribe(hdr->frameId, FRAME_MSG_APP);
    Show(hdr->frameId, *wizard);
}

void RequestAccount(uint32_t frame, ActCreate* wizard) {
    uint32_t emailFrame = FrameGetChild(frame, CHILD_EMAIL);
    ASSERT_MSG(emailFrame, "emailFrame");
    EnablePages(frame, *wizard, false);
    FrameCreate(frame, 0, CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    ActLoginCredentials credentials = {};
    FrameSendMessage(emailFrame, ACT_EMAIL_MSG_GET_CREDENTIALS, &credentials, nullptr);
    GcCreateAccount(credentials.accountName, credentials.password);
    ActLoginWipe(&credentials);
}

void OnReply(uint32_t frame, ActCreate* wizard, const FrameMsgApp& app) {
    if (app.code != GC_EVENT_ACCOUNT_CREATED)
        return;
    if (app.bytes < sizeof(uint32_t)) {
        LogMsg(1, "ActCreate: account reply of %u bytes ignored", app.bytes);
        return;
    }
    if (uint32_t wait = FrameGetChild(frame, CHILD_WAIT))
        FrameDestroy(wait);
    uint32_t error = *static_cast<const uint32_t*>(app.data);
    if (error == GC_ERROR_NONE)
        UiMsgDialogCreate(frame, CHILD_MESSAGE, TextEncode(TEXT_CREATED), false, false);
    else if (error == GC_ERROR_CANCELLED)
        EnablePages(frame, *wizard, true);
    else
        UiErrorDialogCreateForCode(frame, CHILD_ERROR, GC_EVENT_ACCOUNT_CREATED);
}

void OnNotify(uint32_t frame, ActCreate* wizard, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CHILD_EMAIL:
        if (note.notifyId == ACT_EMAIL_NOTIFY_VALID || note.notifyId == ACT_EMAIL_NOTIFY_INVALID) {
            bool valid = note.notifyId == ACT_EMAIL_NOTIFY_VALID;
            UiInterfaceStateSetNext(&wizard->m_state, valid ? STATE_DONE : UI_INTERFACE_STATE_NONE);
            Show(frame, *wizard);
        }
        break;
    case CHILD_BTN_CREATE:
        if (note.notifyId == NOTIFY_CLICKED)
            RequestAccount(frame, wizard);
        break;
    case CHILD_MESSAGE:
        // The account exists: the player signs in with it on the login screen.
        if (note.notifyId == NOTIFY_CLICKED) {
            ActWizardClose(frame);
            GcLogout();
        }
        break;
    case CHILD_ERROR:
        if (note.notifyId == NOTIFY_CLICKED) {
            FrameDestroy(note.childId);
            EnablePages(frame, *wizard, true);
        }
        break;
    default: break;
    }
}

}  // namespace

uint32_t ActCreateProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frame = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: Create(hdr); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(Wizard(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY: OnNotify(frame, Wizard(hdr), *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_APP: OnReply(frame, Wizard(hdr), *static_cast<const FrameMsgApp*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
