// The map's sight data built during its bloat: the convex solids of the model of every
// sight-blocking prop and of the larger ground cover, filed by their extent on the ground in a
// binary tree over the map, serialized as the Sight chunk reads them.
#pragma once

#include "engine/map/sight/sight.h"

struct CZones;
struct Props;

// Fills `built` from the props and the ground cover of level 1 and coarser (either may be null)
// over the world rectangle x0, y0, x1, y1.
void SightBuild(const Props* props, CZones* zones, const float rect[4], SightBuilt* built);
