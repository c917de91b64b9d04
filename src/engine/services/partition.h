// The spatial partition: a grid of square cells over a world rectangle of the map, each cell
// holding the list of objects that cover it. An object is linked into every cell its rectangle (or
// circle) touches through one small tag per cell; owners ask which cells a rectangle touches and
// walk those cells' lists. The partition never looks at the objects, only at the record every
// object embeds at the byte offset its owner sets (`m_recordOffset`). Owners: the light zones of
// the graphics core, the map's props, zones and environment, the agent view. Nothing is locked.
//
//     CPartition partition;
//     PartitionInit(&partition);
//     partition.m_recordOffset = offsetof(Light, record);
//     partition.m_queryStamp = 0;
//     PartitionCreate(&partition, worldRect, 32);
//     PartitionInsertCircle(&partition, light, x, y, radius);
//     PartitionQueryRect(&partition, PartitionGetCellRect(&partition, area));
//     ++partition.m_queryStamp;  // then take each object of the result cells whose stamp differs
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/pool.h"

// A map tile is this many world units on a side; a map chunk is 32 tiles.
const float MAP_TILE_SIZE = 96.0f;
const uint32_t MAP_VIS_TILES_PER_BIT_XY = 2;
const uint32_t MAP_VIS_TILES_PER_BIT_XY_LOG2 = 1;
const uint32_t MAP_VIS_MIP_LEVELS = 5;

struct PartitionRectF {
    float x0;
    float y0;
    float x1;
    float y1;
};

// Half-open cell rectangle.
struct PartitionRectU {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

struct PartitionRectB {
    uint8_t x0;
    uint8_t y0;
    uint8_t x1;
    uint8_t y1;
};

namespace IPartition {

// One object in one cell.
struct Tag {
    void* object;  // the owning object, not its record
    uint8_t column;
    uint8_t row;
    TLink<Tag> objectLink;  // in the object's record
    TLink<Tag> cellLink;  // in the cell's list
};

}  // namespace IPartition

// Embedded in every object of a partition at the partition's `m_recordOffset`.
struct PartitionRecord {
    PartitionRecord();
    TList<IPartition::Tag> tags;
    PartitionRectB rect;  // the cells the object is linked into; all 0 when none
    int32_t stamps[2];  // m_queryStamp of the last collection pass that took the object; -1 none
};

struct PartitionCell {
    PartitionCell();
    TList<IPartition::Tag> tags;  // in the order they were linked
    PartitionRectF rect;  // world rectangle
    uint32_t visFlags;  // for owners' visibility-filtered queries
};

struct CPartition {
    uint32_t m_created;
    uint32_t m_dims[2];  // columns, rows; each below 256
    float m_invCellSize;
    PartitionRectU m_gridRect;  // {0, 0, columns, rows}
    PartitionRectF m_worldRect;
    TArray<PartitionCell> m_cells;  // row-major; row 0 is the top (largest y)
    MemPool m_tagPool;
    uint32_t m_recordOffset;
    TArray<PartitionCell*> m_results{64};  // cells found by the last PartitionQueryRect or PartitionQueryPoint
    uint32_t m_queryStamp;
    // Set by owners of visibility-filtered queries after PartitionCreate: how many cells a query
    // reaches from its point, and the visibility mip level whose bits are this partition's cells
    // (log2 of the cell's tiles - MAP_VIS_TILES_PER_BIT_XY_LOG2).
    uint32_t m_visMargin;
    uint32_t m_visLevel;

    CPartition();
    ~CPartition();
    CPartition(const CPartition&) = delete;
    CPartition& operator=(const CPartition&) = delete;
};

// Makes `partition` empty: not created, no cells, no results, no tags.
void PartitionInit(CPartition* partition);
// Sets up the grid over `worldRect` with cells of `chunkTilesXy` tiles (2, 4, 8, 16 or 32); clears a
// partition that was created before.
void PartitionCreate(CPartition* partition, const PartitionRectF& worldRect, uint32_t chunkTilesXy);
// Unlinks every object; the grid stays.
void PartitionClear(CPartition* partition);
// The cells `worldRect` covers; {0, 0, 0, 0} when it misses the grid.
PartitionRectU PartitionGetCellRect(const CPartition* partition, const PartitionRectF& worldRect);
// The non-empty cells of `cellRect`, clamped to the grid, into `m_results`.
void PartitionQueryRect(CPartition* partition, const PartitionRectU& cellRect);
// Links `object` into the cells `worldRect` covers, moving it from those it covered before; an
// object outside the grid is removed.
void PartitionInsertRect(CPartition* partition, void* object, const PartitionRectF& worldRect);
void PartitionInsertCircle(CPartition* partition, void* object, float x, float y, float radius);
// Unlinks `object` from every cell.
void PartitionRemove(CPartition* partition, void* object);
// The two primitives of an insertion.
void PartitionLinkRect(CPartition* partition, void* object, PartitionRecord* record, const PartitionRectB& cells);
void PartitionUnlinkRect(CPartition* partition, PartitionRecord* record, const PartitionRectB& cells);
// The record of `object` in `partition`.
PartitionRecord* PartitionGetRecord(const CPartition* partition, void* object);
// Rectangle `cells` in the camera-centred visibility window of the viewpoint's chunk at level `level`.
PartitionRectU PartitionRectToVisWindow(const PartitionRectU& cells, const int32_t viewChunk[2], uint32_t level);
// The non-empty cells within `m_visMargin` cells of the point (x, y) that the visibility window
// of level `m_visLevel` around the point's chunk marks in either layer (`layer0`, `layer1`: the
// window's rows of that level), into `m_results`; each listed cell's `visFlags` get bit 0 and bit 1
// from the two layers. Cells outside the window count as hidden.
void PartitionQueryPoint(CPartition* partition, float x, float y, const uint32_t* layer0, const uint32_t* layer1);
