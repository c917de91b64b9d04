// The file manager's internal layer: buffers, connections (the archives and disk files open under
// a path), the one lock, completions and the throttle, shared by filemgr.cpp (common parts),
// fmarchive.cpp (archives and their streams), fmdisk.cpp (disk files) and archcopy.cpp.
//
// Everything here is guarded by the lock; only buffer reference counts change by interlocked
// operations, since a buffer's last lock may end on any thread. Connections are destroyed only by
// the thread that drops their last reference, after it has waited for their I/O, so completions
// never see a connection go.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/os/win32/exe/exefile.h"
#include "base/rtl/exe/filemgr.h"
#include "base/rtl/hash.h"
#include "base/rtl/lock.h"

struct ArchiveMgr;

// --- Buffers: a header followed by the contents and zero bytes that terminate any UTF-16 text ---

const uint32_t FM_OP_READY = 0;
const uint32_t FM_OP_READING = 1;
const uint32_t FM_OP_WRITING = 2;

// What became of the contents.
const uint32_t FM_CONTENT_OK = 0;
const uint32_t FM_CONTENT_FAILED = 1;    // a read failed (CRC or I/O): the contents are empty
const uint32_t FM_CONTENT_REPORTED = 2;  // failed, and reported as corrupt to a caller

struct FmBuffer {
    uint32_t signature;
    std::atomic<int32_t> refCount;  // the last release frees the buffer
    uint32_t content;               // FM_CONTENT_
    uint32_t crc;                   // the contents must have it when the pending read completes; 0 = none
    uint32_t extraBytes;            // trailer bytes at the end of an archive stream as stored
    ExeFile* ioFile;                // of the pending operation
    uint32_t ioId;
    uint32_t lockCount;             // the first lock takes a reference, the last unlock drops it
    uint32_t totalBytes;
    uint32_t op;                    // FM_OP_
    size_t blockBytes;              // of the heap block that holds the buffer, at least what it needs

    uint8_t* Data();
};

// A new buffer of `bytes` bytes (contents undefined) with one reference for the caller. Large
// buffers may take the block of one released before.
FmBuffer* IFmBufferNew(uint32_t bytes);
void IFmBufferAddRef(FmBuffer* buffer);
void IFmBufferRelease(FmBuffer* buffer);
void IFmBufferLock(FmBuffer* buffer);
void IFmBufferUnlock(FmBuffer* buffer);
// The buffer whose contents start at `data`.
FmBuffer* IFmBufferOf(const void* data);
// Empties the contents and marks them failed.
void IFmBufferFail(FmBuffer* buffer);
// Waits, the lock left meanwhile, while the buffer's read is pending.
void IFmBufferWaitRead(FmBuffer* buffer);

// --- Connections ---

const uint32_t FM_KIND_ARCHIVE = 1;
const uint32_t FM_KIND_STANDALONE = 2;

struct FmConn {
    THashKeyStrI key;  // the full path, owned
    THashLink<FmConn> link;
    uint32_t kind;
    uint32_t refCount;
    bool releasing;      // a thread waits to destroy it
    ExeFile* file;
    uint32_t openError;  // non-zero when the file could only be had for reading
    uint64_t lastWrite;
    uint32_t ioCount;    // operations in flight
    uint32_t lastIoId;   // the one queued last
    bool failed;         // a read or write failed
};

// A stream of an archive open for someone: shared by everyone who opened it.
struct FmStream {
    THashKeyVal<uint32_t> key;  // the entry index, the stream's identity in the archive
    THashLink<FmStream> link;
    uint32_t refCount;
    bool set;  // the key is valid and the stream is in the archive's table
    FmArchive* archive;
    uint32_t fileId;
    uint8_t stream;
    FmBuffer* buffer;
};

struct FmArchive : FmConn {
    FmStream* activeFile;  // whose buffer the manager call in progress reads or writes
    ArchiveMgr* mgr;
    bool writable;
    bool modified;  // its file is cut to the used end when it closes
    THashTable<FmStream, THashKeyVal<uint32_t>> streams;
};

// One write or cut of a disk file waiting to be issued.
struct FmQueuedOp {
    uint64_t offset;
    uint32_t bytes;
    bool flushBeforeIssue;
    FmBuffer* buffer;  // null: cut the file to `offset`
};

struct FmStandalone : FmConn {
    FmBuffer* buffer;
    uint32_t flushCount;
    uint32_t writeCount;
    TArray<FmQueuedOp> queue;
    uint64_t diskSize;     // when the issued operations are done
    uint64_t logicalSize;  // of the contents
};

// --- The lock, the table of open paths and the throttle ---

// The one lock of the file manager, for a CScopedLock.
OsCritSect* IFmLock();

// The connection open under `path`, or null.
FmConn* IFmConnFind(const wchar_t* path);

// Opens the file of the new connection `conn` (its kind set) through the executive, enters it in
// the table and answers its size; false with `*error` set when the open fails. `flags` are FILE_OPEN_.
bool IFmConnOpen(FmConn* conn, const wchar_t* path, uint32_t flags, uint32_t* error, uint64_t* size);

// Closes the file of the connection, which has no I/O in flight, renames it to the first free
// name of "<path>.000" to "<path>.099" and opens a new empty file under the path. False when no
// name took it, the file then opened again as it was, or when no file could be opened.
bool IFmConnKeepAside(FmConn* conn);

// Drops one reference; the last waits for the connection's I/O, then destroys it.
void IFmConnRelease(FmConn* conn);

// Frees a connection that never opened, or after its kind has been torn down.
void IFmConnFree(FmConn* conn);

// Issue a buffer's read or write (its whole contents, or `bytes` bytes of them) at `offset`.
void IFmIssueRead(FmConn* conn, FmBuffer* buffer, uint64_t offset);
void IFmIssueWrite(FmConn* conn, FmBuffer* buffer, uint64_t offset, uint32_t bytes);
// Queue a flush (setting the size unless IO_FILE_DONT_TRUNCATE), respectively a marker.
void IFmIssueFlush(FmConn* conn, uint64_t newSize);
void IFmIssueSync(FmConn* conn);

// Waits, the lock left meanwhile, until the connection has no I/O in flight.
void IFmConnWaitIdle(FmConn* conn);

// Waits while the bytes in flight reach the threshold; the copy sets it for its length.
void IFmThrottle();
void IFmSetThrottle(uint64_t threshold);

// --- What the kinds do for the common parts ---

// A completion of an operation of the connection; `buffer` is null for flushes and markers.
void IFmArchiveOnComplete(FmArchive* archive, uint32_t code, uint32_t result);
void IFmStandaloneOnComplete(FmStandalone* file, uint32_t code);

// Tear down a connection whose last reference went and whose I/O is done; may issue and wait for
// final I/O. The common part then closes the file and frees it.
void IFmArchiveDestroy(FmArchive* archive);
void IFmStandaloneDestroy(FmStandalone* file);

// --- Streams, for the copy ---

// Reads the stored bytes of a stream of `archive` into a new buffer of its own, whatever others
// hold of the stream, and answers it locked once the read is done; null when the stream is
// absent, empty or fails its CRC.
FmBuffer* IFmArchiveReadStored(FmArchive* archive, uint32_t fileId, uint8_t stream);

// The stream object open under entry `entryIndex`, or null.
FmStream* IFmArchiveFindStream(FmArchive* archive, uint32_t entryIndex);
