// How the book's pages place their children: from the top of the page's client area down and from
// its bottom up, each child at its measured size, the rest left to the last child. Hidden or
// missing children take no room.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// The room left on a page, y growing upward.
struct BkArea {
    float x1, y1, x2, y2;
};

// The client area of a page laid out with `width` and `height`.
BkArea BkLayoutArea(float width, float height);
// At the top at the area's full width, then `gap` below it.
void BkLayoutTop(uint32_t child, BkArea* area, float gap);
// At the top, centred at its measured width (at least `minWidth`), then `gap` below it.
void BkLayoutTopCentred(uint32_t child, BkArea* area, float gap, float minWidth);
// At the bottom, centred at its measured width (at least `minWidth`), then `gap` above it.
void BkLayoutBottomCentred(uint32_t child, BkArea* area, float gap, float minWidth);
// The whole area that is left.
void BkLayoutFill(uint32_t child, const BkArea& area);
// The child's measured size within `width`.
Vec2 BkLayoutMeasure(uint32_t child, float width);
