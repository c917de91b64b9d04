// The auto-complete field, its candidate list and rows of uictledit.h.
#include "base/rtl/handle.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtransform.h"
#include "ui/uiart.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uictlskinsint.h"
#include "ui/uiint.h"

namespace {

// Filled by position: row proc, list proc, x offset 1, extra width -1, gaps above and below 0,
// maximum height 100.
const CtlEditAutoCompleteListDesc LIST_DESC = {UiCtlAutoCompleteItemProc, UiCtlAutoCompletePopupProc, 1, -1, 0, 0, 100};
const uint32_t POPUP_ART = 142998;
// y1 is the lower margin and y2 the upper, as y grows upwards. These values suit a list below its
// field, with the narrow 2 on the side facing it; UiCtlAutoCompletePopupProc swaps the two when
// the list stands above.
const MathRect POPUP_MARGINS = {4, 4, 4, 2};
const MathRect ITEM_MARGINS = {1, 0, 1, 2};
const uint32_t ITEM_ALIGNMENT_ADD = 4;
const uint32_t ITEM_TEXT_FLAGS = 16;
const uint32_t ITEM_NUMBER_FLAGS = 17;
const uint32_t ITEM_DISABLED = 0xFFA0A0A0;
const uint32_t ITEM_SELECTED = 0xFFFFEAB8;
const uint32_t ITEM_NORMAL = 0xFFF0F0F0;
// Used both as the layer to draw into and as a bit number in invalidLayers, where it selects bit 5
// (value 32).
const uint32_t ITEM_HIGHLIGHT_LAYER = 5;

// Mirrors the model top to bottom within `rect`.
void TurnUpsideDown(HGrModel model, const MathRect& rect) {
    // The push must be matched by the pop at the end, or later drawing would inherit the mirrored
    // transform.
    GrTransformPush(UI_MODEL_TRANSFORM);
    GrTransformIdentity(UI_MODEL_TRANSFORM);
    // Maps y to y1 + y2 - y and leaves x and z alone, so the picture turns over but stays in its
    // rectangle. With y1 = 10 and y2 = 70, 10 becomes 70 and 30 becomes 50.
    GrTransformMultiplyAxes(UI_MODEL_TRANSFORM, GrAxis{1, 0, 0, 0}, GrAxis{0, -1, 0, rect.y1 + rect.y2},
                            GrAxis{0, 0, 1, 0});
    GrModelSetTransform(model, 0);
    GrTransformPop(UI_MODEL_TRANSFORM, 1);
}

// The border goes into a local model first, since it may have to be mirrored before anyone else
// gets it.
void DrawPopupBackground(uint32_t frameId, const FrameMsgDrawLayer& request) {
    HGrModel model = nullptr;
    FrameContentAddArtBorder(frameId, request.rect, UiSkinArtName(POPUP_ART).name, FrameArtDims{32, 32}, 7, 0,
                             request.layer, &model);
    // Without a model there is nothing to turn or hand over, and outModel is left untouched.
    if (!model)
        return;
    if (UiCtlAutoCompleteIsAbove(frameId))
        TurnUpsideDown(model, request.rect);
    // Exactly one side ends up with the handle: the requester when it asked for the model,
    // otherwise it is closed here so that it does not leak.
    if (request.outModel)
        *request.outModel = model;
    else
        HandleClose(model);
}

// Disabled is tested first, so a row that is both disabled and selected gets the disabled colour.
uint32_t ItemColor(uint32_t frameId) {
    if (!FrameIsEnabled(frameId))
        return ITEM_DISABLED;
    return CtlTextSelectableIsSelected(frameId) ? ITEM_SELECTED : ITEM_NORMAL;
}

}  // namespace

bool UiCtlAutoCompleteIsAbove(uint32_t popupId) {
    uint32_t field = FrameGetParent(popupId);
    // A popup without a parent counts as not above, which gives it the unmirrored look.
    if (!field)
        return false;
    Vec2 position = {0, 0}, size = {0, 0}, fieldSize = {0, 0};
    FrameGetRects(popupId, &position, &size, nullptr, nullptr);
    FrameGetRects(field, nullptr, &fieldSize, nullptr, nullptr);
    // The popup stands in the field's client coordinates; the field's window starts below them by
    // its lower margin.
    float fieldCentre = fieldSize.y / 2 - FrameGetNonClientMargins(field).y1;
    // Larger y is higher. For a field 40 high with a lower margin of 3 the centre is 20 - 3 = 17;
    // a popup 100 high at y = 37 has its centre at 87 and is above, while at y = -103 it is at -53
    // and is not. Equal centres count as not above.
    return position.y + size.y / 2 > fieldCentre;
}

// Pushes the same drawing class as UiCtlEditProc, so both fields look alike. They differ in the
// engine base and in the list description given here.
uint32_t UiCtlEditAutoCompleteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlEditAutoCompleteProc;
        return 0;
    case FRAME_MSG_CREATE:
        FramePushClass(hdr->frameId, UiCtlEditBoxProc, 0);
        return 0;
    case CTL_EDIT_AC_MSG_GET_LIST_DESC:
        *static_cast<CtlEditAutoCompleteListDesc*>(result) = LIST_DESC;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// The side is worked out anew for the background and for the margins, and nothing is stored. Both
// must use the same test, or the art and the space left for it would disagree.
uint32_t UiCtlAutoCompletePopupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlViewProc;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Only part 0, the background, is drawn here; other parts go on to the view class.
        if (request.value1 != 0)
            break;
        DrawPopupBackground(hdr->frameId, request);
        return 1;
    }
    case FRAME_MSG_NC_MARGINS: {
        MathRect margins = POPUP_MARGINS;
        if (UiCtlAutoCompleteIsAbove(hdr->frameId))
            margins = {margins.x1, margins.y2, margins.x2, margins.y1};
        *static_cast<MathRect*>(result) = margins;
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlAutoCompleteItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextSelectableProc;
        return 0;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = ITEM_MARGINS;
        return 0;
    case CTLTEXTSEL_MSG_DRAW_TEXT:
    // Text and number share alignment and colour and differ only in their flags.
    case CTLTEXTSEL_MSG_DRAW_NUMBER: {
        uint32_t flags = hdr->msgId == CTLTEXTSEL_MSG_DRAW_TEXT ? ITEM_TEXT_FLAGS : ITEM_NUMBER_FLAGS;
        UiSkinDrawText(frameId, *static_cast<const FrameTextMessage*>(data), ITEM_ALIGNMENT_ADD, flags,
                       ItemColor(frameId));
        return 0;
    }
    case CTLTEXTSEL_MSG_DRAW_BACKGROUND: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // The highlight is added only when its own layer is marked invalid. In either case the
        // message ends here and does not reach the base class.
        if (draw.invalidLayers & (1u << ITEM_HIGHLIGHT_LAYER))
            UiArtDrawHighlight(frameId, draw.window, ITEM_HIGHLIGHT_LAYER, CtlTextSelectableIsSelected(frameId),
                               FrameIsMouseOver(frameId), nullptr);
        return 0;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}
