// The w9x implementation of executive files: the file object, its operation records and how a
// worker runs them. For the worker threads and the slot table only.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exefile.h"

struct ExeApi;
class CScopedLock;

// One queued operation.
struct W9xFileOp {
    uint32_t code;    // EXE_FILE_OP_
    uint32_t notify;  // call the notify procedure even when it succeeded
    ExeFileIo io;
};

// Runs `op` on `file` for a worker that holds `workerLock`: takes the file's lock, then lets go
// of `workerLock`, so that one file's operations run one at a time and in queue order. Returns
// with neither lock held.
void W9xFileRun(ExeFile* file, W9xFileOp* op, CScopedLock* workerLock);

// Calls the notify procedure of `file` for `op`, which has run, when it asked for the call or
// failed. Call it holding no lock: the procedure takes its owner's lock.
void W9xFileNotify(ExeFile* file, W9xFileOp* op);

// Takes the reference of an operation being queued, respectively drops a reference; the last one
// frees the file (and closes it, unless the owner's close already has). Drop it only under the
// worker lock.
void W9xFileAddWork(ExeFile* file);
void W9xFileRelease(ExeFile* file);

// Fills the file slots of `api`.
void W9xFileApiFill(ExeApi* api);
