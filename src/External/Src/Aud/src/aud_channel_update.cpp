// The channel's per-update work (aud_channeli.h): occlusion, distance, cone and doppler from the
// listeners, audibility, the importance-sorted list, and the move to an emulated voice when the
// channel turns quiet.
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_geometryi.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

// Starting value for the nearest-listener search in IAudChannelCompute3D; a listener this far away
// or farther is never chosen, so the distance and cone volumes then stay at 1.0.
const float FAR_AWAY = 1e9f;
// At this rate a 100 ms step moves an occlusion value by up to 0.2, and 500 ms covers the full
// range from 0 to 1.
const float OCCLUSION_RATE = 0.002f;  // per millisecond
const float SPEED_OF_SOUND = 340.0f;  // metres per second

AudVector Sub(const AudVector& a, const AudVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const AudVector& v) {
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// Picks one rolloff law in a fixed order: the system's callback overrides everything, then the
// custom points, then the linear mode, and otherwise volume falls as minDistance over distance.
// Each computed result passes through Clamp01, so a callback or a point outside 0..1 cannot
// amplify the channel.
float DistanceVolume(const AudChannel* channel, uint32_t mode, float d, float rolloffScale) {
    if (channel->system->rolloffCallback)
        return Clamp01(channel->system->rolloffCallback(channel->handleCurrent, d));
    if (mode & AUD_MODE_3D_CUSTOM_ROLLOFF) {
        const AudRolloffPoint* points = channel->rolloff;
        int32_t count = channel->rolloffCount;
        if (!points || count <= 0)
            return 1.0f;
        // The last point holds for every greater distance, and a distance before the first point
        // is full volume, so the search below deals only with distances between two points.
        if (d >= points[count - 1].distance)
            return Clamp01(points[count - 1].volume);
        if (d < points[0].distance)
            return 1.0f;
        // Interpolates inside the half-open segment that contains d. With points (10, 1.0) and
        // (20, 0.5), d = 15 gives t = 0.5 and volume 0.75. Two points at the same distance can
        // never match the test, which keeps the division away from zero.
        for (int32_t i = 0; i + 1 < count; i++) {
            const AudRolloffPoint& a = points[i];
            const AudRolloffPoint& b = points[i + 1];
            if (a.distance <= d && d < b.distance) {
                float t = (d - a.distance) / (b.distance - a.distance);
                return Clamp01(a.volume + (b.volume - a.volume) * t);
            }
        }
        return 1.0f;
    }
    float low = channel->minDistance;
    float high = channel->maxDistance;
    if (mode & AUD_MODE_3D_LINEAR_ROLLOFF) {
        // Equal distances leave no range to fade over, and the division below would be by zero.
        // Otherwise, with low 10 and high 50, d = 20 gives (50 - 20) / 40 = 0.75.
        if (high - low <= 0.0f)
            return 1.0f;
        d = d < low ? low : d > high ? high : d;
        return Clamp01((high - d) / (high - low));
    }
    // The clamp comes before the scaling, so past maxDistance the volume stops falling. The scale
    // stretches just the part beyond minDistance: low 1, d 3 and scale 2 give 1 + 2 * 2 = 5, hence
    // a volume of 0.2.
    d = d < low ? low : d > high ? high : d;
    if (d > low && rolloffScale != 1.0f)
        d = low + rolloffScale * (d - low);
    // With minDistance 0 and the source on the listener this would be 0 / 0; the floor turns it
    // into a plain 0.
    if (d < 1e-6f)
        d = 1e-6f;
    return Clamp01(low / d);
}

// Returns 1 inside the inner angle, coneOutsideVolume from the outer angle on, and a straight
// blend between them. `relative` must run from listener to source and `d` must be its length.
float ConeVolume(const AudChannel* channel, const AudVector& relative, float d, bool rightHanded) {
    if (channel->coneInsideAngle >= 360.0f && channel->coneOutsideAngle >= 360.0f)
        return 1.0f;
    float measure = 0.0f;
    // A source exactly at the listener has no direction, so the measure stays 0, which counts as
    // straight ahead.
    if (d > 0.0f) {
        AudVector orientation = channel->coneOrientation;
        // The caller has already flipped z in `relative` for right-handed systems; the orientation
        // has to be flipped as well or the dot product would mix two conventions.
        if (rightHanded)
            orientation.z = -orientation.z;
        // The minus sign turns listener-to-source into source-to-listener, so c is 1 when the cone
        // points at the listener. That maps to a measure of 0, a listener at the side (c = 0) to
        // 180, and one directly behind (c = -1) to 360. The clamp absorbs rounding and an
        // orientation longer than one unit.
        float c = -(orientation.x * relative.x + orientation.y * relative.y + orientation.z * relative.z) / d;
        c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
        measure = (1.0f - c) * 180.0f;
    }
    if (measure < channel->coneInsideAngle)
        return 1.0f;
    if (measure >= channel->coneOutsideAngle)
        return channel->coneOutsideVolume;
    // With inside 90, outside 180 and outside volume 0.2, a measure of 135 gives f = 0.5 and 0.1 +
    // 0.5 = 0.6. Equal angles never get here, because one of the two tests above has already
    // returned, so the divisor is not zero.
    float f = (measure - channel->coneInsideAngle) / (channel->coneOutsideAngle - channel->coneInsideAngle);
    return f * channel->coneOutsideVolume + (1.0f - f);
}

}  // namespace

