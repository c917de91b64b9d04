// The rate arrows of the product bars: a row of arrows beside the bar's centre showing which way
// and how fast a quantity changes. The bar classes share one image list of the two arrows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// The arrow images: pointing left for falling counts, right for rising ones.
const uint32_t UI_CTL_RATE_ARROW_LEFT = 0;
const uint32_t UI_CTL_RATE_ARROW_RIGHT = 1;

// Every bar class takes a reference at its class init and gives it back at its class release;
// the first makes the list, the last releases it.
void UiCtlRateArrowsAddRef();
void UiCtlRateArrowsRelease();

// Where `count` arrows of `arrowHeight` and `arrowWidth` stand in `rect` beside a text of
// `textWidth` centred on it: right of the centre for a positive count, left of it for a negative
// one, as many as fit inside the bar.
std::vector<MathRect> UiCtlRateArrowRects(int32_t count, float arrowWidth, float arrowHeight, float textWidth,
                                          const MathRect& rect);

// Adds the arrows to `layer` of the frame, which must be being rebuilt; with `models` they are
// appended there too.
void UiCtlRateArrowsDraw(uint32_t frameId, int32_t count, float arrowHeight, float textWidth, const MathRect& rect,
                         uint32_t layer, TArray<HGrModel>* models);
