// The OpenAL hardware voice (aud_output_openali.h): renders its sound through its own DSP head and
// wave table (or resampler), and streams each sound channel as 16-bit mono blocks to an AL source it
// borrows from the output; OpenAL places the sources in 3D and sends them to the EAX reverb.
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_dsp_resampler.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_thread.h"
#include "External/Src/Aud/src/aud_voice_software.h"
#include "External/Src/Aud/win32/src/aud_eax.h"
#include "External/Src/Aud/win32/src/aud_output_dsoundi.h"
#include "External/Src/Aud/win32/src/aud_output_openali.h"

namespace {

// Multiplies degrees into radians for cosf and sinf; Set3DAttributes applies it negated, which
// decides the side each spread channel turns to.
const float DEGREES_TO_RADIANS = 0.017453292f;
const float PAN_ANGLE = 0.5235988f;  // pan 1 is 30 degrees
// Property numbers handed to eaxGet and eaxSet. A number means something only together with the
// property set GUID sent beside it, so SOURCE_ALL can serve the EAX 3, 4 and 5 sets alike.
const uint32_t SOURCE_ALL = 1;
const uint32_t SOURCE_ACTIVE_SLOTS = 27;
const uint32_t EAX5_SOURCE_FLAGS = 22;
const uint32_t EAX5_SPEAKER_LEVELS = 29;
const uint32_t EAX2_BUFFER_ALL = 1;
// SetEax5Record rewrites the low three bits of the same flags word, so each writer reads the word
// first and changes its own bits.
const uint32_t EAX5_APPLY_SPEAKER_LEVELS = 0x20;  // in the source's flags word
// EAX 5's names of the eight speakers, in the engine's order: front left, front right, centre,
// low frequency, back left, back right, side left, side right.
const int32_t EAX5_SPEAKERS[8] = {1, 2, 3, 4, 5, 7, 8, 9};

// Coordinates are in OpenAL's axes: x to the right, y up, and negative z straight ahead, so a
// front place has z below 0.
struct Place {
    float x, y, z;
};

// Where each channel of a 2D sound sits about the listener, by channel count.
const Place FRONT_LEFT = {-0.5f, 0, -0.866f}, FRONT_RIGHT = {0.5f, 0, -0.866f};
const Place BACK_LEFT = {-0.5f, 0, 0.866f}, BACK_RIGHT = {0.5f, 0, 0.866f};
const Place LAYOUT_2[2] = {FRONT_LEFT, FRONT_RIGHT};
const Place LAYOUT_4[4] = {FRONT_LEFT, FRONT_RIGHT, BACK_LEFT, BACK_RIGHT};
// Index 2 is straight ahead and index 3 sits on the listener. A six-channel sound uses the first
// six entries, so the order must keep the two sides last.
const Place LAYOUT_8[8] = {FRONT_LEFT, FRONT_RIGHT, {0, 0, -1}, {0, 0, 0},
                           BACK_LEFT,  BACK_RIGHT,  {-1, 0, 0}, {1, 0, 0}};

// `channel` must be below `count`, as the tables are indexed unchecked. Counts without a table,
// mono among them, land on the listener itself.
Place LayoutPlace(int32_t count, int32_t channel) {
    if (count == 2)
        return LAYOUT_2[channel];
    if (count == 4)
        return LAYOUT_4[channel];
    if (count == 6 || count == 8)
        return LAYOUT_8[channel];
    return {0, 0, 0};
}

// How far each channel of a 3D sound turns about the listener, as a part of the spread angle.
float SpreadFactor(int32_t count, int32_t channel) {
    static const float TWO[2] = {-0.5f, 0.5f};
    static const float FOUR[4] = {-0.5f, 0.5f, 0, 0};
    static const float SIX[6] = {-0.25f, 0.25f, 0, 0, -0.5f, 0.5f};
    static const float EIGHT[8] = {-0.17f, 0.17f, 0, 0, -0.5f, 0.5f, -0.33f, 0.33f};
    switch (count) {
    case 2:
        return TWO[channel];
    case 4:
        return FOUR[channel];
    case 6:
        return SIX[channel];
    case 8:
        return EIGHT[channel];
    default:
        return 0.0f;
    }
}

// PrepareSources uses this as the upper limit on the sources a voice borrows. Modes without a case
// here, stereo included, count as two speakers.
int32_t SpeakerCount(uint32_t speakerMode) {
    switch (speakerMode) {
    case AUD_SPEAKERMODE_MONO:
        return 1;
    case AUD_SPEAKERMODE_QUAD:
        return 4;
    case AUD_SPEAKERMODE_5POINT1:
        return 6;
    case AUD_SPEAKERMODE_7POINT1:
        return 8;
    default:
        return 2;
    }
}

// A rolloff callback on the system makes this true for every voice of that system, whatever the
// voice's own mode says.
bool CustomRolloff(const AudVoice* voice) {
    return (voice->mode & AUD_MODE_3D_CUSTOM_ROLLOFF) || (voice->system && voice->system->rolloffCallback);
}

// `v` turned about the axis `up` (a unit vector) through `centre` by `radians`.
AudVector TurnAbout(const AudVector& v, const AudVector& centre, const AudVector& up, float radians) {
    // Rodrigues' rotation on the offset from `centre`: the part along `up` is kept and the rest
    // turns. With up = (0, 1, 0), an offset of (0, 0, -1) turned by +30 degrees becomes (-0.5, 0,
    // -0.866), so a positive angle moves a source ahead towards the left.
    AudVector d = {v.x - centre.x, v.y - centre.y, v.z - centre.z};
    float c = cosf(radians), s = sinf(radians);
    float dot = up.x * d.x + up.y * d.y + up.z * d.z;
    AudVector cross = {up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x};
    return {centre.x + d.x * c + cross.x * s + up.x * dot * (1 - c),
            centre.y + d.y * c + cross.y * s + up.y * dot * (1 - c),
            centre.z + d.z * c + cross.z * s + up.z * dot * (1 - c)};
}

// The EAX entry points of one source as a property set, so that the per-voice reverb speaks to an
// AL source as it speaks to a DirectSound buffer.
struct SourcePropertySet : IKsPropertySet {
    SourcePropertySet(const OpenALOutput* output, uint32_t source) : output(output), source(source) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        // No other interface can be had from this object; callers get a null pointer and an error.
        return E_NOINTERFACE;
    }
    // The reference count is a dummy: nothing is deleted on Release, because the object's lifetime
    // is that of the local variable holding it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG bytes, ULONG* got) override {
        if (output->eaxGet(&set, id, source, data, bytes) != AL_NO_ERROR)
            return E_FAIL;
        // eaxGet reports no size of its own, so on success the whole requested size is given as
        // the size read.
        if (got)
            *got = bytes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG bytes) override {
        return output->eaxSet(&set, id, source, data, bytes) == AL_NO_ERROR ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID, ULONG, ULONG* support) override {
        *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
        // Every property is claimed as readable and writable without asking the driver; one it
        // refuses shows up as E_FAIL from Get or Set.
        return S_OK;
    }
    const OpenALOutput* output;
    uint32_t source;
};

