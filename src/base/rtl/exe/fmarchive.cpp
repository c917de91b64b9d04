// Archives in the file manager: opening them with their archive manager, the operations the
// manager is given, and the streams: opened and shared by entry index, read whole at open, checked,
// decoded once on the first lock, compressed when written.
#include <cstddef>
#include <cstring>

#include "base/compress/compress.h"
#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/rtl/exe/archiveint.h"
#include "base/rtl/exe/filemgrint.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

// A compressed stream is kept only when it saves at least this much: the trailer costs 8 bytes.
const uint32_t FM_MIN_SAVING = 8;

// The manager hands back the `owner` pointer that ArchiveOpenPath stored in its ArchiveIo. It was
// stored as an FmArchive*, so the cast here must name that same type and not the base FmConn.
FmArchive* OwnerOf(void* owner) {
    return static_cast<FmArchive*>(owner);
}

// Reads directly into the manager's memory and returns once the read is done, so no FmBuffer takes
// part. A failure is also kept in `failed`, which these functions only ever set, so
// ArchiveHasFailed still reports it after later reads succeed.
bool IoReadSync(void* owner, uint64_t offset, void* data, uint32_t bytes) {
    FmArchive* archive = OwnerOf(owner);
    uint32_t result = ExeFileRead(archive->file, data, offset, bytes, EXE_FILE_IO_NOW, nullptr);
    archive->failed |= result != EXE_ERROR_NONE;
    return result == EXE_ERROR_NONE;
}

bool IoWriteSync(void* owner, uint64_t offset, const void* data, uint32_t bytes) {
    FmArchive* archive = OwnerOf(owner);
    uint32_t result = ExeFileWrite(archive->file, data, offset, bytes, EXE_FILE_IO_NOW, nullptr);
    archive->failed |= result != EXE_ERROR_NONE;
    return result == EXE_ERROR_NONE;
}

// Tells whether the manager is passing back the very buffer of the stream it was called for. Both
// address and size must match, because the I/O is then issued on the FmBuffer itself. `activeFile`
// is set only once its stream has a buffer, so the dereference holds.
bool IsActiveBuffer(const FmArchive* archive, const void* data, uint32_t bytes) {
    return archive->activeFile && archive->activeFile->buffer->Data() == data &&
           archive->activeFile->buffer->totalBytes == bytes;
}

// The manager knows only the raw address, while a pending read needs the FmBuffer behind it.
// StartRead provides that through `activeFile`, so an asynchronous read is possible only inside
// its call to IArchiveRead.
void IoReadAsync(void* owner, uint64_t offset, void* data, uint32_t bytes) {
    FmArchive* archive = OwnerOf(owner);
    ASSERT_MSG(IsActiveBuffer(archive, data, bytes),
               "archive->m_activeFile && (archive->m_activeFile->buffer == fileBuffer)");
    IFmIssueRead(archive, archive->activeFile->buffer, offset);
}

// Stream contents go out from their own buffer without a copy. Whatever else the manager writes
// lies in memory that need not outlast this call, so it is copied into a buffer that lives until
// the write completes.
void IoWriteAsync(void* owner, uint64_t offset, const void* data, uint32_t bytes) {
    FmArchive* archive = OwnerOf(owner);
    if (IsActiveBuffer(archive, data, bytes)) {
        IFmIssueWrite(archive, archive->activeFile->buffer, offset, bytes);
        return;
    }
    FmBuffer* copy = IFmBufferNew(bytes);
    std::memcpy(copy->Data(), data, bytes);
    IFmIssueWrite(archive, copy, offset, bytes);
    IFmBufferRelease(copy);  // the pending write keeps it
}

// Leaves the file size alone: while the manager is open the file is only flushed, and the cut to
// the used end waits for IFmArchiveDestroy.
void IoFlush(void* owner) {
    IFmIssueFlush(OwnerOf(owner), IO_FILE_DONT_TRUNCATE);
}

void IoMarker(void* owner) {
    IFmIssueSync(OwnerOf(owner));
}

bool IoKeepAside(void* owner) {
    return IFmConnKeepAside(OwnerOf(owner));
}

