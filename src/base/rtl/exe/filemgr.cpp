// The file manager's common parts: the lock, buffers and the blocks they leave for reuse, the table
// of open paths, issuing operations, their completions, the throttle, deletes by path and text
// conversion.
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/rtl/mem.h"
#include "base/rtl/lock.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archive.h"
#include "base/rtl/exe/filemgrint.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const uint32_t FM_BUFFER_SIGNATURE = 0x66627566;  // "fbuf"
// The header's size, kept a multiple of 16 so that the contents are aligned for any use.
const size_t FM_BUFFER_HEADER = (sizeof(FmBuffer) + 15) & ~size_t(15);
// Zero bytes after the contents: enough to end UTF-16 text of either byte parity.
const size_t FM_BUFFER_PAD = 4;
const uint32_t FM_WAIT_FOREVER = 0xFFFFFFFF;
// Names tried for bytes kept aside: the path with ".000" to ".099" appended.
const uint32_t FM_KEPT_NAMES = 100;
const size_t FM_KEPT_PATH_CHARS = MAX_PATH + 4;
// The blocks of released buffers from this size on are kept for new buffers: the heap gives them
// back to the system at once, and fresh pages cost more to touch than reading or decoding the
// bytes that fill them. A block serves a buffer that needs at least half of it.
const size_t FM_SPARE_MIN_BYTES = 64 << 10;
const uint32_t FM_SPARE_BLOCKS = 8;
const size_t FM_SPARE_MAX_BYTES = 16 << 20;  // kept in all; a larger block goes back at once

// Completions hand the executive's operation code to the archive as it is.
static_assert(NOTIFY_FILE_FLUSH == EXE_FILE_OP_FLUSH && NOTIFY_FILE_READ == EXE_FILE_OP_READ &&
                  NOTIFY_FILE_SYNC == EXE_FILE_OP_SYNC && NOTIFY_FILE_WRITE == EXE_FILE_OP_WRITE,
              "the archive's notify codes are the executive's file operation codes");

// A kept block of a released buffer.
struct FmSpare {
    void* block;
    size_t bytes;
};

struct FmState {
    FmState() {
        OsCritSectInit(&lock);
        OsCritSectInit(&spareLock);
        table.SetLinkOffset(int32_t(offsetof(FmConn, link)));
    }
    OsCritSect lock;
    THashTable<FmConn, THashKeyStrI> table;  // every open path, compared without regard to case
    uint64_t inFlight = 0;                   // bytes of issued reads and writes
    uint64_t threshold = 0;                  // 0: no throttle
    FileMgrTestIoObserver observer = nullptr;
    // Its own lock: a buffer's last release may come outside the file manager's lock.
    OsCritSect spareLock;
    FmSpare spares[FM_SPARE_BLOCKS] = {};  // the oldest first
    uint32_t spareCount = 0;
    size_t spareBytes = 0;
};

// Made on first use and never destroyed, so that files work during static initialisation and exit.
FmState& State() {
    static FmState* s_state = MemNewObject<FmState>(__FILE__, __LINE__);
    return *s_state;
}

void LogFailure(const FmConn* conn, uint32_t code, uint32_t result) {
    LogMsg(2, "File %S: operation %u failed [%u]", conn->key.m_str, unsigned(code), unsigned(result));
}

