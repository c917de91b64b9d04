// The voice base and the voice pools (aud_voice.h).
#include "External/Src/Aud/src/aud_voice.h"

#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// Keeps a sum of speaker levels within the -1 to 1 range used for pan and front/back.
float Clamp1(float v) {
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

}  // namespace

AudVoice::AudVoice()
    : system(nullptr),
      ready(1),
      subchannel(0),
      pool(nullptr),
      parent(nullptr),
      output(nullptr),
      sound(nullptr),
      dsp(nullptr),
      mode(0),
      state(0),
      index(0),
      position(0),
      direction(0),
      loopCount(-1),
      loopStart(0),
      loopLength(0),
      length(0),
      maxFrequency(1000000.0f),
      minFrequency(100.0f),
      sentenceIndex(0) {}

// Resets the play state but leaves `pool`, `parent`, `dsp`, `subchannel`, the loop range and the
// frequency limits as they are. AudChannelPoolSetVoice relies on this, as it sets `pool` before
// calling here.
AudResult AudVoice::Init(int32_t voiceIndex, AudSystem* voiceSystem, AudOutput* voiceOutput, void*) {
    loopCount = -1;
    sound = nullptr;
    state = 0;
    mode = 0;
    position = 0;
    direction = 0;
    output = voiceOutput;
    system = voiceSystem;
    index = voiceIndex;
    ready = 1;
    return AudResOk;
}

AudResult AudVoice::MoveToGroup(AudChannelGroup*, AudChannelGroup*) {
    return AudResOk;
}

AudResult AudVoice::Close() {
    return Free(1, true);
}

// The base only counts the voice in its pool and rewinds it; the unit passed in is not stored.
// Each such count is taken back by Free.
AudResult AudVoice::AllocDsp(AudDsp*) {
    if (pool)
        pool->inUse++;
    position = 0;
    return AudResOk;
}

AudResult AudVoice::Alloc() {
    position = 0;
    if (pool)
        pool->inUse++;
    return AudResOk;
}

AudResult AudVoice::Tick(uint32_t) {
    return AudResOk;
}

AudResult AudVoice::Stop(int32_t reserved, bool clearState, bool) {
    return Free(reserved, clearState);
}

// Undoes the count made by Alloc or AllocDsp, stopping at 0. AUD_VOICE_RESERVED stays set even
// with `clearState`, so AudChannelPoolAllocate keeps passing over the voice in its search until
// AudChannelPoolGiveBack clears that bit.
AudResult AudVoice::Free(int32_t, bool clearState) {
    if (pool && pool->inUse > 0)
        pool->inUse--;
    if (clearState) {
        state &= ~(AUD_VOICE_ALLOCATED | AUD_VOICE_PAUSED | AUD_VOICE_PLAYING);
        state |= AUD_VOICE_STOPPED;
    }
    return AudResOk;
}

AudResult AudVoice::SetPaused(bool paused) {
    if (paused)
        state |= AUD_VOICE_PAUSED;
    else
        state &= ~AUD_VOICE_PAUSED;
    return AudResOk;
}

AudResult AudVoice::GetPaused(bool* paused) {
    if (!paused)
        return AudResInvalidParam;
    *paused = (state & AUD_VOICE_PAUSED) != 0;
    return AudResOk;
}

// The base has nothing to make louder. The mixing helpers below call this and SetPan virtually, so
// a voice that overrides the two gets their results without overriding the helpers.
AudResult AudVoice::SetVolume(float) {
    return AudResOk;
}

AudResult AudVoice::SetFrequency(float) {
    return AudResOk;
}

AudResult AudVoice::SetPan(float, float) {
    return AudResOk;
}

int32_t AudVoice::SourceChannels() const {
    if (sound)
        return sound->parent ? sound->parent->channels : sound->channels;
    // A unit whose description leaves the channel count at 0 is taken to have the count in
    // `lastChannels`.
    if (dsp)
        return dsp->description.desc.channels > 0 ? dsp->description.desc.channels : dsp->lastChannels;
    return 0;
}