// The EAX 4 and EAX 3 per-source record a voice starts from.
AudReverbChannelProperties DefaultRecord(AudOpenALEax eax) {
    // ResetEax also starts EAX 5 from this record and copies its first 17 fields, so the `else`
    // branch below covers both EAX 4 and EAX 5.
    AudReverbChannelProperties p;
    memset(&p, 0, sizeof(p));
    p.occlusionLFRatio = 0.25f;
    p.occlusionRoomRatio = 1.5f;
    p.occlusionDirectRatio = 1.0f;
    p.exclusionLFRatio = 1.0f;
    if (eax == AUD_OPENAL_EAX_3)
        p.airAbsorptionFactor = 1.0f;
    else
        p.dopplerFactor = 1.0f;
    // Sets the low three flag bits, the same three that SetEax5Record copies into an EAX 5
    // source's flags word.
    p.flags = 7;
    return p;
}

// The EAX 2 per-source record a voice starts from: 13 fields.
struct Eax2Buffer {
    int32_t direct, directHF, room, roomHF;
    float roomRolloffFactor;
    int32_t obstruction;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio, occlusionRoomRatio;
    int32_t outsideVolumeHF;
    float airAbsorptionFactor;
    uint32_t flags;
};

// The EAX 5 source record: the record's first 17 fields, 1.0, then the flags.
struct Eax5Source {
    // Some of these hold floats. They are filled with memcpy, which keeps the bit patterns;
    // assigning field by field would convert the values.
    int32_t fields[17];
    float one;
    uint32_t flags;
};
// 17 fields, one float and one flags word of 4 bytes each make 19 * 4 = 76 bytes. The size goes to
// eaxSet with the block, so padding or an added field must not slip in.
static_assert(sizeof(Eax5Source) == 76, "EAX 5 source block");

}  // namespace

AudResult AudVoiceOpenAL::Init(int32_t voiceIndex, AudSystem* voiceSystem, AudOutput* voiceOutput, void* extra) {
    AudResult result = AudVoice::Init(voiceIndex, voiceSystem, voiceOutput, extra);
    if (result != AudResOk)
        return result;
    owner = voiceOutput ? static_cast<OpenALOutput*>(voiceOutput->state.pluginData) : nullptr;
    result = IAudVoiceMakeHead(system, &headUnit, "Aud Channel DSPHead Unit", &head);
    if (result != AudResOk)
        return result;
    // Head and wave table start out finished, so an idle voice has nothing to render until Alloc
    // or AllocDsp clears the mark.
    AudDspSetFinished(head, true, true);
    if (system->flags & (AUD_INIT_SOFTWARE_OCCLUSION | AUD_INIT_SOFTWARE_HRTF)) {
        result = IAudSystemCreateDspByType(system, AUD_DSP_TYPE_LOWPASS, &lowpass);
        if (result != AudResOk)
            return result;
    }
    result = AudDspWaveTableCreate(system, &waveTableUnit, 0, AUD_FORMAT_FLOAT);
    if (result != AudResOk)
        return result;
    waveTable = &waveTableUnit;
    AudDspSetFinished(&waveTable->dsp, true, true);
    waveTable->voice = this;
    // The chain renders at the same fixed rate that Refill gives to alBufferData, whatever the
    // sound's own rate is.
    waveTable->outputRate = AUD_OPENAL_RATE;
    // Without an owner or a block length one element is still allocated, so a null pointer below
    // can only mean that memory ran out.
    uint32_t length = owner ? owner->blockLength : 0;
    block16 = static_cast<int16_t*>(AudMemCalloc(sizeof(int16_t) * (length ? length : 1), __FILE__, __LINE__, 0));
    // Holds one block of interleaved floats for up to AUD_OPENAL_VOICE_SOURCES channels, while
    // block16 holds one block of a single channel.
    blockFloat = static_cast<float*>(
        AudMemCalloc(sizeof(float) * AUD_OPENAL_VOICE_SOURCES * (length ? length : 1), __FILE__, __LINE__, 0));
    return block16 && blockFloat ? AudResOk : AudResNoMemory;
}

AudResult AudVoiceOpenAL::Close() {
    // Stopping comes first: it detaches the chain and hands the AL sources back while the buffers
    // and DSP units still exist.
    AudResult result = Free(1, true);
    AudMemFree(block16, __FILE__, __LINE__, 0);
    AudMemFree(blockFloat, __FILE__, __LINE__, 0);
    block16 = nullptr;
    blockFloat = nullptr;
    IAudVoiceReleaseChain(waveTable, head, resampler, lowpass);
    return result;
}

