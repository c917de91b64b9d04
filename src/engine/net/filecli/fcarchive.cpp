// The archive side of fcint.h: pending records of awaited and received files, the question
// whether a file is present (with the older copy it may come against), arrivals, the two work
// lists and their passes, and the clean-up of content a new manifest replaced. The steps that
// turn a received file into a stored one are in fcstore.cpp.
#include <atomic>
#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exetimer.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/net/filecli/fcint.h"

namespace {

// Each pass the present question's clean-up makes deletes or demotes one name; a loop longer than
// this means the archive holds names the rules do not expect, and the file is fetched whole.
const uint32_t PRESENT_MAX_STEPS = 64;
// A skipped pass or a deferral makes ArchiveTimer come back after this delay instead of at once,
// so that it does not spin.
const int32_t TIMER_DEFER_MS = 1;

// Lets one pass run at a time over both lists together. IFcArcPass sets it without waiting, so a
// second caller gets FC_PASS_SKIPPED and must try again.
std::atomic<uint32_t> s_passBusy{0};
// Set when a pass has stored a file, and cleared by the IFcArcTakeFinished call that reads it.
std::atomic<bool> s_finished{false};
HExeTimer s_timer;

uint32_t StripSaved(uint32_t id) {
    return id & ~FC_SAVED_BIT;
}

// The priority markers sit in the work lists beside the records. They alone have file id 0, since
// IFcArcPresent accepts only positive ids.
bool IsMarker(const FcArcRec* record) {
    return !record->fileId.m_value;
}

// The ids {lowest, highest} that name the stored chain of `id`, which stand for the entry's
// {base id, file id} words.
bool StoredIds(FmArchive* archive, uint32_t id, uint32_t* baseWord, uint32_t* fileWord) {
    return ArchiveGetLinkRange(archive, id, baseWord, fileWord);
}

// Whether a record keeps `id` open: as its delta base's saved copy or its saved download.
bool IsOpenName(uint32_t id) {
    FcArcState& state = IFcArcState();
    for (FcArcRec* record = state.s_pending.Head(); record; record = state.s_pending.Next(record)) {
        // Records keep the delta base id without the saved bit while its stream is opened under
        // the saved name, so the bit is added before comparing.
        if (record->deltaStream && (record->deltaBaseId | FC_SAVED_BIT) == id)
            return true;
        if (record->savedStream && record->fileId.m_value == id)
            return true;
    }
    return false;
}

// Whether the archive stores `fileId` as the current version of `baseId`: the chain of the file
// id is named by exactly the two ids.
bool IsCurrent(uint32_t fileId, uint32_t baseId) {
    FcArcState& state = IFcArcState();
    uint32_t b, f;
    if (!StoredIds(state.archive, fileId, &b, &f))
        return false;
    // Either id may be the smaller one. With base 9000 and file 9500 the range must be exactly
    // {9000, 9500}; a chain that also has a lower or higher name does not count as current.
    uint32_t low = baseId < fileId ? baseId : fileId;
    uint32_t high = baseId < fileId ? fileId : baseId;
    return b == low && f == high && ArchiveFileExists(state.archive, fileId, 0);
}

void WakeTimer() {
    if (s_timer)
        ExeTimerSet(s_timer, 0, EXE_TIMER_SET_EARLIER);
}

// Finds the older copy `fileId` may come against among the stored versions of `baseId`, clearing
// out versions that cannot serve; 0 when there is none.
uint32_t FindDeltaBase(uint32_t fileId, uint32_t baseId) {
    // Each step reads the chain's lowest and highest name, changes what does not fit and reads
    // again. Example for base 9000, wanted 9500, stored 9200: {9000, 9200} is demoted to the two
    // saved names, the next step no longer finds 9000 and turns to its saved name, and the one
    // after answers 9200.
    FcArcState& state = IFcArcState();
    uint32_t examined = baseId;
    for (uint32_t step = 0; step < PRESENT_MAX_STEPS; ++step) {
        uint32_t b, f;
        if (!StoredIds(state.archive, examined, &b, &f)) {
            if (examined & FC_SAVED_BIT)
                return 0;
            // The plain base name is gone, perhaps demoted by an earlier step, so the saved name
            // is tried before giving up.
            examined = baseId | FC_SAVED_BIT;
            continue;
        }
        if (StripSaved(b) < baseId) {
            IFcArcDeleteName(b);
            continue;
        }
        // A newer version than the one wanted cannot serve as its delta base.
        if (StripSaved(f) > fileId) {
            IFcArcDeleteName(f);
            IFcArcDeleteName(examined);
            continue;
        }
        bool demoted = false;
        const uint32_t words[2] = {b, f};
        // A chain with a single name reports it as both lowest and highest; it must be demoted
        // only once.
        for (uint32_t i = 0; i < (b == f ? 1u : 2u); ++i) {
            if (!(words[i] & FC_SAVED_BIT) && words[i] != fileId)
                demoted |= IFcArcDemote(words[i]);
        }
        // Demoting changed the names of the chain, so b and f are stale and have to be read again.
        if (demoted)
            continue;
        // The chain already carries the wanted id as its highest name, so it is no older version
        // to build on.
        if (f == fileId)
            return 0;
        if (!ArchiveFileExists(state.archive, f, 0)) {
            // IFcArcDeleteName would refuse an open name, and the loop would meet the same chain
            // again until its steps ran out.
            if (IsOpenName(f))
                return 0;
            IFcArcDeleteName(f);
            continue;
        }
        // Prefers the highest name, the newest older version. If that is the wanted id's own saved
        // name, as in {9000, 9500} saved with 9500 wanted, the lower name 9000 is answered. The
        // answer never carries the saved bit.
        if (StripSaved(f) < fileId)
            return StripSaved(f);
        return StripSaved(b) < fileId ? StripSaved(b) : 0;
    }
    LogMsg(2, "FcArc: the versions of %#x do not settle; fetching %#x whole", unsigned(baseId), unsigned(fileId));
    return 0;
}

// Priority only goes up here. A linked record must be linked anew, because its place in the list
// depends on its priority; an unlinked one gets its place when it is next linked.
void Raise(FcArcRec* record, uint32_t priority) {
    if (record->priority >= priority)
        return;
    record->priority = priority;
    if (record->workLink.IsLinked())
        IFcArcLink(record, record->list);
}

// The first record of `list`, under the lock.
FcArcRec* FirstRecord(uint32_t list) {
    FcArcState& state = IFcArcState();
    for (FcArcRec* node = state.lists[list].Head(); node; node = state.lists[list].Next(node)) {
        if (!IsMarker(node))
            return node;
    }
    return nullptr;
}

// The answer is the delay to the next run. An idle pass stops the timer, also when the remaining
// records are below the threshold or deferred; it then rests until WakeTimer is called.
int32_t ArchiveTimer(uintptr_t) {
    uint32_t result = IFcArcPass(FC_LIST_BACKGROUND, false);
    // Another pass holds the gate and may leave work behind, so the timer must not stop here.
    if (result == FC_PASS_SKIPPED)
        return TIMER_DEFER_MS;
    if (result == FC_PASS_IDLE)
        return EXE_TIMER_STOP;
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    return state.defer ? TIMER_DEFER_MS : 0;
}

bool IsListEmpty(uint32_t list) {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    return !FirstRecord(list);
}

// Forced passes over `list` until it is empty; a background pass that runs meanwhile is waited for.
void DrainList(uint32_t list) {
    // Forced passes ignore the threshold and the deferral, which could otherwise keep the list
    // from ever getting empty. Don't hold the lock here: a pass on another thread needs it to
    // finish.
    while (!IsListEmpty(list)) {
        if (IFcArcPass(list, true) == FC_PASS_SKIPPED)
            ExeSleep(1);
    }
}

// The foreground list is emptied while the client context is still set. Clearing it afterwards is
// what IFcArcShutdown checks for.
void OnQuit(const EventHdr*, const void*) {
    DrainList(FC_LIST_FOREGROUND);
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    state.clientContext = nullptr;
}

}  // namespace

