// The validation-error dialog of actlogin.h: the login server rejected the account's e-mail
// address or the mail came back; the player changes it, has the mail sent again, or goes on.
#include "ui/account/actlogin.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/uictlbtn.h"
#include "ui/uidlgnetcancel.h"
#include "ui/uierror.h"

namespace {

// The first four values must stay consecutive: ValidationCreate numbers the choices from
// VALIDATION_CHILD_CHANGE upward in the order of CHOICE_TEXTS, and ValidationArrange walks from
// the account line to the skip line.
enum ValidationChild : uint32_t {
    VALIDATION_CHILD_ACCOUNT = 0,
    VALIDATION_CHILD_CHANGE = 1,
    VALIDATION_CHILD_RESEND = 2,
    VALIDATION_CHILD_SKIP = 3,
    VALIDATION_CHILD_CANCEL = 4,
    VALIDATION_CHILD_ERROR = 5,
    VALIDATION_CHILD_WAIT = 6,
};

const uint32_t ACCOUNT_TEXT = 334;
const uint32_t CHOICE_TEXTS[] = {335, 336, 337};
const uint32_t ACCOUNT_STYLE = 0x20300;
const uint32_t CHOICE_STYLE = 768;
const uint32_t VALIDATION_CANCEL_STYLE = 0x222300;
const uint32_t CHOICE_COLOR = 0xFFF0F0F0;
const uint32_t CHOICE_ANCHOR_COLOR = 0xFFFFEAB8;
const uint32_t CHOICE_ANCHOR_HOVER_COLOR = 0xFFFFF5DF;
// The request type of the resend, by which it is cancelled.
const uint32_t REQUEST_VALIDATION = 4;
// The ERROR_NOTIFY values come in from the error dialog, and the NOTIFY values below go out to the
// parent. They overlap, so 6 has to be read together with its sender.
const uint32_t ERROR_NOTIFY_BACK = 6;
const uint32_t ERROR_NOTIFY_RETRY = 7;
const uint32_t NOTIFY_CHANGE = 6;
const uint32_t NOTIFY_SKIP = 8;
const uint32_t NOTIFY_SENT = 9;

// The two requests go through these pointers so that tests can record them instead of sending
// anything.
void (*s_resend)() = GcRequestValidation;
void (*s_cancel)(uint32_t) = GcCancelRequest;

// Needs a login result with a record and one of the two e-mail states. The pointer is used just
// while the dialog is being built and is not kept for later.
void ValidationCreate(uint32_t dialog, const ActLoginResult* login) {
    ASSERT_MSG(login && login->record, "msg.createParam");
    ASSERT_MSG(login->emailStatus == ACT_EMAIL_REJECTED || login->emailStatus == ACT_EMAIL_RETURNED,
               "NET_MAIL_VALIDATION_REJECTED or NET_MAIL_VALIDATION_RETURNED");
    uint32_t account = FrameCreate(dialog, ACCOUNT_STYLE, VALIDATION_CHILD_ACCOUNT, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(account,
                        TextEncodeArgs(ACCOUNT_TEXT, TEXT_PARAM_STR1, login->record->accountName, TEXT_PARAM_END));
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t choice = FrameCreate(dialog, CHOICE_STYLE, VALIDATION_CHILD_CHANGE + i, CtlTextMlProc,
                                      const_cast<wchar_t*>(TextEncode(CHOICE_TEXTS[i])), nullptr);
        uint32_t colors[] = {CHOICE_COLOR, CHOICE_ANCHOR_COLOR, CHOICE_ANCHOR_HOVER_COLOR};
        FrameSendMessage(choice, CTLTEXTML_MSG_SET_TEXT_COLOR, &colors[0], nullptr);
        FrameSendMessage(choice, CTLTEXTML_MSG_SET_ANCHOR_COLOR, &colors[1], nullptr);
        FrameSendMessage(choice, CTLTEXTML_MSG_SET_ANCHOR_HOVER_COLOR, &colors[2], nullptr);
    }
    uint32_t cancel =
        FrameCreate(dialog, VALIDATION_CANCEL_STYLE, VALIDATION_CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(cancel, TextEncode(ACT_TEXT_CANCEL));
}

// Serves both the resend link and the error dialog's retry. The subscription comes before the
// request, so the dialog is already listening when the answer arrives. The dialog stays disabled
// until ValidationOnReply or the error dialog's back button enables it.
void Resend(uint32_t dialog) {
    FrameEnable(dialog, false);
    FrameCreate(dialog, 0, VALIDATION_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    FrameSubscribe(dialog, FRAME_MSG_APP);
    s_resend();
}

void ValidationOnReply(uint32_t dialog, const FrameMsgApp& app) {
    if (app.code != GC_EVENT_VALIDATION)
        return;
    // A reply without a readable result changes nothing: the wait box and the subscription stay,
    // and the dialog goes on waiting.
    if (app.bytes < sizeof(uint32_t) || !app.data) {
        LogMsg(1, "ActDlgValidationError: a reply of %u bytes ignored", app.bytes);
        return;
    }
    // Undoes the subscription made in Resend, so each further attempt starts with a new one.
    FrameUnsubscribe(dialog, FRAME_MSG_APP);
    if (uint32_t wait = FrameGetChild(dialog, VALIDATION_CHILD_WAIT))
        FrameDestroy(wait);
    uint32_t result = *static_cast<const uint32_t*>(app.data);
    // After a mail was sent the dialog stays disabled and leaves the next step to its parent. A
    // cancelled request makes it usable at once. With another error it stays disabled behind the
    // error dialog, until the player goes back or tries again.
    if (result == GC_ERROR_NONE)
        FrameNotify(dialog, NOTIFY_SENT, 0, nullptr);
    else if (result == GC_ERROR_CANCELLED)
        FrameEnable(dialog, true);
    else
        UiErrorDialogCreate(dialog, VALIDATION_CHILD_ERROR, GC_EVENT_VALIDATION, app.data, app.bytes);
}

// Translates the children's notifications into the dialog's own: change, skip and cancel are
// passed to the parent, while resend, the error dialog and the wait box are dealt with here.
void ValidationOnNotify(uint32_t dialog, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    // The markup texts tell of a followed link with their anchor notification.
    case VALIDATION_CHILD_CHANGE:
        if (note.notifyId == CTLTEXTML_NOTIFY_ANCHOR)
            FrameNotify(dialog, NOTIFY_CHANGE, 0, nullptr);
        break;
    case VALIDATION_CHILD_RESEND:
        if (note.notifyId == CTLTEXTML_NOTIFY_ANCHOR)
            Resend(dialog);
        break;
    case VALIDATION_CHILD_SKIP:
        if (note.notifyId == CTLTEXTML_NOTIFY_ANCHOR)
            FrameNotify(dialog, NOTIFY_SKIP, 0, nullptr);
        break;
    case VALIDATION_CHILD_CANCEL:
        if (note.notifyId == ACT_NOTIFY_CLICKED)
            FrameNotify(dialog, ACT_NOTIFY_CANCELLED, 0, nullptr);
        break;
    case VALIDATION_CHILD_ERROR:
        if (note.notifyId == ERROR_NOTIFY_RETRY)
            Resend(dialog);
        else if (note.notifyId == ERROR_NOTIFY_BACK)
            FrameEnable(dialog, true);
        break;
    case VALIDATION_CHILD_WAIT:
        if (note.notifyId == ACT_WAIT_NOTIFY_CANCEL) {
            // Disabled so that the cancel cannot be sent twice. The box is not removed here: it
            // goes when the reply to the cancelled request reaches ValidationOnReply.
            FrameEnable(note.childId, false);
            s_cancel(REQUEST_VALIDATION);
        }
        break;
    default: break;
    }
}

// The account line across the top, the three choices under it a font height apart, the button
// at the bottom. Placing when `place`; answers the size taken either way.
Vec2 ValidationArrange(uint32_t dialog, float width, float height, bool place) {
    float gap = FrameGetFontHeight(dialog);
    // Heights count upward from the bottom edge, so top starts at the upper edge and sinks by the
    // height of each line.
    float top = height;
    float widest = 0;
    for (uint32_t code = VALIDATION_CHILD_ACCOUNT; code <= VALIDATION_CHILD_SKIP; ++code) {
        uint32_t child = FrameGetChild(dialog, code);
        Vec2 size;
        FrameMeasure(&size, child, Vec2{width, 0});
        // The account line has no gap above it, so the four lines take three gaps between them.
        if (code != VALIDATION_CHILD_ACCOUNT)
            top -= gap;
        top -= size.y;
        widest = std::max(widest, size.x);
        if (place)
            FrameSetRect(child, Vec2{0, top}, Vec2{width, size.y});
    }
    uint32_t cancel = FrameGetChild(dialog, VALIDATION_CHILD_CANCEL);
    Vec2 button;
    FrameMeasure(&button, cancel, Vec2{0, 0});
    // Centred on the bottom edge: at a width of 400 a button 100 wide starts at 150.
    if (place)
        FrameSetRect(cancel, Vec2{(width - button.x) / 2, 0}, button);
    // Measuring passes a height of 0, so top turns negative, but the difference is still the space
    // used. With a gap of 10, four lines of 20 and a button of 25 it is 110 + 10 + 25 = 145.
    return Vec2{std::max(widest, button.x), height - top + gap + button.y};
}

}  // namespace

uint32_t ActDlgValidationErrorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t dialog = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // data points to the slot holding the creation parameter, which is itself a pointer to the
        // login result, hence the double indirection.
        ValidationCreate(dialog, *static_cast<const ActLoginResult* const*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        ValidationOnNotify(dialog, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_APP:
        ValidationOnReply(dialog, *static_cast<const FrameMsgApp*>(data));
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        ValidationArrange(dialog, layout.clientWidth, layout.clientHeight, true);
        break;
    }
    case FRAME_MSG_MEASURE: {
        // A negative available width is raised to 0 before the lines are measured, and nothing is
        // placed in this pass.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = ValidationArrange(dialog, std::max(measure.availWidth, 0.0f), 0, false);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// A null puts the real request back, separately for each of the two. The setting is shared by all
// dialogs of this kind and lasts until the next call.
void ActDlgValidationErrorTestSetRequests(void (*resend)(), void (*cancel)(uint32_t code)) {
    s_resend = resend ? resend : GcRequestValidation;
    s_cancel = cancel ? cancel : GcCancelRequest;
}
