// The channel's handle, start and stop, and its settings (aud_channeli.h); the per-update work is
// in aud_channel_update.cpp.
#include "External/Src/Aud/src/aud_channeli.h"

#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

const uint32_t SENTENCE_POSITION_UNITS = AUD_TIME_SENTENCE_MS | AUD_TIME_SENTENCE_PCM | AUD_TIME_SENTENCE_PCM_BYTES;

bool HasVoice(const AudChannel* channel) {
    return channel->voiceCount > 0 && channel->voices[0];
}

// The negated test also catches NaN, which fails each comparison, and turns it into `low`.
float Clamp(float value, float low, float high) {
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// Applies `op` to every voice in index order and answers the first failure.
template <typename Op>
AudResult Forward(AudChannel* channel, Op op) {
    AudResult first = AudResOk;
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        if (!channel->voices[i])
            continue;
        AudResult result = op(channel->voices[i]);
        // A failure is remembered but does not end the loop, so the remaining voices still get the
        // setting and stay in step with each other.
        if (result != AudResOk && first == AudResOk)
            first = result;
    }
    return first;
}

// A mute anywhere up the parent chain silences the channel, whatever its own group says.
bool GroupChainMuted(const AudChannelGroup* group) {
    for (; group; group = group->parent) {
        if (group->mute)
            return true;
    }
    return false;
}

bool GroupChainPaused(const AudChannelGroup* group) {
    for (; group; group = group->parent) {
        if (group->paused)
            return true;
    }
    return false;
}

// The speaker-level row of `speaker` in `mode`, or -1 when the mode has no such speaker.
int32_t SpeakerRow(uint32_t mode, int32_t speaker, int32_t outputChannels) {
    // Rows are packed without gaps, so the same speaker can land on different rows: the back left
    // speaker is row 2 in quad but row 3 in surround, which has a front centre before it.
    switch (mode) {
        case AUD_SPEAKERMODE_RAW: return speaker < outputChannels ? speaker : -1;
        case AUD_SPEAKERMODE_MONO: return speaker == AUD_SPEAKER_FRONT_LEFT ? 0 : -1;
        case AUD_SPEAKERMODE_STEREO: return speaker <= AUD_SPEAKER_FRONT_RIGHT ? speaker : -1;
        case AUD_SPEAKERMODE_QUAD:
            if (speaker <= AUD_SPEAKER_FRONT_RIGHT)
                return speaker;
            return speaker == AUD_SPEAKER_BACK_LEFT ? 2 : speaker == AUD_SPEAKER_BACK_RIGHT ? 3 : -1;
        case AUD_SPEAKERMODE_SURROUND:
            if (speaker <= AUD_SPEAKER_FRONT_CENTER)
                return speaker;
            return speaker == AUD_SPEAKER_BACK_LEFT ? 3 : speaker == AUD_SPEAKER_BACK_RIGHT ? 4 : -1;
        case AUD_SPEAKERMODE_5POINT1:
        case AUD_SPEAKERMODE_PROLOGIC: return speaker < 6 ? speaker : -1;
        case AUD_SPEAKERMODE_7POINT1: return speaker < 8 ? speaker : -1;
        default: return -1;
    }
}

// The engine's random numbers for the variations: 0..32767.
int32_t NextRandom() {
    // One seed serves all channels and starts from the same value in each run. The result is taken
    // from bits 16 to 30, because the low bits of this kind of generator repeat after short
    // cycles.
    static uint32_t s_seed = 0x1234567;
    s_seed = s_seed * 214013 + 2531011;
    return int32_t((s_seed >> 16) & 0x7FFF);
}

bool IsSoftware(const AudChannel* channel, const AudVoice* voice) {
    return voice->output && voice->output == channel->system->softwareOutput;
}

// Sends the speaker setting last stored on the channel to its voices again. speakerKind says which
// of pan, mix or matrix was set last, so an older setting of another kind does not overwrite it.
void ReapplySpeakers(AudChannel* channel) {
    switch (channel->speakerKind) {
        case AUD_SPEAKERS_MIX:
            IAudChannelSetSpeakerMix(channel, channel->speakerMix, true);
            break;
        case AUD_SPEAKERS_MATRIX:
            if (channel->levelMatrix) {
                AudSystem* system = channel->system;
                for (int32_t s = 0; s < AUD_SPEAKERS; s++) {
                    int32_t row = SpeakerRow(system->speakerMode, s, system->outputChannels);
                    // Speakers that the current mode lacks are skipped here, as
                    // IAudChannelSetSpeakerLevels would answer AudResInvalidPosition for them.
                    if (row < 0 || row >= IAudSystemSpeakerCount(system))
                        continue;
                    float levels[AUD_CHANNEL_MAX_VOICES];
                    memcpy(levels, channel->levelMatrix + row * system->maxInputChannels,
                           sizeof(float) * size_t(system->maxInputChannels));
                    IAudChannelSetSpeakerLevels(channel, s, levels, system->maxInputChannels, true);
                }
            }
            break;
        default:
            IAudChannelSetPan(channel, channel->pan, true);
    }
}

}  // namespace

// Puts a channel into its idle state: no voices, each link pointing at itself and therefore in no
// list, and neutral gains. It overwrites the whole struct, so it must not be run on a channel that
// is in use.
void IAudChannelConstruct(AudChannel* channel, AudSystem* system, int32_t index) {
    memset(static_cast<void*>(channel), 0, sizeof(*channel));
    AudLinkInit(&channel->usedLink, channel);
    AudLinkInit(&channel->sortedLink, channel);
    AudLinkInit(&channel->groupLink, channel);
    channel->sortKey = AUD_SORT_KEY_NONE;
    channel->index = index;
    channel->system = system;
    // A handle packs the system index into the top 4 bits, the channel index into the next 12 and
    // a use count into the low 16. System 1, channel 5 starts as 0x10050000.
    channel->handleCurrent = (system->index << 12 | (uint32_t(index) & 0xFFF)) << 16;
    channel->handleStarted = channel->handleCurrent;
    channel->priority = 128;
    channel->volume = 1.0f;
    channel->frequency = 44100.0f;
    channel->fade = channel->fadeTarget = 1.0f;
    for (float& level : channel->inputLevels)
        level = 1.0f;
    channel->occlusionFactor = channel->distanceVolume = channel->dopplerFactor = 1.0f;
    channel->minDistance = 1.0f;
    channel->maxDistance = 1e9f;
    channel->coneVolume = channel->coneOutsideVolume = 1.0f;
    channel->coneInsideAngle = channel->coneOutsideAngle = 360.0f;
    channel->coneOrientation = {0.0f, 0.0f, 1.0f};
    channel->panLevel3D = channel->dopplerLevel = 1.0f;
    channel->directPathGain = 1.0f;
}