// Called when the manager frees an entry. The stream leaves the table so that a later stream under
// the same index is not taken for this one, but whoever has it open keeps the object and its
// buffer. Clearing `set` stops ReleaseStream from removing it a second time.
void IoEntryFreed(void* owner, uint32_t entryIndex) {
    FmArchive* archive = OwnerOf(owner);
    if (FmStream* stream = IFmArchiveFindStream(archive, entryIndex)) {
        archive->streams.Remove(stream);
        stream->set = false;
    }
}

// Makes a stream with one reference for the caller, still without a buffer and outside the table.
// The lock must be held, since the archive's count changes too.
FmStream* NewStream(FmArchive* archive, uint32_t fileId, uint8_t streamNumber) {
    FmStream* stream = MemNewObject<FmStream>(__FILE__, __LINE__);
    stream->refCount = 1;
    stream->set = false;
    stream->archive = archive;
    // Each stream holds its archive, so the archive cannot reach IFmArchiveDestroy through its
    // count while a stream is open. ReleaseStream gives this reference back.
    ++archive->refCount;
    stream->fileId = fileId;
    stream->stream = streamNumber;
    stream->buffer = nullptr;
    return stream;
}

void EnterStream(FmArchive* archive, FmStream* stream, uint32_t entryIndex) {
    stream->key.m_value = entryIndex;
    stream->set = true;
    archive->streams.Add(stream, HashDword(entryIndex));
}

// Drops one reference; the last one takes the stream out of the table and frees it. The buffer may
// live on, held by a caller's lock or a pending operation.
void ReleaseStream(FmStream* stream) {
    ASSERT_MSG(stream->refCount, "m_refCount");
    if (--stream->refCount)
        return;
    // Fetched now because the stream is deleted before the archive's reference is dropped. That
    // release comes last, as it may destroy the archive and with it the table used just below.
    FmArchive* archive = stream->archive;
    if (stream->set)
        archive->streams.Remove(stream);
    if (stream->buffer)
        IFmBufferRelease(stream->buffer);
    MemDeleteObject(stream);
    IFmConnRelease(archive);
}

// Gives `stream` a buffer of the entry's stored bytes and starts reading them into it.
void StartRead(FmArchive* archive, FmStream* stream, uint32_t entryIndex, uint32_t storedBytes,
               uint32_t extraBytes) {
    ASSERT_MSG(!stream->buffer, "!file->buffer");
    // The size comes from the archive, so it is checked before anything is allocated. An oversized
    // stream still opens, but with an empty failed buffer, which Decode then reports as corrupt.
    if (storedBytes > FILE_MAX_CONTENT_BYTES) {
        stream->buffer = IFmBufferNew(0);
        IFmBufferFail(stream->buffer);
        return;
    }
    stream->buffer = IFmBufferNew(storedBytes);
    stream->buffer->extraBytes = extraBytes;
    // An empty stream needs no read: its buffer is ready at once and has no CRC to meet.
    if (!storedBytes)
        return;
    // Set only around the manager call, during which IoReadAsync looks up the buffer here. It must
    // be null again afterwards, or a later write by the manager could be compared with the wrong
    // stream.
    archive->activeFile = stream;
    uint32_t crc = IArchiveRead(archive->mgr, entryIndex, stream->buffer->Data());
    archive->activeFile = nullptr;
    stream->buffer->crc = crc;  // the completion, which needs the lock, cannot have run yet
}

// Empty contents, locked: what a caller that opened no stream answers.
const void* LockEmpty(uint32_t* bytes) {
    // The lock takes its own reference and the creator's is dropped, so the caller's
    // ArchiveReleaseData frees the buffer. Callers can therefore release an empty result like any
    // other.
    FmBuffer* empty = IFmBufferNew(0);
    IFmBufferLock(empty);
    IFmBufferRelease(empty);
    *bytes = 0;
    return empty->Data();
}

// Answers empty contents for a locked buffer and leaves the lock in place, so the caller still has
// to release the data. The log entry and the mark in the archive are made once per buffer, however
// often it is locked.
const void* Corrupt(FmArchive* archive, FmStream* stream, FmBuffer* buffer, uint32_t* bytes) {
    if (buffer->content != FM_CONTENT_REPORTED) {
        LogMsg(2, "File 0x%x stream 0x%x is corrupt", unsigned(stream->fileId), unsigned(stream->stream));
        if (archive->writable)
            IArchiveMarkCorrupt(archive->mgr);
    }
    IFmBufferFail(buffer);
    // Must follow IFmBufferFail, which marks the contents as merely failed; in the other order
    // each lock would report the corruption again.
    buffer->content = FM_CONTENT_REPORTED;
    *bytes = 0;
    return buffer->Data();
}

