// The colour picker's swatch of gmctlcolorpickint.h.
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/controls/gmctlcolorpickint.h"
#include "ui/uictlanimselection.h"

namespace {

// Turns an engine button into a colour swatch by chaining procs: the swatch proc answers the base
// query with the button proc, which in turn names the engine button. State lives in one
// ColorSwatch per frame, reached through the frame's parameter from create to destroy. Each time
// message moves the scale and invalidates the frame, and the draw that follows reads the button's
// checked, pushed, hover and focus state afresh, so no message has to report a change of state.
const uint32_t SWATCH_CHILD_HIGHLIGHT = 0;
const int32_t SWATCH_HIGHLIGHT_DEPTH = 2;
const uint32_t SWATCH_DRAW_FLAG = 0x1;
const uint32_t SWATCH_LAYER_COLOR = 0;
const uint32_t SWATCH_LAYER_FRAME = 1;
// A lit swatch grows to its full rect and comes forward over its neighbours; a resting one shrinks.
const float SWATCH_SMOOTH_SECONDS = 0.075f;
const float SWATCH_SCALE_LIT = 1.0f;
const float SWATCH_SCALE_RESTING = 0.85f;

struct ColorSwatch {
    uint32_t frameId = 0;
    GmColorPickSwatchArt art = {};
    // Value and target both start at the resting scale, so a new swatch does not animate until it
    // is lit.
    MathSmoothCdRecord scale = {SWATCH_SMOOTH_SECONDS, SWATCH_SCALE_RESTING, SWATCH_SCALE_RESTING, 0};
};

void SwatchReleaseArt(ColorSwatch* swatch) {
    HandleCloseSafe(swatch->art.artList);
    HandleCloseSafe(swatch->art.colorList);
    HandleCloseSafe(swatch->art.extraImage);
    swatch->art = {};
}

// Takes its own duplicates of the handles, so the sender keeps and closes its own. The whole art
// is replaced, colorIndex included, so the sender must fill in every field.
void SwatchSetArt(ColorSwatch* swatch, const GmColorPickSwatchArt& art) {
    SwatchReleaseArt(swatch);
    swatch->art = art;
    for (HHandle* handle : {&swatch->art.artList, &swatch->art.colorList, &swatch->art.extraImage})
        if (*handle)
            *handle = HandleDuplicate(*handle);
    FrameInvalidate(swatch->frameId);
}

void SwatchCreate(const FrameMsgHdr* hdr, uint32_t colorIndex) {
    ColorSwatch* swatch = MemNewObject<ColorSwatch>(__FILE__, __LINE__);
    swatch->frameId = hdr->frameId;
    swatch->art.colorIndex = colorIndex;
    *hdr->param = swatch;
    uint32_t highlight = FrameCreate(hdr->frameId, FRAME_STYLE_FILL_PARENT, SWATCH_CHILD_HIGHLIGHT,
                                     UiCtlAnimSelectionProc, nullptr, nullptr);
    FrameShow(highlight, false);
    FrameSetDepth(highlight, SWATCH_HIGHLIGHT_DEPTH);
    FrameSetMouseFlags(highlight, 0, ~0u);
    FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
}

// Without art nothing is drawn and the ring stays hidden, as create left it.
void SwatchDraw(ColorSwatch* swatch, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & SWATCH_DRAW_FLAG) || !swatch->art.artList)
        return;
    const uint32_t frameId = swatch->frameId;
    const bool selected = CtlBtnIsChecked(frameId) || CtlBtnIsPushed(frameId);
    FrameShow(FrameGetChild(frameId, SWATCH_CHILD_HIGHLIGHT), selected);
    const bool lit = selected || FrameIsMouseOver(frameId) || FrameHasFocus(frameId);
    FrameSetDepth(frameId, lit ? 1 : 0);
    // The frame image is chosen here on each draw, so the value sent with the art message has no
    // effect.
    swatch->art.frameImage = lit ? GM_COLOR_PICK_ART_LIT : GM_COLOR_PICK_ART_UNLIT;
    // Only the target is set here; SwatchStep moves the value towards it over the following time
    // messages.
    swatch->scale.target = lit ? SWATCH_SCALE_LIT : SWATCH_SCALE_RESTING;
    const float cx = (draw.client.x1 + draw.client.x2) / 2, cy = (draw.client.y1 + draw.client.y2) / 2;
    // Scaling the half sizes about the centre keeps the swatch in place: a client 40 wide from 0
    // at scale 0.85 has centre 20 and half width 17, so it is drawn from 3 to 37.
    const float halfW = (draw.client.x2 - draw.client.x1) / 2 * swatch->scale.value;
    const float halfH = (draw.client.y2 - draw.client.y1) / 2 * swatch->scale.value;
    const MathRect rect = {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
    FrameContentAddImageListImage(frameId, rect, swatch->art.artList, swatch->art.frameImage, SWATCH_LAYER_FRAME,
                                  nullptr);
    // The extra image takes the place of the colour shape; the two are never drawn together.
    if (swatch->art.extraImage)
        FrameContentAddMaterial(frameId, rect, swatch->art.extraImage, Vec2{1, 1}, Vec2{0, 0}, SWATCH_LAYER_COLOR,
                                nullptr);
    else if (swatch->art.colorList)
        FrameContentAddImageListImage(frameId, rect, swatch->art.colorList, swatch->art.colorIndex,
                                      SWATCH_LAYER_COLOR, nullptr);
}

void SwatchStep(ColorSwatch* swatch, float seconds) {
    MathSmoothCd(&swatch->scale, seconds);
    FrameInvalidate(swatch->frameId);
}

// Between the swatch and the engine button: the button's behaviour without its look or margins.
uint32_t SwatchButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc; return 0;
    // Answered here so that these two messages do not reach the engine button.
    case FRAME_MSG_DRAW:
    case FRAME_MSG_NC_MARGINS: return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

}  // namespace

uint32_t GmColorPickSwatchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = SwatchButtonProc;
        // The image index is the swatch's own; the button takes no caption.
        query->baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_CREATE:
        // The create data points at a pointer whose value is itself the image index, not an
        // address to read.
        if (hdr->frameId)
            SwatchCreate(hdr, uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data))));
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    auto* swatch = hdr->param ? static_cast<ColorSwatch*>(*hdr->param) : nullptr;
    if (!hdr->frameId || !swatch)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The handles must be closed before the object that holds them is deleted.
        SwatchReleaseArt(swatch);
        MemDeleteObject(swatch);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN: SwatchDraw(swatch, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_TIME: SwatchStep(swatch, static_cast<const FrameMsgTime*>(data)->raw); break;
    case GM_COLOR_PICK_SWATCH_MSG_SET_ART: SwatchSetArt(swatch, *static_cast<const GmColorPickSwatchArt*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