AudResult AudVoiceOpenAL::ConnectChain(AudDsp* source) {
    // Old links are dropped first, since the voice is reused and its head may still be tied to the
    // previous sound. The new chain then runs source, optional lowpass, head.
    AudResult result = IAudVoiceDisconnectChain(head, lowpass, waveTable);
    if (result != AudResOk)
        return result;
    // The head mixes into the speaker layout of the sound's own channels, one per source.
    head->description.desc.channels = SourceChannels();
    if (lowpass) {
        result = AudDspAddInputQueued(head, lowpass, nullptr, nullptr, false);
        return result == AudResOk ? AudDspAddInputQueued(lowpass, source, nullptr, nullptr, false) : result;
    }
    return AudDspAddInputQueued(head, source, nullptr, nullptr, false);
}

AudResult AudVoiceOpenAL::PrepareSources() {
    int32_t wanted = SourceChannels();
    int32_t speakers = SpeakerCount(system->speakerMode);
    // A six-channel sound on a stereo system asks for two sources, not six. If the output has
    // fewer free ones, the voice goes on with those it found, so sourceCount can be lower still,
    // even 0.
    wanted = wanted < speakers ? wanted : speakers;
    sourceCount = 0;
    for (int32_t i = 0; owner && i < owner->sourceCount && sourceCount < wanted; i++) {
        AudOpenALSource& source = owner->sources[i];
        if (source.inUse)
            continue;
        source.inUse = true;
        sources[sourceCount++] = &source;
    }
    // Borrowed sources can carry EAX settings from the voice that had them before, so they are put
    // back to the defaults on each borrowing.
    return ResetEax();
}

AudResult AudVoiceOpenAL::Alloc() {
    AudResult result = AudVoice::Alloc();
    if (result != AudResOk)
        return result;
    // For a compressed sample this only checks that a codec unit can be had for the format. No
    // chain is built and no source borrowed here.
    if (mode & AUD_MODE_COMPRESSED_SAMPLE) {
        AudDsp* codec = nullptr;
        return IAudSystemGetCodecUnit(system, sound ? sound->format : 0, &codec);
    }
    if (!waveTable || !head)
        return AudResInternal;
    if (!sound)
        return AudResInvalidParam;
    result = ConnectChain(&waveTable->dsp);
    if (result != AudResOk)
        return result;
    // Calls the base version directly, as there is no resampler to keep in step on the wave table
    // path.
    result = AudVoice::SetLoopPoints(loopStart, loopLength);
    if (result != AudResOk)
        return result;
    waveTable->position = 0;
    waveTable->speed = 0;
    waveTable->startTime = waveTable->endTime = 0;
    waveTable->voice = this;
    waveTable->sample = sound;
    waveTable->direction = 0;
    // Clears the finished mark set by Init or by the last Stop; IsPlaying reads this mark on the
    // wave table.
    AudDspSetFinished(head, false, false);
    AudDspSetFinished(&waveTable->dsp, false, false);
    result = PrepareSources();
    if (result != AudResOk)
        return result;
    // The wave table keeps to the sound's default rate. Later pitch changes go to AL_PITCH in
    // SetFrequency, not into the rendering.
    AudDspWaveTableSetFrequency(waveTable, sound->defaultFrequency);
    return AudResOk;
}

// Counterpart of Alloc for a DSP unit played as a sound: a new resampler takes the wave table's
// place in the chain. Other methods test `resampler` to tell the two cases apart, so it must be
// null for a plain sound.
AudResult AudVoiceOpenAL::AllocDsp(AudDsp* played) {
    AudResult result = AudVoice::AllocDsp(played);
    if (result != AudResOk)
        return result;
    if (!head)
        return AudResNotSetUp;
    if (!played)
        return AudResInvalidParam;
    result = IAudVoiceNewResampler(this, AUD_OPENAL_RATE, resampler);
    if (result != AudResOk)
        return result;
    result = ConnectChain(&resampler->dsp);
    if (result == AudResOk)
        result = AudDspResamplerAttachInput(resampler, played);
    if (result != AudResOk)
        return result;
    // The resampler keeps its own copy of the loop settings, so the voice's present ones are
    // passed on now; SetLoopPoints, SetLoopCount and SetMode keep them equal afterwards.
    IAudResamplerTakeLoop(resampler, *this);
    waveTable->sample = nullptr;
    AudDspSetFinished(head, false, false);
    AudDspSetFinished(&resampler->dsp, false, false);
    AudDspSetFinished(played, false, false);
    result = PrepareSources();
    if (result != AudResOk)
        return result;
    float rate = 0.0f;
    // The unit's own default rate is the base for the resampler and again for the pitch ratio in
    // SetFrequency.
    AudDspGetDefaults(played, &rate, nullptr, nullptr, nullptr);
    AudDspResamplerSetFrequency(resampler, rate);
    return AudResOk;
}

AudResult AudVoiceOpenAL::Start() {
    if (!sound && !dsp)
        return AudResInvalidParam;
    // Makes the next Refill fill every buffer of each source and start playback; Start itself does
    // not play the sources.
    firstFill = true;
    const AudOpenALApi& al = owner->al;
    for (int32_t i = 0; i < sourceCount; i++) {
        uint32_t name = sources[i]->name;
        if (Is3D()) {
            al.alSourcei(name, AL_SOURCE_RELATIVE, 0);
        } else {
            // The layout goes by the number of sources obtained, not by the sound's channels: a
            // six-channel sound that got two sources is placed as front left and front right.
            Place place = LayoutPlace(sourceCount, i);
            // A relative source takes its position as an offset from the listener, so a 2D sound
            // stays put as the listener moves. The layout places are at most one unit away,
            // matching the reference distance of 1.
            al.alSourcei(name, AL_SOURCE_RELATIVE, 1);
            al.alSourcef(name, AL_REFERENCE_DISTANCE, 1.0f);
            al.alSourcef(name, AL_MAX_DISTANCE, 1.0f);
            al.alSource3f(name, AL_POSITION, place.x, place.y, place.z);
        }
        // Looping is done in the DSP chain. A source with AL_LOOPING set would repeat its queue
        // and never report a buffer as processed, which would starve Refill.
        al.alSourcei(name, AL_LOOPING, 0);
        al.alSourcef(name, AL_PITCH, 1.0f);
    }
    // A voice started while paused keeps its head inactive; SetPaused(false) activates it later.
    if (!(state & AUD_VOICE_PAUSED))
        AudDspSetActive(head, true);
    if (sound)
        AudDspSetActive(&waveTable->dsp, true);
    if (resampler)
        AudDspSetActive(&resampler->dsp, true);
    if (lowpass)
        AudDspSetActive(lowpass, true);
    if (dsp)
        AudDspSetActive(dsp, true);
    return AudResOk;
}

