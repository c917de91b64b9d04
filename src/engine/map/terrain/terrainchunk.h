// The records of the live chunks around the camera: one TerrainChunk per chunk of 32 x 32 tiles,
// reachable through the store's grid. Records leave the grid for a free list when their chunk
// leaves the range and are reused, with their field blocks and box maps, when another enters it.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/chunkbox.h"
#include "engine/map/terrain/terraintypes.h"

#include <cstdint>

const uint32_t CHUNK_FLAG_HI_PENDING = 0x1;
const uint32_t CHUNK_FLAG_AWAITING_TRIANGULATION = 0x2;
const uint32_t CHUNK_FLAG_AWAITING_MODELING = 0x4;
const uint32_t CHUNK_FLAG_AWAITING_INSTALL = 0x8;
const uint32_t CHUNK_FLAG_BUILT = 0x10;
const uint32_t CHUNK_FLAG_MODELING = 0x20;
const uint32_t CHUNK_FLAG_LIGHTING = 0x40;
const uint32_t CHUNK_FLAG_TEXTURING = 0x80;
const uint32_t CHUNK_FLAG_DESTROYED = 0x100;
const uint32_t CHUNK_FLAG_NEEDS_FIELDS = 0x200;
const uint32_t CHUNK_FLAG_HI_MODEL = 0x400;
const uint32_t CHUNK_FLAG_UNTRIANGULATED = 0x800;
const uint32_t CHUNK_FLAG_NEW_GEOMETRY = 0x1000;
const uint32_t CHUNK_FLAG_HI_DETAIL = 0x2000;
const uint32_t CHUNK_FLAG_FULL_DETAIL = 0x4000;
const uint32_t CHUNK_FLAG_HI_GEOSET = 0x8000;
const uint32_t CHUNK_FLAG_HI_MATERIAL = 0x10000;
const uint32_t CHUNK_FLAG_BUILD_QUEUED = 0x20000;
const uint32_t CHUNK_FLAG_LIGHT_QUEUED = 0x40000;
const uint32_t CHUNK_FLAG_PREDECIMATE_QUEUED = 0x80000;
const uint32_t CHUNK_FLAG_TEXTURE_QUEUED = 0x100000;

// Neighbour directions; the opposite of d is d ^ 1.
enum ChunkDirection { DIRECTION_LEFT, DIRECTION_RIGHT, DIRECTION_UP, DIRECTION_DOWN, DIRECTIONS };

// The peak entries (16-bit) come first in a chunk's field block, the error bytes after them.
const uint32_t CHUNK_PEAK_FIELD_BYTES = 2 * CHUNK_SPLITTABLE_BOXES;
const uint32_t CHUNK_FIELD_BLOCK_BYTES = CHUNK_PEAK_FIELD_BYTES + CHUNK_SPLITTABLE_BOXES;

struct EdgeNode {
    uint32_t value;
    EdgeNode* next;
};

// The edge vertices a chunk placed on its border toward one neighbour.
struct ChunkEdgeList {
    uint32_t count;
    EdgeNode* head;
};

struct TerrainChunkStore;

struct TerrainChunk {
    uint32_t x, y;
    float origin[2];                       // world position of the top-left corner
    TerrainChunk* neighbours[DIRECTIONS];  // built neighbours, by direction
    float scaledDistance;
    float cornerHeights[4];                // top-left, top-right, bottom-left, bottom-right
    uint8_t* m_errorField;
    uint32_t indexCount;
    uint32_t vertexCountUsed;
    uint16_t* pendingIndices;
    uint16_t* m_peakField;
    float greatestHeight;
    ChunkBox current;
    ChunkBox previous;
    ChunkBox* indexBox;                    // the box whose leaf chain index building reads
    uint32_t flags;
    int32_t lodLevel;
    int32_t texLevel;
    uint32_t triangleCount;
    ChunkEdgeList edges[DIRECTIONS];
    uint8_t edgeChange;
    uint8_t m_splitsToBeSent;
    HGrGeoset geoset;
    HGrGeoset pendingGeoset;
    HGrMaterial material;
    HGrMaterial pendingMaterial;
    HGrModel model;
    HGrTexture texture;
    HGrModel debugModel;
    TLink<TerrainChunk> link;

    bool FlagTest(uint32_t mask) const { return (flags & mask) != 0; }
};

inline bool ChunkIsBuilt(const TerrainChunk* chunk) {
    return chunk->FlagTest(CHUNK_FLAG_BUILT);
}

struct TerrainChunkStore {
    ChunkBufferPool m_chunkBuffer;
    TArray<TerrainChunk*> grid;
    uint32_t m_gridDims[2];
    TList<TerrainChunk> freeList;
};

// Visits the slots of a rectangle of the grid in row order.
struct ChunkStoreIter {
    uint32_t x, y;
    uint32_t rect[4];
    TerrainChunkStore* m_mgr;
};

void ChunkStoreInit(TerrainChunkStore* store, const uint32_t chunkDims[2]);
void ChunkStoreDestroy(TerrainChunkStore* store);

TerrainChunk* ChunkStoreGet(const TerrainChunkStore* store, uint32_t x, uint32_t y);
// The chunk at (x, y), made from the oldest released record when there is one.
TerrainChunk* ChunkStoreGetOrCreate(TerrainChunkStore* store, uint32_t x, uint32_t y, const MapRect& worldRect);
// Closes the chunk's resources and moves its record to the free list.
void ChunkStoreRelease(TerrainChunkStore* store, uint32_t x, uint32_t y);

// False once the rectangle is done (at once for an empty one).
bool ChunkStoreIterRect(TerrainChunkStore* store, const uint32_t rect[4], ChunkStoreIter* iter);
bool ChunkStoreIterNext(ChunkStoreIter* iter);
TerrainChunk* ChunkStoreIterChunk(const ChunkStoreIter* iter);

void ChunkDestroyResources(TerrainChunk* chunk);
void ChunkSetCoord(TerrainChunk* chunk, uint32_t x, uint32_t y, const MapRect& worldRect);
void ChunkSetCorners(TerrainChunk* chunk, const float heights[4]);
// The setters keep a duplicate of the handle, replacing the pending one.
void ChunkSetGeoset(TerrainChunk* chunk, HGrGeoset geoset);
void ChunkSetMaterial(TerrainChunk* chunk, HGrMaterial material);
HGrTexture ChunkSetTexture(TerrainChunk* chunk, HGrTexture texture);

// Links the chunk at (x, y) with its built neighbours and notes which of them, or it, placed edge
// vertices toward the other.
void ChunkLinkNeighbours(TerrainChunkStore* store, uint32_t x, uint32_t y);
// Unlinks the chunk from its built neighbours before its record is released.
void ChunkUnlinkNeighbours(TerrainChunk* chunk);

// Edge lists: values pushed on the head, nodes from a process-wide pool whose blocks are freed
// when the last live list is released.
void EdgeListPush(ChunkEdgeList* list, uint32_t value);
// Returns the list's nodes to the pool and empties it.
void EdgeListClear(ChunkEdgeList* list);
// The four lists triangulation keeps a chunk's previous edge vertices in.
ChunkEdgeList* EdgeSavedLists();
// Empties the saved lists and, when no chunk record is left, frees the pool's blocks.
void EdgeNodesRelease();
// The nodes the pool's blocks hold, for tests of its reuse.
uint32_t EdgeNodePoolCapacity();