// Gives the handle for the next use of the same channel. The count skips 0 when it wraps, so
// 0x1005FFFF becomes 0x10050001, because IAudChannelValidate takes a count of 0 as a match for
// whatever use is current.
AudChannelHandle IAudChannelHandleAdvance(AudChannelHandle base) {
    uint32_t count = base & 0xFFFF;
    count = count >= 0xFFFF ? 1 : count + 1;
    return (base & 0xFFFF0000) | count;
}

// Unpacks the handle and checks system, channel range and use count in turn. `out` is written only
// on success, and the channel may still be without a voice; IAudChannelResolve adds that check.
AudResult IAudChannelValidate(AudChannelHandle handle, AudChannel** out) {
    AudSystem* system = IAudSystemFind(handle >> 28);
    if (!system)
        return AudResInvalidHandle;
    if (!system->channels)
        return AudResNotInitialized;
    int32_t index = int32_t((handle >> 16) & 0xFFF);
    if (index >= system->channelCount)
        return AudResInvalidHandle;
    AudChannel* channel = &system->channels[index];
    uint32_t reuse = handle & 0xFFFF;
    if (reuse && handle != channel->handleCurrent) {
        int32_t difference = int32_t(channel->handleCurrent & 0xFFFF) - int32_t(reuse);
        // Tells a sound that has just ended from one whose channel has moved on. For a handle with
        // count 7, a current count of 8 is the single step made by a stop and gives
        // AudResInvalidHandle, while 9 gives AudResChannelReused.
        return difference == 0 || difference == 1 ? AudResInvalidHandle : AudResChannelReused;
    }
    *out = channel;
    return AudResOk;
}

AudResult IAudChannelResolve(AudChannelHandle handle, AudChannel** channel) {
    AudResult result = IAudChannelValidate(handle, channel);
    if (result != AudResOk)
        return result;
    return HasVoice(*channel) ? AudResOk : AudResInvalidHandle;
}

// --- Start ---

namespace {

// Clears what the previous use left on the channel and takes the distance and cone settings from
// the sound, or fixed ones for a bare DSP. The rolloff points are not copied: the channel points
// at the sound's array, which must outlive the play.
void TakeSoundDefaults3D(AudChannel* channel, const AudSound* sound) {
    if (sound) {
        channel->minDistance = sound->minDistance;
        channel->maxDistance = sound->maxDistance;
        channel->coneInsideAngle = sound->coneInsideAngle;
        channel->coneOutsideAngle = sound->coneOutsideAngle;
        channel->coneOutsideVolume = sound->coneOutsideVolume;
        channel->rolloff = sound->rolloff;
        channel->rolloffCount = sound->rolloffCount;
    } else {
        channel->minDistance = 1.0f;
        channel->maxDistance = 10000.0f;
        channel->coneInsideAngle = channel->coneOutsideAngle = 360.0f;
        channel->coneOutsideVolume = 1.0f;
        channel->rolloff = nullptr;
        channel->rolloffCount = 0;
    }
    channel->flags &= ~(AUD_CHANNEL_PAUSED | AUD_CHANNEL_MUTED | AUD_CHANNEL_MUTE_IN_EFFECT | AUD_CHANNEL_3D_CHANGED |
                        AUD_CHANNEL_VIRTUAL_BY_VOLUME);
    for (float& level : channel->inputLevels)
        level = 1.0f;
    channel->startTime = channel->endTime = 0;
    channel->endDelay = 0;
    channel->distanceVolume = channel->coneVolume = channel->dopplerFactor = 1.0f;
    channel->occlusionFactor = channel->directPathGain = 1.0f;
    channel->dopplerLevel = channel->panLevel3D = 1.0f;
    channel->coneOrientation = {0.0f, 0.0f, 1.0f};
}

// Sets priority, frequency, volume and pan from the sound or the DSP. It goes through the normal
// setters, so variations that leave the allowed range are clamped there. `dsp` must be valid when
// `sound` is null.
AudResult ApplyDefaults(AudChannel* channel, const AudSound* sound, const AudDsp* dsp) {
    float frequency, volume, pan;
    uint32_t layout = 0;
    int32_t channels = 1;
    if (sound) {
        frequency = sound->defaultFrequency;
        volume = sound->defaultVolume;
        pan = sound->defaultPan;
        channel->priority = sound->defaultPriority;
        layout = sound->layout;
        channels = sound->channels;
        // The random factor runs from -1 up to just under 1: 0 gives -1, 16384 gives 0. A
        // variation of 1000 therefore shifts the frequency by at most 1000 either way.
        if (sound->frequencyVariation > 0.0f)
            frequency += (float(NextRandom()) / 16384.0f - 1.0f) * sound->frequencyVariation;
        if (sound->volumeVariation > 0.0f)
            volume += (float(NextRandom()) / 16384.0f - 1.0f) * sound->volumeVariation;
        // This factor covers -2 to just under 2, twice the others, so a variation of 0.25 can move
        // the pan by up to 0.5.
        if (sound->panVariation > 0.0f)
            pan += (float(NextRandom()) / 8192.0f - 2.0f) * sound->panVariation;
    } else {
        frequency = dsp->defaultFrequency;
        volume = dsp->defaultVolume;
        pan = dsp->defaultPan;
        channel->priority = dsp->defaultPriority;
    }
    channel->directOcclusion = channel->reverbOcclusion = 0.0f;
    channel->directOcclusionTarget = channel->reverbOcclusionTarget = 0.0f;
    AudResult result = IAudChannelSetFrequency(channel, frequency);
    if (result == AudResOk)
        result = IAudChannelSetVolume(channel, volume, false);
    if (result != AudResOk)
        return result;
    // A sound with layout bits gets a speaker mix in place of its default pan, which is then not
    // applied.
    if (layout & 0xFFFFF) {
        float mix[8] = {};
        int32_t set = 0;
        for (int32_t bit = 0; bit < channels && bit < 20; bit++) {
            if (layout & (1u << bit))
                set++;
        }
        for (int32_t i = 0; i < set && i < 8; i++)
            mix[i] = 1.0f;
        return IAudChannelSetSpeakerMix(channel, mix, true);
    }
    return IAudChannelSetPan(channel, pan, true);
}

}  // namespace

