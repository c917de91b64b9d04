// The download front end (dnapi.h): every module's requests for content files go to the file
// client through here, gathered into one batch while a download mode is set, remembered when
// they may be cancelled, paused and issued again, with procedures run once downloads finish.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "client/download/dnapi.h"
#include "client/download/dntrack.h"
#include "engine/const/constmisc.h"

namespace {

// The file client's mode words: normal threshold; low threshold with received files parked; the
// same on a slow link.
const uint32_t FC_MODE_WORD_NORMAL = 1;
const uint32_t FC_MODE_WORD_PARKED = 2 | FC_MODE_DEFER;
const uint32_t FC_MODE_WORD_PARKED_SLOW = 2 | FC_MODE_DEFER | FC_MODE_SLOW_LINK;
// Marks a request that was never sent. It is negative, so Unfinished() must test for it before the
// cast to an unsigned task number.
const int32_t TASK_REFUSED = -1;
// The manifests the front end asks for itself, after the start-up set.
const uint32_t MANIFEST_FIRST = 1;
const uint32_t MANIFEST_SECOND = 2;

const DownloadFileClient s_realFileClient = {FcRequestFiles, FcCancelTask, FcGetTaskState,
                                             FcGetProgress,  FcSetMode,    FcPoll};

// One remembered request. It holds its own ids and the caller's original flags, because resuming
// after a pause sends the same request again and gets a new task number.
struct DownloadRequestNode {
    TArray<uint32_t> ids{64};
    uint32_t flags = 0;
    int32_t task = TASK_REFUSED;
};

using RequestList = TArray<DownloadRequestNode*>;
using CallbackList = TArray<DownloadDoneProc>;

struct Front {
    bool disabled = false;
    // Set when a request is sent and cleared only in CheckCompletion, so it stays true after the
    // last file arrives until somebody asks for progress or bytes.
    bool busy = false;
    bool paused = false;
    uint32_t mode = 0;
    TArray<uint32_t> batch{64};
    uint32_t batchFlags = 0;
    // This list and extra own their nodes. They are separate so that asking for the manifests
    // again drops the earlier manifest requests and leaves these alone.
    RequestList cancelable;
    RequestList extra;
    CallbackList downloadsDone{64};
    CallbackList allDone{64};
    const DownloadFileClient* fc = &s_realFileClient;
    bool fcRunning = false;
};

Front& State() {
    static Front s_front;
    return s_front;
}

void FreeNodes(RequestList* list) {
    for (DownloadRequestNode* node : *list)
        MemDeleteObject(node);
    list->Clear();
}

// A refused request and a task at or above FC_STATE_DONE both count as over, so neither is
// cancelled.
bool Unfinished(const DownloadRequestNode* node) {
    return node->task != TASK_REFUSED && State().fc->getTaskState(uint32_t(node->task)) < FC_STATE_DONE;
}

void CancelUnfinished(RequestList* list) {
    for (DownloadRequestNode* node : *list) {
        if (Unfinished(node))
            State().fc->cancelTask(uint32_t(node->task));
    }
    FreeNodes(list);
}

// Steps 4 to 6 of a request: send it, remember it when it may be cancelled, release the hold.
void SendAndRemember(uint32_t count, const uint32_t* ids, uint32_t flags) {
    Front& front = State();
    // While paused this returns TASK_REFUSED for a cancelable request, and the node is still
    // stored with that value so that resuming can send it. With both cancelable flags set, the
    // extra list wins.
    int32_t task = DownloadRequest(count, ids, flags);
    RequestList* list = (flags & DOWNLOAD_FLAG_CANCELABLE_EXTRA) ? &front.extra
                        : (flags & DOWNLOAD_FLAG_CANCELABLE)      ? &front.cancelable
                                                                  : nullptr;
    if (list) {
        DownloadRequestNode* node = MemNewObject<DownloadRequestNode>(__FILE__, __LINE__);
        node->ids.Set(ids, count);
        node->flags = flags;
        node->task = task;
        list->Add(node);
    }
    if (flags & DOWNLOAD_FLAG_END_HOLD)
        TrackClearHold();
}

// Keeps the list sorted by address and free of duplicates, so a procedure registered twice runs
// once.
void AddCallback(CallbackList* list, DownloadDoneProc proc) {
    auto less = [](DownloadDoneProc a, DownloadDoneProc b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    DownloadDoneProc* end = list->Ptr() + list->Count();
    DownloadDoneProc* at = std::lower_bound(list->Ptr(), end, proc, less);
    if (at != end && *at == proc)
        return;
    // The position is kept as an index because Add may move the storage. Adding B to [A, C] gives
    // index 1: Add makes [A, C, B], the shift makes [A, C, C], and the last line writes B over
    // slot 1.
    uint32_t index = uint32_t(at - list->Ptr());
    list->Add(proc);
    std::move_backward(list->Ptr() + index, list->Ptr() + list->Count() - 1, list->Ptr() + list->Count());
    (*list)[index] = proc;
}

void RemoveCallback(CallbackList* list, DownloadDoneProc proc) {
    for (uint32_t i = 0; i < list->Count(); ++i) {
        if ((*list)[i] == proc) {
            list->DeleteOrdered(i);
            return;
        }
    }
}

// Empties `list` from its end, calling each procedure; one added meanwhile runs in the same pass.
void RunCallbacks(CallbackList* list) {
    while (list->Count()) {
        DownloadDoneProc proc = (*list)[list->Count() - 1];
        // The entry is dropped before the call. If it stayed, a procedure registering itself again
        // would be taken for a duplicate and then lost.
        list->SetCount(list->Count() - 1);
        proc();
    }
}

void CheckCompletion(uint32_t state, const FcProgress& progress) {
    Front& front = State();
    if (progress.downloadIndex != progress.indexTotal)
        return;
    // Cleared before the procedures run: one that calls DownloadCallWhenDone then gets its
    // callback at once, and one that requests files leaves busy set again.
    front.busy = false;
    RunCallbacks(&front.downloadsDone);
    if (state != FC_STATE_DONE)
        return;
    // A paused request survives completion, since resuming needs its ids and flags.
    if (!front.paused) {
        FreeNodes(&front.cancelable);
        FreeNodes(&front.extra);
    }
    RunCallbacks(&front.allDone);
}

// Polls the file client and reads its progress, with its state; nothing is known before it runs.
uint32_t PollProgress(FcProgress* progress) {
    if (!State().fcRunning) {
        *progress = {};
        return FC_STATE_LOOKING_UP;
    }
    State().fc->poll();
    return State().fc->getProgress(progress);
}

void Poll() {
    if (State().fcRunning)
        State().fc->poll();
}

void RequestManifest(uint32_t manifest, uint32_t flags) {
    uint32_t count = 0;
    const uint32_t* ids = ConstManifestGet(manifest, &count);
    DownloadRequestFiles(count, ids, flags);
}

}  // namespace

void DownloadEnable(bool enable) {
    Front& front = State();
    front.disabled = !enable;
    if (!enable) {
        FreeNodes(&front.cancelable);
        FreeNodes(&front.extra);
    }
}

bool DownloadIsEnabled() {
    return !State().disabled;
}

bool DownloadIsBusy() {
    return State().busy;
}

int32_t DownloadRequest(uint32_t count, const uint32_t* ids, uint32_t flags) {
    Front& front = State();
    ASSERT_MSG(count && DownloadIsEnabled(), "count && DownloadIsEnabled()");
    // Low priority is only for requests that can be cancelled, and only while no loading screen is
    // active.
    ASSERT_MSG(!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA)),
               "!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA))");
    ASSERT_MSG(!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || !ITrackIsLoadingScreenActive(),
               "!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || !ITrackIsLoadingScreenActive()");
    // Only cancelable requests are held back by a pause; plain ones still go out.
    if (front.paused && (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA)))
        return TASK_REFUSED;
    uint32_t fcFlags = (flags & DOWNLOAD_FLAG_HIGH_PRIORITY)  ? FC_PRIORITY_URGENT
                       : (flags & DOWNLOAD_FLAG_LOW_PRIORITY) ? FC_PRIORITY_LOW
                                                              : FC_PRIORITY_NORMAL;
    if (flags & DOWNLOAD_FLAG_TASK_1)
        fcFlags |= FC_REQUEST_NO_DEPS;
    if (flags & DOWNLOAD_FLAG_TASK_4)
        fcFlags |= FC_REQUEST_ALL;
    int32_t task = int32_t(front.fc->requestFiles(ids, count, fcFlags));
    front.busy = true;
    return task;
}