// Refreshes distance, distanceVolume, coneVolume and dopplerFactor on the channel, which the
// voices' Update3D and IAudChannelGetAudibility use afterwards. With several listeners the nearest
// one decides distance and cone. If no listener needs work, the previous values stay in place.
AudResult IAudChannelCompute3D(AudChannel* channel, uint32_t elapsedMs) {
    if (!IAudChannelIs3D(channel))
        return AudResOk;
    AudSystem* system = channel->system;
    uint32_t mode = channel->voices[0]->mode;
    bool headRelative = (mode & AUD_MODE_3D_HEAD_RELATIVE) != 0;
    bool rightHanded = (system->flags & AUD_INIT_3D_RIGHT_HANDED) != 0;
    float nearest = FAR_AWAY;
    bool any = false;
    for (int32_t i = 0; i < system->listenerCount; i++) {
        const AudListener& listener = system->listeners[i];
        if (!listener.moved && !(channel->flags & AUD_CHANNEL_3D_CHANGED))
            break;
        // The volumes are reset once, and not before some listener is known to need work, so a
        // channel at rest keeps its earlier results.
        if (!any) {
            channel->distanceVolume = 1.0f;
            channel->coneVolume = 1.0f;
            any = true;
        }
        float dopplerScale = system->dopplerScale * channel->dopplerLevel;
        // A head-relative position is already an offset from the listener, so subtracting the
        // listener's position would count it twice.
        AudVector relative = headRelative ? channel->position3D : Sub(channel->position3D, listener.position);
        if (rightHanded)
            relative.z = -relative.z;
        float d = Length(relative);
        if (d < nearest) {
            nearest = d;
            channel->distance = d;
            channel->distanceVolume = DistanceVolume(channel, mode, d, system->rolloffScale);
            channel->coneVolume = ConeVolume(channel, relative, d, rightHanded);
        }
        // Doppler needs one well-defined listener, so with several the factor is left as it was.
        if (dopplerScale > 0.0f && system->listenerCount == 1) {
            // An elapsed time of 0, as passed by the setters that force an update, or one above a
            // second is replaced by one second. This avoids dividing by zero; the speed worked out
            // below does not need the true step.
            float dt = elapsedMs < 1 || elapsedMs > 1000 ? 1.0f : float(elapsedMs) / 1000.0f;
            AudVector from = channel->position3D;
            from = {from.x - dt * channel->velocity3D.x, from.y - dt * channel->velocity3D.y,
                    from.z - dt * channel->velocity3D.z};
            AudVector previous = from;
            if (!headRelative) {
                AudVector heard = {listener.position.x - dt * listener.velocity.x,
                                   listener.position.y - dt * listener.velocity.y,
                                   listener.position.z - dt * listener.velocity.z};
                previous = Sub(from, heard);
            }
            // p is the distance one step ago, found by running source and listener back along
            // their velocities. A source receding at 34 m/s with both scales at 1 makes (distance
            // - p) / dt equal 34, so the factor is (340 - 34) / 340 = 0.9, a lower pitch. The
            // floor keeps the factor positive for sources faster than sound.
            float p = Length(previous);
            float sound = system->distanceFactor * SPEED_OF_SOUND;
            float factor = (sound - (channel->distance - p) / dt * dopplerScale) / sound;
            channel->dopplerFactor = factor < 1e-6f ? 1e-6f : factor;
        }
    }
    return AudResOk;
}

