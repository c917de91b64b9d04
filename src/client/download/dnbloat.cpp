/*
 * Sorts downloaded data by its leading bytes and runs the matching expander, either in one go or
 * in steps. The file client enters through CLIENT_EXPANDER: it classifies a file, calls
 * ExpandForClient until that returns true, or drops a half-done job through DiscardForClient.
 * Between steps the job lives on the heap behind the client's `incremental` pointer, and
 * DownloadBloatFile creates, resumes and deletes it.
 */
#include "client/download/dnbloat.h"

#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/riff.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/imgatex.h"
#include "engine/map/map.h"
#include "engine/map/mapterraintex.h"
#include "engine/model/mdldecomp.h"
#include "engine/net/filecli/fc.h"

namespace {

const uint32_t BLOAT_OUTPUT_GROWTH = 4096;

// The file types of container types 0 to 8; 0 stands for no container.
const uint32_t CONTAINER_FILE_TYPES[RIFF_TYPES] = {
    DOWNLOAD_FILE_NONE,  DOWNLOAD_FILE_SERVER_MAP, DOWNLOAD_FILE_MODEL,   DOWNLOAD_FILE_MAP,
    DOWNLOAD_FILE_INVALID, DOWNLOAD_FILE_MODEL_UI, DOWNLOAD_FILE_INVALID, DOWNLOAD_FILE_INVALID,
    DOWNLOAD_FILE_SOUND_SCRIPT,
};

// A job of the stepwise expanders between calls; the file client holds it for us.
struct BloatJob {
    uint32_t fileId;
    uint32_t fileType;
    // At most one of `texture` and `model` is set, since `fileType` picks a single expander; a
    // non-null one means that steps remain.
    void* texture;
    MdlDecompState* model;
};

bool IsInProgress(const BloatJob* job) {
    return job->texture || job->model;
}

// Copied rather than read through a cast pointer, as the data may not be aligned for a 32-bit
// read.
uint32_t Load32(const void* data) {
    uint32_t value;
    memcpy(&value, data, sizeof(value));
    return value;
}

// Runs the expander of `fileType`; false when it failed.
bool Expand(BloatJob* job, uint32_t bytes, const void* data, TArray<uint8_t>* output, bool stepwise) {
    switch (job->fileType) {
    case DOWNLOAD_FILE_TEXTURE:
        return GrImageBloatAtex(bytes, data, stepwise ? &job->texture : nullptr, output) != 0;
    // Maps and models are not given `output`, so for them it stays empty and no replacement data
    // is passed on.
    case DOWNLOAD_FILE_MAP: return MapBloat(job->fileId, bytes, data, nullptr, nullptr, 0);
    case DOWNLOAD_FILE_MODEL:
    case DOWNLOAD_FILE_MODEL_UI:
        return MdlDecompFile(job->fileId, bytes, data, stepwise ? &job->model : nullptr) != 0;
    case DOWNLOAD_FILE_TERRAIN_TEXTURE:
        // The builder's own failure is logged by it; the file still counts as expanded.
        MapMakeTerrainTexture(bytes, data, output);
        return true;
    default: return true;
    }
}

// Finishes a stepwise job whose file is no longer wanted: each expander frees its state once it
// has done its last step, so the steps left are run and their result dropped.
void FinishJob(BloatJob* job) {
    TArray<uint8_t> dropped;
    // The expanders are called directly, without the file's data: DownloadBloatFile would class
    // null data as DOWNLOAD_FILE_NONE and return before touching the job.
    while (job->texture)
        ImgAtexBloat(0, nullptr, &dropped, &job->texture);
    while (job->model)
        MdlDecompFile(job->fileId, 0, nullptr, &job->model);
}

uint32_t ClassifyForClient(uint32_t bytes, const void* data) {
    uint32_t kind = DownloadFileNeedsClientThread(bytes, data);
    uint32_t fileType = DownloadGetFileType(bytes, data);
    // These are the types whose expanders accept a state pointer in Expand; the others finish in
    // one call.
    if (fileType == DOWNLOAD_FILE_TEXTURE || fileType == DOWNLOAD_FILE_MODEL || fileType == DOWNLOAD_FILE_MODEL_UI)
        kind |= FC_KIND_INCREMENTAL;
    return kind;
}

bool ExpandForClient(uint32_t fileId, uint32_t bytes, const void* data, uint32_t* error, void** newData,
                     uint32_t* newBytes, void** incremental) {
    TArray<uint8_t> output(BLOAT_OUTPUT_GROWTH);
    DownloadBloatFile(fileId, bytes, data, error, &output, incremental);
    // False asks for another call with the same `incremental`; the error is not meaningful until
    // the job is done.
    if (*incremental)
        return false;
    // On failure, or when no new file was made, `newData` and `newBytes` keep what the caller put
    // there. The data is copied because `output` dies on return, and the copy passes to the
    // caller.
    if (!*error && output.Count()) {
        *newBytes = output.Count();
        *newData = MemAllocCopy(output.Ptr(), output.Count(), 0, __FILE__, __LINE__);
    }
    return true;
}

// `incremental` must be a job left by ExpandForClient, not null; it is gone afterwards.
void DiscardForClient(void* incremental) {
    BloatJob* job = static_cast<BloatJob*>(incremental);
    FinishJob(job);
    MemDeleteObject(job);
}

const FcExpander CLIENT_EXPANDER = {ClassifyForClient, ExpandForClient, DiscardForClient};

}  // namespace