void AudVoiceOpenAL::Refill() {
    if (sourceCount < 1 || sourceCount >= AUD_OPENAL_VOICE_SOURCES || (state & AUD_VOICE_PAUSED) || !owner)
        return;
    const AudOpenALApi& al = owner->al;
    int32_t blocks = owner->blockCount;
    // After the first fill only used-up buffers can be replaced. The smallest count over all
    // sources is taken so that the channels stay in step: with 3 and 2 processed, two blocks are
    // rendered and the third waits for the next call.
    if (!firstFill) {
        for (int32_t i = 0; i < sourceCount; i++) {
            int32_t processed = 0;
            al.alGetSourcei(sources[i]->name, AL_BUFFERS_PROCESSED, &processed);
            blocks = processed < blocks ? processed : blocks;
        }
    }
    uint32_t length = owner->blockLength;
    for (int32_t b = 0; b < blocks; b++) {
        system->mixing = true;
        float* frames = nullptr;
        uint32_t read = length;
        int32_t channels = 0;
        // One read of the head renders all channels of a block interleaved; the loop below splits
        // them among the sources. `read` and `channels` come back with what was really delivered.
        AudResult result = AudDspRead(head, blockFloat, &frames, &read, &channels);
        system->mixing = false;
        AudDspClearExecuted(head);
        if (result != AudResOk)
            frames = nullptr;
        for (int32_t c = 0; c < sourceCount; c++) {
            // Silence is laid down first, so a failed read, a short block or a source beyond the
            // head's channels still queues a full block and the sources keep equal lengths.
            memset(block16, 0, sizeof(int16_t) * length);
            if (frames && c < channels)
                AudPcmConvert(block16, frames + c, AUD_FORMAT_PCM16, AUD_FORMAT_FLOAT, read, 1, uint32_t(channels),
                              1.0f);
            uint32_t buffer = 0;
            // On the first fill nothing is queued, so the source's own buffers are taken in order.
            // Afterwards the oldest processed buffer is unqueued, because AL does not allow data
            // to be put into a buffer that is still queued.
            if (firstFill)
                buffer = sources[c]->buffers[b];
            else
                al.alSourceUnqueueBuffers(sources[c]->name, 1, &buffer);
            // The size is in bytes, two for each 16-bit sample: a block of 1024 samples gives
            // 2048.
            al.alBufferData(buffer, AL_FORMAT_MONO16, block16, int32_t(2 * length), AUD_OPENAL_RATE);
            al.alSourceQueueBuffers(sources[c]->name, 1, &buffer);
        }
    }
    // True on the first fill, and also when every queued buffer had been played. In that case AL
    // has stopped the source by itself, and new buffers alone would not restart it. One call
    // starts all channels together.
    if (blocks == owner->blockCount) {
        uint32_t names[AUD_OPENAL_VOICE_SOURCES];
        for (int32_t i = 0; i < sourceCount; i++)
            names[i] = sources[i]->name;
        al.alSourcePlayv(sourceCount, names);
    }
    firstFill = false;
}

AudResult AudVoiceOpenAL::Stop(int32_t reserved, bool clearState, bool release) {
    (void)clearState;
    if (head) {
        AudDspSetFinished(head, true, release);
        AudDspSetActive(head, false);
        // Both ends of the chain are unlinked before the sources are handed back, so the idle
        // voice no longer holds on to the sound or DSP it played.
        AudDspDisconnectAllQueued(head, false, true);
    }
    if (resampler) {
        AudDspSetActive(&resampler->dsp, false);
        AudDspRelease(&resampler->dsp, true);
        // Released here because AllocDsp makes a new one each time; the null also sends the
        // position and loop methods back to the wave table path.
        resampler = nullptr;
    }
    if (waveTable) {
        AudDspSetFinished(&waveTable->dsp, true, release);
        AudDspSetActive(&waveTable->dsp, false);
        AudDspDisconnectAllQueued(&waveTable->dsp, false, true);
    }
    if (dsp)
        AudDspDisconnectAllQueued(dsp, false, true);
    if (owner && system) {
        // The sources are returned under the DSP lock. Each is stopped before its buffer is set to
        // 0, since AL refuses to detach the queue of a playing source, and inUse is cleared last
        // so that the next borrower finds an empty one.
        CAudScopedLock lock(system->dspLock);
        for (int32_t i = 0; i < sourceCount; i++) {
            owner->al.alSourceStop(sources[i]->name);
            owner->al.alSourcei(sources[i]->name, AL_BUFFER, 0);
            sources[i]->inUse = false;
            sources[i] = nullptr;
        }
    }
    sourceCount = 0;
    firstFill = false;
    // The base class is always told to clear its state, whatever `clearState` says.
    return AudVoice::Free(reserved, true);
}

AudResult AudVoiceOpenAL::Free(int32_t reserved, bool clearState) {
    return Stop(reserved, clearState, false);
}

AudResult AudVoiceOpenAL::SetPaused(bool paused) {
    // AL is called only when the paused state changes. Playing a source that already plays would
    // restart it from the head of its queue, so a repeated SetPaused(false) must not reach
    // alSourcePlayv.
    bool was = (state & AUD_VOICE_PAUSED) != 0;
    uint32_t names[AUD_OPENAL_VOICE_SOURCES];
    for (int32_t i = 0; i < sourceCount; i++)
        names[i] = sources[i]->name;
    if (head)
        AudDspSetActive(head, !paused);
    if (owner && sourceCount > 0 && paused && !was)
        owner->al.alSourcePausev(sourceCount, names);
    else if (owner && sourceCount > 0 && !paused && was)
        owner->al.alSourcePlayv(sourceCount, names);
    return AudVoice::SetPaused(paused);
}