FcArcState::FcArcState() : s_pending(PriqLinkOffset(&FcArcRec::hashLink)) {
    OsCritSectInit(&lock);
    for (uint32_t list = 0; list < 2; ++list) {
        lists[list].SetLinkOffset(PriqLinkOffset(&FcArcRec::workLink));
        for (uint32_t priority = FILECLI_NUM_PRIORITY; priority-- > 0;) {
            // The markers are linked from urgent down to low, and each stands before the records
            // of its own priority: marker 2, urgent records, marker 1, normal records, marker 0,
            // low records.
            markers[list][priority].priority = priority;
            lists[list].Link(&markers[list][priority]);
        }
    }
}

FcArcState& IFcArcState() {
    static FcArcState s_state;
    return s_state;
}

// Puts the record at the end of its priority group, before the marker of the next lower priority,
// so equal priorities keep their order of arrival. Priority 0 has no marker after it and goes to
// the end of the list. A record already linked is moved.
void IFcArcLink(FcArcRec* record, uint32_t list) {
    FcArcState& state = IFcArcState();
    FcArcRec* groupEnd = record->priority ? &state.markers[list][record->priority - 1] : nullptr;
    record->list = list;
    state.lists[list].Link(record, LIST_LINK_BEFORE, groupEnd);
}

