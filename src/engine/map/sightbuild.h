// The map's sight data built during its bloat: the convex solids of every sight-blocking prop's
// model, filed by their extent on the ground in a binary tree over the map, serialized as the
// Sight chunk reads them.
#pragma once

#include "engine/map/sight/sight.h"

struct Props;

// Fills `built` from the props (may be null) over the world rectangle x0, y0, x1, y1.
void SightBuild(const Props* props, const float rect[4], SightBuilt* built);