// The uncompressed size named by the trailer of `buffer`'s stored bytes: 0 when it names none;
// false when the trailer is malformed.
bool ReadTrailer(FmBuffer* buffer, uint32_t* size) {
    *size = 0;
    // The trailer is a run of records at the end of the stored bytes, each with a 16-bit length
    // that includes its 4-byte header, a 16-bit type and then its data. With 108 stored bytes of
    // which 8 are extra, the walk starts at 100, reads one record of length 8 and ends at 108.
    uint32_t total = buffer->totalBytes;
    if (buffer->extraBytes > total)
        return false;
    const uint8_t* data = buffer->Data();
    for (uint32_t at = total - buffer->extraBytes; at < total;) {
        if (total - at < 4)
            return false;
        uint32_t length = IArchiveGet16(data + at);
        uint32_t type = IArchiveGet16(data + at + 2);
        // A length below 4 could not cover its own header, and 0 would keep the loop on the spot.
        // Comparing with the bytes left, instead of adding to `at`, avoids overflow.
        if (length < 4 || length > total - at)
            return false;
        if (type == TRAILER_UNCOMPRESSED_SIZE) {
            if (length != TRAILER_UNCOMPRESSED_SIZE_BYTES)
                return false;
            *size = IArchiveGet32(data + at + 4);
        } else if (type >= TRAILER_SKIPPABLE_BELOW) {
            // Unknown types below the limit are passed over by their length; one at or above it
            // makes the whole stream count as malformed, since it can't be ignored.
            return false;
        }
        at += length;
    }
    return true;
}

// The contents of `stream`, whose buffer the caller has locked: the stored bytes as they are, or
// decoded into a new buffer that replaces them and is answered locked instead.
const void* Decode(FmArchive* archive, FmStream* stream, uint32_t* bytes) {
    FmBuffer* buffer = stream->buffer;
    if (buffer->content != FM_CONTENT_OK)
        return Corrupt(archive, stream, buffer, bytes);
    // Without a trailer the stored bytes are the contents, so the buffer is answered as it is.
    if (!buffer->extraBytes) {
        *bytes = buffer->totalBytes;
        return buffer->Data();
    }
    uint32_t size;
    if (!ReadTrailer(buffer, &size))
        return Corrupt(archive, stream, buffer, bytes);
    // A trailer that names no size means the payload is not compressed. The buffer is kept and
    // only the reported length leaves the trailer out: 108 stored bytes with 8 extra give 100.
    uint32_t payload = buffer->totalBytes - buffer->extraBytes;
    if (!size) {
        *bytes = payload;
        return buffer->Data();
    }
    // The declared size comes from the file: it is held against the limit before it sizes anything.
    if (size > FILE_MAX_CONTENT_BYTES)
        return Corrupt(archive, stream, buffer, bytes);
    FmBuffer* decoded = IFmBufferNew(size);
    if (!CmpDecompress(decoded->Data(), size, buffer->Data(), payload, nullptr, 0)) {
        // The stored buffer is still the stream's and still locked, so Corrupt can empty and
        // answer it; only the unused target is dropped.
        IFmBufferRelease(decoded);
        return Corrupt(archive, stream, buffer, bytes);
    }
    // Two references go: the caller's lock on the stored bytes and the stream's own. A write still
    // pending on that buffer keeps it alive. The stream then owns `decoded` through its creation
    // reference, and the new lock belongs to the caller.
    IFmBufferUnlock(buffer);
    IFmBufferRelease(buffer);
    stream->buffer = decoded;
    IFmBufferLock(decoded);
    *bytes = size;
    return decoded->Data();
}

