// The classes of the chat window's edit lines (gmchatint.h): the hint class that hands the window
// every key and asks it for the text's colour, and the hint popup that tells why a line may not
// be sent.
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "ui/game/gmchatint.h"
#include "ui/uictltip.h"

namespace {

const uint32_t HINT_POPUP_CODE = 0x1000000;
const uint32_t HINT_POPUP_STYLE = FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_RELAYOUT;
const float HINT_MAX_WIDTH = 400;

// TEXTSTRS stands for no hint and destroys the popup. Any other id reuses the popup if there is
// one, so a line has at most one, found again by its child code.
void SetHint(uint32_t line, uint32_t textId) {
    uint32_t popup = FrameGetChild(line, HINT_POPUP_CODE);
    if (textId == TEXTSTRS) {
        if (popup)
            FrameDestroy(popup);
        return;
    }
    if (!popup)
        popup = FrameCreate(line, HINT_POPUP_STYLE, HINT_POPUP_CODE, GmChatHintTextProc, nullptr, nullptr);
    CtlTextMlSetCodedText(popup, TextEncode(textId));
}

// Beside the line, towards the middle of the screen.
void PlaceHint(uint32_t line, const FrameMsgLayout& layout) {
    uint32_t popup = FrameGetChild(line, HINT_POPUP_CODE);
    if (!popup)
        return;
    Vec2 size = {0, 0};
    FrameMeasure(&size, popup, Vec2{0, 0});
    Vec2 centre = {0, 0};
    // The line's centre is taken in the root's coordinates, to be compared with half the root
    // size.
    FrameConvertPoint(&centre, line, Vec2{layout.clientWidth / 2, layout.clientHeight / 2}, 0);
    Vec2 screen = FrameGetRootSize();
    // The position is relative to the line. With a root 1024 wide, a centre at 200 is below 512,
    // so the popup starts at the line's far edge; a centre at 800 gives -size.x, so it ends where
    // the line begins. The height works the same way.
    float x = centre.x < screen.x / 2 ? layout.clientWidth : -size.x;
    float y = centre.y < screen.y / 2 ? layout.clientHeight : -size.y;
    FrameSetRect(popup, Vec2{x, y}, size);
}

// The line's text in the colour the window chose; false when the line draws it itself.
bool DrawColouredText(uint32_t line, const FrameTextRecord& request) {
    uint32_t color = 0;
    FrameNotify(line, GM_CHAT_NOTIFY_COLOR, 0, &color);
    // A colour left at 0 means the window chose none. The notification may also have ended the
    // line, which then can't take a text record.
    if (!color || !FrameIsValid(line))
        return false;
    FrameTextRecord record = request;
    record.layout.color = color;
    record.layout.style = 0;
    FrameContentAddTextRecord(line, record);
    return true;
}

}  // namespace

uint32_t GmChatEditHintProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t line = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_KEY_DOWN: {
        // The window is handed a copy, so whatever it writes there doesn't reach the edit control,
        // which gets the original data below.
        FrameMsgKey key = *static_cast<const FrameMsgKey*>(data);
        FrameNotify(line, GM_CHAT_NOTIFY_KEY, reinterpret_cast<uintptr_t>(&key), nullptr);
        // The key may have made the window destroy this line; passing the message on would then
        // use a dead frame.
        if (!FrameIsValid(line))
            return 0;
        break;
    }
    case CTLEDIT_MSG_DRAW_TEXT:
        if (DrawColouredText(line, *static_cast<const FrameTextRecord*>(data)))
            return 0;
        break;
    case GM_CHAT_LINE_MSG_SET_HINT:
        SetHint(line, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case GM_CHAT_LINE_MSG_RELAYOUT_HINT:
        FrameInvalidate(line);
        return 0;
    case FRAME_MSG_LAYOUT:
        PlaceHint(line, *static_cast<const FrameMsgLayout*>(data));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmChatHintTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextMlProc;
        return 0;
    case FRAME_MSG_CREATE:
        FramePushClass(hdr->frameId, UiCtlTipProc, 0);
        break;
    case FRAME_MSG_MEASURE: {
        FrameMsgMeasure measure = *static_cast<const FrameMsgMeasure*>(data);
        // No width, or one above 400, becomes 400: 0 and 900 both give 400, while 250 stays.
        // PlaceHint measures with 0 and so gets the full limit.
        if (measure.availWidth <= 0 || measure.availWidth > HINT_MAX_WIDTH)
            measure.availWidth = HINT_MAX_WIDTH;
        return FrameDefProc(hdr, &measure, result);
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
