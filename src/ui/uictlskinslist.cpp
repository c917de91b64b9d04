// The drop-list and list skins of uictlskins.h.
#include "ui/uictlskins.h"

#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctllist.h"
#include "engine/frame/frinput.h"
#include "ui/uiart.h"
#include "ui/uictlskinsint.h"

namespace {

// Draws the closed drop list, its popup and plain lists with product art by answering the engine
// controls' draw, margin, metrics and text messages. The procedures form a chain: the drop list
// names the popup procedure, the popup builds on the list skin, and the list skin builds on the
// engine list and names the product scroll bar. Each one handles the parts it knows and hands the
// rest to FrameDefProc. No state is kept here; art and colours are worked out from the frame at
// each draw.
const uint32_t DROP_ART_ENABLED = 134713;
const uint32_t DROP_ART_DISABLED = 300838;
const uint32_t DROP_ART_OPEN = 134715;
const uint32_t DROP_GLOW_ART = 134700;
const uint32_t DROP_GLOW_TEX_OP = 14;
const uint32_t DROP_GLOW_FLAGS = 0x100000;
const float DROP_GLOW_INSET = 3;
const MathRect DROP_MARGINS = {14, 9, 36, 11};
// Links the closed control to its popup: the engine gets the procedure from here when it asks for
// the popup.
const CtlDropListPopup DROP_POPUP = {UiCtlDropListPopupProc, 4, -4, 5, -5};
const uint32_t DROP_TEXT_ALIGNMENT_ADD = 4;
const uint32_t LIST_POPUP_ART = 134714;
const MathRect LIST_POPUP_MARGINS = {4, 4, 4, 2};

const uint32_t LIST_PART_SELECTION = 1;
const uint32_t LIST_HIGHLIGHT_LAYER = 4;
// The first entry is the scroll bar procedure, which gives every list using this skin the product
// bars.
const CtlListMetrics LIST_METRICS = {UiCtlSpinnerProc, 4, 2, 4, 2, 2, 2};
const uint32_t LIST_TEXT_FLAGS = 0x10;

const uint32_t TEXT_NORMAL = 0xFFFFFFFF;
const uint32_t TEXT_DISABLED = 0xFFA0A0A0;
const uint32_t LIST_TEXT_NORMAL = 0xFFF0F0F0;
const uint32_t LIST_TEXT_HIGHLIGHTED = 0xFFFFEAB8;

// Puts the background on layer 0 whatever layer was requested, and the hover glow on the requested
// layer. Only the background goes into the request's model slot; the glow passes null there.
void DrawDropBackground(uint32_t frameId, const FrameMsgDrawLayer& request) {
    uint32_t art = UiCtlDropListArt(FrameGetChild(frameId, CTL_LIST) != 0, FrameIsEnabled(frameId));
    FrameContentAddArtBorder(frameId, request.rect, UiSkinArtName(art).name, FrameArtDims{128, 32}, 7, 0, 0,
                             request.outModel);
    if (!FrameIsMouseOver(frameId))
        return;
    const MathRect& r = request.rect;
    // The glow stays 3 units inside each edge: a rectangle from (0, 0) to (128, 32) gives a glow
    // from (3, 3) to (125, 29).
    MathRect glow = {r.x1 + DROP_GLOW_INSET, r.y1 + DROP_GLOW_INSET, r.x2 - DROP_GLOW_INSET, r.y2 - DROP_GLOW_INSET};
    FrameContentAddArt(frameId, glow, UiSkinArtName(DROP_GLOW_ART).name, FrameArtDims{32, 32}, Vec2{0, 0}, Vec2{32, 32},
                       DROP_GLOW_TEX_OP, DROP_GLOW_FLAGS, request.layer, nullptr);
}

}  // namespace

uint32_t UiCtlDropListArt(bool open, bool enabled) {
    // Open is tested first, so a disabled control whose popup exists still gets the open art.
    return open ? DROP_ART_OPEN : enabled ? DROP_ART_ENABLED : DROP_ART_DISABLED;
}

uint32_t UiCtlDropListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDropListProc;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Part 0 is the background; other parts are left to the engine control.
        if (request.value1 != 0)
            break;
        DrawDropBackground(frameId, request);
        return 1;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
        // Background art and text colour depend on the enabled state and the glow on the mouse, so
        // either change needs a redraw. The break keeps the message going to the engine control.
        FrameInvalidate(frameId);
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = DROP_MARGINS;
        return 0;
    case CTL_DROPLIST_MSG_GET_POPUP:
        *static_cast<CtlDropListPopup*>(data) = DROP_POPUP;
        return 0;
    case CTL_DROPLIST_MSG_DRAW_TEXT:
        // The colour is chosen at draw time, which is why a change of the enabled state must
        // invalidate the frame above.
        UiSkinDrawText(frameId, *static_cast<const FrameTextMessage*>(data), DROP_TEXT_ALIGNMENT_ADD, LIST_TEXT_FLAGS,
                       FrameIsEnabled(frameId) ? TEXT_NORMAL : TEXT_DISABLED);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlDropListPopupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlListProc;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Only the background is drawn here. The selection, part 1, goes on to UiCtlListProc, so
        // the popup shows the same highlight as a plain list.
        if (request.value1 != 0)
            break;
        UiSkinAddGrid(hdr->frameId, request, LIST_POPUP_ART, FrameArtDims{32, 32});
        return 1;
    }
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = LIST_POPUP_MARGINS;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlListProc;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        if (request.value1 != LIST_PART_SELECTION)
            break;
        const MathRect& r = request.rect;
        // The highlight reaches beyond the row by 3 on the left, 5 on the right and 1 above and
        // below: (10, 20)-(110, 36) becomes (7, 19)-(115, 37). It uses its own fixed layer, not
        // the one in the request.
        UiArtDrawHighlight(frameId, MathRect{r.x1 - 3, r.y1 - 1, r.x2 + 5, r.y2 + 1}, LIST_HIGHLIGHT_LAYER, true, false,
                           request.outModel);
        return 1;
    }
    case CTL_LIST_MSG_GET_METRICS:
        *static_cast<CtlListMetrics*>(data) = LIST_METRICS;
        return 0;
    case CTL_LIST_MSG_DRAW_TEXT:
    case CTL_LIST_MSG_DRAW_TEXT_DISABLED:
    case CTL_LIST_MSG_DRAW_TEXT_SELECTED: {
        // The selected colour is the fallback of this choice, so a further text message added to
        // the cases above would get it unless it has its own test here.
        uint32_t color = hdr->msgId == CTL_LIST_MSG_DRAW_TEXT            ? LIST_TEXT_NORMAL
                         : hdr->msgId == CTL_LIST_MSG_DRAW_TEXT_DISABLED ? TEXT_DISABLED
                                                                         : LIST_TEXT_HIGHLIGHTED;
        UiSkinDrawText(frameId, *static_cast<const FrameTextMessage*>(data), 0, LIST_TEXT_FLAGS, color);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
