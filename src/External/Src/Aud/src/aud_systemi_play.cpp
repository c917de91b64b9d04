// Playing on channels (aud_systemi.h): finding a channel and voices for a source, starting it and
// issuing its handle, and stopping every channel that plays a sound or a unit.
#include <cstring>

#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

// A sound of only other sounds; it cannot be played.
const int32_t SOUND_TYPE_LIST = 15;

// Code that looks into a channel's first voice asks this first, because a channel that has been
// stopped may hold no voice to look into.
bool HasVoice(const AudChannel* channel) {
    return channel->voiceCount > 0 && channel->voices[0];
}

AudResult StopWhereItIs(AudChannel* channel) {
    AudChannelStopOptions options = {false, false, false, true, true, true, 0, false};
    return IAudChannelStopInternal(channel, options);
}

// Takes a channel per `index` (-1 any, -2 the one given in `*channel`) and voices for `sound` (or a
// DSP source when null).
AudResult FindChannel(AudSystem* system, int32_t index, AudSound* sound, AudChannel** out) {
    // A stream plays on one channel at a time.
    if (sound && (sound->mode & AUD_MODE_IS_STREAM))
        IAudSystemStopSound(system, sound);
    // The channel passed in is read before the out pointer is cleared, so a failing return leaves
    // null there. A stream has already been stopped by now, so the voice test below sees the
    // channel as that stop left it.
    AudChannel* channel = *out;
    *out = nullptr;
    if (index == -2 && channel) {
        // A channel that is still sounding is stopped and kept, which skips the selection below.
        // One that is already stopped is turned into its plain number and goes through the
        // numbered path: a given channel with index 5 continues as index 5, not -2.
        if (HasVoice(channel) && !(channel->voices[0]->state & AUD_VOICE_STOPPED)) {
            StopWhereItIs(channel);
        } else {
            index = channel->index;
            channel = nullptr;
        }
    } else {
        channel = nullptr;
        // Asking for the caller's channel without a valid one falls back to any channel.
        if (index == -2)
            index = -1;
    }
    if (!channel) {
        if (index == -1) {
            if (!AudLinkIsEmpty(&system->channelsFree)) {
                channel = AudLinkData<AudChannel>(system->channelsFree.next);
            } else {
                if (AudLinkIsEmpty(&system->channelsSorted))
                    return AudResNoFreeChannel;
                // The sorted list is circular and runs from most to least important, so the link
                // before its head is the least important channel. It is taken only when no free
                // channel is left.
                channel = AudLinkData<AudChannel>(system->channelsSorted.prev);
                StopWhereItIs(channel);
            }
        } else if (index >= 0 && index < system->channelCount) {
            channel = &system->channels[index];
            if (HasVoice(channel))
                IAudChannelStop(channel);
        } else {
            return AudResInvalidParam;
        }
        // Inserting before the head of the circular list puts the channel at the end of the used
        // ones, where StopUsing, ChannelPass and the other walks find it. A channel kept by the -2
        // path skips this step.
        AudLinkInsertBefore(&channel->usedLink, &system->channelsUsed);
    }
    // A sound says how many voices it needs; a DSP unit takes one.
    int32_t need = sound ? IAudSoundVoicesNeeded(sound) : 1;
    AudVoice* voices[AUD_CHANNEL_MAX_VOICES] = {};
    int32_t got = 0;
    bool compressed = sound && (sound->mode & AUD_MODE_COMPRESSED_SAMPLE);
    // The software mixer's 2D pool is the default, also for a DSP unit. It stays null without a
    // software output, which leads to the emulated voice below.
    AudChannelPool* pool = system->softwareOutput ? system->softwareOutput->pool2D : nullptr;
    AudOutput* output = system->output;
    // A hardware sound plays on the output's own voices when it keeps any of its kind.
    if (sound && (sound->mode & AUD_MODE_HARDWARE) && output) {
        AudChannelPool* own = (sound->mode & AUD_MODE_3D) ? output->pool3D : output->pool2D;
        if (own)
            pool = own;
    }
    // This starting value makes a compressed sample, or a system without a pool, enter the
    // fallback below without trying an allocation.
    AudResult result = AudResNoFreeChannel;
    if (!compressed && pool)
        result = AudChannelPoolAllocate(pool, voices, -1, need, &got, false);
    if (result != AudResOk || got < need) {
        // When the real voices do not suffice, the source starts on one emulated voice whatever it
        // needed: a sound that needs 6 voices and finds none goes on with a need of 1.
        // VoiceExchange in the update later looks for real voices for such channels.
        AudChannelPool* emulated = system->emulatedOutput ? system->emulatedOutput->pool2D : nullptr;
        result = emulated ? AudChannelPoolAllocate(emulated, voices, -1, 1, &got, false) : AudResNoFreeChannel;
        if (result != AudResOk) {
            // Without voices the channel cannot play: it goes back to the free ones.
            if (!HasVoice(channel))
                AudLinkInsertAfter(&channel->usedLink, &system->channelsFree);
            return result;
        }
        need = 1;
    }
    // The flag records that the channel began on an emulated voice. VoiceExchange clears it once
    // the channel has moved to real ones.
    bool isVirtual = false;
    voices[0]->IsVirtual(&isVirtual);
    if (isVirtual)
        channel->flags |= AUD_CHANNEL_VIRTUAL_AT_SETUP;
    // The whole array is cleared because the new source may use fewer voices than the last one;
    // going from 6 to 1 would otherwise leave five old pointers behind.
    memset(channel->voices, 0, sizeof(channel->voices));
    for (int32_t i = 0; i < need; i++)
        channel->voices[i] = voices[i];
    channel->voiceCount = need;
    // A stream's playback record takes over real voices only; an emulated voice stays directly on
    // the channel.
    if (sound && sound->IsStream() && sound->streamChannel && !isVirtual)
        IAudStreamAssignVoices(channel, sound, voices, need);
    *out = channel;
    return AudResOk;
}

