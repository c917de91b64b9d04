// The account edit wizard of actwizard.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcaccount.h"
#include "engine/net/gamelib/gcrequest.h"
#include "ui/account/acteditint.h"
#include "ui/account/actint.h"
#include "ui/account/actwizard.h"
#include "ui/account/actwizardpages.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"
#include "ui/uiwizardbtn.h"

namespace {

// Each of these has a row in EDIT_ROWS except the error dialog, the message and the wait box,
// which are created when needed.
enum EditChild : uint32_t {
    EDIT_CHILD_WEB = 1,
    EDIT_CHILD_ADDRESS = 2,
    EDIT_CHILD_BOTTOM_BAR = 3,
    EDIT_CHILD_BTN_CANCEL = 7,
    EDIT_CHILD_BTN_CHANGE = 8,
    EDIT_CHILD_BTN_NEXT = 10,
    EDIT_CHILD_BTN_PREV = 11,
    EDIT_CHILD_BTN_RESET = 12,
    EDIT_CHILD_TOP_BAR_TEXT = 13,
    EDIT_CHILD_EMAIL = 14,
    EDIT_CHILD_PASSWORD = 15,
    EDIT_CHILD_PASSWORD_RESET = 16,
    EDIT_CHILD_TYPE_EXPLAIN = 17,
    EDIT_CHILD_TYPE_ACCOUNT_NAME = 18,
    EDIT_CHILD_TYPE_PASSWORD = 20,
    EDIT_CHILD_TYPE_ADDRESS = 21,
    EDIT_CHILD_BORDER = 22,
    EDIT_CHILD_OVREL_EXPLAIN = 23,
    EDIT_CHILD_ERROR = 28,
    EDIT_CHILD_MESSAGE = 29,
    EDIT_CHILD_WAIT = 34,
};

// The pages. 2 to 11 stand for changes made on the account web site; 13 and 14 are the password
// reset, 15 to 21 the type pages of the login types.
enum EditState : int32_t {
    // The values are also bit positions in the masks of EDIT_ROWS and the cases of PageOf. Values
    // 2 to 11 must stay together, because Next tests them as a range.
    EDIT_STATE_ADDRESS = 2,
    EDIT_STATE_PASSWORD = 3,
    EDIT_STATE_WEB_ACCOUNT_NAME = 5,
    EDIT_STATE_WEB_RMCOIN = 6,
    EDIT_STATE_WEB_RMCOIN_OTHER = 7,
    EDIT_STATE_WEB_TYPE_20 = 8,
    EDIT_STATE_WEB_TYPE_20_PASSWORD = 9,
    EDIT_STATE_WEB_OVREL = 10,
    EDIT_STATE_EMAIL = 11,
    EDIT_STATE_PASSWORD_RESET = 13,
    EDIT_STATE_PASSWORD_RESET_WEB = 14,
    EDIT_STATE_TYPE_DEFAULT = 15,
    EDIT_STATE_TYPE_ACCOUNT_NAME = 17,
    EDIT_STATE_TYPE_RMCOIN_OTHER = 18,
    EDIT_STATE_TYPE_RMCOIN = 19,
    EDIT_STATE_TYPE_20 = 20,
    EDIT_STATE_TYPE_OVREL = 21,
    EDIT_STATES = 24,
};

constexpr uint32_t Bit(int32_t state) {
    return 1u << state;
}
// Both ends are included: Range(4, 10) is 0x7FF without 0xF, so 0x7F0. The last state can be at
// most 30, since 31 would shift a 32-bit value by 32.
constexpr uint32_t Range(int32_t first, int32_t last) {
    return ((1u << (last + 1)) - 1) & ~((1u << first) - 1);
}

const uint32_t EDIT_ALL_STATES = Range(0, EDIT_STATES - 1);
// State 16 is left out of the type pages, which is why this is not one plain range.
const uint32_t TYPE_PAGES = Bit(15) | Range(17, 21);

// Ties each child to the states it belongs to through a bit mask: the change button goes with
// states 2, 3 and 11, the reset button with 13 alone. A new page needs its bit in the row of each
// child it shows, and a case in PageOf unless the default suits it.
const ActWizardRow EDIT_ROWS[] = {
    {EDIT_CHILD_WEB, L"AccountEditWeb", ActEditWebProc, Range(4, 10), 0, 0, 0, 0},
    {EDIT_CHILD_ADDRESS, L"Address", ActCrAddressProc, Bit(2), 0, 0, 0, 0},
    {EDIT_CHILD_BOTTOM_BAR, L"BottomBar", UiArtBottomBarProc, EDIT_ALL_STATES, -1, 0, 0, 0},
    {EDIT_CHILD_BTN_CANCEL, L"BtnCancel", UiCtlBtnCancelProc, Range(12, 21) | Bit(23), 0, 0, 0, 0},
    {EDIT_CHILD_BTN_CHANGE, L"BtnChange", UiCtlBtnProc, Bit(2) | Bit(3) | Bit(11), 0, 0, 0, 28},
    {EDIT_CHILD_BTN_NEXT, L"BtnNext", UiCtlBtnNextProc, Bit(1) | Bit(14) | Bit(15) | Range(17, 21), 0,
     ACT_PAGE_WITH_NEXT, 0, 0},
    {EDIT_CHILD_BTN_PREV, L"BtnPrev", UiCtlBtnPrevProc, Range(0, 11) | Bit(22), 0, ACT_PAGE_WITH_PREV, 0, 0},
    {EDIT_CHILD_BTN_RESET, L"BtnReset", UiCtlBtnProc, Bit(13), 0, 0, 0, 31},
    {EDIT_CHILD_TOP_BAR_TEXT, L"TopBarText", UiCtlHeaderTextProc, EDIT_ALL_STATES, 0, 0, ACT_WIZARD_TOP_BAR_STYLE,
     ACT_WIZARD_TEXT_TOP_BAR},
    {EDIT_CHILD_EMAIL, L"Email", ActEditWebProc, Bit(11), 0, 0, 0, 0},
    {EDIT_CHILD_PASSWORD, L"Password", ActEditWebProc, Bit(3), 0, 0, 0, 0},
    {EDIT_CHILD_PASSWORD_RESET, L"PasswordReset", ActEditWebProc, Bit(13) | Bit(14), 0, ACT_PAGE_FOCUS,
     ACT_EDIT_WEB_STYLE_NAME, 0},
    {EDIT_CHILD_TYPE_EXPLAIN, L"TypeExplainText", UiCtlHeaderTextProc, TYPE_PAGES, 0, ACT_PAGE_PANEL_ART, 0, 136,
     ACT_EDIT_PANEL_ART_TYPE_EXPLAIN},
    {EDIT_CHILD_TYPE_ACCOUNT_NAME, L"TypeAccountNameBtn", UiCtlBtnProc, Bit(15) | Bit(17), 0, 0, 0, 137},
    {EDIT_CHILD_TYPE_PASSWORD, L"TypePasswordBtn", UiCtlBtnProc, TYPE_PAGES, 0, 0, 0, 140},
    {EDIT_CHILD_TYPE_ADDRESS, L"TypeAddressBtn", UiCtlBtnProc, TYPE_PAGES, 0, 0, 0, 138},
    {EDIT_CHILD_BORDER, L"Border", UiCtlBorderProc, Range(15, 21), 0, 0, 0, 0},
    {EDIT_CHILD_OVREL_EXPLAIN, L"OvrelExplain", CtlTextMlProc, TYPE_PAGES, 1, 0, 0, 41047},
};
const uint32_t EDIT_ROW_COUNT = sizeof(EDIT_ROWS) / sizeof(EDIT_ROWS[0]);

// Gives the top bar's text and the form for a state. States 0, 1, 12, 16, 22 and 23 have no case
// and take the default.
ActWizardPage PageOf(int32_t state) {
    switch (state) {
    case 2:
        return {147, UI_FORM_ACT_EDIT_BASE};
    case 3:
        return {146, UI_FORM_ACT_EDIT_BASE};
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return {80, UI_FORM_ACT_EDIT_BASE};
    case 5:
    case 11:
        return {148, UI_FORM_ACT_EDIT_BASE};
    case 13:
    case 14:
        return {339, UI_FORM_ACT_EDIT_BASE};
    case 15:
    case 17:
        return {149, UI_FORM_ACT_EDIT_TYPE_DEFAULT};
    case 18:
        return {151, UI_FORM_ACT_EDIT_TYPE_RM_COIN};
    case 19:
        return {150, UI_FORM_ACT_EDIT_TYPE_RM_COIN};
    case 20:
        return {152, UI_FORM_ACT_EDIT_TYPE_RM_COIN};
    case 21:
        return {153, UI_FORM_ACT_EDIT_TYPE_OVREL};
    default:
        return {ACT_WIZARD_TEXT_TOP_BAR, UI_FORM_ACT_EDIT_BASE};
    }
}

// The account types with a type page of their own.
int32_t TypePage(uint32_t accountType) {
    // Types 4 and 13 share a page, and a type not listed gets the default page, so the wizard
    // always has a page to start on.
    switch (accountType) {
    case 4:
    case 13:
        return EDIT_STATE_TYPE_RMCOIN;
    case 8:
        return EDIT_STATE_TYPE_OVREL;
    case 9:
        return EDIT_STATE_TYPE_RMCOIN_OTHER;
    default:
        return EDIT_STATE_TYPE_DEFAULT;
    }
}

// The targets picked by this function and the two below all lie between 2 and 11, so Next answers
// them by opening the account site.
int32_t AccountNameTarget(int32_t state) {
    return state == EDIT_STATE_TYPE_ACCOUNT_NAME ? EDIT_STATE_WEB_ACCOUNT_NAME : EDIT_STATE_EMAIL;
}

int32_t PasswordTarget(int32_t state) {
    switch (state) {
    case EDIT_STATE_TYPE_RMCOIN_OTHER:
        return EDIT_STATE_WEB_RMCOIN_OTHER;
    case EDIT_STATE_TYPE_RMCOIN:
        return EDIT_STATE_WEB_RMCOIN;
    case EDIT_STATE_TYPE_20:
        return EDIT_STATE_WEB_TYPE_20_PASSWORD;
    // Covers states 15, 17 and 21, which also show the password button.
    default:
        return EDIT_STATE_PASSWORD;
    }
}

// Differs from PasswordTarget for states 20 and 21: 20 leads to 8 instead of 9, and 21 has a
// target of its own. States 18 and 19 lead to the same page from either button.
int32_t AddressTarget(int32_t state) {
    switch (state) {
    case EDIT_STATE_TYPE_RMCOIN_OTHER:
        return EDIT_STATE_WEB_RMCOIN_OTHER;
    case EDIT_STATE_TYPE_RMCOIN:
        return EDIT_STATE_WEB_RMCOIN;
    case EDIT_STATE_TYPE_20:
        return EDIT_STATE_WEB_TYPE_20;
    case EDIT_STATE_TYPE_OVREL:
        return EDIT_STATE_WEB_OVREL;
    default:
        return EDIT_STATE_ADDRESS;
    }
}

// Where the account's changes are made.
const uint32_t URL_ACCOUNT_SITE = 17;
const TextId TEXT_RESET_SENT = 341;
const uint32_t RESULT_CHANGE_ON_SITE = 84;

// GC_EVENT_PASSWORD_RESET: the error, then the server's 64-character text.
struct ResetReply {
    // Filled by a plain copy of the reply's bytes, so the order and size of the fields must match
    // what the event delivers.
    uint32_t error;
    wchar_t text[GC_ACCOUNT_NAME_CHARS];
};

struct ActEdit {
    UiInterfaceState m_state{EDIT_STATES};
};

// Valid from EditCreate until FRAME_MSG_DESTROY, which frees the wizard and empties the slot.
ActEdit* EditWizardOf(const FrameMsgHdr* hdr) {
    return static_cast<ActEdit*>(*hdr->param);
}

// Has to follow a change of the state, whether of the current page or the chosen next one, because
// the children on screen are brought up to date here.
void EditShow(uint32_t frame, const ActEdit& wizard) {
    ActWizardShow(frame, EDIT_ROWS, EDIT_ROW_COUNT, wizard.m_state, PageOf(wizard.m_state.m_current),
                  EDIT_CHILD_TOP_BAR_TEXT);
}

void EditEnablePages(uint32_t frame, const ActEdit& wizard, bool enable) {
    ActWizardEnable(frame, EDIT_ROWS, EDIT_ROW_COUNT, wizard.m_state, enable);
}

void EditCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    // Owned by the frame through its parameter slot. It is stored there before the page is shown,
    // since EditOnNotify fetches the wizard from the slot.
    ActEdit* wizard = MemNewObject<ActEdit>(__FILE__, __LINE__);
    *hdr->param = wizard;
    // The style decides first: a password reset starts on its own page whatever the account type
    // is.
    int32_t start =
        (hdr->style & ACT_EDIT_STYLE_PASSWORD_RESET) ? EDIT_STATE_PASSWORD_RESET : TypePage(GcGetAccountType());
    UiInterfaceStateSet(&wizard->m_state, start);
    EditShow(hdr->frameId, *wizard);
}