// Call it under the lock and while the archive is still set, or the record's open streams are not
// closed. It frees the received data and hands an unfinished expansion back to the front end.
void IFcArcDestroy(FcArcRec* record) {
    FcArcState& state = IFcArcState();
    record->workLink.Unlink();
    state.s_pending.Remove(record);
    if (state.archive) {
        ArchiveCloseFile(state.archive, &record->deltaStream);
        ArchiveCloseFile(state.archive, &record->savedStream);
    }
    if (record->incrementalBloat && IFcExpander().discard)
        IFcExpander().discard(record->incrementalBloat);
    MemFree(record->data);
    MemDeleteObject(record);
}

void IFcArcSaveToDisk(FcArcRec* record) {
    FcArcState& state = IFcArcState();
    if (!record->data)
        return;
    // A compressed size of 0 means the data came uncompressed, so its length is the output size.
    uint32_t bytes = record->compressedBytes ? record->compressedBytes : record->outputBytes;
    // The trailer starts at a multiple of four: 10 bytes of data are padded to (10 + 3) & ~3 = 12,
    // and CRC, output size and compressed size follow at 12, 16 and 20.
    uint32_t padded = (bytes + 3) & ~3u;
    uint32_t total = padded + FC_SAVED_TRAILER_BYTES;
    uint8_t* image = static_cast<uint8_t*>(MemAlloc(total, MEM_ZERO, __FILE__, __LINE__));
    MemCopy(image, record->data, bytes);
    IFcPutWord(image + padded, record->crc);
    IFcPutWord(image + padded + 4, record->outputBytes);
    IFcPutWord(image + padded + 8, record->compressedBytes);
    FmStream* opened = nullptr;
    // The image goes into a side stream of the file id, apart from stream 0, which IsCurrent
    // tests. A parked download therefore never passes for a stored file, and IFcArcPresent can
    // find it again in a later run.
    bool written = ArchiveWriteFile(state.archive, record->fileId.m_value, FC_SAVED_STREAM, image, total,
                                    ARCHIVE_WRITE_UNCOMPRESSED, &opened);
    ArchiveCloseFile(state.archive, &opened);
    MemFree(image);
    MemFree(record->data);
    // The memory is released even when the write failed. The record then has neither data nor a
    // parked copy and counts as not received.
    record->data = nullptr;
    record->savedDataOnDisk = written;
    if (!written)
        LogMsg(2, "FcArc: file %#x could not be parked on disk; it is fetched again", unsigned(record->fileId.m_value));
}

// Leaves a name alone while a record has it open. Callers learn nothing of that, so loops that
// rely on the deletion need a bound of their own.
void IFcArcDeleteName(uint32_t id) {
    FcArcState& state = IFcArcState();
    if (IsOpenName(id))
        return;
    ArchiveDeleteFile(state.archive, id);
}