// Reduces eight speaker levels to one volume and one pan position, for voices that can't set each
// speaker separately.
AudResult AudVoice::SetSpeakerMix(const float levels[8]) {
    float volume = parent ? parent->volume : 1.0f;
    if (SourceChannels() < 2) {
        // One source channel: the volume is the sum of the levels, capped at 1, times the parent's
        // volume. With FL 0.25, FR 0.75 and a parent volume of 0.5, SetVolume gets 0.5, the pan is
        // 0.75 - 0.25 = 0.5 and front/back is 1. The LFE level counts only towards the volume, and
        // the side pair does not affect front/back.
        float total = 0.0f;
        for (int32_t i = 0; i < 8; i++)
            total += levels[i];
        if (total > 1.0f)
            total = 1.0f;
        SetVolume(total * volume);
        float pan = levels[1] - levels[0] + levels[5] - levels[4] + levels[7] - levels[6];
        float frontBack = levels[0] + levels[1] + levels[2] - levels[4] - levels[5];
        return SetPan(Clamp1(pan), Clamp1(frontBack));
    }
    // With more source channels this voice plays just one of them, so it goes hard left for an
    // even subchannel and hard right for an odd one. The subchannel also indexes `levels`, hence
    // the limit of 0 to 7.
    if (subchannel < 0 || subchannel > 7)
        return AudResOk;
    SetPan(subchannel % 2 ? 1.0f : -1.0f, 1.0f);
    return SetVolume(levels[subchannel]);
}

// The arguments are not read; volume and pan are worked out again from the parent's level matrix,
// so that matrix must hold the new levels before this call.
AudResult AudVoice::SetSpeakerLevels(int32_t, const float*, int32_t) {
    if (!parent)
        return AudResOk;
    return SetLevelsVolume(parent->volume);
}

AudResult AudVoice::SetLevelsVolume(float volume) {
    if (!parent || !parent->levelMatrix || !system)
        return AudResOk;
    // The matrix has one row per speaker and `maxInputChannels` columns. This voice reads only the
    // column of its own subchannel, which must therefore lie inside a row.
    int32_t speakers = IAudSystemSpeakerCount(system);
    int32_t columns = system->maxInputChannels;
    if (subchannel < 0 || subchannel >= columns)
        return AudResOk;
    float sum = 0.0f;
    float balance = 0.0f;
    for (int32_t row = 0; row < speakers; row++) {
        // The absolute value keeps a negative level from cancelling a positive one in the sum.
        float level = fabsf(parent->levelMatrix[row * columns + subchannel]);
        sum += level;
        // Rows 0, 4 and 6 pull to the left and rows 1, 5 and 7 to the right; the others add to the
        // volume only. A lone 0.8 in row 1 gives volume 0.8 and pan 0.8, while 0.5 in both rows 0
        // and 1 gives volume 1 and pan 0, each before `volume` is applied.
        if (row == 0 || row == 4 || row == 6)
            balance -= level;
        else if (row == 1 || row == 5 || row == 7)
            balance += level;
    }
    if (sum > 1.0f)
        sum = 1.0f;
    SetVolume(sum * volume);
    return SetPan(Clamp1(balance), 1.0f);
}

AudResult AudVoice::SetPosition(uint32_t value, uint32_t unit) {
    // Tested before the sound, so an unsupported unit is reported even by a voice that has nothing
    // to play.
    if (unit != AUD_TIME_MS && unit != AUD_TIME_PCM && unit != AUD_TIME_PCM_BYTES)
        return AudResFormat;
    if (!sound)
        return AudResOk;
    uint32_t samples = IAudSoundToSamples(sound, value, unit);
    // A target past the end is pulled back to the end: 1500 samples into a sound of 1000 becomes
    // 1000.
    position = samples < sound->length ? samples : sound->length;
    return AudResOk;
}

AudResult AudVoice::GetPosition(uint32_t* out, uint32_t unit) {
    if (!out || !sound)
        return AudResInvalidParam;
    // A unit that carries this bit is answered like the same unit without it.
    unit &= ~0x10000000u;
    uint32_t value = position;
    int32_t entry = 0;
    bool sentenceUnit = unit == AUD_TIME_SENTENCE_MS || unit == AUD_TIME_SENTENCE_PCM ||
                        unit == AUD_TIME_SENTENCE_PCM_BYTES || unit == AUD_TIME_SENTENCE ||
                        unit == AUD_TIME_SENTENCE_SUBSOUND;
    if (sentenceUnit) {
        if (!sound->sentence || !sound->sentenceCount)
            return AudResInvalidParam;
        // Turns the position in the whole sentence into an entry and an offset within it. With
        // entries of 100 and 200 samples, position 150 becomes entry 1, offset 50. A position at
        // or past the end leaves `entry` equal to the entry count.
        while (entry < sound->sentenceCount && value >= sound->sentence[entry].length) {
            value -= sound->sentence[entry].length;
            entry++;
        }
    }
    switch (unit) {
        case AUD_TIME_MS:
        case AUD_TIME_SENTENCE_MS:
            *out = IAudSoundFromSamples(sound, value, AUD_TIME_MS);
            return AudResOk;
        case AUD_TIME_PCM:
        case AUD_TIME_SENTENCE_PCM:
            *out = value;
            return AudResOk;
        case AUD_TIME_PCM_BYTES:
        case AUD_TIME_SENTENCE_PCM_BYTES:
            *out = IAudSoundFromSamples(sound, value, AUD_TIME_PCM_BYTES);
            return AudResOk;
        case AUD_TIME_SENTENCE:
        case AUD_TIME_SENTENCE_SUBSOUND:
            *out = uint32_t(entry);
            return AudResOk;
        default:
            return AudResFormat;
    }
}

