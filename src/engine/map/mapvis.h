// The map's visibility levels: which blocks of ground around the camera can be seen, worked out
// every frame by a horizon test over the terrain heights of a 400 x 400 block window centred on
// the camera's terrain chunk, cut down to what the current view covers. Two kinds are kept: blocks
// seen directly, and blocks seen by a sight line that has come down to the reflection height (what
// the water reflects); each at five resolutions, a bit of level L + 1 being the OR of 2 x 2 bits
// of level L. The map update drives it; terrain, props, zones, shores and agents read the levels.
//
// Heights are world z values: smaller is higher. One map is drawn per process, so the state is
// process-wide; main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grmodel.h"

// MAP_VIS_MIP_LEVELS and the tiles per block (2 x 2 tiles, 192 x 192 world units) are the
// partition's too, which files objects by the same blocks.
#include "engine/services/partition.h"

const uint32_t MAP_CX = 400;  // blocks per row of level 0
const uint32_t MAP_CY = 400;  // rows of level 0
const uint32_t MAP_CX_DWORDS = 13;  // words per level-0 row; bits 400 to 415 are always 0

const uint32_t MAP_VIS_NORMAL = 0;
const uint32_t MAP_VIS_REFLECT = 1;
const uint32_t MAP_VIS_TYPES = 2;

// The per-frame update with the camera position and the reflection height (the negated water
// height, so that the water surface is the reflection plane). `*changed` is 1 when the heights were
// rebuilt or the rays recast; `*anyReflect` is 1 when any block of level 4 of the reflect kind is
// set. Requires a current map and a graphics device whose current view is the camera's.
void MapVisUpdate(float cameraX, float cameraY, float cameraZ, float reflectZ, uint32_t* changed,
                  uint32_t* anyReflect);

// The words of level `level` of kind `visType`: row r of level L starts at word
// r * ((400 >> L) + 31) / 32, bit b of a word standing for column 32w + b. `*term` (optional)
// receives the end of the words.
const uint32_t* MapGetVisLevel(uint32_t visType, uint32_t level, const uint32_t** term);

// Sets every bit of every level of both kinds (the first frame of a map sees everything).
void MapVisSetAllVisible();

// Forgets the cached heights and forces a rebuild and a cast on the next update; the eye offset
// returns to 240. A new map calls it.
void MapVisReset();

// The amount by which every block top is raised (a map's vis data carries it).
void MapVisSetEyeOffset(float offset);

// Flips whether the vis data's heights may raise block tops, then resets as MapVisReset.
void MapVisToggleHeights();

// The debug view (while the map's debug preference is 1): a 256 x 256 picture of the window's
// ground, above or below the reflection height, darkened where blocks are hidden, on a quad in a
// corner of the screen; and the boxes of the blocks around the camera's, green where seen, red
// where hidden, blue for the camera's own. The map update refreshes both after its visibility
// update; the map's drawing appends their models.
void MapVisDebugUpdate();
// Appends the screen quad (after the first debug update).
void MapVisDebugAddQuad(TArray<HGrModel>* models);
// Appends the box lines (after the first debug update).
void MapVisDebugAddLines(TArray<HGrModel>* models);
// Releases the debug view's textures, materials, models and vertex sets (the map is going).
void MapVisDebugDestroy();


// Where the visibility reads the ground: the 33 x 33 heights (world z, row by row, rows counted
// from the map's top edge) of the vertices (x0 .. x0 + 32, y0 .. y0 + 32).
typedef void (*MapVisHeightsProc)(uint32_t x0, uint32_t y0, float* samples);

// Test hook: reads heights from `proc` instead of the current map's terrain; null restores it.
void MapVisTestSetHeights(MapVisHeightsProc proc);

// Test hook: whether the vis data's heights may raise block tops.
bool MapVisTestGetHeights();

// Test hook: the raw grid of `visType` the last cast wrote, 400 rows of 13 words.
const uint32_t* MapVisTestGetRaw(uint32_t visType);
