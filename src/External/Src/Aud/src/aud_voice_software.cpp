/*
 * Plays a channel through a chain of mixer units: a source feeds an optional lowpass, then the
 * head, which feeds the channel group. The source is the wave table when a sound plays, or a
 * resampler pulling from the unit being played. Alloc and AllocDsp build the chain for these two
 * cases and leave it inactive, Start sets it running, and Stop unlinks it but keeps the head, wave
 * table and lowpass for reuse until Close. Two shared pointers tie the setters to the chain:
 * groupConnection carries volume and speaker levels, and reverbSource is the unit that feeds the
 * reverbs.
 */
#include "External/Src/Aud/src/aud_voice_software.h"

#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_dsp_resampler.h"
#include "External/Src/Aud/src/aud_pan.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_spectrum.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// Cutoff at which the lowpass counts as fully open; SetVolume bypasses the filter once nothing
// pulls the cutoff below this.
const float FULL_BAND = 22050.0f;
// Frames of output a voice keeps for wave-data and spectrum requests.
const uint32_t HISTORY_FRAMES = 16384;

// Finishes a unit now (under the DSP lock) or at the end of the block the mixer is in.
void Finish(AudDsp* dsp, bool now) {
    AudDspSetFinished(dsp, true, now);
    AudDspSetActive(dsp, false);
}

// Clears the finished mark but leaves the unit inactive, so a newly built chain stays silent until
// Start. Null is accepted.
void Unfinish(AudDsp* dsp) {
    if (!dsp)
        return;
    AudDspSetFinished(dsp, false, false);
    AudDspSetActive(dsp, false);
}

// The centers bit is tested first, so it wins if both bits are set. A missing sound counts as the
// plain speaker layout.
int32_t LayoutKind(const AudSound* sound) {
    if (!sound)
        return AUD_LAYOUT_SPEAKERS;
    if (sound->layout & 0x10000000)
        return AUD_LAYOUT_CENTERS;
    if (sound->layout & 0x20000000)
        return AUD_LAYOUT_PAIRS;
    return AUD_LAYOUT_SPEAKERS;
}

}  // namespace

// Makes the units that last as long as the voice. The extra argument is a unit whose channel count
// and format shape the wave table; when it is null the wave table gets 0 channels and float
// samples.
AudResult AudVoiceSoftware::Init(int32_t voiceIndex, AudSystem* voiceSystem, AudOutput* voiceOutput, void* extra) {
    AudResult result = AudVoice::Init(voiceIndex, voiceSystem, voiceOutput, extra);
    if (result != AudResOk)
        return result;
    target = static_cast<AudDsp*>(extra);
    result = IAudVoiceMakeHead(system, &headUnit, "Aud Channel DSPHead Unit", &head);
    if (result != AudResOk)
        return result;
    AudDspSetFinished(head, true, true);
    // The lowpass exists only when occlusion or HRTF filtering was asked for. Other code must test
    // it for null, and SetVolume then applies occlusion as plain gain.
    if (system->flags & (AUD_INIT_SOFTWARE_OCCLUSION | AUD_INIT_SOFTWARE_HRTF)) {
        result = IAudSystemCreateDspByType(system, AUD_DSP_TYPE_LOWPASS, &lowpass);
        if (result != AudResOk)
            return result;
    }
    int32_t channels = target ? target->description.desc.channels : 0;
    uint32_t format = target ? target->description.format : AUD_FORMAT_FLOAT;
    result = AudDspWaveTableCreate(system, &waveTableUnit, channels, format);
    if (result != AudResOk)
        return result;
    waveTable = &waveTableUnit;
    // Head and wave table start out finished, so neither counts as playing until Alloc or AllocDsp
    // clears the mark.
    AudDspSetFinished(&waveTable->dsp, true, true);
    waveTable->voice = this;
    waveTable->outputRate = system->softwareRate;
    minFrequency = -maxFrequency;
    return AudResOk;
}

// Moves the head's output in one queued request and receives the new link in groupConnection,
// which later volume and speaker calls write to.
AudResult AudVoiceSoftware::MoveToGroup(AudChannelGroup* from, AudChannelGroup* to) {
    if (from == to || !head || !to || !to->dspHead)
        return AudResOk;
    return AudDspMoveOutputQueued(head, from ? from->dspHead : nullptr, to->dspHead, &groupConnection);
}

