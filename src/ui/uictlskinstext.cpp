// The text, titled-panel and plus-button skins of uictlskins.h.
#include "ui/uictlskins.h"

#include "engine/controls/ctltext.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskinsint.h"
#include "ui/uiint.h"

namespace {

const uint32_t TITLE_ART = 164469;
const uint32_t TITLE_LAYER = 2;
const uint32_t TITLE_COLOR = 0xFFFFFFFF;
const int32_t TITLE_TEXT_STYLE = 8;
const MathRect TITLE_MARGINS = {12, 8, 12, 8};
const int32_t SMALL_TEXT_STYLE = 3;

const uint32_t PANEL_TITLE_ART = 134732;
// Used three times: as the panel's top margin, for the lower edge of the bar and for that of the
// text. Sharing it keeps the client area clear of the title.
const float PANEL_TITLE_HEIGHT = 20;
const uint32_t PANEL_TITLE_LAYER = 3;
const uint32_t PANEL_TITLE_COLOR = 0xFFDCDCDC;
const uint32_t PANEL_TITLE_ALIGNMENT = 20;
const int32_t PANEL_TITLE_STYLE = 1;
const uint32_t PANEL_TITLE_TEXT_FLAGS = 64;

const uint32_t PLUS_STYLE = 0x20000;
const float PLUS_EXTRA_WIDTH = 16;

// The engine text below has been created by now. It draws with the style of its own message; the
// frame keeps the same one for what it measures by its font.
uint32_t CreateStyledText(const FrameMsgHdr* hdr, int32_t style) {
    FrameSetTextStyle(hdr->frameId, style);
    CtlTextSetTextStyle(hdr->frameId, uint32_t(style));
    return 0;
}

// The bar on layer 0 and the text on layer 3 are rebuilt independently, each when its own layer is
// invalid.
void DrawPanelTitle(uint32_t frameId, const FrameMsgDraw& draw) {
    const MathRect& w = draw.window;
    if (draw.invalidLayers & 0x1) {
        // In a window from (0, 0) to (200, 60) the bar spans x 5 to 195 and y 40 to 72. It rises
        // 12 units above the window and is 32 high, the height given for the art.
        MathRect bar = {w.x1 + 5, w.y2 - PANEL_TITLE_HEIGHT, w.x2 - 5, w.y2 + 12};
        FrameContentAddArtBorder(frameId, bar, UiSkinArtName(PANEL_TITLE_ART).name, FrameArtDims{128, 32}, 7, 0, 0,
                                 nullptr);
    }
    const wchar_t* title = FrameGetTitle(frameId);
    // A panel without a title still gets its bar, added above.
    if (!(draw.invalidLayers & (1u << PANEL_TITLE_LAYER)) || !title)
        return;
    // In the same window the text gets x 32 to 168 and y 40 to 60: it stays inside the window
    // although the bar reaches past the top.
    FrameTextLayout layout = {0xFFFFFFFF,
                              {w.x1 + 32, w.y2 - PANEL_TITLE_HEIGHT, w.x2 - 32, w.y2},
                              PANEL_TITLE_ALIGNMENT,
                              PANEL_TITLE_STYLE,
                              PANEL_TITLE_TEXT_FLAGS,
                              PANEL_TITLE_COLOR};
    FrameContentAddText(frameId, title, layout, nullptr, nullptr, PANEL_TITLE_LAYER);
}

}  // namespace

// An engine text with white colour, its own text style, margins and a border behind it on layer 2.
// Creation sets colour and style; later messages mostly pass through to CtlTextProc.
uint32_t UiCtlTitleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE: {
        uint32_t color = TITLE_COLOR;
        // The colour travels by address, unlike the text style, which is passed as a value.
        FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
        return CreateStyledText(hdr, TITLE_TEXT_STYLE);
    }
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & (1u << TITLE_LAYER))
            FrameContentAddArtBorder(hdr->frameId, draw.window, UiSkinArtName(TITLE_ART).name, FrameArtDims{512, 32}, 7,
                                     0, TITLE_LAYER, nullptr);
        // Not a return: the engine text must also receive the message.
        break;
    }
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = TITLE_MARGINS;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlHeaderTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE:
        return CreateStyledText(hdr, UI_HEADER_TEXT_STYLE);
    case FRAME_MSG_NC_MARGINS: {
        // With the centring style, half a line goes below and half above, so a font 20 units high
        // gives 10 and 10. The height is read at each query and so depends on the style set at
        // creation.
        float half = (hdr->style & CTLTEXT_STYLE_VCENTER) ? FrameGetFontHeight(hdr->frameId) / 2 : 0;
        *static_cast<MathRect*>(result) = MathRect{0, half, 0, half};
        return 0;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// Changes just the text style; margins and drawing stay those of CtlTextProc.
uint32_t UiCtlSmallTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE:
        return CreateStyledText(hdr, SMALL_TEXT_STYLE);
    default:
        return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlTitledPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN:
        DrawPanelTitle(hdr->frameId, *static_cast<const FrameMsgDraw*>(data));
        break;
    // The top edge alone is widened, which reserves the strip where DrawPanelTitle puts the text.
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = MathRect{0, 0, 0, PANEL_TITLE_HEIGHT};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlPlusBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        // The query carries the style by pointer. The bit is or-ed in, so styles the creator
        // passed are kept.
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlBtnProc;
        *query->style |= PLUS_STYLE;
        query->baseFlags = UI_CTL_BTN_COMPACT;
        query->baseParam = const_cast<wchar_t*>(IUiLiteralText(L"+"));
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        // The base class must measure first, since it fills in the size that is widened next. A
        // button measured 24 wide comes out 40 wide, its height unchanged.
        uint32_t answer = FrameDefProc(hdr, data, result);
        static_cast<FrameMsgMeasure*>(data)->result->x += PLUS_EXTRA_WIDTH;
        return answer;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}
