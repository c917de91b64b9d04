// The system's per-frame update, its listeners and 3D settings, the stream pass and the CPU-time
// meters (aud_systemi.h).
#include <cmath>

#include <cstring>

#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_geometryi.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_profile.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

// A channel without a voice answers false, so a false result does not prove that it holds real
// voices. VoiceExchange checks the voice count separately for that reason.
bool Virtual(AudChannel* channel) {
    bool isVirtual = false;
    if (channel->voiceCount > 0 && channel->voices[0])
        channel->voices[0]->IsVirtual(&isVirtual);
    return isVirtual;
}

// The source of a channel: its sound (the parent of a multi-channel sample) or its DSP unit.
AudSound* SoundOf(AudChannel* channel) {
    // The first voice must exist. The result is null when the channel plays a DSP unit, and
    // callers treat that as a software source.
    AudSound* sound = channel->voices[0]->sound;
    if (sound && sound->parent && sound->parent->subsampleCount > 0)
        sound = sound->parent;
    return sound;
}

// The mixing kinds between which voices can be exchanged.
enum VoiceKind { KIND_SOFTWARE, KIND_HARDWARE_3D, KIND_HARDWARE_2D, KINDS };

VoiceKind KindOf(AudSystem* system, AudChannel* channel) {
    AudSound* sound = SoundOf(channel);
    uint32_t mode = sound ? sound->mode : AUD_MODE_SOFTWARE;
    if (!(mode & AUD_MODE_HARDWARE))
        return KIND_SOFTWARE;
    AudOutput* output = system->output;
    // When the output uses one pool for both 2D and 3D, the two hardware kinds become one, since
    // their voices are then interchangeable. A 3D hardware sound gets its own kind only when the
    // pools differ.
    if ((mode & AUD_MODE_3D) && !(output && output->pool2D == output->pool3D))
        return KIND_HARDWARE_3D;
    return KIND_HARDWARE_2D;
}

// Compressed software samples take only the voices of channels that play the same format.
bool CanTakeFrom(AudChannel* needy, AudChannel* victim) {
    AudSound* wants = SoundOf(needy);
    AudSound* has = SoundOf(victim);
    bool wantsCompressed = wants && (wants->mode & AUD_MODE_COMPRESSED_SAMPLE);
    bool hasCompressed = has && (has->mode & AUD_MODE_COMPRESSED_SAMPLE);
    // The rule works in both directions: an uncompressed source or a DSP unit may not take a
    // compressed channel's voices, and a compressed one needs a compressed victim of equal format.
    if (!wantsCompressed)
        return !hasCompressed;
    return hasCompressed && wants->format == has->format;
}

// Moves `channel` onto `voices`, carrying its source and settings over.
AudResult MoveToVoices(AudChannel* channel, AudVoice** voices, int32_t count) {
    AudChannelSavedState state;
    // The state is saved before the stop, because the source and settings have to outlive it;
    // everything below reads the saved copy rather than the channel.
    IAudChannelSaveState(channel, &state);
    AudChannelStopOptions stop = {false, false, false, true, false, true, 0, false};
    AudResult result = IAudChannelStopInternal(channel, stop);
    if (result != AudResOk)
        return result;
    memset(channel->voices, 0, sizeof(channel->voices));
    for (int32_t i = 0; i < count; i++) {
        // The new voices are marked as taken and no longer stopped before the channel refers to
        // them, so the restore below finds them ready for use.
        voices[i]->state |= AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED;
        voices[i]->state &= ~AUD_VOICE_STOPPED;
        channel->voices[i] = voices[i];
    }
    channel->voiceCount = count;
    bool isVirtual = false;
    voices[0]->IsVirtual(&isVirtual);
    // A stream's real voices go to its playback record, which stands on the channel for them.
    if (state.sound && state.sound->IsStream() && state.sound->streamChannel && !isVirtual)
        IAudStreamAssignVoices(channel, state.sound, voices, count);
    result = IAudChannelRestoreState(channel, state);
    channel->flags &= ~AUD_CHANNEL_SETTING_UP;
    // The pause state is put back last, after the source is in place again, and also when the
    // restore failed, whose result is still what the caller gets.
    IAudChannelSetPaused(channel, state.paused);
    return result;
}

