// Task queues of taskqueue.h.
#include "engine/map/terrain/taskqueue.h"

#include "base/rtl/assertion.h"

#include <cstddef>
#include <new>

namespace {

// Keeps one list and one memory pool per task type, with currentKey and m_activeTask naming the
// work now due. A push only links a task and raises total; the choice of a queue is left to
// TaskQueuesCurrentKey, or to Advance after a removal. Advance looks only at types above the
// active one, so ChooseNext compares all the queues again once a key has no higher type left.
// TaskQueuesInit must run before anything else, as it sets the link offset and the pools.
const char* const TASK_TAGS[TASKS] = {"ITerrain::BuildTask", "ITerrain::PredecimateTask", "ITerrain::DecimateTask",
                                      "ITerrain::LightTask", "ITerrain::TextureTask"};

// headKey changes only when the queue was empty. The queue shows just its head's key, so a lower
// key pushed behind a higher one of the same type has to wait for it.
void LinkTail(TerrainTaskQueue* queue, TerrainTask* task) {
    ASSERT(task);
    queue->tasks.Link(task);
    if (!queue->count++)
        queue->headKey = task->key;
}

void Unlink(TerrainTaskQueue* queue, TerrainTask* task) {
    queue->tasks.Unlink(task);
    --queue->count;
    const TerrainTask* head = queue->tasks.Head();
    queue->headKey = head ? head->key : 0;
}

// type must be the one the task was allocated with, because it selects the pool that takes the
// memory back.
void Free(TerrainTaskQueues* queues, TerrainTask* task, uint32_t type) {
    if (type >= TASKS)
        ASSERT_NO_SWITCH_CASE(taskType);
    task->~TerrainTask();
    MemPoolFree(&queues->pools[type], task);
}

TerrainTask* Allocate(TerrainTaskQueues* queues, uint32_t type, uint32_t key) {
    TerrainTask* task = ::new (MemPoolAlloc(&queues->pools[type], sizeof(TerrainTask), TASK_TAGS[type])) TerrainTask;
    task->key = key;
    // Placement new without an initialiser leaves these plain members unset. Decimate tasks keep
    // the zero chunk.
    task->x = task->y = task->phase = task->stepProgress = 0;
    return task;
}

// Tests count and not headKey, since the 0 of an empty queue could also be a real key.
bool Pending(const TerrainTaskQueue& queue) {
    return queue.count != 0;
}

// With heads of build 5, light 4 and texture 4 it picks light, key 4. A task must be pending, and
// its key must be below 0xFFFFFFFF, the starting value that a key has to beat.
void ChooseNext(TerrainTaskQueues* queues) {
    uint32_t bestKey = 0xFFFFFFFF, best = TASK_NONE;
    for (uint32_t type = 0; type < TASKS; ++type) {
        const TerrainTaskQueue& queue = queues->queue[type];
        // The lowest key wins; equal keys go to the lower type.
        if (Pending(queue) && (type == 0 ? queue.headKey < 0xFFFFFFFF : queue.headKey < bestKey)) {
            bestKey = queue.headKey;
            best = type;
        }
    }
    ASSERT_MSG(best != TASK_NONE, "bestTask != TASK_NONE");
    queues->currentKey = bestKey;
    queues->m_activeTask = best;
}

// If light is active at key 2 and a build of key 2 arrives, the scan goes on to texture; the build
// is found by ChooseNext afterwards.
void Advance(TerrainTaskQueues* queues) {
    ASSERT_MSG(queues->m_activeTask < TASKS, "m_activeTask < TASKS");
    uint32_t type = queues->m_activeTask + 1;
    while (type < TASKS && (!Pending(queues->queue[type]) || queues->queue[type].headKey != queues->currentKey))
        ++type;
    ASSERT_MSG(type <= TASK_NONE, "m_activeTask <= TASK_NONE");
    queues->m_activeTask = type;
    if (type != TASK_NONE)
        return;
    // m_activeTask is TASK_NONE by now, so the next TaskQueuesCurrentKey after a push chooses
    // afresh.
    if (!queues->total) {
        queues->currentKey = 0;
        return;
    }
    ChooseNext(queues);
}

bool DoneWithKey(const TerrainTaskQueues* queues, uint32_t type) {
    const TerrainTaskQueue& queue = queues->queue[type];
    return !Pending(queue) || queue.headKey != queues->currentKey;
}

}  // namespace

