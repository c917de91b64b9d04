/*
 * Implements the executive's file slots over Win32 handles. Opening wraps a disk handle in an
 * ExeFile; reads and writes then run at once in the caller's thread or go to the worker queue, as
 * flushes and syncs do. A worker passes a queued operation to W9xFileRun, which does the transfer
 * under the file's lock, and to W9xFileNotify for the report. The reference count keeps the object
 * alive until the close and the queued operations are done with it, while a second count tells the
 * close whether the handle is still needed.
 */
#include "base/os/win32/exe/w9x/w9xfile.h"

#include <windows.h>

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/exe/w9x/w9xworker.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

struct ExeFile {
    volatile LONG refCount;  // the caller's reference and one per queued operation
    volatile LONG untransferred;  // queued operations that have not yet used the handle
    OsCritSect lock;         // held while an operation runs, never through a notify call
    // INVALID_HANDLE_VALUE once CloseLocked has closed it, which tells Destroy to leave it alone.
    HANDLE handle;
    ExeFileNotifyProc notifyProc;
    void* openParam;
};

namespace {

const size_t W9X_PATH_CHARS = 260;
const uint32_t W9X_OPEN_CONFLICT = EXE_FILE_OPEN_WRITE | EXE_FILE_OPEN_READ_ONLY;

// Splits the offset into halves: 0x100000005 gives Offset 5 and OffsetHigh 1. Each transfer names
// its own place this way, so it does not depend on the file pointer that SetSize moves.
OVERLAPPED OffsetOf(uint64_t offset) {
    OVERLAPPED overlapped = {};
    overlapped.Offset = DWORD(offset);
    overlapped.OffsetHigh = DWORD(offset >> 32);
    return overlapped;
}

// FileSetTime splits the value the same way, so a time read at open can be written back unchanged.
uint64_t FromFileTime(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Answers the mapped error, or 0 once the size is set.
uint32_t SetSize(ExeFile* file, uint64_t size) {
    ASSERT_MSG(size != IO_FILE_DONT_TRUNCATE, "size != IO_FILE_DONT_TRUNCATE");
    LARGE_INTEGER position;
    // A size beyond the signed 64-bit range turns negative here; SetFilePointerEx refuses it and
    // that error is answered.
    position.QuadPart = LONGLONG(size);
    if (!SetFilePointerEx(file->handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file->handle))
        return ExeErrorFromWin32();
    return EXE_ERROR_NONE;
}

void RunRead(ExeFile* file, ExeFileIo* io) {
    OVERLAPPED overlapped = OffsetOf(io->offset);
    DWORD read = 0;
    BOOL done = ReadFile(file->handle, io->buffer, io->bytes, &read, &overlapped);
    // Reading at or past the end fails with ERROR_HANDLE_EOF: that is a short read, not an error.
    if (!done && GetLastError() != ERROR_HANDLE_EOF)
        io->result = ExeErrorFromWin32();
    else if (read < io->bytes)
        io->result = EXE_ERROR_SHORT_READ;
    // The part not read is zeroed, so the caller finds no stale bytes there. Reading 100 bytes at
    // offset 4050 of a 4096-byte file transfers 46, clears the other 54 and reports a short read.
    io->transferred = read;
    if (read < io->bytes)
        std::memset(static_cast<char*>(io->buffer) + read, 0, io->bytes - read);
}

void RunWrite(ExeFile* file, ExeFileIo* io) {
    OVERLAPPED overlapped = OffsetOf(io->offset);
    DWORD written = 0;
    BOOL done = WriteFile(file->handle, io->buffer, io->bytes, &written, &overlapped);
    io->transferred = written;
    if (done && written == io->bytes)
        return;
    // A full disk ends the process once the message box is dismissed; neither the caller nor the
    // notify procedure hears of it.
    if (!done && GetLastError() == ERROR_DISK_FULL) {
        MessageBoxW(nullptr, L"Disk full!", L"Error", MB_SYSTEMMODAL | MB_ICONERROR | MB_OK);
        ExitProcess(1);
    }
    // A write that succeeds but takes too few bytes leaves no Win32 error to map, so it gets a
    // fixed code.
    io->result = done ? EXE_ERROR_BAD_PATH : ExeErrorFromWin32();
}

void RunFlush(ExeFile* file, ExeFileIo* io) {
    // For a flush the offset field carries the new file size. If setting it fails, the buffers are
    // not flushed and that error is the result.
    if (io->offset != IO_FILE_DONT_TRUNCATE) {
        io->result = SetSize(file, io->offset);
        if (io->result)
            return;
    }
    if (!FlushFileBuffers(file->handle))
        io->result = ExeErrorFromWin32();
}

// Runs the operation with the file's lock held.
void Run(ExeFile* file, uint32_t code, ExeFileIo* io) {
    // The functions below set a result only when something is wrong, so success has to be in place
    // first.
    io->result = EXE_ERROR_NONE;
    switch (code) {
    case EXE_FILE_OP_READ: RunRead(file, io); break;
    case EXE_FILE_OP_WRITE: RunWrite(file, io); break;
    case EXE_FILE_OP_FLUSH: RunFlush(file, io); break;
    // Touches nothing in the file: its worth is its place in the queue, as its notification shows
    // that the operations queued earlier have had their turn.
    case EXE_FILE_OP_SYNC: break;
    default: ASSERT_NO_SWITCH_CASE(code);
    }
}

void Destroy(ExeFile* file) {
    ASSERT_MSG(!file->refCount, "!m_refCount");
    // Still open only if operations were waiting to use the handle when the owner closed the file.
    if (file->handle != INVALID_HANDLE_VALUE)
        CloseHandle(file->handle);
    OsCritSectDestroy(&file->lock);
    MemDeleteObject(file);
}

void CheckOpenArguments(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error) {
    ASSERT(fullPath);
    ASSERT(notifyProc);
    ASSERT(error);
    wchar_t temp[W9X_PATH_CHARS];
    // The path must already be in the form PathFromString gives it. The comparison is skipped when
    // that call fails, so `temp` is not read unfilled.
    bool normal = PathFromString(temp, fullPath, W9X_PATH_CHARS) && !StrCmpI(fullPath, temp);
    ASSERT_MSG(normal, "!StrCmpI(fullPath, temp)");
}

// The error of a failed open: a folder is no file to be had.
uint32_t OpenError(const wchar_t* fullPath) {
    // Fetched before the attributes are asked for, as that call may replace the thread's last
    // error.
    uint32_t error = ExeErrorFromWin32();
    DWORD attributes = OsGetFileAttributes(fullPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EXE_ERROR_NOT_FOUND;
    return error;
}

// Turns an open handle into a file, or closes it and answers null with `*error` set.
ExeFile* MakeFile(HANDLE handle, ExeFileNotifyProc notifyProc, uint32_t* error, void* openParam, uint64_t* size,
                  uint64_t* lastWrite) {
    // The handle belongs to this function from here on: every failure closes it. Pipes and
    // consoles can be opened by name too, and are turned away here.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *error = EXE_ERROR_NOT_FOUND;
        return nullptr;
    }
    if (size) {
        LARGE_INTEGER fileSize;
        if (!GetFileSizeEx(handle, &fileSize)) {
            *error = ExeErrorFromWin32();
            // Closed only after the error has been read, since CloseHandle could change it.
            CloseHandle(handle);
            return nullptr;
        }
        *size = uint64_t(fileSize.QuadPart);
    }
    if (lastWrite) {
        FILETIME time = {};
        GetFileTime(handle, nullptr, nullptr, &time);
        *lastWrite = FromFileTime(time);
    }
    ExeFile* file = MemNewObject<ExeFile>(__FILE__, __LINE__);
    // The caller's own reference, dropped by CloseLocked.
    file->refCount = 1;
    file->untransferred = 0;
    OsCritSectInit(&file->lock);
    file->handle = handle;
    file->notifyProc = notifyProc;
    file->openParam = openParam;
    return file;
}

ExeFile* FileOpen(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error, uint32_t flags,
                  void* openParam, uint64_t* size, uint64_t* lastWrite) {
    CheckOpenArguments(fullPath, notifyProc, error);
    ASSERT_MSG((flags & W9X_OPEN_CONFLICT) != W9X_OPEN_CONFLICT, "(flags & FLAGS) != FLAGS");
    ExeInitialize();

    HANDLE handle = INVALID_HANDLE_VALUE;
    // The first attempt asks for reading and writing with no sharing. A read-only open skips it
    // and starts from a sharing error. If the second attempt below succeeds, `*error` keeps the
    // first one's error beside a valid file, so a non-null answer does not imply EXE_ERROR_NONE.
    if (flags & EXE_FILE_OPEN_READ_ONLY) {
        *error = EXE_ERROR_SHARING;
    } else {
        // The write flag alone creates a missing file; together with the no-create flag, or
        // without the write flag, the file must exist.
        bool create = (flags & EXE_FILE_OPEN_WRITE) && !(flags & EXE_FILE_OPEN_NO_CREATE);
        handle = OsCreateFile(fullPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        *error = handle == INVALID_HANDLE_VALUE ? OpenError(fullPath) : EXE_ERROR_NONE;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // A caller that asked to write gets no read-only file in its place.
        if (flags & EXE_FILE_OPEN_WRITE)
            return nullptr;
        handle = OsCreateFile(fullPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            *error = OpenError(fullPath);
            return nullptr;
        }
    }
    return MakeFile(handle, notifyProc, error, openParam, size, lastWrite);
}

ExeFile* FileOpenEx(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error, uint32_t access,
                    uint32_t share, uint32_t creation, void* openParam, uint64_t* size, uint64_t* lastWrite) {
    CheckOpenArguments(fullPath, notifyProc, error);
    ExeInitialize();
    // Access, sharing and creation go to the system as given, with no second attempt, so here a
    // file always comes with EXE_ERROR_NONE.
    HANDLE handle = OsCreateFile(fullPath, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = OpenError(fullPath);
        return nullptr;
    }
    *error = EXE_ERROR_NONE;
    return MakeFile(handle, notifyProc, error, openParam, size, lastWrite);
}

// The owner's close, under the worker lock. Once every queued operation has used the handle, it
// is closed here and not with the last reference: a worker that has already delivered its
// notification holds that a moment longer, and the owner must be able to open the path again as
// soon as the close returns. Only the owner queues operations, so none can follow.
void CloseLocked(void* param) {
    ExeFile* file = static_cast<ExeFile*>(param);
    // Exchanging 0 for 0 changes nothing: it is an atomic read of the count.
    if (!InterlockedCompareExchange(&file->untransferred, 0, 0)) {
        CloseHandle(file->handle);
        file->handle = INVALID_HANDLE_VALUE;
    }
    // May free the file, so nothing may touch it after this.
    W9xFileRelease(file);
}

void FileClose(ExeFile* file, uint64_t newSize) {
    ASSERT(file);
    if (newSize != IO_FILE_DONT_TRUNCATE) {
        // Waits for an operation that is running, but not for those still queued; they run after
        // the size is set.
        CScopedLock lock(&file->lock);
        uint32_t error = SetSize(file, newSize);
        lock.Leave();
        if (error)
            LogMsg(2, "ExeFileClose: setting the size failed [%u]", unsigned(error));
    }
    // The file's lock must be free by now: W9xFileRun takes it while holding the worker lock, and
    // taking the two in the opposite order could deadlock.
    W9xWorkLocked(CloseLocked, file);
}

// Runs a read or write at once (EXE_FILE_IO_NOW) or queues it.
uint32_t FileTransfer(uint32_t code, ExeFile* file, const void* buffer, uint64_t offset, uint32_t bytes,
                      uint32_t flags, void* param) {
    ASSERT(file);
    ASSERT(buffer);
    ASSERT(bytes);
    W9xFileOp op = {};
    op.code = code;
    op.notify = flags & EXE_FILE_IO_NOTIFY;
    op.io.param = param;
    op.io.offset = offset;
    // Reads and writes share one record type; RunWrite only reads through this pointer.
    op.io.buffer = const_cast<void*>(buffer);
    op.io.bytes = bytes;
    // The record holds the buffer's address, not its bytes, so the buffer has to stay valid until
    // the operation has run.
    if (!(flags & EXE_FILE_IO_NOW))
        return W9xWorkQueue(file, op);
    // Here the result goes straight back to the caller: no reference is taken, and the notify flag
    // has no effect even on failure.
    CScopedLock lock(&file->lock);
    Run(file, code, &op.io);
    return op.io.result;
}

uint32_t FileRead(ExeFile* file, void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags, void* param) {
    return FileTransfer(EXE_FILE_OP_READ, file, buffer, offset, bytes, flags, param);
}

uint32_t FileWrite(ExeFile* file, const void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                   void* param) {
    return FileTransfer(EXE_FILE_OP_WRITE, file, buffer, offset, bytes, flags, param);
}

uint32_t FileFlush(ExeFile* file, uint32_t notify, uint64_t newSize, void* param) {
    ASSERT(file);
    W9xFileOp op = {};
    op.code = EXE_FILE_OP_FLUSH;
    op.notify = notify;
    op.io.param = param;
    op.io.offset = newSize;
    return W9xWorkQueue(file, op);
}

uint32_t FileSync(ExeFile* file, uint32_t notify, void* param) {
    ASSERT(file);
    W9xFileOp op = {};
    op.code = EXE_FILE_OP_SYNC;
    op.notify = notify;
    op.io.param = param;
    return W9xWorkQueue(file, op);
}

bool FileSetTime(ExeFile* file, uint64_t lastWrite) {
    ASSERT(file);
    FILETIME time;
    time.dwLowDateTime = DWORD(lastWrite);
    time.dwHighDateTime = DWORD(lastWrite >> 32);
    // Keeps the time change from overlapping an operation on the same handle.
    CScopedLock lock(&file->lock);
    BOOL done = SetFileTime(file->handle, nullptr, nullptr, &time);
    return done != FALSE;
}

}  // namespace

void W9xFileRun(ExeFile* file, W9xFileOp* op, CScopedLock* workerLock) {
    CScopedLock fileLock(&file->lock);
    workerLock->Leave();
    Run(file, op->code, &op->io);
    // Must follow the transfer: once the count is 0, CloseLocked may close the handle. The
    // operation's reference still keeps the object itself alive.
    InterlockedDecrement(&file->untransferred);
}

void W9xFileNotify(ExeFile* file, W9xFileOp* op) {
    // A failure is reported even when no call was asked for, and a short read counts as one.
    if (op->notify || op->io.result)
        file->notifyProc(file, op->code, &op->io, file->openParam);
}

// The two counts rise together but fall apart: `untransferred` once the handle has been used, the
// reference only when W9xFileRelease is called.
void W9xFileAddWork(ExeFile* file) {
    InterlockedIncrement(&file->refCount);
    InterlockedIncrement(&file->untransferred);
}

void W9xFileRelease(ExeFile* file) {
    if (InterlockedDecrement(&file->refCount) == 0)
        Destroy(file);
}

void W9xFileApiFill(ExeApi* api) {
    api->fileOpen = FileOpen;
    api->fileOpenEx = FileOpenEx;
    api->fileClose = FileClose;
    api->fileRead = FileRead;
    api->fileWrite = FileWrite;
    api->fileFlush = FileFlush;
    api->fileWait = W9xWorkWait;
    api->fileSync = FileSync;
    api->fileSetTime = FileSetTime;
}
