// Implements mapupdateinterim.h: the least behaviour of the members the frame work calls before
// they exist.
#include "engine/map/mapupdateinterim.h"

void MapVisDebugUpdate() {}
void MapVisDebugAddLines(TArray<HGrModel>*) {}
void MapVisDebugAddQuad(TArray<HGrModel>*) {}
void MapOverlaysInvalidate() {}
void MapOverlaysUpdate(Map*, float, TArray<HGrModel>*) {}
void GrSetOccluders(uint32_t, const Vec3*) {}
void ModelForceTexturesReady(uint32_t) {}