AudResult AudVoiceOpenAL::SetVolume(float volume) {
    // The last argument tells the gain function whether EAX is absent. In that case Set3DOcclusion
    // comes through here too, as there is no reverb record to carry the occlusion.
    float gain = IAudVoiceHardwareGain(this, volume, eax == AUD_OPENAL_EAX_NONE);
    for (int32_t i = 0; owner && i < sourceCount; i++)
        owner->al.alSourcef(sources[i]->name, AL_GAIN, gain);
    return AudResOk;
}

AudResult AudVoiceOpenAL::SetFrequency(float frequency) {
    float rate = sound ? sound->defaultFrequency : 0.0f;
    if (!sound && dsp)
        AudDspGetDefaults(dsp, &rate, nullptr, nullptr, nullptr);
    if (rate <= 0.0f || !owner)
        return AudResOk;
    // AL wants a ratio, not a rate: 22050 Hz for a sound whose default is 44100 Hz, in a group
    // with pitch 1, gives 0.5. The blocks already rendered at the default speed are then played at
    // half speed.
    float pitch = frequency * (parent && parent->group ? parent->group->effectivePitch : 1.0f) / rate;
    for (int32_t i = 0; i < sourceCount; i++)
        owner->al.alSourcef(sources[i]->name, AL_PITCH, pitch);
    return AudResOk;
}

AudResult AudVoiceOpenAL::SetPan(float pan, float) {
    if (Is3D())
        return AudResInvalidParam;
    // Pan becomes an angle on a unit circle in front of the listener: 0 gives (0, 0, -1), and 1
    // gives sin 30 = 0.5 and -cos 30 = -0.866, the FRONT_RIGHT place. Every source of the voice
    // gets this one position.
    for (int32_t i = 0; owner && i < sourceCount; i++)
        owner->al.alSource3f(sources[i]->name, AL_POSITION, sinf(pan * PAN_ANGLE), 0.0f, -cosf(pan * PAN_ANGLE));
    return AudResOk;
}

AudResult AudVoiceOpenAL::SetPosition(uint32_t value, uint32_t unit) {
    if (unit != AUD_TIME_MS && unit != AUD_TIME_PCM && unit != AUD_TIME_PCM_BYTES)
        return AudResFormat;
    // Subchannels above 0 report success without seeking; only subchannel 0 moves the position.
    if (subchannel > 0)
        return AudResOk;
    float rate = 0.0f;
    uint32_t format = 0;
    int32_t channels = 1;
    if (resampler) {
        rate = resampler->frequency;
        format = AUD_FORMAT_FLOAT;
        channels = resampler->channels;
    } else if (sound) {
        rate = sound->defaultFrequency;
        format = sound->format;
        channels = sound->channels;
    } else {
        return AudResInvalidHandle;
    }
    uint32_t samples = value;
    // Computed in double, then cut to whole samples: 500 ms at 44100 Hz gives sample 22050.
    if (unit == AUD_TIME_MS)
        samples = uint32_t(double(value) * rate * 0.001);
    else if (unit == AUD_TIME_PCM_BYTES)
        AudBytesToSamples(value, &samples, channels, format);
    // The last sample that may be sought: the end of the sound without looping, else the end of
    // the loop. With loopStart 1000 and loopLength 500 it is 1499, so 1500 is refused. The sum is
    // done in 64 bits so that it cannot wrap.
    uint64_t last = (mode & AUD_MODE_LOOP_OFF) ? uint64_t(sound ? sound->length : length) - 1
                                               : uint64_t(loopStart) + loopLength - 1;
    if (samples > last)
        return AudResInvalidParam;
    if (resampler)
        return AudDspSetPosition(&resampler->dsp, samples, false);
    return AudDspWaveTableSetPosition(waveTable, samples);
}

AudResult AudVoiceOpenAL::GetPosition(uint32_t* value, uint32_t unit) {
    if (!value)
        return AudResInvalidParam;
    if (unit != AUD_TIME_MS && unit != AUD_TIME_PCM && unit != AUD_TIME_PCM_BYTES)
        return AudResFormat;
    float rate = 0.0f;
    uint32_t samples = 0, format = 0;
    int32_t channels = 1;
    if (resampler) {
        // Positions are 32.32 fixed point, so the upper half is the whole sample. This is how far
        // the chain has rendered, which runs ahead of what is heard by the blocks still queued on
        // the sources.
        samples = uint32_t(resampler->logical >> 32);
        rate = resampler->frequency;
        format = AUD_FORMAT_FLOAT;
        channels = resampler->channels;
    } else if (sound && waveTable) {
        samples = uint32_t(waveTable->position >> 32);
        rate = sound->defaultFrequency;
        format = sound->format;
        channels = sound->channels;
    } else {
        return AudResInvalidHandle;
    }
    // A rate of 0 gives position 0 rather than a division by zero.
    if (unit == AUD_TIME_MS)
        samples = rate > 0.0f ? uint32_t(double(samples) / rate * 1000.0) : 0;
    else if (unit == AUD_TIME_PCM_BYTES)
        AudSamplesToBytes(samples, &samples, channels, format);
    *value = samples;
    return AudResOk;
}

AudResult AudVoiceOpenAL::SetLoopPoints(uint32_t start, uint32_t count) {
    AudResult result = AudVoice::SetLoopPoints(start, count);
    // Copies the base class's stored values, not the arguments, and only when it accepted them.
    if (result == AudResOk && resampler) {
        resampler->loopStart = loopStart;
        resampler->loopLength = loopLength;
    }
    return result;
}

AudResult AudVoiceOpenAL::SetLoopCount(int32_t count) {
    AudResult result = AudVoice::SetLoopCount(count);
    if (resampler)
        resampler->loopCount = loopCount;
    return result;
}

