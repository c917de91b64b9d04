// Rectangles shared by the map's partition code and the terrain queries.
#pragma once

#include "base/rtl/math.h"

// The overlap of `a` and `b`: the larger x1 and y1, the smaller x2 and y2. The result may be
// empty or inverted (x2 <= x1), which callers test.
void RectIntersect(MathRect* out, const MathRect& a, const MathRect& b);