AudResult AudVoice::SetLoopPoints(uint32_t start, uint32_t count) {
    if (!sound)
        return AudResInvalidParam;
    // Added in 64 bits because the 32-bit sum could wrap: start 10 with count 0xFFFFFFFF would
    // come out as 9 and pass. A range that ends exactly at the sound's length is accepted.
    if (start >= sound->length || uint64_t(start) + count > sound->length)
        return AudResInvalidParam;
    loopStart = start;
    loopLength = count;
    return AudResOk;
}

AudResult AudVoice::SetLoopCount(int32_t count) {
    loopCount = count;
    return AudResOk;
}

// Sends the parent's volume again instead of using the arguments, so that an overriding SetVolume
// can work out its gain with the occlusion the parent now holds.
AudResult AudVoice::Set3DOcclusion(float, float) {
    if (!parent)
        return AudResOk;
    return SetVolume(parent->volume);
}

AudResult AudVoice::SetReverbProperties(const AudReverbChannelProperties* properties) {
    if (!properties)
        return AudResInvalidParam;
    if (!parent || !system)
        return AudResOk;
    // Settings are filed under the parent's channel index, not the voice's, so all voices of one
    // channel share them. The properties themselves select the reverb instance.
    return IAudReverbSetChannelProperties(&system->globalReverb, IAudReverbInstanceOf(*properties), parent->index,
                                          properties, nullptr);
}

AudResult AudVoice::GetReverbProperties(AudReverbChannelProperties* properties) {
    if (!properties)
        return AudResInvalidParam;
    // Success here leaves `*properties` as the caller passed it.
    if (!parent || !system)
        return AudResOk;
    return IAudReverbGetChannelProperties(&system->globalReverb, IAudReverbInstanceOf(*properties), parent->index,
                                          properties, nullptr);
}

// Allocation alone counts as playing, so a voice that was taken but not yet started is already
// reported. Free with `clearState` removes both bits.
AudResult AudVoice::IsPlaying(bool* playing) {
    if (!playing)
        return AudResInvalidParam;
    *playing = (state & (AUD_VOICE_ALLOCATED | AUD_VOICE_PLAYING)) != 0;
    return AudResOk;
}

AudResult AudVoice::IsVirtual(bool* isVirtual) {
    if (!isVirtual)
        return AudResInvalidParam;
    *isVirtual = false;
    return AudResOk;
}

AudResult AudVoice::GetSpectrum(float*, int32_t, int32_t, int32_t) {
    return AudResNeedsSoftware;
}

AudResult AudVoice::GetWaveData(float*, int32_t, int32_t) {
    return AudResNeedsSoftware;
}

AudResult AudVoice::GetDspHead(AudDsp** head) {
    // Cleared although the call fails, so the caller is not left with a stale pointer.
    if (head)
        *head = nullptr;
    return AudResNeedsSoftware;
}