AudResult AudVoiceOpenAL::SetMode(uint32_t newMode) {
    AudResult result = AudVoice::SetMode(newMode);
    if (resampler)
        resampler->loopMode = mode;
    return result;
}

AudResult AudVoiceOpenAL::Set3DAttributes() {
    if (!Is3D() || !owner || !parent)
        return AudResInvalidParam;
    // OpenAL's axes are right-handed. Unless the engine was set up that way too, z is negated in
    // every vector used below; leaving one out would mirror the spread or misplace the source.
    bool negate = !(system->flags & AUD_INIT_3D_RIGHT_HANDED);
    const AudListener& listener = system->listeners[0];
    AudVector at = {0.0f, 0.0f, parent->distance};
    AudVector velocity = {0.0f, 0.0f, 0.0f};
    // With any listener count but one, direction has no single meaning, so the source goes on the
    // z axis at the channel's computed distance and has no velocity, hence no Doppler shift.
    if (system->listenerCount == 1) {
        at = parent->position3D;
        velocity = parent->velocity3D;
    }
    AudVector listenerAt = listener.position;
    AudVector up = listener.up;
    if (negate) {
        at.z = -at.z;
        velocity.z = -velocity.z;
        listenerAt.z = -listenerAt.z;
        up.z = -up.z;
    }
    float reference = parent->minDistance, farthest = parent->maxDistance;
    if (!CustomRolloff(this)) {
        // AL does the distance rolloff here from the minimum and maximum distances. The gain is
        // set again only for a sound with a cone, as its volume changes with direction.
        if (parent->coneInsideAngle < 360.0f || parent->coneOutsideAngle < 360.0f)
            SetVolume(parent->volume);
    } else {
        // The engine's own rolloff sets the gain: OpenAL sees the source at the distance factor.
        reference = farthest = 1.0f;
        float dx = at.x - listenerAt.x, dy = at.y - listenerAt.y, dz = at.z - listenerAt.z;
        float distance = sqrtf(dx * dx + dy * dy + dz * dz);
        // Keeps the direction but moves the source to distanceFactor from the listener: at
        // distance 20 with a factor of 1 the scale is 0.05. A source right on the listener has no
        // direction, so 0 leaves it there and avoids dividing by zero.
        float scale = distance > 0.0f ? system->distanceFactor / distance : 0.0f;
        at = {listenerAt.x + dx * scale, listenerAt.y + dy * scale, listenerAt.z + dz * scale};
        SetVolume(parent->volume);
    }
    const AudOpenALApi& al = owner->al;
    for (int32_t i = 0; i < sourceCount; i++) {
        AudVector place = at;
        if (parent->spreadAngle != 0.0f)
            place =
                TurnAbout(at, listenerAt, up, SpreadFactor(sourceCount, i) * parent->spreadAngle * -DEGREES_TO_RADIANS);
        uint32_t name = sources[i]->name;
        al.alSourcefv(name, AL_POSITION, &place.x);
        al.alSourcefv(name, AL_VELOCITY, &velocity.x);
        al.alSourcef(name, AL_REFERENCE_DISTANCE, reference);
        al.alSourcef(name, AL_MAX_DISTANCE, farthest);
    }
    return AudResOk;
}

AudResult AudVoiceOpenAL::Set3DMinMaxDistance() {
    if (!Is3D() || !owner || !parent)
        return AudResInvalidParam;
    for (int32_t i = 0; i < sourceCount; i++) {
        owner->al.alSourcef(sources[i]->name, AL_REFERENCE_DISTANCE, parent->minDistance);
        owner->al.alSourcef(sources[i]->name, AL_MAX_DISTANCE, parent->maxDistance);
    }
    return AudResOk;
}

AudResult AudVoiceOpenAL::Set3DOcclusion(float direct, float reverb) {
    if (eax == AUD_OPENAL_EAX_NONE)
        return SetVolume(parent ? parent->volume : 1.0f);
    AudChannelGroup* group = parent ? parent->group : nullptr;
    // Occlusion and group gain are multiplied as linear factors and then converted: a direct
    // occlusion of 0.25 with a group gain of 0.5 gives 0.75 * 0.5 = 0.375.
    int32_t d = AudMillibels((1.0f - direct) * (group ? group->directGain : 1.0f));
    int32_t r = AudMillibels((1.0f - reverb) * (group ? group->reverbGain : 1.0f));
    AudReverbChannelProperties properties;
    // Zeroing matters: with EAX 5, or with no sources, GetReverbProperties succeeds without
    // writing anything, and this record is then used as it stands.
    memset(&properties, 0, sizeof(properties));
    AudResult result = GetReverbProperties(&properties);
    if (result != AudResOk)
        return result;
    // The high frequencies take the full cut and the direct path a quarter of it: -2000 millibels
    // give directHF -2000 and direct -500, so an occluded sound is muffled more than it is
    // lowered.
    properties.direct = d >> 2;
    properties.directHF = d;
    properties.room = r;
    return SetReverbProperties(&properties);
}

