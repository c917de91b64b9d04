// Implements the expansion of downloaded textures, ImgAtexBloat of imgatex.h.
#include "engine/gr/img/imgatex.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgscale.h"

namespace {

// Completes the level chain of a downloaded texture and writes it out as a new file, in one call
// or in small steps across many. Loading decodes the supplied levels into `image`; these are then
// unpacked into `work`, each lacking level is scaled from the one above it, and the new levels are
// packed back into `image`. The job object carries the progress between calls, and its null
// pointers and counters decide which step comes next.
const float BLOAT_SHARPNESS = 1.0f;

struct BloatState {
    ImgLevels image;
    uint32_t format;
    Coord2u dims;
    uint32_t levelsProvided;
    uint32_t levelCount;
    uint32_t nextBuild;
    uint32_t nextConvert;
    ImgLevels work;
};

void BloatFree(BloatState* job) {
    MemFree(job->image);
    MemFree(job->work);
    MemDeleteObject(job);
}

bool BloatLoad(BloatState* job, size_t bytes, const void* data) {
    if (!ImgAtexRead(data, bytes, &job->format, &job->dims, &job->levelsProvided))
        return false;
    job->levelCount = ImgCalcLevelCount(job->dims);
    // Keeps the later loops and the decoder within the levels that `image` has room for.
    if (job->levelsProvided > job->levelCount)
        job->levelsProvided = job->levelCount;
    job->image = ImgAlloc(job->format, job->dims, 0, nullptr);
    ImgAtexDecode(data, bytes, job->format, job->dims, job->levelsProvided, job->image, nullptr);
    // A texture that arrives with more than its top level is kept as it is below that; only the
    // levels it lacks are computed.
    job->nextBuild = job->levelsProvided;
    job->nextConvert = job->levelsProvided;
    return true;
}

// One step of the job; true when a step was done and work may remain, false once only the
// writing is left.
bool BloatStep(BloatState* job) {
    if (!job->work) {
        job->work = ImgAlloc(GR_FORMAT_ARGB8888, job->dims, 0, nullptr);
        ImgBlt(job->work, nullptr, GR_FORMAT_ARGB8888, nullptr, job->image, nullptr, job->format, nullptr, job->dims,
               job->levelsProvided, 0, nullptr);
        return true;
    }
    // Scaling reads the unpacked level above, so packing losses do not build up down the chain.
    // Level n - 1 exists because a readable file supplies at least one level.
    if (job->nextBuild < job->levelCount) {
        uint32_t n = job->nextBuild++;
        ImgScale(reinterpret_cast<uint32_t*>(job->work[n]), ImgCalcLevelDims(job->dims, n),
                 reinterpret_cast<const uint32_t*>(job->work[n - 1]), ImgCalcLevelDims(job->dims, n - 1),
                 BLOAT_SHARPNESS);
        return true;
    }
    if (job->nextConvert < job->levelCount) {
        uint32_t m = job->nextConvert++;
        // Passing the level lists from entry m on makes level m the first and only one converted.
        ImgBlt(job->image + m, nullptr, job->format, nullptr, job->work + m, nullptr, GR_FORMAT_ARGB8888, nullptr,
               ImgCalcLevelDims(job->dims, m), 1, 0, nullptr);
        return true;
    }
    return false;
}

}  // namespace

// With `state`, a result of 1 means either progress or success; the job is over once `*state` is
// null again. If 1 of 9 levels is supplied, that takes 19 calls: load, unpack, 8 scalings, 8
// conversions and the write. `data` is read only by the call that loads, and `out` is touched only
// by the last. Without `state` everything runs in one call.
int ImgAtexBloat(size_t bytes, const void* data, TArray<uint8_t>* out, void** state) {
    BloatState* job = state ? static_cast<BloatState*>(*state) : nullptr;
    if (!job) {
        job = MemNewObject<BloatState>(__FILE__, __LINE__);
        if (state)
            *state = job;
    }
    auto finish = [&](int result) {
        BloatFree(job);
        if (state)
            *state = nullptr;
        return result;
    };
    if (!job->image) {
        if (!BloatLoad(job, bytes, data)) {
            LogMsg(2, "ImgAtexBloat: downloaded texture of %u bytes cannot be read", uint32_t(bytes));
            return finish(0);
        }
        if (state)
            return 1;
    }
    while (BloatStep(job))
        if (state)
            return 1;
    out->SetCount(0);
    // The write is evaluated as the argument, so it is done before `finish` frees the levels it
    // reads.
    return finish(ImgAtexWriteAtex(job->image, nullptr, job->format, job->dims, job->levelCount, out) ? 1 : 0);
}
