// Implements the interim of mapmodelinterim.h: nothing to switch yet.
#include "engine/map/mapmodelinterim.h"

void ModelSetMaterialMode(uint32_t) {}
