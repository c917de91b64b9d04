// Disk files in the file manager: one shared object per path, read whole at open, rewritten whole
// by a queue that issues one write at a time and, for ordered files, flushes between the pieces of
// a size change so that a crash leaves either contents readable.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/rtl/exe/filemgrint.h"

namespace {

void IssueOp(FmStandalone* file, const FmQueuedOp& op) {
    if (!op.buffer) {
        ++file->flushCount;
        file->diskSize = op.offset;
        IFmIssueFlush(file, op.offset);
        return;
    }
    ++file->writeCount;
    if (op.offset + op.bytes > file->diskSize)
        file->diskSize = op.offset + op.bytes;
    IFmIssueWrite(file, op.buffer, op.offset, op.bytes);
}

void IssueFlush(FmStandalone* file) {
    ++file->flushCount;
    IFmIssueFlush(file, IO_FILE_DONT_TRUNCATE);
}

// Issues `op` at once when nothing is in flight, else queues it behind the others.
void Queue(FmStandalone* file, FmQueuedOp op) {
    ASSERT_MSG(op.buffer || (!op.bytes && !op.flushBeforeIssue), "!truncate || (!bytes && !flushBeforeIssue)");
    bool idle = !file->flushCount && !file->writeCount;
    if (idle && !file->queue.Count() && !op.flushBeforeIssue) {
        IssueOp(file, op);
        return;
    }
    if (op.buffer)
        IFmBufferAddRef(op.buffer);
    file->queue.Add(op);
    if (op.flushBeforeIssue && idle)
        IssueFlush(file);
}

FmQueuedOp WriteOp(FmBuffer* buffer, uint64_t offset, uint32_t bytes, bool flushBeforeIssue) {
    return {offset, bytes, flushBeforeIssue, buffer};
}

FmQueuedOp CutOp(uint64_t size) {
    return {size, 0, false, nullptr};
}

}  // namespace

void IFmStandaloneOnComplete(FmStandalone* file, uint32_t code) {
    if (code == NOTIFY_FILE_FLUSH) {
        ASSERT_MSG(file->flushCount, "m_flushCount");
        --file->flushCount;
    } else if (code == NOTIFY_FILE_WRITE) {
        ASSERT_MSG(file->writeCount, "m_writeCount");
        --file->writeCount;
    } else {
        return;
    }
    if (!file->queue.Count())
        return;
    FmQueuedOp head = file->queue[0];
    if (code == NOTIFY_FILE_WRITE && head.flushBeforeIssue) {
        IssueFlush(file);
        return;
    }
    if (file->flushCount || file->writeCount)
        return;
    ASSERT_MSG(!file->writeCount, "!m_writeCount");
    file->queue.DeleteOrdered(0);
    IssueOp(file, head);
    if (head.buffer)
        IFmBufferRelease(head.buffer);
}

void IFmStandaloneDestroy(FmStandalone* file) {
    ASSERT_MSG(!file->queue.Count(), "!m_queue.Count()");
    if (file->buffer)
        IFmBufferRelease(file->buffer);
    file->buffer = nullptr;
    // Unordered writes of shorter contents leave the old tail on disk until now.
    if (file->diskSize > file->logicalSize) {
        IssueOp(file, CutOp(file->logicalSize));
        IFmConnWaitIdle(file);
    }
}