// Merges `m` into the mode group by group. Within a group one flag wins and replaces the old
// choice; a group that `m` doesn't mention keeps its setting.
AudResult AudVoice::SetMode(uint32_t m) {
    const uint32_t loops = AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI;
    if (m & loops) {
        // Off beats normal and normal beats bidirectional, so a request for both normal and
        // bidirectional looping yields normal.
        uint32_t loop = (m & AUD_MODE_LOOP_OFF) ? AUD_MODE_LOOP_OFF
                        : (m & AUD_MODE_LOOP_NORMAL) ? AUD_MODE_LOOP_NORMAL
                                                     : AUD_MODE_LOOP_BIDI;
        mode = (mode & ~loops) | loop;
    }
    if (m & AUD_MODE_3D_HEAD_RELATIVE)
        mode = (mode & ~AUD_MODE_3D_WORLD_RELATIVE) | AUD_MODE_3D_HEAD_RELATIVE;
    else if (m & AUD_MODE_3D_WORLD_RELATIVE)
        mode = (mode & ~AUD_MODE_3D_HEAD_RELATIVE) | AUD_MODE_3D_WORLD_RELATIVE;
    const uint32_t rolloffs = AUD_MODE_3D_INVERSE_ROLLOFF | AUD_MODE_3D_LINEAR_ROLLOFF | AUD_MODE_3D_CUSTOM_ROLLOFF;
    if (m & rolloffs) {
        uint32_t rolloff = (m & AUD_MODE_3D_INVERSE_ROLLOFF)  ? AUD_MODE_3D_INVERSE_ROLLOFF
                           : (m & AUD_MODE_3D_LINEAR_ROLLOFF) ? AUD_MODE_3D_LINEAR_ROLLOFF
                                                              : AUD_MODE_3D_CUSTOM_ROLLOFF;
        mode = (mode & ~rolloffs) | rolloff;
    }
    // Unlike the groups above, these two flags are copied as they are, so leaving one out of `m`
    // clears it.
    const uint32_t kept = AUD_MODE_3D_IGNORE_GEOMETRY | AUD_MODE_KEEP;
    mode = (mode & ~kept) | (m & kept);
    // Tests the voice's own mode, not the request. A hardware voice stops here, with its 2D/3D
    // bits and the parent's 3D factors unchanged.
    if (mode & AUD_MODE_HARDWARE)
        return AudResOk;
    if (m & AUD_MODE_2D) {
        if (!parent)
            return AudResOk;
        mode = (mode & ~AUD_MODE_3D) | AUD_MODE_2D;
        // Puts the parent's 3D factors back to neutral, since a channel that was far away or
        // occluded in 3D would otherwise stay quiet in 2D. When both flags are given, 2D wins.
        parent->distanceVolume = 1.0f;
        parent->coneVolume = 1.0f;
        parent->dopplerFactor = 1.0f;
        parent->occlusionFactor = 1.0f;
        parent->directPathGain = 1.0f;
    } else if (m & AUD_MODE_3D) {
        mode = (mode & ~AUD_MODE_2D) | AUD_MODE_3D;
    }
    return AudResOk;
}

// Multiplies the factors that apply; one whose owner is absent counts as 1. For a 2D voice without
// a sound group or occlusion, volume 0.8, group volume 0.5 and fade 0.5 give 0.2.
float IAudVoiceHardwareGain(const AudVoice* voice, float volume, bool occlusion) {
    const AudChannel* parent = voice->parent;
    const AudChannelGroup* group = parent ? parent->group : nullptr;
    float v = volume;
    if (occlusion && parent)
        v *= (group ? group->directGain : 1.0f) * parent->occlusionFactor;
    if (group)
        v *= group->effectiveVolume;
    if (parent && (voice->mode & AUD_MODE_3D)) {
        // The distance factor joins in only when a custom curve is set on the voice or a rolloff
        // callback on the system; with the built-in curves it is left out here, while the cone
        // still applies.
        bool customRolloff =
            (voice->mode & AUD_MODE_3D_CUSTOM_ROLLOFF) || (voice->system && voice->system->rolloffCallback);
        if (customRolloff)
            v *= parent->distanceVolume;
        v *= parent->coneVolume;
    }
    if (voice->sound && voice->sound->soundGroup)
        v *= voice->sound->soundGroup->volume;
    if (parent)
        v *= parent->fade;
    return v;
}

AudResult IAudVoiceMakeHead(AudSystem* system, AudDsp* storage, const char* name, AudDsp** head) {
    AudDspDescriptionInternal description;
    // Zeroing also supplies the terminator for a name that fills the whole strncpy limit.
    memset(&description, 0, sizeof(description));
    strncpy(description.desc.name, name, AUD_DSP_NAME_CHARS - 1);
    description.desc.version = 0x10100;
    description.format = AUD_FORMAT_FLOAT;
    *head = storage;
    // `*head` already points at `storage` when this is called, and is reset on failure so that
    // callers can test it for null.
    AudResult result = IAudSystemCreateDspInternal(system, description, head, false);
    if (result != AudResOk)
        *head = nullptr;
    return result;
}

// --- Voice pools ---

