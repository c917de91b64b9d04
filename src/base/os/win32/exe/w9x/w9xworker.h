// The executive's two worker threads, which run queued file work and the idle procedures.
#pragma once

#include <cstdint>

// The initialize slot: creates the worker events and starts the workers that are missing.
// Interim: the workers are not built yet, so there is nothing to start.
inline void ExeThreadsInitialize() {}

// The destroy slot: drains and stops the workers and the socket thread within `timeoutMs`.
// Interim: nothing runs yet that would need stopping.
inline void W9xDestroy(uint32_t) {}

// Wakes a worker so that the idle procedures run. Interim: there is no worker to wake yet.
inline void W9xWorkerWake() {}