// Prepares the voices already placed in the channel and starts them paused. `fresh` resets the
// channel from the sound's defaults; IAudChannelRestoreState passes false to keep the channel's
// settings. `silent` starts a fresh sound with its fade at 0. With `paused` true the channel stays
// in setup until IAudChannelSetPaused releases it.
AudResult IAudChannelStart(AudChannel* channel, AudSound* sound, AudDsp* dsp, bool paused, bool fresh, bool silent) {
    if (!HasVoice(channel) || (!sound && !dsp))
        return AudResInvalidHandle;
    // A sound that is just a container of subsounds, with no sentence, data or subsamples of its
    // own, has nothing to play.
    if (sound && sound->subsoundCount > 0 && !sound->sentence && !sound->data && !sound->subsampleCount)
        return AudResSubsoundsOnly;
    if (fresh)
        TakeSoundDefaults3D(channel, sound);
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        AudVoice* voice = channel->voices[i];
        voice->subchannel = i;
        voice->parent = channel;
        voice->state |= AUD_VOICE_RESERVED;
        voice->sentenceIndex = 0;
        AudResult result;
        if (sound) {
            // Each voice plays its own subsample where there is one. Mode, loop and length still
            // come from the parent, so the voices run in parallel.
            AudSound* source = sound->subsampleCount > 0 && i < sound->subsampleCount ? sound->subsamples[i] : sound;
            voice->sound = source;
            voice->dsp = nullptr;
            voice->mode = sound->mode;
            voice->loopCount = sound->loopCount;
            voice->loopStart = sound->loopStart;
            voice->loopLength = sound->loopLength;
            voice->length = sound->length;
            voice->state |= AUD_VOICE_HAS_SOUND;
            result = voice->Alloc();
        } else {
            voice->sound = nullptr;
            voice->dsp = dsp;
            voice->mode = AUD_MODE_2D | AUD_MODE_SOFTWARE | AUD_MODE_LOOP_OFF;
            voice->loopCount = 0;
            voice->loopStart = voice->loopLength = 0;
            voice->length = AUD_LENGTH_UNKNOWN;
            result = voice->AllocDsp(dsp);
        }
        if (result != AudResOk)
            return result;
    }
    // While this flag is up, IAudChannelUpdate and IAudChannelUpdateSortKey return at once, so a
    // half-configured channel is neither ranked nor moved to an emulated voice.
    channel->flags |= AUD_CHANNEL_SETTING_UP;
    // The voices are paused before they start, so nothing is heard until the settings below are in
    // place.
    Forward(channel, [](AudVoice* voice) { return voice->SetPaused(true); });
    if (fresh) {
        channel->fade = channel->fadeTarget = silent ? 0.0f : 1.0f;
        AudResult result = ApplyDefaults(channel, sound, dsp);
        if (result != AudResOk)
            return result;
        IAudChannelSetPosition(channel, 0, AUD_TIME_PCM);
    }
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        AudVoice* voice = channel->voices[i];
        AudResult result = voice->Start();
        if (result != AudResOk)
            return result;
        voice->state &= ~(AUD_VOICE_STOPPED | AUD_VOICE_ALLOCATED);
        voice->state |= AUD_VOICE_PLAYING;
    }
    channel->flags &= ~AUD_CHANNEL_STOP_DEFERRED;
    // Counts on the sound that was passed in, not on a subsample. The stop goes from subsample to
    // parent for the same reason, and the two must match.
    if (sound)
        sound->playingChannels++;
    IAudChannelSyncStart(channel);
    AudSystem* system = channel->system;
    if (fresh) {
        // A new 3D sound begins at the first listener with no velocity, so it is audible at full
        // level until the caller places it.
        if (IAudChannelIs3D(channel)) {
            AudVector still = {0.0f, 0.0f, 0.0f};
            IAudChannelSet3DAttributes(channel, &system->listeners[0].position, &still);
        }
        // The fresh defaults cleared the mute-in-effect flag. Setting the channel's own mute state
        // again makes IAudChannelSetMute look at the group chain and silence the voices.
        if (system->masterGroup && system->masterGroup->mute)
            IAudChannelSetMute(channel, (channel->flags & AUD_CHANNEL_MUTED) != 0);
    }
    if (!paused)
        return IAudChannelSetPaused(channel, false);
    return AudResOk;
}

// --- Stop ---

AudResult IAudChannelStopInternal(AudChannel* channel, const AudChannelStopOptions& options) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (channel->voices[0]->state & AUD_VOICE_STOPPED)
        return AudResOk;
    // Nothing is stopped yet. The flag makes IAudChannelUpdate count endDelay down.
    if (options.endDelay && channel->endDelay > 0) {
        channel->flags |= AUD_CHANNEL_STOP_DEFERRED;
        return AudResOk;
    }
    AudSystem* system = channel->system;
    if (options.freeList) {
        // Sync points are examined before the voices are stopped below.
        AudResult result = IAudChannelSyncExamine(channel);
        if (result != AudResOk)
            return result;
    }
    if (options.markStopped) {
        for (int32_t i = 0; i < channel->voiceCount; i++) {
            AudVoice* voice = channel->voices[i];
            voice->state &= ~(AUD_VOICE_PLAYING | AUD_VOICE_PAUSED | AUD_VOICE_ALLOCATED);
            voice->state |= AUD_VOICE_STOPPED;
        }
    }
    if (options.groupReset) {
        AudResult result = IAudChannelSetChannelGroup(channel, nullptr, false);
        if (result != AudResOk)
            return result;
    }
    // The sound has to be found now, because the voices' pointers are cleared further down.
    AudSound* counted = channel->voices[0]->sound;
    if (counted && counted->parent && counted->parent->subsampleCount > 0)
        counted = counted->parent;
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        AudResult result = channel->voices[i]->Stop(0, options.markStopped, options.passOn != 0);
        if (result != AudResOk)
            return result;
    }
    if (counted && counted->playingChannels > 0)
        counted->playingChannels--;
    if (options.freeList) {
        channel->endDelay = 0;
        channel->startTime = channel->endTime = 0;
        AudLinkRemove(&channel->sortedLink);
        AudLinkInsertAfter(&channel->usedLink, &system->channelsFree);
        // The key also serves as a marker: the clean-up after the end callback reads it to see
        // whether the channel is still free.
        channel->sortKey = AUD_SORT_KEY_NONE;
        channel->flags &= ~AUD_CHANNEL_VIRTUAL_AT_SETUP;
    }
    channel->flags &= ~(AUD_CHANNEL_DSP_INSERTED | AUD_CHANNEL_SETTING_UP);
    // The callback may start another sound on this channel and rewrite its voice slots, so the
    // voices to give back are remembered in a local copy.
    AudVoice* copy[AUD_CHANNEL_MAX_VOICES];
    int32_t count = channel->voiceCount;
    memcpy(copy, channel->voices, sizeof(AudVoice*) * size_t(count));
    if (options.endNotify && channel->callbacks[AUD_CHANNEL_CALLBACK_END].callback) {
        AudChannelCallbackSlot& slot = channel->callbacks[AUD_CHANNEL_CALLBACK_END];
        // The handle is not advanced until later, so the callback receives the value the sound was
        // started with and can recognise it.
        slot.callback(channel->handleCurrent, AUD_CHANNEL_CALLBACK_END, slot.user, 0, 0);
    }
    for (int32_t i = 0; i < count; i++) {
        AudVoice* voice = copy[i];
        // The end callback may have started a new sound on the same voice.
        if (i < channel->voiceCount && channel->voices[i] == voice && (voice->state & AUD_VOICE_PLAYING))
            continue;
        voice->sound = nullptr;
        voice->dsp = nullptr;
        voice->parent = nullptr;
        AudChannelPoolGiveBack(voice);
    }
    // Another key means either that the channel was not freed or that the callback put it back to
    // use and it was ranked again. In both cases its voices and handle must survive.
    if (channel->sortKey == AUD_SORT_KEY_NONE) {
        memset(channel->voices, 0, sizeof(channel->voices));
        channel->voiceCount = 0;
        if (options.clear) {
            memset(channel->callbacks, 0, sizeof(channel->callbacks));
            channel->syncCursor = nullptr;
        }
        // Advancing from the started handle makes the two handles differ. Old copies then fail
        // IAudChannelValidate, and IAudChannelIsPlaying sees that this use is over.
        if (options.resetHandle)
            channel->handleCurrent = IAudChannelHandleAdvance(channel->handleStarted);
    }
    if (channel->levelMatrix) {
        AudSpeakerLevelsPoolGiveBack(&system->speakerLevelsPool, channel->levelMatrix);
        channel->levelMatrix = nullptr;
    }
    return AudResOk;
}

