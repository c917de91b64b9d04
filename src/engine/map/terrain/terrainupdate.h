// The terrain's per-frame driver: it keeps the range of live chunks around the camera, queues
// their work in generations, runs the queued tasks within a work budget, and hands the visible
// chunks' render models to the map.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/map/terrain/terrain.h"

#include <cstdint>

const uint32_t MAP_TERRAIN_BUDGETS = 3;

// Budget units.
const uint32_t TERRAIN_BOOST_IDLE = 3;
const uint32_t TERRAIN_BOOST_NEAR = 10;
const uint32_t TERRAIN_BOOST_JUMP = 5000;
const uint32_t TERRAIN_FLUSH_BUDGET = 5000;

// Queueing flags: bit 0 recompute the chunk's fields, bit 1 relight it.
const uint32_t TERRAIN_QUEUE_FIELDS = 1;
const uint32_t TERRAIN_QUEUE_LIGHT = 2;

// Takes `cost` out of `budget` when the budget still holds it. Returns whether it did; a task the
// budget cannot pay waits for the next frame.
inline bool TerrainBudgetPay(int32_t* budget, int32_t cost) {
    if (*budget < cost)
        return false;
    *budget -= cost;
    return true;
}

void TerrainUpdateInit(TerrainUpdateState* update);
void TerrainUpdateFree(TerrainUpdateState* update);

// The camera step, then (with `runTasks`) a task run within the frame's budget.
void TerrainUpdate(Terrain* terrain, const Vec3& eye, const Vec3& target, bool runTasks);
// Appends the render models of the chunks visible in `view`.
void TerrainRender(Terrain* terrain, uint32_t view, TArray<HGrModel>* models);

void TerrainEnableUpdates(Terrain* terrain, uint32_t enable);
// Mode 0, 1 or 2: 3000, 5000 or 5000000 units a frame.
void TerrainSetBudget(Terrain* terrain, uint32_t budget);
// Multiplies the range's half-width (at most 12 chunks); 0 is taken as 1.
void TerrainSetDetail(uint32_t factor);
// Distances count 1 / max(scale, 0.1) as much for the level of detail; `terrain` may be null.
void TerrainSetLodScale(Terrain* terrain, float scale);
float TerrainLodScaleRecip();

// Runs queued tasks; a budget value of 0 takes the stored value or the boost, whichever is larger.
void TerrainRunTasks(TerrainUpdateState* update, Terrain* terrain, uint32_t budgetValue);
// One run of 5000 when any task is pending.
void TerrainFlushTasks(TerrainUpdateState* update, Terrain* terrain);
// Runs tasks, even while updates are suspended, until the chunk is triangulated.
void TerrainCompleteChunk(TerrainUpdateState* update, Terrain* terrain, const TerrainChunk* chunk,
                          uint32_t budgetValue);

// Rectangles are chunks x0, y0, x1, y1 with ends exclusive.
void TerrainQueueRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags);
void TerrainRequeueRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags);
void TerrainReleaseRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4]);
void TerrainRebuildRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags);
void TerrainRelightRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags);

// Marks the chunk for installation at the end of its generation.
void TerrainRequestInstall(TerrainUpdateState* update, TerrainChunk* chunk);