void Notify(ExeFile*, uint32_t code, ExeFileIo* io, void* openParam) {
    FmState& state = State();
    CScopedLock lock(IFmLock());
    FmConn* conn = static_cast<FmConn*>(openParam);
    if (io->result) {
        if (!conn->failed)
            LogFailure(conn, code, io->result);
        conn->failed = true;
    }
    if (code == NOTIFY_FILE_READ || code == NOTIFY_FILE_WRITE) {
        FmBuffer* buffer = static_cast<FmBuffer*>(io->param);
        ASSERT_MSG((code != NOTIFY_FILE_READ) || (buffer->op == FM_OP_READING),
                   "(code != NOTIFY_FILE_READ) || (m_op == OP_READING)");
        ASSERT_MSG((code != NOTIFY_FILE_WRITE) || (buffer->op == FM_OP_WRITING),
                   "(code != NOTIFY_FILE_WRITE) || (m_op == OP_WRITING)");
        buffer->ioId = 0;
        buffer->ioFile = nullptr;
        buffer->op = FM_OP_READY;
        state.inFlight -= io->bytes;
        if (code == NOTIFY_FILE_READ &&
            (io->result || (buffer->crc && CrcCompute(0, buffer->Data(), buffer->totalBytes) != buffer->crc)))
            IFmBufferFail(buffer);
        buffer->crc = 0;
        IFmBufferRelease(buffer);
    }
    if (conn->kind == FM_KIND_ARCHIVE)
        IFmArchiveOnComplete(static_cast<FmArchive*>(conn), code, io->result);
    else
        IFmStandaloneOnComplete(static_cast<FmStandalone*>(conn), code);
    ASSERT_MSG(conn->ioCount, "m_ioCount");
    --conn->ioCount;
}

// Waits for the last operation queued for `conn`, the lock left meanwhile.
void WaitLastIo(FmConn* conn) {
    uint32_t id = conn->lastIoId;
    ExeFile* file = conn->file;
    ASSERT_MSG(id, "id");
    AssertCanWait();
    CScopedUnlock unlock(IFmLock());
    ExeFileWait(file, id, FM_WAIT_FOREVER);
}

void Observe(const FmConn* conn, uint32_t code, uint64_t offset, uint32_t bytes) {
    if (FileMgrTestIoObserver observer = State().observer)
        observer(conn->key.m_str, code, offset, bytes);
}

void Issue(FmConn* conn, FmBuffer* buffer, uint32_t code, uint64_t offset, uint32_t bytes) {
    ASSERT_MSG(buffer->op == FM_OP_READY, "m_op == OP_READY");
    ASSERT(bytes);
    Observe(conn, code, offset, bytes);
    IFmBufferAddRef(buffer);
    ++conn->ioCount;
    State().inFlight += bytes;
    uint32_t id = code == NOTIFY_FILE_READ
                      ? ExeFileRead(conn->file, buffer->Data(), offset, bytes, EXE_FILE_IO_NOTIFY, buffer)
                      : ExeFileWrite(conn->file, buffer->Data(), offset, bytes, EXE_FILE_IO_NOTIFY, buffer);
    ASSERT_MSG(id, "m_ioId");
    buffer->ioId = id;
    buffer->ioFile = conn->file;
    buffer->op = code == NOTIFY_FILE_READ ? FM_OP_READING : FM_OP_WRITING;
    conn->lastIoId = id;
}

FmSpare RemoveSpare(FmState& state, uint32_t index) {
    FmSpare removed = state.spares[index];
    --state.spareCount;
    std::memmove(&state.spares[index], &state.spares[index + 1], (state.spareCount - index) * sizeof(FmSpare));
    state.spareBytes -= removed.bytes;
    return removed;
}

// Takes the smallest kept block that serves `bytes` bytes; a null block when none does.
FmSpare TakeSpare(size_t bytes) {
    FmState& state = State();
    if (bytes < FM_SPARE_MIN_BYTES || MemTestGuardPagesAreOn())
        return {};
    CScopedLock lock(&state.spareLock);
    uint32_t best = state.spareCount;
    for (uint32_t i = 0; i < state.spareCount; ++i) {
        size_t size = state.spares[i].bytes;
        if (size >= bytes && size / 2 <= bytes && (best == state.spareCount || size < state.spares[best].bytes))
            best = i;
    }
    return best < state.spareCount ? RemoveSpare(state, best) : FmSpare{};
}

// Keeps the block of a released buffer, giving the oldest kept ones back to make room; false when
// it is not kept.
bool KeepSpare(void* block, size_t bytes) {
    FmState& state = State();
    if (bytes < FM_SPARE_MIN_BYTES || bytes > FM_SPARE_MAX_BYTES || MemTestGuardPagesAreOn())
        return false;
    CScopedLock lock(&state.spareLock);
    while (state.spareCount == FM_SPARE_BLOCKS || state.spareBytes + bytes > FM_SPARE_MAX_BYTES)
        MemFree(RemoveSpare(state, 0).block);
    state.spares[state.spareCount++] = {block, bytes};
    state.spareBytes += bytes;
    return true;
}