// One update in a needed order: occlusion first, then distance and cone, then the voices' 3D
// state, sync points and ticks, and the sort key last, since it is computed from what the earlier
// steps stored. An elapsed time of 0 recomputes the 3D values without advancing the occlusion.
AudResult IAudChannelUpdate(AudChannel* channel, uint32_t elapsedMs) {
    if (channel->flags & AUD_CHANNEL_SETTING_UP)
        return AudResOk;
    if (channel->voiceCount <= 0 || !channel->voices[0])
        return AudResInvalidHandle;
    AudSystem* system = channel->system;
    const AudListener& first = system->listeners[0];
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        AudVoice* voice = channel->voices[i];
        if (!(voice->mode & AUD_MODE_3D) || (voice->mode & AUD_MODE_3D_IGNORE_GEOMETRY))
            continue;
        // A voice that is paused while playing gets its occlusion looked up on every update, and
        // below it takes the target at once instead of easing, so it does not resume in mid-fade.
        bool held = (voice->state & AUD_VOICE_PLAYING) && (voice->state & AUD_VOICE_PAUSED);
        if ((channel->flags & AUD_CHANNEL_3D_CHANGED) || first.moved || IAudGeometryChanged(system) || held) {
            AudVector at = channel->position3D;
            if (voice->mode & AUD_MODE_3D_HEAD_RELATIVE)
                at = {at.x + first.position.x, at.y + first.position.y, at.z + first.position.z};
            IAudGeometryOcclusion(system, first.position, at, &channel->directOcclusionTarget,
                                  &channel->reverbOcclusionTarget);
            // The path from the source to the ambient reverb's position is tested separately, and
            // its gain is written only when it differs from the stored one.
            if (system->ambientReverb.instances[0].channels) {
                float direct = 0.0f, reverb = 0.0f;
                IAudGeometryOcclusion(system, at, system->ambientReverb.position, &direct, &reverb);
                float gain = 1.0f - reverb;
                float stored = 0.0f;
                IAudReverbGetChannelGain(&system->ambientReverb, 0, channel->index, &stored);
                if (stored != gain)
                    IAudReverbSetChannelGain(&system->ambientReverb, 0, channel->index, gain);
            }
        }
        bool moving = channel->directOcclusion != channel->directOcclusionTarget ||
                      channel->reverbOcclusion != channel->reverbOcclusionTarget;
        if (moving && elapsedMs) {
            float direct = channel->directOcclusionTarget;
            float reverb = channel->reverbOcclusionTarget;
            // Eases toward the target without overshooting: from 0.3 to 0.4 with a step of 0.2 the
            // result is 0.4, not 0.5.
            if (!held) {
                float step = float(elapsedMs) * OCCLUSION_RATE;
                auto toward = [step](float value, float target) {
                    return value < target ? (value + step > target ? target : value + step)
                                          : (value - step < target ? target : value - step);
                };
                direct = toward(channel->directOcclusion, direct);
                reverb = toward(channel->reverbOcclusion, reverb);
            }
            // Passing false leaves the targets alone; true would replace them with this
            // intermediate value and end the fade here.
            IAudChannelSet3DOcclusion(channel, direct, reverb, false);
        }
    }
    // The delay runs down only once a stop has been deferred. It is unsigned, so it is held at 0
    // instead of wrapping.
    if (channel->flags & AUD_CHANNEL_STOP_DEFERRED)
        channel->endDelay = channel->endDelay > elapsedMs ? channel->endDelay - elapsedMs : 0;
    AudResult result = IAudChannelCompute3D(channel, elapsedMs);
    for (int32_t i = 0; result == AudResOk && i < channel->voiceCount; i++)
        result = channel->voices[i]->Update3D();
    if (result == AudResOk)
        result = IAudChannelSyncExamine(channel);
    if (result != AudResOk)
        return result;
    if (channel->voices[0]->state & AUD_VOICE_STOPPED)
        return AudResOk;
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        result = channel->voices[i]->Tick(elapsedMs);
        if (result != AudResOk)
            return result;
    }
    // The flag is cleared only here, so an update that returns early leaves it set and the 3D work
    // is done again next time.
    if ((channel->flags & AUD_CHANNEL_3D_CHANGED) || first.moved) {
        result = IAudChannelUpdateSortKey(channel);
        channel->flags &= ~AUD_CHANNEL_3D_CHANGED;
    }
    return result;
}

