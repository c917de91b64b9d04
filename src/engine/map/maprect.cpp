// Rectangles of maprect.h.
#include "engine/map/maprect.h"

#include <algorithm>

void RectIntersect(MapRect* out, const MapRect& a, const MapRect& b) {
    // Filling a local first lets `out` be the same object as `a` or `b`.
    MapRect r;
    r.x0 = std::max(a.x0, b.x0);
    r.y0 = std::max(a.y0, b.y0);
    r.x1 = std::min(a.x1, b.x1);
    r.y1 = std::min(a.y1, b.y1);
    *out = r;
}
