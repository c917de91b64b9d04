// Interim: the calls the map's per-frame update and drawing make into a member not built yet (the
// visibility levels' debug view). It keeps its module's name and does the least the map needs; it
// goes when its module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

struct Map;

// Interim: the visibility levels' debug view is not built; nothing to show.
void MapVisDebugUpdate();
void MapVisDebugAddLines(TArray<HGrModel>* models);
void MapVisDebugAddQuad(TArray<HGrModel>* models);
