#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "engine/event/eventcontext.h"

namespace {

// The header of every timer call. Its byte count is that of the data the handler receives.
const EventHdr s_timerHdr = {0, EVENT_TIMER, sizeof(EventTimerData), nullptr, nullptr};

// Due times compare by signed difference, with each other too, and a pending timer is overdue
// by at most one pump's advance until it runs: a longer delay would order its timer before an
// overdue one, or wrap into the past. About 24.8 days, taken as "never".
const uint32_t EVENT_TIMER_MAX_MS = 0x7FFFFFFF - EVENT_MAX_ELAPSED_MS;

void FreeTimer(EventTimer* timer) {
    MemDeleteObject(timer);
}

}  // namespace

void EventSetTimer(float seconds, EventHandler handler, uint32_t param) {
    EventContext* context = IEventContextCurrent();
    ASSERT(context);
    ASSERT(handler);
    float ms = seconds * 1000.0f;
    uint32_t delay = 0;
    if (ms >= float(EVENT_TIMER_MAX_MS))
        delay = EVENT_TIMER_MAX_MS;
    else if (ms > 0.0f)
        delay = uint32_t(ms);  // below the limit's nearest float, so below the limit
    EventTimer* timer = MemNewObject<EventTimer>(__FILE__, __LINE__);
    timer->handler = handler;
    timer->param = param;
    timer->setTime = context->gameTime;
    timer->due.m_priority = int32_t(context->gameTime + delay);
    context->timers.Add(timer);
}

void EventKillTimer(EventHandler handler, uint32_t param) {
    EventContext* context = IEventContextCurrent();
    ASSERT(context);
    for (uint32_t i = 0; i < context->timers.Count(); ++i) {
        EventTimer* timer = context->timers.At(i);
        if (timer->handler == handler && timer->param == param) {
            FreeTimer(timer);  // its link takes it out of the heap
            return;
        }
    }
}

void IEventRunDueTimers(EventContext* context) {
    uint32_t gameTime = context->gameTime;
    while (EventTimer* timer = context->timers.Top()) {
        if (int32_t(uint32_t(timer->due.m_priority) - gameTime) > 0)
            break;
        context->timers.Remove(timer);
        uint32_t elapsed = gameTime - timer->setTime;
        EventTimerData data = {timer->param, float(elapsed) / 1000.0f, float(elapsed)};
        EventHandler handler = timer->handler;
        FreeTimer(timer);
        ASSERT(handler);
        handler(&s_timerHdr, &data);
    }
}

void IEventTimersFree(EventContext* context) {
    while (EventTimer* timer = context->timers.Top())
        FreeTimer(timer);
}

void EventTestAdvance(uint32_t ms) {
    EventContext* context = IEventContextCurrent();
    ASSERT(context);
    context->gameTime = TimeAdvance(ms);
    IEventRunDueTimers(context);
}
