// The agent commander button of ptentries.h.
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtext.h"
#include "ui/game/party/ptart.h"
#include "ui/game/party/ptentries.h"

namespace {

// Turns the standard button into a small check box drawn with the party windows' own art.
// PtAgentCommanderBtnProc first offers each message to PtArtClassMessage along with the table of
// image lists; what that does not take is handled here or passed on to FrameDefProc. The two image
// lists are shared by all buttons of this kind, while the checked, hover and enabled states are
// asked of the frame at each draw.
const float COMMANDER_SIDE = 20;
const PtArtList ART_COMMANDER = {17, 7, 18, {20, 20}, {64, 32}, 229442, 2};
const PtArtList ART_COMMANDER_HIGHLIGHT = {21, 14, 0x100000, {32, 32}, {32, 32}, 134700, 1};
const uint32_t LAYER_BUTTON = 0;
const uint32_t LAYER_HIGHLIGHT = 2;
const uint32_t IMAGE_UNCHECKED = 0;
const uint32_t IMAGE_CHECKED = 1;

const uint32_t CAPTION_DISABLED = 0xFFA0A0A0;
const uint32_t CAPTION_HOVER = 0xFFFFFF00;
const uint32_t CAPTION_PLAIN = 0xFFFFFFFF;

HFrameImageList s_imageList;
HFrameImageList s_highlightImageList;

void CommanderDraw(uint32_t frameId, const FrameMsgDraw& draw) {
    // Each layer is added only when its bit is set: 1 for the button, 4 for the highlight.
    if (draw.invalidLayers & 1u << LAYER_BUTTON)
        FrameContentAddImageListImage(frameId, draw.client, s_imageList,
                                      CtlBtnIsChecked(frameId) ? IMAGE_CHECKED : IMAGE_UNCHECKED, LAYER_BUTTON, nullptr);
    if ((draw.invalidLayers & 1u << LAYER_HIGHLIGHT) && FrameIsMouseOver(frameId))
        FrameContentAddImageListImage(frameId, draw.window, s_highlightImageList, 0, LAYER_HIGHLIGHT, nullptr);
}

// Disabled is tested before hover, so a disabled button under the mouse keeps the disabled color.
// Both vertical edges move by one, which leaves the height as it was.
void CommanderDrawCaption(uint32_t frameId, const FrameTextMessage& record) {
    uint32_t color = CAPTION_PLAIN;
    if (!FrameIsEnabledInTree(frameId))
        color = CAPTION_DISABLED;
    else if (FrameIsMouseOver(frameId))
        color = CAPTION_HOVER;
    // The number sits a unit lower than a caption would, in the middle of the art's plate.
    MathRect rect = {record.rect.x1, record.rect.y1 - 1, record.rect.x2, record.rect.y2 - 1};
    FrameTextLayout layout = {0xFFFFFFFF, rect, record.value, FRAME_TEXT_STYLE_DEFAULT, 0, color};
    FrameContentAddText(frameId, record.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
}

// Holds the addresses of the handles, so drawing sees whatever the handles contain at that moment.
const PtArtClassList COMMANDER_LISTS[] = {
    {&s_imageList, &ART_COMMANDER, "!s_imageList", "s_imageList"},
    {&s_highlightImageList, &ART_COMMANDER_HIGHLIGHT, "!s_highlightImageList", "s_highlightImageList"},
};

}  // namespace

uint32_t PtAgentCommanderBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (PtArtClassMessage(hdr->msgId, COMMANDER_LISTS))
        return 0;
    switch (hdr->msgId) {
    // Names CtlBtnProc as the base, and adds the style bits to those already set instead of
    // replacing them.
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = CtlBtnProc;
        *query->style |= CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_NO_GLYPH;
        return 0;
    }
    // The size is fixed at 20 by 20, whatever the caption.
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{COMMANDER_SIDE, COMMANDER_SIDE};
        return 0;
    case FRAME_MSG_DRAWN:
        // A message without a frame draws nothing here but still goes on to the default handling.
        if (hdr->frameId)
            CommanderDraw(hdr->frameId, *static_cast<const FrameMsgDraw*>(data));
        return FrameDefProc(hdr, data, result);
    case CTLBTN_MSG_DRAW_CAPTION: CommanderDrawCaption(hdr->frameId, *static_cast<const FrameTextMessage*>(data)); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}