// The handle is both input and output: index -2 reads the channel from it, and a successful play
// writes the new handle back. The source is either a sound or a unit, and the wrappers below pass
// null for the other.
AudResult Play(AudSystem* system, int32_t index, AudSound* sound, AudDsp* dsp, bool paused, AudChannelHandle* handle) {
    AudChannel* given = nullptr;
    // A handle that no longer validates is not an error here; FindChannel then picks any channel.
    if (index == -2 && handle && IAudChannelValidate(*handle, &given) != AudResOk)
        given = nullptr;
    auto fail = [handle](AudResult code) {
        if (handle)
            *handle = 0;
        return code;
    };
    if (!sound && !dsp)
        return fail(AudResInvalidParam);
    // A sound opened without blocking can still be loading, and it is refused before a channel is
    // disturbed for it.
    if (sound && sound->openState != AUD_OPENSTATE_READY)
        return fail(AudResNotReady);
    if (sound && sound->type == SOUND_TYPE_LIST)
        return AudResFormat;
    AudChannel* channel = given;
    AudResult result = FindChannel(system, index, sound, &channel);
    if (result != AudResOk)
        return fail(result);
    result = IAudChannelStart(channel, sound, dsp, paused, true, false);
    if (result != AudResOk) {
        // The channel already holds voices by now, so a failed start has to stop it again.
        IAudChannelStop(channel);
        return fail(result);
    }
    result = IAudChannelUpdateSortKey(channel);
    if (result != AudResOk)
        return fail(result);
    // Reusing the caller's own channel keeps the handle it was started with. In the other cases
    // the handle is advanced and remembered as the started one, so that a later -2 play can return
    // to it.
    if (given && index == -2) {
        channel->handleCurrent = channel->handleStarted;
    } else {
        channel->handleCurrent = IAudChannelHandleAdvance(channel->handleCurrent);
        channel->handleStarted = channel->handleCurrent;
    }
    if (handle)
        *handle = channel->handleCurrent;
    return AudResOk;
}

// Stops every channel in use whose first voice plays `sound` or `dsp`.
AudResult StopUsing(AudSystem* system, AudSound* sound, AudDsp* dsp) {
    for (AudLink* link = system->channelsUsed.next; link != &system->channelsUsed;) {
        AudChannel* channel = AudLinkData<AudChannel>(link);
        // The next link is read before the stop, because stopping can take the channel out of this
        // list.
        link = link->next;
        if (!HasVoice(channel))
            continue;
        AudVoice* voice = channel->voices[0];
        // A voice of a multi-channel sample plays one of its single-channel parts, while callers
        // hold the parent. The comparison therefore uses the parent whenever it has subsamples.
        const AudSound* playing = voice->sound && voice->sound->parent && voice->sound->parent->subsampleCount > 0
                                      ? voice->sound->parent
                                      : voice->sound;
        if ((sound && playing == sound) || (dsp && voice->dsp == dsp)) {
            // The first failing stop ends the walk, and channels further down the list are left as
            // they are.
            AudResult result = IAudChannelStop(channel);
            if (result != AudResOk)
                return result;
        }
    }
    return AudResOk;
}

}  // namespace

AudResult IAudSystemPlaySound(AudSystem* system, int32_t index, AudSound* sound, bool paused,
                              AudChannelHandle* channel) {
    if (!sound) {
        if (channel)
            *channel = 0;
        return AudResInvalidParam;
    }
    return Play(system, index, sound, nullptr, paused, channel);
}

AudResult IAudSystemPlayDsp(AudSystem* system, int32_t index, AudDsp* dsp, bool paused, AudChannelHandle* channel) {
    if (!dsp) {
        if (channel)
            *channel = 0;
        return AudResInvalidParam;
    }
    return Play(system, index, nullptr, dsp, paused, channel);
}

AudResult IAudSystemStopSound(AudSystem* system, AudSound* sound) {
    // Streams are first offered to the stream code, and the channel walk runs only when that did
    // not handle the stop. The sound must not be null, since it is read at once.
    if (sound->IsStream() && system->streamListLock && IAudStreamStopPlaying(system, sound))
        return AudResOk;
    // For a software sound the DSP API lock is held over the whole walk and released on return;
    // other sounds pass null instead of a lock.
    CAudScopedLock guard((sound->mode & AUD_MODE_SOFTWARE) ? system->dspApiLock : nullptr);
    return StopUsing(system, sound, nullptr);
}

AudResult IAudSystemStopDsp(AudSystem* system, AudDsp* dsp) {
    return StopUsing(system, nullptr, dsp);
}

AudResult AudSystemPlaySound(AudSystem* system, int32_t channelIndex, AudSound* sound, bool paused,
                             AudChannelHandle* channel) {
    AudResult valid = IAudSystemValidate(system);
    // A null sound skips validation on purpose: the call below answers it with AudResInvalidParam
    // and clears the handle.
    if (valid == AudResOk && sound)
        valid = IAudSoundValidate(sound);
    if (valid != AudResOk) {
        if (channel)
            *channel = 0;
        return valid;
    }
    return IAudSystemPlaySound(system, channelIndex, sound, paused, channel);
}
