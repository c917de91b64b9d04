#include "base/rtl/lock.h"
#include "base/rtl/logqueue.h"

#include <atomic>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/logint.h"
#include "base/rtl/str.h"

// The queue holds messages and readers in time order; a reader's severity word holds the mark.
struct LogNode {
    TLink<LogNode> link;
    int32_t severity;
};

struct LogQueueReader {
    LogNode node;
    uint32_t returned;  // 1 when the message right after the reader was the last one handed to it
};

namespace {

struct LogMessage {
    LogNode node;
    wchar_t text[1];  // allocated to fit
};

// Both kinds begin with their node, so a node converts to the record that holds it.
LogMessage* MessageOf(LogNode* node) {
    return reinterpret_cast<LogMessage*>(node);
}
LogQueueReader* ReaderOf(LogNode* node) {
    return reinterpret_cast<LogQueueReader*>(node);
}

struct LogQueue {
    LogQueue() { nodes.SetLinkOffset(int32_t(offsetof(LogNode, link))); }
    TList<LogNode> nodes;
    uint32_t readerCount = 0;
    uint32_t messageCount = 0;
};

// The queue once it exists: a visit must not make it, since that could need memory that is gone.
std::atomic<LogQueue*> s_made;

// Guarded by the log lock; never destroyed, so that exit code may still log.
LogQueue& Queue() {
    static LogQueue* s_queue = s_made = MemNewObject<LogQueue>(__FILE__, __LINE__);
    return *s_queue;
}

bool IsReader(const LogNode* node) {
    return node->severity == LOG_QUEUE_NONE;
}

void FreeMessage(LogQueue& queue, LogNode* node) {
    queue.nodes.Unlink(node);
    LogMessage* message = MessageOf(node);
    MemDeleteObject(message);
    --queue.messageCount;
}

// Frees the messages that every reader has passed: those before the first reader.
void FreeReadMessages(LogQueue& queue) {
    while (LogNode* head = queue.nodes.Head()) {
        if (IsReader(head))
            return;
        FreeMessage(queue, head);
    }
}

// Drops the oldest messages beyond the limit, keeping each one that a reader was just handed.
void TrimOldest(LogQueue& queue) {
    bool pinned = false;
    for (LogNode* node = queue.nodes.Head(); node && queue.messageCount > LOG_QUEUE_RETAIN_MAX;) {
        LogNode* next = queue.nodes.Next(node);
        if (IsReader(node)) {
            pinned = pinned || ReaderOf(node)->returned;
        } else if (pinned) {
            pinned = false;
        } else {
            FreeMessage(queue, node);
        }
        node = next;
    }
}

void QueueSink(int severity, const wchar_t* text) {
    size_t bytes = offsetof(LogMessage, text) + StrBytes(text);
    LogMessage* message = MemNewObjectSized<LogMessage>(bytes, "p:\\code\\base\\rtl\\log.cpp", 104);
    message->node.severity = severity;
    StrCopy(message->text, text, StrLen(text) + 1);
    LogQueue& queue = Queue();
    CScopedLock lock(ILogLock());
    // The last reader may have closed since the message set out: nobody would free it.
    if (!queue.readerCount) {
        lock.Leave();
        MemDeleteObject(message);
        return;
    }
    queue.nodes.Link(&message->node);
    ++queue.messageCount;
    TrimOldest(queue);
}

}  // namespace

LogQueueReader* LogQueueOpen(uint32_t flags) {
    LogQueueReader* reader = MemNewObject<LogQueueReader>("p:\\code\\base\\rtl\\log.cpp", 364);
    reader->node.severity = LOG_QUEUE_NONE;
    reader->returned = 0;
    LogQueue& queue = Queue();
    CScopedLock lock(ILogLock());
    queue.nodes.Link(&reader->node, (flags & LOG_QUEUE_FROM_START) ? LIST_LINK_AFTER : LIST_LINK_BEFORE, nullptr);
    if (queue.readerCount++ == 0)
        LogSinkAdd(QueueSink);
    return reader;
}

const wchar_t* LogQueueRead(LogQueueReader* reader, int* severity) {
    LogNode* node = reader ? &reader->node : nullptr;
    ASSERT(node);
    LogQueue& queue = Queue();
    CScopedLock lock(ILogLock());
    LogNode* found = nullptr;
    for (LogNode* next = queue.nodes.Next(node); next; next = queue.nodes.Next(next)) {
        if (IsReader(next))
            continue;
        if (reader->returned) {
            reader->returned = 0;  // handed out by the previous read
            continue;
        }
        found = next;
        break;
    }
    queue.nodes.Link(node, LIST_LINK_BEFORE, found);
    FreeReadMessages(queue);
    const wchar_t* text = nullptr;
    if (found) {
        *severity = found->severity;
        reader->returned = 1;
        text = MessageOf(found)->text;
    } else {
        *severity = LOG_QUEUE_NONE;
        reader->returned = 0;
    }
    return text;
}

void LogQueueClose(LogQueueReader* reader) {
    ASSERT_MSG(reader, "logQ");
    LogQueue& queue = Queue();
    CScopedLock lock(ILogLock());
    queue.nodes.Unlink(&reader->node);
    MemDeleteObject(reader);
    FreeReadMessages(queue);
    if (--queue.readerCount == 0)
        ILogSinkRemove(QueueSink);
}

void LogQueueVisit(void (*visit)(void* context, int severity, const wchar_t* text), void* context) {
    // Without a queue no reader was ever open, so nothing was retained.
    LogQueue* queue = s_made;
    if (!queue)
        return;
    CScopedLock lock(ILogLock());
    for (LogNode* node = queue->nodes.Head(); node; node = queue->nodes.Next(node)) {
        if (!IsReader(node))
            visit(context, node->severity, MessageOf(node)->text);
    }
}

uint32_t LogQueueTestMessageCount() {
    LogQueue& queue = Queue();
    CScopedLock lock(ILogLock());
    return queue.messageCount;
}
