// The world rectangle of a map, shared by the map's parameters, its partition code and the terrain.
#pragma once

// x0, y0 the lower left corner, x1, y1 the upper right; the terrain's vertex row 0 lies at y1.
struct MapRect {
    float x0;
    float y0;
    float x1;
    float y1;
};

// The overlap of `a` and `b`: the larger x0 and y0, the smaller x1 and y1. The result may be
// empty or inverted (x1 <= x0), which callers test.
void RectIntersect(MapRect* out, const MapRect& a, const MapRect& b);
