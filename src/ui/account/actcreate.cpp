// The account creation wizard of actwizard.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "ui/account/actcreateint.h"
#include "ui/account/actint.h"
#include "ui/account/actwizard.h"
#include "ui/account/actwizardpages.h"
#include "ui/uiart.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace {

// The wait, error and message children are not in CREATE_ROWS: RequestAccount and CreateOnReply
// create them when needed, and the handlers here find them again by these codes.
enum CreateChild : uint32_t {
    CREATE_CHILD_BOTTOM_BAR = 0,
    CREATE_CHILD_EMAIL = 4,
    CREATE_CHILD_BTN_CREATE = 7,
    CREATE_CHILD_TOP_BAR_TEXT = 13,
    CREATE_CHILD_WAIT = 15,
    CREATE_CHILD_ERROR = 17,
    CREATE_CHILD_MESSAGE = 18,
};

// The wizard's pages; the e-mail page is the one it shows, and "done" is only its way forward,
// which enables the create button.
const uint32_t CREATE_STATES = 7;
const int32_t CREATE_STATE_EMAIL = 2;
const int32_t CREATE_STATE_DONE = 3;
// One bit for each state: (1 << 7) - 1 is 0x7F, bits 0 to 6.
const uint32_t CREATE_ALL_STATES = (1u << CREATE_STATES) - 1;
const uint32_t EMAIL_STATES = 1u << CREATE_STATE_EMAIL;

// The state masks keep both bars in all seven states, while the e-mail page and the create button
// belong to state 2 alone, whose mask is 1 << 2 = 4.
const ActWizardRow CREATE_ROWS[] = {
    {CREATE_CHILD_BOTTOM_BAR, L"BottomBar", UiArtBottomBarProc, CREATE_ALL_STATES, -1, 0, 0, 0},
    {CREATE_CHILD_EMAIL, L"Email", ActCrEmailProc, EMAIL_STATES, 0, ACT_PAGE_FOCUS | ACT_PAGE_PANEL_ART, 0, 0},
    {CREATE_CHILD_BTN_CREATE, L"BtnCreate", UiCtlBtnProc, EMAIL_STATES, 1, ACT_PAGE_WITH_NEXT, 0, 447},
    {CREATE_CHILD_TOP_BAR_TEXT, L"TopBarText", UiCtlHeaderTextProc, CREATE_ALL_STATES, 1, 0, ACT_WIZARD_TOP_BAR_STYLE,
     ACT_WIZARD_TEXT_TOP_BAR},
};
const uint32_t CREATE_ROW_COUNT = sizeof(CREATE_ROWS) / sizeof(CREATE_ROWS[0]);

const TextId TEXT_TITLE_EMAIL = 76;
const TextId TEXT_CREATED = 298;

// RequestAccount calls through this pointer, so that ActCreateTestSetRequest can put a recorder in
// place of the real request.
void (*s_createAccount)(const wchar_t*, const wchar_t*) = GcCreateAccount;

struct ActCreate {
    UiInterfaceState m_state{CREATE_STATES, CREATE_STATE_EMAIL};
};

// Valid from CreateOnCreate until FRAME_MSG_DESTROY, which deletes the object and clears the slot.
ActCreate* CreateWizardOf(const FrameMsgHdr* hdr) {
    return static_cast<ActCreate*>(*hdr->param);
}

void CreateShow(uint32_t frame, const ActCreate& wizard) {
    // Only the e-mail page has a title of its own; the others keep the top bar's default.
    TextId title = wizard.m_state.m_current == CREATE_STATE_EMAIL ? TEXT_TITLE_EMAIL : ACT_WIZARD_TEXT_TOP_BAR;
    ActWizardShow(frame, CREATE_ROWS, CREATE_ROW_COUNT, wizard.m_state, ActWizardPage{title, UI_FORM_ACT_CREATE_BASE},
                  CREATE_CHILD_TOP_BAR_TEXT);
}

// Off when a request starts; on again after a cancelled reply or once the error dialog is
// dismissed.
void CreateEnablePages(uint32_t frame, const ActCreate& wizard, bool enable) {
    ActWizardEnable(frame, CREATE_ROWS, CREATE_ROW_COUNT, wizard.m_state, enable);
}

void CreateOnCreate(const FrameMsgHdr* hdr) {
    // A second creation on the same frame would overwrite the pointer and leak the first object.
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    ActCreate* wizard = MemNewObject<ActCreate>(__FILE__, __LINE__);
    *hdr->param = wizard;
    // Server replies arrive as FRAME_MSG_APP and end in CreateOnReply.
    FrameSubscribe(hdr->frameId, FRAME_MSG_APP);
    FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
    CreateShow(hdr->frameId, *wizard);
}