// A new buffer holding `bytes` bytes of `data` as they will be stored: compressed behind the size
// trailer when that saves enough, else as they are.
FmBuffer* MakeStored(const void* data, uint32_t bytes, uint32_t flags) {
    // Sized for the uncompressed data, which is enough in both cases: a compressed result is kept
    // only if it and its trailer fit into `bytes`.
    FmBuffer* buffer = IFmBufferNew(bytes);
    // Starts as the room available and stays equal to `bytes` when compression is skipped, which
    // selects the plain copy below.
    uint32_t compressed = bytes;
    if (!(flags & ARCHIVE_WRITE_UNCOMPRESSED) && bytes)
        CmpCompress(buffer->Data(), &compressed, data, bytes, nullptr, 0, 0);
    // 1000 bytes that compress to 995 save only 5 and are stored plain. At 992 the saving is 8,
    // and with the trailer the result takes exactly 1000. The copy also overwrites whatever the
    // compressor left in the buffer.
    if (compressed == bytes || bytes - compressed < FM_MIN_SAVING) {
        std::memcpy(buffer->Data(), data, bytes);
        return buffer;
    }
    uint32_t totalBytes = compressed + TRAILER_UNCOMPRESSED_SIZE_BYTES;
    ASSERT_MSG(totalBytes <= buffer->totalBytes, "totalBytes <= m_totalBytes");
    uint8_t* trailer = buffer->Data() + compressed;
    IArchivePut16(trailer, TRAILER_UNCOMPRESSED_SIZE_BYTES);
    IArchivePut16(trailer + 2, TRAILER_UNCOMPRESSED_SIZE);
    IArchivePut32(trailer + 4, bytes);
    // From here on the buffer counts as stored bytes with a trailer, so Decode will decompress it
    // if the stream is locked after the write. 1000 bytes compressed to 600 give a total of 608, 8
    // of them extra.
    buffer->totalBytes = totalBytes;
    buffer->extraBytes = TRAILER_UNCOMPRESSED_SIZE_BYTES;
    ASSERT_MSG(buffer->extraBytes <= totalBytes, "extraBytes <= totalBytes");
    // The contents now end earlier than allocated, so the terminating zero bytes are written again
    // behind the new end.
    std::memset(buffer->Data() + totalBytes, 0, 4);
    return buffer;
}

}  // namespace

FmStream* IFmArchiveFindStream(FmArchive* archive, uint32_t entryIndex) {
    return archive->streams.Find(entryIndex);
}

// Passes on only what the manager acts upon: reads are settled in their buffers, and a write
// matters only when its result is non-zero. The manager is null while the archive opens and once
// it has closed, and completions then end here.
void IFmArchiveOnComplete(FmArchive* archive, uint32_t code, uint32_t result) {
    if (!archive->mgr || code == NOTIFY_FILE_READ || (code == NOTIFY_FILE_WRITE && !result))
        return;
    IArchiveOnIoComplete(archive->mgr, code, result);
}

void IFmArchiveDestroy(FmArchive* archive) {
    // Streams hold references to the archive, so one still in the table means the counts are
    // wrong. The open ones are listed for the error report first, because the assertion below is
    // then bound to fail.
    if (archive->streams.Head()) {
        TArray<char> text;
        for (FmStream* stream = archive->streams.Head(); stream; stream = archive->streams.Next(stream))
            StrArrayPrintfA(&text, "File 0x%x:0x%x\r\n", unsigned(stream->fileId), unsigned(stream->stream));
        ErrDumpAddSection("Open files", text.Ptr());
        ASSERT_MSG(!archive->streams.Head(), "!m_hashTable.Head()");
    }
    // No manager means the file was not accepted as an archive; nothing was changed that would
    // need a final flush.
    if (!archive->mgr)
        return;
    uint64_t usedEnd = IArchiveClose(archive->mgr);
    // Cleared before the final flush, so that its completion is not passed to a manager that is
    // already closed.
    archive->mgr = nullptr;
    if (archive->modified && archive->writable) {
        // Sets the file size to the end of the used part. The wait is needed because the common
        // part closes the file right after this returns.
        IFmIssueFlush(archive, usedEnd);
        IFmConnWaitIdle(archive);
    }
}

