// The task side of fc.h and fcint.h: tasks (one per request call), requests (one per file, shared
// by the tasks that need it), the bounded pipeline of requests to the current server, completion,
// the manifest's loading, and the client's start and stop.
#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exetimer.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/net/filecli/fcint.h"

namespace {

const uint32_t FC_ARRAY_STEP = 64;
// Counts files alone. A flush marker in the outstanding list takes no place in this limit.
const uint32_t FC_MAX_OUTSTANDING_FILES = 32;
// Passed to CompleteTasks as its bound, this makes it look at whole request lists instead of the
// part already scanned.
const uint32_t FC_FULL_SCAN = UINT32_MAX;
// Downloads of a manifest that arrives whole but cannot be read, before the client gives it up:
// a server that keeps sending it would otherwise be asked for ever while start-up waits.
const uint32_t FC_MANIFEST_TRIES = 3;

// Client flags.
const uint32_t FLAG_CURRENT_SERVER = 1u << 0;
const uint32_t FLAG_SERVER_INFO = 1u << 1;
// Set by FcRequestFiles and not by FcRequestProgramFile, so a program that has asked for nothing
// but its program file does not start the manifest load.
const uint32_t FLAG_TASK_REQUESTED = 1u << 2;
const uint32_t FLAG_TIMER_STARTED = 1u << 3;
// Opens the gate in IssueRequests: until it is set, tasks that still hold base ids stay
// unexpanded.
const uint32_t FLAG_MANIFEST_LOADED = 1u << 4;
const uint32_t FLAG_MANIFEST_PARSED = 1u << 6;

// Task flags.
const uint32_t TASK_NO_DEPS = 1;
const uint32_t TASK_POST_EVENT = 2;
const uint32_t TASK_ALL = 4;

// Request flags.
const uint32_t REQ_RECEIVED = 1u << 31;
// Makes the next send ask for the whole file instead of a delta, and a further failure drop the
// current server.
const uint32_t REQ_FAILED_ONCE = 1u << 30;
const uint32_t REQ_RECEIVED_HERE = 1u << 29;  // counted as found, not as arrived over the network

// Lifetime is by reference count: one reference for each entry in a task's list and one while the
// request is in the outstanding list. A file in flight therefore outlives the cancelling of its
// last task, and Release frees the request when the count reaches 0.
struct FcRequest {
    THashKeyVal<uint32_t> fileId;  // 0 for a flush marker, which is not in the table
    THashLink<FcRequest> hashLink;
    TLink<FcRequest> reqLink;      // in the outstanding list
    uint32_t baseId = 0;
    uint32_t deltaBaseId = 0;      // the archive's older copy
    uint32_t sentDeltaBaseId = 0;  // the one the server was told
    uint32_t flags = 0;
    uint32_t refCount = 0;
};

// A task begins as a list of base ids, is expanded into requests once the manifest is loaded, and
// ends when its request list is empty. The client's own tasks and the program file's task start
// out expanded, so they can run before there is a manifest.
struct FcTask {
    TLink<FcTask> link;
    uint32_t priority = 0;
    uint32_t sequence = 0;          // 0 for the client's own tasks
    // Requests before this index have been sent or passed over by IssueRequests. Setting it back
    // to 0 makes them be looked at again.
    uint32_t scanIndex = 0;
    uint32_t flags = 0;
    bool expanded = false;
    EventContext* eventContext = nullptr;
    PropContext* propContext = nullptr;
    TArray<uint32_t> baseIds{FC_ARRAY_STEP};
    TArray<FcRequest*> requests{FC_ARRAY_STEP};
};

// Slot PROP_SLOT_FILE_CLIENT of every property context.
struct FcSequence {
    // Starts at 1 because 0 marks the client's own tasks.
    uint32_t next = 1;
};

struct TaskState {
    TaskState()
        : requests(PriqLinkOffset(&FcRequest::hashLink)),
          outstanding(PriqLinkOffset(&FcRequest::reqLink)),
          tasks(PriqLinkOffset(&FcTask::link)) {
        OsCritSectInit(&lock);
    }
    // Guards all the lists, counters and reference counts here. It must allow the same thread to
    // enter twice: InstallManifest holds it while calling IFcFetchAgain, which takes it again.
    OsCritSect lock;
    THashTable<FcRequest, THashKeyVal<uint32_t>> requests;
    TList<FcRequest> outstanding;
    uint32_t outstandingFiles = 0;
    TList<FcTask> tasks;
    uint32_t flags = 0;
    bool initialized = false;
    bool stopping = false;
    EventContext* clientContext = nullptr;
    PropContext* props = nullptr;
    HExeTimer manifestTimer = nullptr;
    // Counts requests created. downloadIndex counts those received or given up, and bloatIndex
    // those freed, so all three are equal once the request table is empty.
    uint32_t s_indexTotal = 0;
    uint32_t downloadIndex = 0;
    uint32_t localIndex = 0;
    uint32_t bloatIndex = 0;
    uint32_t s_programFileId = 0;
    uint32_t manifestId = 0;
    uint32_t serverValue = 0;
    uint32_t manifestFailures = 0;
};

TaskState& Tasks() {
    static TaskState s_state;
    return s_state;
}

// --- Requests ---

void Release(FcRequest* request) {
    // The caller must not touch the request afterwards unless it holds another reference.
    ASSERT(request->refCount);
    if (--request->refCount)
        return;
    TaskState& state = Tasks();
    request->reqLink.Unlink();
    if (request->fileId.m_value) {
        state.requests.Remove(request);
        ++state.bloatIndex;
        // A request dropped before its file came is counted as if it had been found locally.
        // Without this, downloadIndex would stay below s_indexTotal for good and the assertions in
        // FcGetProgress would fail.
        if (!(request->flags & REQ_RECEIVED)) {
            ++state.downloadIndex;
            ++state.localIndex;
        }
    }
    MemDeleteObject(request);
}

// Does nothing on a second call, so a file is not counted twice. The flag also stops IssueRequests
// from sending the request again while the archive has yet to hold the file.
void MarkReceived(FcRequest* request, bool here) {
    if (request->flags & REQ_RECEIVED)
        return;
    TaskState& state = Tasks();
    request->flags |= REQ_RECEIVED | (here ? REQ_RECEIVED_HERE : 0);
    ++state.downloadIndex;
    if (here)
        ++state.localIndex;
}

// Takes back exactly what MarkReceived added, so that a file fetched again is counted once in the
// end.
void UnmarkReceived(FcRequest* request) {
    if (!(request->flags & REQ_RECEIVED))
        return;
    TaskState& state = Tasks();
    --state.downloadIndex;
    if (request->flags & REQ_RECEIVED_HERE)
        --state.localIndex;
    request->flags &= ~(REQ_RECEIVED | REQ_RECEIVED_HERE);
}

bool IsOutstanding(const FcRequest* request) {
    return request->reqLink.IsLinked();
}

// Drops the list's reference, which may free the request: read what is needed from it beforehand.
// The server side is told when the list becomes empty, markers included.
void LeaveOutstanding(FcRequest* request) {
    TaskState& state = Tasks();
    if (!IsOutstanding(request))
        return;
    request->reqLink.Unlink();
    if (request->fileId.m_value)
        --state.outstandingFiles;
    if (state.outstanding.IsEmpty())
        IFcSrvSetRequestsOutstanding(false);
    Release(request);
}

void JoinOutstanding(FcRequest* request) {
    TaskState& state = Tasks();
    // Read before linking, since afterwards the list is not empty and the change from idle to
    // waiting could not be seen.
    bool first = state.outstanding.IsEmpty();
    ++request->refCount;
    state.outstanding.Link(request);
    if (request->fileId.m_value)
        ++state.outstandingFiles;
    if (first)
        IFcSrvSetRequestsOutstanding(true);
}

// --- Tasks ---

void LinkByPriority(FcTask* task) {
    // Higher numbers go first, and equal ones keep their order of arrival. With 2 and 0 queued, a
    // 1 goes between them and another 0 goes last.
    TaskState& state = Tasks();
    for (FcTask* other = state.tasks.Head(); other; other = state.tasks.Next(other)) {
        if (other->priority < task->priority) {
            state.tasks.Link(task, LIST_LINK_BEFORE, other);
            return;
        }
    }
    state.tasks.Link(task);
}

// Callers unlink the task first. Requests that other tasks share, or that are still outstanding,
// survive because those hold references of their own.
void DestroyTask(FcTask* task) {
    for (FcRequest* request : task->requests)
        Release(request);
    MemDeleteObject(task);
}

// Sequence numbers are counted per property context, so two contexts can both have a task 1. The
// context has to match as well.
FcTask* FindTask(PropContext* context, uint32_t sequence) {
    TaskState& state = Tasks();
    for (FcTask* task = state.tasks.Head(); task; task = state.tasks.Next(task)) {
        if (task->sequence == sequence && task->propContext == context)
            return task;
    }
    return nullptr;
}

// Gives the task a reference to the request of `pair` unless the archive holds the file.
void AddRequest(FcTask* task, const FcFilePair& pair) {
    TaskState& state = Tasks();
    uint32_t deltaBaseId = 0;
    bool received = false;
    if (IFcArcPresent(task->priority, pair.fileId, pair.baseId, &deltaBaseId, &received))
        return;
    // A request that exists already is shared as it stands, keeping the base id and delta base of
    // whoever created it. The file is thus downloaded once for several tasks.
    FcRequest* request = state.requests.Find(pair.fileId);
    if (!request) {
        request = MemNewObject<FcRequest>(__FILE__, __LINE__);
        request->fileId.m_value = pair.fileId;
        request->baseId = pair.baseId;
        request->deltaBaseId = deltaBaseId;
        state.requests.Add(request, HashDword(pair.fileId));
        ++state.s_indexTotal;
        // The archive side can report a file as received though it is not yet present. The request
        // is then not sent, but the task still waits until the archive holds the file.
        if (received)
            MarkReceived(request, true);
    }
    ++request->refCount;
    task->requests.Add(request);
}

// A task of the client's own for one file, already expanded; urgent ones fetched again go first.
FcTask* QueueOwnTask(const FcFilePair& pair, bool atHead) {
    // The sequence stays 0, so completion posts no event and FcCancelTask's callers have no number
    // for it. If the archive has the file already, the task stays empty and the next CompleteTasks
    // removes it.
    TaskState& state = Tasks();
    FcTask* task = MemNewObject<FcTask>(__FILE__, __LINE__);
    task->priority = FC_PRIORITY_URGENT;
    task->expanded = true;
    if (atHead)
        state.tasks.Link(task, LIST_LINK_AFTER, nullptr);
    else
        LinkByPriority(task);
    AddRequest(task, pair);
    return task;
}

void Expand(FcTask* task) {
    TArray<FcFilePair> pairs;
    IFcDepsExpand(task->baseIds.Ptr(), task->baseIds.Count(), !(task->flags & TASK_NO_DEPS),
                  (task->flags & TASK_ALL) != 0, &pairs);
    for (const FcFilePair& pair : pairs)
        AddRequest(task, pair);
    task->baseIds.Clear();
    task->expanded = true;
}

void SendBatch(FcWireRequest* batch, uint32_t* count) {
    if (*count)
        IFcSrvSendRequests(batch, *count);
    *count = 0;
}

// Under the lock: expands what the manifest allows and sends what the pipeline takes.
void IssueRequests() {
    // Walks tasks in priority order, continuing each from its scan index. It stops at the first
    // request that does not fit, so a lower-priority task cannot overtake it.
    TaskState& state = Tasks();
    if (!(state.flags & FLAG_CURRENT_SERVER))
        return;
    FcWireRequest batch[FC_REQUESTS_PER_BATCH];
    uint32_t count = 0;
    bool full = false;
    for (FcTask* task = state.tasks.Head(); task && !full; task = state.tasks.Next(task)) {
        if (!task->expanded) {
            // Skipping rather than stopping lets the manifest's own task and the program file
            // through while other tasks wait for the manifest.
            if (!(state.flags & FLAG_MANIFEST_LOADED))
                continue;
            Expand(task);
        }
        for (; task->scanIndex < task->requests.Count(); ++task->scanIndex) {
            FcRequest* request = task->requests[task->scanIndex];
            // Another task may have sent the shared request already, or its file may have arrived
            // or been stored. The scan index still moves past it.
            if (IsOutstanding(request) || (request->flags & REQ_RECEIVED) ||
                IFcArcHolds(request->fileId.m_value, request->baseId))
                continue;
            // If a batch held 8, then 26 outstanding files would leave 6 free and no batch would
            // be started. At 24 the 8 free places let one be filled. A batch once begun goes on
            // until it is whole or the tasks run out.
            uint32_t free = FC_MAX_OUTSTANDING_FILES - state.outstandingFiles;
            // Batches go out whole once the pipeline has room for one.
            if (!free || (!count && free < FC_REQUESTS_PER_BATCH)) {
                // Leaving the loop by break keeps the scan index on this request, so the next call
                // starts with it.
                full = true;
                break;
            }
            // Kept in the request because IFcFileComplete must hand the archive the base the
            // server was really told, which after a failure is 0 and not deltaBaseId.
            request->sentDeltaBaseId = (request->flags & REQ_FAILED_ONCE) ? 0 : request->deltaBaseId;
            JoinOutstanding(request);
            batch[count++] = {request->fileId.m_value, request->sentDeltaBaseId};
            if (count == FC_REQUESTS_PER_BATCH)
                SendBatch(batch, &count);
        }
    }
    // Sends the last, partly filled batch when the tasks ran out before it was whole.
    SendBatch(batch, &count);
}

// Under the lock: drops the requests the archive now holds, up to the larger of each task's scan
// index and `bound`, and finishes the tasks left without any.
void CompleteTasks(uint32_t bound) {
    // Usually called right after IssueRequests with bound 0: that call expands tasks and moves
    // scan indexes past files already held, which brings those requests into the range examined
    // here.
    TaskState& state = Tasks();
    FcTask* next;
    for (FcTask* task = state.tasks.Head(); task; task = next) {
        // Read first, because the task may be freed below.
        next = state.tasks.Next(task);
        if (!task->expanded)
            continue;
        // Take requests A, B, C, D with scan index 3 and bound 0. A is not held, so i becomes 1. B
        // is held and removed, so end and scan index both fall to 2 and i stays at 1, now C. D,
        // not yet scanned, is left alone.
        uint32_t end = task->scanIndex > bound ? task->scanIndex : bound;
        for (uint32_t i = 0; i < end && i < task->requests.Count();) {
            FcRequest* request = task->requests[i];
            if (!IFcArcHolds(request->fileId.m_value, request->baseId)) {
                ++i;
                continue;
            }
            task->requests.DeleteOrdered(i);
            Release(request);
            // Under a full scan the list's own length ends the loop, so the bound stays at its
            // special value.
            if (end != FC_FULL_SCAN)
                --end;
            if (task->scanIndex > i)
                --task->scanIndex;
        }
        if (task->requests.Count())
            continue;
        task->link.Unlink();
        // The client's own tasks, and tasks made with no event context, finish silently.
        if (task->sequence && task->eventContext) {
            // A recording marks where the download finished, so that its replay waits there for it.
            EventPostFileReady(task->eventContext, task->sequence);
            if (task->flags & TASK_POST_EVENT)
                EventPost(task->eventContext, 0, 0, &task->sequence, sizeof(task->sequence));
        }
        DestroyTask(task);
    }
}

// Used after outstanding requests were dropped, which lie behind the scan indexes and would
// otherwise not be sent again. It causes no double fetching, since IssueRequests passes over what
// is outstanding, received or held.
void RewindScans() {
    TaskState& state = Tasks();
    for (FcTask* task = state.tasks.Head(); task; task = state.tasks.Next(task))
        task->scanIndex = 0;
}

// Under the lock: whether a task still waits for the manifest to be expanded.
bool SomeTaskNeedsManifest() {
    TaskState& state = Tasks();
    for (FcTask* task = state.tasks.Head(); task; task = state.tasks.Next(task)) {
        if (!task->expanded)
            return true;
    }
    return false;
}

void* CreateSequence();

uint32_t NextSequence() {
    FcSequence* counter = static_cast<FcSequence*>(PropGet(PROP_SLOT_FILE_CLIENT));
    // The default context is made without creators.
    if (!counter) {
        counter = static_cast<FcSequence*>(CreateSequence());
        PropSet(PROP_SLOT_FILE_CLIENT, counter);
    }
    uint32_t sequence = counter->next;
    // Wraps from UINT32_MAX to 1, skipping the reserved 0.
    counter->next = sequence == UINT32_MAX ? 1 : sequence + 1;
    // After a wrap, a task still alive from long ago could bear the same number, and FindTask
    // could not tell the two apart.
    ASSERT_MSG(!FindTask(PropContextGet(), sequence), "!TaskFind(sequence)");
    return sequence;
}

FcTask* NewCallerTask(uint32_t priority, uint32_t flags) {
    ASSERT(priority < FILECLI_NUM_PRIORITY);
    FcTask* task = MemNewObject<FcTask>(__FILE__, __LINE__);
    task->priority = priority;
    task->flags = flags;
    task->propContext = PropContextGet();
    task->eventContext = IFcActiveContext();
    // Taken before the task is linked. Otherwise the check in NextSequence could find this very
    // task.
    task->sequence = NextSequence();
    LinkByPriority(task);
    return task;
}

// --- The manifest ---

// Parses and installs a manifest stored under `fileId`. One that lists a base id twice or lacks a
// dependency stops the program; one that cannot be read is deleted, so that neither this run nor the next keeps it, and
// fetched again up to FC_MANIFEST_TRIES times in all, then stops the program: without its manifest
// the client cannot fetch the content the program needs.
void InstallManifest(uint32_t fileId, const void* data, uint32_t bytes) {
    FcManifest manifest;
    uint32_t error = IFcManifestParse(data, bytes, &manifest);
    TaskState& state = Tasks();
    if (error == FC_MANIFEST_DUPLICATE)
        ExeFatal("!s_fileDeps.Find(THashKeyVal<unsigned>(baseId))");
    if (error == FC_MANIFEST_UNKNOWN_DEPENDENCY)
        ExeFatal("FcDep (%#x, %#x:%#x)", unsigned(manifest.unknown[0]), unsigned(manifest.unknown[1]),
                 unsigned(manifest.unknown[2]));
    if (error) {
        LogMsg(2, "File %#x:%#x corrupt (%u)", unsigned(fileId), unsigned(FC_BASE_ID_MANIFEST), unsigned(error));
        IFcArcDeleteAndCommit(fileId, FC_BASE_ID_MANIFEST);
        CScopedLock lock(&state.lock);
        // The first and second failures count 1 and 2 and lead to another fetch. The third makes
        // 3, which is not below the limit, and the program stops.
        if (++state.manifestFailures < FC_MANIFEST_TRIES) {
            IFcFetchAgain(fileId, FC_BASE_ID_MANIFEST);
            return;
        }
        ExeFatal("File %#x:%#x corrupt (%u)", unsigned(fileId), unsigned(FC_BASE_ID_MANIFEST), unsigned(error));
    }
    // Must come before FLAG_MANIFEST_LOADED is set, because from then on IssueRequests expands
    // tasks against these dependencies.
    IFcDepsSet(&manifest);
    {
        CScopedLock lock(&state.lock);
        state.flags |= FLAG_MANIFEST_PARSED;
    }
    // Runs without the lock. On the first load FLAG_MANIFEST_LOADED is still clear here, so tasks
    // waiting for the manifest are not expanded until the purge is over.
    IFcArcPurge();
    CScopedLock lock(&state.lock);
    state.flags |= FLAG_MANIFEST_LOADED;
    IssueRequests();
    CompleteTasks(0);
}

// Uses the manifest the archive already holds if it can be read. Otherwise it queues a fetch, and
// the installing is left to IFcManifestStored. The lock is released before the archive is read and
// the manifest parsed.
int32_t ManifestTimer(uintptr_t) {
    TaskState& state = Tasks();
    uint32_t manifestId;
    {
        CScopedLock lock(&state.lock);
        manifestId = state.manifestId;
    }
    TArray<uint8_t> data;
    if (IFcArcHolds(manifestId, FC_BASE_ID_MANIFEST) && IFcArcRead(manifestId, &data)) {
        InstallManifest(manifestId, data.Ptr(), data.Count());
        return EXE_TIMER_STOP;
    }
    CScopedLock lock(&state.lock);
    // FcShutdown may have begun while this callback was starting. A task queued now would serve no
    // one.
    if (!state.stopping)
        QueueOwnTask({manifestId, FC_BASE_ID_MANIFEST}, false);
    IssueRequests();
    CompleteTasks(0);
    return EXE_TIMER_STOP;
}

// Under the lock: the manifest timer runs once, when a task waits and a server has said which
// manifest is current.
void StartManifestTimer() {
    TaskState& state = Tasks();
    if ((state.flags & FLAG_TIMER_STARTED) || !(state.flags & FLAG_SERVER_INFO) ||
        !(state.flags & FLAG_TASK_REQUESTED))
        return;
    // Stays set until the client is shut down or initialised again, so later requests and later
    // servers do not start a second timer.
    state.flags |= FLAG_TIMER_STARTED;
    ExeTimerCreate(&state.manifestTimer, ManifestTimer, 0, 0, state.props);
}

// --- Property contexts ---

void* CreateSequence() {
    return MemNewObject<FcSequence>(__FILE__, __LINE__);
}

// A dying context takes its tasks with it.
void DestroySequence(void* value) {
    // The default context is torn down at exit, when the client has long stopped.
    if (PropContextGet()) {
        TaskState& state = Tasks();
        CScopedLock lock(&state.lock);
        // Relies on the dying context being the current one while its slots are destroyed. Its
        // tasks go without events, and own tasks, with sequence 0, are left alone.
        PropContext* dying = PropContextGet();
        FcTask* next;
        for (FcTask* task = state.tasks.Head(); task; task = next) {
            next = state.tasks.Next(task);
            if (task->sequence && task->propContext == dying) {
                task->link.Unlink();
                DestroyTask(task);
            }
        }
    }
    MemDeleteObject(static_cast<FcSequence*>(value));
}

// Registers the slot's functions during static initialisation, so no start-up code has to call for
// it.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_FILE_CLIENT, CreateSequence);
    PropRegisterDestroy(PROP_SLOT_FILE_CLIENT, DestroySequence);
    return true;
}();

}  // namespace

