// Interim: the calls the map's per-frame update and drawing make into members not built yet (the
// visibility levels' debug view, zones, overlays). Each keeps its module's name and does the least
// the map needs; each goes when its module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

struct CZones;
struct Map;

// Interim: the visibility levels' debug view is not built; nothing to show.
void MapVisDebugUpdate();
void MapVisDebugAddLines(TArray<HGrModel>* models);
void MapVisDebugAddQuad(TArray<HGrModel>* models);
// Interim: no zones to show.
void ZonesUpdate(CZones* zones, const Vec3& eye, const Vec3& target);
void ZonesGatherModels(CZones* zones, uint32_t selector, float elapsed, float wind, uint32_t tick,
                       TArray<HGrModel>* models);
// Interim: no overlays to draw.
void MapOverlaysInvalidate();
void MapOverlaysUpdate(Map* map, float elapsed, TArray<HGrModel>* models);
