// Rectangles of maprect.h.
#include "engine/map/maprect.h"

#include <algorithm>

void RectIntersect(MathRect* out, const MathRect& a, const MathRect& b) {
    MathRect r;
    r.x1 = std::max(a.x1, b.x1);
    r.y1 = std::max(a.y1, b.y1);
    r.x2 = std::min(a.x2, b.x2);
    r.y2 = std::min(a.y2, b.y2);
    *out = r;
}
