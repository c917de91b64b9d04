// Item timers: an agent timer that holds a list of pending events in due order, so that the item
// client's timed events advance with the agent clock. Each event carries two arguments that its
// expiry or its cancellation receives.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/agent/agenttimer.h"

class CItemTimer : public AgentTimer {
public:
    explicit CItemTimer(uint32_t key) : AgentTimer(key) {}
    // The timer must have no pending event left (ItemTimerDestroy cancels them).
    ~CItemTimer() override;

    uint32_t GetKey() const { return m_key; }

    // An event's time has come; the timer may destroy itself here.
    virtual void Expire(uint32_t first, uint32_t second);
    // An event was cancelled before its time.
    virtual void Cancelled(uint32_t first, uint32_t second);

private:
    friend void ItemTimerAdd(CItemTimer* timer, uint32_t first, uint32_t delayMs, uint32_t second);
    friend void ItemTimerCancel(CItemTimer* timer, uint32_t first);
    friend void ItemTimerDestroy(CItemTimer* timer);

    struct Event {
        uint32_t due;
        uint32_t first;
        uint32_t second;
    };

    void OnTimer(uint32_t time) override;
    // Takes the first event out and sets the timer due at the next one, or out of its queue.
    Event TakeFirst();

    TArray<Event> m_list{4};
};

// Adds an event due `delayMs` of agent time from now, before the events due at the same time; a
// delay of 0 expires it at once.
void ItemTimerAdd(CItemTimer* timer, uint32_t first, uint32_t delayMs, uint32_t second);
// Cancels the first pending event with `first`, when there is one.
void ItemTimerCancel(CItemTimer* timer, uint32_t first);
// Cancels every pending event in order and deletes the timer.
void ItemTimerDestroy(CItemTimer* timer);