// Multiplies the gains that decide how loud the channel is heard. Cone, distance, occlusion and
// the group's direct gain count for 3D channels only; a 2D channel may still hold such values, but
// they are ignored. The sort key asks for it without the fade, so fading does not change a
// channel's rank.
float IAudChannelGetAudibility(const AudChannel* channel, bool withFade) {
    float fade = withFade ? channel->fade : 1.0f;
    const AudChannelGroup* group = channel->group;
    float groupVolume = group ? group->effectiveVolume : 1.0f;
    if (!IAudChannelIs3D(channel))
        return fade * groupVolume * channel->volume;
    float directGain = group ? group->directGain : 1.0f;
    return fade * groupVolume * directGain * channel->coneVolume * channel->distanceVolume *
           (1.0f - channel->directOcclusion) * channel->volume;
}

// Ranks the channel and decides whether it may lose its real voice. Lower keys come first in
// channelsSorted, so a small priority number and a high audibility both move a channel forward.
AudResult IAudChannelUpdateSortKey(AudChannel* channel) {
    if (channel->flags & AUD_CHANNEL_SETTING_UP)
        return AudResOk;
    AudSystem* system = channel->system;
    float audibility = IAudChannelGetAudibility(channel, false);
    const AudChannelGroup* group = channel->group;
    float directGain = group ? group->directGain : 1.0f;
    float reverbGain = group ? group->reverbGain : 1.0f;
    bool quiet = audibility <= system->virtualVolume && (system->flags & AUD_INIT_VOL0_BECOMES_VIRTUAL);
    // With the direct path fully closed the audibility is 0, yet the reverb may still carry the
    // sound; such a channel must keep its real voice.
    bool heardThroughReverb =
        (1.0f - channel->directOcclusion) * directGain == 0.0f && (1.0f - channel->reverbOcclusion) * reverbGain > 0.0f;
    AudResult result = IAudChannelSetVirtual(channel, quiet && !heardThroughReverb);
    // Priority outweighs loudness: each priority owns a block of 1001 keys, with audibility 0..1
    // ordering the block. Priority 128 at audibility 0.5 gives 128128 + 1000 - 500 = 128628;
    // silent it gives 129128, still below 129129 for priority 129 at full volume.
    uint32_t key = uint32_t(channel->priority * 1001 + 1000 - int32_t(audibility * 1000.0f));
    // An unchanged key needs no move, but only if the channel is in the list; a link that points
    // to itself is not.
    if (key == channel->sortKey && channel->sortedLink.next != &channel->sortedLink)
        return result;
    channel->sortKey = key;
    AudLink* head = &system->channelsSorted;
    AudLinkRemove(&channel->sortedLink);
    AudLink* at = head->next;
    // Passing over equal keys puts the channel behind those already there, so ties keep their
    // order of arrival.
    while (at != head && AudLinkData<AudChannel>(at)->sortKey <= key)
        at = at->next;
    AudLinkInsertBefore(&channel->sortedLink, at);
    return result;
}