AudResult IAudChannelStop(AudChannel* channel) {
    AudChannelStopOptions options = {true, true, true, true, true, true, 0, false};
    return IAudChannelStopInternal(channel, options);
}

// The channel counts as playing while at least one voice plays, or while an end delay is left
// after the voices have run out. It is not a pure query: it can set the deferred-stop flag and
// change the sort key.
AudResult IAudChannelIsPlaying(AudChannel* channel, bool* playing) {
    if (!playing)
        return AudResInvalidParam;
    *playing = false;
    if (channel->handleCurrent != channel->handleStarted)
        return AudResChannelReused;
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (channel->voices[0]->state & AUD_VOICE_STOPPED)
        return AudResOk;
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        bool voicePlaying = false;
        channel->voices[i]->IsPlaying(&voicePlaying);
        if (voicePlaying) {
            *playing = true;
            return AudResOk;
        }
    }
    // The sound has ended by itself but its delay has not. Raising the flag starts the countdown
    // in IAudChannelUpdate; without it endDelay would stay put and the channel would seem to play
    // on.
    if (channel->endDelay > 0) {
        channel->flags |= AUD_CHANNEL_STOP_DEFERRED;
        *playing = true;
        return AudResOk;
    }
    channel->sortKey = AUD_SORT_KEY_NONE;
    AudLinkInsertBefore(&channel->sortedLink, &channel->system->channelsSorted);
    return AudResOk;
}

// --- Settings ---

AudResult IAudChannelSetVolume(AudChannel* channel, float volume, bool force) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    volume = Clamp(volume, 0.0f, 1.0f);
    bool changed = volume != channel->volume;
    channel->volume = volume;
    // The requested volume is stored even while a mute is in effect, and the voices get 0.
    // IAudChannelSetMute later brings the stored value back.
    float applied = (channel->flags & AUD_CHANNEL_MUTE_IN_EFFECT) ? 0.0f : volume;
    // With several voices and a level matrix, the volume has to be combined with each voice's
    // levels, so a different call is used.
    bool matrix = channel->voiceCount > 1 && channel->levelMatrix;
    AudResult last = AudResOk;
    for (int32_t i = 0; i < channel->voiceCount; i++)
        last = matrix ? channel->voices[i]->SetLevelsVolume(applied) : channel->voices[i]->SetVolume(applied);
    // `force` re-ranks the channel even when the volume is the same; otherwise an equal value
    // skips the list work.
    if (changed || force)
        return IAudChannelUpdateSortKey(channel);
    return last;
}

AudResult IAudChannelSetFrequency(AudChannel* channel, float frequency) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    const AudVoice* first = channel->voices[0];
    // The limits come from the first voice and hold for the whole channel. A negative frequency
    // means playing backwards, and its sign is compared with the old one before that is
    // overwritten.
    frequency = Clamp(frequency, first->minFrequency, first->maxFrequency);
    bool reversed = (frequency < 0.0f) != (channel->frequency < 0.0f);
    channel->frequency = frequency;
    AudResult result = Forward(channel, [frequency](AudVoice* voice) { return voice->SetFrequency(frequency); });
    // After a change of direction the next sync point lies on the other side of the position, so
    // the cursor has to be found again.
    if (reversed)
        IAudChannelSyncReseat(channel);
    return result;
}

AudResult IAudChannelSetPan(AudChannel* channel, float pan, bool forward) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    pan = Clamp(pan, -1.0f, 1.0f);
    // The kind and value are stored even when nothing is forwarded, so a 3D channel that later
    // turns 2D can have its pan replayed by ReapplySpeakers.
    channel->speakerKind = AUD_SPEAKERS_PAN;
    channel->pan = pan;
    if (IAudChannelIs3D(channel) || !forward)
        return AudResOk;
    const AudSound* sound = channel->voices[0]->sound;
    bool split = channel->voiceCount == 2 ||
                 (channel->voiceCount > 2 && sound && (sound->layout & 0x20000000) == 0x20000000);
    AudResult first = AudResOk;
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        // Split voices are pinned to the sides: even indexes get -1 and odd ones 1. Otherwise each
        // voice gets the requested pan.
        float value = split ? (i % 2 ? 1.0f : -1.0f) : pan;
        AudResult result = channel->voices[i]->SetPan(value, 1.0f);
        if (result != AudResOk && first == AudResOk)
            first = result;
    }
    return first;
}