// The head and wave table live in storage inside the voice, so they are released with false; the
// resampler and lowpass were created separately and pass true. Each pointer is nulled, which makes
// a second call harmless.
void IAudVoiceReleaseChain(AudDspWaveTable*& waveTable, AudDsp*& head, AudDspResampler*& resampler, AudDsp*& lowpass) {
    if (waveTable) {
        AudDspRelease(&waveTable->dsp, false);
        waveTable = nullptr;
    }
    if (head) {
        AudDspRelease(head, false);
        head = nullptr;
    }
    if (resampler) {
        AudDspRelease(&resampler->dsp, true);
        resampler = nullptr;
    }
    if (lowpass) {
        AudDspRelease(lowpass, true);
        lowpass = nullptr;
    }
}

// Replaces any resampler the voice already has. The caller's pointer is nulled before the new one
// is created.
AudResult IAudVoiceNewResampler(AudVoice* voice, int32_t outputRate, AudDspResampler*& resampler) {
    if (resampler) {
        AudDspRelease(&resampler->dsp, true);
        resampler = nullptr;
    }
    AudDspDescriptionInternal description;
    memset(&description, 0, sizeof(description));
    strcpy(description.desc.name, "Aud Resampler Unit");
    description.desc.version = 0x10100;
    AudResult result = AudDspResamplerCreate(voice->system, description, &resampler);
    if (result != AudResOk)
        return result;
    resampler->owner = voice;
    resampler->outputRate = outputRate;
    return AudResOk;
}

// Copies the loop settings by value, so a later change on the voice does not reach the resampler
// through this call. The start and end times are cleared here and filled again by SetDelay.
void IAudResamplerTakeLoop(AudDspResampler* resampler, const AudVoice& voice) {
    resampler->length = voice.length;
    resampler->loopStart = voice.loopStart;
    resampler->loopLength = voice.loopLength;
    resampler->loopCount = voice.loopCount;
    resampler->loopMode = voice.mode;
    resampler->startTime = resampler->endTime = 0;
}

// Unlinks head, lowpass and wave table in that order and stops at the first failure. The resampler
// is not covered; its owner releases it instead.
AudResult IAudVoiceDisconnectChain(AudDsp* head, AudDsp* lowpass, AudDspWaveTable* waveTable) {
    AudResult result = AudDspDisconnectAllQueued(head, true, true);
    if (result == AudResOk && lowpass)
        result = AudDspDisconnectAllQueued(lowpass, true, true);
    if (result == AudResOk && waveTable)
        result = AudDspDisconnectAllQueued(&waveTable->dsp, true, true);
    return result;
}

AudResult AudVoiceSoftware::Close() {
    // Stopping comes first because it still needs the units: it finishes and unlinks them before
    // they are released.
    AudResult result = Free(1, true);
    IAudVoiceReleaseChain(waveTable, head, resampler, lowpass);
    return result;
}

// Rebuilds the chain from the group end back to the source. Old links are dropped first, since
// adding to them would mix the same source more than once. Without a group head no link is
// received, and the level setters depend on groupConnection being non-null.
AudResult AudVoiceSoftware::ConnectChain(AudDsp* source) {
    AudResult result = IAudVoiceDisconnectChain(head, lowpass, waveTable);
    if (result != AudResOk)
        return result;
    AudChannelGroup* group = parent ? parent->group : nullptr;
    if (group && group->dspHead) {
        result = AudDspAddInputQueued(group->dspHead, head, nullptr, &groupConnection, false);
        if (result != AudResOk)
            return result;
    }
    if (lowpass) {
        result = AudDspAddInputQueued(head, lowpass, nullptr, nullptr, false);
        if (result == AudResOk)
            result = AudDspAddInputQueued(lowpass, source, nullptr, nullptr, false);
        return result;
    }
    return AudDspAddInputQueued(head, source, nullptr, nullptr, false);
}