// A next page on the web site is opened there, the wizard staying where it is.
void Next(uint32_t frame, ActEdit* wizard) {
    int32_t next = UiInterfaceStateGetNext(wizard->m_state);
    if (next == UI_INTERFACE_STATE_NONE)
        return;
    // The chosen page is neither entered nor cleared, so pressing next again opens the site again.
    if (next >= EDIT_STATE_ADDRESS && next <= EDIT_STATE_EMAIL) {
        UiOpenUrlId(URL_ACCOUNT_SITE);
        return;
    }
    UiInterfaceStateAdvance(&wizard->m_state);
    EditShow(frame, *wizard);
}

// Only notes where the next button will lead; the current page does not change until Next advances
// it.
void SetNext(uint32_t frame, ActEdit* wizard, int32_t next) {
    UiInterfaceStateSetNext(&wizard->m_state, next);
    EditShow(frame, *wizard);
}

// The reset button belongs to state 13, where the page with the name exists too, so the assertion
// holds. The name is copied out before the pages are disabled, and the frame subscribes before the
// request goes out so that it is listening for the reply.
void RequestReset(uint32_t frame, ActEdit* wizard) {
    uint32_t page = FrameGetChild(frame, EDIT_CHILD_PASSWORD_RESET);
    ASSERT_MSG(page, "resetFrame");
    wchar_t name[GC_ACCOUNT_NAME_CHARS];
    FrameSendMessage(page, ACT_EDIT_WEB_MSG_GET_NAME, name, nullptr);
    EditEnablePages(frame, *wizard, false);
    FrameCreate(frame, 0, EDIT_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    FrameSubscribe(frame, FRAME_MSG_APP);
    GcRequestPasswordReset(name);
}

void OnResetReply(uint32_t frame, ActEdit* wizard, const FrameMsgApp& app) {
    if (app.code != GC_EVENT_PASSWORD_RESET)
        return;
    // Too short to hold even the error, such a reply is dropped with the wait box and the
    // subscription left in place.
    if (app.bytes < sizeof(uint32_t)) {
        LogMsg(1, "ActEdit: password reset reply of %u bytes ignored", app.bytes);
        return;
    }
    if (uint32_t wait = FrameGetChild(frame, EDIT_CHILD_WAIT))
        FrameDestroy(wait);
    FrameUnsubscribe(frame, FRAME_MSG_APP);
    // If an error dialog is already up, the pages stay as they are and are enabled when it is
    // closed, in EditOnNotify.
    if (!FrameGetChild(frame, EDIT_CHILD_ERROR))
        EditEnablePages(frame, *wizard, true);
    // Zeroed first and then filled with no more than its own size: a reply of 4 bytes gives the
    // error and an empty text, and a longer one than the struct is cut.
    ResetReply reply = {};
    MemCopy(&reply, app.data, app.bytes < sizeof(reply) ? app.bytes : sizeof(reply));
    // The server's text need not end within its field.
    reply.text[GC_ACCOUNT_NAME_CHARS - 1] = 0;
    switch (reply.error) {
    case GC_ERROR_NONE:
        // A click on this message closes the wizard, as the cancel button does.
        UiMsgDialogCreate(frame, EDIT_CHILD_MESSAGE,
                          TextEncodeArgs(TEXT_RESET_SENT, TEXT_PARAM_STR1, reply.text, TEXT_PARAM_END), false, false);
        break;
    case RESULT_CHANGE_ON_SITE:
        // The order matters. The wizard moves to state 14, takes 10 as its next page, and Next
        // then opens the account site because 10 lies in the web range. It stays on 14, where the
        // next button can open the site once more.
        UiInterfaceStateSet(&wizard->m_state, EDIT_STATE_PASSWORD_RESET_WEB);
        SetNext(frame, wizard, EDIT_STATE_WEB_OVREL);
        Next(frame, wizard);
        break;
    // Nothing is left to do: the wait box is gone and the pages were dealt with above.
    case GC_ERROR_CANCELLED: break;
    default:
        UiErrorDialogCreateForCode(frame, EDIT_CHILD_ERROR, GC_EVENT_PASSWORD_RESET);
        break;
    }
}

void EditOnNotify(uint32_t frame, ActEdit* wizard, const FrameNotifyRecord& note) {
    // The type pages' targets depend on the page the button was pressed on, so the current state
    // is read before anything changes it.
    int32_t state = wizard->m_state.m_current;
    bool clicked = note.notifyId == ACT_NOTIFY_CLICKED;
    switch (note.childCode) {
    case EDIT_CHILD_TYPE_ACCOUNT_NAME:
        if (clicked)
            SetNext(frame, wizard, AccountNameTarget(state));
        break;
    case EDIT_CHILD_TYPE_PASSWORD:
        if (clicked)
            SetNext(frame, wizard, PasswordTarget(state));
        break;
    case EDIT_CHILD_TYPE_ADDRESS:
        if (clicked)
            SetNext(frame, wizard, AddressTarget(state));
        break;
    case EDIT_CHILD_BTN_NEXT:
        if (clicked)
            Next(frame, wizard);
        break;
    case EDIT_CHILD_BTN_PREV:
        if (clicked) {
            UiInterfaceStateBack(&wizard->m_state);
            EditShow(frame, *wizard);
        }
        break;
    // The changes themselves are made on the account web site.
    case EDIT_CHILD_BTN_CHANGE:
        if (clicked)
            UiOpenUrlId(URL_ACCOUNT_SITE);
        break;
    case EDIT_CHILD_BTN_RESET:
        if (clicked)
            RequestReset(frame, wizard);
        break;
    case EDIT_CHILD_ADDRESS:
        // Both ids are tested so that another notification from the address page cannot disable
        // the change button by mistake.
        if (note.notifyId == ACT_ADDRESS_NOTIFY_VALID || note.notifyId == ACT_ADDRESS_NOTIFY_INVALID)
            FrameEnable(FrameGetChild(frame, EDIT_CHILD_BTN_CHANGE), note.notifyId == ACT_ADDRESS_NOTIFY_VALID);
        break;
    case EDIT_CHILD_BTN_CANCEL:
    case EDIT_CHILD_MESSAGE:
        if (clicked)
            ActWizardClose(frame);
        break;
    case EDIT_CHILD_WEB:
    case EDIT_CHILD_EMAIL:
    case EDIT_CHILD_PASSWORD:
    case EDIT_CHILD_PASSWORD_RESET:
        if (note.notifyId == ACT_EDIT_NOTIFY_CLOSE)
            ActWizardClose(frame);
        break;
    case EDIT_CHILD_ERROR:
        if (clicked) {
            FrameDestroy(note.childId);
            // Forgets the chosen next page, so Next does nothing until a new choice is made.
            UiInterfaceStateSetNext(&wizard->m_state, UI_INTERFACE_STATE_NONE);
            EditEnablePages(frame, *wizard, true);
        }
        break;
    default: break;
    }
}

}  // namespace

uint32_t ActEditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frame = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        EditCreate(hdr);
        break;
    case FRAME_MSG_DESTROY:
        // Freed before the default handling runs, and the slot is emptied with it so that no stale
        // pointer stays behind.
        MemDeleteObject(EditWizardOf(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        EditOnNotify(frame, EditWizardOf(hdr), *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP:
        OnResetReply(frame, EditWizardOf(hdr), *static_cast<const FrameMsgApp*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
