/*
 * Turns paths, file ids and archives into handles and passes each operation on to the file
 * manager. A successful open wraps the manager's pointer in a CFileObject; later calls recover
 * that object with HandleGet, check it and take the archive or the disk branch by whether
 * m_archive is set. A null archive argument stands for s_defaultArchive, the one global state
 * here, so ArchiveSetDefault has to run before id names are opened or deleted. Each FileLockData
 * needs its FileUnlockData before the last close, because the destructor asserts that no lock is
 * left.
 */
#include "base/rtl/file.h"

#include <atomic>

#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/logmissing.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

namespace {

const char* const FILE_OBJECT_TAG = "p:\\code\\base\\rtl\\file.cpp";
const uint32_t FILE_LINE_ARCHIVE_FILE = 250;
const uint32_t FILE_LINE_DISK_FILE = 716;
const uint32_t FILE_LINE_ARCHIVE = 801;
const char* const FILE_NAME_TAG = "p:\\code\\base\\rtl\\file.h";
const uint32_t FILE_NAME_LINE = 378;
const size_t FILE_DISPLAY_NAME_CHARS = 11;

// Id names spread an id over two characters of 65280 values each, from 256 up.
const uint32_t FILE_ID_NAME_BASE = 256;
const uint32_t FILE_ID_NAME_RANGE = 65280;
const uint32_t FILE_ID_NAME_STREAM = 0x100;

// The object behind an HFile (an archive stream or a disk file) or an HArchive.
class CFileObject : public CHandleObject {
public:
    ~CFileObject() override;

    FmArchive* m_archive = nullptr;
    FmStandalone* m_standalone = nullptr;  // exactly one of the two is set
    uint32_t m_fileId = 0;                 // 0 for an archive handle and a disk file
    uint8_t m_stream = 0;
    // For an archive these always include FILE_OPEN_READ, since ArchiveOpen adds it; for a file
    // they are the caller's flags unchanged.
    uint32_t m_flags = 0;
    FmStream* m_opened = nullptr;  // the file manager's opened state of an archive stream
    uint32_t m_lockCount = 0;
    bool m_isArchive = false;
};

// The default archive; holds no reference.
std::atomic<CFileObject*> s_defaultArchive{nullptr};

// Runs when the last handle to the object closes. The default pointer holds no reference, so it
// must be cleared here or it would dangle; an archive since replaced as default leaves it alone.
CFileObject::~CFileObject() {
    ASSERT_MSG(!m_lockCount, "!m_lockCount");
    if (s_defaultArchive.load() == this) {
        ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
        s_defaultArchive.store(nullptr);
    }
    if (m_isArchive) {
        ArchiveRelease(m_archive);
    } else if (m_archive) {
        // The stream is closed while the archive reference is still held, because closing needs
        // the archive and the release after it may be the last.
        ArchiveCloseFile(m_archive, &m_opened);
        ArchiveRelease(m_archive);
    } else {
        ASSERT_MSG(m_standalone, "m_standalone");
        FileMgrRelease(m_standalone);
    }
}

void SetError(uint32_t* error, uint32_t code) {
    if (error)
        *error = code;
}

// Files and archives share one access key, so HandleGet accepts either and m_isArchive has to tell
// them apart. A null handle comes back as a null object and fails the same assertion.
CFileObject* GetFile(HFile file) {
    CFileObject* object = static_cast<CFileObject*>(HandleGet(file, FILE_HANDLE_KEY));
    ASSERT_MSG(object && !object->m_isArchive, "filePtr");
    ASSERT_MSG((object->m_archive != nullptr) != (object->m_standalone != nullptr),
               "(m_archive != NULL) != (m_standalone != NULL)");
    return object;
}

CFileObject* GetReadable(HFile file) {
    CFileObject* object = GetFile(file);
    ASSERT_MSG(object->m_flags & FILE_OPEN_READ, "m_flags & FILE_OPEN_READ");
    ASSERT_MSG(!object->m_archive || object->m_fileId, "m_fileId");
    return object;
}

// The archive of `archive`, or the default archive for null.
CFileObject* GetArchive(HArchive archive) {
    CFileObject* object =
        archive ? static_cast<CFileObject*>(HandleGet(archive, FILE_HANDLE_KEY)) : s_defaultArchive.load();
    ASSERT_MSG(object, "archivePtr");
    ASSERT_MSG(object->m_isArchive && object->m_archive, "m_archive");
    return object;
}

// `path` as a full path into `full`; false when it cannot be made one.
bool MakeFullPath(const wchar_t* path, wchar_t* full) {
    return PathFromString(full, path, MAX_PATH);
}

}  // namespace