// The pages are disabled and the wait dialog is up before the request goes out, so a second click
// cannot send another request, and even an immediate reply finds the dialog to remove.
void RequestAccount(uint32_t frame, ActCreate* wizard) {
    uint32_t emailFrame = FrameGetChild(frame, CREATE_CHILD_EMAIL);
    ASSERT_MSG(emailFrame, "emailFrame");
    CreateEnablePages(frame, *wizard, false);
    FrameCreate(frame, 0, CREATE_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    ActLoginCredentials credentials = {};
    FrameSendMessage(emailFrame, ACT_EMAIL_MSG_GET_CREDENTIALS, &credentials, nullptr);
    s_createAccount(credentials.accountName, credentials.password);
    // The plain password is wiped as soon as the request returns, so a request function must not
    // keep the pointers it was given.
    ActLoginWipe(&credentials);
}

void CreateOnReply(uint32_t frame, ActCreate* wizard, const FrameMsgApp& app) {
    if (app.code != GC_EVENT_ACCOUNT_CREATED)
        return;
    // The result is read from the first four bytes. A shorter reply, say of 2 bytes, returns
    // before the wait dialog is touched, and the wizard goes on waiting.
    if (app.bytes < sizeof(uint32_t)) {
        LogMsg(1, "ActCreate: account reply of %u bytes ignored", app.bytes);
        return;
    }
    if (uint32_t wait = FrameGetChild(frame, CREATE_CHILD_WAIT))
        FrameDestroy(wait);
    uint32_t error = *static_cast<const uint32_t*>(app.data);
    // Only a cancelled request enables the pages at once. Success and other errors, such as 42,
    // leave them disabled beneath a dialog, and CreateOnNotify decides what follows when it is
    // clicked.
    if (error == GC_ERROR_NONE)
        UiMsgDialogCreate(frame, CREATE_CHILD_MESSAGE, TextEncode(TEXT_CREATED), false, false);
    else if (error == GC_ERROR_CANCELLED)
        CreateEnablePages(frame, *wizard, true);
    else
        UiErrorDialogCreate(frame, CREATE_CHILD_ERROR, GC_EVENT_ACCOUNT_CREATED, app.data, app.bytes);
}

void CreateOnNotify(uint32_t frame, ActCreate* wizard, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case CREATE_CHILD_EMAIL:
        if (note.notifyId == ACT_EMAIL_NOTIFY_VALID || note.notifyId == ACT_EMAIL_NOTIFY_INVALID) {
            bool valid = note.notifyId == ACT_EMAIL_NOTIFY_VALID;
            // The page's verdict becomes the wizard's next state: "done" if valid, none if not.
            // The current state stays on the e-mail page, and CreateShow must run again for the
            // create button to follow.
            UiInterfaceStateSetNext(&wizard->m_state, valid ? CREATE_STATE_DONE : UI_INTERFACE_STATE_NONE);
            CreateShow(frame, *wizard);
        }
        break;
    case CREATE_CHILD_BTN_CREATE:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            RequestAccount(frame, wizard);
        break;
    case CREATE_CHILD_MESSAGE:
        // The account exists: the player signs in with it on the login screen.
        if (note.notifyId == ACT_NOTIFY_CLICKED) {
            ActWizardClose(frame);
            GcLogout();
        }
        break;
    case CREATE_CHILD_ERROR:
        if (note.notifyId == ACT_NOTIFY_CLICKED) {
            // childId is the dialog's frame, whereas childCode is only its number under the
            // wizard.
            FrameDestroy(note.childId);
            CreateEnablePages(frame, *wizard, true);
        }
        break;
    default: break;
    }
}

}  // namespace

// Creation and destruction also go on to FrameDefProc; notices and server events end here with 0.
uint32_t ActCreateProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frame = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        CreateOnCreate(hdr);
        break;
    case FRAME_MSG_DESTROY:
        // The slot is cleared after the delete because FrameDefProc still receives this header.
        MemDeleteObject(CreateWizardOf(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        CreateOnNotify(frame, CreateWizardOf(hdr), *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP:
        CreateOnReply(frame, CreateWizardOf(hdr), *static_cast<const FrameMsgApp*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Null puts the real request back.
void ActCreateTestSetRequest(void (*create)(const wchar_t* address, const wchar_t* password)) {
    s_createAccount = create ? create : GcCreateAccount;
}
