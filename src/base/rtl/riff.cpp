/*
 * Reads and builds chunked containers in memory. Opening checks the header and indexes the chunks
 * by id as pointers into the bytes, so reading a chunk copies nothing; writing gives a chunk a
 * buffer of its own that takes the place of those bytes. Locks on each chunk keep readers and a
 * writer apart, and must be released before the other kind is taken. A running total of the saved
 * size is adjusted whenever a chunk changes, and saving relies on it to size the output once and
 * then fill it.
 */
#include "base/rtl/riff.h"

#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"

namespace {

const uint32_t CHUNK_FLAG_WRITE_LOCK = 1;
const uint32_t RIFF_WRITE_CHUNK = 256;  // growth chunk of the write buffers

// One indexed chunk. It owns its write buffer but not `data`, which points into memory held by the
// container, the caller or that buffer. While the write lock is held, `data` is null and `bytes`
// is 0.
struct RiffChunk {
    ~RiffChunk() { MemDeleteObject(writeBuffer); }
    THashKeyVal<uint32_t> key;  // the chunk id
    THashLink<RiffChunk> link;
    uint32_t flags = 0;
    uint32_t readLock = 0;
    const uint8_t* data = nullptr;  // into the opened bytes, or the write buffer once written
    uint32_t bytes = 0;
    TArray<uint8_t>* writeBuffer = nullptr;  // made by the first write
};

class CRiff : public CHandleObject {
public:
    CRiff(uint32_t type, uint32_t flags) : m_type(type), m_flags(flags) {
        m_chunks.SetLinkOffset(int32_t(offsetof(RiffChunk, link)));
    }
    ~CRiff() override {
        while (RiffChunk* chunk = m_chunks.Head()) {
            m_chunks.Remove(chunk);
            MemDeleteObject(chunk);
        }
        if (!(m_flags & RIFF_OPEN_IN_PLACE))
            MemFree(m_owned);
    }

    RiffChunk* Find(uint32_t id) const { return m_chunks.Find(id); }

    // Does not look for an existing chunk of that id, so callers call Find first; a second entry
    // would break the rule of one chunk per id.
    RiffChunk* Add(uint32_t id) {
        RiffChunk* chunk = MemNewObject<RiffChunk>(__FILE__, __LINE__);
        chunk->key.m_value = id;
        m_chunks.Add(chunk, HashDword(id));
        return chunk;
    }

