// The thin product bar of uictlprogressrect.h.
#include "ui/uictlprogressrect.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "ui/uictlprogress.h"
#include "ui/uictlprogressclass.h"
#include "ui/uiint.h"

namespace {

// This is the smoothing time handed to UiCtlProgressSpringStep, where the spring rate is 2 / 0.5 =
// 4 per second.
const float SMOOTHING_SECONDS = 0.5f;
const uint32_t WHITE_LAYER_FLAGS = 26;
const uint32_t LAYER_BACKGROUND = 0;
const uint32_t LAYER_FOREGROUND = 1;
const float HEIGHT_PIXELS = 3;
// The narrowest fill, in pixels, so that an empty bar still shows its fill model.
const float EMPTY_FILL_PIXELS = 0.001f;

// One quad spanning 0 to 1 on both axes, shared by the class. Every bar makes its two models from
// it, so it has to exist before RectCreate runs.
HGrModel s_whiteRectangle;

// The colour of the fill is derived from color, opacity and pulse together, so a change to one of
// them must be followed by ApplyColors. pulseTarget stays 0, which is why a pulse fades back to
// the plain colour.
struct RectBar {
    uint32_t frameId = 0;
    float smoothing = SMOOTHING_SECONDS;
    float pulse = 0;
    float pulseTarget = 0;
    float pulseVelocity = 0;
    float opacity = 1;
    HGrModel background = nullptr;
    HGrModel foreground = nullptr;
    uint32_t color = 0xFFFFFFFF;
};

// Rounds to the nearest integer and then clamps, so 63.75 gives 64 and values outside 0 to 255
// saturate instead of wrapping in the cast.
uint8_t Channel(float value) {
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

void ApplyColors(const RectBar* bar) {
    UiCtlProgressRectColors colors = UiCtlProgressRectColorsOf(bar->color, bar->opacity, bar->pulse);
    GrModelSetColor(bar->background, &colors.background);
    GrModelSetColor(bar->foreground, &colors.foreground);
}

// Because the quad is one unit wide and high, the rectangle's width and height serve directly as
// scale factors, and its x1, y1 corner as the offset.
void Place(HGrModel model, const MathRect& rect) {
    GrTransformIdentity(UI_MODEL_TRANSFORM);
    GrTransformTranslate(UI_MODEL_TRANSFORM, GrVec3{rect.x1, rect.y1, 0});
    GrTransformScaleXyz(UI_MODEL_TRANSFORM, GrVec3{rect.x2 - rect.x1, rect.y2 - rect.y1, 1});
    GrModelSetTransform(model, 0);
}

void ApplyLayout(const RectBar* bar) {
    Vec2 size = {0, 0};
    FrameGetRects(bar->frameId, nullptr, &size, nullptr, nullptr);
    // Without an area there is nothing to place, so the old transforms stay. RectCreate can meet
    // this case, and the layout message runs the placement again.
    if (size.x == 0 || size.y == 0)
        return;
    uint32_t max = CtlProgressGetMax(bar->frameId);
    uint32_t current = 0;
    FrameSendMessage(bar->frameId, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &current);
    UiCtlProgressRectLayout layout =
        UiCtlProgressRectLayoutOf(size, UiCtlProgressFillFraction(float(current), float(max)), FrameGetPixelSize());
    Place(bar->background, layout.background);
    Place(bar->foreground, layout.foreground);
}

// The same two models are added again whenever their layer is invalid. Value and colour changes
// alter those models in place and need no rebuild.
void RectBuild(RectBar* bar, const CtlProgressDraw& record) {
    uint32_t mask = record.build.invalidLayers;
    if (mask & (1u << LAYER_BACKGROUND))
        FrameContentAddModels(bar->frameId, 1, &bar->background, LAYER_BACKGROUND, false);
    if (mask & (1u << LAYER_FOREGROUND))
        FrameContentAddModels(bar->frameId, 1, &bar->foreground, LAYER_FOREGROUND, false);
}

void RectClassInit() {
    // Init and release must alternate: a second init without a release would overwrite the handle
    // and lose the first quad.
    ASSERT_MSG(!s_whiteRectangle, "!sm_whiteRectangleModel");
    HGrMaterial white = GrMaterialCreateSolid(0xFFFFFFFF, WHITE_LAYER_FLAGS, 0);
    s_whiteRectangle = FrameModelQuad(MathRect{0, 0, 1, 1}, Vec2{0, 0}, Vec2{1, 1}, white);
    HandleCloseSafe(white);
}

void RectClassRelease() {
    ASSERT_MSG(s_whiteRectangle, "sm_whiteRectangleModel");
    HandleCloseSafe(s_whiteRectangle);
    s_whiteRectangle = nullptr;
}

// Both models must exist before ApplyColors and ApplyLayout, which use them without a null check.
void RectCreate(RectBar* bar) {
    bar->background = GrModelCreateFromModel(s_whiteRectangle);
    bar->foreground = GrModelCreateFromModel(s_whiteRectangle);
    FrameSetOwnAlpha(bar->frameId, true);
    ApplyColors(bar);
    ApplyLayout(bar);
}

void RectDestroy(RectBar* bar) {
    ASSERT_MSG(bar->background, "m_backgroundModel");
    ASSERT_MSG(bar->foreground, "m_foregroundModel");
    HandleCloseSafe(bar->background);
    HandleCloseSafe(bar->foreground);
}

float Height(uint32_t) {
    return HEIGHT_PIXELS * FrameGetPixelSize();
}

void RectInvalidate(RectBar* bar, uintptr_t changed) {
    if (changed & UI_CTL_PROGRESS_CHANGED_BAR)
        ApplyLayout(bar);
}

// Advances the pulse by the elapsed time and then recolours, since the models only show the pulse
// after ApplyColors.
void RectOnTime(RectBar* bar, float elapsed) {
    UiCtlProgressSpringStep(&bar->pulse, &bar->pulseVelocity, bar->pulseTarget, elapsed, bar->smoothing);
    ApplyColors(bar);
}

// The bar's own messages, its opacity and its layout; false for the ones the engine answers.
bool RectOnMessage(RectBar* bar, const FrameMsgHdr* hdr, void* data, void*) {
    switch (hdr->msgId) {
    case FRAME_MSG_OPACITY: {
        float opacity = *static_cast<const float*>(data);
        if (opacity != bar->opacity) {
            bar->opacity = opacity;
            ApplyColors(bar);
        }
        return true;
    }
    case FRAME_MSG_LAYOUT:
        // The quads are placed here, yet the message is reported as unhandled so that the engine
        // still gets it.
        ApplyLayout(bar);
        return false;
    case UI_CTL_PROGRESS_RECT_MSG_PULSE:
        // The pulse jumps to 1 and is shown in the same call, so the fill is white before the
        // first time message starts the decay.
        bar->pulse = 1;
        ApplyColors(bar);
        FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
        return true;
    case UI_CTL_PROGRESS_RECT_MSG_SET_COLOR: {
        // The colour travels in the pointer value itself, and data must not be dereferenced.
        uint32_t color = uint32_t(uintptr_t(data));
        if (color != bar->color) {
            bar->color = color;
            ApplyColors(bar);
        }
        return true;
    }
    default:
        return false;
    }
}

const UiCtlProgressClass<RectBar> RECT_BAR_CLASS = {
    {0, 0, 0, 0}, Height,    RectClassInit,  RectClassRelease, RectCreate,
    RectDestroy,  RectBuild, RectInvalidate, RectOnTime,       RectOnMessage,
};

}  // namespace

// Sizes are snapped to whole pixels first, so the one-pixel inset falls on pixel edges. The pixel
// size must not be zero because it is a divisor.
UiCtlProgressRectLayout UiCtlProgressRectLayoutOf(Vec2 size, float fraction, float pixel) {
    float w = std::round(size.x / pixel) * pixel;
    float h = std::round(size.y / pixel) * pixel;
    // The fill is rounded in pixels and only then scaled back and inset. With w = 102, pixel = 1
    // and fraction = 0.25, 100 x 0.25 = 25 pixels and the fill ends at 26. The minimum also
    // catches the negative width of a bar under two pixels wide.
    float fillEnd = std::max(std::round((w - 2 * pixel) * fraction / pixel), EMPTY_FILL_PIXELS) * pixel + pixel;
    // A bar under three pixels high keeps a sliver of fill rather than a turned-over one.
    float fillTop = std::max(h - pixel, pixel + EMPTY_FILL_PIXELS * pixel);
    return {{0, 0, w, h}, {pixel, pixel, fillEnd, fillTop}};
}

// The alpha byte of color is ignored; alpha comes from opacity alone and is shared by both
// results. The background is that alpha over black.
UiCtlProgressRectColors UiCtlProgressRectColorsOf(uint32_t color, float opacity, float pulse) {
    uint32_t alpha = uint32_t(Channel(opacity * opacity * 255)) << 24;
    uint32_t foreground = alpha;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        float c = float((color >> shift) & 0xFF);
        // Each channel covers the pulse's share of its distance to 255: 128 at a pulse of 0.25
        // becomes 128 + 31.75, rounded to 160.
        foreground |= uint32_t(Channel(c + pulse * (255 - c))) << shift;
    }
    return {alpha, foreground};
}

// The smoothing time must not be zero. A dt of zero gives e = 1 and temp = 0, which leaves the
// motion unchanged.
void UiCtlProgressSpringStep(float* value, float* velocity, float target, float dt, float smoothing) {
    float omega = 2 / smoothing;
    float x = omega * dt;
    // This approximates exp(-x) with the first terms of its series in the divisor, so for positive
    // x the factor stays between 0 and 1 even after a long frame.
    float e = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    float change = *value - target;
    // This needs the old velocity, so it has to be computed before the velocity is overwritten
    // below.
    float temp = (*velocity + omega * change) * dt;
    *velocity = (*velocity - omega * temp) * e;
    *value = target + (change + temp) * e;
}

uint32_t UiCtlProgressRectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlProgressClassProc(RECT_BAR_CLASS, hdr, data, result);
}