uint32_t DownloadGetFileType(uint32_t bytes, const void* data) {
    // The type code takes four bytes, so shorter data cannot be told apart and is stored as it
    // came.
    if (bytes < 4 || !data)
        return DOWNLOAD_FILE_NONE;
    // The container type is tried before the leading code. Type 5 gives DOWNLOAD_FILE_MODEL_UI,
    // while a number past the table gives DOWNLOAD_FILE_INVALID.
    uint32_t container = RiffGetType(bytes, data);
    if (container)
        return container < RIFF_TYPES ? CONTAINER_FILE_TYPES[container] : DOWNLOAD_FILE_INVALID;
    uint32_t code = Load32(data);
    if (code == ATEX_FILE_ATEX)
        return DOWNLOAD_FILE_TEXTURE;
    if (code == ATEX_FILE_ATTX)
        return DOWNLOAD_FILE_TERRAIN_TEXTURE;
    return DOWNLOAD_FILE_NONE;
}

uint32_t DownloadFileNeedsClientThread(uint32_t bytes, const void* data) {
    return DownloadGetFileType(bytes, data) == DOWNLOAD_FILE_MAP ? 3 : 0;
}

void DownloadBloatFile(uint32_t fileId, uint32_t bytes, const void* data, uint32_t* failed, TArray<uint8_t>* output,
                       void** state) {
    // Worked out afresh on every call, so resuming a job needs the file's data passed again.
    uint32_t fileType = DownloadGetFileType(bytes, data);
    *failed = 0;
    if (fileType == DOWNLOAD_FILE_NONE || fileType == DOWNLOAD_FILE_SOUND_SCRIPT)
        return;
    if (fileType == DOWNLOAD_FILE_SERVER_MAP || fileType == DOWNLOAD_FILE_INVALID) {
        // The server sent what no client can use: fetched again, it may come right.
        LogMsg(2, "Download: file %#x is of a type no client expands (container %u)", unsigned(fileId),
               unsigned(RiffGetType(bytes, data)));
        *failed = 1;
        return;
    }
    // The job starts on the stack and moves to the heap only if steps remain, so a file done in
    // one call allocates no job.
    BloatJob local = {fileId, fileType, nullptr, nullptr};
    BloatJob* job = state && *state ? static_cast<BloatJob*>(*state) : &local;
    bool ok = Expand(job, bytes, data, output, state != nullptr);
    if (state) {
        if (IsInProgress(job)) {
            if (job == &local) {
                job = MemNewObject<BloatJob>(__FILE__, __LINE__);
                *job = local;
                *state = job;
            }
            return;
        }
        // Reached once no steps remain: a resumed job is freed and `*state` cleared, which tells
        // the caller that the result now counts.
        if (job != &local)
            MemDeleteObject(job);
        *state = nullptr;
    }
    if (!ok) {
        *failed = 1;
        return;
    }
    // An expanded file is expected to begin with the received bytes. With 100 received, an output
    // of 80, or one whose first 100 differ, is logged but still accepted. The size is compared
    // first so that memcmp stays inside the output.
    if (output->Count() && (output->Count() < bytes || memcmp(output->Ptr(), data, bytes)))
        LogMsg(2, "Bloating mismatch %#x type %u", unsigned(fileId), unsigned(fileType));
}

void DownloadInstallExpander() {
    // Passes the address of a constant with static lifetime, so the client may keep the pointer.
    FcSetExpander(&CLIENT_EXPANDER);
}