// Moves the channel to an emulated voice by saving its state, stopping the real voices and
// restoring onto the new one. Passing false just clears the flag; it does not bring a real voice
// back.
AudResult IAudChannelSetVirtual(AudChannel* channel, bool isVirtual) {
    if (!isVirtual) {
        channel->flags &= ~AUD_CHANNEL_VIRTUAL_BY_VOLUME;
        return AudResOk;
    }
    if (channel->flags & AUD_CHANNEL_VIRTUAL_BY_VOLUME)
        return AudResOk;
    // The flag goes up before the move, because the restore can reach IAudChannelUpdateSortKey
    // again and that nested call must return at the test above. It also means that a failed move
    // is not retried until the channel has been loud once.
    channel->flags |= AUD_CHANNEL_VIRTUAL_BY_VOLUME;
    if (channel->voiceCount <= 0 || !channel->voices[0])
        return AudResOk;
    bool already = false;
    channel->voices[0]->IsVirtual(&already);
    AudSystem* system = channel->system;
    if (already || !system->emulatedOutput || !system->emulatedOutput->pool2D)
        return already ? AudResOk : AudResNoFreeChannel;
    AudVoice* emulated = nullptr;
    int32_t got = 0;
    // The emulated voice is secured before anything is stopped, so when none is free the channel
    // goes on playing as it was.
    AudResult result = AudChannelPoolAllocate(system->emulatedOutput->pool2D, &emulated, -1, 1, &got, false);
    if (result != AudResOk)
        return result;
    bool settingUp = (channel->flags & AUD_CHANNEL_SETTING_UP) != 0;
    // The state must be taken before the stop, which clears the sound and dsp of the voices it
    // gives back and returns the level matrix to its pool.
    AudChannelSavedState state;
    IAudChannelSaveState(channel, &state);
    AudChannelStopOptions stop = {false, false, false, true, false, true, 0, false};
    result = IAudChannelStopInternal(channel, stop);
    if (result != AudResOk) {
        AudChannelPoolGiveBack(emulated);
        return result;
    }
    memset(channel->voices, 0, sizeof(channel->voices));
    channel->voices[0] = emulated;
    channel->voiceCount = 1;
    result = IAudChannelRestoreState(channel, state);
    // IAudChannelStart set this flag again during the restore. It is cleared first so that
    // IAudChannelSetPaused does not treat the call as the end of a new sound's setup.
    channel->flags &= ~AUD_CHANNEL_SETTING_UP;
    IAudChannelSetPaused(channel, state.paused);
    if (settingUp)
        channel->flags |= AUD_CHANNEL_VIRTUAL_AT_SETUP;
    return result;
}

// A stream occupies one slot of the channel but holds its own list of subchannels, so callers that
// want the individual voices get that list. The arrays stay owned by the record or the channel.
void IAudChannelGetVoices(AudChannel* channel, AudVoice*** voices, int32_t* count) {
    if (channel->voiceCount > 0 && channel->voices[0] && channel->voices[0]->IsStream()) {
        AudStreamChannel* record = static_cast<AudStreamChannel*>(channel->voices[0]);
        *voices = record->subchannels;
        *count = record->subchannelCount;
        return;
    }
    *voices = channel->voices;
    *count = channel->voiceCount;
}