AudResult AudVoiceOpenAL::SetReverbProperties(const AudReverbChannelProperties* properties) {
    // The error tells the two cases apart: a 3D voice lacks EAX, while a 2D voice is of the wrong
    // kind.
    if (eax == AUD_OPENAL_EAX_NONE)
        return Is3D() ? AudResUnsupported : AudResNeeds3D;
    if (!owner)
        return AudResNotInitialized;
    if (!properties)
        return AudResInvalidParam;
    if (eax == AUD_OPENAL_EAX_5)
        return SetEax5Record(*properties);
    for (int32_t i = 0; i < sourceCount; i++) {
        // EAX 2 to 4 share the DirectSound code through this adapter. The loop ends at the first
        // failure, and sources before it keep the new values.
        SourcePropertySet set(owner, sources[i]->name);
        AudResult result = IAudDSoundSetVoiceEax(&set, AudDSoundEax(eax), properties);
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

AudResult AudVoiceOpenAL::GetReverbProperties(AudReverbChannelProperties* properties) {
    if (eax == AUD_OPENAL_EAX_NONE)
        return Is3D() ? AudResUnsupported : AudResNeeds3D;
    if (!owner)
        return AudResNotInitialized;
    if (!properties)
        return AudResInvalidParam;
    if (sourceCount == 0 || eax == AUD_OPENAL_EAX_5)
        return AudResOk;
    // Source 0 speaks for all of them, since SetReverbProperties writes the same record to each.
    SourcePropertySet set(owner, sources[0]->name);
    return IAudDSoundGetVoiceEax(&set, AudDSoundEax(eax), properties);
}

// EAX 5 takes the record on every source: its flags' low bits into the source's flags word, its
// effect slots and the record itself.
AudResult AudVoiceOpenAL::SetEax5Record(const AudReverbChannelProperties& p) {
    const uint32_t SLOT_FLAG_0 = 0x8, SLOT_FLAG_2 = 0x10, SLOT_FLAG_3 = 0x20;
    uint32_t all = SLOT_FLAG_0 | SLOT_FLAG_2 | SLOT_FLAG_3;
    // The record can name at most two slots, so asking for all three is refused.
    if ((p.flags & all) == all)
        return AudResUnsupported;
    // The slots the record's bits name, in the order EAX 4 takes them.
    GUID slots[4] = {AUD_EAX5_SLOTS[0], {}, {}, {}};
    if (p.flags & SLOT_FLAG_0) {
        // The lowest named slot goes first and a second, if any, follows. Bits 0x18 give slots 0
        // and 2, 0x30 gives 2 and 3, and with no bits set slot 0 stays from the line above. Unused
        // entries are zero GUIDs.
        slots[1] = (p.flags & SLOT_FLAG_2) ? AUD_EAX5_SLOTS[2] : (p.flags & SLOT_FLAG_3) ? AUD_EAX5_SLOTS[3] : GUID{};
    } else if (p.flags & SLOT_FLAG_2) {
        slots[0] = AUD_EAX5_SLOTS[2];
        slots[1] = (p.flags & SLOT_FLAG_3) ? AUD_EAX5_SLOTS[3] : GUID{};
    } else if (p.flags & SLOT_FLAG_3) {
        slots[0] = AUD_EAX5_SLOTS[3];
    }
    Eax5Source record;
    static_assert(sizeof(AudReverbChannelProperties) >= sizeof(record.fields), "EAX 5 source fields");
    memcpy(record.fields, &p, sizeof(record.fields));
    record.one = 1.0f;
    // The slot bits are taken out because they have been turned into the GUID list; the remaining
    // flags go through unchanged.
    record.flags = p.flags & ~all;
    for (int32_t i = 0; i < sourceCount; i++) {
        uint32_t name = sources[i]->name;
        uint32_t flags = 0;
        if (owner->eaxGet(&AUD_EAX5_SOURCE, EAX5_SOURCE_FLAGS, name, &flags, sizeof(flags)) != AL_NO_ERROR)
            return AudResOutputDriver;
        // Only the low three bits are replaced, so the speaker-level bit set by
        // SetEax5SourceSpeakers survives a change of reverb record.
        flags = (flags & ~7u) | (p.flags & 7u);
        if (owner->eaxSet(&AUD_EAX5_SOURCE, EAX5_SOURCE_FLAGS, name, &flags, sizeof(flags)) != AL_NO_ERROR ||
            owner->eaxSet(&AUD_EAX5_SOURCE, SOURCE_ACTIVE_SLOTS, name, slots, sizeof(slots)) != AL_NO_ERROR ||
            owner->eaxSet(&AUD_EAX5_SOURCE, SOURCE_ALL, name, &record, sizeof(record)) != AL_NO_ERROR)
            return AudResOutputDriver;
    }
    return AudResOk;
}

AudResult AudVoiceOpenAL::SetSpeakerMix(const float levels[8]) {
    if (eax != AUD_OPENAL_EAX_5)
        return AudVoice::SetSpeakerMix(levels);
    // Each entry is a speaker id and its level in millibels, the layout of EAX5_SPEAKER_LEVELS.
    // All sources of the voice get the same eight pairs.
    int32_t pairs[8][2];
    for (int32_t i = 0; i < 8; i++) {
        pairs[i][0] = EAX5_SPEAKERS[i];
        pairs[i][1] = AudMillibels(levels[i]);
    }
    for (int32_t i = 0; i < sourceCount; i++) {
        AudResult result = SetEax5SourceSpeakers(sources[i]->name, pairs, sizeof(pairs));
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// Source c carries input channel c, so it takes that channel's level on the one speaker.
AudResult AudVoiceOpenAL::SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count) {
    if (eax != AUD_OPENAL_EAX_5)
        return AudVoice::SetSpeakerLevels(speaker, levels, count);
    if (!levels || speaker < 0 || speaker >= 8)
        return AudResInvalidParam;
    // Levels beyond the borrowed sources have nothing to act on and are passed over.
    int32_t n = count < sourceCount ? count : sourceCount;
    for (int32_t i = 0; i < n; i++) {
        // A single pair is enough: the byte size tells the driver how many follow, so the source's
        // other speakers are not named.
        int32_t pair[2] = {EAX5_SPEAKERS[speaker], AudMillibels(levels[i])};
        AudResult result = SetEax5SourceSpeakers(sources[i]->name, pair, sizeof(pair));
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// The source applies speaker levels to itself only while its channel is set by speaker mix or
// speaker-level matrix rather than by pan.
AudResult AudVoiceOpenAL::SetEax5SourceSpeakers(uint32_t source, const void* levels, uint32_t bytes) {
    uint32_t flags = 0;
    if (owner->eaxGet(&AUD_EAX5_SOURCE, EAX5_SOURCE_FLAGS, source, &flags, sizeof(flags)) != AL_NO_ERROR)
        return AudResOutputDriver;
    if (parent && parent->speakerKind != AUD_SPEAKERS_PAN)
        flags |= EAX5_APPLY_SPEAKER_LEVELS;
    else
        flags &= ~EAX5_APPLY_SPEAKER_LEVELS;
    if (owner->eaxSet(&AUD_EAX5_SOURCE, EAX5_SOURCE_FLAGS, source, &flags, sizeof(flags)) != AL_NO_ERROR ||
        owner->eaxSet(&AUD_EAX5_SOURCE, EAX5_SPEAKER_LEVELS, source, const_cast<void*>(levels), bytes) != AL_NO_ERROR)
        return AudResOutputDriver;
    return AudResOk;
}

// Writes one value to every borrowed source and stops at the first refusal. It uses `owner`
// unchecked, so callers must have tested it, as ResetEax does.
AudResult AudVoiceOpenAL::ForEachSourceEax(const GUID& set, uint32_t property, const void* value, uint32_t bytes) {
    for (int32_t i = 0; i < sourceCount; i++) {
        if (owner->eaxSet(&set, property, sources[i]->name, const_cast<void*>(value), bytes) != AL_NO_ERROR)
            return AudResOutputDriver;
    }
    return AudResOk;
}

AudResult AudVoiceOpenAL::ResetEax() {
    // Without an owner or EAX there is nothing to reset, and that counts as success, so that
    // PrepareSources works on plain OpenAL.
    if (!owner || eax == AUD_OPENAL_EAX_NONE)
        return AudResOk;
    if (eax == AUD_OPENAL_EAX_2) {
        Eax2Buffer b;
        memset(&b, 0, sizeof(b));
        b.occlusionLFRatio = 0.25f;
        b.occlusionRoomRatio = 0.5f;
        b.airAbsorptionFactor = 1.0f;
        b.flags = 7;
        return ForEachSourceEax(AUD_EAX2_BUFFER, EAX2_BUFFER_ALL, &b, sizeof(b));
    }
    AudReverbChannelProperties record = DefaultRecord(eax);
    if (eax == AUD_OPENAL_EAX_3)
        return ForEachSourceEax(AUD_EAX3_BUFFER, SOURCE_ALL, &record, sizeof(record));
    if (eax == AUD_OPENAL_EAX_4) {
        GUID slots[2] = {AUD_EAX4_SLOT0, {}};
        // The slots are set before the record, so the source is already tied to its reverb slot
        // when its send values arrive.
        AudResult result = ForEachSourceEax(AUD_EAX4_SOURCE, SOURCE_ACTIVE_SLOTS, slots, sizeof(slots));
        return result == AudResOk ? ForEachSourceEax(AUD_EAX4_SOURCE, SOURCE_ALL, &record, sizeof(record)) : result;
    }
    int32_t levels[8][2];
    for (int32_t i = 0; i < 8; i++) {
        levels[i][0] = EAX5_SPEAKERS[i];
        // -10000 millibels is -100 dB, in effect silence, on all eight speakers until
        // SetSpeakerMix or SetSpeakerLevels sends real levels.
        levels[i][1] = -10000;
    }
    GUID slots[4] = {AUD_EAX5_SLOTS[0], {}, {}, {}};
    Eax5Source source;
    memset(&source, 0, sizeof(source));
    memcpy(source.fields, &record, sizeof(source.fields));
    source.one = 1.0f;
    source.flags = record.flags;
    AudResult result = ForEachSourceEax(AUD_EAX5_SOURCE, EAX5_SPEAKER_LEVELS, levels, sizeof(levels));
    if (result == AudResOk)
        result = ForEachSourceEax(AUD_EAX5_SOURCE, SOURCE_ACTIVE_SLOTS, slots, sizeof(slots));
    return result == AudResOk ? ForEachSourceEax(AUD_EAX5_SOURCE, SOURCE_ALL, &source, sizeof(source)) : result;
}

AudResult AudVoiceOpenAL::IsPlaying(bool* playing) {
    if (!playing)
        return AudResInvalidParam;
    // A voice still marked allocated counts as playing without a look at its chain.
    if (state & AUD_VOICE_ALLOCATED) {
        *playing = true;
        return AudResOk;
    }
    bool is = false;
    if (dsp && resampler) {
        // The input list is a ring closed by the resampler's own list head, so the walk ends on
        // returning to it. One active, unfinished input is enough to keep the voice playing.
        for (AudLink* link = resampler->dsp.inputs.next; link != &resampler->dsp.inputs; link = link->next) {
            AudDsp* input = AudLinkData<AudDspConnection>(link)->input;
            if ((input->flags & AUD_DSP_ACTIVE) && !AudDspIsFinished(input))
                is = true;
        }
    } else if (sound && waveTable) {
        is = !AudDspIsFinished(&waveTable->dsp);
    }
    // Asking has a side effect: once the chain has finished, the state flags are cleared as well.
    // The answer comes from the DSP units, not from the AL sources, which may still hold queued
    // blocks.
    if (!is)
        state &= ~(AUD_VOICE_ALLOCATED | AUD_VOICE_PLAYING);
    *playing = is;
    return AudResOk;
}

AudResult AudVoiceOpenAL::GetSpectrum(float* values, int32_t count, int32_t channel, int32_t window) {
    if (!head)
        return AudResNotSetUp;
    if (!sound && !dsp)
        return AudResInvalidHandle;
    // Read from the head, before AL applies its gain, pitch and placing, so the volume set on the
    // sources does not show in the values. GetWaveData works the same way.
    return IAudVoiceHeadSpectrum(head, SourceChannels(), values, count, channel, window);
}

AudResult AudVoiceOpenAL::GetWaveData(float* values, int32_t count, int32_t channel) {
    if (!head)
        return AudResNotSetUp;
    if (!sound && !dsp)
        return AudResInvalidHandle;
    return IAudVoiceHeadWaveData(head, SourceChannels(), values, count, channel);
}

AudResult AudVoiceOpenAL::GetDspHead(AudDsp** out) {
    if (!out)
        return AudResInvalidParam;
    *out = head;
    return AudResOk;
}