uint32_t ExeOpenFlags(uint32_t flags) {
    if (flags & FILE_OPEN_WRITE)
        return EXE_FILE_OPEN_WRITE;
    return (flags & FILE_OPEN_SHARE_READ) ? EXE_FILE_OPEN_READ_ONLY : 0;
}

}  // namespace

uint8_t* FmBuffer::Data() {
    return reinterpret_cast<uint8_t*>(this) + FM_BUFFER_HEADER;
}

FmBuffer* IFmBufferNew(uint32_t bytes) {
    ASSERT_MSG(bytes <= MAX_ALLOC - FM_BUFFER_HEADER - FM_BUFFER_PAD, "bytes");
    size_t needed = FM_BUFFER_HEADER + bytes + FM_BUFFER_PAD;
    FmSpare spare = TakeSpare(needed);
    if (!spare.block)
        spare = {MemAlloc(needed, 0, __FILE__, __LINE__), needed};
    FmBuffer* buffer = ::new (spare.block) FmBuffer;
    buffer->blockBytes = spare.bytes;
    buffer->signature = FM_BUFFER_SIGNATURE;
    buffer->refCount.store(1);
    buffer->content = FM_CONTENT_OK;
    buffer->crc = 0;
    buffer->extraBytes = 0;
    buffer->ioFile = nullptr;
    buffer->ioId = 0;
    buffer->lockCount = 0;
    buffer->totalBytes = bytes;
    buffer->op = FM_OP_READY;
    std::memset(buffer->Data() + bytes, 0, FM_BUFFER_PAD);
    return buffer;
}

void IFmBufferAddRef(FmBuffer* buffer) {
    buffer->refCount.fetch_add(1);
}

void IFmBufferRelease(FmBuffer* buffer) {
    int32_t previous = buffer->refCount.fetch_sub(1);
    ASSERT_MSG(previous > 0, "m_refCount");
    if (previous == 1) {
        buffer->signature = 0;
        size_t blockBytes = buffer->blockBytes;
        buffer->~FmBuffer();
        if (!KeepSpare(buffer, blockBytes))
            MemFree(buffer);
    }
}

void IFmBufferLock(FmBuffer* buffer) {
    if (!buffer->lockCount++)
        IFmBufferAddRef(buffer);
}

void IFmBufferUnlock(FmBuffer* buffer) {
    ASSERT_MSG(buffer->lockCount, "m_lockCount");
    if (!--buffer->lockCount)
        IFmBufferRelease(buffer);
}

FmBuffer* IFmBufferOf(const void* data) {
    ASSERT(data);
    FmBuffer* buffer =
        reinterpret_cast<FmBuffer*>(reinterpret_cast<uintptr_t>(data) - uintptr_t(FM_BUFFER_HEADER));
    ASSERT_MSG(buffer->signature == FM_BUFFER_SIGNATURE, "buffer");
    return buffer;
}

void IFmBufferFail(FmBuffer* buffer) {
    if (buffer->content == FM_CONTENT_OK)
        buffer->content = FM_CONTENT_FAILED;
    buffer->totalBytes = 0;
    buffer->extraBytes = 0;
    std::memset(buffer->Data(), 0, FM_BUFFER_PAD);
}

void IFmBufferWaitRead(FmBuffer* buffer) {
    while (buffer->op == FM_OP_READING) {
        ExeFile* file = buffer->ioFile;
        uint32_t id = buffer->ioId;
        ASSERT_MSG(id, "id");
        AssertCanWait();
        CScopedUnlock unlock(IFmLock());
        ExeFileWait(file, id, FM_WAIT_FOREVER);
    }
}

OsCritSect* IFmLock() {
    return &State().lock;
}

FmConn* IFmConnFind(const wchar_t* path) {
    return State().table.Find(path);
}

