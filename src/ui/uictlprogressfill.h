// The fill strips of the product bars: an image whose columns A and B mark the leading edge of
// the fill, laid over the bar's rectangle at the fill position and clipped to it, its end
// columns stretched over what the image leaves uncovered.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// The image of a fill source: its texture rectangle on the art page (u1, v1 at the upper left,
// u2, v2 at the lower right), its size in pixels and its two edge columns.
struct UiCtlProgressFillImage {
    float u1, v1, u2, v2;
    float width, height;
    float columnA, columnB;
};

struct UiCtlProgressFillSource {
    HGrMaterial material = nullptr;
    UiCtlProgressFillImage image = {};
};

// Makes the source's material from the art file `art`; the source must have none yet.
void UiCtlProgressFillSourceCreate(UiCtlProgressFillSource* source, uint32_t art, uint32_t texOp, uint32_t layerFlags,
                                   const UiCtlProgressFillImage& image);
// Releases the material, which must be there.
void UiCtlProgressFillSourceRelease(UiCtlProgressFillSource* source);

// One vertex of a strip: position, then texture coordinate.
struct UiCtlProgressStripVertex {
    float x, y, z, u, v;
};
// Four vertices and two more for each stretched end.
const uint32_t UI_CTL_PROGRESS_STRIP_MAX_VERTICES = 8;

// The strip's vertices over `rect` for `fraction`, in pairs (top, bottom) from left to right;
// answers their count.
uint32_t UiCtlProgressStripVertices(const UiCtlProgressFillImage& image, const MathRect& rect, float fraction,
                                    UiCtlProgressStripVertex (&vertices)[UI_CTL_PROGRESS_STRIP_MAX_VERTICES]);

// The strip's model for `value` of `maximum`; the caller owns it. Without a source it is a plain
// quad, its filled part in UI_CTL_PROGRESS_DEBUG_FILLED and the rest in UI_CTL_PROGRESS_DEBUG_EMPTY.
HGrModel UiCtlProgressStripModel(const UiCtlProgressFillSource* source, const MathRect& rect, float value,
                                 float maximum);
// The strip's model placed on `layer` of the frame, which must be being rebuilt; the layer keeps a
// second handle, the caller owns the one answered (null when no model could be made).
HGrModel UiCtlProgressStripAdd(uint32_t frameId, const UiCtlProgressFillSource* source, const MathRect& rect,
                               float value, float maximum, uint32_t layer);
const uint32_t UI_CTL_PROGRESS_DEBUG_FILLED = 0xFFFF00FF;
const uint32_t UI_CTL_PROGRESS_DEBUG_EMPTY = 0xFF800080;
