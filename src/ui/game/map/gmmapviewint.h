// The world map view's layers of parchment and satellite tiles (gmmapview.h), shared by its files.
#pragma once

#include "ui/game/map/gmmapview.h"

// Builds the parchment model of the view's world.
void GmMapViewBuildParchment(GmMapView* view);
// Builds the satellite tiles and their model, with the explored alpha.
void GmMapViewBuildSatellite(GmMapView* view);
// Writes the explored alpha of satellite texels x0..x1, y0..y1 (exclusive) into the tiles.
void GmMapViewUpdateExploredTexels(GmMapView* view, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// Builds the overlays (with GM_MAP_VIEW_OVERLAYS) and the pattern.
void GmMapViewBuildOverlays(GmMapView* view);
// Moves the overlays' textures on with the view's clock.
void GmMapViewAnimateOverlays(GmMapView* view);
// Builds or rebuilds the edge mask for the bounds and extent.
void GmMapViewBuildEdgeMask(GmMapView* view);

// Builds the trail's model; rebuilds its dots when the player has entered another trail cell.
void GmMapViewBuildTrail(GmMapView* view);
void GmMapViewUpdateTrail(GmMapView* view);

// Builds the pointers' models, hidden; turns pointer B by `elapsed` seconds.
void GmMapViewBuildPointers(GmMapView* view);
void GmMapViewSpinPointers(GmMapView* view, float elapsed);