// Opens an archive or shares the one already open under the path, with one reference for the
// caller. A read request may share a writable archive, but a write request can't share a read-only
// one: it gets the error that kept the file from being opened for writing, or else a sharing
// error.
FmArchive* ArchiveOpenPath(const wchar_t* path, uint32_t flags, ArchiveProgressProc progress, uint32_t* error) {
    ASSERT(path);
    ASSERT_MSG(*path, "*path");
    ASSERT(error);
    flags |= FILE_OPEN_READ;
    *error = FILE_ERROR_NONE;
    CScopedLock lock(IFmLock());
    if (FmConn* conn = IFmConnFind(path)) {
        // Valid only if the kind matches; the pointer is neither followed nor returned before that
        // has been checked.
        FmArchive* shared = static_cast<FmArchive*>(conn);
        if (conn->kind != FM_KIND_ARCHIVE)
            *error = FILE_ERROR_SHARING;
        else if ((flags & FILE_OPEN_WRITE) && !shared->writable)
            *error = conn->openError ? conn->openError : FILE_ERROR_SHARING;
        else
            ++conn->refCount;
        return *error ? nullptr : shared;
    }

    FmArchive* archive = MemNewObject<FmArchive>(__FILE__, __LINE__);
    archive->kind = FM_KIND_ARCHIVE;
    // The table links streams through their own `link` member, so it needs that offset before the
    // first stream is added.
    archive->streams.SetLinkOffset(int32_t(offsetof(FmStream, link)));
    uint64_t size = 0;
    if (!IFmConnOpen(archive, path, flags, error, &size)) {
        // Nothing was opened, so the object is just freed. Once the file is open, a failure has to
        // go through IFmConnRelease, which also closes it.
        IFmConnFree(archive);
        return nullptr;
    }
    archive->writable = (flags & FILE_OPEN_WRITE) != 0;
    ArchiveIo io = {};
    io.owner = archive;
    io.readSync = IoReadSync;
    io.readAsync = IoReadAsync;
    io.entryFreed = IoEntryFreed;
    // The write callbacks stay null for a read-only archive.
    if (archive->writable) {
        io.writeSync = IoWriteSync;
        io.writeAsync = IoWriteAsync;
        io.flush = IoFlush;
        io.marker = IoMarker;
        io.keepAside = IoKeepAside;
    }
    bool changed = false;
    archive->mgr = IArchiveOpen(size, archive->writable, io, progress, &changed);
    // Opening can itself change the file. Taking that over here makes sure the file is cut at
    // close even when nobody writes to it later.
    archive->modified = changed;
    if (!archive->mgr) {
        *error = FILE_ERROR_NOT_ARCHIVE;
        IFmConnRelease(archive);
        return nullptr;
    }
    return archive;
}

void ArchiveAddRef(FmArchive* archive) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    ++archive->refCount;
}

void ArchiveRelease(FmArchive* archive) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    IFmConnRelease(archive);
}

// A stream that is present but stores no bytes counts as missing here, although ArchiveOpenFile
// opens it. The sizes are looked at only when the lookup succeeds.
bool ArchiveFileExists(FmArchive* archive, uint32_t fileId, uint8_t stream) {
    ASSERT(archive);
    ASSERT_MSG(fileId, "fileId");
    CScopedLock lock(IFmLock());
    uint32_t storedBytes, extraBytes;
    bool exists = IArchiveGetStream(archive->mgr, fileId, stream, &storedBytes, &extraBytes) && storedBytes;
    return exists;
}

// May succeed and leave `*opened` null: when reading is not asked for, and when a stream opened
// for writing does not exist yet. ArchiveWriteFile then creates the stream, and the other calls
// accept the null as an empty one.
bool ArchiveOpenFile(FmArchive* archive, uint32_t fileId, uint8_t streamNumber, uint32_t flags, FmStream** opened) {
    ASSERT(archive);
    ASSERT_MSG(fileId, "fileId");
    ASSERT_MSG(opened, "opened");
    ASSERT_MSG(!*opened, "!*opened");
    CScopedLock lock(IFmLock());
    if (!(flags & FILE_OPEN_READ)) {
        bool result = (flags & FILE_OPEN_WRITE) || IArchiveFind(archive->mgr, fileId, streamNumber);
        return result;
    }
    // Waits before the lookup, so that the index and sizes used below are those that hold after
    // the wait.
    IFmThrottle();
    uint32_t storedBytes, extraBytes;
    uint32_t index = IArchiveGetStream(archive->mgr, fileId, streamNumber, &storedBytes, &extraBytes);
    if (!index) {
        lock.Leave();
        return (flags & FILE_OPEN_WRITE) != 0;
    }
    // Streams are shared by entry index, not by id: two ids that lead to the same entry get one
    // object, one read and one decoded buffer. The `fileId` it keeps is that of whoever opened it
    // first.
    FmStream* stream = IFmArchiveFindStream(archive, index);
    if (stream) {
        ++stream->refCount;
    } else {
        stream = NewStream(archive, fileId, streamNumber);
        EnterStream(archive, stream, index);
        StartRead(archive, stream, index, storedBytes, extraBytes);
    }
    *opened = stream;
    return true;
}

