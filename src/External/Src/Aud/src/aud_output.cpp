/*
 * Creates output records, runs the mix pass that brings DSP samples into an output's buffer, and
 * drives the thread that keeps a polling output's ring filled. On each fill the thread asks for
 * the play position, then locks, mixes and unlocks the blocks that are due. Callbacks reach the
 * same mix pass through the readFromMixer pointer in their state. The mixed time is one counter
 * shared by all outputs.
 */
#include "External/Src/Aud/src/aud_output.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// The wall-clock time of the last mix pass and the engine's mixed time (milliseconds, 32.32).
uint32_t s_lastMixMs;
uint64_t s_mixedTime;

void MixerThreadBody(void* userData) {
    AudOutputMixerFill(static_cast<AudOutput*>(userData));
}

}  // namespace

uint64_t AudOutputMixedTime() {
    return s_mixedTime;
}

// A block of 480 samples at 48000 Hz arrives here as 10 x 2^32, ten whole milliseconds.
void AudOutputAddMixedTime(uint64_t milliseconds32) {
    s_mixedTime += milliseconds32;
}

AudOutput* AudOutputCreate(AudSystem* system, const AudOutputDescription& description, uint32_t extraBytes) {
    // The output's own data is rounded up to a multiple of 16, so 20 extra bytes take 32. The
    // block comes zeroed, which leaves the fields not set below at 0 or null.
    size_t bytes = sizeof(AudOutput) + ((extraBytes + 15) & ~15u);
    AudOutput* output = static_cast<AudOutput*>(AudMemCalloc(bytes + 16, __FILE__, __LINE__, 0));
    if (!output)
        return nullptr;
    AudLinkInit(&output->link, output);
    output->system = system;
    output->description = description;
    output->state.output = output;
    output->state.readFromMixer = AudOutputReadFromMixer;
    output->state.pluginData = extraBytes ? reinterpret_cast<uint8_t*>(output) + sizeof(AudOutput) : nullptr;
    AudThreadConstruct(&output->mixerThread);
    // The fill and the stop compare against this value to tell whether there is a semaphore.
    output->mixedSemaphore = AUD_OS_SEMAPHORE_INVALID;
    return output;
}

AudOutputDescription AudOutputDescribe(const char* name, int32_t type, int32_t polling, uint32_t instanceSize) {
    AudOutputDescription d;
    memset(&d, 0, sizeof(d));
    d.name = name;
    d.version = 0x10100;
    d.type = type;
    d.polling = polling;
    d.instanceSize = instanceSize;
    return d;
}

AudResult AudOutputAnswerHandle(void* native, void** handle) {
    if (!handle)
        return AudResInvalidParam;
    *handle = native;
    return AudResOk;
}

void AudOutputRelease(AudOutput* output) {
    if (!output)
        return;
    // The thread works on this record, so it has to end before the memory goes.
    AudOutputStopMixerThread(output);
    AudMemFree(output, __FILE__, __LINE__, 0);
}

AudResult AudOutputReadFromMixer(AudOutputState* state, void* buffer, uint32_t samples) {
    return AudOutputMix(state->output, buffer, samples);
}

AudResult AudOutputMix(AudOutput* output, void* buffer, uint32_t samples) {
    if (!buffer || !samples)
        return AudResInvalidParam;
    AudSystem* system = output->system;
    uint32_t frameBytes = 0;
    AudSamplesToBytes(1, &frameBytes, system->outputChannels, system->softwareFormat);
    if (!system->soundCardUnit)
        return AudResOk;
    IAudSystemApplyRequests(system, false);
    {
        // Both locks stay held through the read loop and the afterMix callback. Code that needs
        // both must take them in this order, or two threads can block each other.
        CAudScopedLock apiLock(system->dspApiLock);
        CAudScopedLock dspLock(system->dspLock);
        // A driver that fails to tell its cursor leaves the sound as it is; the mix goes on.
        if (output->recording)
            AudOutputRecordUpdate(output);
        uint8_t* target = static_cast<uint8_t*>(buffer);
        uint32_t done = 0;
        while (done < samples) {
            system->mixing = true;
            // A read may yield less than asked: if 512 of 1024 samples come, the next turn asks
            // for the other 512 and writes them 512 frames further on. A read of 0 ends the loop
            // early.
            uint32_t length = samples - done;
            float* produced = nullptr;
            int32_t channels = 0;
            AudResult result = AudDspRead(system->soundCardUnit, reinterpret_cast<float*>(target), &produced, &length,
                                          &channels);
            system->mixing = false;
            AudDspClearExecuted(system->soundCardUnit);
            if (result != AudResOk)
                return result;
            if (!length)
                break;
            // The graph may answer with a buffer other than the one offered; only then is a copy
            // needed.
            if (produced && reinterpret_cast<uint8_t*>(produced) != target)
                memcpy(target, produced, size_t(length) * frameBytes);
            target += size_t(length) * frameBytes;
            done += length;
            system->mixClock += length;
        }
        if (output->description.afterMix)
            output->description.afterMix(&output->state);
    }
    // One block's duration in milliseconds with 32 fraction bits.
    if (system->softwareRate > 0)
        AudOutputAddMixedTime((uint64_t(system->blockLength) * 1000 << 32) / uint64_t(system->softwareRate));
    AudOsTimeMs(&s_lastMixMs);
    return AudResOk;
}