AudResult AudVoiceSoftware::Alloc() {
    AudResult result = AudVoiceSoftware3D::Alloc();
    if (result != AudResOk)
        return result;
    if (mode & AUD_MODE_COMPRESSED_SAMPLE) {
        AudDspDisconnectAllQueued(head, true, true);
        if (lowpass)
            AudDspDisconnectAllQueued(lowpass, true, true);
        if (waveTable)
            AudDspDisconnectAllQueued(&waveTable->dsp, true, true);
        AudDsp* codec = nullptr;
        return IAudSystemGetCodecUnit(system, sound ? sound->format : 0, &codec);
    }
    if (!waveTable || !head)
        return AudResInternal;
    result = ConnectChain(&waveTable->dsp);
    if (result != AudResOk)
        return result;
    if (!(state & AUD_VOICE_NO_REVERB)) {
        // Taking the send from the head gives the reverbs the signal after the lowpass, while
        // taking it from the wave table gives them the signal before it.
        reverbSource = (system->flags & AUD_INIT_REVERB_FROM_HEAD) ? head : &waveTable->dsp;
        result = ConnectReverbSends();
        if (result != AudResOk)
            return result;
    }
    // Applied once the chain is in place, so that the loop range stored on the voice is set again
    // for this playback.
    result = SetLoopPoints(loopStart, loopLength);
    if (result != AudResOk)
        return result;
    // Restores backward playback for sounds, because an earlier AllocDsp on the same voice sets
    // this limit to zero.
    minFrequency = -maxFrequency;
    waveTable->position = 0;
    waveTable->speed = 0;
    waveTable->startTime = waveTable->endTime = 0;
    waveTable->voice = this;
    waveTable->sample = sound;
    waveTable->direction = 0;
    // Done last, when position, sample and links are ready, so the mixer does not meet an
    // unfinished unit with old state.
    Unfinish(head);
    Unfinish(&waveTable->dsp);
    if (lowpass)
        AudDspSetActive(lowpass, false);
    return AudResOk;
}

AudResult AudVoiceSoftware::AllocDsp(AudDsp* played) {
    AudResult result = AudVoice::AllocDsp(played);
    if (result != AudResOk)
        return result;
    if (!head)
        return AudResNotSetUp;
    // The resampler must deliver samples at the rate of the group it feeds; without a group head
    // the mixer's own rate is used.
    int32_t outputRate = parent && parent->group && parent->group->dspHead
                             ? int32_t(parent->group->dspHead->defaultFrequency)
                             : system->softwareRate;
    result = IAudVoiceNewResampler(this, outputRate, resampler);
    if (result != AudResOk)
        return result;
    // A played unit produces its output as a stream and cannot be run backwards, so SetFrequency
    // clamps a negative value such as -48000 to 0.
    minFrequency = 0.0f;
    result = ConnectChain(&resampler->dsp);
    if (result == AudResOk)
        result = AudDspResamplerAttachInput(resampler, played);
    if (result != AudResOk)
        return result;
    if (!(state & AUD_VOICE_NO_REVERB)) {
        reverbSource = (system->flags & AUD_INIT_REVERB_FROM_HEAD) ? head : &resampler->dsp;
        result = ConnectReverbSends();
        if (result != AudResOk)
            return result;
    }
    IAudResamplerTakeLoop(resampler, *this);
    // The wave table is not the source here, so it drops its reference to any sound played
    // earlier.
    if (waveTable)
        waveTable->sample = nullptr;
    Unfinish(head);
    Unfinish(&resampler->dsp);
    Unfinish(played);
    return AudResOk;
}

AudResult AudVoiceSoftware::Start() {
    if (sound && waveTable)
        AudDspSetActive(&waveTable->dsp, true);
    if (resampler)
        AudDspSetActive(&resampler->dsp, true);
    if (lowpass)
        AudDspSetActive(lowpass, true);
    if (dsp)
        AudDspSetActive(dsp, true);
    // The head is activated last, after everything that feeds it. For a paused voice it stays
    // inactive, and the reverb source is switched off again because its sends bypass the head and
    // would still be heard.
    if (!(state & AUD_VOICE_PAUSED))
        AudDspSetActive(head, true);
    else if (reverbSource)
        AudDspSetActive(reverbSource, false);
    return AudResOk;
}

// Finishes each unit before unlinking it; the release flag decides whether that happens at once or
// at the end of the mixer's block. The resampler is destroyed because AllocDsp makes a new one
// each time, while the head and wave table are only unlinked.
AudResult AudVoiceSoftware::Stop(int32_t reserved, bool clearState, bool release) {
    (void)clearState;
    if (head) {
        Finish(head, release);
        AudDspDisconnectAllQueued(head, false, true);
    }
    if (resampler) {
        Finish(&resampler->dsp, release);
        AudDspRelease(&resampler->dsp, true);
        resampler = nullptr;
    }
    if (waveTable) {
        Finish(&waveTable->dsp, release);
        AudDspDisconnectAllQueued(&waveTable->dsp, false, true);
        waveTable->dsp.flags &= ~AUD_DSP_EXECUTED;
    }
    if (dsp)
        AudDspDisconnectAllQueued(dsp, false, true);
    // Both pointers refer to links or units that have just been taken apart. Null makes the
    // setters skip them until the next allocation.
    reverbSource = nullptr;
    groupConnection = nullptr;
    return AudVoice::Free(reserved, true);
}