void DownloadRequestFiles(uint32_t count, const uint32_t* ids, uint32_t flags) {
    Front& front = State();
    // Before the file client starts (and after it stops) there is nowhere to send requests.
    if (count && !front.disabled && front.fcRunning) {
        // A batch has a single set of flags, so ids with different flags send the gathered ones
        // first.
        if (front.batch.Count() && (!front.mode || flags != front.batchFlags))
            DownloadFlushBatch();
        if (front.mode) {
            for (uint32_t i = 0; i < count; ++i)
                front.batch.Add(ids[i]);
            // A hold that these flags end is released when the batch is sent, not now.
            front.batchFlags = flags;
            return;
        }
        SendAndRemember(count, ids, flags);
        return;
    }
    // Requests that send nothing still end the hold, so a call with zero ids can be made just for
    // that.
    if (flags & DOWNLOAD_FLAG_END_HOLD)
        TrackClearHold();
}

void DownloadFlushBatch() {
    Front& front = State();
    if (!front.batch.Count())
        return;
    TArray<uint32_t> batch{64};
    batch.Set(front.batch.Ptr(), front.batch.Count());
    // Emptied before sending, from a copy, so that the same ids cannot go out twice if the send
    // leads back here.
    front.batch.Clear();
    SendAndRemember(batch.Count(), batch.Ptr(), front.batchFlags);
}