// Updates each playing channel by the elapsed milliseconds and cleans up those that have ended. An
// update error ends the pass at that channel.
AudResult ChannelPass(AudSystem* system, uint32_t elapsed) {
    for (AudLink* link = system->channelsUsed.next; link != &system->channelsUsed;) {
        AudChannel* channel = AudLinkData<AudChannel>(link);
        // The next link is taken first, since the stop below can unlink this channel.
        link = link->next;
        bool playing = false;
        IAudChannelIsPlaying(channel, &playing);
        if (playing) {
            AudResult result = IAudChannelUpdate(channel, elapsed);
            if (result != AudResOk)
                return result;
            // The question is asked again because the update itself can bring the channel to its
            // end; it is then cleaned up in this same pass.
            IAudChannelIsPlaying(channel, &playing);
        }
        // The voice count keeps the stop away from channels that have nothing left to give back.
        if (!playing && channel->voiceCount > 0) {
            AudChannelStopOptions options = {true, true, true, false, true, false, 0, true};
            IAudChannelStopInternal(channel, options);
        }
    }
    return AudResOk;
}

// Walks the channels from the most important down and looks for real voices for those on emulated
// ones, first in the pool and then among less important channels.
AudResult VoiceExchange(AudSystem* system) {
    AudOutput* emulated = system->emulatedOutput;
    // Without emulated voices there is nothing to exchange, and the victims below would have
    // nowhere to go.
    if (!emulated || !emulated->pool2D || emulated->pool2D->count <= 0)
        return AudResOk;
    AudLink* head = &system->channelsSorted;
    // Each kind has its own position, starting at the least important channel and moving up. It is
    // kept for the whole pass, so a channel already looked at for one kind is not looked at again
    // for it.
    AudLink* walking[KINDS] = {head->prev, head->prev, head->prev};
    for (AudLink* link = head->next; link != head;) {
        AudChannel* channel = AudLinkData<AudChannel>(link);
        link = link->next;
        // Channels that are virtual because of their volume stay on their emulated voice. Passing
        // this test also means the first voice exists, which SoundOf relies on.
        if (!Virtual(channel) || (channel->flags & AUD_CHANNEL_VIRTUAL_BY_VOLUME))
            continue;
        AudSound* sound = SoundOf(channel);
        if (!sound && !channel->voices[0]->dsp)
            return AudResInternal;
        int32_t need = sound ? IAudSoundVoicesNeeded(sound) : 1;
        AudVoice* voices[AUD_CHANNEL_MAX_VOICES] = {};
        int32_t got = 0;
        AudChannelPool* pool = nullptr;
        if (sound && (sound->mode & AUD_MODE_HARDWARE))
            pool = system->output ? system->output->pool2D : nullptr;
        else if (!(sound && (sound->mode & AUD_MODE_COMPRESSED_SAMPLE)) && system->softwareOutput)
            pool = system->softwareOutput->pool2D;
        // A null pool, as for a compressed software sample, skips the allocation and goes straight
        // to the search for victims.
        AudResult result = pool ? AudChannelPoolAllocate(pool, voices, -1, need, &got, false) : AudResNoFreeChannel;
        if (result == AudResOk) {
            result = MoveToVoices(channel, voices, need);
            // On real voices the channel no longer counts as one that began on an emulated voice.
            channel->flags &= ~AUD_CHANNEL_VIRTUAL_AT_SETUP;
            if (result != AudResOk)
                return result;
            continue;
        }
        // Too few free voices: the least important real channels of the same kind give theirs up.
        VoiceKind kind = KindOf(system, channel);
        // This is a reference, so the steps below advance the shared position of the kind and not
        // a copy.
        AudLink*& position = walking[kind];
        int32_t found = got;
        AudChannel* victims[AUD_CHANNEL_MAX_VOICES];
        int32_t victimCount = 0;
        while (found < need) {
            // Reaching the needy channel itself means that only more important ones remain, and
            // those are not robbed for it. The victims collected so far have not been touched,
            // because they are moved only after enough were found.
            if (position == &channel->sortedLink || position == head)
                return AudResOk;
            AudChannel* candidate = AudLinkData<AudChannel>(position);
            position = position->prev;
            if (Virtual(candidate)) {
                candidate->flags &= ~AUD_CHANNEL_VIRTUAL_AT_SETUP;
                continue;
            }
            if (candidate->voiceCount <= 0 || KindOf(system, candidate) != kind || !CanTakeFrom(channel, candidate))
                continue;
            victims[victimCount++] = candidate;
            AudVoice** held = nullptr;
            int32_t heldCount = 0;
            IAudChannelGetVoices(candidate, &held, &heldCount);
            // Victims are counted by the voices they hold: with a need of 2 and none from the
            // pool, two one-voice channels make found go 0, 1, 2 and end the search.
            found += heldCount;
        }
        for (int32_t i = 0; i < victimCount; i++) {
            AudVoice* spare = nullptr;
            int32_t spareGot = 0;
            // Each victim keeps playing on a single emulated voice, however many real ones it
            // held, and its position and settings are carried over by the move.
            result = AudChannelPoolAllocate(emulated->pool2D, &spare, -1, 1, &spareGot, false);
            if (result != AudResOk)
                return result;
            result = MoveToVoices(victims[i], &spare, 1);
            if (result != AudResOk)
                return result;
        }
        for (int32_t i = 0; i < victimCount && link != head; i++)
            link = link->next;
    }
    return AudResOk;
}

}  // namespace

