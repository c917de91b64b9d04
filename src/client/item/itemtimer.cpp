// Item timers (itemtimer.h).
#include "client/item/itemtimer.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

// Keeps each timer's events sorted by due time and sets the underlying agent timer only for the
// first of them. Whatever changes the first entry must therefore set the agent timer again or take
// it out of its queue, which TakeFirst and ItemTimerAdd do.
CItemTimer::~CItemTimer() {
    ASSERT_MSG(!m_list.Count(), "!m_list.Head()");
}

void CItemTimer::Expire(uint32_t, uint32_t) {}

void CItemTimer::Cancelled(uint32_t, uint32_t) {}

CItemTimer::Event CItemTimer::TakeFirst() {
    Event event = m_list[0];
    m_list.DeleteOrdered(0);
    if (m_list.Count())
        AgentTimerSet(this, m_list[0].due);
    else if (IsLinked())
        AgentTimerQueueRemove(GetQueue(), GetHeapIndex());
    return event;
}

void CItemTimer::OnTimer(uint32_t) {
    ASSERT_MSG(m_list.Count(), "node");
    // The event is copied out and the timer set again before Expire runs, because Expire may
    // destroy the timer.
    Event event = TakeFirst();
    Expire(event.first, event.second);
}

void ItemTimerAdd(CItemTimer* timer, uint32_t first, uint32_t delayMs, uint32_t second) {
    if (!delayMs) {
        timer->Expire(first, second);
        return;
    }
    const CItemTimer::Event event = {AgentGetTime() + delayMs, first, second};
    uint32_t index = 0;
    // The signed difference keeps the order when the clock wraps: 0xFFFFFFF0 less 0x10 is -32, so
    // it counts as earlier.
    while (index < timer->m_list.Count() && int32_t(timer->m_list[index].due - event.due) < 0)
        ++index;
    timer->m_list.SetCount(timer->m_list.Count() + 1);
    timer->m_list.Move(index + 1, index, timer->m_list.Count() - 1 - index);
    timer->m_list[index] = event;
    if (index == 0)
        AgentTimerSet(timer, event.due);
}

void ItemTimerCancel(CItemTimer* timer, uint32_t first) {
    for (uint32_t index = 0; index < timer->m_list.Count(); ++index) {
        const CItemTimer::Event event = timer->m_list[index];
        if (event.first != first)
            continue;
        if (index == 0)
            timer->TakeFirst();
        else
            timer->m_list.DeleteOrdered(index);
        timer->Cancelled(event.first, event.second);
        return;
    }
}

void ItemTimerDestroy(CItemTimer* timer) {
    for (const CItemTimer::Event& event : timer->m_list)
        timer->Cancelled(event.first, event.second);
    timer->m_list.SetCount(0);
    MemDeleteObject(timer);
}
