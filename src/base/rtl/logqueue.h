// The in-memory log queue: while readers are open, every logged message is kept until all of
// them have read past it, so that the crash report can copy what was logged. Start-up opens a
// reader that never reads; of what it keeps, only the newest LOG_QUEUE_RETAIN_MAX messages stay.
#pragma once

#include <cstdint>

struct LogQueueReader;

// The severity LogQueueRead answers when no message is waiting.
const int LOG_QUEUE_NONE = 4;

// Flag of LogQueueOpen: the reader starts before every retained message.
const uint32_t LOG_QUEUE_FROM_START = 1;

// The most messages the queue keeps; beyond them the oldest go, except a message a reader was
// just handed.
const uint32_t LOG_QUEUE_RETAIN_MAX = 1024;

// A new reader, placed before every retained message with LOG_QUEUE_FROM_START, else after them.
LogQueueReader* LogQueueOpen(uint32_t flags);

// The next message for `reader` with its severity, or null with LOG_QUEUE_NONE when none is
// waiting. The text stays valid until this reader's next read or its close.
const wchar_t* LogQueueRead(LogQueueReader* reader, int* severity);

// Closes `reader` (non-null); the messages only it still needed go.
void LogQueueClose(LogQueueReader* reader);

// Calls `visit` with every retained message, oldest first, and its severity, as a reader opened
// with LOG_QUEUE_FROM_START would read them, under the log lock: `visit` must not log. Takes
// nothing from the heap, so that the report of exhausted memory can still copy the log.
void LogQueueVisit(void (*visit)(void* context, int severity, const wchar_t* text), void* context);

// --- For tests only ---

// The number of messages the queue keeps.
uint32_t LogQueueTestMessageCount();