EventContext* IFcActiveContext() {
    // Null for the default context. A task that takes this answer finishes without posting
    // anything.
    return PropContextGet() ? EventContextGetActive() : nullptr;
}

// --- Reports of the server side ---

void IFcServerChanged(bool available, uint32_t programFileId, uint32_t manifestId, uint32_t value) {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    if (!available) {
        // With the flag clear, IssueRequests sends nothing until a server is reported again. That
        // later call then resends what was dropped here, as the scans start from 0.
        state.flags &= ~FLAG_CURRENT_SERVER;
        RewindScans();
        // Takes the head anew each time, because LeaveOutstanding unlinks the request and may free
        // it. Flush markers end here too, as the list holds their sole reference.
        while (FcRequest* request = state.outstanding.Head())
            LeaveOutstanding(request);
        return;
    }
    // The first server reported settles the program file and manifest for the whole run. Later
    // servers do not change them.
    if (!(state.flags & FLAG_SERVER_INFO)) {
        state.s_programFileId = programFileId;
        state.manifestId = manifestId;
        state.serverValue = value;
    }
    state.flags |= FLAG_CURRENT_SERVER | FLAG_SERVER_INFO;
    StartManifestTimer();
    IssueRequests();
}

// Takes over `data`: it is freed here when the file is refused, and otherwise passed on to the
// archive side.
bool IFcFileComplete(uint32_t fileId, uint32_t crc, uint32_t outputBytes, uint32_t compressedBytes, void* data) {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    FcRequest* request = state.requests.Find(fileId);
    // A request can exist without being outstanding, for instance after a flush dropped it. The
    // file is refused then as well.
    if (!request || !IsOutstanding(request)) {
        LogMsg(2, "Fc: the server sent file %#x, which was not requested", unsigned(fileId));
        MemFree(data);
        return false;
    }
    // Must come before LeaveOutstanding. If the list held the last reference, Release would see no
    // received flag and count the download as a local file.
    MarkReceived(request, false);
    // Copied now because the next line may free the request.
    uint32_t deltaBaseId = request->sentDeltaBaseId;
    LeaveOutstanding(request);
    IFcArcFileArrived(fileId, deltaBaseId, crc, outputBytes, compressedBytes, data);
    IssueRequests();
    CompleteTasks(0);
    return true;
}

