// Footprints on the ground and the visit grid. The character view asks for a footprint at each
// footfall; footprints are kept per terrain chunk in a ring of vertices, never fade, and the
// chunks around the camera are drawn each frame; on devices with both shader kinds the prints are
// bumped, their vertices carrying the print's frame for the built-in material (avfootmatdata.h).
// The visit grid records, in cells of 1152 units, where the player's own character has been on
// the current map. Main thread only; started and ended with the agent views of a map.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmodel.h"

// Vertices a chunk keeps before new footprints overwrite the oldest; chunks kept at most.
const uint32_t FOOTPRINT_CHUNK_VERTICES = 512;
const uint32_t FOOTPRINT_CHUNKS = 256;
const float FOOTPRINT_VISIT_CELL = 1152.0f;

void FootprintStartup();
void FootprintShutdown();
// Lays a footprint of `kind` (0..3) at the foot point `foot` of the character at `position`,
// facing the unit (x, y) `facing`, for a model of scale `size`. Skipped off the map, within 3
// units of the last footprint, off the terrain plane and on water and prop surfaces.
void FootprintAdd(const AgentPoint& position, const Vec3& foot, const Vec2& facing, float size, uint32_t kind);
// Appends the render models of the chunks around the camera.
void FootprintCollect(TArray<HGrModel>* models);
// Records a visit of the player's own character at `point`.
void FootprintMarkVisit(const Vec2& point);
// The visit grid: its width and height in cells and its cells, row by row (0: not visited; else
// bit 15 and the visit point's offsets in the cell, row in bits 6..11, column in bits 0..5).
void FootprintGetVisitGrid(uint32_t* width, uint32_t* height, const uint16_t** cells);

// For tests: the footprints (index count, vertex count) of the chunk of cell (cx, cy), oldest
// first, and its vertex count; false when the chunk does not exist.
bool FootprintTestChunk(int32_t cx, int32_t cy, TArray<uint32_t>* footprintVertices, uint32_t* vertexCount);
// For tests: the vertex set of the chunk of cell (cx, cy) (null when the chunk does not exist), and
// the footprints' material.
HGrDynaset FootprintTestChunkVertices(int32_t cx, int32_t cy);
HGrMaterial FootprintTestMaterial();
