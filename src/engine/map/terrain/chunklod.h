// A chunk's mesh: its level of detail from the camera distance, the boxes of its quadtree it
// selects, the triangulation of each leaf box refined where a neighbouring box (in this chunk or
// the next) is finer, so that no vertex lies inside a neighbour's triangle edge, and the index list
// that installation hands to its render model.
#pragma once

#include "base/rtl/math.h"
#include "engine/map/terrain/terrain.h"

#include <cstdint>

// ChunkUpdateLod's answers.
const uint32_t CHUNK_LOD_SAME = 0;
const uint32_t CHUNK_LOD_REBUILD = 1;
const uint32_t CHUNK_LOD_CHANGED = 2;

// Edge codes: bit 0x10 marks vertical edges, 0x20 horizontal ones; the low four bits are the
// box edge mask's bit.
const uint32_t EDGE_VERTICAL = 0x10;
const uint32_t EDGE_HORIZONTAL = 0x20;
const uint32_t EDGE_LEFT = 0x11;
const uint32_t EDGE_RIGHT = 0x12;
const uint32_t EDGE_TOP = 0x24;
const uint32_t EDGE_BOTTOM = 0x28;

// Sets the chunk's level (0 to 3), scaled distance and detail flags from the camera.
uint32_t ChunkUpdateLod(TerrainChunk* chunk, const Terrain* terrain, const Vec3& camera);

// Chooses the chunk's boxes; returns whether the selection changed and the edges where it did.
bool ChunkSelectBoxes(TerrainChunk* chunk, const Vec3& camera, uint32_t* changedEdges);

// A new selection, marking this chunk and the neighbours it changed toward for triangulation.
void ChunkPredecimate(TerrainChunk* chunk, const Vec3& camera, TArray<TerrainChunkCoord>* triangulation);

void ChunkTriangulate(TerrainChunk* chunk, const uint32_t gridDims[2], TArray<TerrainChunkCoord>* triangulation,
                      TArray<TerrainSplitRequest>* splits);

// Asks the neighbours this chunk's edge vertices reach to refine toward them.
void ChunkSendSplits(TerrainChunk* chunk, TArray<TerrainSplitRequest>* splits);
// Refines `neighbour` (in `direction` of `chunk`) toward the chunk's edge vertices on that side.
void ChunkApplySplits(TerrainChunk* chunk, const uint32_t gridDims[2], TerrainChunk* neighbour, uint32_t direction,
                      TArray<TerrainSplitRequest>* splits);

void ChunkBuildIndices(TerrainChunk* chunk);

// Puts the pending geoset, material and index list into the chunk's render model.
void ChunkInstall(TerrainChunk* chunk, Terrain* terrain);

// The triangle nodes of the leaf `box` of the index-building selection, as vertex triples of
// the chunk's grid; returns the count written (at most 3 x 2048).
uint32_t ChunkEmitBoxTriangles(const TerrainChunk* chunk, uint32_t box, uint16_t* out);
