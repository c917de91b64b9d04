// The timer-driven feeder (aud_output_timerfeed.h).
#include "External/Src/Aud/win32/src/aud_output_timerfeed.h"

#include <windows.h>

#include <mmsystem.h>

#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// Start, Stop and Tick each get the feeder this way. The cast holds only while an
// AudOutputTimerFeed sits at offset zero of the output's plugin data.
AudOutputTimerFeed* Feed(AudOutput* output) {
    return static_cast<AudOutputTimerFeed*>(output->state.pluginData);
}

void CALLBACK FeedTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    AudOutputTimerFeedTick(reinterpret_cast<AudOutput*>(user));
}

}  // namespace

// The function is looked up at run time, so a system without the library or the export just leaves
// the thread at its ordinary priority. Nothing is reported to the caller.
void AudOutputRaiseThreadClass() {
    void* library = nullptr;
    if (AudOsLoadLibrary("avrt.dll", &library) != AudResOk)
        return;
    void* address = nullptr;
    if (AudOsGetProcAddress(library, "AvSetMmThreadCharacteristicsA", &address) == AudResOk) {
        typedef HANDLE(WINAPI * SetCharacteristics)(LPCSTR, LPDWORD);
        DWORD task = 0;
        reinterpret_cast<SetCharacteristics>(address)("Pro Audio", &task);
    }
    AudOsFreeLibrary(library);
}

// At 48000 Hz, 1024 samples last 21.3 ms and give 10 ms; 512 last 10.7 ms and give about 3.56; 128
// last 2.7 ms, whose third is raised to 1. A rate of zero or less gives 10 without dividing.
float AudOutputTimerFeedPeriod(uint32_t blockLength, int32_t rate) {
    if (rate <= 0)
        return 10.0f;
    float period = float(blockLength) * 1000.0f / float(rate);
    if (period >= 20.0f)
        return 10.0f;
    period *= 0.33333334f;
    return period < 1.0f ? 1.0f : period;
}

AudResult AudOutputTimerFeedStart(AudOutput* output) {
    AudOutputTimerFeed* feed = Feed(output);
    uint32_t length = 0;
    int32_t count = 0;
    IAudSystemGetDspBufferSize(output->system, &length, &count);
    feed->periodMs = AudOutputTimerFeedPeriod(length, output->system->softwareRate);
    // The lock and the running flag must be in place before the timer exists, because a tick
    // returns at once when either is missing.
    AudResult result = AudCritSectCreate(&feed->lock, false);
    if (result != AudResOk)
        return result;
    feed->priorityRaised = false;
    feed->running = true;
    // A synchronous kill: no tick starts once the timer is killed, so Stop's pass through the lock
    // is the last wait before the lock goes.
    feed->timerId =
        timeSetEvent(UINT(feed->periodMs), 0, FeedTimer, DWORD_PTR(output), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    // On failure the lock is deleted and cleared, so a later Stop finds neither a timer nor a lock
    // to take down.
    if (!feed->timerId) {
        feed->running = false;
        AudCritSectDelete(feed->lock);
        feed->lock = nullptr;
        return AudResOutputInit;
    }
    return AudResOk;
}

void AudOutputTimerFeedStop(AudOutput* output) {
    AudOutputTimerFeed* feed = Feed(output);
    if (feed->timerId)
        timeKillEvent(feed->timerId);
    feed->running = false;
    feed->timerId = 0;
    if (feed->lock) {
        AudCritSectEnter(feed->lock);
        AudCritSectLeave(feed->lock);
        AudCritSectDelete(feed->lock);
        feed->lock = nullptr;
    }
}

// Holds the feeder's lock for the whole tick, so ticks cannot overlap and Stop cannot delete the
// lock under one.
void AudOutputTimerFeedTick(AudOutput* output) {
    AudOutputTimerFeed* feed = Feed(output);
    if (!feed->running || !feed->lock)
        return;
    CAudScopedLock hold(feed->lock);
    // Checked again under the lock, since Stop may have cleared the flag while this tick was
    // waiting.
    if (!feed->running)
        return;
    // The class belongs to the calling thread, so it has to be raised from inside the callback,
    // once after each Start.
    if (!feed->priorityRaised) {
        AudOutputRaiseThreadClass();
        feed->priorityRaised = true;
    }
    AudSystem* system = output->system;
    AudCpuMeterStart(&system->dspMeter);
    uint32_t length = 0;
    int32_t count = 0;
    IAudSystemGetDspBufferSize(system, &length, &count);
    const AudOutputDescription& d = output->description;
    uint32_t cursor = 0;
    // The position is read before nextBlock is used, because an output's getPosition may move
    // nextBlock, as the WASAPI one does when its queue is empty.
    if (length && count > 0 && (!d.getPosition || d.getPosition(&output->state, &cursor) == AudResOk) && d.lock) {
        int32_t playing = int32_t((cursor / length) % uint32_t(count));
        uint32_t blockBytes = 0;
        AudSamplesToBytes(length, &blockBytes, system->outputChannels, system->softwareFormat);
        // With four blocks, nextBlock 3 and the cursor in block 2, this fills 3, 0 and 1 and stops
        // at 2. Every way out of the loop is a break, so the meter started above is still stopped.
        while (feed->nextBlock != playing) {
            void* first = nullptr;
            void* second = nullptr;
            uint32_t firstLength = 0;
            uint32_t secondLength = 0;
            if (d.lock(&output->state, uint32_t(feed->nextBlock) * blockBytes, blockBytes, &first, &second,
                       &firstLength, &secondLength) != AudResOk)
                break;
            // An empty lock means the device has no room for the block yet: it stays next, to be
            // written on a later tick, instead of being counted as written.
            if (!first || !firstLength)
                break;
            uint32_t samples = 0;
            AudBytesToSamples(firstLength, &samples, system->outputChannels, system->softwareFormat);
            // The result is kept until after the unlock, so a locked region is handed back even
            // when mixing fails. The block then stays next.
            AudResult result = output->state.readFromMixer(&output->state, first, samples);
            if (d.unlock && d.unlock(&output->state, first, second, firstLength, secondLength) != AudResOk)
                break;
            if (result != AudResOk)
                break;
            feed->nextBlock = (feed->nextBlock + 1) % count;
        }
    }
    AudCpuMeterStop(&system->dspMeter, 95.0f);
}
