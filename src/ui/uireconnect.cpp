// The reconnect dialog of uireconnect.h.
#include "ui/uireconnect.h"
#include "ui/uiforms.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/frame/frimglist.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uicountdown.h"

namespace {

// Three icons of 64 x 64 on a 256 x 64 page; the dialog shows the second.
const uint32_t RECONNECT_ICON_ART = 144535;
// Counted from zero, so 1 is the second icon.
const uint32_t RECONNECT_ICON = 1;
// Negative because the counter runs up towards zero: -3, -2, -1, and at 0 the wait is over.
const int32_t RECONNECT_COUNTDOWN_SECONDS = -3;

const TextId RECONNECT_TEXT_YES = 25;
const TextId RECONNECT_TEXT_NO = 26;

const uint32_t RECONNECT_MESSAGE_STYLE = 0x20000;
const uint32_t RECONNECT_TIMER_STYLE = 0x28000;
const uint32_t RECONNECT_YES_STYLE = 0x224000;
const uint32_t RECONNECT_NO_STYLE = 0x222000;

// The first 6 is what a child button tells the dialog, the second what the dialog tells its
// parent. They are equal but belong to different senders.
const uint32_t RECONNECT_NOTIFY_CLICK = 6;
const uint32_t RECONNECT_NOTIFY_YES = 6;
const uint32_t RECONNECT_NOTIFY_NO = 7;

// One dialog's state, held in the frame's param slot from create to destroy. The countdown is set
// only when the caller asks for one.
struct Reconnect {
    float countdown;
};

// Shared by all the dialogs of the class: made at class init, closed at class shutdown.
HFrameImageList s_reconnectImages;

// Needs a create parameter and an empty param slot, and asserts both before the state is
// allocated.
void ReconnectCreate(const FrameMsgHdr* hdr, const UiReconnectParam* param) {
    uint32_t frameId = hdr->frameId;
    ASSERT_MSG(param, "msg.createParam");
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    Reconnect* dialog = MemNewObject<Reconnect>(__FILE__, __LINE__);
    *hdr->param = dialog;
    // The dialog frame draws the title band and its corners.
    FramePushClass(frameId, UiCtlDlgProc, UI_CTL_DLG_CORNER_B);
    FrameCreate(frameId, RECONNECT_YES_STYLE, UI_RECONNECT_CHILD_YES, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(RECONNECT_TEXT_YES)), L"BtnYes");
    FrameCreate(frameId, RECONNECT_NO_STYLE, UI_RECONNECT_CHILD_NO, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(RECONNECT_TEXT_NO)), L"BtnNo");
    // The message sits in a view, which gets the text control's proc and the caller's coded text
    // as the description of its child.
    CtlViewChild message = {0, CtlTextMlProc, const_cast<wchar_t*>(param->message)};
    FrameCreate(frameId, RECONNECT_MESSAGE_STYLE, UI_RECONNECT_CHILD_MESSAGE, UiCtlViewProc, &message,
                L"TxtMessage");
    // When the image list could not be made, the icon frame is still created, with a null
    // parameter instead of an image.
    CtlImageListImage icon = {s_reconnectImages, RECONNECT_ICON};
    FrameCreate(frameId, 0, UI_RECONNECT_CHILD_ICON, CtlImageListProc, s_reconnectImages ? &icon : nullptr, L"ImgIcon");
    // Only a dialog with a countdown gets a timer child and the time subscription, so CountDown
    // does not run for the others and may rely on the timer being there.
    if (param->countdown) {
        TimeCountdownSet(&dialog->countdown, RECONNECT_COUNTDOWN_SECONDS);
        FrameEnable(FrameGetChild(frameId, UI_RECONNECT_CHILD_YES), false);
        FrameCreate(frameId, RECONNECT_TIMER_STYLE, UI_RECONNECT_CHILD_TIMER, CtlTextProc,
                    const_cast<wchar_t*>(TimeCountdownFormat(dialog->countdown)), L"TxtTimer");
        FrameSubscribe(frameId, FRAME_MSG_TIME);
    }
    // Loaded after the children, the optional timer included, so that they exist when the form is
    // applied.
    FrameLoadForm(frameId, UI_FORM_DLG_RECONNECT);
}

void CountDown(uint32_t frameId, Reconnect* dialog, float elapsed) {
    uint32_t secondChanged = 0;
    TimeCountdownAdd(&dialog->countdown, elapsed, &secondChanged);
    if (TimeCountdownGetSeconds(dialog->countdown) >= 0) {
        FrameDestroy(FrameGetChild(frameId, UI_RECONNECT_CHILD_TIMER));
        FrameEnable(FrameGetChild(frameId, UI_RECONNECT_CHILD_YES), true);
        // Ends the messages together with the timer; otherwise this branch would run again on the
        // next one, with the timer already gone.
        FrameUnsubscribe(frameId, FRAME_MSG_TIME);
    } else if (secondChanged) {
        CtlTextSetCodedText(FrameGetChild(frameId, UI_RECONNECT_CHILD_TIMER),
                            TimeCountdownFormat(dialog->countdown));
    }
}

// Passes a button's click on as the dialog's answer and drops everything else. No is not held back
// by the countdown, since only Yes is disabled.
void ReconnectOnChildNotify(uint32_t frameId, const FrameNotifyRecord& notify) {
    if (notify.notifyId != RECONNECT_NOTIFY_CLICK)
        return;
    if (notify.childCode == UI_RECONNECT_CHILD_YES)
        FrameNotify(frameId, RECONNECT_NOTIFY_YES, 0, nullptr);
    else if (notify.childCode == UI_RECONNECT_CHILD_NO)
        FrameNotify(frameId, RECONNECT_NOTIFY_NO, 0, nullptr);
}

}  // namespace

uint32_t UiReconnectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_reconnectImages, "!s_reconnectImages");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(RECONNECT_ICON_ART, art);
        s_reconnectImages = FrameImageListCreate(0, 7, 0, Coord2u(64, 64), Coord2u(256, 64), art, 3);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_reconnectImages);
        // Cleared so that the assertion at the next class init holds.
        s_reconnectImages = nullptr;
        break;
    case FRAME_MSG_CREATE:
        // The message data points to the create parameter pointer, hence the two levels of
        // indirection.
        ReconnectCreate(hdr, *static_cast<const UiReconnectParam* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(static_cast<Reconnect*>(*hdr->param));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        ReconnectOnChildNotify(hdr->frameId, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_TIME:
        CountDown(hdr->frameId, static_cast<Reconnect*>(*hdr->param), static_cast<const FrameMsgTime*>(data)->raw);
        break;
    default: break;
    }
    // Handled messages also go on to the default proc, so on destroy it runs after the state is
    // freed and the slot cleared.
    return FrameDefProc(hdr, data, result);
}