FmStandalone* FileMgrOpen(const wchar_t* path, uint32_t flags, uint32_t* error) {
    ASSERT(path);
    ASSERT_MSG(*path, "*path");
    ASSERT(error);
    *error = FILE_ERROR_NONE;
    CScopedLock lock(IFmLock());
    IFmThrottle();
    FmStandalone* file;
    if (FmConn* conn = IFmConnFind(path)) {
        if (conn->kind != FM_KIND_STANDALONE)
            *error = FILE_ERROR_SHARING;
        else if ((flags & FILE_OPEN_WRITE) && conn->openError)
            *error = conn->openError;
        if (*error)
            return nullptr;
        file = static_cast<FmStandalone*>(conn);
        ++file->refCount;
    } else {
        file = MemNewObject<FmStandalone>(__FILE__, __LINE__);
        file->kind = FM_KIND_STANDALONE;
        uint64_t size = 0;
        if (!IFmConnOpen(file, path, flags, error, &size)) {
            IFmConnFree(file);
            return nullptr;
        }
        file->diskSize = size;
        file->logicalSize = size;
    }
    if ((flags & FILE_OPEN_READ) && !file->buffer) {
        // The size is the file's: the whole contents must fit in memory.
        if (file->logicalSize > FILE_MAX_CONTENT_BYTES) {
            *error = FILE_ERROR_TOO_LARGE;
            IFmConnRelease(file);
            return nullptr;
        }
        file->buffer = IFmBufferNew(uint32_t(file->logicalSize));
        if (file->logicalSize)
            IFmIssueRead(file, file->buffer, 0);
    }
    return file;
}

void FileMgrRelease(FmStandalone* file) {
    ASSERT(file);
    CScopedLock lock(IFmLock());
    IFmConnRelease(file);
}

uint64_t FileMgrGetTime(FmStandalone* file) {
    ASSERT(file);
    CScopedLock lock(IFmLock());
    uint64_t time = file->lastWrite;
    return time;
}

bool FileMgrIsReady(FmStandalone* file) {
    ASSERT(file);
    CScopedLock lock(IFmLock());
    bool ready = !file->buffer || file->buffer->op != FM_OP_READING;
    return ready;
}

const void* FileMgrLockData(FmStandalone* file, uint32_t* bytes) {
    ASSERT(file);
    ASSERT_MSG(bytes, "bytes");
    CScopedLock lock(IFmLock());
    ASSERT_MSG(file->buffer, "buffer");
    // A write replaces the buffer without waiting for a read: lock whichever is current once no
    // read of it is pending.
    FmBuffer* buffer;
    while ((buffer = file->buffer)->op == FM_OP_READING) {
        IFmBufferAddRef(buffer);
        IFmBufferWaitRead(buffer);
        IFmBufferRelease(buffer);
    }
    IFmBufferLock(buffer);
    *bytes = buffer->totalBytes;
    lock.Leave();
    return buffer->Data();
}

bool FileMgrWrite(FmStandalone* file, const void* data, uint32_t bytes, bool ordered) {
    ASSERT(file);
    ASSERT_MSG(data || !bytes, "ptr || !bytes");
    FmBuffer* contents = IFmBufferNew(bytes);
    if (bytes)
        std::memcpy(contents->Data(), data, bytes);
    CScopedLock lock(IFmLock());
    IFmThrottle();
    if (file->failed) {
        lock.Leave();
        IFmBufferRelease(contents);
        return false;
    }
    if (file->buffer)
        IFmBufferRelease(file->buffer);
    file->buffer = contents;
    uint64_t oldSize = file->logicalSize;
    if (ordered && oldSize > bytes) {
        if (bytes)
            Queue(file, WriteOp(contents, 0, bytes, false));
        Queue(file, CutOp(bytes));
    } else if (ordered && oldSize < bytes) {
        // The new tail first, then, once it is on disk, the part the old contents occupied.
        uint32_t tailBytes = bytes - uint32_t(oldSize);
        FmBuffer* tail = IFmBufferNew(tailBytes);
        std::memcpy(tail->Data(), static_cast<const uint8_t*>(data) + oldSize, tailBytes);
        Queue(file, WriteOp(tail, oldSize, tailBytes, false));
        IFmBufferRelease(tail);
        if (oldSize)
            Queue(file, WriteOp(contents, 0, uint32_t(oldSize), true));
    } else if (bytes) {
        Queue(file, WriteOp(contents, 0, bytes, false));
    }
    file->logicalSize = bytes;
    return true;
}

bool FileMgrHasFailed(FmStandalone* file) {
    ASSERT(file);
    CScopedLock lock(IFmLock());
    bool failed = file->failed || (file->buffer && file->buffer->content != FM_CONTENT_OK);
    return failed;
}
