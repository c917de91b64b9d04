// The skins of uictlskins.h: message boxes, views, scroll bars and sliders.
#include "ui/uictlskins.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frmodel.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskinsint.h"
#include "ui/uiint.h"

namespace {

// Scroll-bar parts the engine asks to draw.
const uint32_t UI_SPIN_PART_FORWARD = 1;
const uint32_t UI_SPIN_PART_BACK = 2;
const uint32_t UI_SPIN_PART_THUMB = 3;
const uint32_t UI_SPIN_PART_TRACK = 4;
const uint32_t UI_SPIN_ARROWS_H = 134723;
const uint32_t UI_SPIN_ARROWS_V = 134724;
const uint32_t UI_SPIN_THUMB[] = {134725, 134726};  // horizontal, vertical
const uint32_t UI_SPIN_TRACK[] = {134727, 134728};
const CtlScrollMetrics UI_SPIN_METRICS = {16, 16};

// Slider parts and art: enabled, disabled.
const uint32_t UI_SLIDER_PART_TRACK = 1;
const uint32_t UI_SLIDER_PART_THUMB = 2;
const uint32_t UI_SLIDER_TRACK[] = {205451, 134729};
const uint32_t UI_SLIDER_THUMB[] = {205452, 134730};
// The track is 16 thick and the thumb 32 x 32, the same figures as the art dimensions passed in
// UiCtlSliderProc; keep the two in step.
const CtlSliderSizes UI_SLIDER_SIZES = {16, 32, 32};

// Shared by all scroll bars of the class: made at class init, released at class shutdown, and only
// read while drawing.
HFrameImageList s_arrowsHorizontal;
HFrameImageList s_arrowsVertical;

// A 64 x 16 sheet holds four 16 x 16 cells side by side, which gives the image numbers 0 to 3 that
// UiCtlSpinnerArrowImage returns.
HFrameImageList Arrows(uint32_t art) {
    return FrameImageListCreate(17, 7, 18, Coord2u(16, 16), Coord2u(64, 16), UiSkinArtName(art).name, 4);
}

// Returns false for a part it does not know, so that the caller passes the draw message on instead
// of reporting it as done.
bool DrawSpinnerPart(const FrameMsgHdr* hdr, const FrameMsgDrawLayer& request) {
    uint32_t frameId = hdr->frameId;
    // Horizontal bars carry the engine's horizontal style; the art follows it.
    uint32_t vertical = (hdr->style & CTLSCROLL_STYLE_HORIZONTAL) ? 0 : 1;
    switch (request.value1) {
    case UI_SPIN_PART_FORWARD:
    case UI_SPIN_PART_BACK: {
        // Preset to no element, so neither arrow is taken as pressed if the query leaves the
        // variable untouched. The answer uses the same numbers as the parts, which is why it can
        // be compared with value1 directly.
        uint32_t pressed = CTLSCROLL_NONE;
        FrameSendMessage(frameId, CTLSCROLL_MSG_GET_ELEMENT, nullptr, &pressed);
        uint32_t image = UiCtlSpinnerArrowImage(request.value1, pressed == request.value1);
        FrameContentAddImageListImage(frameId, request.rect, vertical ? s_arrowsVertical : s_arrowsHorizontal, image,
                                      request.layer, request.outModel);
        return true;
    }
    case UI_SPIN_PART_THUMB:
        // The thumb art is stretched as one piece, while the track below is cut 3 x 3.
        UiSkinAddWhole(frameId, request, UI_SPIN_THUMB[vertical], FrameArtDims{16, 16});
        return true;
    case UI_SPIN_PART_TRACK:
        UiSkinAddGrid(frameId, request, UI_SPIN_TRACK[vertical], FrameArtDims{16, 16});
        return true;
    default: return false;
    }
}

}  // namespace

// The forward arrow has the odd images and pressing adds 2: forward goes from 1 to 3, back from 0
// to 2. A part other than forward is treated as back.
uint32_t UiCtlSpinnerArrowImage(uint32_t part, bool pressed) {
    if (part == UI_SPIN_PART_FORWARD)
        return pressed ? 3 : 1;
    return pressed ? 2 : 0;
}