void FileMakeIdName(uint32_t fileId, wchar_t* out) {
    FileMakeIdNameStream(fileId, 0, out);
}

void FileMakeIdNameStream(uint32_t fileId, uint8_t stream, wchar_t* out) {
    ASSERT_MSG(fileId, "fileId");
    // Ids reach up to 65280 * 65280 = 4261478400; a larger one would push the second character
    // past 65535.
    ASSERT_MSG((fileId - 1) / FILE_ID_NAME_RANGE < FILE_ID_NAME_RANGE, "fileId");
    ASSERT(out);
    // Id 65281 gives 65280 % 65280 + 256 = 256 here and 65280 / 65280 + 256 = 257 below. Starting
    // at 256 keeps both characters clear of 0 and of what ExtractArchiveFileId takes for an
    // ordinary name.
    out[0] = wchar_t((fileId - 1) % FILE_ID_NAME_RANGE + FILE_ID_NAME_BASE);
    out[1] = wchar_t((fileId - 1) / FILE_ID_NAME_RANGE + FILE_ID_NAME_BASE);
    // Stream 2 becomes 0x102, so the low byte is the stream number; stream 0 ends the name after
    // two characters. The fourth character is written in either case, so `out` needs room for
    // four.
    out[2] = stream ? wchar_t(FILE_ID_NAME_STREAM | stream) : 0;
    out[3] = 0;
}

uint32_t ExtractArchiveFileId(const wchar_t* name, uint8_t* stream) {
    ASSERT_MSG(name, "data");
    // The tests run from left to right so that none reads past the terminator: an empty name stops
    // at name[0], a one-character name at name[1], and name[3] is looked at only when name[2] is
    // not 0.
    if (name[0] < FILE_ID_NAME_BASE || name[1] < FILE_ID_NAME_BASE)
        return 0;
    if (name[2] && (name[2] < FILE_ID_NAME_BASE || name[3]))
        return 0;
    if (stream)
        *stream = uint8_t(name[2]);
    // Undoes the split in one step: 0xFF00FF is 256 + 256 * 65280 - 1, the two offsets less the 1
    // that ids start from. Characters 256 and 257 give 256 + 257 * 65280 - 16711935 = 65281. The
    // largest pair, 65535 twice, still fits 32 bits before the subtraction.
    return uint32_t(name[0]) + uint32_t(name[1]) * FILE_ID_NAME_RANGE - 0xFF00FF;
}

wchar_t* FileMakeDisplayName(const wchar_t* name) {
    ASSERT(name);
    uint32_t fileId = ExtractArchiveFileId(name, nullptr);
    if (!fileId)
        return StrDup(name);
    wchar_t* display = static_cast<wchar_t*>(
        MemAlloc(FILE_DISPLAY_NAME_CHARS * sizeof(wchar_t), 0, FILE_NAME_TAG, FILE_NAME_LINE));
    StrPrintf(display, FILE_DISPLAY_NAME_CHARS, L"%#08x", fileId);
    return display;
}

namespace {

// A stream of the default archive; the content a file's reader asks for, stream 0 read, is
// reported missing when the archive lacks it.
HFile OpenContentFile(uint32_t fileId, uint8_t stream, uint32_t flags, uint32_t* error,
                      const std::source_location& caller) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, flags, error);
    // Streams other than 0 and opens that include write access fail without a log entry; the
    // caller learns of it from the null handle and `error` alone.
    if (!file && !stream && (flags & (FILE_OPEN_READ | FILE_OPEN_WRITE)) == FILE_OPEN_READ)
        LogMissingId(LOG_MISSING_FILE, fileId, caller.function_name());
    return file;
}

}  // namespace