AudResult AudVoiceSoftware::Free(int32_t reserved, bool clearState) {
    return Stop(reserved, clearState, false);
}

AudResult AudVoiceSoftware::SetPaused(bool paused) {
    if (head)
        AudDspSetActive(head, !paused);
    // The reverb source may reach the reverbs without passing through the head, so stopping the
    // head alone would leave the reverb input running.
    if (reverbSource)
        AudDspSetActive(reverbSource, !paused);
    return AudVoice::SetPaused(paused);
}

// Multiplies all the direct path factors except occlusion, which SetVolume adds. The 3D pan level
// blends each 3D factor with 1: at level 0.5 a distance volume of 0.4 counts as 0.5 + 0.5 * 0.4 =
// 0.7, and at level 0 it has no effect.
float AudVoiceSoftware::Gain(float volume) const {
    if (!parent)
        return volume;
    const AudChannel* c = parent;
    float level = c->panLevel3D;
    float gain = volume * c->fade * c->directPathGain * (1.0f - level + level * c->distanceVolume) *
                 (c->group ? c->group->effectiveVolume : 1.0f) * (1.0f - level + level * c->coneVolume);
    if (sound && sound->soundGroup)
        gain *= sound->soundGroup->volume;
    return gain;
}

AudResult AudVoiceSoftware::SetVolume(float volume) {
    // Subchannels above 0 do nothing here, so the first one sets the level for the whole channel.
    if (subchannel > 0 || !parent)
        return AudResOk;
    float gain = Gain(volume);
    float level = parent->panLevel3D;
    float occlusion = (parent->group ? parent->group->directGain : 1.0f) * parent->occlusionFactor;
    if (lowpass) {
        float cutoff = FULL_BAND;
        if (system->flags & AUD_INIT_SOFTWARE_HRTF) {
            // Folds the angle to 0 to 180 degrees, so 270 on one side counts as 90 on the other.
            // The system angles are full cone widths, hence the halving.
            float angle = sourceAngle > 180.0f ? 360.0f - sourceAngle : sourceAngle;
            float inside = system->angleFilterInside * 0.5f;
            float outside = system->angleFilterOutside * 0.5f;
            if (angle >= outside)
                cutoff = system->angleFilterCutoff;
            else if (angle > inside)
                cutoff = system->angleFilterCutoff +
                         (1.0f - (angle - inside) / (outside - inside)) * (FULL_BAND - system->angleFilterCutoff);
        }
        // A channel with pan level 0 is not placed in 3D, so its angle must not dull it: the
        // cutoff returns to full band.
        cutoff = level * cutoff + (1.0f - level) * FULL_BAND;
        if (occlusion >= 1.0f && cutoff >= FULL_BAND) {
            AudDspSetBypass(lowpass, true);
        } else {
            AudDspSetBypass(lowpass, false);
            // Occlusion acts by its square: a factor of 0.5 gives 22050 * 0.25 = 5512.5. The lower
            // of this and the angle cutoff wins.
            float occluded = FULL_BAND * occlusion * occlusion;
            AudDspSetParameter(lowpass, 0, cutoff < occluded ? cutoff : occluded);
        }
    } else {
        // With no filter to darken the sound, occlusion lowers its level instead.
        gain *= occlusion;
    }
    if (groupConnection)
        AudDspConnectionSetVolume(groupConnection, gain);
    if (state & AUD_VOICE_NO_REVERB)
        return AudResOk;
    // Reverb sends have their own links and do not pass through groupConnection, so they need the
    // new volume separately.
    AudResult result = UpdateSendLevels(&system->globalReverb, volume);
    if (result == AudResOk)
        result = UpdateSendLevels(&system->ambientReverb, volume);
    for (AudLink* link = system->userReverbs.next; result == AudResOk && link != &system->userReverbs;
         link = link->next)
        result = UpdateSendLevels(AudLinkData<AudReverb>(link), volume);
    return result;
}

