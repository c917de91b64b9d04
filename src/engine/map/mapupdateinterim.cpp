// Implements mapupdateinterim.h: the least behaviour of the members the frame work calls before
// they exist.
#include "engine/map/mapupdateinterim.h"

void MapVisDebugUpdate() {}
void MapVisDebugAddLines(TArray<HGrModel>*) {}
void MapVisDebugAddQuad(TArray<HGrModel>*) {}
void ZonesUpdate(CZones*, const Vec3&, const Vec3&) {}
void ZonesGatherModels(CZones*, uint32_t, float, float, uint32_t, TArray<HGrModel>*) {}
void MapOverlaysInvalidate() {}
void MapOverlaysUpdate(Map*, float, TArray<HGrModel>*) {}
