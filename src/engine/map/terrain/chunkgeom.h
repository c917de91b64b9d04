// A chunk's geometry from the height field: its 33 x 33 base vertices (numbered so that coarse
// meshes use a prefix), the fixed index list of its high-detail quads, vertex normals, and the
// per-box roughness (error) and highest vertex (peak) that the level of detail reads.
#pragma once

#include "base/rtl/math.h"
#include "engine/map/terrain/chunktables.h"
#include "engine/map/terrain/terrain.h"

#include <cstdint>

const uint32_t CHUNK_HI_INDICES = 6144;

// The texture coordinate of grid line i (0..32): 1/2048 to 1 - 1/2048.
float ChunkTexCoord(uint32_t i);

// The unnormalised normal at vertex (x, y): ((hR - hL) / 96, (hU - hD) / 96, -2), a missing
// neighbour replaced by the vertex's own height.
Vec3 HeightNormal(const Terrain* terrain, uint32_t x, uint32_t y);

// Fills `update`'s base vertices for chunk (cx, cy), unless they already hold that chunk.
void ChunkBuildBaseVertices(TerrainUpdateState* update, const Terrain* terrain, uint32_t cx, uint32_t cy);

// A vertex of a chunk's high-detail geometry: every tile a quad of its own four corners, with the
// tile layers' coordinates (sets 0 to 2) and the vertex's place in the chunk (set 3).
struct TerrainHiVertex {
    float position[3];
    float normal[3];
    float uv[4][2];
};

const uint32_t CHUNK_HI_VERTICES = 4 * CHUNK_SIZE * CHUNK_SIZE;

// Replaces `update`'s high-detail buffer by a new one filled for the chunk, with the atlas
// layers of every tile.
void ChunkBuildHiVertices(TerrainUpdateState* update, Terrain* terrain, const TerrainChunk* chunk);

// The indices of the 1024 high-detail quads: (4k, 4k + 1, 4k + 2), (4k + 2, 4k + 1, 4k + 3).
void HiDetailIndicesFill(uint16_t out[CHUNK_HI_INDICES]);

// The roughness 0..255 of the box of e tiles at vertex (bx, by): the heights' distance from the
// box's two corner planes.
uint32_t BoxRoughness(const Terrain* terrain, uint32_t bx, uint32_t by, uint32_t e);

// The error byte of every splittable box of chunk (cx, cy).
void ChunkErrorField(const Terrain* terrain, uint32_t cx, uint32_t cy, uint8_t error[CHUNK_SPLITTABLE_BOXES]);

// The vertex number of the highest vertex of every splittable box of chunk (cx, cy), and the
// greatest height of the chunk.
void ChunkPeakField(const Terrain* terrain, uint32_t cx, uint32_t cy, uint16_t peak[CHUNK_SPLITTABLE_BOXES],
                    float* greatest);