// Renames `id` to its saved name. The new name is linked before the old one is deleted, so the
// content has a name throughout; if linking fails, the old name stays. Answers false when nothing
// was renamed, also when a record has either name open.
bool IFcArcDemote(uint32_t id) {
    FcArcState& state = IFcArcState();
    if (IsOpenName(id) || IsOpenName(id | FC_SAVED_BIT))
        return false;
    return ArchiveLinkFile(state.archive, id | FC_SAVED_BIT, id) && ArchiveDeleteFile(state.archive, id);
}

void IFcArcStart(HArchive archive, EventContext* clientContext, PropContext* clientProps) {
    FcArcState& state = IFcArcState();
    {
        CScopedLock lock(&state.lock);
        ASSERT(!state.archive);
        // The client holds its own reference, closed in IFcArcShutdown, so the caller may close
        // its handle.
        state.handle = HandleDuplicate(archive);
        state.archive = static_cast<FmArchive*>(FileGetObject(state.handle));
        state.clientContext = clientContext;
        state.clientProps = clientProps;
        state.threshold = 0;
        state.defer = false;
    }
    s_finished = false;
    if (clientContext)
        EventRegisterHandler(EVENT_QUIT, OnQuit, 0);
    // The timer starts out stopped; WakeTimer sets it going once there is work.
    ExeTimerCreate(&s_timer, ArchiveTimer, EXE_TIMER_STOP, 0, clientProps);
}

void IFcArcShutdown() {
    FcArcState& state = IFcArcState();
    {
        CScopedLock lock(&state.lock);
        if (!state.archive)
            return;
        ASSERT_MSG(!state.clientContext, "!s_clientContext");
    }
    // The timer is deleted without holding the lock, since its callback takes the lock and waiting
    // for it would deadlock.
    ExeTimerDelete(s_timer, EXE_TIMER_DELETE_WAIT);
    s_timer = nullptr;
    // A forced step of the background list may move nothing: without a client context every
    // record that needs one is parked on disk.
    DrainList(FC_LIST_BACKGROUND);
    // The foreground list comes second because background steps can move records into it.
    DrainList(FC_LIST_FOREGROUND);
    CScopedLock lock(&state.lock);
    // What is left awaits data that will not come now; a download parked on disk stays there.
    while (FcArcRec* record = state.s_pending.Head())
        IFcArcDestroy(record);
    state.archive = nullptr;
    HandleClose(state.handle);
    state.handle = nullptr;
}

// Answers true only when the file is stored as the current version. Otherwise a record is pending
// on return, provided the client is started, and `*received` tells whether its data is already
// here and need not be requested.
bool IFcArcPresent(uint32_t priority, uint32_t fileId, uint32_t baseId, uint32_t* deltaBaseId, bool* received) {
    ASSERT(priority < FILECLI_NUM_PRIORITY);
    ASSERT_MSG(int32_t(fileId) > 0, "(int) fileId > 0");
    ASSERT_MSG(int32_t(baseId) > 0, "(int) baseId > 0");
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    *deltaBaseId = 0;
    *received = false;
    if (!state.archive)
        return false;
    // A pending record is looked for before the archive is asked, so a second request for the same
    // file raises the first record and makes no duplicate.
    if (FcArcRec* record = state.s_pending.Find(fileId)) {
        if (priority > record->priority) {
            Raise(record, priority);
            // What this file needs first is needed as urgently.
            TArray<FcFilePair> deps;
            IFcDepsExpand(&baseId, 1, true, false, &deps);
            for (const FcFilePair& dep : deps) {
                if (FcArcRec* other = state.s_pending.Find(dep.fileId))
                    Raise(other, priority);
            }
            WakeTimer();
        }
        *deltaBaseId = record->deltaBaseId;
        *received = record->data || record->savedDataOnDisk;
        return false;
    }
    if (IsCurrent(fileId, baseId))
        return true;
    FcArcRec* record = MemNewObject<FcArcRec>(__FILE__, __LINE__);
    record->fileId.m_value = fileId;
    record->priority = priority;
    record->baseId = baseId;
    record->deltaBaseId = FindDeltaBase(fileId, baseId);
    state.s_pending.Add(record, HashDword(fileId));
    IFcArcLink(record, FC_LIST_BACKGROUND);
    // A download parked earlier, possibly in a previous run, is taken up instead of being fetched
    // again.
    if (ArchiveFileExists(state.archive, fileId, FC_SAVED_STREAM)) {
        record->savedDataOnDisk = true;
        *received = true;
        if (priority >= state.threshold)
            WakeTimer();
    }
    *deltaBaseId = record->deltaBaseId;
    return false;
}

