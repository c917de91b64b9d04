// The system's per-frame update, its listeners and 3D settings, the stream pass and the CPU-time
// meters (aud_systemi.h).
#include <cmath>

#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_systemi.h"

AudResult IAudSystemUpdate(AudSystem* system) {
    if (!system->initialized)
        return AudResNotInitialized;
    AudCpuMeterStart(&system->updateMeter);
    uint32_t now;
    AudOsTimeMs(&now);
    if (!system->lastUpdateMs)
        system->lastUpdateMs = now;
    uint32_t elapsed = now >= system->lastUpdateMs ? now - system->lastUpdateMs : now;
    system->lastUpdateMs = now;
    if (!system->softwareOutput)
        system->samplesMixedWithoutMixer += uint64_t(system->softwareRate) * elapsed / 1000;
    AudOutput* output = system->output;
    if (output && output->description.update) {
        AudCpuMeterPause(&system->updateMeter, true);
        AudResult result = output->description.update(&output->state);
        AudCpuMeterPause(&system->updateMeter, false);
        if (result != AudResOk)
            return result;
    }
    for (int32_t i = 0; i < system->listenerCount; i++) {
        system->listeners[i].moved = false;
        system->listeners[i].turned = false;
    }
    AudCpuMeterStop(&system->updateMeter, 95.0f);
    if (system->flags & AUD_INIT_STREAM_FROM_UPDATE)
        IAudSystemStreamPass(system);
    if ((system->flags & AUD_INIT_UPDATE_WAKES_MIXER) && output && output->description.polling)
        AudThreadWake(&output->mixerThread);
    for (AudLink* link = system->updateCallbacks.next; link != &system->updateCallbacks; link = link->next) {
        AudUpdateCallbackNode* node = AudLinkData<AudUpdateCallbackNode>(link);
        node->callback(&node->userData);
    }
    return AudResOk;
}

AudResult IAudSystemSet3DSettings(AudSystem* system, float dopplerScale, float distanceFactor, float rolloffScale) {
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return AudResInvalidParam;
    system->dopplerScale = dopplerScale;
    system->distanceFactor = distanceFactor;
    system->rolloffScale = rolloffScale;
    return AudResOk;
}

AudResult IAudSystemGet3DSettings(AudSystem* system, float* dopplerScale, float* distanceFactor, float* rolloffScale) {
    if (dopplerScale)
        *dopplerScale = system->dopplerScale;
    if (distanceFactor)
        *distanceFactor = system->distanceFactor;
    if (rolloffScale)
        *rolloffScale = system->rolloffScale;
    return AudResOk;
}

namespace {

bool Differs(const AudVector& a, const AudVector& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

}  // namespace

AudResult IAudSystemSetListener(AudSystem* system, int32_t index, const AudVector* position,
                                const AudVector* velocity, const AudVector* forward, const AudVector* up) {
    if (index < 0 || index >= AUD_MAX_LISTENERS)
        return AudResInvalidParam;
    AudListener& l = system->listeners[index];
    if (forward) {
        if (Differs(*forward, l.forwardLast))
            l.turned = true;
        l.forwardLast = l.forward;
        l.forward = *forward;
    }
    if (up) {
        if (Differs(*up, l.upLast))
            l.turned = true;
        l.upLast = l.up;
        l.up = *up;
    }
    if (position) {
        if (Differs(*position, l.positionLast))
            l.moved = true;
        l.position = l.positionLast = *position;
    }
    if (velocity) {
        if (Differs(*velocity, l.velocityLast))
            l.moved = true;
        l.velocityLast = l.velocity;
        l.velocity = *velocity;
    }
    AudVector f = l.forward;
    AudVector u = l.up;
    if (system->flags & AUD_INIT_3D_RIGHT_HANDED) {
        f.z = -f.z;
        u.z = -u.z;
    }
    l.right = {f.z * u.y - u.z * f.y, u.z * f.x - f.z * u.x, f.y * u.x - u.y * f.x};
    return AudResOk;
}

AudResult IAudSystemGetListener(AudSystem* system, int32_t index, AudVector* position, AudVector* velocity,
                                AudVector* forward, AudVector* up) {
    if (index < 0 || index >= AUD_MAX_LISTENERS)
        return AudResInvalidParam;
    const AudListener& l = system->listeners[index];
    if (position)
        *position = l.position;
    if (velocity)
        *velocity = l.velocity;
    if (forward)
        *forward = l.forward;
    if (up)
        *up = l.up;
    return AudResOk;
}

AudResult IAudSystemGetCpuUsage(AudSystem* system, float* dsp, float* stream, float* update, float* total) {
    if (dsp)
        *dsp = system->dspMeter.usage;
    if (stream)
        *stream = system->streamMeter.usage;
    if (update)
        *update = system->updateMeter.usage;
    if (total)
        *total = system->dspMeter.usage + system->streamMeter.usage + system->updateMeter.usage;
    return AudResOk;
}

AudResult IAudSystemAddUpdateCallback(AudSystem* system, AudUpdateCallback callback, void* userData) {
    AudUpdateCallbackNode* node =
        static_cast<AudUpdateCallbackNode*>(AudMemCalloc(sizeof(AudUpdateCallbackNode), __FILE__, __LINE__, 0));
    if (!node)
        return AudResNoMemory;
    AudLinkInit(&node->link, node);
    node->callback = callback;
    node->userData = userData;
    AudLinkInsertBefore(&node->link, &system->updateCallbacks);
    return AudResOk;
}

void IAudSystemStreamPass(AudSystem* system) {
    // Streams arrive with sound creation; until then the pass only keeps its meter.
    AudCpuMeterStart(&system->streamMeter);
    AudCpuMeterStop(&system->streamMeter, 95.0f);
}

void AudCpuMeterStart(AudCpuMeter* meter) {
    AudOsTimeUs(&meter->startTime);
    meter->running = true;
}

void AudCpuMeterPause(AudCpuMeter* meter, bool pause) {
    if (!meter->running)
        return;
    if (pause) {
        if (meter->pauseNesting++ == 0)
            AudOsTimeUs(&meter->pauseStart);
        return;
    }
    if (meter->pauseNesting > 0 && --meter->pauseNesting == 0) {
        AudOsTimeUs(&meter->pauseEnd);
        if (meter->pauseEnd > meter->pauseStart)
            meter->pausedTime += meter->pauseEnd - meter->pauseStart;
    }
}

void AudCpuMeterStop(AudCpuMeter* meter, float smoothing) {
    float k = smoothing * 0.01f;
    uint32_t now;
    AudOsTimeUs(&now);
    uint32_t elapsed = now > meter->lastEnd ? now - meter->lastEnd : 0;
    meter->period = float(elapsed) + k * meter->period;
    meter->busy = k * meter->busy;
    if (now > meter->startTime && meter->period > 0.0f)
        meter->busy += float(now - meter->pausedTime - meter->startTime) * 100.0f / (meter->period * (1.0f - k));
    meter->lastEnd = now;
    meter->endTime = now;
    meter->pausedTime = 0;
    meter->pauseNesting = 0;
    meter->running = false;
    meter->usage = (1.0f - k) * meter->busy;
}
