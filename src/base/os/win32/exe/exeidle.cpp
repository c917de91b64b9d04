#include "base/os/win32/exe/exeidle.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/exe/w9x/w9xworker.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/prop.h"

namespace {

// Procedures that fit here are copied onto the runner's stack; more go to the heap.
const uint32_t EXE_IDLE_STACK_PROCS = 16;

struct IdleProcs {
    IdleProcs() { OsCritSectInit(&lock); }
    OsCritSect lock;
    TArray<ExeIdleProc> procs;
};

IdleProcs& Idle() {
    static IdleProcs* s_idle = MemNewObject<IdleProcs>(__FILE__, __LINE__);
    return *s_idle;
}

}  // namespace

void ExeIdleProcAdd(ExeIdleProc proc) {
    ExeInitialize();
    IdleProcs& idle = Idle();
    CScopedLock lock(&idle.lock);
    idle.procs.Add(proc);
    lock.Leave();
    // A worker with nothing to run sleeps until woken: without this a procedure added after the
    // workers went to sleep, the event scheduler among them, would never run.
    W9xWorkerWake();
}

void ExeIdleProcRemove(ExeIdleProc proc) {
    IdleProcs& idle = Idle();
    CScopedLock lock(&idle.lock);
    for (uint32_t i = 0; i < idle.procs.Count(); ++i) {
        if (idle.procs[i] == proc) {
            idle.procs.DeleteUnordered(i);
            break;
        }
    }
}

uint32_t IExeIdleProcCount() {
    IdleProcs& idle = Idle();
    CScopedLock lock(&idle.lock);
    uint32_t count = idle.procs.Count();
    return count;
}

uint32_t ExeIdleProcsRun(uint32_t now, uint32_t worker) {
    PropContextSet(nullptr);

    // Procedures run on a copy, without the lock, so that they may add and remove procedures.
    IdleProcs& idle = Idle();
    ExeIdleProc onStack[EXE_IDLE_STACK_PROCS];
    ExeIdleProc* procs = onStack;
    CScopedLock lock(&idle.lock);
    uint32_t count = idle.procs.Count();
    if (count > EXE_IDLE_STACK_PROCS)
        procs = static_cast<ExeIdleProc*>(MemAlloc(count * sizeof(ExeIdleProc), 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i)
        procs[i] = idle.procs[i];
    lock.Leave();

    IExeSetWaitsForbidden(0);
    uint32_t smallest = EXE_IDLE_NO_WISH;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t wish = procs[i](now, worker);
        if (wish < smallest)
            smallest = wish;
    }
    IExeSetWaitsForbidden(1);
    PropContextSet(nullptr);

    if (procs != onStack)
        MemFree(procs);
    return smallest;
}