void DownloadCallWhenDone(DownloadDoneProc proc, bool afterAll) {
    Front& front = State();
    // Ids still waiting in the batch have not set busy, so they are sent first; otherwise proc
    // could run before they are even requested.
    DownloadFlushBatch();
    if (!front.busy) {
        proc();
        return;
    }
    AddCallback(afterAll ? &front.allDone : &front.downloadsDone, proc);
}

void DownloadCancelCallback(DownloadDoneProc proc) {
    DownloadFlushBatch();
    RemoveCallback(&State().downloadsDone, proc);
    RemoveCallback(&State().allDone, proc);
}

void DownloadCancelAll() {
    // Sending the batch first turns its cancelable ids into nodes that the next lines can cancel.
    DownloadFlushBatch();
    CancelUnfinished(&State().cancelable);
    CancelUnfinished(&State().extra);
}

void DownloadSetPaused(bool paused) {
    Front& front = State();
    // Stored before the loop because DownloadRequest reads it: on resuming, it would refuse the
    // requests again if it were still true.
    front.paused = paused;
    for (RequestList* list : {&front.cancelable, &front.extra}) {
        if (paused) {
            for (uint32_t i = 0; i < list->Count();) {
                DownloadRequestNode* node = (*list)[i];
                if (node->task == TASK_REFUSED) {
                    ++i;
                } else if (Unfinished(node)) {
                    front.fc->cancelTask(uint32_t(node->task));
                    ++i;
                } else {
                    // The next node slides into slot i, so i does not advance.
                    list->DeleteOrdered(i);
                    MemDeleteObject(node);
                }
            }
        } else {
            for (DownloadRequestNode* node : *list)
                node->task = DownloadRequest(node->ids.Count(), node->ids.Ptr(), node->flags);
        }
    }
}

void DownloadSetMode(uint32_t mode) {
    DownloadFlushBatch();
    uint32_t word = 0;
    switch (mode) {
    case 0:
    case DOWNLOAD_MODE_LOADING: word = FC_MODE_WORD_NORMAL; break;
    case DOWNLOAD_MODE_PREGAME:
    case DOWNLOAD_MODE_CHAR_CREATE: word = FC_MODE_WORD_PARKED; break;
    case DOWNLOAD_MODE_WORLD: word = FC_MODE_WORD_PARKED_SLOW; break;
    default: ASSERT_NO_SWITCH_CASE(mode);
    }
    State().mode = mode;
    if (State().fcRunning)
        State().fc->setMode(word);
}

void DownloadRequestManifests() {
    CancelUnfinished(&State().extra);
    RequestManifest(MANIFEST_FIRST, DOWNLOAD_FLAG_CANCELABLE_EXTRA);
    RequestManifest(MANIFEST_SECOND, DOWNLOAD_FLAG_CANCELABLE_EXTRA | DOWNLOAD_FLAG_LOW_PRIORITY);
}

void DownloadRequestManifest() {
    CancelUnfinished(&State().extra);
    // With no flags the manifest is not remembered, so neither a pause nor DownloadCancelAll
    // touches it.
    RequestManifest(MANIFEST_FIRST, 0);
}

// Sends and polls only. Procedures waiting for completion run from DownloadGetBytes and
// DownloadGetTrackProgress.
void DownloadUpdate() {
    ASSERT_MSG(PropIsInteractive(), "PropIsInteractive()");
    DownloadFlushBatch();
    Poll();
}

void DownloadPoll() {
    Poll();
}

void DownloadTrackBegin(bool hold, bool loadingScreen) {
    // Sent first so that the starting progress is read after the gathered requests have gone to
    // the file client.
    DownloadFlushBatch();
    FcProgress start = {};
    PollProgress(&start);
    TrackBegin(hold, loadingScreen, start);
}

void DownloadTrackEnd() {
    TrackEnd();
}

void DownloadGetBytes(uint32_t* bytes) {
    DownloadFlushBatch();
    FcProgress progress = {};
    uint32_t state = PollProgress(&progress);
    *bytes = state == FC_STATE_CONNECTED || state == FC_STATE_DONE ? TrackBytesSinceStart(progress) : 0;
    CheckCompletion(state, progress);
}

TrackAnswer DownloadGetTrackProgress() {
    DownloadFlushBatch();
    FcProgress progress = {};
    uint32_t state = PollProgress(&progress);
    // Answered before CheckCompletion, whose procedures may start new requests.
    TrackAnswer answer = TrackQuery(state, progress);
    CheckCompletion(state, progress);
    return answer;
}

bool DownloadIsLoadingScreenActive() {
    return ITrackIsLoadingScreenActive();
}

void IDownloadSetFileClientRunning(bool running) {
    State().fcRunning = running;
    // No cancelTask here: the client that issued these task numbers has stopped.
    if (!running) {
        FreeNodes(&State().cancelable);
        FreeNodes(&State().extra);
        State().batch.Clear();
    }
}

void DownloadTestSetFileClient(const DownloadFileClient* fileClient) {
    State().fc = fileClient ? fileClient : &s_realFileClient;
    // A null file client restores the real one and marks it as not running.
    State().fcRunning = fileClient != nullptr;
}
