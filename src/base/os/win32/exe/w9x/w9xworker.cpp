#include "base/os/win32/exe/w9x/w9xworker.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeidle.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/exe/w9x/w9xfile.h"
#include "base/os/win32/exe/w9x/w9xsock.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/list.h"

namespace {

const uint32_t W9X_WORKERS = 2;
const DWORD W9X_DRAIN_POLL_MS = 10;

// A thread waiting in ExeFileWait for one work item.
struct W9xWaiter {
    TLink<W9xWaiter> link;
    HANDLE event;
};

struct W9xWorkItem {
    W9xWorkItem() { waiters.SetLinkOffset(int32_t(offsetof(W9xWaiter, link))); }
    TLink<W9xWorkItem> link;
    ExeFile* file;
    W9xFileOp op;
    uint32_t id;
    TList<W9xWaiter> waiters;
};

// Everything but the idle-role counter is guarded by the worker lock. Made by the first
// initialisation, so that it never depends on the order of static initialisers.
struct WorkerState {
    WorkerState() {
        OsCritSectInit(&lock);
        queue.SetLinkOffset(int32_t(offsetof(W9xWorkItem, link)));
        running.SetLinkOffset(int32_t(offsetof(W9xWorkItem, link)));
    }
    OsCritSect lock;
    HANDLE destroyEvent = nullptr;  // manual reset: the workers must end
    HANDLE signalEvent = nullptr;   // auto reset: work was queued, or ExeRun started
    bool destroying = false;
    HANDLE threads[W9X_WORKERS] = {};
    TList<W9xWorkItem> queue;    // pending, in arrival order
    TList<W9xWorkItem> running;  // taken by a worker, not yet finished
    uint32_t lastId = 0;
};

std::atomic<WorkerState*> s_state{nullptr};

// -1 while no worker holds the idle role; changed only by interlocked increment and decrement.
volatile LONG s_idleRole = -1;

// Workers in a wait without a time-out, for the tests.
volatile LONG s_sleeping = 0;

W9xWorkItem* FindItem(const TList<W9xWorkItem>& list, uint32_t id) {
    for (W9xWorkItem* item = list.Head(); item; item = list.Next(item)) {
        if (item->id == id)
            return item;
    }
    return nullptr;
}

// Under the worker lock (`lock`, which it lets go of meanwhile): waits up to `milliseconds` for
// `item` to finish; answers whether it has.
bool WaitForItem(CScopedLock* lock, W9xWorkItem* item, uint32_t milliseconds) {
    W9xWaiter waiter;
    waiter.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_MSG(waiter.event, "event");
    item->waiters.Link(&waiter);
    lock->Leave();

    WaitForSingleObject(waiter.event, milliseconds);
    // Still linked means the item has not finished, whatever the wait said.
    lock->Enter();
    bool done = !waiter.link.IsLinked();
    waiter.link.Unlink();
    CloseHandle(waiter.event);
    return done;
}

// Waits until no item of the same file taken before `item`, by the other worker, is still
// running, so that one file's notifications come in queue order.
void WaitForEarlierOfFile(WorkerState& state, W9xWorkItem* item) {
    CScopedLock lock(&state.lock);
    W9xWorkItem* earlier = state.running.Head();
    while (earlier != item) {
        if (earlier->file == item->file) {
            WaitForItem(&lock, earlier, INFINITE);
            earlier = state.running.Head();
        } else {
            earlier = state.running.Next(earlier);
        }
    }
}

// Runs the first queued item, if any; answers whether there was one.
bool RunOneItem(WorkerState& state) {
    CScopedLock lock(&state.lock);
    W9xWorkItem* item = state.queue.Head();
    if (!item)
        return false;
    state.running.Link(item);
    item->op.io.id = item->id;
    W9xFileRun(item->file, &item->op, &lock);  // lets go of the worker lock
    // The notification waits for the earlier one of its file holding no lock: a notify procedure
    // takes its owner's lock, under which the owner may run an operation of the file at once,
    // which takes the file's lock.
    WaitForEarlierOfFile(state, item);
    W9xFileNotify(item->file, &item->op);

    lock.Enter();
    state.running.Unlink(item);
    while (W9xWaiter* waiter = item->waiters.Head()) {
        HANDLE event = waiter->event;
        item->waiters.Unlink(waiter);  // the waiter's record may be gone once its event is set
        SetEvent(event);
    }
    W9xFileRelease(item->file);
    lock.Leave();
    MemDeleteObject(item);
    return true;
}

uint32_t W9xWorkerThreadProc(ExeThread* thread) {
    WorkerState& state = *s_state.load();
    uint32_t worker = uint32_t(thread->m_param) + 1;
    ExePreciseClock clock;
    ExePreciseClockInit(&clock);
    bool holdsRole = false;
    bool signalled = false;  // the last wait took the signal
    for (;;) {
        uint32_t wait = INFINITE;
        if (!holdsRole) {
            if (InterlockedIncrement(&s_idleRole) == 0)
                holdsRole = true;
            else
                InterlockedDecrement(&s_idleRole);
        }
        bool takeWork = true;
        if (holdsRole) {
            wait = ExeIdleProcsRun(ExePreciseClockRead(&clock), worker);
            if (wait != 0) {
                holdsRole = false;
                InterlockedDecrement(&s_idleRole);
            } else {
                // Idle procedures that want to run again at once keep this worker to themselves;
                // the other worker serves the work items. A signal this worker took for queued
                // work goes on to the other one, which may sleep without a time-out and would
                // otherwise leave the item waiting for the next one.
                takeWork = false;
                if (signalled)
                    SetEvent(state.signalEvent);
            }
        }
        if (takeWork && RunOneItem(state))
            wait = 0;
        // A worker that must come straight back leaves the signal to the other one.
        HANDLE events[2] = {state.destroyEvent, state.signalEvent};
        if (wait == INFINITE)
            InterlockedIncrement(&s_sleeping);
        DWORD woken = WaitForMultipleObjects(wait ? 2 : 1, events, FALSE, wait);
        if (wait == INFINITE)
            InterlockedDecrement(&s_sleeping);
        if (woken == WAIT_OBJECT_0)
            return 0;
        signalled = woken == WAIT_OBJECT_0 + 1;
    }
}

}  // namespace

