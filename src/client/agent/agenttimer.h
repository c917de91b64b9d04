// Agent timers: the event timers of the two agent worlds. Every agent is one, and the character
// and item clients derive timers of their own from AgentTimer and keep them in the synchronized
// world's queue, so that they fire in step with the game server's time. A queue's time is its
// world's clock: 32-bit wrapping milliseconds compared by signed difference.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

class AgentTimerQueue;

// A timer of an agent world. Due times are ordered by signed difference, equal ones by key.
class AgentTimer {
public:
    explicit AgentTimer(uint32_t key) : m_key(key) {}
    AgentTimer(const AgentTimer&) = delete;
    AgentTimer& operator=(const AgentTimer&) = delete;
    // A queued timer leaves its queue.
    virtual ~AgentTimer();

    // Called by the queue's advance when the timer falls due, with the queue's time (its due time).
    virtual void OnTimer(uint32_t time) = 0;

    bool IsLinked() const { return m_queue != nullptr; }
    uint32_t GetTargetMs() const { return m_due; }
    AgentTimerQueue* GetQueue() const { return m_queue; }
    uint32_t GetHeapIndex() const { return m_heapIndex; }

protected:
    uint32_t m_key;  // orders timers due at the same time, smaller first

private:
    friend class AgentTimerQueue;
    AgentTimerQueue* m_queue = nullptr;
    uint32_t m_heapIndex = 0;
    uint32_t m_due = 0;
};

// A min-heap of timers with the world clock.
class AgentTimerQueue {
public:
    AgentTimerQueue() : m_heap(64) {}
    AgentTimerQueue(const AgentTimerQueue&) = delete;
    AgentTimerQueue& operator=(const AgentTimerQueue&) = delete;
    // Unlinks every timer still queued.
    ~AgentTimerQueue();

    uint32_t GetTime() const { return m_time; }
    uint32_t Count() const { return m_heap.Count(); }
    bool IsAdvancing() const { return m_advancing != 0; }

    // Queues `timer` due at `due`, taking it out of whatever queue holds it first. A due time in the
    // past of the clock is accepted: the next advance fires it at once.
    void Set(AgentTimer* timer, uint32_t due);

    // Takes the timer at heap position `index` out of the queue.
    void RemoveAt(uint32_t index);

    // Fires every timer that falls due within `elapsed` ms, in due order, delivering the agents'
    // pending notifications before each; returns the time to the next timer, or all ones when none
    // is queued. A timer re-armed at one time 4096 times ends the advance with a log line.
    uint32_t Advance(uint32_t elapsed);

    // Sets the clock to `time`; every queued timer keeps its distance to the clock.
    void ResetClock(uint32_t time);

private:
    bool Precedes(uint32_t a, uint32_t b) const;
    void Place(uint32_t index, AgentTimer* timer);
    void SiftUp(uint32_t index);
    void SiftDown(uint32_t index);

    uint32_t m_advancing = 0;
    TArray<AgentTimer*> m_heap;
    uint32_t m_time = 0;
};

// Sets `timer` due at `dueMs`: a queued timer moves within its queue, an unqueued one joins the
// synchronized world's queue.
void AgentTimerSet(AgentTimer* timer, uint32_t dueMs);

// Takes the timer at heap position `heapIndex` out of `queue`, which must hold one there.
void AgentTimerQueueRemove(AgentTimerQueue* queue, uint32_t heapIndex);

// The synchronized world's clock.
uint32_t AgentGetTime();