AudResult IAudChannelSetSpeakerMix(AudChannel* channel, const float levels[8], bool forward) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (!levels)
        return AudResInvalidParam;
    // Mix levels may go up to 5, so they can amplify, unlike the matrix levels, which stop at 1.
    for (int32_t i = 0; i < 8; i++)
        channel->speakerMix[i] = Clamp(levels[i], 0.0f, 5.0f);
    channel->speakerKind = AUD_SPEAKERS_MIX;
    if (IAudChannelIs3D(channel) || !forward)
        return AudResOk;
    const float* mix = channel->speakerMix;
    return Forward(channel, [mix](AudVoice* voice) { return voice->SetSpeakerMix(mix); });
}

// Stores one row of the level matrix, telling how much of each input channel goes to `speaker`,
// and forwards it unless the channel is 3D. Inputs from `count` on keep their earlier levels.
AudResult IAudChannelSetSpeakerLevels(AudChannel* channel, int32_t speaker, const float* levels, int32_t count,
                                      bool forward) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    AudSystem* system = channel->system;
    if (!levels)
        return AudResInvalidParam;
    if (count > system->maxInputChannels)
        return AudResTooManyChannels;
    // The speaker number may exceed AUD_SPEAKERS when the output has more channels than that,
    // which matters for the raw mode.
    int32_t limit = system->outputChannels > AUD_SPEAKERS ? system->outputChannels : AUD_SPEAKERS;
    if (speaker < 0 || speaker >= limit || count < 0)
        return AudResInvalidParam;
    int32_t row = SpeakerRow(system->speakerMode, speaker, system->outputChannels);
    if (row < 0 || row >= IAudSystemSpeakerCount(system))
        return AudResInvalidPosition;
    // The matrix is taken from the system's pool at first use, and a stop gives it back; until
    // then the pointer is null and means that no levels were set.
    if (!channel->levelMatrix) {
        AudResult result = AudSpeakerLevelsPoolTake(&system->speakerLevelsPool, &channel->levelMatrix);
        if (result != AudResOk)
            return result;
    }
    // The matrix is one flat array with maxInputChannels entries per row: with 16 inputs, row 2
    // starts at entry 32.
    float* stored = channel->levelMatrix + row * system->maxInputChannels;
    for (int32_t k = 0; k < count; k++)
        stored[k] = Clamp(levels[k], 0.0f, 1.0f);
    channel->speakerKind = AUD_SPEAKERS_MATRIX;
    if (IAudChannelIs3D(channel) || !forward)
        return AudResOk;
    // The voices get the stored row rather than the caller's array, so they see the clamped
    // levels.
    return Forward(channel, [row, stored, count](AudVoice* voice) { return voice->SetSpeakerLevels(row, stored, count); });
}

// Needs no voice. Levels that were never set read as 0, both without a matrix and for inputs
// beyond the system's maximum.
AudResult IAudChannelGetSpeakerLevels(AudChannel* channel, int32_t speaker, float* levels, int32_t count) {
    AudSystem* system = channel->system;
    int32_t row = SpeakerRow(system->speakerMode, speaker, system->outputChannels);
    if (!levels || count <= 0 || row < 0 || row >= IAudSystemSpeakerCount(system))
        return AudResInvalidParam;
    for (int32_t k = 0; k < count; k++)
        levels[k] = channel->levelMatrix && k < system->maxInputChannels
                        ? channel->levelMatrix[row * system->maxInputChannels + k]
                        : 0.0f;
    return AudResOk;
}

AudResult IAudChannelSetMute(AudChannel* channel, bool mute) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    // Two flags are kept: this one is the channel's own wish, the other below is the outcome with
    // the groups included. Unmuting the channel under a muted group changes the wish but leaves it
    // silent.
    if (mute)
        channel->flags |= AUD_CHANNEL_MUTED;
    else
        channel->flags &= ~AUD_CHANNEL_MUTED;
    if (mute || GroupChainMuted(channel->group)) {
        channel->flags |= AUD_CHANNEL_MUTE_IN_EFFECT;
        // Goes straight to the voices and leaves channel->volume alone, since that is what
        // unmuting restores.
        return Forward(channel, [](AudVoice* voice) { return voice->SetVolume(0.0f); });
    }
    channel->flags &= ~AUD_CHANNEL_MUTE_IN_EFFECT;
    return IAudChannelSetVolume(channel, channel->volume, false);
}

// Stores the channel's own pause wish, then gives the voices that wish combined with the pauses of
// the group chain. The first release after a start also completes the setup.
AudResult IAudChannelSetPaused(AudChannel* channel, bool paused) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (paused) {
        channel->flags |= AUD_CHANNEL_PAUSED;
    } else {
        channel->flags &= ~AUD_CHANNEL_PAUSED;
        if (channel->flags & AUD_CHANNEL_SETTING_UP) {
            // The flag must go down first, because both calls below return at once while it is up.
            // They give the channel its first sort key and, in 3D, its first distance and cone
            // values before the voices run.
            channel->flags &= ~AUD_CHANNEL_SETTING_UP;
            IAudChannelUpdateSortKey(channel);
            if (IAudChannelIs3D(channel))
                IAudChannelUpdate(channel, 0);
        }
    }
    bool effective = paused || GroupChainPaused(channel->group);
    return Forward(channel, [effective](AudVoice* voice) { return voice->SetPaused(effective); });
}

// Type 0 sets the end delay in milliseconds from the low word. Types 1 and 2 set a 64-bit start or
// end time from both words, so high 1 and low 0 mean 4294967296.
AudResult IAudChannelSetDelay(AudChannel* channel, int32_t type, uint32_t high, uint32_t low) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    uint64_t time = uint64_t(high) << 32 | low;
    switch (type) {
        case 0:
            // Not forwarded: this delay is counted by the channel's own update, not by the voices.
            channel->endDelay = low;
            return AudResOk;
        case 1:
            channel->startTime = time;
            break;
        case 2:
            channel->endTime = time;
            break;
        default:
            return AudResInvalidParam;
    }
    return Forward(channel, [](AudVoice* voice) { return voice->SetDelay(); });
}

// Either pointer may be null to leave that value as it is. The work is deferred: the changed flag
// makes the next update recompute distance, cone and sort key.
AudResult IAudChannelSet3DAttributes(AudChannel* channel, const AudVector* position, const AudVector* velocity) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (!IAudChannelIs3D(channel))
        return AudResNeeds3D;
    // Compared before storing, so setting the same values again does not cause a recomputation.
    auto differs = [](const AudVector& a, const AudVector& b) { return a.x != b.x || a.y != b.y || a.z != b.z; };
    if (position) {
        if (differs(*position, channel->position3D))
            channel->flags |= AUD_CHANNEL_3D_CHANGED;
        channel->position3D = *position;
    }
    if (velocity) {
        if (differs(*velocity, channel->velocity3D))
            channel->flags |= AUD_CHANNEL_3D_CHANGED;
        channel->velocity3D = *velocity;
    }
    return Forward(channel, [](AudVoice* voice) { return voice->Set3DAttributes(); });
}