AudResult AudVoiceSoftware::SetFrequency(float frequency) {
    float level = parent ? parent->panLevel3D : 0.0f;
    float doppler = parent ? parent->dopplerFactor : 1.0f;
    float pitch = parent && parent->group ? parent->group->effectivePitch : 1.0f;
    // Doppler is blended by the 3D pan level: factor 1.2 at level 0.5 gives 1.1, so 44100 becomes
    // 48510 before group pitch. Without a parent the factors come to 1. The result is then held
    // within the voice's limits.
    float f = frequency * (doppler * level + 1.0f - level) * pitch;
    f = f < minFrequency ? minFrequency : f > maxFrequency ? maxFrequency : f;
    if (dsp && resampler) {
        AudDspResamplerSetFrequency(resampler, f);
        return AudResOk;
    }
    if (waveTable)
        AudDspWaveTableSetFrequency(waveTable, f);
    return AudResOk;
}

AudResult AudVoiceSoftware::SetPan(float pan, float) {
    int32_t channels = SourceChannels();
    if (!channels)
        return AudResInvalidHandle;
    // Maps pan from -1..1 to 0..1. A mono source uses square roots to keep its power even across
    // the sweep, so the center gives about 0.707 on each side.
    float e = (pan + 1.0f) * 0.5f;
    if (channels == 1) {
        float mix[8] = {sqrtf(1.0f - e), sqrtf(e), 0, 0, 0, 0, 0, 0};
        return SetSpeakerMix(mix);
    }
    // Sources with more channels use a balance: both sides are full at the center and only the far
    // side fades. Pan 0.5 gives e = 0.75, so left is 0.5 and right stays 1.
    float left = e <= 0.5f ? 1.0f : 2.0f * (1.0f - e);
    float right = e <= 0.5f ? 2.0f * e : 1.0f;
    if (channels == 2 && LayoutKind(sound) != AUD_LAYOUT_CENTERS) {
        float mix[8] = {left, right, 0, 0, 0, 0, 0, 0};
        return SetSpeakerMix(mix);
    }
    // Entries 2 and 3 belong to neither side, so panning leaves them at full level.
    float mix[8] = {left, right, 1, 1, left, right, left, right};
    return SetSpeakerMix(mix);
}

// Copies the parent's clock window to the units that act on it; a change to the channel's times
// has no effect on them until this runs.
AudResult AudVoiceSoftware::SetDelay() {
    if (!parent)
        return AudResOk;
    if (waveTable) {
        waveTable->startTime = parent->startTime;
        waveTable->endTime = parent->endTime;
    }
    if (dsp && resampler) {
        resampler->startTime = parent->startTime;
        resampler->endTime = parent->endTime;
    }
    return AudResOk;
}

AudResult AudVoiceSoftware::SetSpeakerMix(const float levels[8]) {
    if (subchannel > 0 || !groupConnection)
        return AudResOk;
    int32_t channels = SourceChannels();
    if (channels <= 0)
        return AudResOk;
    float matrix[8][16] = {};
    int32_t columns = 0;
    AudResult result = AudSpeakerLevelsCalc(levels, system->speakerMode, channels, sound ? LayoutKind(sound) : 0,
                                            matrix, &columns);
    if (result != AudResOk || columns <= 0)
        return result;
    // The link takes a packed matrix with one row per output speaker and a row width of columns:
    // with 2 columns, speaker 1 and input 1 land at index 3. Rows past the link's outputs are
    // dropped.
    float flat[AUD_DSP_MAX_LEVEL_CHANNELS * 16] = {};
    for (int32_t r = 0; r < 8 && r < groupConnection->outputChannels; r++) {
        for (int32_t k = 0; k < columns; k++)
            flat[r * columns + k] = matrix[r][k];
    }
    return AudDspConnectionSetLevels(groupConnection, flat, columns);
}

AudResult AudVoiceSoftware::SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count) {
    if (subchannel > 0 || !groupConnection)
        return AudResOk;
    if (!levels || speaker < 0 || speaker >= groupConnection->outputChannels || count < 0 ||
        count > AUD_DSP_MAX_LEVEL_CHANNELS)
        return AudResInvalidParam;
    float matrix[AUD_DSP_MAX_LEVEL_CHANNELS * AUD_DSP_MAX_LEVEL_CHANNELS] = {};
    // Reads the whole matrix first, so the write below changes one speaker's row and leaves the
    // others, and any inputs beyond count, as they were.
    AudResult result = AudDspConnectionGetLevels(groupConnection, matrix, AUD_DSP_MAX_LEVEL_CHANNELS);
    if (result != AudResOk)
        return result;
    for (int32_t k = 0; k < count; k++)
        matrix[speaker * AUD_DSP_MAX_LEVEL_CHANNELS + k] = levels[k] * (parent ? parent->inputLevels[k] : 1.0f);
    return AudDspConnectionSetLevels(groupConnection, matrix, AUD_DSP_MAX_LEVEL_CHANNELS);
}

