/*
 * Packs messages from several threads into shared chunks and hands them to one reader in posting
 * order. A post copies its parts behind a small header at the end of the tail chunk, under the
 * lock, and takes another chunk when the tail lacks room. A reader moves the whole chunk list to
 * itself when made, so it walks the messages without the lock and takes it again only to give
 * chunks back. Finished chunks wait in a second list, where posts made before the next reader
 * starts can pick them up. The queue must outlive its readers.
 */
#include "base/rtl/lock.h"
#include "engine/event/eventqueue.h"

#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/log.h"
#include "engine/event/event.h"

// A chunk has a single link, so it is in one list at a time: the queue's m_chunks or m_emptied, or
// a reader's m_chunks. read <= write <= size holds throughout.
struct EventQueueChunk {
    TLink<EventQueueChunk> link;
    uint32_t read;   // where the next message to read starts
    uint32_t write;  // where the next message goes
    uint32_t size;   // of the data area, which follows the header
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

// A message in a chunk: this header, then the data; the next message starts at the next multiple
// of 4. A message never spans two chunks.
struct MessageHdr {
    uint16_t id;  // with EVENT_SOURCE_FLAG and EVENT_SECRET_FLAG
    uint16_t bytes;
};

// A message that needs more than this, header included, gets a chunk of whole 1024s: 65535 bytes
// of data make 65539 with the header, and so a chunk of 66560.
const uint32_t EVENT_CHUNK_BYTES = 8192;
const uint32_t EVENT_CHUNK_GRAIN = 1024;
const uint32_t EVENT_MESSAGE_ALIGN = 4;

uint32_t RoundUp(uint32_t value, uint32_t grain) {
    return (value + grain - 1) / grain * grain;
}

void FreeChunks(TList<EventQueueChunk>* chunks) {
    while (EventQueueChunk* chunk = chunks->Head()) {
        chunks->Unlink(chunk);
        MemDeleteObject(chunk);
    }
}

}  // namespace

CEventQueue::CEventQueue() {
    OsCritSectInit(&m_lock);
    // The reader's list uses the same offset, which lets a chunk move between the lists without
    // being copied.
    m_chunks.SetLinkOffset(int32_t(offsetof(EventQueueChunk, link)));
    m_emptied.SetLinkOffset(int32_t(offsetof(EventQueueChunk, link)));
}

// Takes no lock, so no thread may still be posting and no reader may be alive.
CEventQueue::~CEventQueue() {
    FreeChunks(&m_chunks);
    FreeChunks(&m_emptied);
    OsCritSectDestroy(&m_lock);
}

void CEventQueue::SetDefaultSource(bool source) {
    CScopedLock lock(&m_lock);
    m_defaultSource = source;
}

bool CEventQueue::Post(uint32_t id, const void* data, uint32_t bytes, const void* data2, uint32_t bytes2,
                       bool source) {
    ASSERT_MSG(!bytes || data, "!bytes || data");
    ASSERT_MSG(!bytes2 || data2, "!bytes2 || data2");
    EventPart parts[2] = {{data, bytes}, {data2, bytes2}};
    return PostParts(id, parts, 2, source, false);
}

bool CEventQueue::Post(uint32_t id, const void* data, uint32_t bytes) {
    ASSERT_MSG(!bytes || data, "!bytes || data");
    EventPart part = {data, bytes};
    // The lock is left before PostParts takes it for itself; a change of the default in between
    // affects later posts only.
    CScopedLock lock(&m_lock);
    bool source = m_defaultSource;
    lock.Leave();
    return PostParts(id, &part, 1, source, false);
}

