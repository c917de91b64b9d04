// The book window's buttons and texts of bkbutton.h.
#include "ui/game/book/bkbutton.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "ui/game/book/bkint.h"

namespace {

// Frame procedures that draw the book window's buttons and style its texts. Image lists belong to
// the frame classes: class init creates them, class shutdown closes them, and all buttons of a
// class draw from the same file-level handles. On a draw message a button picks an image index
// from its enabled, pushed and hover state; enable and hover messages only invalidate, so the
// choice is made afresh at the next draw. The status button also keeps a state and a kind per
// frame, set by its two messages, while the text procedures share TextProc and differ in base
// control, style and mouse handling.
const uint32_t ART_CLOSE = 329767;
const uint32_t ART_TOC = 332772;
const uint32_t ART_STATUS = 329741;

const uint32_t IMAGE_NORMAL = 0;
const uint32_t IMAGE_HOVER = 1;
const uint32_t IMAGE_DOWN = 2;
// Five kinds, 0 to 4, of three states each; kind 5 starts at index 15 and so has no image.
const uint32_t STATUS_IMAGES = 15;
const uint32_t STATUS_STATES = 3;

const Vec2 BUTTON_SIZE = {64, 36};
const Vec2 STATUS_SIZE = {22, 22};
const uint32_t LAYER_BUTTON = 0;

HFrameImageList s_imgListClose;
HFrameImageList s_imgListToc;
HFrameImageList s_imgList;

// Disabled and pushed buttons share the down image, so callers need no separate case.
bool IsDisabledOrPushed(uint32_t frameId) {
    return !FrameIsEnabled(frameId) || CtlBtnIsPushed(frameId);
}

// Per-frame part of the status button. With the default kind, 5, the index is at least 3 * 5 = 15,
// so nothing is drawn until a kind is set.
class StatusButton : public CtlInstance {
public:
    // Returns true, with answer 0, only for the two setters and the measuring. Drawing, enable and
    // hover do their work here and still return false.
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_STATUS_MSG_SET_STATE:
            // Stored without a range check; Draw skips an index that falls outside the list.
            m_state = BkValueOf(data);
            FrameInvalidate(m_frameId);
            break;
        case BK_STATUS_MSG_SET_KIND:
            m_kind = BkValueOf(data);
            FrameInvalidate(m_frameId);
            break;
        case FRAME_MSG_DRAWN:
            if (BkDrawsLayer(data, LAYER_BUTTON))
                Draw(BkDrawClient(data));
            return false;
        case FRAME_MSG_ENABLE:
        case FRAME_MSG_MOUSE_OVER:
            FrameInvalidate(m_frameId);
            return false;
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = STATUS_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    void Draw(const MathRect& client) const {
        const uint32_t image =
            BkStatusButtonImage(m_state, m_kind, IsDisabledOrPushed(m_frameId), FrameIsMouseOver(m_frameId));
        if (image >= STATUS_IMAGES || !s_imgList)
            return;
        // Draws beyond the client area: a 22 by 22 client gives a 33 by 33 rectangle for the 32 by
        // 32 image.
        const MathRect rect = {client.x1 - 5, client.y1 - 5, client.x2 + 6, client.y2 + 6};
        FrameContentAddImageListImage(m_frameId, rect, s_imgList, image, LAYER_BUTTON, nullptr);
    }

