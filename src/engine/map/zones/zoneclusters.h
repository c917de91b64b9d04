// Level 0's ground cover drawn as cluster models: every 4 x 4 block of level-0 chunks is one
// graphics model with a part per prop, all parts sharing one material over an atlas of every
// cluster model texture of the map. The zone map builds a block's model when the block enters the
// level-0 window and closes it when it leaves; gathering fades clusters with distance.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grmaterial.h"
#include "engine/map/zones/zonemap.h"

struct CZones;

// Builds the atlas and the cluster model table for the level-0 models of the definitions zones
// refer to. Nothing when there are none, or (logged) when the cluster model list lacks one.
void ZoneClustersSetup(CZones* zones);

// Loads `count` cluster model files: per file a geoset, the index of its texture in `textures`
// (`*textureCount` distinct ones; room for 2 x count) and its cluster flags. A file that cannot be
// loaded gets a white quad of its texture size `sizes` (width, height).
void ZoneClustersLoadModels(uint32_t count, const wchar_t* const* names, const uint32_t (*sizes)[2], HGrGeoset* geosets,
                            uint32_t* textureCount, uint32_t* textureIndices, HGrTexture* textures, uint32_t* flags);

// The cluster of the block that holds level-0 chunk (cx, cy).
ZoneCluster* ZoneClusterOf(CZoneMap* map, int32_t cx, int32_t cy);

// Closes the models of the blocks that meet `rect` (level-0 chunks).
void ZoneClustersReleaseRect(CZoneMap* map, const ZoneChunkRect& rect);
// Builds again the models of the blocks that meet both `rect` and the level-0 window.
void ZoneClustersBuildRect(CZones* zones, const ZoneChunkRect& rect);

// Builds the model of the block whose first chunk is (bx, by) from the props of its 16 chunks;
// none when they hold no prop with a cluster model.
void ZoneClusterBuild(CZones* zones, int32_t bx, int32_t by, ZoneCluster* cluster);
// The material of a cluster over `atlas` and the terrain's light map `light` (null: none), swaying
// where `wind` asks and the device can, as the device's capabilities allow: compiled material data
// on a device with pixel and vertex shaders, a program material where it runs material programs
// (the first one validated on the device; once refused, never made again), else the atlas alone.
// Marks the cluster multitextured when the material reads the light map, swaying when it sways.
HGrMaterial ZoneClusterCreateMaterial(CZoneMap* map, HGrTexture atlas, HGrTexture light, ZoneCluster* cluster,
                                      bool wind);
// Gives a multitextured cluster's model the texture transform that takes the camera-space
// position to the light map of its terrain chunk, under the current view.
void ZoneClusterSetLightMapTransform(const ZoneCluster* cluster);
// Advances the sway's phase by `elapsed` seconds at wind strength `wind` and hands it to the
// device, where the device can draw swaying materials.
void ZoneClustersUpdateWind(CZoneMap* map, float elapsed, float wind);

// The cluster's opacity byte by its distance from the camera; passed on to its model when it
// changed.
void ZoneClusterUpdateOpacity(const CZoneMap* map, ZoneCluster* cluster);
// Appends the models of view `view`'s visible clusters that are not faded out, their light maps
// placed; then advances the wind.
void ZoneClustersGather(CZoneMap* map, uint32_t view, float elapsed, float wind, TArray<HGrModel>* models);
// Lists the clusters each view sees (the zone map's lists), from the map's visibility data of the
// window around terrain chunk (chunkX, chunkY).
void ZoneClustersCollectVisible(CZoneMap* map, int32_t chunkX, int32_t chunkY);

// Closes every cluster model, the table's geosets and the atlas.
void ZoneClustersRelease(CZoneMap* map);
