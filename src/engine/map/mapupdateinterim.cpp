// Implements mapupdateinterim.h: the least behaviour of the members the frame work calls before
// they exist.
#include "engine/map/mapupdateinterim.h"

void MapOverlaysInvalidate() {}
void MapOverlaysUpdate(Map*, float, TArray<HGrModel>*) {}