    uint32_t m_state = BK_STATUS_STATE_FOLLOW;
    uint32_t m_kind = BK_STATUS_KIND_UNAVAILABLE;
};

// Common body of the four text procedures. It names `base` as the base procedure, applies the
// style once at creation, and leaves other messages to FrameDefProc.
uint32_t TextProc(FrameProc base, int32_t textStyle, bool ignoreMouse, const FrameMsgHdr* hdr, void* data,
                  void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = base; return 0;
    case FRAME_MSG_CREATE:
        FrameSetTextStyle(hdr->frameId, textStyle);
        // Only the markup body asks for this; the one-line texts keep their mouse flags.
        if (ignoreMouse)
            FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

const int32_t TEXT_STYLE_SMALL = 12;
const int32_t TEXT_STYLE_TITLE = 13;
const int32_t TEXT_STYLE_HEADER = 14;

}  // namespace

// `dims` has to hold `count` images of size `image`: three of 64 by 36 stacked in 64 by 128 use
// 108 rows, and 256 by 64 has room for 16 of 32 by 32, of which the status button uses 15.
HFrameImageList BkImageListCreate(uint32_t art, Coord2u image, Coord2u dims, uint32_t count) {
    // The creation arguments every list of the book shares, as the toolkit takes them.
    const uint32_t format = 0, texOp = 7, layerFlags = 18;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    return FrameImageListCreate(format, texOp, layerFlags, image, dims, name, count);
}

// Takes the handle by pointer to null it, since the drawing code tests for a null list.
void BkImageListClose(HFrameImageList* list) {
    HandleCloseSafe(*list);
    *list = nullptr;
}

uint32_t BkStatusButtonImage(uint32_t state, uint32_t kind, bool disabledOrPushed, bool hovered) {
    // Only the follow state looks at the mouse and enabled state, and disabled or pushed wins over
    // hover. Kind 3 hovered gives 1 + 3 * 3 = 10; a fixed state 0 of kind 4 gives 12 whatever the
    // mouse does.
    if (state == BK_STATUS_STATE_FOLLOW)
        state = disabledOrPushed ? IMAGE_DOWN : hovered ? IMAGE_HOVER : IMAGE_NORMAL;
    return state + STATUS_STATES * kind;
}

uint32_t BkButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc; return 0;
    case FRAME_MSG_CLASS_INIT:
        s_imgListClose = BkImageListCreate(ART_CLOSE, Coord2u(64, 36), Coord2u(64, 128), 3);
        s_imgListToc = BkImageListCreate(ART_TOC, Coord2u(64, 36), Coord2u(64, 128), 3);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        BkImageListClose(&s_imgListClose);
        BkImageListClose(&s_imgListToc);
        return 0;
    // Breaks instead of returning, so the base button procedure still receives the draw message.
    case FRAME_MSG_DRAWN: {
        if (!BkDrawsLayer(data, LAYER_BUTTON))
            break;
        HFrameImageList list = (hdr->style & BK_BUTTON_STYLE_CLOSE) ? s_imgListClose : s_imgListToc;
        const uint32_t image = IsDisabledOrPushed(hdr->frameId)  ? IMAGE_DOWN
                               : FrameIsMouseOver(hdr->frameId) ? IMAGE_HOVER
                                                                : IMAGE_NORMAL;
        if (list)
            FrameContentAddImageListImage(hdr->frameId, BkDrawClient(data), list, image, LAYER_BUTTON, nullptr);
        break;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER: FrameInvalidate(hdr->frameId); break;
    // Returns at once, so the base procedure does not get to measure over this size.
    case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = BUTTON_SIZE; return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t BkStatusButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The list is handled here and not in StatusButton because it belongs to the class, not to one
    // button.
    case FRAME_MSG_CLASS_INIT:
        s_imgList = BkImageListCreate(ART_STATUS, Coord2u(32, 32), Coord2u(256, 64), STATUS_IMAGES);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN: BkImageListClose(&s_imgList); return 0;
    default: return CtlInstanceProc<StatusButton, CtlBtnProc>(hdr, data, result);
    }
}

uint32_t BkTextTitleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TextProc(CtlTextProc, TEXT_STYLE_TITLE, false, hdr, data, result);
}

uint32_t BkTextHeaderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TextProc(CtlTextProc, TEXT_STYLE_HEADER, false, hdr, data, result);
}

uint32_t BkTextSmallProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TextProc(CtlTextProc, TEXT_STYLE_SMALL, false, hdr, data, result);
}

// Same style as the small text, but on the markup control and with the mouse ignored.
uint32_t BkTextMlBodyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TextProc(CtlTextMlProc, TEXT_STYLE_SMALL, true, hdr, data, result);
}
