// The terrain's five task queues, one per task type. Every task carries the key (generation) it
// was queued in; all tasks of one key run before any of a later key, and within a key the types
// run in the order build, predecimate, decimate, light, texture.
#pragma once

#include "base/rtl/list.h"
#include "base/rtl/pool.h"

#include <cstdint>

enum TerrainTaskType {
    TASK_BUILD,
    TASK_PREDECIMATE,
    TASK_DECIMATE,
    TASK_LIGHT,
    TASK_TEXTURE,
    TASK_NONE,
    TASKS = TASK_NONE
};

struct TerrainTask {
    uint32_t key;
    TLink<TerrainTask> link;
    uint32_t x, y;           // the chunk; not used by decimate tasks
    uint32_t phase;
    uint32_t stepProgress;   // texture tasks only
};

struct TerrainTaskQueue {
    TList<TerrainTask> tasks;
    uint32_t count;
    uint32_t headKey;        // 0 when empty
};

struct TerrainTaskQueues {
    TerrainTaskQueue queue[TASKS];
    MemPool pools[TASKS];
    uint32_t currentKey;     // the key now due; 0 when nothing is pending
    uint32_t m_activeTask;   // the type now due, or TASK_NONE
    uint32_t total;
};

void TaskQueuesInit(TerrainTaskQueues* queues);
// Frees every task and the pools; every queue must then be empty.
void TaskQueuesDestroy(TerrainTaskQueues* queues);

// Queues a build, predecimate, light or texture task for chunk (x, y).
void TaskQueuesPush(TerrainTaskQueues* queues, uint32_t type, uint32_t key, uint32_t x, uint32_t y);
// Queues a decimate task; `type` must be TASK_DECIMATE.
void TaskQueuesPushDecimate(TerrainTaskQueues* queues, uint32_t type, uint32_t key);

// The key now due, choosing the next queue first when none is active.
uint32_t TaskQueuesCurrentKey(TerrainTaskQueues* queues);
// The task the runner works on in queue `type`, or null.
TerrainTask* TaskQueuesHead(const TerrainTaskQueues* queues, uint32_t type);
// Removes the head of queue `type`, moving on when its key's tasks of that type are done.
void TaskQueuesPopHead(TerrainTaskQueues* queues, uint32_t type);
// Removes every task of queue `type` for chunk (x, y).
void TaskQueuesRemoveChunk(TerrainTaskQueues* queues, uint32_t type, uint32_t x, uint32_t y);