void ArchiveCloseFile(FmArchive* archive, FmStream** opened) {
    ASSERT(archive);
    ASSERT_MSG(opened, "opened");
    if (!*opened)
        return;
    ASSERT_MSG((*opened)->archive == archive, "archive");
    CScopedLock lock(IFmLock());
    ReleaseStream(*opened);
    *opened = nullptr;
}

bool ArchiveIsFileReady(FmArchive* archive, const FmStream* opened) {
    ASSERT(archive);
    if (!opened)
        return true;
    ASSERT_MSG(opened->archive == archive, "archive");
    CScopedLock lock(IFmLock());
    // Only a pending read makes a stream unready. A failed read counts as ready, as does a buffer
    // still being written, since its contents are already complete.
    bool ready = opened->buffer->op != FM_OP_READING;
    return ready;
}

const void* ArchiveLockFileData(FmArchive* archive, FmStream* opened, uint32_t* bytes) {
    ASSERT(archive);
    ASSERT_MSG(bytes, "bytes");
    CScopedLock lock(IFmLock());
    if (!opened)
        return LockEmpty(bytes);
    // The caller's own stream, not whatever its id names now: an update links the id to new data
    // and a delete frees its entry while the stream stays open here with the data it was opened for.
    ASSERT_MSG(opened->archive == archive, "archive");
    ASSERT_MSG(opened->buffer, "file->buffer");
    for (;;) {
        // Fetched again on each pass, since the stream may have another buffer after a wait.
        FmBuffer* buffer = opened->buffer;
        if (buffer->op != FM_OP_READING) {
            IFmBufferLock(buffer);
            return Decode(archive, opened, bytes);
        }
        // A write may replace the buffer while the lock is left: lock whichever is current once no
        // read of it is pending.
        IFmBufferAddRef(buffer);
        // The reference just taken keeps this buffer alive if a write replaces it during the wait.
        IFmBufferWaitRead(buffer);
        IFmBufferRelease(buffer);
    }
}

// Finds the buffer from the address alone, so it must be given exactly the pointer
// ArchiveLockFileData answered. The stream may have been closed or rewritten since, because the
// lock itself keeps the buffer.
void ArchiveReleaseData(const void* data) {
    CScopedLock lock(IFmLock());
    IFmBufferUnlock(IFmBufferOf(data));
}

bool ArchiveWriteFile(FmArchive* archive, uint32_t fileId, uint8_t streamNumber, const void* data, uint32_t bytes,
                      uint32_t flags, FmStream** opened) {
    ASSERT(archive);
    ASSERT_MSG(fileId, "fileId");
    ASSERT_MSG(data || !bytes, "ptr || !bytes");
    ASSERT_MSG(opened, "opened");
    ASSERT_MSG(archive->writable, "writable");
    // Compression works on a private buffer, so it is done before the lock is taken and holds up
    // no other thread.
    FmBuffer* stored = MakeStored(data, bytes, flags);
    CScopedLock lock(IFmLock());
    IFmThrottle();
    if (IArchiveHasFailed(archive->mgr)) {
        lock.Leave();
        // The caller's `*opened` has not been touched yet, so a refused write leaves its stream as
        // it was.
        IFmBufferRelease(stored);
        return false;
    }
    archive->modified = true;
    uint32_t index = IArchiveFind(archive->mgr, fileId, streamNumber);
    FmStream* stream = index ? IFmArchiveFindStream(archive, index) : nullptr;
    bool isNew = !stream;
    if (isNew)
        stream = NewStream(archive, fileId, streamNumber);
    else
        ++stream->refCount;
    // The caller's opened state takes this object (one reference); an earlier one of another
    // object (its stream was deleted meanwhile) is ended.
    if (*opened == stream)
        --stream->refCount;
    else if (*opened)
        ReleaseStream(*opened);
    *opened = stream;

    // Readers that locked the old contents keep them through their own reference; the stream only
    // lets go of its share. The creation reference of `stored` passes to the stream, which is why
    // it is not released here.
    if (stream->buffer)
        IFmBufferRelease(stream->buffer);
    stream->buffer = stored;
    ASSERT_MSG(!archive->activeFile, "!m_activeFile");
    // Lets IoWriteAsync recognise the stored bytes and write them from this buffer; anything else
    // the manager writes during the call is copied.
    archive->activeFile = stream;
    uint32_t written = IArchiveWrite(archive->mgr, fileId, streamNumber, stored->Data(), stored->totalBytes,
                                     stored->extraBytes);
    archive->activeFile = nullptr;
    ASSERT_MSG(written, "uniqueStreamId");
    // A new stream can be entered only now, because the write is what gives it its entry index.
    // One found in the table must keep its index, or its key would no longer match.
    if (isNew)
        EnterStream(archive, stream, written);
    else
        ASSERT_MSG(stream->key.m_value == written, "file->GetUniqueStreamId() == uniqueStreamId");
    return true;
}