void IFcFlushAnswer(uint32_t fileId) {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    FcRequest* marker = nullptr;
    FcRequest* named = nullptr;
    for (FcRequest* request = state.outstanding.Head(); request; request = state.outstanding.Next(request)) {
        if (!request->fileId.m_value) {
            marker = request;
            // Stops at the oldest marker, so answers are matched to flushes in the order sent, and
            // `named` can be nothing but a request sent before that flush.
            break;
        }
        if (request->fileId.m_value == fileId)
            named = request;
    }
    if (!marker) {
        LogMsg(2, "Fc: a flush answer for %#x with no flush sent; ignored", unsigned(fileId));
        return;
    }
    // The server forgot everything it had queued after the file it is sending.
    FcRequest* from = named ? state.outstanding.Next(named) : state.outstanding.Head();
    for (FcRequest* request = from; request;) {
        // Fetched before the request leaves, which may free it. Null at the marker ends the walk
        // there.
        FcRequest* next = request == marker ? nullptr : state.outstanding.Next(request);
        LeaveOutstanding(request);
        request = next;
    }
    RewindScans();
    IssueRequests();
    CompleteTasks(0);
}

// --- Reports of the archive side ---

void IFcFetchAgain(uint32_t fileId, uint32_t baseId) {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    if (state.stopping || !state.initialized)
        return;
    FcRequest* request = state.requests.Find(fileId);
    if (request) {
        // The first failure leads to a fetch without a delta base. If that fails too, the current
        // server is dropped.
        if (request->flags & REQ_FAILED_ONCE)
            IFcSrvDropCurrent();
        request->flags |= REQ_FAILED_ONCE;
        UnmarkReceived(request);
    }
    // Tasks already waiting for this file may have scanned past its request. A new task at the
    // head, with its scan index at 0, gets it sent again, and they share the result.
    QueueOwnTask({fileId, baseId}, true);
    IssueRequests();
    CompleteTasks(0);
}