HFile FileOpen(const wchar_t* path, uint32_t flags, uint32_t* error, const std::source_location& caller) {
    ASSERT_MSG(path, "path");
    uint8_t stream = 0;
    if (uint32_t fileId = ExtractArchiveFileId(path, &stream))
        return OpenContentFile(fileId, stream, flags, error, caller);
    wchar_t full[MAX_PATH];
    if (!MakeFullPath(path, full)) {
        SetError(error, FILE_ERROR_BAD_PATH);
        return nullptr;
    }
    uint32_t code = FILE_ERROR_NONE;
    FmStandalone* standalone = FileMgrOpen(full, flags, &code);
    SetError(error, code);
    if (!standalone)
        return nullptr;
    // HandleCreate takes the first reference on the object, so closing the last handle destroys it
    // and with it releases `standalone`.
    CFileObject* object = MemNewObject<CFileObject>(FILE_OBJECT_TAG, FILE_LINE_DISK_FILE);
    object->m_standalone = standalone;
    object->m_flags = flags;
    return HandleCreate(object, "HFile", FILE_HANDLE_KEY, nullptr, nullptr);
}

HFile FileOpenId(uint32_t fileId, uint32_t flags, uint32_t* error, const std::source_location& caller) {
    return OpenContentFile(fileId, 0, flags, error, caller);
}

HFile FileOpenArchiveId(HArchive archive, uint32_t fileId, uint8_t stream, uint32_t flags, uint32_t* error) {
    CFileObject* source = GetArchive(archive);
    ASSERT_MSG(fileId, "fileId");
    // Leaves the access bits asked for but not held by the archive: FILE_OPEN_WRITE on an archive
    // opened only to read stays set and fails.
    ASSERT_MSG(!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~source->m_flags),
               "!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~source.m_flags)");
    FmStream* opened = nullptr;
    if (!ArchiveOpenFile(source->m_archive, fileId, stream, flags, &opened)) {
        SetError(error, FILE_ERROR_NOT_FOUND);
        return nullptr;
    }
    SetError(error, FILE_ERROR_NONE);
    // Keeps the archive alive for this stream even if the archive's own handle is closed first.
    ArchiveAddRef(source->m_archive);
    CFileObject* object = MemNewObject<CFileObject>(FILE_OBJECT_TAG, FILE_LINE_ARCHIVE_FILE);
    object->m_archive = source->m_archive;
    object->m_fileId = fileId;
    object->m_stream = stream;
    object->m_flags = flags;
    object->m_opened = opened;
    return HandleCreate(object, "HFile", FILE_HANDLE_KEY, nullptr, nullptr);
}

HArchive ArchiveOpen(const wchar_t* path, uint32_t flags, uint32_t* error, ArchiveProgressProc progress) {
    ASSERT_MSG(path, "path");
    ASSERT_MSG(!ExtractArchiveFileId(path, nullptr), "!ExtractArchiveFileId(path, 0)");
    wchar_t full[MAX_PATH];
    if (!MakeFullPath(path, full)) {
        SetError(error, FILE_ERROR_BAD_PATH);
        return nullptr;
    }
    // Read access is added even for a caller asking only to write, and the stored flags keep it,
    // so files can later be opened for reading through this archive.
    flags |= FILE_OPEN_READ;
    uint32_t code = FILE_ERROR_NONE;
    FmArchive* archive = ArchiveOpenPath(full, flags, progress, &code);
    SetError(error, code);
    if (!archive)
        return nullptr;
    CFileObject* object = MemNewObject<CFileObject>(FILE_OBJECT_TAG, FILE_LINE_ARCHIVE);
    object->m_archive = archive;
    object->m_flags = flags;
    object->m_isArchive = true;
    return HandleCreate(object, "HArchive", FILE_HANDLE_KEY, nullptr, nullptr);
}

// Stores a bare pointer, which the archive's destructor clears again. Null is refused up front
// because GetArchive would take it for the current default.
void ArchiveSetDefault(HArchive archive) {
    ASSERT_MSG(archive, "archivePtr");
    CFileObject* object = GetArchive(archive);
    ASSERT_MSG(PropIsDefault(), "PropIsDefault()");
    s_defaultArchive.store(object);
}

bool FileIsReady(HFile file) {
    CFileObject* object = GetReadable(file);
    if (!object->m_archive)
        return FileMgrIsReady(object->m_standalone);
    // A stream absent at open, opened for writing as well, has nothing to read.
    return ArchiveIsFileReady(object->m_archive, object->m_opened);
}

const void* FileLockData(HFile file, uint32_t* bytes) {
    CFileObject* object = GetReadable(file);
    ASSERT_MSG(bytes, "bytes");
    const void* data = object->m_archive
                           ? ArchiveLockFileData(object->m_archive, object->m_opened, bytes)
                           : FileMgrLockData(object->m_standalone, bytes);
    ++object->m_lockCount;
    return data;
}