AudResult AudChannelPoolCreate(AudOutput* output, uint32_t userWord, int32_t count, AudChannelPool** out) {
    if (count < 0 || !out)
        return AudResInvalidParam;
    // Zeroed memory gives an `inUse` of 0 here and null slots below, which the pool functions
    // treat as empty.
    AudChannelPool* pool = static_cast<AudChannelPool*>(AudMemCalloc(sizeof(AudChannelPool), __FILE__, __LINE__, 0));
    if (!pool)
        return AudResInvalidParam;
    // An empty pool still asks for one slot, so a null result can only mean failure. `count` stays
    // 0, so no index is ever accepted for it.
    pool->voices = static_cast<AudVoice**>(AudMemCalloc(sizeof(AudVoice*) * size_t(count ? count : 1), __FILE__,
                                                        __LINE__, 0));
    if (!pool->voices) {
        AudMemFree(pool, __FILE__, __LINE__, 0);
        return AudResInvalidParam;
    }
    pool->count = count;
    pool->output = output;
    pool->userWord = userWord;
    *out = pool;
    return AudResOk;
}

AudResult AudChannelPoolSetVoice(AudChannelPool* pool, int32_t index, AudVoice* voice, void* extra) {
    if (!voice || index < 0 || index >= pool->count)
        return AudResInvalidParam;
    pool->voices[index] = voice;
    // Set before Init so that an override can already reach its pool. A pool without an output
    // passes a null system.
    voice->pool = pool;
    return voice->Init(index, pool->output ? pool->output->system : nullptr, pool->output, extra);
}

// An empty slot gives null together with AudResOk, so callers must check the voice as well as the
// result.
AudResult AudChannelPoolGetVoice(AudChannelPool* pool, int32_t index, AudVoice** voice) {
    if (!voice || index < 0 || index >= pool->count)
        return AudResInvalidParam;
    *voice = pool->voices[index];
    return AudResOk;
}

namespace {

void Take(AudVoice* voice) {
    voice->state |= AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED;
    voice->state &= ~(AUD_VOICE_STOPPED | AUD_VOICE_HELD_BACK);
}

}  // namespace

// Clears the reservation that Free leaves in place, but does not touch `inUse`, which Free
// handles.
void AudChannelPoolGiveBack(AudVoice* voice) {
    voice->state &= ~(AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED);
    voice->state |= AUD_VOICE_STOPPED;
}

AudResult AudChannelPoolAllocate(AudChannelPool* pool, AudVoice** voices, int32_t index, int32_t count,
                                 int32_t* got, bool allowReserved) {
    // Written first, so that each early failure reports 0 voices.
    if (got)
        *got = 0;
    if (!voices || count <= 0)
        return AudResInvalidParam;
    // The caller names the voice, so one that is allocated, held back or playing is taken as well.
    // AUD_VOICE_HELD_BACK is left as it was, whereas Take clears it.
    if (index >= 0 && index < pool->count) {
        if (count > 1)
            return AudResNoFreeChannel;
        AudVoice* voice = pool->voices[index];
        if (!voice)
            return AudResNoFreeChannel;
        voice->state |= AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED;
        voice->state &= ~AUD_VOICE_STOPPED;
        voices[0] = voice;
        if (got)
            *got = 1;
        return AudResOk;
    }
    if (index != -1)
        return AudResNoFreeChannel;
    int32_t taken = 0;
    for (int32_t i = 0; i < pool->count && taken < count; i++) {
        AudVoice* voice = pool->voices[i];
        // Both bits are tested because Free clears only the allocated one, and such a voice still
        // belongs to its channel.
        if (!voice || (voice->state & (AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED)))
            continue;
        if ((voice->state & AUD_VOICE_HELD_BACK) && !allowReserved)
            continue;
        bool playing = false;
        // Asks the voice itself as well, since an override may know of playback that the state
        // bits don't show.
        voice->IsPlaying(&playing);
        if (playing)
            continue;
        Take(voice);
        voices[taken++] = voice;
    }
    // Written before the outcome is known, so a failing caller learns how many were free. A
    // request for 4 with 3 free reports 3, gives all three back and returns AudResNoFreeChannel;
    // their pointers remain in `voices` but must not be used.
    if (got)
        *got = taken;
    if (taken == count)
        return AudResOk;
    for (int32_t i = 0; i < taken; i++)
        AudChannelPoolGiveBack(voices[i]);
    return AudResNoFreeChannel;
}

void AudChannelPoolRelease(AudChannelPool* pool) {
    if (!pool)
        return;
    // Voices are closed while the pool is still alive, because closing reaches Free, which lowers
    // `inUse` through the voice's pool pointer. For the same reason the array and the pool are
    // freed only after this loop.
    for (int32_t i = 0; i < pool->count; i++) {
        if (pool->voices[i])
            pool->voices[i]->Close();
    }
    AudMemFree(pool->voices, __FILE__, __LINE__, 0);
    AudMemFree(pool, __FILE__, __LINE__, 0);
}