    uint32_t m_type;
    uint32_t m_flags;
    uint64_t m_bytes = RIFF_HEADER_BYTES;  // what the saved container will hold
    uint8_t* m_owned = nullptr;            // the copy of the opened bytes
    THashTable<RiffChunk, THashKeyVal<uint32_t>> m_chunks;
};

// Reads byte by byte because chunks follow a 5-byte header without padding, so their fields may
// lie at any alignment.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

CRiff* GetRiff(HRiff riff) {
    CRiff* object = static_cast<CRiff*>(HandleGet(riff, 0));
    ASSERT_MSG(object, "riff");
    return object;
}

// What a chunk adds to the saved size: 3 bytes of data take 11, and an empty chunk takes nothing
// because its header is not saved either. The container's total is RIFF_HEADER_BYTES plus the
// footprints of its chunks, so code that changes a chunk's `bytes` must adjust the total too.
uint64_t Footprint(const RiffChunk* chunk) {
    return chunk->bytes ? uint64_t(chunk->bytes) + RIFF_CHUNK_HEADER_BYTES : 0;
}

// Indexes the chunks of `bytes` bytes of container at `data`. A last chunk that runs past the end,
// or a tail too short for a chunk header, is left out: what comes before it opens as ever.
void IndexChunks(CRiff* riff, const uint8_t* data, uint32_t bytes) {
    // The subtraction is unsigned and needs `at` <= `bytes`. RiffGetType has ensured that for the
    // header, and the size check below keeps it true.
    for (uint32_t at = RIFF_HEADER_BYTES; bytes - at >= RIFF_CHUNK_HEADER_BYTES;) {
        uint32_t id = Get32(data + at);
        uint32_t size = Get32(data + at + 4);
        at += RIFF_CHUNK_HEADER_BYTES;
        // Compared with what is left, since `at + size` could wrap round for a huge size.
        if (size > bytes - at)
            return;
        // An empty chunk is skipped before the lookup, so it does not replace an earlier chunk of
        // the same id.
        if (!size) {
            LogMsg(1, "Riff: Discarding zero byte chunk %u", unsigned(id));
            continue;
        }
        // A repeated id reuses its entry, which keeps its place in the saved order. The old
        // footprint leaves the total before the new one enters: a 3-byte chunk replaced by a
        // 10-byte one moves the total from 16 to 23.
        RiffChunk* chunk = riff->Find(id);
        if (chunk)
            riff->m_bytes -= Footprint(chunk);
        else
            chunk = riff->Add(id);
        chunk->data = data + at;
        chunk->bytes = size;
        riff->m_bytes += Footprint(chunk);
        at += size;
    }
}

// With "ab", 0, "c", 0 the first call returns "ab" and leaves the cursor at "c". An empty string
// comes back as a pointer to its terminator, so callers must test for null and not for an empty
// result. On null the cursor stays where it was.
template <class C>
const C* MultiNext(const C** cursor, const C* end) {
    ASSERT(cursor);
    const C* start = *cursor;
    for (const C* p = start; p < end; ++p) {
        if (!*p) {
            *cursor = p + 1;
            return start;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t RiffGetType(uint32_t bytes, const void* data) {
    ASSERT_MSG(data, "data");
    const uint8_t* header = static_cast<const uint8_t*>(data);
    // The length is tested first, so a short block is not read past its end. A type byte of 0
    // passes these tests and is returned as it is, which equals RIFF_TYPE_INVALID.
    if (bytes < RIFF_HEADER_BYTES || Get32(header) != RIFF_SIGNATURE || header[4] >= RIFF_TYPES)
        return RIFF_TYPE_INVALID;
    return header[4];
}

HRiff RiffOpen(uint32_t flags, uint32_t bytes, const void* data) {
    ASSERT_MSG(data, "data");
    // The bytes come from a file: a header that is no container is refused, not asserted on.
    if (RiffGetType(bytes, data) == RIFF_TYPE_INVALID) {
        LogMsg(2, "Riff: Not a chunked container (%u bytes)", unsigned(bytes));
        return nullptr;
    }
    CRiff* riff = MemNewObject<CRiff>(__FILE__, __LINE__, static_cast<const uint8_t*>(data)[4], flags);
    const uint8_t* bytesData = static_cast<const uint8_t*>(data);
    // The copy must be made before indexing, because the chunks keep pointers into whichever bytes
    // are indexed.
    if (!(flags & RIFF_OPEN_IN_PLACE)) {
        riff->m_owned = static_cast<uint8_t*>(MemAllocCopy(data, bytes, 0, __FILE__, __LINE__));
        bytesData = riff->m_owned;
    }
    IndexChunks(riff, bytesData, bytes);
    return HandleCreate(riff, "HRiff", 0, nullptr, nullptr);
}

HRiff RiffCreate(uint32_t type) {
    ASSERT_MSG(type != RIFF_TYPE_INVALID && type < RIFF_TYPES, "type != RIFF_TYPE_INVALID && type < RIFF_TYPES");
    CRiff* riff = MemNewObject<CRiff>(__FILE__, __LINE__, type, RIFF_CREATE_WRITE);
    return HandleCreate(riff, "HRiff", 0, nullptr, nullptr);
}

const void* RiffChunkLock(HRiff riff, uint32_t id, uint32_t* bytes) {
    CRiff* object = GetRiff(riff);
    ASSERT_MSG(bytes, "bytes");
    *bytes = 0;
    RiffChunk* chunk = object->Find(id);
    if (!chunk)
        return nullptr;
    // This must come before the test for emptiness: a chunk being written has `bytes` 0 and would
    // otherwise pass for an empty one.
    ASSERT_MSG(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
    // No lock is taken on a null result, so the caller must not unlock after one.
    if (!chunk->bytes)
        return nullptr;
    ++chunk->readLock;
    *bytes = chunk->bytes;
    return chunk->data;
}

void RiffChunkUnlock(HRiff riff, uint32_t id) {
    RiffChunk* chunk = GetRiff(riff)->Find(id);
    ASSERT_MSG(chunk, "chunk");
    ASSERT_MSG(chunk->readLock, "chunk->readLock");
    ASSERT_MSG(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
    --chunk->readLock;
}

TArray<uint8_t>* RiffChunkWriteLock(HRiff riff, uint32_t id) {
    CRiff* object = GetRiff(riff);
    ASSERT_MSG(object->m_flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND),
               "riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
    RiffChunk* chunk = object->Find(id);
    if (chunk) {
        ASSERT_MSG(!(object->m_flags & RIFF_CREATE_APPEND), "!(riff->flags & RIFF_CREATE_APPEND)");
        ASSERT_MSG(!(chunk->flags & CHUNK_FLAG_WRITE_LOCK), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
        ASSERT_MSG(!chunk->readLock, "!chunk->readLock");
        // The old size leaves the total here and the new one enters at unlock, so in between the
        // total counts the chunk as empty.
        if (chunk->bytes) {
            ASSERT_MSG(object->m_bytes > Footprint(chunk), "riff->bytes > chunk->bytes + sizeof(ChunkHdr)");
            object->m_bytes -= Footprint(chunk);
        }
    } else {
        chunk = object->Add(id);
    }
    chunk->flags |= CHUNK_FLAG_WRITE_LOCK;
    chunk->data = nullptr;
    chunk->bytes = 0;
    // The buffer is kept for later rewrites of the chunk. It stays the chunk's property, so the
    // caller fills it but does not free it.
    if (!chunk->writeBuffer)
        chunk->writeBuffer = MemNewObject<TArray<uint8_t>>(__FILE__, __LINE__, RIFF_WRITE_CHUNK);
    chunk->writeBuffer->SetCount(0);
    return chunk->writeBuffer;
}

void RiffChunkWriteUnlock(HRiff riff, uint32_t id) {
    CRiff* object = GetRiff(riff);
    RiffChunk* chunk = object->Find(id);
    ASSERT_MSG(chunk, "chunk");
    ASSERT_MSG(chunk->flags & CHUNK_FLAG_WRITE_LOCK, "chunk->flags & CHUNK_FLAG_WRITE_LOCK");
    ASSERT_MSG(object->m_flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND),
               "riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
    chunk->flags &= ~CHUNK_FLAG_WRITE_LOCK;
    // The pointer is taken only now because the array may have moved while it grew. For the same
    // reason the caller must not change the array after this call: the chunk would keep the old
    // address and size.
    chunk->data = chunk->writeBuffer->Ptr();
    chunk->bytes = chunk->writeBuffer->Count();
    object->m_bytes += Footprint(chunk);
}

void RiffSave(HRiff riff, TArray<uint8_t>* buffer) {
    CRiff* object = GetRiff(riff);
    ASSERT_MSG(buffer, "buffer");
    uint32_t start = buffer->Count();
    ASSERT_MSG(start + object->m_bytes <= UINT32_MAX, "bytes");
    // The array is sized in full before its pointer is taken, since growing it later could move
    // the bytes. Contents already in `buffer` stay in front of the container.
    buffer->SetCount(start + uint32_t(object->m_bytes));
    uint8_t* ptr = buffer->Ptr() + start;
    uint8_t* term = ptr + object->m_bytes;
    Put32(ptr, RIFF_SIGNATURE);
    ptr[4] = uint8_t(object->m_type);
    ptr += RIFF_HEADER_BYTES;
    for (RiffChunk* chunk = object->m_chunks.Head(); chunk; chunk = object->m_chunks.Next(chunk)) {
        // This also leaves out a chunk whose write lock is still held, in step with the total.
        if (!chunk->bytes)
            continue;
        uint8_t* chunkTerm = ptr + Footprint(chunk);
        ASSERT_MSG(chunkTerm <= term, "chunkTerm <= term");
        Put32(ptr, chunk->key.m_value);
        Put32(ptr + 4, chunk->bytes);
        std::memcpy(ptr + RIFF_CHUNK_HEADER_BYTES, chunk->data, chunk->bytes);
        ptr = chunkTerm;
    }
    // The chunks must fill the computed size exactly. With one chunk of 3 bytes, `ptr` goes from 5
    // to 16, the total; a mismatch means that the total and the chunks have drifted apart.
    ASSERT_MSG(ptr == term, "ptr == term");
}

// `end` is a wchar_t pointer, so a chunk's size in bytes has to be turned into characters before
// it is added to the start.
const wchar_t* StrMultiNext(const wchar_t** cursor, const wchar_t* end) {
    return MultiNext(cursor, end);
}

const char* StrMultiNextA(const char** cursor, const char* end) {
    return MultiNext(cursor, end);
}