// Copies what lives on the voices or would be lost in a stop. Volume, frequency, pan and the 3D
// position stay on the channel and are not saved. The channel must have a voice.
void IAudChannelSaveState(AudChannel* channel, AudChannelSavedState* state) {
    memset(state, 0, sizeof(*state));
    AudVoice* first = channel->voices[0];
    state->mode = first->mode;
    IAudChannelGetPosition(channel, &state->position, AUD_TIME_PCM);
    state->loopStart = first->loopStart;
    // The end is the last sample inside the loop: start 100 and length 50 give 149.
    state->loopEnd = first->loopStart + first->loopLength - 1;
    state->loopCount = first->loopCount;
    state->sound = first->sound;
    // A voice may hold one subsample of a larger sound. The parent is saved so that
    // IAudChannelStart can hand out the subsamples again and count the play on the same sound.
    if (state->sound && state->sound->parent && state->sound->parent->subsampleCount > 0)
        state->sound = state->sound->parent;
    state->dsp = first->dsp;
    state->mute = (channel->flags & AUD_CHANNEL_MUTED) != 0;
    state->paused = (channel->flags & AUD_CHANNEL_PAUSED) != 0;
    state->group = channel->group;
    if (channel->flags & AUD_CHANNEL_DSP_INSERTED) {
        AudDsp* head = nullptr;
        if (first->GetDspHead(&head) == AudResOk && head)
            AudDspGetInput(head, 0, &state->effect, nullptr, true);
    }
    AudSystem* system = channel->system;
    if (channel->levelMatrix) {
        state->hadMatrix = true;
        for (int32_t r = 0; r < 8 && r < IAudSystemSpeakerCount(system); r++) {
            for (int32_t k = 0; k < system->maxInputChannels && k < AUD_CHANNEL_MAX_VOICES; k++)
                state->levelMatrix[r][k] = channel->levelMatrix[r * system->maxInputChannels + k];
        }
    }
    state->reverb = AudReverbChannelDefaults();
    IAudChannelGetReverbProperties(channel, &state->reverb);
}

// Starts the saved sound with `fresh` false, so the channel's own settings survive, and then
// pushes them to the new voices one by one. It starts paused; the caller sets the final pause
// state.
AudResult IAudChannelRestoreState(AudChannel* channel, const AudChannelSavedState& state) {
    AudResult result = IAudChannelStart(channel, state.sound, state.dsp, true, false, false);
    if (result != AudResOk)
        return result;
    IAudChannelSetChannelGroup(channel, state.group, true);
    // The mode goes in before the 3D test below, which reads it from voice 0; the start had set it
    // to the sound's own mode.
    for (int32_t i = 0; i < channel->voiceCount; i++)
        channel->voices[i]->SetMode(state.mode);
    IAudChannelSetVolume(channel, channel->volume, false);
    IAudChannelSetFrequency(channel, channel->frequency);
    if (!IAudChannelIs3D(channel)) {
        if (channel->speakerKind == AUD_SPEAKERS_MATRIX && state.hadMatrix) {
            AudSystem* system = channel->system;
            for (int32_t s = 0; s < AUD_SPEAKERS; s++)
                IAudChannelSetSpeakerLevels(channel, s, state.levelMatrix[s], system->maxInputChannels, true);
        } else if (channel->speakerKind == AUD_SPEAKERS_MIX) {
            IAudChannelSetSpeakerMix(channel, channel->speakerMix, true);
        } else {
            IAudChannelSetPan(channel, channel->pan, true);
        }
    } else {
        IAudChannelSet3DAttributes(channel, &channel->position3D, &channel->velocity3D);
    }
    IAudChannelSetDelay(channel, 1, uint32_t(channel->startTime >> 32), uint32_t(channel->startTime));
    IAudChannelSetPosition(channel, state.position, AUD_TIME_PCM);
    if (state.loopEnd > state.loopStart)
        IAudChannelSetLoopPoints(channel, state.loopStart, AUD_TIME_PCM, state.loopEnd, AUD_TIME_PCM);
    IAudChannelSetLoopCount(channel, state.loopCount);
    IAudChannelSetMute(channel, state.mute);
    IAudChannelSetReverbProperties(channel, &state.reverb);
    if (state.effect)
        IAudChannelAddDsp(channel, state.effect);
    AudChannelCallbackSlot& slot = channel->callbacks[AUD_CHANNEL_CALLBACK_VIRTUAL];
    // The last number tells the listener which way the move went: 1 when the channel is now on an
    // emulated voice, 0 when it is on a real one.
    if (slot.callback) {
        bool onEmulated = false;
        channel->voices[0]->IsVirtual(&onEmulated);
        slot.callback(channel->handleCurrent, AUD_CHANNEL_CALLBACK_VIRTUAL, slot.user, onEmulated ? 1 : 0, 0);
    }
    return IAudChannelUpdate(channel, 0);
}
