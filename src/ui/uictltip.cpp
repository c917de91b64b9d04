// The tooltip panel and the fixed product tooltip of uictltip.h.
#include "ui/uictltip.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/frame/frnonclient.h"
#include "engine/gr/grsolid.h"
#include "ui/uictltipint.h"

namespace {

const uint32_t UI_TIP_ART_PLAIN = 143005;
const uint32_t UI_TIP_ART_FILLED = 284000;
const uint32_t UI_TIP_CLOSE_ART = 134733;
const uint32_t UI_TIP_CLOSE_IMAGES = 3;
const uint32_t UI_TIP_CLOSE_IMAGE_REST = 0;
const uint32_t UI_TIP_CLOSE_IMAGE_OVER = 1;
const uint32_t UI_TIP_CLOSE_IMAGE_PRESSED = 2;
const uint32_t UI_TIP_LAYER_FILL = 0;
const uint32_t UI_TIP_LAYER_FRAME = 1;
const uint32_t UI_TIP_LAYER_CLOSE = 2;
const uint32_t UI_TIP_FILL_FLAGS = 0x12;
const MathRect UI_TIP_MARGINS = {7, 9, 7, 9};
// The close box is 16 high and sits 4 below the top edge, so 20 units keep the content beneath it.
const float UI_TIP_CLOSE_MARGIN_TOP = 20;
// Message 41: its second word has the bit of each element whose state changed.
const uint32_t UI_TIP_MSG_NC_STATE = 41;
const uint32_t UI_TIP_NC_CLOSE_BIT = 1u << FRAME_NC_CLOSE;

const uint32_t UI_TIP_CHILD_TEXT = 0;
const uint32_t UI_TIP_TEXT_STYLE = 0x280;
const float UI_TIP_WIDTH_NARROW = 200;
const float UI_TIP_WIDTH_WIDE = 600;
const float UI_TIP_WIDTH = 400;

// One image list serves all panels of the class. It is made at class init and closed at class
// shutdown, so panels may use it but must not close it.
HFrameImageList s_closeImgList;

// The ARGB colour is stored in the frame's parameter slot itself, with nothing allocated. An empty
// slot reads as 0, whose alpha of 0 means no fill.
uint32_t FillColor(const FrameMsgHdr* hdr) {
    return uint32_t(reinterpret_cast<uintptr_t>(*hdr->param));
}

// The close box's image: pressed while the player holds it, lit while the pointer is over the box
// (not merely over the panel), at rest otherwise.
uint32_t CloseImage(uint32_t frameId) {
    uint32_t click = 0, track = 0;
    FrameGetNonclientElements(frameId, &click, &track);
    // The held state is tested before the pointer's position, so a box that is both held and under
    // the pointer shows as pressed.
    if (click == UI_CTL_TIP_HIT_CLOSE)
        return UI_TIP_CLOSE_IMAGE_PRESSED;
    return track == UI_CTL_TIP_HIT_CLOSE ? UI_TIP_CLOSE_IMAGE_OVER : UI_TIP_CLOSE_IMAGE_REST;
}

// Fill, frame and close box have a layer each and are rebuilt separately, so a change of the close
// image leaves the other two alone.
void TipBuild(const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    uint32_t frameId = hdr->frameId;
    const MathRect& r = draw.window;
    uint32_t color = FillColor(hdr);
    // The top byte is the alpha: 0x80102030 gives 0x80 and is filled, 0x00102030 gives 0 and is
    // not. The result also selects the frame art below.
    bool filled = (color >> 24) != 0;
    if (filled && (draw.invalidLayers & (1u << UI_TIP_LAYER_FILL))) {
        HGrMaterial fill = GrMaterialCreateSolid(color, UI_TIP_FILL_FLAGS, 0);
        // Inset by 2 units on each side, which keeps the fill from reaching the outer edge of the
        // frame art.
        FrameContentAddMaterial(frameId, MathRect{r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2}, fill, Vec2{1, 1},
                                Vec2{0, 0}, UI_TIP_LAYER_FILL, nullptr);
        // The material is created for this one call, so its handle is closed here; otherwise each
        // rebuild would leave one behind.
        HandleClose(fill);
    }
    if (draw.invalidLayers & (1u << UI_TIP_LAYER_FRAME)) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(filled ? UI_TIP_ART_FILLED : UI_TIP_ART_PLAIN, art);
        FrameContentAddArtBorder(frameId, r, art, FrameArtDims{32, 32}, 7, 0, UI_TIP_LAYER_FRAME, nullptr);
    }
    if ((hdr->classFlags & UI_CTL_TIP_CLOSE_BOX) && (draw.invalidLayers & (1u << UI_TIP_LAYER_CLOSE))) {
        // For a window from (0, 0) to (200, 100) this is x 180 to 196, y 80 to 96.
        // UiCtlTipInCloseBox repeats the numbers 20 and 4, so change both together or clicks will
        // miss the image.
        MathRect box = {r.x2 - 20, r.y2 - 20, r.x2 - 4, r.y2 - 4};
        FrameContentAddImageListImage(frameId, box, s_closeImgList, CloseImage(frameId), UI_TIP_LAYER_CLOSE, nullptr);
    }
}

}  // namespace

