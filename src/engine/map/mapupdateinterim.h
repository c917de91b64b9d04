// Interim: the calls the map's per-frame update and drawing make into members not built yet (the
// overlays). Each keeps its module's name and does the least the map needs; each goes when its
// module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

struct Map;

// Interim: no overlays to draw.
void MapOverlaysInvalidate();
void MapOverlaysUpdate(Map* map, float elapsed, TArray<HGrModel>* models);