AudResult AudVoiceSoftware::SetPosition(uint32_t value, uint32_t unit) {
    if (subchannel > 0)
        return AudResOk;
    if (unit != AUD_TIME_MS && unit != AUD_TIME_PCM && unit != AUD_TIME_PCM_BYTES)
        return AudResFormat;
    uint32_t samples = value;
    if (sound) {
        samples = IAudSoundToSamples(sound, value, unit);
        // Last position allowed. A looping voice may not be placed beyond its loop: start 100 and
        // length 50 allow up to 149. The sum is made in 64 bits so that a large start plus length
        // cannot wrap.
        uint64_t last = (mode & AUD_MODE_LOOP_OFF) || !(mode & (AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI))
                            ? uint64_t(sound->length) - 1
                            : uint64_t(loopStart) + loopLength - 1;
        if (samples > last)
            return AudResInvalidParam;
    } else if (dsp && resampler) {
        if (unit == AUD_TIME_MS)
            samples = uint32_t(double(value) * double(resampler->frequency) * 0.001);
        else if (unit == AUD_TIME_PCM_BYTES)
            AudBytesToSamples(value, &samples, resampler->channels, AUD_FORMAT_FLOAT);
    } else {
        return AudResInvalidHandle;
    }
    if (!waveTable)
        return AudResInvalidParam;
    return AudDspWaveTableSetPosition(waveTable, samples);
}

AudResult AudVoiceSoftware::GetPosition(uint32_t* out, uint32_t unit) {
    if (!sound && !dsp)
        return AudResInvalidHandle;
    // The wave table keeps a fixed-point position with whole samples in the upper 32 bits, so the
    // shift drops the fraction: 3.5 reads as 3.
    if (sound && waveTable)
        position = uint32_t(waveTable->position >> 32);
    // Masks out one flag bit so that the unit matches with or without it. The base class still
    // receives the unmasked unit.
    uint32_t bare = unit & ~0x10000000u;
    if (bare == AUD_TIME_SENTENCE && out) {
        *out = uint32_t(sentenceIndex);
        return AudResOk;
    }
    if (bare == AUD_TIME_SENTENCE_SUBSOUND && out && sound && sound->sentence && sentenceIndex >= 0 &&
        sentenceIndex < sound->sentenceCount) {
        *out = uint32_t(sound->sentence[sentenceIndex].subsound);
        return AudResOk;
    }
    return AudVoice::GetPosition(out, unit);
}

AudResult AudVoiceSoftware::Set3DOcclusion(float direct, float reverb) {
    if (subchannel > 0 || !parent)
        return AudResOk;
    // These must be stored before SetVolume, which reads them: a direct occlusion of 0.25 leaves a
    // factor of 0.75 for the direct path, and the reverb value scales the sends.
    parent->directOcclusion = direct;
    parent->reverbOcclusion = reverb;
    parent->occlusionFactor = 1.0f - direct;
    AudResult result = SetVolume(parent->volume);
    for (AudLink* link = system->userReverbs.next; result == AudResOk && link != &system->userReverbs;
         link = link->next)
        result = UpdateSendLevels(AudLinkData<AudReverb>(link), parent->volume);
    return result;
}

// Links reverbSource to the global reverb's instances, the ambient reverb and the active user
// reverbs. Each link is stored in the reverb's entry for this channel, where UpdateSendLevels
// finds it. A reverb instance without a unit or channel table is skipped and is no error.
AudResult AudVoiceSoftware::ConnectReverbSends() {
    if (!reverbSource || !parent)
        return AudResOk;
    auto connect = [this](AudReverb* reverb, int32_t instance) -> AudResult {
        AudDsp* unit = reverb->instances[instance].unit;
        if (!unit || !reverb->instances[instance].channels)
            return AudResOk;
        AudDspConnection* send = nullptr;
        AudResult result = AudDspAddInputQueued(unit, reverbSource, nullptr, &send, false);
        if (result != AudResOk)
            return result;
        return IAudReverbSetChannelProperties(reverb, instance, parent->index, nullptr, send);
    };
    AudResult result = AudResOk;
    for (int32_t i = 0; i < AUD_REVERB_INSTANCES && result == AudResOk; i++)
        result = connect(&system->globalReverb, i);
    if (result == AudResOk)
        result = connect(&system->ambientReverb, 0);
    for (AudLink* link = system->userReverbs.next; result == AudResOk && link != &system->userReverbs;
         link = link->next) {
        AudReverb* reverb = AudLinkData<AudReverb>(link);
        if (reverb->active == 1)
            result = connect(reverb, 0);
    }
    return result;
}

