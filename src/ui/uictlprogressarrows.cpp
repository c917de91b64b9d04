// The rate arrows of uictlprogressarrows.h.
#include "ui/uictlprogressarrows.h"

#include <algorithm>
#include <cstdlib>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"

namespace {

const uint32_t RATE_ARROWS_ART = 31522;
const uint32_t RATE_ARROWS_IMAGES = 2;

// Null whenever the reference count is zero: the first AddRef fills it and the last Release closes
// it, so drawing needs an outstanding reference.
HFrameImageList s_rateArrows;
uint32_t s_referenceCount;

}  // namespace

void UiCtlRateArrowsAddRef() {
    if (!s_referenceCount) {
        ASSERT_MSG(!s_rateArrows, "!sm_rateArrowImageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(RATE_ARROWS_ART, art);
        s_rateArrows = FrameImageListCreate(17, 7, 18, Coord2u(10, 16), Coord2u(32, 16), art, RATE_ARROWS_IMAGES);
    }
    ++s_referenceCount;
}

void UiCtlRateArrowsRelease() {
    ASSERT_MSG(s_referenceCount, "sm_referenceCount");
    // A release with no reference outstanding stops here before the decrement, so the unsigned
    // count cannot wrap.
    if (!s_referenceCount || --s_referenceCount)
        return;
    HandleCloseSafe(s_rateArrows);
    s_rateArrows = nullptr;
}

std::vector<MathRect> UiCtlRateArrowRects(int32_t count, float arrowWidth, float arrowHeight, float textWidth,
                                          const MathRect& rect) {
    // Half the stretch kept clear around the centre: the text and one arrow width on either side,
    // or three arrow widths without text. A text of 40 with arrows of 10 gives (40 + 20) / 2 = 30.
    float halfGap = (textWidth > 0 ? textWidth + 2 * arrowWidth : 3 * arrowWidth) / 2;
    float centre = (rect.x1 + rect.x2) / 2;
    float bottom = (rect.y1 + rect.y2 - arrowHeight) / 2;
    // Widened first, so that the lowest int32_t also has a magnitude.
    int64_t arrows = std::llabs(int64_t(count));
    // A row too long for its half moves back across the centre, leaving one arrow width free at
    // the end. Three arrows of 10 in 0 to 60 start at min(45, 60 - 40) = 20 and end at 50.
    float start = count > 0 ? std::min(centre + halfGap, rect.x2 - arrowWidth * float(arrows + 1))
                            : std::max(centre - halfGap, rect.x1 + arrowWidth * float(arrows + 1));
    float step = count > 0 ? arrowWidth : -arrowWidth;
    std::vector<MathRect> rects;
    for (int64_t index = 0; index < arrows; ++index) {
        float from = start + step * float(index);
        float to = from + step;
        MathRect arrow = {std::min(from, to), bottom, std::max(from, to), bottom + arrowHeight};
        // With a very large count the moved start already lies outside the bar, so even the first
        // arrow fails and the answer is empty.
        if (arrow.x1 < rect.x1 || arrow.x2 > rect.x2)
            break;
        rects.push_back(arrow);
    }
    return rects;
}

void UiCtlRateArrowsDraw(uint32_t frameId, int32_t count, float arrowHeight, float textWidth, const MathRect& rect,
                         uint32_t layer, TArray<HGrModel>* models) {
    ASSERT_MSG(count != 0, "0 != arrows");
    ASSERT_MSG(arrowHeight > 0.0f, "arrowHeight > 0.0f");
    ASSERT_MSG(textWidth >= 0.0f, "textWidth >= 0.0f");
    ASSERT_MSG(MathRectIsValid(rect), "MathRectIsValid(boundingRect)");
    if (!count || !(arrowHeight > 0) || !(textWidth >= 0) || !MathRectIsValid(rect))
        return;
    Vec2 dims = {0, 0};
    FrameImageListGetImageDims(&dims, s_rateArrows);
    // Image dimensions without a height would divide by zero in the width below.
    if (!(dims.y > 0))
        return;
    float arrowWidth = arrowHeight * dims.x / dims.y;
    uint32_t image = count > 0 ? UI_CTL_RATE_ARROW_RIGHT : UI_CTL_RATE_ARROW_LEFT;
    for (const MathRect& arrow : UiCtlRateArrowRects(count, arrowWidth, arrowHeight, textWidth, rect)) {
        HGrModel model = nullptr;
        // A handle is asked for only when the caller collects them; BarBuild closes those it
        // receives.
        FrameContentAddImageListImage(frameId, arrow, s_rateArrows, image, layer, models ? &model : nullptr);
        if (model)
            models->Add(model);
    }
}