void IFcManifestStored(uint32_t fileId, const void* data, uint32_t bytes) {
    InstallManifest(fileId, data, bytes);
}

void IFcFilesStored() {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    IssueRequests();
    CompleteTasks(0);
}

// --- fc.h ---

void FcInitialize(HArchive archive, uint32_t hostFlags) {
    TaskState& state = Tasks();
    {
        CScopedLock lock(&state.lock);
        ASSERT(!state.initialized);
        state.initialized = true;
        state.stopping = false;
        state.flags = 0;
        state.s_indexTotal = state.downloadIndex = state.localIndex = state.bloatIndex = 0;
        state.s_programFileId = state.manifestId = state.serverValue = state.manifestFailures = 0;
        state.clientContext = IFcActiveContext();
        // Without the slots' creators: an event context of its own would count as one of the
        // program's and keep the executive running after the last real one has quit.
        state.props = PropContextCreate(PROP_CONTEXT_NO_CREATORS);
    }
    // The archive side starts before the server side, because arriving files are handed straight
    // to it.
    IFcArcStart(archive, state.clientContext, state.props);
    IFcSrvStart(hostFlags);
}

void FcShutdown() {
    TaskState& state = Tasks();
    {
        CScopedLock lock(&state.lock);
        ASSERT(state.initialized);
        // From here on IFcFetchAgain and the manifest timer queue no new tasks.
        state.stopping = true;
    }
    IFcSrvStop();
    if (state.manifestTimer) {
        // Waits for a running callback, so the lock must not be held here: ManifestTimer takes it
        // and the two would block each other.
        ExeTimerDelete(state.manifestTimer, EXE_TIMER_DELETE_WAIT);
        state.manifestTimer = nullptr;
    }
    IFcArcShutdown();
    PropContext* props;
    {
        CScopedLock lock(&state.lock);
        // Drops the list's references first and the tasks' next. Together they free the requests,
        // and no completion events are posted.
        while (FcRequest* request = state.outstanding.Head())
            LeaveOutstanding(request);
        while (FcTask* task = state.tasks.Head()) {
            task->link.Unlink();
            DestroyTask(task);
        }
        props = state.props;
        state.props = nullptr;
        state.clientContext = nullptr;
    }
    PropContextDestroy(props);
    IFcDepsClear();
    CScopedLock lock(&state.lock);
    state.flags = 0;
    // Cleared last, so the assertion in FcInitialize refuses a new start until the shutdown is
    // complete.
    state.initialized = false;
}