// Sets the level of this channel's send into one reverb. The distance volume is used unblended
// here, and the cone and direct path gains are left out, as they concern only the direct sound.
AudResult AudVoiceSoftware::UpdateSendLevels(AudReverb* reverb, float volume) {
    if (!parent)
        return AudResOk;
    bool is3D = (mode & AUD_MODE_3D) != 0;
    const AudChannel* c = parent;
    float groupVolume = c->group ? c->group->effectiveVolume : 1.0f;
    float soundGroupVolume = sound && sound->soundGroup ? sound->soundGroup->volume : 1.0f;
    float base = (1.0f - c->reverbOcclusion) * (c->group ? c->group->reverbGain : 1.0f);
    float product = c->fade * c->distanceVolume * groupVolume * soundGroupVolume * volume;
    for (int32_t i = 0; i < AUD_REVERB_INSTANCES; i++) {
        AudReverbInstance& instance = reverb->instances[i];
        if (!instance.unit || !instance.channels)
            continue;
        AudReverbChannel& entry = instance.channels[c->index];
        if (!entry.connection)
            break;
        // Room is in hundredths of a decibel: 0 gives 1 and -2000 gives 0.1.
        float r = powf(10.0f, float(entry.properties.room) / 2000.0f);
        float level;
        // A 2D voice is heard only in the global reverb, scaled by group and channel volume. The
        // ambient and user reverbs get level 0 from it.
        if (reverb == &system->globalReverb)
            level = is3D ? r * base * product : r * groupVolume * volume;
        else if (reverb == &system->ambientReverb)
            level = is3D ? r * base * product : 0.0f;
        else
            level = is3D ? r * (reverb->gain > entry.gain ? reverb->gain : entry.gain) * base * product : 0.0f;
        AudDspConnectionSetVolume(entry.connection, level);
    }
    return AudResOk;
}

AudResult AudVoiceSoftware::SetReverbProperties(const AudReverbChannelProperties* properties) {
    if (!properties)
        return AudResInvalidParam;
    if (!parent)
        return AudResOk;
    float gain = powf(10.0f, float(properties->direct) / 2000.0f);
    // SetVolume also recalculates the reverb sends, so it runs only when the direct gain has
    // really changed.
    if (gain != parent->directPathGain) {
        parent->directPathGain = gain;
        SetVolume(parent->volume);
    }
    int32_t instance = IAudReverbInstanceOf(*properties);
    AudResult result = IAudReverbSetChannelProperties(&system->globalReverb, instance, parent->index, properties,
                                                      nullptr);
    if (result != AudResOk)
        return result;
    AudReverbInstance& global = system->globalReverb.instances[instance];
    if (global.unit && global.channels && !global.channels[parent->index].connection &&
        !(state & AUD_VOICE_NO_REVERB)) {
        reverbSource = (system->flags & AUD_INIT_REVERB_FROM_HEAD) ? head
                       : dsp && resampler                          ? &resampler->dsp
                                                                   : &waveTable->dsp;
        result = ConnectReverbSends();
        if (result != AudResOk)
            return result;
    }
    result = UpdateSendLevels(&system->globalReverb, parent->volume);
    if (result == AudResOk && system->ambientReverb.instances[0].channels)
        result = IAudReverbSetChannelProperties(&system->ambientReverb, 0, parent->index, properties, nullptr);
    if (result == AudResOk)
        result = UpdateSendLevels(&system->ambientReverb, parent->volume);
    for (AudLink* link = system->userReverbs.next; result == AudResOk && link != &system->userReverbs;
         link = link->next) {
        AudReverb* reverb = AudLinkData<AudReverb>(link);
        if (reverb->active != 1)
            continue;
        result = IAudReverbSetChannelProperties(reverb, 0, parent->index, properties, nullptr);
        if (result == AudResOk)
            result = UpdateSendLevels(reverb, parent->volume);
    }
    return result;
}

AudResult AudVoiceSoftware::GetReverbProperties(AudReverbChannelProperties* properties) {
    if (!properties)
        return AudResInvalidParam;
    if (!parent)
        return AudResOk;
    // The structure is input as well as output: its contents choose the global reverb instance to
    // read, so the caller must fill that part in first.
    return IAudReverbGetChannelProperties(&system->globalReverb, IAudReverbInstanceOf(*properties), parent->index,
                                          properties, nullptr);
}

