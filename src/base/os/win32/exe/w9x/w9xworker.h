// The executive's two "W9xWorker" threads. Between them they run the queued file work items, in
// queue order, and the idle procedures: at any moment at most one worker holds the idle role,
// and while it runs the idle procedures the other serves the work items.
#pragma once

#include <cstdint>

struct ExeFile;
struct W9xFileOp;

// The initialize slot (under the executive lock): creates the worker events and starts the
// workers that are missing; harmless when everything runs.
void ExeThreadsInitialize();

// The destroy slot: waits in 10 ms steps until no work item is queued or running, then ends both
// workers, each within `timeoutMs`.
void W9xDestroy(uint32_t timeoutMs);

// Wakes a worker so that the idle procedures run; nothing when the workers never started.
void W9xWorkerWake();

// The shutdown event that ExeRun waits on, made on first use and never reset.
void* W9xShutdownEvent();

// Queues `op` on `file` (which the item holds a reference to until it has run) and answers the
// new work-item id. Queuing once destruction has begun is fatal.
uint32_t W9xWorkQueue(ExeFile* file, const W9xFileOp& op);

// The fileWait slot: ExeFileWait.
bool W9xWorkWait(ExeFile* file, uint32_t id, uint32_t milliseconds);

// Runs `action(param)` under the worker lock (a file's last reference is dropped there).
void W9xWorkLocked(void (*action)(void* param), void* param);

// The work-item id after `id`: ids wrap from 0xFFFFFFFF to 1, never taking 0.
uint32_t W9xWorkNextId(uint32_t id);

// For tests: how many workers have gone, or are about to go, to sleep without a time-out, so that
// only a signal can wake them.
uint32_t W9xTestSleepingWorkers();
