// The input-method windows and the flat button of uictledit.h.
#include "base/rtl/assertion.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"
#include "ui/uictlskinsint.h"
#include "ui/uiint.h"

namespace {

// Handed to the engine's candidate window when it asks for metrics. The procedures name the
// classes of this interface for its parts, so the engine code needs no knowledge of them.
const CtlImeCandMetrics CAND_METRICS = {UiCtlImePageNextProc,
                                        UiCtlImePagePrevProc,
                                        UiCtlImeCandItemProc,
                                        UiCtlSpinnerProc,
                                        UiCtlImeTextProc,
                                        2,
                                        3,
                                        6,
                                        16,
                                        60,
                                        24};
const uint32_t IME_TEXT_DRAW_FLAGS = 17;
// The candidate entries lay their number out this way.
const uint32_t CAND_NUMBER_ALIGNMENT = 0x1;

// Part numbers as they arrive in value1 of a draw request.
const uint32_t FLAT_PART_BACKGROUND = 0;
const uint32_t FLAT_PART_CHECK = 1;
const uint32_t FLAT_ART_PUSHED = 134698;
const uint32_t FLAT_ART_HOVER = 134696;
const uint32_t FLAT_CHECK_ART = 157942;
const uint32_t FLAT_CHECK_LAYER = 4;
const MathRect FLAT_MARGINS = {10, 10, 10, 10};
const MathRect PAGE_MARGINS = {4, 4, 4, 4};
// While pushed the content moves right and down.
const MathRect PUSHED_SHIFT = {2, -2, -2, 2};
const CtlBtnGlyph FLAT_GLYPH = {32, 32, 8};

// Each pair of opposite margins changes by +2 and -2, so the content moves without changing size:
// 10, 10, 10, 10 becomes 12, 8, 8, 12, and both sums stay 20.
MathRect Shifted(MathRect margins, uint32_t frameId) {
    if (!CtlBtnIsPushed(frameId))
        return margins;
    return {margins.x1 + PUSHED_SHIFT.x1, margins.y1 + PUSHED_SHIFT.y1, margins.x2 + PUSHED_SHIFT.x2,
            margins.y2 + PUSHED_SHIFT.y2};
}

void DrawFlatBackground(uint32_t frameId, const FrameMsgDrawLayer& request) {
    // Pushed wins over hover, and a button at rest has no art, so nothing is drawn for it.
    uint32_t art = CtlBtnIsPushed(frameId) ? FLAT_ART_PUSHED : FrameIsMouseOver(frameId) ? FLAT_ART_HOVER : 0;
    if (art)
        FrameContentAddArtBorder(frameId, request.rect, UiSkinArtName(art).name, FrameArtDims{32, 32}, 7, 0, 0,
                                 request.outModel);
}

void DrawFlatCheck(uint32_t frameId, const FrameMsgDrawLayer& request) {
    // Takes the 32 x 32 piece that starts at x = 32 of a 64 x 64 art. Unchecked, the request's
    // outModel is left as it came.
    if (CtlBtnIsChecked(frameId))
        FrameContentAddArt(frameId, request.rect, UiSkinArtName(FLAT_CHECK_ART).name, FrameArtDims{64, 64}, Vec2{32, 0},
                           Vec2{32, 32}, 7, 0, FLAT_CHECK_LAYER, request.outModel);
}

// A page button of the candidate window reading `caption`.
uint32_t PageButton(const FrameMsgHdr* hdr, void* data, void* result, const wchar_t* caption) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        // The page buttons look and act as flat buttons; they differ in caption and margins.
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlFlatBtnProc;
        return 0;
    case FRAME_MSG_CREATE:
        // The message takes coded text, so the plain caption is wrapped as a literal first. The
        // cast is there because message data is not const.
        FrameSendMessage(hdr->frameId, CTLBTN_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(IUiLiteralText(caption)),
                         nullptr);
        return 0;
    // Answered here so that the flat button's margins of 10 don't apply: 4 on each side at rest,
    // and 6, 2, 2, 6 while pushed.
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = Shifted(PAGE_MARGINS, hdr->frameId);
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

}  // namespace

// The engine class does the candidate window's work; this one supplies the border and the metrics.
uint32_t UiCtlImeCandProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlImeCandProc;
        return 0;
    case FRAME_MSG_CREATE:
        // The border is a further class on this same frame, not a child, so it draws in the
        // window's own area.
        FramePushClass(hdr->frameId, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        return 0;
    // The border drew the background; the engine's own is not wanted.
    case FRAME_MSG_DRAWN:
        return 0;
    case CTLIMECAND_MSG_GET_METRICS:
        ASSERT_MSG(data, "param");
        // A null pointer is reported by the assert and then skipped, not written through.
        if (data)
            *static_cast<CtlImeCandMetrics*>(data) = CAND_METRICS;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// Pairs the engine's reading window with the same list border as the candidate window.
uint32_t UiCtlImeReadingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlImeReadingProc;
        return 0;
    case FRAME_MSG_CREATE:
        FramePushClass(hdr->frameId, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        return 0;
    case FRAME_MSG_DRAW:
        // Part 0 is answered as done with nothing drawn, as the flat button does for its
        // background at rest. Other parts go on to the engine class.
        if (static_cast<const FrameMsgDrawLayer*>(data)->value1 == 0)
            return 1;
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// Replaces the background, check, margins and glyph of the interface's usual button; everything
// else, presses included, is left to UiCtlBtnProc.
uint32_t UiCtlFlatBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlBtnProc;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        if (request.value1 == FLAT_PART_BACKGROUND) {
            DrawFlatBackground(frameId, request);
            // Answers 1 even when the helper drew nothing. Passing the request on would let the
            // base button supply its own background.
            return 1;
        }
        if (request.value1 == FLAT_PART_CHECK) {
            DrawFlatCheck(frameId, request);
            // The same holds for an unchecked box: the part counts as done, though empty.
            return 1;
        }
        break;
    }
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = Shifted(FLAT_MARGINS, frameId);
        return 0;
    case CTLBTN_MSG_GET_GLYPH:
        *static_cast<CtlBtnGlyph*>(data) = FLAT_GLYPH;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlImePageNextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return PageButton(hdr, data, result, L">");
}

uint32_t UiCtlImePagePrevProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return PageButton(hdr, data, result, L"<");
}

uint32_t UiCtlImeCandItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlAutoCompleteItemProc;
        return 0;
    case CTLTEXTSEL_MSG_DRAW_NUMBER: {
        // The request is const and belongs to the sender, so the flag goes into a copy, and the
        // copy is what travels on. The other bits are kept: a value of 4 would become 5.
        FrameTextMessage request = *static_cast<const FrameTextMessage*>(data);
        request.value |= CAND_NUMBER_ALIGNMENT;
        return FrameDefProc(hdr, &request, result);
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}

uint32_t UiCtlImeTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc;
        // Plain engine text; the draw flags set on creation are the one difference.
        return 0;
    case FRAME_MSG_CREATE:
        // The flags are passed as the pointer's value, so there is nothing for the receiver to
        // read through it.
        FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_TEXT_STYLE, reinterpret_cast<void*>(IME_TEXT_DRAW_FLAGS),
                         nullptr);
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}