AudResult AudVoiceSoftware::IsPlaying(bool* playing) {
    if (!playing)
        return AudResInvalidParam;
    // Between allocation and start the units may not be running yet, so the allocated bit alone
    // counts as playing.
    if (state & AUD_VOICE_ALLOCATED) {
        *playing = true;
        return AudResOk;
    }
    bool is = false;
    if (dsp && resampler) {
        // The played unit's link may still be queued: the answer needs the graph complete.
        IAudSystemApplyRequests(system, true);
        // The voice plays as long as one unit feeding the resampler is unfinished; the resampler's
        // own finished mark is not consulted.
        for (AudLink* link = resampler->dsp.inputs.next; link != &resampler->dsp.inputs; link = link->next) {
            if (!AudDspIsFinished(AudLinkData<AudDspConnection>(link)->input))
                is = true;
        }
    } else if (sound && waveTable) {
        is = !AudDspIsFinished(&waveTable->dsp);
    }
    // This query also changes state: once the source has finished, the voice drops its allocated
    // and playing bits.
    if (!is)
        state &= ~(AUD_VOICE_ALLOCATED | AUD_VOICE_PLAYING);
    *playing = is;
    return AudResOk;
}

namespace {

// The head's output ring, made on first use, with its channel stride.
struct HeadHistory {
    float* frames = nullptr;
    uint32_t position = 0;
    uint32_t length = 0;
    int32_t stride = 1;
};

AudResult History(AudDsp* head, int32_t channels, HeadHistory* history) {
    AudResult result = AudDspSetHistory(head, HISTORY_FRAMES);
    if (result != AudResOk)
        return result;
    AudDspGetHistory(head, &history->frames, &history->position, &history->length);
    // The ring is interleaved by the channel count the head last ran with. Before it has run, the
    // source's channel count stands in.
    history->stride = head->lastChannels > 0 ? head->lastChannels : channels;
    return AudResOk;
}

}  // namespace

AudResult IAudVoiceHeadSpectrum(AudDsp* head, int32_t channels, float* values, int32_t count, int32_t channel,
                                int32_t window) {
    if (!head)
        return AudResNotSetUp;
    int32_t n = count * 2;
    // The transform length is twice the number of values and must be a power of two: 512 values
    // need 1024 frames, and 1024 & 1023 is 0.
    if (!values || n < AUD_SPECTRUM_MIN || n > AUD_SPECTRUM_MAX || (n & (n - 1)) || channel < 0 || channel >= channels)
        return AudResInvalidParam;
    HeadHistory history;
    AudResult result = History(head, channels, &history);
    if (result != AudResOk)
        return result;
    // Starts n frames before the ring's position. Adding the length first keeps the unsigned
    // subtraction from wrapping: position 100, length 16384 and n 1024 give 15460.
    uint32_t start = (history.position + history.length - uint32_t(n)) % history.length;
    return AudSpectrumAnalyse(history.frames, start, history.length, values, n, channel, history.stride, window);
}

AudResult IAudVoiceHeadWaveData(AudDsp* head, int32_t channels, float* values, int32_t count, int32_t channel) {
    if (!head)
        return AudResNotSetUp;
    if (!values || channel < 0 || channel >= channels || count < 0 || uint32_t(count) > HISTORY_FRAMES)
        return AudResInvalidParam;
    HeadHistory history;
    AudResult result = History(head, channels, &history);
    if (result != AudResOk)
        return result;
    for (int32_t i = 0; i < count; i++) {
        // Copies the latest count frames, oldest first, across the ring's end: with position 2,
        // length 16384 and count 4, the frames are 16382, 16383, 0 and 1.
        uint32_t frame = (history.position + history.length - uint32_t(count) + uint32_t(i)) % history.length;
        values[i] = history.frames[size_t(frame) * history.stride + channel];
    }
    return AudResOk;
}

AudResult AudVoiceSoftware::GetSpectrum(float* values, int32_t count, int32_t channel, int32_t window) {
    return IAudVoiceHeadSpectrum(head, SourceChannels(), values, count, channel, window);
}

AudResult AudVoiceSoftware::GetWaveData(float* values, int32_t count, int32_t channel) {
    return IAudVoiceHeadWaveData(head, SourceChannels(), values, count, channel);
}

// Gives out the voice's own pointer, which Close releases and sets to null.
AudResult AudVoiceSoftware::GetDspHead(AudDsp** out) {
    if (!out)
        return AudResInvalidParam;
    *out = head;
    return AudResOk;
}
