// Interim: the calls the map's per-frame update and drawing make into members not built yet (the
// visibility levels' debug view, props, zones, overlays, the terrain's frame work, the path's debug
// outline). Each keeps its module's name and does the least the map needs; each goes when its
// module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

struct Props;
struct CZones;
struct PathData;
struct Terrain;
struct Map;

// Interim: the visibility levels' debug view is not built; nothing to show.
void MapVisDebugUpdate();
void MapVisDebugAddLines(TArray<HGrModel>* models);
void MapVisDebugAddQuad(TArray<HGrModel>* models);
// Interim: the terrain's frame work and lighting are not built; nothing to light, update or draw.
void TerrainSetLighting(Terrain* terrain, uint32_t c1, float i1, uint32_t c0, float i0, const Vec3& sun);
void TerrainUpdate(Terrain* terrain, const Vec3& eye, const Vec3& target, bool runTasks);
void TerrainRender(Terrain* terrain, uint32_t view, TArray<HGrModel>* models);
// Interim: no props or zones to show.
void PropsUpdateView(Props* props, const Vec3& eye, const Vec3& target, float viewRange);
void PropsAnimate(Props* props, uint32_t selector, float elapsed, uint32_t tick, TArray<HGrModel>* models,
                  TArray<HGrModel>* second);
void ZonesUpdate(CZones* zones, const Vec3& eye, const Vec3& target);
void ZonesGatherModels(CZones* zones, uint32_t selector, float elapsed, float wind, uint32_t tick,
                       TArray<HGrModel>* models);
// Interim: no overlays or path outline to draw.
void MapOverlaysInvalidate();
void MapOverlaysUpdate(Map* map, float elapsed, TArray<HGrModel>* models);
void PathCollectRenderModels(PathData* path, TArray<HGrModel>* models);
// Interim: the graphics core takes no occluders yet.
void GrSetOccluders(uint32_t count, const Vec3* corners);
// Interim: the models' texture-ready counter is not built; nothing to force.
void ModelForceTexturesReady(uint32_t flag);