// Supplies only the classes of the sub-frames. The text's view is UiCtlViewProc, which in turn
// names UiCtlSpinnerProc for its scroll bars, so a long message gets the product bars without
// further code here.
uint32_t UiCtlMsgBoxProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = DlgMsgProc; return 0;
    case DLGMSG_MSG_GET_CLASSES:
        *static_cast<DlgMsgClasses*>(result) = DlgMsgClasses{UiCtlBtnProc, UiCtlViewProc};
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlViewProc; return 0;
    // The class goes out through `result`, whereas the metrics and sizes queries further down are
    // answered through `data`; mixing them up would write to the wrong place.
    case CTL_VIEW_MSG_GET_SCROLL_CLASS: *static_cast<FrameProc*>(result) = UiCtlSpinnerProc; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlSpinnerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlScrollProc; return 0;
    case FRAME_MSG_CLASS_INIT:
        // Both lists must exist before a bar draws its arrows, since DrawSpinnerPart uses the
        // handles without a check.
        s_arrowsHorizontal = Arrows(UI_SPIN_ARROWS_H);
        s_arrowsVertical = Arrows(UI_SPIN_ARROWS_V);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        IUiRelease(&s_arrowsHorizontal);
        IUiRelease(&s_arrowsVertical);
        return 0;
    case FRAME_MSG_DRAW:
        // Returning 1 tells the engine that the part is drawn; other parts fall through to
        // FrameDefProc.
        if (DrawSpinnerPart(hdr, *static_cast<const FrameMsgDrawLayer*>(data)))
            return 1;
        break;
    case CTLSCROLL_MSG_GET_METRICS: *static_cast<CtlScrollMetrics*>(data) = UI_SPIN_METRICS; return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlSliderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlSliderProc; return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Index into the art pairs, with 0 for enabled and 1 for disabled, so the order inside
        // those arrays matters.
        uint32_t state = FrameIsEnabled(frameId) ? 0 : 1;
        if (request.value1 == UI_SLIDER_PART_TRACK) {
            UiSkinAddGrid(frameId, request, UI_SLIDER_TRACK[state], FrameArtDims{32, 16});
            return 1;
        }
        if (request.value1 == UI_SLIDER_PART_THUMB) {
            UiSkinAddWhole(frameId, request, UI_SLIDER_THUMB[state], FrameArtDims{32, 32});
            return 1;
        }
        break;
    }
    // The art depends on the enabled state, so the slider has to be redrawn; the break still lets
    // the message go on.
    case FRAME_MSG_ENABLE: FrameInvalidate(frameId); break;
    case CTLSLIDER_MSG_GET_SIZES: *static_cast<CtlSliderSizes*>(data) = UI_SLIDER_SIZES; return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// The source runs from (0, 0) to the full `dims`, for example to (16, 16) for the scroll thumb, so
// `dims` must cover the art completely. The art name is a temporary that lives only until the call
// returns.
void UiSkinAddWhole(uint32_t frameId, const FrameMsgDrawLayer& request, uint32_t art, FrameArtDims dims) {
    FrameContentAddArt(frameId, request.rect, UiSkinArtName(art).name, dims, Vec2{0, 0},
                       Vec2{float(dims.x), float(dims.y)}, 7, 0, request.layer, request.outModel);
}

void UiSkinAddGrid(uint32_t frameId, const FrameMsgDrawLayer& request, uint32_t art, FrameArtDims dims) {
    FrameContentAddArtBorder(frameId, request.rect, UiSkinArtName(art).name, dims, 7, 0, request.layer,
                             request.outModel);
}

// The alignment is a sum and the flags are a bitwise or: with an `alignmentAdd` of 4, code 1
// becomes 5, while a flag already set stays as it is. The text output and the model array are the
// request's own, passed through by pointer, so their types must match these casts.
void UiSkinDrawText(uint32_t frameId, const FrameTextMessage& request, uint32_t alignmentAdd, uint32_t textFlags,
                    uint32_t color) {
    FrameTextLayout layout = {0xFFFFFFFF,
                              request.rect,
                              request.value + alignmentAdd,
                              FRAME_TEXT_STYLE_DEFAULT,
                              request.value2 | textFlags,
                              color};
    FrameContentAddText(frameId, request.text, layout, static_cast<FrameTextOutput*>(request.data),
                        static_cast<TArray<HGrModel>*>(request.out), FRAME_CONTENT_LAYER_TEXT);
}