const wchar_t* FileLockText(HFile file, uint32_t* bytes) {
    uint32_t dataBytes = 0;
    const void* data = FileLockData(file, &dataBytes);
    // The pointer from FileMgrMakeText replaces the locked one and is what FileUnlockData must be
    // given; the lock was already counted inside FileLockData.
    return static_cast<const wchar_t*>(FileMgrMakeText(data, dataBytes, bytes));
}

void FileUnlockData(HFile file, const void* data) {
    CFileObject* object = GetFile(file);
    ASSERT_MSG(data, "data");
    ASSERT_MSG(object->m_lockCount, "m_lockCount");
    ArchiveReleaseData(data);
    --object->m_lockCount;
}

bool FileWrite(HFile file, const void* data, uint32_t bytes) {
    CFileObject* object = GetFile(file);
    ASSERT_MSG(object->m_flags & FILE_OPEN_WRITE, "m_flags & FILE_OPEN_WRITE");
    ASSERT_MSG(data || !bytes, "buffer");
    // `m_opened` goes in by address so that the write can change the stream state this handle
    // reads from afterwards. FILE_OPEN_ORDERED is looked at here only for a disk file.
    if (object->m_archive)
        return ArchiveWriteFile(object->m_archive, object->m_fileId, object->m_stream, data, bytes, 0,
                                &object->m_opened);
    return FileMgrWrite(object->m_standalone, data, bytes, (object->m_flags & FILE_OPEN_ORDERED) != 0);
}

bool FileHasFailed(HFile file) {
    CFileObject* object = GetFile(file);
    if (!object->m_archive)
        return FileMgrHasFailed(object->m_standalone);
    return ArchiveHasFailed(object->m_archive) || ArchiveHasFileFailed(object->m_archive, object->m_opened);
}

uint64_t FileGetTime(HFile file) {
    CFileObject* object = GetFile(file);
    return object->m_archive ? ArchiveGetTime(object->m_archive) : FileMgrGetTime(object->m_standalone);
}

// A stream's handle gives the same FmArchive as its archive's handle. No reference is added, so
// the caller must keep a handle open while using the pointer.
void* FileGetObject(HHandle fileOrArchive) {
    CFileObject* object = static_cast<CFileObject*>(HandleGet(fileOrArchive, FILE_HANDLE_KEY));
    ASSERT_MSG(object, "filePtr");
    if (object->m_archive)
        return object->m_archive;
    return object->m_standalone;
}

bool FileExistsId(HArchive archive, uint32_t fileId, uint8_t stream) {
    return ArchiveFileExists(GetArchive(archive)->m_archive, fileId, stream);
}

bool FileExistsIdName(HArchive archive, const wchar_t* name) {
    uint8_t stream = 0;
    uint32_t fileId = ExtractArchiveFileId(name, &stream);
    return fileId && FileExistsId(archive, fileId, stream);
}

bool FileDeleteId(HArchive archive, uint32_t fileId) {
    ASSERT_MSG(fileId, "fileId");
    return ArchiveDeleteFile(GetArchive(archive)->m_archive, fileId);
}

bool FileDelete(const wchar_t* path, uint32_t* error) {
    ASSERT_MSG(path, "path");
    // The stream character is dropped: deletion goes by the id alone.
    if (uint32_t fileId = ExtractArchiveFileId(path, nullptr)) {
        bool deleted = FileDeleteId(nullptr, fileId);
        SetError(error, deleted ? FILE_ERROR_NONE : FILE_ERROR_NOT_FOUND);
        return deleted;
    }
    wchar_t full[MAX_PATH];
    if (!MakeFullPath(path, full)) {
        SetError(error, FILE_ERROR_BAD_PATH);
        return false;
    }
    uint32_t code = FILE_ERROR_NONE;
    bool deleted = FileMgrDelete(full, &code);
    SetError(error, code);
    return deleted;
}

bool FileGetLinkRange(HArchive archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    ASSERT_MSG(lowest, "lowestFileId");
    ASSERT_MSG(highest, "highestFileId");
    *lowest = 0;
    *highest = 0;
    return ArchiveGetLinkRange(GetArchive(archive)->m_archive, fileId, lowest, highest);
}

void FileSetAutoCommit(HArchive archive, bool on) {
    ArchiveSetAutoCommit(GetArchive(archive)->m_archive, on);
}