AudResult IAudSystemUpdate(AudSystem* system) {
    if (!system->initialized)
        return AudResNotInitialized;
    AudCpuMeterStart(&system->updateMeter);
    uint32_t now;
    AudOsTimeMs(&now);
    // The first update has no earlier time to measure from and so counts 0 ms.
    if (!system->lastUpdateMs)
        system->lastUpdateMs = now;
    // When the millisecond clock has wrapped, the new reading itself is used: a last time of
    // 4294967290 followed by 10 gives 10, not a huge difference.
    uint32_t elapsed = now >= system->lastUpdateMs ? now - system->lastUpdateMs : now;
    system->lastUpdateMs = now;
    // Channels are updated before voices are exchanged, so voices of sounds that ended in this
    // pass can already be handed out.
    AudResult result = ChannelPass(system, elapsed);
    if (result == AudResOk)
        result = VoiceExchange(system);
    if (result != AudResOk)
        return result;
    // With no software mixer to count samples, the clock is advanced from elapsed time: 16 ms at
    // 48000 Hz adds 768 samples. The product is made in 64 bits because a long gap would overflow
    // 32. The mixed time takes the milliseconds in its upper 32 bits.
    if (!system->softwareOutput) {
        AudOutputAddMixedTime(uint64_t(elapsed) << 32);
        system->samplesMixedWithoutMixer += uint64_t(system->softwareRate) * elapsed / 1000;
    }
    AudOutput* output = system->output;
    if (output && output->description.update) {
        // The meter is paused so that the time spent in the output's own update is not charged to
        // the engine's update.
        AudCpuMeterPause(&system->updateMeter, true);
        AudResult result = output->description.update(&output->state);
        AudCpuMeterPause(&system->updateMeter, false);
        if (result != AudResOk)
            return result;
    }
    IAudAsyncReleaseFinished();
    // The listener flags are cleared only now, after the channel pass and the output's update, so
    // the work above still sees what changed since the last update.
    for (int32_t i = 0; i < system->listenerCount; i++) {
        system->listeners[i].moved = false;
        system->listeners[i].turned = false;
    }
    IAudGeometryClearChanged(system);
    // The meter stops before the stream pass, the profiler and the callbacks, so their time stays
    // out of the update figure.
    AudCpuMeterStop(&system->updateMeter, 95.0f);
    // With this flag the stream work is done on the thread that calls the update.
    if (system->flags & AUD_INIT_STREAM_FROM_UPDATE)
        IAudSystemStreamPass(system);
    // Only a polling output has its mixer thread woken here.
    if ((system->flags & AUD_INIT_UPDATE_WAKES_MIXER) && output && output->description.polling)
        AudThreadWake(&output->mixerThread);
    if (system->flags & AUD_INIT_PROFILE) {
        result = IAudProfilerUpdate(system, elapsed);
        if (result != AudResOk)
            return result;
    }
    // Callbacks run in the order they were registered. An update that returned early above does
    // not reach them.
    for (AudLink* link = system->updateCallbacks.next; link != &system->updateCallbacks; link = link->next) {
        AudUpdateCallbackNode* node = AudLinkData<AudUpdateCallbackNode>(link);
        node->callback(&node->userData);
    }
    return AudResOk;
}

AudResult IAudSystemSet3DSettings(AudSystem* system, float dopplerScale, float distanceFactor, float rolloffScale) {
    // The tests are written as negated comparisons so that NaN is refused too. The Doppler and
    // rolloff scales may be 0 but the distance factor may not. All three are checked before one is
    // stored, so a refused call changes nothing.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return AudResInvalidParam;
    system->dopplerScale = dopplerScale;
    system->distanceFactor = distanceFactor;
    system->rolloffScale = rolloffScale;
    return AudResOk;
}

