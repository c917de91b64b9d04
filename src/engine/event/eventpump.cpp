#include <atomic>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeidle.h"
#include "base/os/win32/osguard.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/event/eventcontext.h"
#include "engine/event/eventinput.h"
#include "engine/event/eventrecord.h"

namespace {

// The last stretch of a frame period that is spun through rather than slept through.
const int64_t EVENT_SPIN_US = 250;

// Scheduler answers that tell the worker to yield instead of sleeping.
const uint32_t EVENT_SCHEDULE_YIELD = 1;

const size_t EVENT_GAME_CONTEXT_CHARS = 256;

// The data of EVENT_CHECK_VALUES.
struct CheckValues {
    uint32_t value1;
    uint32_t value2;
};

uint32_t LiveMode(const EventContext* context) {
    return (context->flags & EVENT_CONTEXT_PLAYBACK) ? 0 : EVENT_MODE_SOURCE;
}

// The counter that paces frames, in microseconds when a test set it.
std::atomic<uint64_t (*)()> s_testCounterUs{nullptr};

uint64_t ReadCounter() {
    uint64_t (*counterUs)() = s_testCounterUs.load();
    return counterUs ? counterUs() : OsTimeGetCounter();
}

// Microseconds left of the frame period since the context's frame began; negative when late.
int64_t FrameTimeLeft(const EventContext* context, uint64_t periodUs) {
    if (!context->frameStart)
        return -1;
    uint64_t ticks = ReadCounter() - context->frameStart;
    uint32_t us = s_testCounterUs.load() ? uint32_t(ticks) : OsTimeCounterToUs(ticks);
    return int64_t(periodUs) - int64_t(us);
}

void DeliverWord(EventContext* context, uint32_t id, uint32_t value) {
    IEventDeliver(context, LiveMode(context), id, &value, sizeof(value));
}

// A playback context whose recording has ended goes on as a live one, or quits.
bool ContinueAfterPlayback(EventContext* context) {
    if (context->flags & EVENT_CONTEXT_QUIT_AT_END) {
        IEventDeliver(context, LiveMode(context), EVENT_QUIT, nullptr, 0);
        return false;
    }
    if (!(context->flags & EVENT_CONTEXT_STARTED)) {
        EventStartHead head = {ExeTimeGetFileTime(), context->now, 0};
        IEventDeliver(context, LiveMode(context), EVENT_START, &head, sizeof(head));
    }
    if (!(context->flags & EVENT_CONTEXT_LIVE_AGAIN))
        IEventDeliver(context, LiveMode(context), EVENT_PLAYBACK_LIVE, nullptr, 0);
    return true;
}

// One frame of live play: the time event, the queued events, the due timers, the frame event.
void PumpLive(EventContext* context, uint32_t elapsed) {
    if ((context->flags & EVENT_CONTEXT_PLAYBACK) && !ContinueAfterPlayback(context))
        return;
    if (!(context->flags & EVENT_CONTEXT_STARTED)) {
        IEventDrain(context);  // delivers the start event
        return;
    }
    DeliverWord(context, EVENT_TIME, elapsed);
    IEventDrain(context);
    if (context->flags & EVENT_CONTEXT_QUITTING)
        return;
    // The one place where timers run: after the events, before the frame that shows their effect.
    IEventRunDueTimers(context);
    DeliverWord(context, EVENT_FRAME, elapsed);
    CheckValues checks = {context->wake.check1, context->wake.check2};
    IEventDeliver(context, LiveMode(context), EVENT_CHECK_VALUES, &checks, sizeof(checks));
}

struct PumpCall {
    EventContext* context;
    uint32_t now;
};

bool PumpGuarded(void* param) {
    PumpCall* call = static_cast<PumpCall*>(param);
    return EventContextPump(call->context, call->now);
}

// Tells the crash report which game context failed.
void ReportGameContext(void*) {
    EventContext* context = IEventContextCurrent();
    if (!context || !(context->flags & EVENT_CONTEXT_INTERACTIVE))
        return;
    uint32_t seconds = (ExeClockMs() - context->createTime) / 1000;
    char text[EVENT_GAME_CONTEXT_CHARS];
    StrPrintfA(text, EVENT_GAME_CONTEXT_CHARS, "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n",
               context->mapId, unsigned(context->flags), seconds / 3600, seconds / 60 % 60, seconds % 60);
    ErrDumpAddSection("Game Context", text);
}

template <class T>
T Read(const void* data, uint32_t bytes) {
    ASSERT_MSG(bytes >= sizeof(T), "bytes >= sizeof(data)");
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

}  // namespace

void IEventDrain(EventContext* context) {
    CEventQueueReader reader(&context->queue);
    uint32_t id;
    uint32_t bytes;
    bool source;
    bool secret;
    while (const void* data = reader.Next(&id, &bytes, &source, &secret)) {
        IEventDeliver(context, (source ? EVENT_MODE_SOURCE : 0) | (secret ? EVENT_MODE_SECRET : 0), id, data, bytes);
        // Key material does not outlive its handlers in a chunk that waits for reuse.
        if (secret)
            MemWipe(const_cast<void*>(data), bytes);
    }
}

void IEventDeliver(EventContext* context, uint32_t mode, uint32_t id, const void* data, uint32_t bytes) {
    EventInputOnDeliver(id, data, bytes);
    void* out = nullptr;
    switch (id) {
    case EVENT_TIME: context->gameTime = TimeAdvance(Read<uint32_t>(data, bytes)); break;
    case EVENT_FRAME:
        context->wake = {0, 0, EVENT_WAKE_MAX_SLEEP};
        out = &context->wake;
        break;
    case EVENT_START: {
        EventStartHead head = Read<EventStartHead>(data, bytes);
        TimeSetContextTime(head.fileTime, head.msTime);
        context->flags |= EVENT_CONTEXT_STARTED;
        context->gameTime = context->gameTimeStart = head.msTime;
        break;
    }
    case EVENT_QUIT: context->flags |= EVENT_CONTEXT_QUITTING; break;
    case EVENT_PLAYBACK_LIVE: context->flags |= EVENT_CONTEXT_LIVE_AGAIN; break;
    case EVENT_CHECK_VALUES: {
        CheckValues recorded = Read<CheckValues>(data, bytes);
        if (recorded.value1 != context->wake.check1 || recorded.value2 != context->wake.check2) {
            uint32_t values[4] = {recorded.value1, recorded.value2, context->wake.check1, context->wake.check2};
            IEventDispatch(context, 0, EVENT_REPLAY_MISMATCH, sizeof(values), values, nullptr);
        }
        break;
    }
    default: break;
    }
    // The start event is recorded once its handler ran: it wipes the password from the data.
    bool recordLater = id == EVENT_START;
    bool source = (mode & EVENT_MODE_SOURCE) != 0;
    bool secret = (mode & EVENT_MODE_SECRET) != 0;
    mode &= ~EVENT_MODE_SECRET;
    if (!recordLater)
        EventRecordAppend(context, id, source, secret, data, bytes);
    if (id >= EVENTS)
        return;
    uint32_t flags = context->flags & ~(EVENT_CONTEXT_DISPATCH_REPLAYED | EVENT_CONTEXT_DISPATCH_SOURCE);
    if (mode & EVENT_MODE_REPLAYED)
        flags |= EVENT_CONTEXT_DISPATCH_REPLAYED;
    if (mode & EVENT_MODE_SOURCE)
        flags |= EVENT_CONTEXT_DISPATCH_SOURCE;
    context->flags = flags;
    IEventDispatch(context, mode, id, bytes, data, out);
    if (recordLater)
        EventRecordAppend(context, id, source, secret, data, bytes);
}

bool EventContextPump(EventContext* context, uint32_t now) {
    int32_t gap = int32_t(now - context->now);
    uint32_t elapsed = gap <= 0 ? 0 : uint32_t(gap) >= EVENT_MAX_ELAPSED_MS ? EVENT_MAX_ELAPSED_MS : uint32_t(gap);
    context->now = now;
    PropContextSet(context->propContext);
    if (context->flags & EVENT_CONTEXT_INTERACTIVE)
        EventInputStep(&context->queue);

    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    bool quitAll = state.quitAll;
    lock.Leave();
    if (quitAll)
        IEventDeliver(context, LiveMode(context), EVENT_QUIT, nullptr, 0);
    else if (!context->playback && context->streamQueue.IsEmpty())
        PumpLive(context, elapsed);
    else
        EventReplayStep(context);

    if (!(context->flags & EVENT_CONTEXT_QUITTING))
        return true;
    if (context->flags & EVENT_CONTEXT_INTERACTIVE)
        EventRecordSave(context);
    PropContextDestroy(context->propContext);
    return false;
}

uint32_t EventSchedule(uint32_t now, uint32_t worker) {
    ASSERT_MSG(worker, "threadId");
    uint32_t seq0 = IEventNextSequence();
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    uint32_t result = EXE_IDLE_NO_WISH;
    bool isInteractive = false;
    while (EventContext* context = state.heap.Top()) {
        // An interactive context stays with the worker that pumped it first.
        if (context->ownerThread && context->ownerThread != worker) {
            result = EVENT_SCHEDULE_YIELD;
            break;
        }
        context->ownerThread = worker;
        isInteractive = true;
        result = 0;
        // A context put back during this call carries a later sequence: it waits for the next.
        uint32_t due = uint32_t(context->schedule.m_priority);
        if (int32_t(seq0 - context->schedule.m_sequence) < 1 || int32_t(now - due) < 0) {
            if (int32_t(now - due) < 0 && state.framePeriodUs)
                result = due - now;
            break;
        }
        if (state.framePeriodUs) {
            int64_t left = FrameTimeLeft(context, state.framePeriodUs);
            if (left > EVENT_SPIN_US) {
                result = EVENT_SCHEDULE_YIELD;
                break;
            }
            while (left > 0)
                left = FrameTimeLeft(context, state.framePeriodUs);
            context->frameStart = ReadCounter();
        }

        state.heap.Remove(context);
        lock.Leave();
        PumpCall call = {context, now};
        bool lives = OsGuardCall(PumpGuarded, &call, ReportGameContext, nullptr);
        lock.Enter();
        if (!lives)
            continue;
        uint32_t next = context->now;
        if (state.framePeriodUs) {
            int64_t left = FrameTimeLeft(context, state.framePeriodUs);
            if (left > 0)
                next += uint32_t(left / 1000);
        }
        IEventSetDue(context, next);
        state.heap.Add(context);
    }
    lock.Leave();
    PropContextSet(nullptr);

    // The worker that owns the interactive context never gives up the idle role: it sleeps here,
    // briefly, instead of asking the executive for a pause.
    if (isInteractive && result != 0) {
        ExeSleep(result == EVENT_SCHEDULE_YIELD ? 0 : 1);
        result = 0;
    }
    ASSERT_MSG(!isInteractive || !result, "!isInteractive || !sleep");
    return result;
}

void EventTestSetCounter(uint64_t (*counterUs)()) {
    s_testCounterUs = counterUs;
}
