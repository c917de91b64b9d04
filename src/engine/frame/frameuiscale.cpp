// The interface scale and pixel snapping of frame.h and frameint.h: the window's pixels become the
// screen in user-interface units.
#include "base/rtl/math.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frfont.h"
#include "engine/gr/grdevice.h"

namespace {

// The interface is never smaller than this many units.
const float FRAME_MIN_UI_WIDTH = 792;
const float FRAME_MIN_UI_HEIGHT = 536;

// Windows with a diagonal below 1280 pixels get slightly smaller fonts.
const uint32_t FRAME_SMALL_DIAGONAL_SQ = 1280 * 1280;
const float FRAME_SMALL_FONT_FACTOR = 0.9f;

// The display modes from which automatic sizing picks each larger interface size.
struct FrameUiSizeStep {
    uint32_t width;
    uint32_t height;
    int32_t size;
};
const FrameUiSizeStep FRAME_UI_SIZE_STEPS[] = {{1024, 768, -1}, {1280, 1024, 0}, {1600, 1200, 1}};
const int32_t FRAME_UI_SIZE_LARGEST = 2;

struct FrameScale {
    Vec2 screen = {0, 0};
    float pixelSize = 1;
    uint32_t lastWidth = 0;
    uint32_t lastHeight = 0;
    int32_t uiSize = 0;       // in use
    int32_t uiSizeAsked = 0;  // the last one given, for automatic sizing to return to
    bool uiSizeAuto = false;
};

FrameScale s_scale;

// The interface size for the current display mode; a mode not known yet counts as the smallest.
int32_t AutoUiSize() {
    uint32_t width = 0;
    uint32_t height = 0;
    if (GrDeviceHasDefault()) {
        uint32_t mode = GrDeviceGetMode(nullptr);
        width = GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WIDTH);
        height = GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_HEIGHT);
    }
    for (const FrameUiSizeStep& step : FRAME_UI_SIZE_STEPS) {
        if (width < step.width || height < step.height)
            return step.size;
    }
    return FRAME_UI_SIZE_LARGEST;
}

}  // namespace

void IFrameUiScaleUpdate(uint32_t width, uint32_t height) {
    float w = float(width);
    float h = float(height);
    Vec2 screen = {w, h};
    float factor = FrameGetFontScale();
    if (w < FRAME_MIN_UI_WIDTH || h < FRAME_MIN_UI_HEIGHT) {
        float shrink = MathMinF(h / FRAME_MIN_UI_HEIGHT, w / FRAME_MIN_UI_WIDTH);
        if (shrink > 0) {
            screen.x /= shrink;
            screen.y /= shrink;
        }
    } else if (uint64_t(width) * width + uint64_t(height) * height < FRAME_SMALL_DIAGONAL_SQ) {
        factor *= FRAME_SMALL_FONT_FACTOR;
    }
    s_scale.pixelSize = 1 / factor;
    s_scale.screen = {screen.x * s_scale.pixelSize, screen.y * s_scale.pixelSize};
    if (width == s_scale.lastWidth && height == s_scale.lastHeight)
        return;
    s_scale.lastWidth = width;
    s_scale.lastHeight = height;
    IFramePublish(FRAME_MSG_SCREEN_SIZE, nullptr, 0);
}

float FrameGetPixelSize() {
    return s_scale.pixelSize;
}

Vec2 FrameGetRootSize() {
    return s_scale.screen;
}

void IFrameUiRescale() {
    if (s_scale.lastWidth && s_scale.lastHeight)
        IFrameUiScaleUpdate(s_scale.lastWidth, s_scale.lastHeight);
    IFrameRelayoutAll();
}

void FrameSetUiSize(int32_t size) {
    s_scale.uiSizeAsked = size;
    if (s_scale.uiSizeAuto)
        size = AutoUiSize();
    s_scale.uiSize = size;
    FrameFontSetSize(size);
    IFrameUiRescale();
}

int32_t FrameGetUiSize() {
    return s_scale.uiSize;
}

int32_t FrameRefreshUiSize() {
    if (s_scale.uiSizeAuto)
        FrameSetUiSize(s_scale.uiSizeAsked);
    return s_scale.uiSize;
}

bool FrameIsUiSizeAuto() {
    return s_scale.uiSizeAuto;
}

void FrameSetUiSizeAuto(bool on) {
    s_scale.uiSizeAuto = on;
}

float FrameGetFontScale() {
    return FrameFontGetScale();
}

float FrameRoundToPixel(float x) {
    float p = s_scale.pixelSize;
    return MathCeil(x / p - 0.01f) * p;
}

MathRect FrameRoundRectToPixels(const MathRect& rect) {
    return {FrameRoundToPixel(rect.x1), FrameRoundToPixel(rect.y1), FrameRoundToPixel(rect.x2),
            FrameRoundToPixel(rect.y2)};
}

Vec2 FrameRoundPointToPixel(Vec2 point) {
    float p = s_scale.pixelSize;
    return {MathRound(point.x / p) * p, MathRound(point.y / p) * p};
}
