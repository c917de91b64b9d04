// The timer-driven feeder: a periodic multimedia-timer callback that keeps an output's queue filled
// with mixed blocks through the output's own PlayCursor, LockRegion and UnlockRegion, for outputs
// that are not fed by the polled mixer thread (WASAPI, OpenAL).
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_thread.h"

struct AudOutput;

// The feeder's fields. An output that uses the feeder puts them first in its own data, so that the
// timer callback finds them from the output alone.
struct AudOutputTimerFeed {
    float periodMs;
    uint32_t timerId;
    volatile bool running;
    bool priorityRaised;  // the timer thread's multimedia class was set (or tried)
    AudCritSect* lock;
    int32_t nextBlock;  // the next block to fill, 0 .. block count - 1
};

// The timer period in milliseconds for mixer blocks of `blockLength` samples at `rate` hertz:
// blocks of 20 ms or more every 10 ms, shorter ones three times a block, at least every 1 ms.
float AudOutputTimerFeedPeriod(uint32_t blockLength, int32_t rate);

// Starts the periodic timer for `output`, whose data begins with its feeder. AudResOutputInit when
// no timer could be made.
AudResult AudOutputTimerFeedStart(AudOutput* output);
// Kills the timer and waits out a tick in progress before the lock goes.
void AudOutputTimerFeedStop(AudOutput* output);
// One tick: fills every block from the next one up to the block under the play cursor. The timer
// calls it; tests call it to step the feeder.
void AudOutputTimerFeedTick(AudOutput* output);

// Gives the calling thread the "Pro Audio" multimedia class when avrt.dll offers it.
void AudOutputRaiseThreadClass();
