// The current map of the thread (slot 5 of its property context): made from a map file of the
// local archive, with one re-bloat from the downloaded form when it fails to load, else a default
// map; bloats downloaded map files into the archive; and keeps cinematic mode, the map id and the
// map preferences. Its sight data answers whether a segment is blocked.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/mapfile.h"
#include "engine/map/services/msprogress.h"

// The world size of the default map: two terrain chunks on each side.
const float MAP_DEFAULT_SIZE = 6144.0f;

// Makes the map of `fileName` current (a plain path or an archive file-id name; "(null)" makes the
// default map), replacing any current map once the new one is complete. Falls back to the default
// map, so a map is always current afterwards; true.
bool MapCreate(const wchar_t* fileName, MsProgressProc callback, uintptr_t user);

// The map of `fileName`, re-bloated once from the downloaded stream of an archive file when its
// bloated stream does not load; null (logged) when it cannot be loaded.
Map* MapLoadFile(const wchar_t* fileName, MapType type, MsProgress* progress);

// Destroys the current map, if any.
void MapDestroy();

// Converts the downloaded map container into the bloated stage and writes it to stream 1 of
// archive file `fileId`; `output` (optional) receives the bloated bytes. False, logged, when the
// conversion or the write fails.
bool MapBloat(uint32_t fileId, uint32_t bytes, const void* data, TArray<uint8_t>* output, MsProgressProc callback,
              uintptr_t user);
bool MapBloatFile(uint32_t fileId, MapType type, uint32_t bytes, const void* data, TArray<uint8_t>* output,
                  MsProgress* progress);

// Nonzero when the thread has a current map.
int MapIsCreated();

// The current map, or null.
Map* MapGetCurrent();

// Cinematic mode: a bigger terrain budget, no prop fading, no zone updates. Nothing without a map.
void MapBeginCinematic();
void MapEndCinematic();

// The number the UI gives the current map; both require a current map.
uint32_t MapGetId();
void MapSetId(uint32_t id);

// Map preferences, kept across maps: 0 visibility debug view, 1 reflection level (0..3),
// 2 terrain texture quality (0..4), 3 full detail. MapGetPref takes 0 to 2.
const uint32_t MAP_PREF_VIS_DEBUG = 0;
const uint32_t MAP_PREF_REFLECTIONS = 1;
const uint32_t MAP_PREF_TEX_QUALITY = 2;
const uint32_t MAP_PREF_FULL_DETAIL = 3;
void MapSetPref(uint32_t pref, uint32_t value);
uint32_t MapGetPref(uint32_t pref);

// Re-applies the terrain preferences to the current map's terrain.
void MapApplyTerrainPrefs();

// The terrain's work budget per frame (0..2).
void MapSetTerrainBudget(uint32_t budget);

// Flags of MapHasLineOfSight: 0x10 tests the terrain too.
const uint32_t MAP_SIGHT_TERRAIN = 0x10;

// Nonzero when the segment from `from` to `to` is blocked, `*fraction` (0..1) then giving how far
// along it the nearest hit lies; 0 when nothing blocks or the points are equal. The sight data
// answers, and with MAP_SIGHT_TERRAIN the terrain too. Requires a current map.
int MapHasLineOfSight(const float from[3], const float to[3], uint32_t flags, float* fraction, float parameter);