bool CEventQueue::PostApp(uint32_t sourceId, uint32_t code, const EventPart* parts, uint32_t count, bool secret) {
    // The head and up to three parts travel together; the application's own parts come after it.
    const uint32_t EVENT_APP_PARTS = 4;
    // The array below has four places and the head takes the first.
    ASSERT(count < EVENT_APP_PARTS);
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_MSG(!parts[i].bytes || parts[i].data, "!bytes || data");
        total += parts[i].bytes;
    }
    // A total that does not fit is refused below, whatever the head says.
    EventAppHead head = {sourceId, code, uint32_t(total)};
    // PostParts copies the data before it returns, so the head can live on the stack. It counts
    // towards EVENT_MAX_BYTES like the other parts.
    EventPart all[EVENT_APP_PARTS] = {{&head, sizeof(head)}};
    for (uint32_t i = 0; i < count; ++i)
        all[i + 1] = parts[i];
    CScopedLock lock(&m_lock);
    bool source = m_defaultSource;
    lock.Leave();
    return PostParts(EVENT_APP, all, count + 1, source, secret);
}

bool CEventQueue::IsEmpty() {
    CScopedLock lock(&m_lock);
    // A chunk listed here holds at least one unread message: ChunkFor adds one only for a message
    // about to be written, and a reader keeps back a first chunk that it has read to the end.
    bool empty = m_chunks.IsEmpty();
    return empty;
}

uint32_t CEventQueue::TotalBytes() {
    CScopedLock lock(&m_lock);
    uint32_t total = 0;
    for (EventQueueChunk* chunk = m_chunks.Head(); chunk; chunk = m_chunks.Next(chunk))
        total += chunk->write;
    return total;
}

bool CEventQueue::PostParts(uint32_t id, const EventPart* parts, uint32_t count, bool source, bool secret) {
    // The flags share the 16-bit id field, so an id of 0x4000 or more would come out of Next as
    // another id.
    ASSERT_MSG(id < EVENT_SECRET_FLAG, "hdr.id < SOURCE_FLAG");
    // 64 bits, as two 32-bit sizes could wrap to a small sum and pass the limit.
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i)
        bytes += parts[i].bytes;
    // The length field would wrap: refuse the message rather than deliver a cut one.
    if (bytes > EVENT_MAX_BYTES) {
        LogMsg(2, "Event %u: %llu bytes of data is too much for one message", unsigned(id), (unsigned long long)bytes);
        return false;
    }

    CScopedLock lock(&m_lock);
    // Checked and set under one lock, so no message can slip in behind EVENT_QUIT.
    if (m_closed)
        return false;
    uint32_t messageBytes = uint32_t(sizeof(MessageHdr) + bytes);
    EventQueueChunk* chunk = ChunkFor(messageBytes);
    uint8_t* at = chunk->Data() + chunk->write;
    MessageHdr hdr = {uint16_t(id | (source ? EVENT_SOURCE_FLAG : 0) | (secret ? EVENT_SECRET_FLAG : 0)),
                      uint16_t(bytes)};
    std::memcpy(at, &hdr, sizeof(hdr));
    at += sizeof(hdr);
    for (uint32_t i = 0; i < count; ++i) {
        // An empty part may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (parts[i].bytes)
            std::memcpy(at, parts[i].data, parts[i].bytes);
        at += parts[i].bytes;
    }
    // One byte of data at position 0 needs 5 bytes and moves write to 8. Chunk sizes are multiples
    // of 4, so the rounding cannot pass the end.
    chunk->write = RoundUp(chunk->write + messageBytes, EVENT_MESSAGE_ALIGN);
    if (id == EVENT_QUIT)
        m_closed = true;
    return true;
}