bool IFmConnOpen(FmConn* conn, const wchar_t* path, uint32_t flags, uint32_t* error, uint64_t* size) {
    conn->key.m_str = StrDup(path);
    conn->refCount = 1;
    uint32_t result = 0;
    conn->file = ExeFileOpen(path, Notify, &result, ExeOpenFlags(flags), conn, size, &conn->lastWrite);
    ASSERT_MSG(conn->file || result != EXE_ERROR_NONE, "info->conn || (ioError != FILE_SUCCESS)");
    if (!conn->file) {
        *error = result;
        return false;
    }
    conn->openError = result;
    State().table.Add(conn, StrHashI(path));
    return true;
}

bool IFmConnKeepAside(FmConn* conn) {
    ASSERT_MSG(!conn->ioCount, "!m_ioCount");
    const wchar_t* path = conn->key.m_str;
    ExeFileClose(conn->file, IO_FILE_DONT_TRUNCATE);
    wchar_t kept[FM_KEPT_PATH_CHARS];
    bool moved = false;
    for (uint32_t number = 0; number < FM_KEPT_NAMES && !moved && StrLen(path) + 4 < FM_KEPT_PATH_CHARS; ++number) {
        StrPrintf(kept, FM_KEPT_PATH_CHARS, L"%s.%03u", path, unsigned(number));
        moved = ExeFileMove(path, kept);
    }
    uint32_t result = 0;
    conn->file = ExeFileOpen(path, Notify, &result, EXE_FILE_OPEN_WRITE, conn, nullptr, &conn->lastWrite);
    if (moved)
        LogMsgUnicode(1, L"File %s held no archive; its bytes are kept in %s", path, kept);
    else
        LogMsgUnicode(2, L"File %s holds no archive, and its bytes could not be kept aside", path);
    return moved && conn->file;
}

void IFmConnRelease(FmConn* conn) {
    ASSERT_MSG(conn->refCount, "m_refCount");
    if (--conn->refCount || conn->releasing)
        return;
    // Completions still refer to the connection: its last owner waits for them. Whoever opens the
    // path meanwhile takes it back.
    conn->releasing = true;
    for (;;) {
        if (conn->refCount) {
            conn->releasing = false;
            return;
        }
        if (!conn->ioCount)
            break;
        WaitLastIo(conn);
    }
    State().table.Remove(conn);
    if (conn->kind == FM_KIND_ARCHIVE)
        IFmArchiveDestroy(static_cast<FmArchive*>(conn));
    else
        IFmStandaloneDestroy(static_cast<FmStandalone*>(conn));
    // A file given up while bytes were kept aside is gone already.
    if (conn->file)
        ExeFileClose(conn->file, IO_FILE_DONT_TRUNCATE);
    IFmConnFree(conn);
}

void IFmConnFree(FmConn* conn) {
    MemFree(const_cast<wchar_t*>(conn->key.m_str));
    if (conn->kind == FM_KIND_ARCHIVE)
        MemDeleteObject(static_cast<FmArchive*>(conn));
    else
        MemDeleteObject(static_cast<FmStandalone*>(conn));
}

void IFmIssueRead(FmConn* conn, FmBuffer* buffer, uint64_t offset) {
    Issue(conn, buffer, NOTIFY_FILE_READ, offset, buffer->totalBytes);
}

void IFmIssueWrite(FmConn* conn, FmBuffer* buffer, uint64_t offset, uint32_t bytes) {
    ASSERT_MSG(bytes <= buffer->totalBytes, "offset <= source.m_totalBytes");
    ASSERT_MSG(!buffer->crc, "!m_crc");
    Issue(conn, buffer, NOTIFY_FILE_WRITE, offset, bytes);
}

void IFmIssueFlush(FmConn* conn, uint64_t newSize) {
    Observe(conn, NOTIFY_FILE_FLUSH, newSize, 0);
    ++conn->ioCount;
    conn->lastIoId = ExeFileFlush(conn->file, EXE_FILE_IO_NOTIFY, newSize, nullptr);
}

void IFmIssueSync(FmConn* conn) {
    Observe(conn, NOTIFY_FILE_SYNC, 0, 0);
    ++conn->ioCount;
    conn->lastIoId = ExeFileSync(conn->file, EXE_FILE_IO_NOTIFY, nullptr);
}