AudResult IAudChannelSet3DMinMaxDistance(AudChannel* channel, float minDistance, float maxDistance) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (!IAudChannelIs3D(channel))
        return AudResNeeds3D;
    // Written as a negation so that NaN in either value is refused too.
    if (!(minDistance >= 0.0f && minDistance <= maxDistance))
        return AudResInvalidParam;
    if (minDistance == channel->minDistance && maxDistance == channel->maxDistance)
        return AudResOk;
    channel->minDistance = minDistance;
    channel->maxDistance = maxDistance;
    channel->flags |= AUD_CHANNEL_3D_CHANGED;
    const uint32_t softwareRolloff =
        AUD_MODE_3D_INVERSE_ROLLOFF | AUD_MODE_3D_LINEAR_ROLLOFF | AUD_MODE_3D_CUSTOM_ROLLOFF;
    // When the rolloff is computed here rather than by the voice, the update must run first: it
    // renews distanceVolume, and the volume is then sent to the voices again. Other voices are
    // told about the new distances directly.
    if ((channel->voices[0]->mode & softwareRolloff) || channel->system->rolloffCallback) {
        AudResult result = IAudChannelUpdate(channel, 0);
        if (result != AudResOk)
            return result;
        return IAudChannelSetVolume(channel, channel->volume, false);
    }
    return Forward(channel, [](AudVoice* voice) { return voice->Set3DMinMaxDistance(); });
}

// Applies an occlusion to the voices and re-ranks the channel. Callers that want a lasting value
// pass `immediate`, which moves the targets too; otherwise the next update eases back toward the
// old targets.
AudResult IAudChannelSet3DOcclusion(AudChannel* channel, float direct, float reverb, bool immediate) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (!IAudChannelIs3D(channel))
        return AudResNeeds3D;
    direct = Clamp(direct, 0.0f, 1.0f);
    reverb = Clamp(reverb, 0.0f, 1.0f);
    channel->directOcclusion = direct;
    channel->reverbOcclusion = reverb;
    if (immediate) {
        channel->directOcclusionTarget = direct;
        channel->reverbOcclusionTarget = reverb;
    }
    channel->occlusionFactor = 1.0f - direct;
    AudResult first = Forward(channel, [direct, reverb](AudVoice* voice) { return voice->Set3DOcclusion(direct, reverb); });
    // Done even if a voice failed, since the stored occlusion, and with it the audibility, has
    // changed already. The voices' error takes precedence in the answer.
    AudResult sort = IAudChannelUpdateSortKey(channel);
    return first != AudResOk ? first : sort;
}

AudResult IAudChannelSetReverbProperties(AudChannel* channel, const AudReverbChannelProperties* properties) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    return Forward(channel, [properties](AudVoice* voice) { return voice->SetReverbProperties(properties); });
}

AudResult IAudChannelGetReverbProperties(AudChannel* channel, AudReverbChannelProperties* properties) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    return channel->voices[0]->GetReverbProperties(properties);
}

// Links the channel into a group, the master group when `group` is null, and sends the settings
// that depend on the group to the voices again. With `forward` false only the list and the pointer
// change, as in a stop.
AudResult IAudChannelSetChannelGroup(AudChannel* channel, AudChannelGroup* group, bool forward) {
    AudSystem* system = channel->system;
    if (!group)
        group = system->masterGroup;
    if (!group)
        return AudResNotInitialized;
    AudChannelGroup* old = channel->group;
    if (old && channel->groupLink.next == &channel->groupLink)
        return AudResOk;
    AudLinkRemove(&channel->groupLink);
    AudLinkInsertBefore(&channel->groupLink, &group->channels);
    channel->group = group;
    if (!forward || !HasVoice(channel))
        return AudResOk;
    AudResult first = Forward(channel, [old, group](AudVoice* voice) { return voice->MoveToGroup(old, group); });
    // The channel's own mute and pause states are set again unchanged so that the new group's
    // chain is taken into account. For a channel in setup that is not paused, the pause call also
    // ends the setup.
    IAudChannelSetMute(channel, (channel->flags & AUD_CHANNEL_MUTED) != 0);
    IAudChannelSetPaused(channel, (channel->flags & AUD_CHANNEL_PAUSED) != 0);
    IAudChannelSetVolume(channel, channel->volume, false);
    if (!IAudChannelIs3D(channel))
        ReapplySpeakers(channel);
    IAudChannelSetFrequency(channel, channel->frequency);
    return first;
}

// Converts the position to samples, checks it against the sound or the sentence entry, and seeks
// each voice to the same sample. For a sentence, the voices must also learn which entry that
// sample falls in.
AudResult IAudChannelSetPosition(AudChannel* channel, uint32_t position, uint32_t unit) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    AudVoice* first = channel->voices[0];
    AudSound* sound = first->sound;
    uint32_t samples = position;
    bool sentence = sound && sound->sentence && sound->sentenceCount > 0;
    if (unit == AUD_TIME_MS || unit == AUD_TIME_PCM || unit == AUD_TIME_PCM_BYTES) {
        if (sound) {
            // An unknown length becomes the largest value, so the range check lets any position
            // through.
            uint64_t length = sound->length == AUD_LENGTH_UNKNOWN ? UINT64_MAX : IAudSoundFromSamples(sound, sound->length, unit);
            if (position >= length)
                return AudResInvalidParam;
            samples = IAudSoundToSamples(sound, position, unit);
        }
    } else if (sentence && ((unit & SENTENCE_POSITION_UNITS) || unit == AUD_TIME_SENTENCE_SUBSOUND)) {
        // With the subsound unit the position is an entry number; with the other sentence units it
        // is an offset inside the entry now playing.
        int32_t entry = unit == AUD_TIME_SENTENCE_SUBSOUND ? int32_t(position) : first->sentenceIndex;
        if (entry < 0 || entry >= sound->sentenceCount)
            return AudResInvalidParam;
        // The result counts from the start of the sentence. With entries of 100, 200 and 300
        // samples, offset 50 in entry 1 gives 100 + 50 = 150, and jumping to entry 2 gives 300.
        uint32_t before = 0;
        for (int32_t i = 0; i < entry; i++)
            before += sound->sentence[i].length;
        uint32_t inside = 0;
        if (unit != AUD_TIME_SENTENCE_SUBSOUND) {
            // The offset is converted with the entry's own sound, whose format may differ from the
            // sentence's; without one, the sentence's is used.
            const AudSound* entrySound = IAudSoundSentenceSound(sound, entry);
            const AudSound* by = entrySound ? entrySound : sound;
            uint32_t bare = unit == AUD_TIME_SENTENCE_MS ? AUD_TIME_MS
                            : unit == AUD_TIME_SENTENCE_PCM ? AUD_TIME_PCM
                                                            : AUD_TIME_PCM_BYTES;
            inside = IAudSoundToSamples(by, position, bare);
            if (inside >= sound->sentence[entry].length)
                return AudResInvalidParam;
        }
        samples = before + inside;
    } else {
        return AudResFormat;
    }
    if (sentence) {
        int32_t entry = 0;
        uint32_t start = 0;
        // Finds the entry that contains the sample: in the same example 99 is in entry 0 and 100
        // already in entry 1. The last entry takes whatever lies beyond, so the index stays valid.
        while (entry < sound->sentenceCount - 1 && samples >= start + sound->sentence[entry].length) {
            start += sound->sentence[entry].length;
            entry++;
        }
        for (int32_t i = 0; i < channel->voiceCount; i++)
            channel->voices[i]->sentenceIndex = entry;
    }
    AudResult result = Forward(channel, [samples](AudVoice* voice) {
        AudResult result = voice->SetPosition(samples, AUD_TIME_PCM);
        // A voice that rejects the position as invalid does not fail the call, since the range was
        // checked above. Other errors are still reported.
        return result == AudResInvalidParam ? AudResOk : result;
    });
    // After a jump the next sync point must be looked up from the new position.
    IAudChannelSyncReseat(channel);
    return result;
}

