// Interim: the calls the map's per-frame update and drawing make into members not built yet
// (environment, water, shore, visibility levels, props, zones, overlays, occluders, the terrain's
// frame work, the path's debug outline). Each keeps its module's name and does the least the map
// needs; each goes when its module lands.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

struct Environment;
struct Water;
struct CShore;
struct MapSounds;
struct Props;
struct CZones;
struct Occluders;
struct PathData;
struct Terrain;
struct Map;

// Interim: no map sounds, environment, shore or water move yet.
void MapSoundsUpdate(MapSounds* sounds, const Vec3& target);
void EnvUpdate(Environment* environment, Water* water, float elapsed, const Vec3& target, const Vec3& dir);
void ShoreUpdate(CShore* shore, float elapsed, float waterLevel, const Vec3& eye);
// Interim: no water; level 0.
float WaterGetLevel(const Water* water);
// Interim: no visibility levels: nothing changes and no reflecting water is in view.
void MapVisUpdate(float x, float y, float z, float reflectZ, uint32_t* changed, uint32_t* anyReflect);
void MapVisSetAllVisible();
void MapVisDebugUpdate();
void MapVisDebugAddLines(TArray<HGrModel>* models);
void MapVisDebugAddQuad(TArray<HGrModel>* models);
// Interim: no environment: water height 0, white lights of intensity 1, the sun straight above, no
// haze distance, wind, haze colour, water state or flags.
float EnvGetWaterHeight(const Environment* environment);
void EnvGetLights(const Environment* environment, uint32_t* c0, float* i0, uint32_t* c1, float* i1);
void EnvGetSunDirection(const Environment* environment, Vec3* direction);
float EnvGetHazeFarDistance(const Environment* environment);
float EnvGetWindStrength(const Environment* environment);
void EnvGetHazeColor(const Environment* environment, uint8_t bgr[3]);
uint32_t EnvGetWaterState(const Environment* environment);
uint32_t EnvGetWaterFlags(const Environment* environment);
void EnvCollectRenderModels(Environment* environment, const Vec3& eye, TArray<HGrModel>* models);
void EnvSelectLightZone(Environment* environment, uint32_t zone);
// Interim: the terrain's frame work and lighting are not built; nothing to light, update or draw.
void TerrainSetLighting(Terrain* terrain, uint32_t c1, float i1, uint32_t c0, float i0, const Vec3& sun);
void TerrainUpdate(Terrain* terrain, const Vec3& eye, const Vec3& target, bool runTasks);
void TerrainRender(Terrain* terrain, uint32_t view, TArray<HGrModel>* models);
void ShoreSetLighting(CShore* shore, const Vec3& sun, uint32_t c1, float i1, uint32_t c0, float i0);
void ShoreCollectModels(CShore* shore, TArray<HGrModel>* models);
// Interim: no props or zones to show.
void PropsUpdateView(Props* props, const Vec3& eye, const Vec3& target, float viewRange);
void PropsAnimate(Props* props, uint32_t selector, float elapsed, uint32_t tick, TArray<HGrModel>* models,
                  TArray<HGrModel>* second);
void ZonesUpdate(CZones* zones, const Vec3& eye, const Vec3& target);
void ZonesGatherModels(CZones* zones, uint32_t selector, float elapsed, float wind, uint32_t tick,
                       TArray<HGrModel>* models);
// Interim: no overlays, occluders, water or path outline to draw.
void MapOverlaysInvalidate();
void MapOverlaysUpdate(Map* map, float elapsed, TArray<HGrModel>* models);
void PathCollectRenderModels(PathData* path, TArray<HGrModel>* models);
void OccludersCollectDebugModels(Occluders* occluders, TArray<HGrModel>* models);
// Interim: no occluders (four corners each) near the eye; the graphics core takes none yet.
void OccludersCollectPlanes(Occluders* occluders, const Vec3& eye, TArray<Vec3>* corners);
void GrSetOccluders(uint32_t count, const Vec3* corners);
void WaterAddRenderModel(Water* water, TArray<HGrModel>* models);
void WaterRenderReflection(Water* water, uint32_t count, const HGrModel* models);
// Interim: the models' texture-ready counter is not built; nothing to force.
void ModelForceTexturesReady(uint32_t flag);
