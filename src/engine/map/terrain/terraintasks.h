// The steps the task runner dispatches to: each works on the head task of its queue, pays its
// cost from the frame's budget first, and reports whether it ran (false: the budget was short).
#pragma once

#include "engine/map/terrain/terrain.h"

#include <cstdint>

// Budget units of the steps.
const int32_t TASK_COST_BUILD = 120;
const int32_t TASK_COST_BUILD_HI = 1000;
const int32_t TASK_COST_MODEL = 100;
const int32_t TASK_COST_MODEL_HI = 130;
const int32_t TASK_COST_MODEL_FIELDS = 970;
const int32_t TASK_COST_MODEL_FIELDS_HI = 1000;
const int32_t TASK_COST_PREDECIMATE = 45;
const int32_t TASK_COST_SPLIT = 5;
const int32_t TASK_COST_LIGHT = 1000;

// Build phase 0: links the chunk and fills its vertex data.
bool TerrainTaskBuild(TerrainUpdateState* update, Terrain* terrain, int32_t* budget);
// Build phase 1: the chunk's fields and pending geoset.
bool TerrainTaskModel(TerrainUpdateState* update, Terrain* terrain, int32_t* budget);
bool TerrainTaskPredecimate(TerrainUpdateState* update, Terrain* terrain, int32_t* budget);
// Triangulates, exchanges split requests and builds index lists, phase by phase.
bool TerrainTaskDecimate(TerrainUpdateState* update, Terrain* terrain, int32_t* budget);
// Runs the active decimate task to its end.
void TerrainFinishDecimate(TerrainUpdateState* update, Terrain* terrain);
bool TerrainTaskLight(TerrainUpdateState* update, Terrain* terrain, int32_t* budget);
bool TerrainTaskTexture(TerrainUpdateState* update, Terrain* terrain, int32_t* budget);