// Under the lock: the chunk whose free room takes `messageBytes`.
EventQueueChunk* CEventQueue::ChunkFor(uint32_t messageBytes) {
    EventQueueChunk* tail = m_chunks.Tail();
    if (tail && tail->size - tail->write >= messageBytes)
        return tail;
    uint32_t size = messageBytes <= EVENT_CHUNK_BYTES ? EVENT_CHUNK_BYTES : RoundUp(messageBytes, EVENT_CHUNK_GRAIN);
    EventQueueChunk* chunk = nullptr;
    // The first chunk with enough room is taken and keeps its own size, which may be more than
    // this message needs.
    for (EventQueueChunk* emptied = m_emptied.Head(); emptied; emptied = m_emptied.Next(emptied)) {
        if (emptied->size >= messageBytes) {
            chunk = emptied;
            break;
        }
    }
    if (!chunk) {
        chunk = MemNewObjectSized<EventQueueChunk>(sizeof(EventQueueChunk) + size, __FILE__, __LINE__);
        chunk->size = size;
    }
    chunk->read = 0;
    chunk->write = 0;
    m_chunks.Link(chunk);
    return chunk;
}

CEventQueueReader::CEventQueueReader(CEventQueue* queue) : m_queue(queue) {
    m_chunks.SetLinkOffset(int32_t(offsetof(EventQueueChunk, link)));
    CScopedLock lock(&queue->m_lock);
    // Chunks that no post has reused since the last drain are freed here, so a burst does not hold
    // its memory for good.
    FreeChunks(&queue->m_emptied);
    m_chunks.Link(&queue->m_chunks, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
}

CEventQueueReader::~CEventQueueReader() {
    CScopedLock lock(&m_queue->m_lock);
    // Next reads only from the first chunk, so no other can be partly read. Put back fully read,
    // it would make IsEmpty report a message that is not there.
    EventQueueChunk* first = m_chunks.Head();
    if (first && first->read == first->write)
        m_queue->m_emptied.Link(first);
    // Unread messages go ahead of anything posted during the drain.
    m_queue->m_chunks.Link(&m_chunks, nullptr, nullptr, LIST_LINK_AFTER, nullptr);
}

const void* CEventQueueReader::Next(uint32_t* id, uint32_t* bytes, bool* source, bool* secret) {
    for (;;) {
        EventQueueChunk* chunk = m_chunks.Head();
        if (!chunk)
            return nullptr;
        if (chunk->read < chunk->write) {
            MessageHdr hdr;
            std::memcpy(&hdr, chunk->Data() + chunk->read, sizeof(hdr));
            // Kept for PutBack, because the start of a message cannot be worked out from the start
            // of the next.
            m_last = chunk->read;
            const uint8_t* data = chunk->Data() + chunk->read + sizeof(hdr);
            chunk->read = RoundUp(chunk->read + uint32_t(sizeof(hdr)) + hdr.bytes, EVENT_MESSAGE_ALIGN);
            *id = hdr.id & ~(EVENT_SOURCE_FLAG | EVENT_SECRET_FLAG);
            *bytes = hdr.bytes;
            *source = (hdr.id & EVENT_SOURCE_FLAG) != 0;
            if (secret)
                *secret = (hdr.id & EVENT_SECRET_FLAG) != 0;
            return data;
        }
        // From here on a post may overwrite the chunk, which is why data from the previous call
        // ends with this one. Linking it there takes it out of the reader's list, so the loop goes
        // on with the next chunk.
        CScopedLock lock(&m_queue->m_lock);
        m_queue->m_emptied.Link(chunk);
    }
}

void CEventQueueReader::PutBack(uint32_t id, uint32_t bytes, bool source) {
    EventQueueChunk* chunk = m_chunks.Head();
    // The message's chunk is still first, since only a further Next would move it away. After Next
    // has returned null there is nothing to step back to.
    ASSERT(chunk);
    ASSERT_MSG(int(bytes + sizeof(MessageHdr)) <= int(chunk->read),
               "(int)(bytes + sizeof(Hdr)) <= node->curr - node->data");
    MessageHdr hdr;
    std::memcpy(&hdr, chunk->Data() + m_last, sizeof(hdr));
    ASSERT_MSG((hdr.id & ~EVENT_SECRET_FLAG) == (id | (source ? EVENT_SOURCE_FLAG : 0)) && hdr.bytes == bytes,
               "((Hdr *)node->curr)->id == source ? id & SOURCE_FLAG : id");
    chunk->read = m_last;
}