void ExeThreadsInitialize() {
    WorkerState* state = s_state.load();
    if (!state) {
        state = MemNewObject<WorkerState>(__FILE__, __LINE__);
        s_state.store(state);
    }
    state->destroying = false;
    if (state->destroyEvent)
        ResetEvent(state->destroyEvent);
    else
        state->destroyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_MSG(state->destroyEvent, "s_destroyEvent");
    if (!state->signalEvent)
        state->signalEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_MSG(state->signalEvent, "s_signalEvent");
    // The shutdown event is never reset: a shutdown signalled before this call must still
    // release ExeRun.
    W9xShutdownEvent();
    for (uint32_t i = 0; i < W9X_WORKERS; ++i) {
        if (!state->threads[i])
            state->threads[i] = ExeThreadCreate(W9xWorkerThreadProc, i, L"W9xWorker");
    }
}

void W9xDestroy(uint32_t timeoutMs) {
    WorkerState* state = s_state.load();
    if (!state)
        return;
    CScopedLock lock(&state->lock);
    while (!state->queue.IsEmpty() || !state->running.IsEmpty()) {
        lock.Leave();
        Sleep(W9X_DRAIN_POLL_MS);
        lock.Enter();
    }
    state->destroying = true;
    lock.Leave();

    SetEvent(state->destroyEvent);
    for (uint32_t i = W9X_WORKERS; i-- > 0;) {
        if (!state->threads[i])
            continue;
        WaitForSingleObject(state->threads[i], timeoutMs);
        CloseHandle(state->threads[i]);
        state->threads[i] = nullptr;
    }
    W9xSocketDestroy(timeoutMs);
    CloseHandle(state->destroyEvent);
    state->destroyEvent = nullptr;
    CloseHandle(state->signalEvent);
    state->signalEvent = nullptr;
}

void W9xWorkerWake() {
    WorkerState* state = s_state.load();
    if (state && state->signalEvent)
        SetEvent(state->signalEvent);
}

uint32_t W9xTestSleepingWorkers() {
    return uint32_t(InterlockedCompareExchange(&s_sleeping, 0, 0));
}

uint32_t W9xWorkNextId(uint32_t id) {
    return id == 0xFFFFFFFF ? 1 : id + 1;
}

uint32_t W9xWorkQueue(ExeFile* file, const W9xFileOp& op) {
    WorkerState& state = *s_state.load();
    W9xWorkItem* item = MemNewObject<W9xWorkItem>(__FILE__, __LINE__);
    item->file = file;
    item->op = op;
    W9xFileAddWork(file);

    CScopedLock lock(&state.lock);
    ASSERT_MSG(!state.destroying, "!s_destroying");
    state.lastId = W9xWorkNextId(state.lastId);
    item->id = state.lastId;
    state.queue.Link(item);
    uint32_t id = item->id;
    lock.Leave();
    SetEvent(state.signalEvent);
    return id;
}

bool W9xWorkWait(ExeFile*, uint32_t id, uint32_t milliseconds) {
    WorkerState& state = *s_state.load();
    CScopedLock lock(&state.lock);
    W9xWorkItem* item = FindItem(state.queue, id);
    if (!item)
        item = FindItem(state.running, id);
    if (!item || !milliseconds)
        return !item;
    return WaitForItem(&lock, item, milliseconds);
}

void W9xWorkLocked(void (*action)(void* param), void* param) {
    WorkerState& state = *s_state.load();
    CScopedLock lock(&state.lock);
    action(param);
}
