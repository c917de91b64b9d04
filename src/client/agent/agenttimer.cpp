// The agent timers and their queues (agenttimer.h).
#include "client/agent/agenttimer.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agent/agentint.h"

namespace {

// Firings at one unchanged time after which an advance gives up: a timer that keeps re-arming
// itself at the current time would otherwise never let the clock move.
const uint32_t AGENT_TIMER_MAX_REPS_AT_TIME = 4096;

}  // namespace

AgentTimer::~AgentTimer() {
    // A timer that was never set or has already fired has no queue. A queued one must leave, or
    // the heap would keep a pointer to a destroyed timer.
    if (m_queue)
        m_queue->RemoveAt(m_heapIndex);
}

AgentTimerQueue::~AgentTimerQueue() {
    // The queue does not own its timers; clearing m_queue keeps a timer that outlives it from
    // calling RemoveAt on a destroyed queue.
    for (AgentTimer* timer : m_heap) {
        timer->m_queue = nullptr;
        timer->m_heapIndex = 0;
    }
}

bool AgentTimerQueue::Precedes(uint32_t a, uint32_t b) const {
    const AgentTimer* x = m_heap[a];
    const AgentTimer* y = m_heap[b];
    // The signed difference keeps the order across the clock's wrap: due 0x10 against 0xFFFFFFF0
    // gives 32, so 0x10 comes later. This holds while the due times lie less than 2^31 ms apart.
    int32_t diff = int32_t(x->m_due - y->m_due);
    if (diff != 0)
        return diff < 0;
    return x->m_key < y->m_key;
}

void AgentTimerQueue::Place(uint32_t index, AgentTimer* timer) {
    m_heap[index] = timer;
    timer->m_heapIndex = index;
}

void AgentTimerQueue::SiftUp(uint32_t index) {
    while (index > 0) {
        uint32_t parent = (index - 1) / 2;
        if (!Precedes(index, parent))
            return;
        AgentTimer* moved = m_heap[parent];
        Place(parent, m_heap[index]);
        Place(index, moved);
        index = parent;
    }
}

void AgentTimerQueue::SiftDown(uint32_t index) {
    uint32_t count = m_heap.Count();
    for (;;) {
        uint32_t first = index;
        uint32_t left = 2 * index + 1;
        if (left < count && Precedes(left, first))
            first = left;
        if (left + 1 < count && Precedes(left + 1, first))
            first = left + 1;
        if (first == index)
            return;
        AgentTimer* moved = m_heap[first];
        Place(first, m_heap[index]);
        Place(index, moved);
        index = first;
    }
}

void AgentTimerQueue::Set(AgentTimer* timer, uint32_t due) {
    ASSERT(timer);
    // The timer leaves before m_due changes, because the heap it sits in is ordered by the old
    // value.
    if (timer->m_queue)
        timer->m_queue->RemoveAt(timer->m_heapIndex);
    timer->m_due = due;
    timer->m_queue = this;
    uint32_t index = m_heap.Add(timer);
    timer->m_heapIndex = index;
    SiftUp(index);
}

void AgentTimerQueue::RemoveAt(uint32_t index) {
    ASSERT_MSG(index < m_heap.Count(), "this->m_count");
    AgentTimer* timer = m_heap[index];
    timer->m_queue = nullptr;
    timer->m_heapIndex = 0;
    uint32_t last = m_heap.Count() - 1;
    if (index != last) {
        Place(index, m_heap[last]);
        m_heap.SetCount(last);
        // The last timer may come from another branch, so it can belong higher or lower. If it
        // rises, its former parent lands at `index`, already precedes everything below, and
        // SiftDown does nothing.
        SiftUp(index);
        SiftDown(index);
        return;
    }
    m_heap.SetCount(last);
}

uint32_t AgentTimerQueue::Advance(uint32_t elapsed) {
    ASSERT_MSG(int32_t(elapsed) >= 0, "(int)elapsedMs >= 0");
    ASSERT_MSG(!m_advancing, "!m_advancing");
    m_advancing = 1;
    uint32_t reps = 0;
    AgentTimer* next = nullptr;
    for (;;) {
        // Callbacks may set or remove timers, so the head is read only after the delivery.
        IAgentNotifyFlush();
        if (!m_heap.Count())
            break;
        AgentTimer* head = m_heap[0];
        int32_t delay = int32_t(head->m_due - m_time);
        // A timer set into the past (outside times can ask for one) fires at once.
        if (delay <= 0) {
            if (++reps >= AGENT_TIMER_MAX_REPS_AT_TIME) {
                LogMsg(2, "Agent timers fired %u times at time %u; the rest wait", reps, m_time);
                break;
            }
            // Unlinking first lets OnTimer set the same timer again; `head` is not touched after
            // the call.
            RemoveAt(0);
            head->OnTimer(m_time);
            continue;
        }
        if (uint32_t(delay) > elapsed) {
            next = head;
            break;
        }
        m_time += uint32_t(delay);
        elapsed -= uint32_t(delay);
        reps = 0;
        RemoveAt(0);
        head->OnTimer(m_time);
    }
    m_time += elapsed;
    m_advancing = 0;
    // Without `next`, either the heap is empty or the firing limit ended the loop; 0 then says
    // that timers are still due.
    if (!next)
        return m_heap.Count() ? 0 : UINT32_MAX;
    return next->m_due - m_time;
}

void AgentTimerQueue::ResetClock(uint32_t time) {
    // One wrapping shift for all timers leaves their mutual differences unchanged, so the heap
    // needs no reordering, even when the clock goes back.
    uint32_t shift = time - m_time;
    for (AgentTimer* timer : m_heap)
        timer->m_due += shift;
    m_time = time;
}

void AgentTimerSet(AgentTimer* timer, uint32_t dueMs) {
    ASSERT(timer);
    AgentTimerQueue* queue = timer->GetQueue();
    if (!queue)
        queue = &IAgentContextGet()->world[WORLD_SYNC].timerQueue;
    queue->Set(timer, dueMs);
}

void AgentTimerQueueRemove(AgentTimerQueue* queue, uint32_t heapIndex) {
    ASSERT(queue);
    queue->RemoveAt(heapIndex);
}

uint32_t AgentGetTime() {
    return IAgentContextGet()->world[WORLD_SYNC].timerQueue.GetTime();
}