uint32_t FcGetServerPort() {
    return IFcSrvGetPort();
}

uint32_t FcRequestFiles(const uint32_t* baseIds, uint32_t count, uint32_t flags) {
    ASSERT(baseIds || !count);
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    ASSERT(state.initialized);
    uint32_t taskFlags = ((flags & FC_REQUEST_NO_DEPS) ? TASK_NO_DEPS : 0) |
                         ((flags & FC_REQUEST_POST_EVENT) ? TASK_POST_EVENT : 0) |
                         ((flags & FC_REQUEST_ALL) ? TASK_ALL : 0);
    FcTask* task = NewCallerTask(flags & FC_REQUEST_PRIORITY_MASK, taskFlags);
    task->baseIds.AddRange(baseIds, count);
    state.flags |= FLAG_TASK_REQUESTED;
    StartManifestTimer();
    IssueRequests();
    // Read before CompleteTasks, which frees the task if the archive already holds all it needs.
    // In that case its events are posted before the caller has this number.
    uint32_t sequence = task->sequence;
    CompleteTasks(0);
    return sequence;
}

void FcCancelTask(uint32_t sequence) {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    FcTask* task = FindTask(PropContextGet(), sequence);
    if (task) {
        task->link.Unlink();
        DestroyTask(task);
    }
    // The server is asked to forget its queue only when no task is left that could want something
    // from it. An unknown sequence is no error, and the steps below run all the same.
    if (state.tasks.IsEmpty() && (state.flags & FLAG_CURRENT_SERVER)) {
        // Has file id 0 and stays out of the request table. JoinOutstanding gives it its one
        // reference, and its place in the list shows IFcFlushAnswer which requests came before the
        // flush.
        FcRequest* marker = MemNewObject<FcRequest>(__FILE__, __LINE__);
        JoinOutstanding(marker);
        IFcSrvSendFlush();
    }
    IFcArcCancel();
    // Looks past the scan indexes too, so tasks whose remaining files are all held finish now.
    CompleteTasks(FC_FULL_SCAN);
}

