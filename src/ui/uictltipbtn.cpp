// The tooltip button of uictltip.h.
#include "engine/frame/frinput.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace {

const uint32_t BUTTON_CHILD = 0;
const uint32_t BUTTON_LAYOUT_STYLE = 0x280;
const uint32_t LOW_STYLE_BITS = 0xFFF;
const uint32_t MOUSE_FLAGS_ENABLED = 17;
const float MARGIN_REDUCTION = 2;
// Notifications up to this id are the toolkit's own.
const uint32_t LAST_TOOLKIT_NOTIFY = 5;

uint32_t Button(const FrameMsgHdr* hdr) {
    return FrameGetChild(hdr->frameId, BUTTON_CHILD);
}

void TipBtnCreate(const FrameMsgHdr* hdr, void* data) {
    // The create message's data points to the create parameter, so one dereference yields the
    // caption.
    void* caption = *static_cast<void**>(data);
    // Only style bits from 0x1000 up go on to the button; the low twelve are replaced. A panel
    // style of 0x1005 gives the button 0x1280.
    uint32_t style = (hdr->style & ~LOW_STYLE_BITS) | BUTTON_LAYOUT_STYLE;
    uint32_t button = FrameCreate(hdr->frameId, style, BUTTON_CHILD, UiCtlBtnProc, caption, nullptr);
    FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_COMPACT, 0);
}

void Enable(const FrameMsgHdr* hdr, bool enable) {
    uint32_t button = Button(hdr);
    FrameEnable(button, enable);
    // Panel and button change together, so neither goes on taking the mouse while the other is
    // disabled.
    for (uint32_t frame : {hdr->frameId, button}) {
        if (enable)
            FrameSetMouseFlags(frame, MOUSE_FLAGS_ENABLED, 0);
        else
            FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
    }
}

}  // namespace

uint32_t UiCtlTipButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc;
        return 0;
    case FRAME_MSG_CREATE:
        TipBtnCreate(hdr, data);
        return 0;
    case FRAME_MSG_ENABLE:
        Enable(hdr, data != nullptr);
        break;
    case FRAME_MSG_NC_MARGINS: {
        // The base class has to fill the margins first, since they are then trimmed in place: its
        // 7 and 9 become 5 and 7.
        uint32_t answer = FrameDefProc(hdr, data, result);
        MathRect* margins = static_cast<MathRect*>(result);
        *margins = {margins->x1 - MARGIN_REDUCTION, margins->y1 - MARGIN_REDUCTION, margins->x2 - MARGIN_REDUCTION,
                    margins->y2 - MARGIN_REDUCTION};
        return answer;
    }
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& record = *static_cast<const FrameNotifyRecord*>(data);
        // The button's notification is sent on in the panel's name, so the panel's parent hears a
        // click as if the panel were the button. Lower ids stay with the default handling.
        if (record.notifyId > LAST_TOOLKIT_NOTIFY)
            return FrameNotify(hdr->frameId, record.notifyId, record.value, reinterpret_cast<void*>(record.value2));
        break;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The wanted size is that of the button alone; the margins are answered by their own
        // message.
        FrameMeasure(measure.result, Button(hdr), Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    default:
        // Control messages pass through to the button, so an owner can address the panel as if it
        // were one. The button is looked up under the panel's frame id, hence the test for zero.
        if (hdr->msgId >= FRAME_MSG_EX && hdr->frameId)
            return FrameSendMessage(Button(hdr), hdr->msgId, data, result);
        break;
    }
    return FrameDefProc(hdr, data, result);
}
