/*
 * Brings event contexts to life, hands them to the scheduler and takes them down again.
 * EventContextCreate makes a property context, whose slot creator builds the event context, then
 * queues the start event and schedules it; IEventSetDue moves it within the heap, and the slot
 * destroyer takes it out. The contexts share one EventState, whose lock guards the heap, the
 * context count and the quit flag. The count starts the scheduler with the first context and, back
 * at zero, stops it and signals the executive. Once quitAll is set, a new context is destroyed
 * instead of scheduled.
 */
#include "base/rtl/lock.h"
#include "engine/event/eventcontext.h"

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeidle.h"
#include "base/rtl/mem.h"
#include "base/rtl/array.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "engine/event/eventrecord.h"

namespace {

std::atomic<uint32_t> s_sequence{0};

// Under the events lock: makes every scheduled context due at `due`.
void MakeAllDue(EventState& state, uint32_t due) {
    TArray<EventContext*> contexts;
    // Empties the heap before refilling it: added back inside this loop, a context would turn up
    // at Top() again and the loop would not end. Sequence numbers stay, so contexts that now share
    // a due time keep their order.
    while (EventContext* context = state.heap.Top()) {
        state.heap.Remove(context);
        contexts.Add(context);
    }
    for (EventContext* context : contexts) {
        context->schedule.m_priority = int32_t(due);
        state.heap.Add(context);
    }
}

// Slot creator: every property context carries an event context; the first one starts the
// scheduler and the game clocks.
void* CreateEventContext() {
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    // Counted under the lock, so of two contexts created at the same time only one sees 0 and
    // starts the scheduler.
    if (state.contextCount++ == 0) {
        TimeSetMode();
        ExeIdleProcAdd(EventSchedule);
    }
    lock.Leave();
    return MemNewObject<EventContext>(__FILE__, __LINE__);
}

// Slot destroyer: the end of an interactive context ends every other one; the last one to go
// stops the scheduler and the executive.
void DestroyEventContext(void* value) {
    EventContext* context = static_cast<EventContext*>(value);
    EventState& state = IEventState();
    if (context->flags & EVENT_CONTEXT_INTERACTIVE) {
        CScopedLock lock(&state.lock);
        void (*interactiveEnd)() = state.interactiveEnd;
        // Taken out under the lock, so that one registration is called at most once.
        state.interactiveEnd = nullptr;
        lock.Leave();
        if (interactiveEnd)
            interactiveEnd();
        lock.Enter();
        if (!state.quitAll) {
            state.quitAll = true;
            MakeAllDue(state, context->now);
        }
    }

    EventRecordRelease(context);
    CScopedLock lock(&state.lock);
    // A context that IEventContextSchedule refused was never in the heap. One that is there has to
    // leave it before its timers and handlers are freed, or a worker could pick up a dying
    // context.
    if (context->schedule.IsLinked())
        state.heap.Remove(context);
    lock.Leave();
    IEventTimersFree(context);
    IEventHandlersFree(context);
    MemDeleteObject(context);

    lock.Enter();
    ASSERT_MSG(state.contextCount, "s_contextCount");
    bool last = --state.contextCount == 0;
    if (last) {
        ExeIdleProcRemove(EventSchedule);
        TimeClearMode();
    }
    lock.Leave();
    if (last)
        ExeSignalShutdown();
}

struct Registration {
    Registration() {
        PropRegisterCreate(PROP_SLOT_EVENTS, CreateEventContext);
        PropRegisterDestroy(PROP_SLOT_EVENTS, DestroyEventContext);
    }
} s_registration;

}  // namespace

EventContext::EventContext() : timers(&EventTimer::due) {
    // The array's lists are default-constructed, so each is told here where its link sits in a
    // node.
    for (TList<EventHandlerNode>& list : handlers)
        list.SetLinkOffset(int32_t(offsetof(EventHandlerNode, link)));
    OsCritSectInit(&readyLock);
}

EventContext::~EventContext() {
    OsCritSectDestroy(&readyLock);
}

EventState::EventState() : heap(&EventContext::schedule) {
    OsCritSectInit(&lock);
}

EventState& IEventState() {
    static EventState* s_state = MemNewObject<EventState>(__FILE__, __LINE__);
    return *s_state;
}

uint32_t IEventNextSequence() {
    return ++s_sequence;
}

EventContext* IEventContextCurrent() {
    PropContext* properties = PropContextGet();
    return properties ? static_cast<EventContext*>(properties->m_slots[PROP_SLOT_EVENTS]) : nullptr;
}

