// The steps of fcint.h that turn a received file into a stored one: taking up a download parked on
// disk, verifying it (decompressed, against its older copy where it came as a delta, then the CRC
// over content and id), the clean-up a delta manifest allows, classification and expansion by the
// download front end, and storing it under its file id with its base id pointed at it.
#include "base/compress/compress.h"
#include "base/os/win32/ossign.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/net/filecli/fcint.h"

namespace {

const uint32_t LOAD_DONE = 0;
const uint32_t LOAD_TRY_LATER = 1;
const uint32_t LOAD_UNUSABLE = 2;

const uint32_t CHECK_PASSED = 0;
const uint32_t CHECK_TRY_LATER = 1;
const uint32_t CHECK_FAILED = 2;

// The smallest executable image worth a look: its header up to the offset of the PE header.
const uint32_t IMAGE_MIN_BYTES = 0x40;
const uint32_t IMAGE_PE_OFFSET_AT = 0x3C;

FcExpander s_expander;

// Takes up the download parked in the record's saved stream.
uint32_t LoadSaved(FcArcRec* record, bool forced) {
    FcArcState& state = IFcArcState();
    uint32_t fileId = record->fileId.m_value;
    if (!record->savedStream &&
        !ArchiveOpenFile(state.archive, fileId, FC_SAVED_STREAM, FILE_OPEN_READ, &record->savedStream))
        return LOAD_UNUSABLE;
    if (!forced && !ArchiveIsFileReady(state.archive, record->savedStream))
        return LOAD_TRY_LATER;
    uint32_t bytes = 0;
    const uint8_t* image =
        static_cast<const uint8_t*>(ArchiveLockFileData(state.archive, record->savedStream, &bytes));
    uint32_t result = LOAD_UNUSABLE;
    if (bytes > FC_SAVED_TRAILER_BYTES) {
        const uint8_t* trailer = image + bytes - FC_SAVED_TRAILER_BYTES;
        uint32_t crc = IFcGetWord(trailer);
        uint32_t outputBytes = IFcGetWord(trailer + 4);
        uint32_t compressedBytes = IFcGetWord(trailer + 8);
        uint32_t count = compressedBytes ? compressedBytes : outputBytes;
        if (count && count <= bytes - FC_SAVED_TRAILER_BYTES && outputBytes && outputBytes <= FC_MAX_FILE_BYTES) {
            record->data = static_cast<uint8_t*>(MemAllocCopy(image, count, 0, __FILE__, __LINE__));
            record->crc = crc;
            record->outputBytes = outputBytes;
            record->compressedBytes = compressedBytes;
            result = LOAD_DONE;
        }
    }
    ArchiveReleaseData(image);
    ArchiveCloseFile(state.archive, &record->savedStream);
    if (result == LOAD_UNUSABLE)
        LogMsg(2, "FcStore: the download of %#x parked on disk is unusable", unsigned(fileId));
    return result;
}

// Deletes what an old manifest listed and the new one, `newData`, no longer lists: its file, its
// base id and the saved copies of both.
void CleanReplacedManifest(const void* oldData, uint32_t oldBytes, const void* newData, uint32_t newBytes) {
    FcManifest before;
    FcManifest after;
    if (IFcManifestParse(oldData, oldBytes, &before) || IFcManifestParse(newData, newBytes, &after))
        return;
    for (const FcDepRecord& record : before.records) {
        if (IFcManifestFind(after, record.baseId))
            continue;
        for (uint32_t id : {record.fileId, record.baseId}) {
            IFcArcDeleteName(id);
            IFcArcDeleteName(id | FC_SAVED_BIT);
        }
    }
}

// Decompresses the record's data, against the saved copy of its delta base when it has one, and
// checks the CRC over the content followed by the file id.
uint32_t Verify(FcArcRec* record, bool forced) {
    FcArcState& state = IFcArcState();
    uint32_t fileId = record->fileId.m_value;
    const void* old = nullptr;
    uint32_t oldBytes = 0;
    if (record->deltaBaseId) {
        if (!record->deltaStream) {
            LogMsg(2, "FcStore: the older copy %#x that %#x came against is gone", unsigned(record->deltaBaseId),
                   unsigned(fileId));
            return CHECK_FAILED;
        }
        if (!forced && !ArchiveIsFileReady(state.archive, record->deltaStream))
            return CHECK_TRY_LATER;
        old = ArchiveLockFileData(state.archive, record->deltaStream, &oldBytes);
    }
    uint8_t* output = static_cast<uint8_t*>(MemAlloc(record->outputBytes, 0, __FILE__, __LINE__));
    bool passed;
    {
        CScopedUnlock unlock(&state.lock);
        passed = CmpDecompress(output, record->outputBytes, record->data, record->compressedBytes, old, oldBytes);
        if (passed) {
            uint8_t id[4];
            IFcPutWord(id, fileId);
            passed = CrcCompute(CrcCompute(0, output, record->outputBytes), id, sizeof(id)) == record->crc;
        }
    }
    if (passed && old && (record->baseId == FC_BASE_ID_MANIFEST || record->baseId == FC_BASE_ID_OLD_MANIFEST))
        CleanReplacedManifest(old, oldBytes, output, record->outputBytes);
    if (old)
        ArchiveReleaseData(old);
    if (!passed) {
        MemFree(output);
        LogMsg(2, "FcStore: file %#x failed its check; fetching it again", unsigned(fileId));
        return CHECK_FAILED;
    }
    MemFree(record->data);
    record->data = output;
    record->compressedBytes = 0;
    return CHECK_PASSED;
}

// A Windows executable or library: "MZ", then the offset of a "PE\0\0" header inside the data.
bool IsCodeImage(const uint8_t* data, uint32_t bytes) {
    if (bytes < IMAGE_MIN_BYTES || data[0] != 'M' || data[1] != 'Z')
        return false;
    uint32_t peOffset = IFcGetWord(data + IMAGE_PE_OFFSET_AT);
    return peOffset <= bytes - 4 && data[peOffset] == 'P' && data[peOffset + 1] == 'E' && !data[peOffset + 2] &&
           !data[peOffset + 3];
}

// Drops a record's data and the download it parked, and leaves its list: the file is fetched again.
uint32_t Refetch(FcArcRec* record, bool* refetch) {
    MemFree(record->data);
    record->data = nullptr;
    if (record->savedDataOnDisk) {
        record->savedDataOnDisk = false;
        IFcArcDeleteName(record->fileId.m_value);
    }
    record->workLink.Unlink();
    *refetch = true;
    return FC_STEP_LEFT;
}

uint32_t Store(FcArcRec* record, bool forced, bool* refetch, bool* stored, TArray<uint8_t>* manifest) {
    FcArcState& state = IFcArcState();
    uint32_t fileId = record->fileId.m_value;
    if (!record->incrementalBloat) {
        ArchiveCloseFile(state.archive, &record->deltaStream);
        record->deltaBaseId = 0;
        record->savedDataOnDisk = false;
        // A stale version under the same id, or the parked download, goes.
        uint32_t low, high;
        if (ArchiveGetLinkRange(state.archive, fileId, &low, &high))
            IFcArcDeleteName(fileId);
    }
    uint32_t error = 0;
    void* newData = nullptr;
    uint32_t newBytes = 0;
    bool done = true;
    bool isCode;
    {
        CScopedUnlock unlock(&state.lock);
        if (s_expander.expand)
            done = s_expander.expand(fileId, record->outputBytes, record->data, &error, &newData, &newBytes,
                                     &record->incrementalBloat);
        const uint8_t* result = newData ? static_cast<const uint8_t*>(newData) : record->data;
        uint32_t resultBytes = newData ? newBytes : record->outputBytes;
        // Code that arrives by download is stored only when it is signed as this program is.
        isCode = !error && done && IsCodeImage(result, resultBytes);
        if (isCode && !OsSignVerifyImage(result, resultBytes)) {
            LogMsg(2, "FcStore: downloaded code %#x is not signed as this program is; fetching it again",
                   unsigned(fileId));
            error = 1;
        }
    }
    if (error) {
        MemFree(newData);
        LogMsg(2, "FcStore: file %#x could not be expanded (%u); fetching it again", unsigned(fileId),
               unsigned(error));
        return Refetch(record, refetch);
    }
    if (!done) {
        if (!forced)
            return FC_STEP_STAYED;
        // An unfinished expansion is given up; the next start takes the file up from disk.
        if (s_expander.discard)
            s_expander.discard(record->incrementalBloat);
        record->incrementalBloat = nullptr;
        IFcArcSaveToDisk(record);
        record->workLink.Unlink();
        return FC_STEP_LEFT;
    }
    record->incrementalBloat = nullptr;
    const void* result = newData ? newData : record->data;
    uint32_t resultBytes = newData ? newBytes : record->outputBytes;
    FmStream* opened = nullptr;
    bool written = ArchiveWriteFile(state.archive, fileId, 0, result, resultBytes, 0, &opened);
    ArchiveCloseFile(state.archive, &opened);
    if (written) {
        uint32_t savedBase = record->baseId | FC_SAVED_BIT;
        uint32_t low, high;
        if (ArchiveGetLinkRange(state.archive, savedBase, &low, &high) && (high & ~FC_SAVED_BIT) > fileId) {
            IFcArcDeleteName(savedBase);
            if (high & FC_SAVED_BIT)
                IFcArcDeleteName(high);
        }
        if (record->baseId != fileId && !ArchiveLinkFile(state.archive, record->baseId, fileId))
            written = false;
    }
    if (!written) {
        // The archive takes no more changes (a full or failing disk): nothing more can be stored.
        LogMsg(2, "FcStore: file %#x could not be stored in the archive", unsigned(fileId));
    } else {
        *stored = true;
        if (record->baseId == FC_BASE_ID_MANIFEST)
            manifest->Set(static_cast<const uint8_t*>(result), resultBytes);
    }
    MemFree(newData);
    IFcArcDestroy(record);
    return FC_STEP_LEFT;
}

}  // namespace