void IFmConnWaitIdle(FmConn* conn) {
    while (conn->ioCount)
        WaitLastIo(conn);
}

void IFmThrottle() {
    FmState& state = State();
    for (uint32_t sleepMs = 0; state.threshold && state.inFlight >= state.threshold; sleepMs = 1) {
        CScopedUnlock unlock(IFmLock());
        ExeSleep(sleepMs);
    }
}

void IFmSetThrottle(uint64_t threshold) {
    State().threshold = threshold;
}

bool FileMgrDelete(const wchar_t* path, uint32_t* error) {
    ASSERT(path);
    ASSERT(error);
    // Held through the delete, so that no open of the path comes between the check and the delete.
    CScopedLock lock(IFmLock());
    if (IFmConnFind(path)) {
        *error = FILE_ERROR_SHARING;
        return false;
    }
    if (!ExeFileDelete(path)) {
        *error = FILE_ERROR_ACCESS;
        return false;
    }
    *error = FILE_ERROR_NONE;
    return true;
}

void FileMgrTestObserveIo(FileMgrTestIoObserver observer) {
    CScopedLock lock(IFmLock());
    State().observer = observer;
}

void FileMgrTestDropSpareBlocks() {
    FmState& state = State();
    CScopedLock lock(&state.spareLock);
    while (state.spareCount)
        MemFree(RemoveSpare(state, 0).block);
}

const void* FileMgrMakeText(const void* data, uint32_t bytes, uint32_t* textBytes) {
    ASSERT(textBytes);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    CScopedLock lock(IFmLock());
    FmBuffer* locked = IFmBufferOf(data);
    bool littleEndian = bytes >= 2 && source[0] == 0xFF && source[1] == 0xFE;
    bool bigEndian = bytes >= 2 && source[0] == 0xFE && source[1] == 0xFF;
    // ANSI text holds no zero byte: contents that do (UTF-16 without its mark, or no text at all)
    // pass as they are, unmarked, for the reader to refuse.
    bool asTheyAre = littleEndian || (!bigEndian && std::memchr(source, 0, bytes));
    // Contents that a trailer follows are not terminated: they are copied.
    bool terminated = source + bytes == locked->Data() + locked->totalBytes;
    if (asTheyAre && terminated) {
        *textBytes = bytes;
        return data;
    }

    FmBuffer* text;
    if (asTheyAre || bigEndian) {
        text = IFmBufferNew(bytes);
        std::memcpy(text->Data(), source, bytes);
        for (uint32_t i = 0; bigEndian && i + 1 < bytes; i += 2) {
            text->Data()[i] = source[i + 1];
            text->Data()[i + 1] = source[i];
        }
    } else {
        // ANSI text: each byte becomes at most one UTF-16 unit. Text too large for its converted
        // form to stay within the contents' limit gives just the mark.
        uint32_t units = bytes <= (FILE_MAX_CONTENT_BYTES - 2) / 2 ? bytes : 0;
        if (units < bytes)
            LogMsg(2, "File text of %u bytes is too large to convert", unsigned(bytes));
        text = IFmBufferNew(2 * units + 2);
        std::memset(text->Data(), 0, text->totalBytes);
        wchar_t* out = reinterpret_cast<wchar_t*>(text->Data());
        out[0] = 0xFEFF;
        if (units) {
            const char* ansi = reinterpret_cast<const char*>(source);
            char* copy = nullptr;
            if (source[bytes]) {
                copy = static_cast<char*>(MemAlloc(size_t(bytes) + 1, 0, __FILE__, __LINE__));
                std::memcpy(copy, source, bytes);
                copy[bytes] = 0;
                ansi = copy;
            }
            OsStrToWide(out + 1, ansi, units + 1);
            MemFree(copy);
        }
    }
    IFmBufferLock(text);
    IFmBufferRelease(text);
    IFmBufferUnlock(locked);
    *textBytes = text->totalBytes;
    lock.Leave();
    return text->Data();
}
