#include "base/rtl/lock.h"
#include "base/rtl/log.h"

#include <cstddef>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/list.h"
#include "base/rtl/logint.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

namespace {

// A rate-limited message is dropped while an equal one from the same line is younger than this.
const int32_t LOG_REPEAT_MS = 10000;
const int LOG_ONCE_SEVERITY = 1;

struct RepeatEntry {
    TLink<RepeatEntry> link;
    const char* file;
    int line;
    uint32_t time;
    wchar_t text[1];  // allocated to fit
};

struct LogState {
    LogState() {
        OsCritSectInit(&lock);
        repeats.SetLinkOffset(int32_t(offsetof(RepeatEntry, link)));
    }
    OsCritSect lock;
    LogSinkProc sinks[LOG_SINKS] = {};
    uint32_t calling[LOG_SINKS] = {};  // calls of each entry's sink under way, on any thread
    TList<RepeatEntry> repeats;        // oldest first
};

// Calls of each entry's sink under way on this thread, further up its stack: a removal from
// inside a sink does not wait for them.
thread_local uint32_t s_callingHere[LOG_SINKS];

// Waits between looks at the calls under way of a removed sink.
const uint32_t LOG_REMOVE_POLL_MS = 1;

// Built on first use, so that static initialisers may log, and never destroyed, so that exit
// code may.
LogState& State() {
    static LogState* s_state = MemNewObject<LogState>(__FILE__, __LINE__);
    return *s_state;
}

void CheckSeverity(int severity) {
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
}

// Calls each sink outside the lock, taking it from the table just before its call, so that a sink
// removed meanwhile is not called.
void Deliver(int severity, const wchar_t* text) {
    LogState& state = State();
    for (int i = 0; i < LOG_SINKS; ++i) {
        CScopedLock lock(&state.lock);
        LogSinkProc sink = state.sinks[i];
        if (!sink)
            continue;
        ++state.calling[i];
        lock.Leave();
        ++s_callingHere[i];
        sink(severity, text);
        --s_callingHere[i];
        lock.Enter();
        --state.calling[i];
    }
}

// Under the lock: empties the entry of `sink` and answers it, or LOG_SINKS when there is none.
int ClearSink(LogState& state, LogSinkProc sink) {
    int entry = 0;
    while (entry < LOG_SINKS && state.sinks[entry] != sink)
        ++entry;
    if (entry < LOG_SINKS)
        state.sinks[entry] = nullptr;
    return entry;
}


// Under the lock: forgets the entries older than the limit and answers whether an equal message
// from the same line remains.
bool IsRecentRepeat(LogState& state, const RepeatEntry* message) {
    while (RepeatEntry* oldest = state.repeats.Head()) {
        if (int32_t(message->time - oldest->time) < LOG_REPEAT_MS)
            break;
        state.repeats.Unlink(oldest);
        MemDeleteObject(oldest);
    }
    for (RepeatEntry* entry = state.repeats.Head(); entry; entry = state.repeats.Next(entry)) {
        if (entry->file == message->file && entry->line == message->line && !StrCmp(entry->text, message->text))
            return true;
    }
    return false;
}

// The rate limit over a text that is already formatted. Its entry is made before the lock is
// taken, even for a message that turns out to be a repeat: a thread that runs out of memory while
// another one reports is ended where it stands, and must not hold the lock the report needs.
void DeliverOnce(const char* file, int line, const wchar_t* text) {
    LogState& state = State();
    size_t bytes = offsetof(RepeatEntry, text) + StrBytes(text);
    RepeatEntry* entry = MemNewObjectSized<RepeatEntry>(bytes, "p:\\code\\base\\rtl\\log.cpp", 177);
    entry->file = file;
    entry->line = line;
    entry->time = TimeGetMs();
    StrCopy(entry->text, text, StrLen(text) + 1);
    CScopedLock lock(&state.lock);
    if (IsRecentRepeat(state, entry)) {
        lock.Leave();
        MemDeleteObject(entry);
        return;
    }
    state.repeats.Link(entry);
    lock.Leave();
    Deliver(LOG_ONCE_SEVERITY, text);
}

// Delivers a formatted text, rate-limited when it names its source `file`.
void DeliverFrom(int severity, const char* file, int line, const wchar_t* text) {
    if (file)
        DeliverOnce(file, line, text);
    else
        Deliver(severity, text);
}

void LogAnsiV(int severity, const char* file, int line, const char* format, va_list args) {
    ASSERT(format);
    CheckSeverity(severity);
    char ansi[LOG_MESSAGE_CHARS];
    StrPrintfVA(ansi, LOG_MESSAGE_CHARS, format, args);
    wchar_t text[LOG_MESSAGE_CHARS];
    OsStrToWide(text, ansi, LOG_MESSAGE_CHARS);
    DeliverFrom(severity, file, line, text);
}

void LogWideV(int severity, const char* file, int line, const wchar_t* format, va_list args) {
    ASSERT(format);
    CheckSeverity(severity);
    wchar_t text[LOG_MESSAGE_CHARS];
    StrPrintfV(text, LOG_MESSAGE_CHARS, format, args);
    DeliverFrom(severity, file, line, text);
}

}  // namespace

OsCritSect* ILogLock() {
    return &State().lock;
}

void LogSinkAdd(LogSinkProc sink) {
    LogState& state = State();
    CScopedLock lock(&state.lock);
    int free = 0;
    while (free < LOG_SINKS && state.sinks[free])
        ++free;
    ASSERT(free < LOG_SINKS);
    state.sinks[free] = sink;
}

void ILogSinkRemove(LogSinkProc sink) {
    LogState& state = State();
    CScopedLock lock(&state.lock);
    ClearSink(state, sink);
}

void LogSinkRemove(LogSinkProc sink) {
    LogState& state = State();
    CScopedLock lock(&state.lock);
    int entry = ClearSink(state, sink);
    if (entry == LOG_SINKS)
        return;
    // Calls that took the sink from the table before it left end before the caller may take its
    // sink's state down.
    while (state.calling[entry] > s_callingHere[entry]) {
        lock.Leave();
        ExeSleep(LOG_REMOVE_POLL_MS);
        lock.Enter();
    }
}

void LogMsg(int severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogAnsiV(severity, nullptr, 0, format, args);
    va_end(args);
}

void LogMsgUnicode(int severity, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    LogMsgUnicodeV(severity, format, args);
    va_end(args);
}

void LogMsgUnicodeV(int severity, const wchar_t* format, va_list args) {
    ASSERT_MSG(args, "argListPtr");
    LogWideV(severity, nullptr, 0, format, args);
}

void LogMsgOnceA(int severity, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogAnsiV(severity, file, line, format, args);
    va_end(args);
}

void LogMsgOnce(int severity, const char* file, int line, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    LogWideV(severity, file, line, format, args);
    va_end(args);
}
