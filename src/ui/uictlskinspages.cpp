// The page and tab skins of uictlskins.h.
#include "ui/uictlskins.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "ui/uictlskinsint.h"

namespace {

const uint32_t TAB_PAGE_ART = 134720;
const MathRect TAB_PAGE_MARGINS = {8, 8, 8, 12};
const uint32_t TAB_ART_CHECKED = 134721;
const uint32_t TAB_ART_UNCHECKED = 134722;
// The caption sits two units lower on the checked tab.
const MathRect TAB_MARGINS_CHECKED = {16, 4, 16, 12};
// Each pair of vertical margins adds up to 16, as in 2 + 14 and 4 + 12. Keep the sums equal, or a
// tab would change height when it is checked.
const MathRect TAB_MARGINS_UNCHECKED = {16, 2, 16, 14};
const uint32_t TAB_CAPTION_FLAGS = 0x40;
const uint32_t TAB_CAPTION = 0xFFFFFFFF;
const uint32_t TAB_CAPTION_DISABLED = 0xFFA0A0A0;
// After the page and tab classes come xStart 8, gap 0, overlap -2, rowHeight 26 and minButtonWidth
// 0.
const CtlPageArt PAGES_ART = {UiCtlTabPageProc, UiCtlTabBtnProc, 8, 0, -2, 26, 0};

// Draws over the whole window, margins included, and just when layer 0 is to be rebuilt; a redraw
// of other layers adds no second copy.
void PagesDrawBackground(const FrameMsgHdr* hdr, const void* data, uint32_t art) {
    const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
    if (draw.invalidLayers & 0x1)
        FrameContentAddArtBorder(hdr->frameId, draw.window, UiSkinArtName(art).name, FrameArtDims{32, 32}, 7, 0, 0,
                                 nullptr);
}

}  // namespace

// Zero margins leave the border to the page and tab classes named in PAGES_ART.
uint32_t UiCtlPagesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlPageProc;
        return 0;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = MathRect{0, 0, 0, 0};
        return 0;
    case CTL_PAGE_MSG_GET_ART:
        // A single page keeps the engine's own look.
        if (data)
            return FrameDefProc(hdr, data, result);
        *static_cast<CtlPageArt*>(result) = PAGES_ART;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlTabPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN:
        PagesDrawBackground(hdr, data, TAB_PAGE_ART);
        // Leaving the switch passes the message on, so the classes beneath still get to draw.
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = TAB_PAGE_MARGINS;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlTabBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    // Answered here and not passed on, so the button class beneath does not see this message; the
    // tab art is added on FRAME_MSG_DRAWN instead.
    case FRAME_MSG_DRAW:
        return 1;
    case FRAME_MSG_DRAWN:
        PagesDrawBackground(hdr, data, CtlBtnIsChecked(frameId) ? TAB_ART_CHECKED : TAB_ART_UNCHECKED);
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = CtlBtnIsChecked(frameId) ? TAB_MARGINS_CHECKED : TAB_MARGINS_UNCHECKED;
        return 0;
    // Replaces the button's caption drawing, hence no call to FrameDefProc. The colour is picked
    // at draw time from the enabled state.
    case CTLBTN_MSG_DRAW_CAPTION:
        UiSkinDrawText(frameId, *static_cast<const FrameTextMessage*>(data), 0, TAB_CAPTION_FLAGS,
                       FrameIsEnabled(frameId) ? TAB_CAPTION : TAB_CAPTION_DISABLED);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