// Unlike IFcArcPresent this changes nothing: it makes no record and clears out no old versions. A
// file with a pending record does not count as held.
bool IFcArcHolds(uint32_t fileId, uint32_t baseId) {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    return state.archive && !state.s_pending.Find(fileId) && IsCurrent(fileId, baseId);
}

// Takes ownership of `data`: it is freed here when no record can take it, and otherwise belongs to
// the record.
void IFcArcFileArrived(uint32_t fileId, uint32_t deltaBaseId, uint32_t crc, uint32_t outputBytes,
                       uint32_t compressedBytes, void* data) {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    FcArcRec* record = state.archive ? state.s_pending.Find(fileId) : nullptr;
    if (!record || record->data || record->savedDataOnDisk || record->savedStream || record->incrementalBloat) {
        // The task side answers only for files it awaits, so this is a file that arrived twice.
        if (state.archive)
            LogMsg(2, "FcArc: file %#x arrived with no record waiting for it; dropped", unsigned(fileId));
        MemFree(data);
        return;
    }
    // The delta base the file came against decides, not the one that was offered; a stream opened
    // for the old one must be closed first.
    if (deltaBaseId != record->deltaBaseId) {
        ArchiveCloseFile(state.archive, &record->deltaStream);
        record->deltaBaseId = deltaBaseId;
    }
    // While this stream is open, IsOpenName keeps the older copy from being deleted or demoted.
    if (record->deltaBaseId && !record->deltaStream)
        ArchiveOpenFile(state.archive, record->deltaBaseId | FC_SAVED_BIT, 0, FILE_OPEN_READ, &record->deltaStream);
    record->crc = crc;
    record->outputBytes = outputBytes;
    record->compressedBytes = compressedBytes;
    record->data = static_cast<uint8_t*>(data);
    // Not classified yet. IFcArcPass holds back only records whose kind is known, so deferral
    // cannot stop a file before that.
    record->kind = -1;
    IFcArcLink(record, FC_LIST_BACKGROUND);
    // Below the threshold the data waits on disk and not in memory. The timer is not woken, as a
    // pass would stop at this record anyway.
    if (record->priority < state.threshold) {
        IFcArcSaveToDisk(record);
        return;
    }
    WakeTimer();
}

// Does at most one real step on the first record of `list`; records that merely move on are passed
// over within the same call. What the step leads to is collected under the lock and reported after
// it is released.
uint32_t IFcArcPass(uint32_t list, bool forced) {
    if (s_passBusy.exchange(1))
        return FC_PASS_SKIPPED;
    FcArcState& state = IFcArcState();
    uint32_t result = FC_PASS_IDLE;
    bool refetch = false;
    bool stored = false;
    uint32_t fileId = 0;
    uint32_t baseId = 0;
    TArray<uint8_t> manifest;
    {
        CScopedLock lock(&state.lock);
        FcArcRec* record = state.archive ? FirstRecord(list) : nullptr;
        while (record) {
            // The list is in priority order, so once the first record is below the threshold the
            // rest are too.
            if (!forced && record->priority < state.threshold)
                break;
            if (!forced && state.defer && record->kind >= 0 && (record->kind & FC_KIND_INCREMENTAL))
                break;
            // Copied before the step, since the record may no longer exist after it.
            fileId = record->fileId.m_value;
            baseId = record->baseId;
            uint32_t step = IFcArcStep(record, list, forced, &refetch, &stored, &manifest);
            if (step == FC_STEP_MOVED) {
                record = FirstRecord(list);
                continue;
            }
            result = step == FC_STEP_TRY_LATER ? FC_PASS_TRY_LATER : FC_PASS_WORKED;
            break;
        }
    }
    // The gate opens before the calls below, so a pass started during them is not skipped.
    s_passBusy = 0;
    if (refetch)
        IFcFetchAgain(fileId, baseId);
    if (manifest.Count())
        IFcManifestStored(fileId, manifest.Ptr(), manifest.Count());
    if (stored) {
        s_finished = true;
        IFcFilesStored();
    }
    return result;
}