uint32_t FcGetTaskState(uint32_t sequence) {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    // Sequence 0 asks about all tasks together, the client's own included.
    if (!sequence)
        return state.tasks.IsEmpty() ? FC_STATE_DONE : IFcSrvGetState();
    FcTask* task = FindTask(PropContextGet(), sequence);
    // Finished and cancelled tasks are both gone from the list, so either one answers done, as
    // does a number that was not given out.
    return task ? IFcSrvGetState() : FC_STATE_DONE;
}

uint32_t FcGetProgress(FcProgress* progress) {
    ASSERT(progress);
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    IFcSrvGetProgress(&progress->received, &progress->size, &progress->totalReceived);
    progress->downloadIndex = state.downloadIndex;
    progress->localIndex = state.localIndex;
    progress->bloatIndex = state.bloatIndex;
    progress->indexTotal = state.s_indexTotal;
    // Stays 1 while the program file is unknown or a task is unexpanded, since indexTotal can
    // still grow then.
    progress->busy = state.s_programFileId && !SomeTaskNeedsManifest() ? 0 : 1;
    // The table is checked besides the tasks, because a file in flight for a cancelled task keeps
    // its request there.
    if (!state.s_programFileId || !state.tasks.IsEmpty() || state.requests.Head())
        return IFcSrvGetState();
    // Of 5 requests, say 3 were downloaded, 1 was found here and 1 was dropped unreceived.
    // downloadIndex is then 3 + 1 + 1 = 5, localIndex 2 and bloatIndex 5.
    ASSERT(progress->downloadIndex == state.s_indexTotal);
    ASSERT(progress->bloatIndex == state.s_indexTotal);
    return FC_STATE_DONE;
}