void FcSetExpander(const FcExpander* expander) {
    s_expander = expander ? *expander : FcExpander{};
}

const FcExpander& IFcExpander() {
    return s_expander;
}

uint32_t IFcArcStep(FcArcRec* record, uint32_t list, bool forced, bool* refetch, bool* stored,
                    TArray<uint8_t>* manifest) {
    FcArcState& state = IFcArcState();
    if (!forced && state.defer && !record->incrementalBloat) {
        IFcArcSaveToDisk(record);
        record->workLink.Unlink();
        return FC_STEP_LEFT;
    }
    if (!record->data && record->savedDataOnDisk) {
        uint32_t loaded = LoadSaved(record, forced);
        if (loaded == LOAD_TRY_LATER)
            return FC_STEP_TRY_LATER;
        if (loaded == LOAD_UNUSABLE)
            return Refetch(record, refetch);
    }
    if (!record->data) {
        record->workLink.Unlink();
        return FC_STEP_LEFT;
    }
    if (record->compressedBytes) {
        uint32_t check = Verify(record, forced);
        if (check == CHECK_TRY_LATER)
            return FC_STEP_TRY_LATER;
        if (check == CHECK_FAILED)
            return Refetch(record, refetch);
    }
    if (record->kind < 0) {
        uint32_t kind = 0;
        if (s_expander.classify) {
            CScopedUnlock unlock(&state.lock);
            kind = s_expander.classify(record->outputBytes, record->data);
        }
        record->kind = int32_t(kind & (FC_KIND_CLIENT_CONTEXT | FC_KIND_INCREMENTAL));
    }
    if (record->kind & FC_KIND_CLIENT_CONTEXT) {
        if (!state.clientContext) {
            IFcArcSaveToDisk(record);
            record->workLink.Unlink();
            return FC_STEP_LEFT;
        }
        if (EventContextGetActive() != state.clientContext) {
            IFcArcLink(record, FC_LIST_FOREGROUND);
            return list == FC_LIST_FOREGROUND ? FC_STEP_TRY_LATER : FC_STEP_MOVED;
        }
    }
    return Store(record, forced, refetch, stored, manifest);
}