AudResult IAudChannelGetPosition(AudChannel* channel, uint32_t* position, uint32_t unit) {
    if (!position)
        return AudResInvalidParam;
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    return channel->voices[0]->GetPosition(position, unit);
}

AudResult IAudChannelSetLoopCount(AudChannel* channel, int32_t count) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    return Forward(channel, [count](AudVoice* voice) { return voice->SetLoopCount(count); });
}

AudResult IAudChannelGetLoopCount(AudChannel* channel, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    *count = channel->voices[0]->loopCount;
    return AudResOk;
}

// Both ends belong to the loop, and each has its own unit. Sentence units are refused. Without a
// sound there is no format to convert with, so the numbers are taken as samples.
AudResult IAudChannelSetLoopPoints(AudChannel* channel, uint32_t start, uint32_t startUnit, uint32_t end,
                                   uint32_t endUnit) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    auto valid = [](uint32_t unit) { return unit == AUD_TIME_MS || unit == AUD_TIME_PCM || unit == AUD_TIME_PCM_BYTES; };
    if (!valid(startUnit) || !valid(endUnit))
        return AudResFormat;
    const AudSound* sound = channel->voices[0]->sound;
    if (sound) {
        start = IAudSoundToSamples(sound, start, startUnit);
        end = IAudSoundToSamples(sound, end, endUnit);
    }
    if (start >= end)
        return AudResInvalidParam;
    // Counts both ends: 100 to 149 is 50 samples. IAudChannelGetLoopPoints undoes this with start
    // + length - 1.
    uint32_t length = end - start + 1;
    return Forward(channel, [start, length](AudVoice* voice) { return voice->SetLoopPoints(start, length); });
}

AudResult IAudChannelGetLoopPoints(AudChannel* channel, uint32_t* start, uint32_t startUnit, uint32_t* end,
                                   uint32_t endUnit) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    const AudVoice* voice = channel->voices[0];
    auto valid = [](uint32_t unit) { return unit == AUD_TIME_MS || unit == AUD_TIME_PCM || unit == AUD_TIME_PCM_BYTES; };
    if (!valid(startUnit) || !valid(endUnit))
        return AudResFormat;
    uint32_t first = voice->loopStart;
    uint32_t last = voice->loopStart + voice->loopLength - 1;
    if (start)
        *start = voice->sound ? IAudSoundFromSamples(voice->sound, first, startUnit) : first;
    if (end)
        *end = voice->sound ? IAudSoundFromSamples(voice->sound, last, endUnit) : last;
    return AudResOk;
}

// Changes the mode of all voices, then repairs what depends on being 2D or 3D, because speaker
// levels are not forwarded in 3D and the distance values are not used in 2D.
AudResult IAudChannelSetMode(AudChannel* channel, uint32_t mode) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    // Must be read before the loop, which overwrites the mode that this test looks at.
    bool was3D = IAudChannelIs3D(channel);
    for (int32_t i = 0; i < channel->voiceCount; i++) {
        AudResult result = channel->voices[i]->SetMode(mode);
        if (result != AudResOk)
            return result;
    }
    bool now3D = IAudChannelIs3D(channel);
    AudVoice* first = channel->voices[0];
    const uint32_t softwareRolloff =
        AUD_MODE_3D_INVERSE_ROLLOFF | AUD_MODE_3D_LINEAR_ROLLOFF | AUD_MODE_3D_CUSTOM_ROLLOFF;
    if (!IsSoftware(channel, first)) {
        if (now3D && ((first->mode & softwareRolloff) || channel->system->rolloffCallback)) {
            AudVector position = channel->position3D;
            IAudChannelSet3DAttributes(channel, &position, nullptr);
            // The same position was just set, which does not raise the flag, so it is raised by
            // hand; otherwise the update could skip the distance work.
            channel->flags |= AUD_CHANNEL_3D_CHANGED;
            IAudChannelUpdate(channel, 0);
            return IAudChannelSetVolume(channel, channel->volume, false);
        }
        return AudResOk;
    }
    // Back in 2D, the voices need their plain volume and the speaker setting that was only stored
    // while the channel was 3D.
    if (was3D && !now3D) {
        IAudChannelSetVolume(channel, channel->volume, false);
        const AudSound* sound = first->sound;
        uint32_t layout = sound ? sound->layout : 0;
        if (!(layout & 0xFFFFF)) {
            ReapplySpeakers(channel);
            return AudResOk;
        }
        AudSystem* system = channel->system;
        int32_t sources = sound->channels;
        int32_t source = 0;
        // Gives each speaker named in the layout the next source channel at full level. Layout
        // bits 0 and 2 with two channels put source 0 on speaker 0 and source 1 on speaker 2.
        for (int32_t s = 0; s < IAudSystemSpeakerCount(system) && source < sources; s++) {
            if (!(layout & (1u << s)))
                continue;
            float levels[AUD_CHANNEL_MAX_VOICES] = {};
            levels[source] = 1.0f;
            IAudChannelSetSpeakerLevels(channel, s, levels, sources, true);
            source++;
        }
    } else if (!was3D && now3D) {
        AudVector saved = channel->position3D;
        // Setting the current position again would count as no change. A step aside and back
        // raises the changed flag and leaves the position as it was.
        AudVector moved = {saved.x + 1.0f, saved.y, saved.z};
        IAudChannelSet3DAttributes(channel, &moved, nullptr);
        IAudChannelSet3DAttributes(channel, &saved, nullptr);
    }
    return AudResOk;
}

