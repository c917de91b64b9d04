// The earliest of several due times of a client character's timer (AgentTimerSetEarliest of
// chcliapi.h).
#include "base/rtl/assertion.h"
#include "client/agent/agenttimer.h"
#include "client/char/cli/chcliapi.h"

void AgentTimerSetEarliest(AgentTimer* timer, uint32_t mask, uint32_t count, const uint32_t* times) {
    ASSERT(timer);
    ASSERT(count <= 32);
    // With no due time selected the timer must not stay queued at its old time.
    if (!mask) {
        if (timer->IsLinked())
            AgentTimerQueueRemove(timer->GetQueue(), timer->GetHeapIndex());
        return;
    }
    bool found = false;
    uint32_t earliest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(mask & (1u << i)))
            continue;
        // The signed difference keeps the order across the clock's wrap: 0x10 counts as later than
        // 0xFFFFFFF0, provided the times lie within half the range.
        if (!found || int32_t(times[i] - earliest) < 0)
            earliest = times[i];
        found = true;
    }
    // Fails when the mask has only bits at or above count.
    ASSERT(found);
    AgentTimerSet(timer, earliest);
}
