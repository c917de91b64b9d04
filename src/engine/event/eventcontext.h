// Inside the event layer: the event context record, the state that the events lock guards, and
// the operations its files share. For the event layer's own files only.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/lock.h"
#include "base/rtl/list.h"
#include "base/rtl/priqueue.h"
#include "engine/event/event.h"
#include "engine/event/eventqueue.h"

struct PropContext;
struct EventPlayback;
struct EventRecorder;

// One registration of a handler, or a dispatch's cursor.
struct EventHandlerNode {
    uint32_t marker;  // 0 for a handler, 1 for a dispatch's cursor
    EventHandler handler;
    int32_t priority;
    TLink<EventHandlerNode> link;
};

// One pending timer of a context.
struct EventTimer {
    EventHandler handler;
    uint32_t param;
    uint32_t setTime;  // game time when it was set
    TPriLinkTime due;  // due game time
};

// Context flags.
const uint32_t EVENT_CONTEXT_INTERACTIVE = 0x1;        // polls input, paced by the frame rate
const uint32_t EVENT_CONTEXT_PLAYBACK = 0x4;           // replays a recording
const uint32_t EVENT_CONTEXT_SOURCE_ONLY = 0x8;        // replays only records of the source bit
const uint32_t EVENT_CONTEXT_QUIT_AT_END = 0x10;       // quits when the recording ends
const uint32_t EVENT_CONTEXT_NO_POST = 0x20;           // EventPost is refused
const uint32_t EVENT_CONTEXT_STARTED = 0x40;           // the start event was delivered
const uint32_t EVENT_CONTEXT_QUITTING = 0x80;          // the quit event was delivered
const uint32_t EVENT_CONTEXT_DISPATCH_REPLAYED = 0x100;
const uint32_t EVENT_CONTEXT_DISPATCH_SOURCE = 0x200;
const uint32_t EVENT_CONTEXT_REPLAY_WAITS = 0x400;     // the replay waits for real time to catch up
const uint32_t EVENT_CONTEXT_LIVE_AGAIN = 0x800;       // EVENT_PLAYBACK_LIVE was delivered
const uint32_t EVENT_CONTEXT_FAST_PLAYBACK = 0x1000;   // the replay does not wait for real time

// A delivery mode bit of the event layer's own, beside those of EventHdr::mode: the data holds key
// material (EventPostSecret), which a recording keeps zeroed. Handlers never see it.
const uint32_t EVENT_MODE_SECRET = 4;

// What a frame event's handlers may ask for until the next one.
const uint32_t EVENT_WAKE_MAX_SLEEP = 600000;

// The most game time one pump advances by, whatever time passed since the last one.
const uint32_t EVENT_MAX_ELAPSED_MS = 600000;

struct EventContext {
    EventContext();
    ~EventContext();

    std::atomic<uint32_t> flags{0};  // posting threads read it
    PropContext* propContext = nullptr;
    TList<EventHandlerNode> handlers[EVENTS];  // by id, in descending priority
    CEventQueue queue;
    CEventQueue streamQueue;  // replayed events, fed only during playback
    TPriQueue<EventTimer> timers;
    TPriLinkTimeSeq schedule;  // due time and sequence in the scheduler's heap, under the events lock
    EventWake wake = {0, 0, EVENT_WAKE_MAX_SLEEP};
    uint32_t now = 0;         // of the last pump, ExeClockMs scale
    uint32_t createTime = 0;
    uint32_t gameTime = 0;
    uint32_t gameTimeStart = 0;
    uint64_t frameStart = 0;  // counter value; 0 before the first paced pump
    uint32_t mapId = 0;
    EventPlayback* playback = nullptr;
    EventRecorder* recorder = nullptr;
    OsCritSect readyLock;          // guards the two below; posting threads take it
    TArray<uint32_t> readyFiles;   // file ids that arrived during a replay
    uint32_t awaitedFile = 0;      // the file id the replay waits for; 0: none
    uint32_t ownerThread = 0;  // the worker number that pumps it; 0 before its first pump
};

// The event layer's shared state, guarded by its lock.
struct EventState {
    EventState();
    OsCritSect lock;
    TPriQueue<EventContext> heap;  // by due time, then sequence
    uint32_t contextCount = 0;
    bool quitAll = false;
    uint64_t framePeriodUs = 0;  // of the target frame rate; 0: no cap
    void (*interactiveEnd)() = nullptr;
};

EventState& IEventState();

// A fresh scheduling sequence number.
uint32_t IEventNextSequence();

// The event context of the calling thread's current property context, or null.
EventContext* IEventContextCurrent();

// Under the events lock: makes `context` due at `due` with a fresh sequence number.
void IEventSetDue(EventContext* context, uint32_t due);

// Schedules the new context made current by `properties` and leaves no property context current;
// once every context was told to quit, destroys it instead.
void IEventContextSchedule(EventContext* context, PropContext* properties);

// Delivers the queued events of `context`.
void IEventDrain(EventContext* context);

// Delivers one event to `context`: input state, bookkeeping, recording, handlers.
void IEventDeliver(EventContext* context, uint32_t mode, uint32_t id, const void* data, uint32_t bytes);

// Calls the handlers of `id` in priority order until one consumes the event.
void IEventDispatch(EventContext* context, uint32_t mode, uint32_t id, uint32_t bytes, const void* data, void* out);

// Runs the context's timers that are due at its game time.
void IEventRunDueTimers(EventContext* context);

// Free every handler registration, respectively every pending timer, without calling them.
void IEventHandlersFree(EventContext* context);
void IEventTimersFree(EventContext* context);