AudResult IAudChannelGetMode(AudChannel* channel, uint32_t* mode) {
    if (!mode)
        return AudResInvalidParam;
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    *mode = channel->voices[0]->mode;
    return AudResOk;
}

// Inserts a unit directly under the voice's head unit and hangs the former input below it: head
// from source becomes head from effect from source. Works on the first voice only.
AudResult IAudChannelAddDsp(AudChannel* channel, AudDsp* dsp) {
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    if (!dsp)
        return AudResInvalidParam;
    AudDsp* head = nullptr;
    AudResult result = channel->voices[0]->GetDspHead(&head);
    if (result != AudResOk || !head)
        return result != AudResOk ? result : AudResNotSetUp;
    // Queued graph changes are carried out first, so that the input count read next is the real
    // one.
    IAudSystemApplyRequests(channel->system, true);
    if (head->numInputs > 1)
        return AudResDspTooManyConnections;
    if (!(dsp->flags & AUD_DSP_INSERTABLE))
        return AudResDspConnection;
    AudDsp* former = nullptr;
    if (head->numInputs == 1)
        AudDspGetInput(head, 0, &former, nullptr, false);
    if (former) {
        result = AudDspDisconnectFromQueued(head, former);
        if (result != AudResOk)
            return result;
    }
    result = AudDspAddInputQueued(head, dsp, nullptr, nullptr, false);
    if (result != AudResOk)
        return result;
    if (former) {
        // The new connection was only queued. It has to exist before the walk below, which goes
        // down through insertable units to the deepest one, so that a dsp bringing its own chain
        // is put in as a whole.
        IAudSystemApplyRequests(channel->system, true);
        AudDsp* deepest = dsp;
        AudDsp* next = nullptr;
        while (deepest->numInputs > 0 && AudDspGetInput(deepest, 0, &next, nullptr, false) == AudResOk && next &&
               (next->flags & AUD_DSP_INSERTABLE))
            deepest = next;
        result = AudDspAddInputQueued(deepest, former, nullptr, nullptr, false);
        if (result != AudResOk)
            return result;
    }
    AudDspReset(dsp);
    AudDspSetActive(dsp, true);
    // IAudChannelSaveState looks for an effect to carry over only when this flag is set.
    channel->flags |= AUD_CHANNEL_DSP_INSERTED;
    return AudResOk;
}

// For a sound with subsamples this is the first voice's subsample, not the sound that was passed
// to the start.
AudResult IAudChannelGetCurrentSound(AudChannel* channel, AudSound** sound) {
    if (!sound)
        return AudResInvalidParam;
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    *sound = channel->voices[0]->sound;
    return AudResOk;
}

AudResult IAudChannelGetDspHead(AudChannel* channel, AudDsp** head) {
    if (!head)
        return AudResInvalidParam;
    if (!HasVoice(channel))
        return AudResInvalidHandle;
    return channel->voices[0]->GetDspHead(head);
}

// --- Entry points ---

namespace {

// Runs `op` on the channel of `handle` when it has a voice, else answers why not.
template <typename Op>
AudResult WithChannel(AudChannelHandle handle, Op op) {
    AudChannel* channel;
    AudResult result = IAudChannelResolve(handle, &channel);
    return result == AudResOk ? op(channel) : result;
}

}  // namespace

AudResult AudChannelStop(AudChannelHandle handle) {
    return WithChannel(handle, [](AudChannel* c) { return IAudChannelStop(c); });
}

AudResult AudChannelSetPaused(AudChannelHandle handle, bool paused) {
    return WithChannel(handle, [paused](AudChannel* c) { return IAudChannelSetPaused(c, paused); });
}

AudResult AudChannelSetVolume(AudChannelHandle handle, float volume) {
    return WithChannel(handle, [volume](AudChannel* c) { return IAudChannelSetVolume(c, volume, false); });
}

AudResult AudChannelSetFrequency(AudChannelHandle handle, float frequency) {
    return WithChannel(handle, [frequency](AudChannel* c) { return IAudChannelSetFrequency(c, frequency); });
}

AudResult AudChannelSetPan(AudChannelHandle handle, float pan) {
    return WithChannel(handle, [pan](AudChannel* c) { return IAudChannelSetPan(c, pan, true); });
}

AudResult AudChannelGetPosition(AudChannelHandle handle, uint32_t* position, uint32_t unit) {
    // Cleared before the handle is checked, so a caller who ignores the error reads 0 rather than
    // an old value.
    if (position)
        *position = 0;
    return WithChannel(handle, [position, unit](AudChannel* c) { return IAudChannelGetPosition(c, position, unit); });
}

AudResult AudChannelSet3DAttributes(AudChannelHandle handle, const AudVector* position, const AudVector* velocity) {
    return WithChannel(handle,
                       [position, velocity](AudChannel* c) { return IAudChannelSet3DAttributes(c, position, velocity); });
}

AudResult AudChannelSet3DMinMaxDistance(AudChannelHandle handle, float minDistance, float maxDistance) {
    return WithChannel(handle, [minDistance, maxDistance](AudChannel* c) {
        return IAudChannelSet3DMinMaxDistance(c, minDistance, maxDistance);
    });
}

AudResult AudChannelIsPlaying(AudChannelHandle handle, bool* playing) {
    if (playing)
        *playing = false;
    AudChannel* channel;
    // Uses the weaker check, since a channel without a voice is a normal case here and
    // IAudChannelIsPlaying judges it itself.
    AudResult result = IAudChannelValidate(handle, &channel);
    return result == AudResOk ? IAudChannelIsPlaying(channel, playing) : result;
}

AudResult AudChannelSetLoopCount(AudChannelHandle handle, int32_t count) {
    return WithChannel(handle, [count](AudChannel* c) { return IAudChannelSetLoopCount(c, count); });
}

// The first voice speaks for the whole channel, as the setters give each voice the same mode. A
// channel without a voice counts as 2D, which makes the 3D setters refuse it.
bool IAudChannelIs3D(const AudChannel* channel) {
    return HasVoice(channel) && (channel->voices[0]->mode & AUD_MODE_3D);
}
