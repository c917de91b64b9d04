// The book's scroll view and its scroll bars' art of bkbutton.h.
#include "ui/game/book/bkbutton.h"

#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "ui/game/book/bkint.h"
#include "ui/uictlskins.h"
#include "ui/uictlskinsint.h"

namespace {

// The bar's parts as the scroll bar asks them drawn.
const uint32_t PART_FORWARD = 1;
const uint32_t PART_BACK = 2;
const uint32_t PART_THUMB = 3;
const uint32_t PART_TRACK = 4;

const uint32_t ART_ARROWS = 329770;
const uint32_t ART_THUMB = 329771;
const uint32_t ART_TRACK = 329772;
const FrameArtDims CELL = {16, 16};
const CtlScrollMetrics METRICS = {16, 16};

// One image list serves all frames of the scroll art class: BkScrollArtProc fills it at class init
// and closes it at class shutdown, and DrawPart relies on it in between.
HFrameImageList s_btnImage;

// Returns false for a part it doesn't know, which makes BkScrollArtProc pass the draw message on
// to the base scroll bar.
bool DrawPart(const FrameMsgHdr* hdr, const FrameMsgDrawLayer& request) {
    switch (request.value1) {
    case PART_FORWARD:
    case PART_BACK: {
        // The scroll bar writes its element here. Comparing it with the part being drawn lets at
        // most one of the two arrows take the pressed image.
        uint32_t pressed = CTLSCROLL_NONE;
        FrameSendMessage(hdr->frameId, CTLSCROLL_MSG_GET_ELEMENT, nullptr, &pressed);
        FrameContentAddImageListImage(hdr->frameId, request.rect, s_btnImage,
                                      UiCtlSpinnerArrowImage(request.value1, pressed == request.value1), request.layer,
                                      request.outModel);
        return true;
    }
    case PART_THUMB:
        UiSkinAddWhole(hdr->frameId, request, ART_THUMB, CELL);
        return true;
    case PART_TRACK:
        UiSkinAddGrid(hdr->frameId, request, ART_TRACK, CELL);
        return true;
    default:
        return false;
    }
}

}  // namespace

// Takes its behaviour from CtlViewProc by naming it as the base, and answers for itself only which
// class the scroll bar has, so the view's bar is drawn by BkScrollArtProc.
uint32_t BkViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlViewProc;
        return 0;
    case CTL_VIEW_MSG_GET_SCROLL_CLASS:
        *static_cast<FrameProc*>(result) = BkScrollArtProc;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

uint32_t BkScrollArtProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlScrollProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
        // The 64 by 16 art holds the 16 by 16 arrow images side by side: 64 / 16 = 4, the count
        // passed last.
        s_btnImage = BkImageListCreate(ART_ARROWS, Coord2u(16, 16), Coord2u(64, 16), 4);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        BkImageListClose(&s_btnImage);
        return 0;
    case FRAME_MSG_DRAW:
        if (DrawPart(hdr, *static_cast<const FrameMsgDrawLayer*>(data)))
            return 1;
        break;
    case CTLSCROLL_MSG_GET_METRICS:
        *static_cast<CtlScrollMetrics*>(data) = METRICS;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