void TaskQueuesInit(TerrainTaskQueues* queues) {
    for (uint32_t type = 0; type < TASKS; ++type) {
        TerrainTaskQueue* queue = &queues->queue[type];
        queue->tasks.SetLinkOffset(int32_t(offsetof(TerrainTask, link)));
        queue->count = 0;
        queue->headKey = 0;
        MemPoolInit(&queues->pools[type]);
    }
    queues->currentKey = 0;
    queues->total = 0;
    queues->m_activeTask = TASK_NONE;
}

void TaskQueuesDestroy(TerrainTaskQueues* queues) {
    // Tasks are destroyed one by one before the pools go, so that their destructors run on memory
    // still held.
    for (uint32_t type = 0; type < TASKS; ++type)
        while (TerrainTask* task = queues->queue[type].tasks.Head()) {
            Unlink(&queues->queue[type], task);
            Free(queues, task, type);
        }
    for (uint32_t type = TASKS; type-- > 0;)
        MemPoolFreeAll(&queues->pools[type]);
    for (uint32_t type = TASKS; type-- > 0;) {
        ASSERT_MSG(!queues->queue[type].tasks.Head(), "!m_queue.Head()");
        queues->queue[type].tasks.UnlinkAll();
    }
    queues->total = 0;
}

// Leaves currentKey and m_activeTask alone: a lower key pushed while a type is active does not
// interrupt it.
void TaskQueuesPush(TerrainTaskQueues* queues, uint32_t type, uint32_t key, uint32_t x, uint32_t y) {
    if (type == TASK_DECIMATE || type >= TASKS)
        ASSERT_NO_SWITCH_CASE(taskType);
    TerrainTask* task = Allocate(queues, type, key);
    task->x = x;
    task->y = y;
    LinkTail(&queues->queue[type], task);
    ++queues->total;
}

void TaskQueuesPushDecimate(TerrainTaskQueues* queues, uint32_t type, uint32_t key) {
    ASSERT_MSG(type == TASK_DECIMATE, "taskType == TASK_DECIMATE");
    LinkTail(&queues->queue[TASK_DECIMATE], Allocate(queues, TASK_DECIMATE, key));
    ++queues->total;
}

uint32_t TaskQueuesCurrentKey(TerrainTaskQueues* queues) {
    if (queues->total && queues->m_activeTask == TASK_NONE)
        ChooseNext(queues);
    return queues->currentKey;
}

TerrainTask* TaskQueuesHead(const TerrainTaskQueues* queues, uint32_t type) {
    ASSERT(type < TASKS);
    return queues->queue[type].tasks.Head();
}

// Meant for the active type, since Advance moves on from m_activeTask whichever queue was popped.
void TaskQueuesPopHead(TerrainTaskQueues* queues, uint32_t type) {
    TerrainTaskQueue* queue = &queues->queue[type];
    TerrainTask* head = queue->tasks.Head();
    if (!head)
        return;
    Unlink(queue, head);
    Free(queues, head, type);
    // Must come before Advance, which reads total to tell whether any work is left; a stale 1
    // would send it to ChooseNext with nothing pending.
    --queues->total;
    if (DoneWithKey(queues, type))
        Advance(queues);
}

void TaskQueuesRemoveChunk(TerrainTaskQueues* queues, uint32_t type, uint32_t x, uint32_t y) {
    TerrainTaskQueue* queue = &queues->queue[type];
    for (TerrainTask* task = queue->tasks.Head(); task;) {
        // Fetched first because the task may be freed below.
        TerrainTask* next = queue->tasks.Next(task);
        if (task->x == x && task->y == y) {
            Unlink(queue, task);
            Free(queues, task, type);
            --queues->total;
            // Other queues can lose tasks without changing what is due. Advance may choose this
            // same queue again at a later key, so the test is repeated for every task removed.
            if (type == queues->m_activeTask && DoneWithKey(queues, type))
                Advance(queues);
        }
        task = next;
    }
}