bool ArchiveLinkFile(FmArchive* archive, uint32_t linkFileId, uint32_t existingFileId) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    // Set before the outcome is known. If the link fails, the only effect is a flush and a cut to
    // the used end at close.
    archive->modified = true;
    bool result = IArchiveLink(archive->mgr, linkFileId, existingFileId);
    return result;
}

bool ArchiveDeleteFile(FmArchive* archive, uint32_t fileId) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    archive->modified = true;
    bool result = IArchiveDelete(archive->mgr, fileId);
    return result;
}

bool ArchiveGetLinkRange(FmArchive* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    bool result = IArchiveGetLinkRange(archive->mgr, fileId, lowest, highest);
    return result;
}

void ArchiveSetAutoCommit(FmArchive* archive, bool on) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    IArchiveSetAutoCommit(archive->mgr, on);
}

void ArchiveListFiles(FmArchive* archive, TArray<ArchiveFileRec>* files) {
    ASSERT(archive);
    ASSERT_MSG(files, "files");
    CScopedLock lock(IFmLock());
    IArchiveList(archive->mgr, files);
}

uint64_t ArchiveGetTime(FmArchive* archive) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    uint64_t time = archive->lastWrite;
    return time;
}

bool ArchiveHasFailed(FmArchive* archive) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    // Joins two sources: I/O errors recorded on the connection and a failure the manager has noted
    // itself.
    bool failed = archive->failed || IArchiveHasFailed(archive->mgr);
    return failed;
}

bool ArchiveHasFileFailed(FmArchive* archive, FmStream* opened) {
    ASSERT(archive);
    CScopedLock lock(IFmLock());
    // Tells only what is known so far: damage that shows up in decoding appears after the first
    // ArchiveLockFileData, and a stream that was never opened has not failed.
    bool failed = opened && opened->buffer && opened->buffer->content != FM_CONTENT_OK;
    return failed;
}

FmBuffer* IFmArchiveReadStored(FmArchive* archive, uint32_t fileId, uint8_t streamNumber) {
    uint32_t storedBytes, extraBytes;
    uint32_t index = IArchiveGetStream(archive->mgr, fileId, streamNumber, &storedBytes, &extraBytes);
    if (!index || !storedBytes)
        return nullptr;
    // A stream of its own: whatever others opened of it may be decoded already.
    FmStream* stream = NewStream(archive, fileId, streamNumber);
    // This stream is never entered in the table, so nobody can share it and its buffer is never
    // decoded.
    StartRead(archive, stream, index, storedBytes, extraBytes);
    FmBuffer* buffer = stream->buffer;
    // The lock's reference keeps the buffer when the temporary stream goes. On success it passes
    // to the caller, who must unlock; on failure the unlock below gives it up.
    IFmBufferLock(buffer);
    ReleaseStream(stream);
    IFmBufferWaitRead(buffer);
    if (buffer->content != FM_CONTENT_OK || !buffer->totalBytes) {
        IFmBufferUnlock(buffer);
        return nullptr;
    }
    return buffer;
}
