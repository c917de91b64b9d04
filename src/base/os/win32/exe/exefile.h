// Executive file I/O: plain Windows files opened by full path, whose reads, writes, flushes and
// completion markers run as work items on the executive's worker threads, in queue order per
// file, each reporting to the notify procedure given at open. The asynchronous file manager is
// their user. Any thread may open files and queue operations.
#pragma once

#include <cstdint>

struct ExeFile;

// Error codes of opens and operations; ExeErrorFromWin32 maps every Win32 file error to one.
const uint32_t EXE_ERROR_NONE = 0;
const uint32_t EXE_ERROR_NOT_FOUND = 2;   // no such file, or the path names no disk file
const uint32_t EXE_ERROR_BAD_PATH = 3;    // a bad path or an unreachable network; any other failure
const uint32_t EXE_ERROR_ACCESS = 4;      // access denied, or the file already exists
const uint32_t EXE_ERROR_SHARING = 5;     // another handle's sharing mode forbids the access
const uint32_t EXE_ERROR_SHORT_READ = 6;  // the file ended before the bytes asked for

// Flags of ExeFileOpen.
const uint32_t EXE_FILE_OPEN_WRITE = 1;      // the file must be writable; created when missing
const uint32_t EXE_FILE_OPEN_NO_CREATE = 4;  // with EXE_FILE_OPEN_WRITE: a missing file is not created
const uint32_t EXE_FILE_OPEN_READ_ONLY = 8;  // open for reading only (not with EXE_FILE_OPEN_WRITE)

// Flags of ExeFileRead and ExeFileWrite.
const uint32_t EXE_FILE_IO_NOTIFY = 1;  // call the notify procedure when the operation is done
const uint32_t EXE_FILE_IO_NOW = 2;     // run at once on the calling thread, without a notify call

// Operation codes, as the notify procedure receives them.
const uint32_t EXE_FILE_OP_FLUSH = 0;
const uint32_t EXE_FILE_OP_READ = 1;
const uint32_t EXE_FILE_OP_SYNC = 2;
const uint32_t EXE_FILE_OP_WRITE = 3;

// The size argument of ExeFileFlush and ExeFileClose that leaves the size alone.
const uint64_t IO_FILE_DONT_TRUNCATE = 0xFFFFFFFFFFFFFFFFull;

// One operation as its notify procedure sees it.
struct ExeFileIo {
    void* param;           // the parameter given when it was queued
    uint32_t id;           // its work-item id
    uint32_t result;       // EXE_ERROR_NONE, or what went wrong
    uint64_t offset;       // read, write: the file offset; flush: the new size or IO_FILE_DONT_TRUNCATE
    void* buffer;          // read, write
    uint32_t bytes;        // read, write: the bytes asked for
    uint32_t transferred;  // read, write: the bytes read or written
};

// Called on a worker thread after an operation of `file` with the operation code, the record and
// the open parameter. It runs with waits forbidden and must not block. Calls for one file come
// one at a time, in the order the operations were queued.
typedef void (*ExeFileNotifyProc)(ExeFile* file, uint32_t operation, ExeFileIo* io, void* openParam);

// Opens the file at `fullPath` (in the normal form of PathFromString) by EXE_FILE_OPEN_ flags and
// answers it, or null with the reason in `*error`. Without EXE_FILE_OPEN_WRITE a file that cannot
// be had for writing is opened for reading, sharing reads. `size` and `lastWrite` (file time)
// receive what they point at unless null. Starts the executive when needed.
ExeFile* ExeFileOpen(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error, uint32_t flags,
                     void* openParam, uint64_t* size, uint64_t* lastWrite);

// Gives up the caller's reference, first setting the size unless it is IO_FILE_DONT_TRUNCATE.
// Operations queued before still run; the file closes after the last of them.
void ExeFileClose(ExeFile* file, uint64_t newSize);

// Queue a read into, respectively a write from, `buffer` of `bytes` (not 0) at `offset` and answer
// the work-item id. A read that fails or comes short zero-fills the rest of the buffer. A failed
// read or write always reaches the notify procedure with its result, even without
// EXE_FILE_IO_NOTIFY. With EXE_FILE_IO_NOW the operation runs at once and the answer is its result.
// A write that finds the disk full ends the program after telling the player.
uint32_t ExeFileRead(ExeFile* file, void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags, void* param);
uint32_t ExeFileWrite(ExeFile* file, const void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                      void* param);

// Queues setting the size to `newSize` (unless IO_FILE_DONT_TRUNCATE) and flushing the file's
// buffers; answers the work-item id. The result lands in the record; a failure is always notified.
uint32_t ExeFileFlush(ExeFile* file, uint32_t notify, uint64_t newSize, void* param);

// Queues a marker that does nothing, so that its notify call comes after those of every
// operation queued before; answers its work-item id.
uint32_t ExeFileSync(ExeFile* file, uint32_t notify, void* param);

// True when no queued or running operation has the id `id` (done, or never queued); false when
// one is still pending after `milliseconds` (0 only tests). `file` is not used.
bool ExeFileWait(ExeFile* file, uint32_t id, uint32_t milliseconds);

// Deletes the file at `path`; answers whether it worked.
bool ExeFileDelete(const wchar_t* path);

// Renames the file at `path` to `newPath`, which must not exist yet; answers whether it worked.
bool ExeFileMove(const wchar_t* path, const wchar_t* newPath);

// Sets the attributes (FILE_ATTRIBUTE_ values) of the file at `path`; answers whether it worked.
bool ExeSetFileAttributes(const wchar_t* path, uint32_t attributes);

// The error code of the calling thread's last Win32 error. An error outside the table is logged
// and answers EXE_ERROR_BAD_PATH.
uint32_t ExeErrorFromWin32();