uint32_t FcGetProgramFile(uint32_t* fileId) {
    ASSERT(fileId);
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    *fileId = state.s_programFileId;
    return state.s_programFileId ? FC_STATE_DONE : IFcSrvGetState();
}

uint32_t FcRequestProgramFile() {
    TaskState& state = Tasks();
    CScopedLock lock(&state.lock);
    // The id comes with the first server report, so callers wait until FcGetProgramFile answers
    // done.
    ASSERT_MSG(state.s_programFileId, "s_programFileId");
    FcTask* task = NewCallerTask(FC_PRIORITY_URGENT, 0);
    // The request is added directly below, so this task needs neither the manifest nor its
    // dependencies.
    task->expanded = true;
    AddRequest(task, {state.s_programFileId, FC_BASE_ID_PROGRAM});
    IssueRequests();
    uint32_t sequence = task->sequence;
    CompleteTasks(0);
    return sequence;
}

void FcSetMode(uint32_t mode) {
    IFcArcSetMode(mode & FC_MODE_THRESHOLD_MASK, (mode & FC_MODE_DEFER) != 0);
    IFcSrvSetWindowIndex((mode & FC_MODE_SLOW_LINK) ? 1 : 0);
}

uint32_t FcPoll() {
    TaskState& state = Tasks();
    // Must be called on the event context that was active in FcInitialize.
    ASSERT_MSG(state.clientContext == IFcActiveContext(), "s_clientContext == EventContextGetActive()");
    IFcArcPass(FC_LIST_FOREGROUND, false);
    CScopedLock lock(&state.lock);
    IssueRequests();
    // Tasks are looked through only when the archive side reports something finished, which keeps
    // an idle poll cheap. Requests are issued either way.
    if (!IFcArcTakeFinished())
        return 0;
    CompleteTasks(0);
    return 1;
}