bool UiCtlTipInCloseBox(Vec2 point, float width, float height) {
    // With a width of 200, x = 180 is inside and x = 196 is not, the same span TipBuild draws.
    return point.x >= width - 20 && point.x < width - 4 && point.y >= height - 20 && point.y < height - 4;
}

uint32_t UiCtlTipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        // Class init must not run twice without a shutdown between, or the first list would be
        // lost.
        ASSERT_MSG(!s_closeImgList, "!s_closeImgList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(UI_TIP_CLOSE_ART, art);
        // Three images of 16 by 16 take 48 of the sheet's 64 units of width. Their order must
        // match the UI_TIP_CLOSE_IMAGE constants.
        s_closeImgList = FrameImageListCreate(0, 7, 18, Coord2u(16, 16), Coord2u(64, 16), art, UI_TIP_CLOSE_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        if (s_closeImgList)
            HandleClose(s_closeImgList);
        // Cleared so that a later class init passes its assertion.
        s_closeImgList = nullptr;
        return 0;
    case FRAME_MSG_DRAWN:
        TipBuild(hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_NC_MARGINS: {
        MathRect margins = UI_TIP_MARGINS;
        if (hdr->classFlags & UI_CTL_TIP_CLOSE_BOX)
            margins.y2 = UI_TIP_CLOSE_MARGIN_TOP;
        *static_cast<MathRect*>(result) = margins;
        return 0;
    }
    case FRAME_MSG_HIT_WINDOW: {
        const FrameMsgHitTest& hit = *static_cast<const FrameMsgHitTest*>(data);
        // Outside the box, or without the class flag, the result is left as the sender set it.
        if ((hdr->classFlags & UI_CTL_TIP_CLOSE_BOX) && UiCtlTipInCloseBox(hit.point, hit.width, hit.height))
            *hit.result = UI_CTL_TIP_HIT_CLOSE;
        return 0;
    }
    case UI_TIP_MSG_NC_STATE:
        // Rebuilds just the close layer, and just when the close element changed; CloseImage then
        // reads the new state. The message still goes on to the classes beneath.
        if (data && (static_cast<const uint32_t*>(data)[1] & UI_TIP_NC_CLOSE_BIT))
            FrameInvalidateLayers(hdr->frameId, 1u << UI_TIP_LAYER_CLOSE);
        break;
    case UI_CTL_TIP_MSG_SET_COLOR: {
        uint32_t color = *static_cast<const uint32_t*>(data);
        // Setting the same colour again causes no redraw. A new one invalidates the whole frame,
        // because it can change the frame art as well as the fill.
        if (color != FillColor(hdr)) {
            *hdr->param = reinterpret_cast<void*>(uintptr_t(color));
            FrameInvalidate(hdr->frameId);
        }
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Narrow is tested first and wins if both bits are set. With neither, an offer of 500 gives 400
// and an offer of 150 stays 150.
float UiTipWidthLimit(uint32_t style, float offered) {
    float limit = style & UI_TIP_STYLE_NARROW ? UI_TIP_WIDTH_NARROW
                  : style & UI_TIP_STYLE_WIDE ? UI_TIP_WIDTH_WIDE
                                              : UI_TIP_WIDTH;
    return offered < limit ? offered : limit;
}

// The child has to exist before the text is set, as IUiTipSetText looks it up by its id.
void IUiTipCreateText(uint32_t frameId, const wchar_t* coded) {
    uint32_t child = FrameCreate(frameId, UI_TIP_TEXT_STYLE, UI_TIP_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
    FrameSetMouseFlags(child, 0, 0xFFFFFFFF);
    IUiTipSetText(frameId, coded);
}

void IUiTipSetText(uint32_t frameId, const wchar_t* coded) {
    FrameSendMessage(FrameGetChild(frameId, UI_TIP_CHILD_TEXT), CTLTEXTML_MSG_SET_CODED_TEXT,
                     const_cast<wchar_t*>(coded), nullptr);
}

// The panel's size is that of its text child. Just the width is capped; the offered height goes
// through as it is.
void IUiTipMeasure(const FrameMsgHdr* hdr, const FrameMsgMeasure& measure) {
    FrameMeasure(measure.result, FrameGetChild(hdr->frameId, UI_TIP_CHILD_TEXT),
                 Vec2{UiTipWidthLimit(hdr->style, measure.availWidth), measure.availHeight});
}

uint32_t UiTipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc; return 0;
    case FRAME_MSG_CREATE: {
        // The message data points to the create parameter, which is itself the text pointer, hence
        // the one dereference.
        const wchar_t* text = *static_cast<const wchar_t* const*>(data);
        ASSERT_MSG(text, "msg.createParam");
        IUiTipCreateText(hdr->frameId, text);
        return 0;
    }
    case FRAME_MSG_MEASURE: IUiTipMeasure(hdr, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}