// Gives about three wakes per block, capped for long ones. At 48000 Hz, 1024 samples last 21.3 ms
// and give 10, 512 last 10.7 ms and give 3, and 128 last 2.7 ms, where the 0 is raised to 1.
uint32_t AudOutputMixerInterval(uint32_t blockLength, int32_t rate) {
    if (rate <= 0)
        return 10;
    float blockMs = float(blockLength) * 1000.0f / float(rate);
    if (blockMs >= 20.0f)
        return 10;
    uint32_t interval = uint32_t(blockMs / 3.0f);
    return interval < 1 ? 1 : interval;
}

AudResult AudOutputStartMixerThread(AudOutput* output) {
    AudSystem* system = output->system;
    bool signalled = (system->flags & AUD_INIT_UPDATE_WAKES_MIXER) || output->signalAfterMix;
    if (signalled) {
        output->signalAfterMix = true;
        // Made before the thread starts, because the fill signals it at the end of its work.
        AudResult result = AudOsSemaphoreCreate(&output->mixedSemaphore);
        if (result != AudResOk)
            return result;
    }
    uint32_t interval = signalled ? 0 : AudOutputMixerInterval(system->blockLength, system->softwareRate);
    return AudThreadStart(&output->mixerThread, "Aud mixer thread", MixerThreadBody, output,
                          AUD_THREAD_PRIORITY_TIME_CRITICAL, nullptr, 16 * 1024, signalled, interval);
}

AudResult AudOutputStopMixerThread(AudOutput* output) {
    // The thread goes first, since a running fill may still signal the semaphore.
    AudResult result = AudThreadStop(&output->mixerThread);
    if (output->mixedSemaphore != AUD_OS_SEMAPHORE_INVALID) {
        AudOsSemaphoreDestroy(output->mixedSemaphore);
        output->mixedSemaphore = AUD_OS_SEMAPHORE_INVALID;
    }
    return result;
}

AudResult AudOutputMixerFill(AudOutput* output) {
    AudSystem* system = output->system;
    uint32_t length = system->blockLength;
    uint32_t blocks = length ? system->bufferedSamples / length : 0;
    uint32_t total = blocks + uint32_t(output->extraBlocks);
    if (!total || !output->description.getPosition || !output->description.lock)
        return AudResOk;
    uint32_t position = 0;
    AudResult result = output->description.getPosition(&output->state, &position);
    if (result != AudResOk)
        return result;
    // Started after the early returns, so that each start meets the stop at the end; a failed lock
    // therefore leaves the loop instead of returning.
    AudCpuMeterStart(&system->dspMeter);
    uint32_t playing = (position / length) % total;
    uint32_t blockBytes = 0;
    AudSamplesToBytes(length, &blockBytes, system->outputChannels, system->softwareFormat);
    while (output->nextBlock != playing) {
        // Adding `total` first keeps the unsigned difference from wrapping. With 4 blocks of 1024
        // samples and 2 extra, `total` is 6 and position 3500 lies in block 3; from a nextBlock of
        // 1 the loop fills ring blocks 5 and 0, then stops.
        uint32_t block = (output->nextBlock + total - uint32_t(output->extraBlocks) % total) % total;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0;
        uint32_t secondLength = 0;
        result = output->description.lock(&output->state, block * blockBytes, blockBytes, &first, &second,
                                          &firstLength, &secondLength);
        // nextBlock has not moved, so the next wake tries the same block again.
        if (result != AudResOk)
            break;
        uint32_t samples = 0;
        AudBytesToSamples(firstLength, &samples, system->outputChannels, system->softwareFormat);
        if (first && samples)
            AudOutputMix(output, first, samples);
        if (output->description.unlock)
            output->description.unlock(&output->state, first, second, firstLength, secondLength);
        output->nextBlock = (output->nextBlock + 1) % total;
    }
    if (output->mixedSemaphore != AUD_OS_SEMAPHORE_INVALID)
        AudOsSemaphoreSignal(output->mixedSemaphore);
    AudCpuMeterStop(&system->dspMeter, 95.0f);
    return result;
}