void IAudSystemSetRolloffCallback(AudSystem* system, AudRolloffCallback callback) {
    system->rolloffCallback = callback;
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

// The comparison is exact, with no tolerance, so the smallest change counts as a difference.
bool Differs(const AudVector& a, const AudVector& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

}  // namespace

AudResult IAudSystemSetListener(AudSystem* system, int32_t index, const AudVector* position,
                                const AudVector* velocity, const AudVector* forward, const AudVector* up) {
    // The limit is the size of the array, so indices 0..3 are accepted whatever the current
    // listener count is. Null vectors below leave their part of the listener unchanged.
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
        // Both copies take the new position, so setting the same one again does not raise the
        // moved flag a second time.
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
    // The z flip is done on copies: the stored vectors keep the caller's handedness, and
    // IAudSystemGetListener returns them as they were given.
    if (system->flags & AUD_INIT_3D_RIGHT_HANDED) {
        f.z = -f.z;
        u.z = -u.z;
    }
    // This is the cross product of up and forward: forward (0, 0, 1) with up (0, 1, 0) gives (1,
    // 0, 0). It is not normalised, so its length is 1 only for perpendicular unit vectors. It is
    // recomputed on every call, also when only the position was given.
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
    // The total is the plain sum of the three smoothed percentages, each as its meter last left
    // it.
    if (total)
        *total = system->dspMeter.usage + system->streamMeter.usage + system->updateMeter.usage;
    return AudResOk;
}

AudResult IAudSystemAddUpdateCallback(AudSystem* system, AudUpdateCallback callback, void* userData) {
    AudUpdateCallbackNode* node =
        static_cast<AudUpdateCallbackNode*>(AudMemCalloc(sizeof(AudUpdateCallbackNode), __FILE__, __LINE__, 0));
    if (!node)
        return AudResNoMemory;
    // The link carries a pointer to its node, which is what the walk in IAudSystemUpdate gets back
    // from it.
    AudLinkInit(&node->link, node);
    node->callback = callback;
    node->userData = userData;
    // Inserting before the head appends the node, which keeps registration order. The list holds
    // the node from here on.
    AudLinkInsertBefore(&node->link, &system->updateCallbacks);
    return AudResOk;
}

void IAudSystemStreamPass(AudSystem* system) {
    IAudStreamPass(system);
}

void AudCpuMeterStart(AudCpuMeter* meter) {
    AudOsTimeUs(&meter->startTime);
    meter->running = true;
}

void AudCpuMeterPause(AudCpuMeter* meter, bool pause) {
    // Pauses outside a start and stop pair are ignored.
    if (!meter->running)
        return;
    if (pause) {
        // Only the outermost pause takes the time, and only its matching resume adds to the paused
        // time. Nested pairs in between just move the counter, so their time is not counted twice.
        if (meter->pauseNesting++ == 0)
            AudOsTimeUs(&meter->pauseStart);
        return;
    }
    if (meter->pauseNesting > 0 && --meter->pauseNesting == 0) {
        AudOsTimeUs(&meter->pauseEnd);
        // If the microsecond clock wrapped during the pause, nothing is added.
        if (meter->pauseEnd > meter->pauseStart)
            meter->pausedTime += meter->pauseEnd - meter->pauseStart;
    }
}

// The smoothing is the percentage of the old value that is kept and must stay below 100, or the
// divisor 1 - k becomes zero. At 95, k is 0.95; at 0, only the latest round counts.
void AudCpuMeterStop(AudCpuMeter* meter, float smoothing) {
    float k = smoothing * 0.01f;
    uint32_t now;
    AudOsTimeUs(&now);
    // The period runs from the previous stop to this one, so it includes the idle time in between.
    // A wrapped clock gives 0.
    uint32_t elapsed = now > meter->lastEnd ? now - meter->lastEnd : 0;
    // The period is a decaying sum, not an average: with steady rounds of 16000 us and k = 0.95 it
    // settles at 16000 / 0.05 = 320000.
    meter->period = float(elapsed) + k * meter->period;
    meter->busy = k * meter->busy;
    // Multiplying the period by 1 - k turns it back into the length of one round. With 2000 us of
    // work in 16000 us this adds 12.5, the work as a percentage with paused time taken out. The
    // test on the period prevents a division by zero.
    if (now > meter->startTime && meter->period > 0.0f)
        meter->busy += float(now - meter->pausedTime - meter->startTime) * 100.0f / (meter->period * (1.0f - k));
    // This stop is where the next period begins, and the pause bookkeeping starts again from
    // nothing.
    meter->lastEnd = now;
    meter->endTime = now;
    meter->pausedTime = 0;
    meter->pauseNesting = 0;
    meter->running = false;
    // The busy value is a decaying sum as well, so it is scaled back: steady additions of 12.5
    // settle at 250, and 0.05 of that gives a usage of 12.5 percent.
    meter->usage = (1.0f - k) * meter->busy;
}