void IEventSetDue(EventContext* context, uint32_t due) {
    EventState& state = IEventState();
    bool scheduled = context->schedule.IsLinked();
    // The heap is ordered by the two fields below, so the context leaves it while they change. One
    // outside the heap only gets its new key and is not added.
    if (scheduled)
        state.heap.Remove(context);
    context->schedule.m_priority = int32_t(due);
    context->schedule.m_sequence = IEventNextSequence();
    if (scheduled)
        state.heap.Add(context);
}

void EventContextCreate(EventHandler createHandler, uint32_t startBytes, const void* startData,
                        const wchar_t* recordFile) {
    ASSERT_MSG(!PropContextGet(), "!PropContextGet()");
    ASSERT(createHandler);
    PropContext* properties = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    // Made current first, as PropGet and EventRegisterHandler work on the current property
    // context.
    PropContextSet(properties);
    EventContext* context = static_cast<EventContext*>(PropGet(PROP_SLOT_EVENTS));
    context->flags = EVENT_CONTEXT_INTERACTIVE;
    context->propContext = properties;
    context->now = context->createTime = TimeGetExeMs();
    context->queue.SetDefaultSource(true);
    EventRegisterHandler(EVENT_START, createHandler, 0);
    EventStartHead head = {ExeTimeGetFileTime(), context->now, startBytes};
    bool posted = context->queue.Post(EVENT_START, &head, sizeof(head), startData, startBytes, true);
    ASSERT(posted);
    // Has to come before the scheduling: from then on another thread may pump the context, or it
    // may be destroyed already.
    if (recordFile && recordFile[0])
        EventRecordStart(context, recordFile);
    IEventContextSchedule(context, properties);
}

void IEventContextSchedule(EventContext* context, PropContext* properties) {
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    // Read under the same lock that adds the context: either it is in the heap before quitAll is
    // set, and MakeAllDue reaches it, or it is refused here.
    bool refused = state.quitAll;
    if (!refused) {
        IEventSetDue(context, context->now);
        state.heap.Add(context);
    }
    lock.Leave();
    PropContextSet(nullptr);
    // Everything is quitting: a context that would never be pumped must not keep the
    // scheduler, and with it the program, alive.
    if (refused)
        PropContextDestroy(properties);
}

EventContext* EventContextGetActive() {
    ASSERT_MSG(PropContextGet(), "PropContextGet()");
    return IEventContextCurrent();
}

void EventContextQuit() {
    EventContext* context = EventContextGetActive();
    ASSERT(context);
    context->queue.Post(EVENT_QUIT, nullptr, 0);
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    IEventSetDue(context, context->now);
}

void EventQuitAll() {
    EventContext* current = IEventContextCurrent();
    if (current && (current->flags & EVENT_CONTEXT_PLAYBACK))
        return;
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    state.quitAll = true;
    bool any = state.contextCount != 0;
    if (any)
        MakeAllDue(state, TimeGetExeMs());
    lock.Leave();
    // With no context left, no slot destroyer will run to signal the shutdown.
    if (!any)
        ExeSignalShutdown();
}

bool EventContextIsPlayback() {
    EventContext* context = IEventContextCurrent();
    return context && (context->flags & EVENT_CONTEXT_PLAYBACK);
}

void EventContextSetMapId(uint32_t mapId) {
    EventContext* context = EventContextGetActive();
    ASSERT(context);
    context->mapId = mapId;
}

void EventSetFrameRate(uint32_t fps) {
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    // Whole microseconds, rounded down: 60 frames a second give 16666. A rate of 0 gives 0, no
    // cap, and so does one above 1000000.
    state.framePeriodUs = fps ? 1000000ull / fps : 0;
}

void EventSetInteractiveEndCallback(void (*callback)()) {
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    state.interactiveEnd = callback;
}

namespace {

bool PostApp(EventContext* context, uint32_t sourceId, uint32_t code, const void* data, uint32_t bytes, bool secret) {
    ASSERT(context);
    uint32_t flags = context->flags;
    if (flags & EVENT_CONTEXT_NO_POST)
        return false;
    // A replay drops posts of source 0 but reports success, so the caller goes on as if the event
    // was queued. Posts of other sources still reach the queue.
    if ((flags & EVENT_CONTEXT_PLAYBACK) && sourceId == 0)
        return true;
    EventPart part = {data, bytes};
    return context->queue.PostApp(sourceId, code, &part, 1, secret);
}

}  // namespace

bool EventPost(EventContext* context, uint32_t sourceId, uint32_t code, const void* data, uint32_t bytes) {
    return PostApp(context, sourceId, code, data, bytes, false);
}

bool EventPostSecret(EventContext* context, uint32_t sourceId, uint32_t code, const void* data, uint32_t bytes) {
    return PostApp(context, sourceId, code, data, bytes, true);
}