bool IFcArcTakeFinished() {
    // Reading and clearing in one operation keeps a file stored at that very moment from being
    // missed.
    return s_finished.exchange(false);
}

// Drops every pending record to low priority but destroys none, so data already received is kept.
void IFcArcCancel() {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    for (FcArcRec* record = state.s_pending.Head(); record; record = state.s_pending.Next(record)) {
        record->priority = FC_PRIORITY_LOW;
        for (uint32_t list = 0; list < 2 && record->workLink.IsLinked(); ++list) {
            for (FcArcRec* node = state.lists[list].Head(); node; node = state.lists[list].Next(node)) {
                if (node == record) {
                    IFcArcLink(record, list);
                    // The record now stands elsewhere in the list, so the walk must end here.
                    break;
                }
            }
        }
    }
}

void IFcArcSetMode(uint32_t threshold, bool defer) {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    state.threshold = threshold;
    state.defer = defer;
    // Downloads parked while the deferral held are taken up again.
    for (FcArcRec* record = state.s_pending.Head(); record; record = state.s_pending.Next(record)) {
        if (!record->workLink.IsLinked() && record->savedDataOnDisk)
            IFcArcLink(record, FC_LIST_BACKGROUND);
    }
    // The timer may have stopped at a record the old threshold or deferral held back.
    WakeTimer();
}

void IFcArcPurge() {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    if (!state.archive)
        return;
    // Automatic commits are off during the loop, so that the many name changes are not committed
    // one by one.
    ArchiveSetAutoCommit(state.archive, false);
    TArray<ArchiveFileRec> files;
    ArchiveListFiles(state.archive, &files);
    for (const ArchiveFileRec& file : files) {
        uint32_t b = file.lowestFileId;
        uint32_t f = file.highestFileId;
        // Skips side streams, chains whose lowest name is already a saved one, and the ids of
        // fixed meaning.
        if (file.stream || (b & FC_SAVED_BIT) || b <= FC_LAST_FIXED_ID)
            continue;
        uint32_t current = IFcDepsGetFileId(b);
        // Content whose lowest id the manifest does not know as a base id is left alone, and so is
        // the version it names as current.
        if (!current || current == f)
            continue;
        // With {9000, 9200} stored and 9500 now current for base 9000, both names become saved
        // names. The old content stays, and FindDeltaBase can later offer 9200 as the delta base.
        IFcArcDemote(b);
        if (f != b && !(f & FC_SAVED_BIT))
            IFcArcDemote(f);
    }
    ArchiveSetAutoCommit(state.archive, true);
}

bool IFcArcRead(uint32_t fileId, TArray<uint8_t>* out) {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    out->SetCount(0);
    if (!state.archive)
        return false;
    FmStream* opened = nullptr;
    if (!ArchiveOpenFile(state.archive, fileId, 0, FILE_OPEN_READ, &opened))
        return false;
    uint32_t bytes = 0;
    const void* data = ArchiveLockFileData(state.archive, opened, &bytes);
    out->Set(static_cast<const uint8_t*>(data), bytes);
    ArchiveReleaseData(data);
    // Asked after the data was read and before the stream is closed. On failure `out` may hold
    // bytes all the same, so callers must go by the answer.
    bool failed = ArchiveHasFileFailed(state.archive, opened);
    ArchiveCloseFile(state.archive, &opened);
    return !failed;
}

void IFcArcDeleteAndCommit(uint32_t fileId, uint32_t baseId) {
    FcArcState& state = IFcArcState();
    CScopedLock lock(&state.lock);
    if (!state.archive)
        return;
    IFcArcDeleteName(fileId);
    IFcArcDeleteName(baseId);
    ArchiveSetAutoCommit(state.archive, true);
}
