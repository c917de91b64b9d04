// A model file's collision-data container (stream 11 of an archive model file) read without an
// instance: its class flags, records and planes.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/riff.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/model.h"

namespace {

// Opens the collision stream of a model file and copies flags, records and planes out of its RIFF
// container. ModelOpenCollisionData gives the file handle, expanding the downloaded stream first
// when an archive file has no collision stream yet; the two readers then take that handle.
// WithContainer and WithChunk pair every lock with its unlock around a callback, so the data
// pointers are valid just inside it. Sizes stored in the data are checked against the chunk before
// anything is copied.
const uint32_t RECORD_BYTES = 16;
// Indexed by the kind stored in the file, 0 to 4.
const uint32_t PLANE_TYPES[5] = {12, 13, 14, 4, 8};

// Copies the bytes, so `at` need not be aligned; the caller has to make sure that four bytes are
// there.
uint32_t Word(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Calls `read` with the data and size of chunk `id`, when the container has it.
template <typename Read>
void WithChunk(HRiff riff, uint32_t id, Read read) {
    uint32_t bytes = 0;
    const auto* data = static_cast<const uint8_t*>(RiffChunkLock(riff, id, &bytes));
    if (!data)
        return;
    read(data, bytes);
    RiffChunkUnlock(riff, id);
}

// Appends the {version, n, n 16-byte records} of a chunk whose version is `version`.
void ReadRecords(const uint8_t* data, uint32_t bytes, uint32_t version, TArray<ModelFileRecord>* out) {
    if (bytes < 8 || Word(data) != version)
        return;
    // Dividing the space left avoids the overflow that n * 16 could cause: a chunk of 40 bytes has
    // room for (40 - 8) / 16 = 2 records. A larger n drops the whole chunk and leaves `out` as it
    // was.
    uint32_t n = Word(data + 4);
    if (!n || n > (bytes - 8) / RECORD_BYTES)
        return;
    // The records go behind what the array already holds.
    uint32_t first = out->Count();
    out->SetCount(first + n);
    std::memcpy(&(*out)[first], data + 8, size_t(n) * RECORD_BYTES);
}

// Runs `read` on the model container held by `file`.
template <typename Read>
void WithContainer(HFile file, Read read) {
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    if (!data)
        return;
    if (RiffGetType(bytes, data) == MDL_RIFF_TYPE) {
        // Opened in place, the container reads the locked file data directly, so it is closed
        // before that data is unlocked.
        if (HRiff riff = RiffOpen(RIFF_OPEN_IN_PLACE, bytes, data)) {
            read(riff);
            HandleClose(riff);
        }
    }
    FileUnlockData(file, data);
}

}  // namespace

// Any output may be null and is then skipped. A null file leaves all outputs untouched; otherwise
// the flags become 0 unless a valid info chunk sets them, and the arrays are appended to, not
// cleared.
void ModelFileReadInfo(HFile file, uint32_t* skeletonFlags, uint32_t* geometryFlags, TArray<ModelFileRecord>* records,
                       TArray<ModelFileRecord>* cylinders) {
    if (!file)
        return;
    if (skeletonFlags)
        *skeletonFlags = 0;
    if (geometryFlags)
        *geometryFlags = 0;
    WithContainer(file, [&](HRiff riff) {
        if (skeletonFlags || geometryFlags) {
            WithChunk(riff, MDL_CHUNK_INFO, [&](const uint8_t* data, uint32_t bytes) {
                // Twelve bytes hold the version, the geometry flags at 4 and the skeleton flags at
                // 8.
                if (bytes < 12 || Word(data) != 1)
                    return;
                if (skeletonFlags)
                    *skeletonFlags = Word(data + 8);
                if (geometryFlags)
                    *geometryFlags = Word(data + 4);
            });
        }
        if (records)
            WithChunk(riff, MDL_CHUNK_RECORDS,
                      [&](const uint8_t* data, uint32_t bytes) { ReadRecords(data, bytes, 2, records); });
        if (cylinders)
            WithChunk(riff, MDL_CHUNK_CYLINDERS,
                      [&](const uint8_t* data, uint32_t bytes) { ReadRecords(data, bytes, 1, cylinders); });
    });
}

// Entry i of `types` and of `counts` describe the same group, and `planes` holds the groups'
// planes one after another, so a group is found by adding up the counts before it.
uint32_t ModelFileGetPlanes(HFile file, TArray<uint32_t>* types, TArray<uint32_t>* counts,
                            TArray<ModelFileRecord>* planes) {
    ASSERT_MSG(types, "flags");
    ASSERT_MSG(counts, "planeCounts");
    ASSERT_MSG(planes, "planes");
    if (!file)
        return 0;
    WithContainer(file, [&](HRiff riff) {
        WithChunk(riff, MDL_CHUNK_PLANES, [&](const uint8_t* data, uint32_t bytes) {
            if (bytes < 8 || Word(data) != 1)
                return;
            uint32_t n = Word(data + 4);
            // 64 bits wide, because k comes from the file and k * 16 can pass the 32-bit range.
            uint64_t at = 8;
            for (uint32_t r = 0; r < n && at + 8 <= bytes; ++r) {
                uint32_t kind = Word(data + at), k = Word(data + at + 4);
                // A group is {kind, k, k 16-byte planes}: with k = 2 at offset 8 it ends at 8 + 8
                // + 32 = 48.
                uint64_t end = at + 8 + uint64_t(k) * RECORD_BYTES;
                // A group running past the chunk ends the reading; those before it are kept.
                if (end > bytes)
                    break;
                // The file is downloaded: a kind expansion never writes is left out, logged.
                if (kind < 5) {
                    types->Add(PLANE_TYPES[kind]);
                    counts->Add(k);
                    uint32_t first = planes->Count();
                    planes->SetCount(first + k);
                    // An empty group adds no planes, so there may be no element at `first` to take
                    // the address of.
                    if (k)
                        std::memcpy(&(*planes)[first], data + at + 8, size_t(k) * RECORD_BYTES);
                } else {
                    LogMsg(2, "Model: collision planes of unknown kind %u left out", kind);
                }
                // Also reached for an unknown kind, so the groups after it are still read.
                at = end;
            }
        });
    });
    return 0;
}

HFile ModelOpenCollisionData(const wchar_t* fileName, uint32_t* error) {
    uint32_t openError = 0;
    HFile file = nullptr;
    // A nonzero id means the name stands for an archive file; other names are opened as plain
    // files.
    if (uint32_t id = ExtractArchiveFileId(fileName, nullptr)) {
        file = FileOpenArchiveId(nullptr, id, MDL_STREAM_COLLISION, FILE_OPEN_READ, &openError);
        if (!file) {
            if (HFile source = FileOpenArchiveId(nullptr, id, MDL_STREAM_DOWNLOADED, FILE_OPEN_READ, &openError)) {
                uint32_t bytes = 0;
                if (const void* data = FileLockData(source, &bytes)) {
                    // Expansion is what stores the collision stream, so the stream is opened a
                    // second time afterwards.
                    MdlDecompFile(id, bytes, data, nullptr);
                    FileUnlockData(source, data);
                }
                HandleClose(source);
                file = FileOpenArchiveId(nullptr, id, MDL_STREAM_COLLISION, FILE_OPEN_READ, &openError);
            }
        }
    } else {
        file = FileOpen(fileName, FILE_OPEN_READ, &openError);
    }
    // Reached by both branches: a failure is logged and null is returned. On success the caller
    // owns the handle.
    if (!file) {
        wchar_t* display = FileMakeDisplayName(fileName);
        LogMsgUnicode(2, L"Model: collision data for model file '%s' could not be opened (%u)", display, openError);
        MemFree(display);
    }
    if (error)
        *error = openError;
    return file;
}
