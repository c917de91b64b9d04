// The frontier between the two sides' territories on the map of the contested world: each place a
// side holds spreads an influence, and where the sides' influences balance the view draws a soft
// textured strip. The world map view owns one frontier set and draws the models it builds; the
// models are rebuilt only after the holders of places change.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grmodel.h"

// The world whose places the two sides hold.
const uint32_t GM_MAP_FRONTIER_WORLD = 2;

struct GmMapFrontierField;

struct GmMapFrontierSet {
    GmMapFrontierField* field = nullptr;
    uint32_t world = 0;
};

// Makes the field of world `world`, with the frontier materials in the contested world, and
// loads the places the sides hold.
void GmMapFrontierSetInit(GmMapFrontierSet* set, uint32_t world);
// Releases every material, model and node of the set.
void GmMapFrontierSetDestroy(GmMapFrontierSet* set);
// Loads the held places again; frontiers whose places changed are rebuilt by the next build.
void GmMapFrontierSetReset(GmMapFrontierSet* set);
// Appends to the empty `models` one handle of each side's frontier model that has a line (side
// 0 first), rebuilding those whose places changed; the caller closes the handles.
void GmMapFrontierSetBuildModels(GmMapFrontierSet* set, TArray<HGrModel>* models);
