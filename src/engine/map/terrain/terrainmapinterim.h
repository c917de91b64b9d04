// Interim: the map services that the terrain calls, until the map's own module provides them
// (the map's record framing and load progress, its environment colours and its grid walker).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

enum MapStage {
    MAP_STAGE_RAW,
    MAP_STAGE_STRIP,
    MAP_STAGE_BLOAT,
    MAP_STAGES
};

struct MsProgressTask {
    float start;
    float end;
};

typedef void (*MsProgressProc)(void* first, uintptr_t user, float fraction);

struct MsProgress {
    MsProgressProc callback;
    uintptr_t user;
    float fraction;
    float position;
    float reported;
    TArray<MsProgressTask> m_tasks;
};

// Interim: the progress record with its one bottom range {0, 1}.
void MsProgressInit(MsProgress* progress, MsProgressProc callback, uintptr_t user);
// Interim: pushes a sub-task of `cost` of the current range, starting at the position.
void MsProgressBegin(MsProgress* progress, float cost);
// Interim: completes the innermost sub-task and reports it.
void MsProgressEnd(MsProgress* progress);

// Interim: reads a record header with the tag `tag`; see the map's record framing.
bool MsChunkReadTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length);
// Interim: appends a record header, handing back where its length lies when asked.
void MsChunkWriteTag(MapStage stage, uint32_t tag, uint32_t length, uint32_t* lengthPos, TArray<uint8_t>* array);
// Interim: sets the length at `lengthPos` to the bytes appended after it.
void MsChunkPatchLength(MapStage stage, uint32_t lengthPos, TArray<uint8_t>* array);

// Interim: the walker over the cells of a grid that a ray crosses (plain walks only). Columns
// count from the grid's x0, rows from its y1 downward.
struct CGridWalker {
    float remaining;          // ray length still to walk
    uint32_t columns, rows;
    float grid[4];            // x0, y0, x1, y1
    Vec2 point;
    Vec2 direction;
    uint32_t column, row;
    Vec2 edgeOrigin[4];       // top, bottom, left, right of the current cell
    Vec2 edgeDirection[4];
    float cellWidth, cellHeight;
};

// Interim: prepares a walk over `rect` (x0, y0, x1, y1) divided into columns x rows cells.
void GridWalkerInit(CGridWalker* walker, const float rect[4], uint32_t columns, uint32_t rows);
// Interim: starts at the cell of `start`, or where the ray toward `end` enters the grid; false
// when it never does.
bool GridWalkerStartRay(CGridWalker* walker, const Vec2& start, const Vec2& end);
// Interim: moves into the next cell the ray crosses; false when the walk is over.
bool GridWalkerStep(CGridWalker* walker);
// Interim: the current cell's world rectangle.
void GridWalkerGetCell(const CGridWalker* walker, float out[4]);
