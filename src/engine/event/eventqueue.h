// The queue of an event context, and of its stream of replayed events: posted from any thread,
// drained once per pump by the thread that pumps the context. Messages are packed into chunks of
// at least 8 KB that are reused, so posting does not allocate per message, and a drain takes all
// pending chunks in one step, so posters never wait for handlers.
#pragma once

#include <cstdint>

#include "base/rtl/lock.h"
#include "base/rtl/list.h"

struct EventQueueChunk;

// The source bit of a message's id, and the bit of a message whose data a recording keeps zeroed.
const uint32_t EVENT_SOURCE_FLAG = 0x8000;
const uint32_t EVENT_SECRET_FLAG = 0x4000;

// The most data one message carries: its length field is 16 bits.
const uint32_t EVENT_MAX_BYTES = 0xFFFF;

// A piece of a message's data.
struct EventPart {
    const void* data;
    uint32_t bytes;
};

class CEventQueue {
public:
    CEventQueue();
    ~CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    // Whether posts that give no source bit carry it.
    void SetDefaultSource(bool source);

    // Appends event `id` (below EVENT_SOURCE_FLAG) whose data is `bytes` at `data` followed by
    // `bytes2` at `data2`, with the source bit `source` (or the default). False, posting nothing,
    // when the queue is closed or the data would pass EVENT_MAX_BYTES (logged). Posting EVENT_QUIT
    // closes the queue after it.
    bool Post(uint32_t id, const void* data, uint32_t bytes, const void* data2, uint32_t bytes2, bool source);
    bool Post(uint32_t id, const void* data, uint32_t bytes);

    // Appends an application message: EventAppHead {sourceId, code, total bytes} then the parts;
    // `secret` marks data that holds key material, which a recording keeps zeroed.
    bool PostApp(uint32_t sourceId, uint32_t code, const EventPart* parts, uint32_t count, bool secret);

    // Whether no message waits.
    bool IsEmpty();

    // The bytes written into the chunks the queue holds, message headers and padding included,
    // the read part of a chunk that a drain left unfinished too. A drain's chunks are its own.
    uint32_t TotalBytes();

private:
    friend class CEventQueueReader;

    bool PostParts(uint32_t id, const EventPart* parts, uint32_t count, bool source, bool secret);
    EventQueueChunk* ChunkFor(uint32_t messageBytes);

    OsCritSect m_lock;
    bool m_closed = false;
    bool m_defaultSource = false;
    TList<EventQueueChunk> m_chunks;   // holding messages, oldest first
    TList<EventQueueChunk> m_emptied;  // read to the end, kept for reuse
};

// A drain of a queue: takes every chunk present when it is made; what is posted meanwhile waits
// for the next drain. Messages not read when it ends go back to the front of the queue. For the
// thread that pumps the queue's context.
class CEventQueueReader {
public:
    explicit CEventQueueReader(CEventQueue* queue);
    ~CEventQueueReader();
    CEventQueueReader(const CEventQueueReader&) = delete;
    CEventQueueReader& operator=(const CEventQueueReader&) = delete;

    // The data of the next message with its id, byte count and source bit, and through `secret`
    // when not null whether it was posted as secret; null at the end. The data stays valid until
    // the next call.
    const void* Next(uint32_t* id, uint32_t* bytes, bool* source, bool* secret = nullptr);

    // Steps back over the message just read (`id`, `bytes`, `source` as Next told them), so that
    // the next read, in this drain or the next, returns it again.
    void PutBack(uint32_t id, uint32_t bytes, bool source);

private:
    CEventQueue* m_queue;
    TList<EventQueueChunk> m_chunks;
    uint32_t m_last = 0;  // where the message just read starts in the first chunk
};
