// The DirectSound hardware voice (aud_output_dsoundi.h): each voice operation as a call on the
// voice's own duplicate of its sample's buffer, with EAX per-voice reverb on 3D voices.
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_output_dsoundi.h"

namespace {

// The floor for gains turned into hundredths of a decibel: 2000 * log10(0.00001) is about -10000,
// which is DSBVOLUME_MIN.
const float MIN_LEVEL = 0.00001f;
const uint32_t LOOP_BITS = AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI;

// DirectSound's axes are left-handed, so a true answer means that z must be negated. No system
// counts as left-handed.
bool RightHanded(AudSystem* system) {
    return system && (system->flags & AUD_INIT_3D_RIGHT_HANDED);
}

// True when the engine, not DirectSound, works out the loss over distance, either for this voice
// or for the whole system through a callback.
bool CustomRolloff(const AudVoiceDSound* voice) {
    return (voice->mode & AUD_MODE_3D_CUSTOM_ROLLOFF) || (voice->system && voice->system->rolloffCallback);
}

}  // namespace

// DirectSound buffers can only be attenuated, so 1 and above give 0. A volume of 0.5 gives about
// -602. Exact zero is handled apart, as float samples stop at -8000.
int32_t AudDSoundVolumeToMillibels(float volume, uint32_t format) {
    if (volume >= 1.0f)
        return 0;
    if (volume == 0.0f)
        return format == AUD_FORMAT_FLOAT ? -8000 : DSBVOLUME_MIN;
    return AudMillibels(volume);
}

int32_t AudDSoundPanToMillibels(float pan) {
    float a = (pan + 1.0f) * 0.5f;
    return a >= 0.5f ? -AudMillibels(2.0f * (1.0f - a)) : AudMillibels(2.0f * a);
}

// Leaves the voice without a buffer until Alloc. The frequency limits set here stay in force for
// software buffers.
AudResult AudVoiceDSound::Init(int32_t voiceIndex, AudSystem* voiceSystem, AudOutput* voiceOutput, void* data) {
    AudResult result = AudVoice::Init(voiceIndex, voiceSystem, voiceOutput, data);
    buffer = nullptr;
    buffer3D = nullptr;
    propertySet = nullptr;
    owner = voiceOutput ? static_cast<DSoundOutput*>(voiceOutput->state.pluginData) : nullptr;
    minFrequency = 100.0f;
    maxFrequency = 200000.0f;
    return result;
}

// Needs a sample, which the callers check through the sound or the buffer. The location flags
// choose where a deferred buffer gets its voice; a direct buffer is played without them.
DWORD AudVoiceDSound::PlayFlags() const {
    DWORD flags = 0;
    if (!(Sample()->mode & AUD_DSOUND_DIRECT_BUFFER))
        flags = software ? DSBPLAY_LOCSOFTWARE : DSBPLAY_LOCHARDWARE;
    // Both loop modes become DirectSound's single forward loop, and a loop count of zero plays the
    // buffer once.
    if ((mode & LOOP_BITS) && loopCount != 0)
        flags |= DSBPLAY_LOOPING;
    return flags;
}

// Settings of a voice that is not playing wait for the output's commit once per update.
DWORD AudVoiceDSound::Apply3D() const {
    // By this test a voice that is being set up or is paused takes its 3D settings at once, and
    // the others defer them.
    if (state & (AUD_VOICE_ALLOCATED | AUD_VOICE_PAUSED))
        return DS3D_IMMEDIATE;
    // Deferred settings stay without effect until they are committed, so the flag must be raised
    // with each of them. The callers have checked `owner`.
    owner->changesPending = true;
    return DS3D_DEFERRED;
}

// Gives the voice a buffer and, for a 3D sample on an output with a 3D pool, a 3D interface loaded
// with the parent channel's settings. A duplicate shares the sample's memory but has its own
// position, volume and pitch.
AudResult AudVoiceDSound::Alloc() {
    AudDSoundSample* sample = Sample();
    if (!sample || !sample->buffer)
        return AudResInvalidParam;
    if (!owner || !owner->device)
        return AudResNotInitialized;
    AudResult result = AudVoice::Alloc();
    if (result != AudResOk)
        return result;
    if (sample->mode & AUD_DSOUND_DIRECT_BUFFER) {
        // Borrowed without a reference, which is why Free does not release a direct buffer.
        buffer = sample->buffer;
    } else if (FAILED(owner->device->DuplicateSoundBuffer(sample->buffer, &buffer)) || !buffer) {
        buffer = nullptr;
        return AudResOutputDriver;
    }
    software = sample->software;
    // Hardware buffers are held to the rates of the device.
    if (!software) {
        minFrequency = owner->minRate;
        maxFrequency = owner->maxRate;
    }
    if (!output->pool3D || !(sample->mode & AUD_MODE_3D))
        return AudResOk;
    if (sample->mode & AUD_DSOUND_DIRECT_BUFFER) {
        buffer3D = sample->buffer3D;
        // Free releases the 3D interface for direct and duplicate buffers alike, so the borrowed
        // one needs a reference of its own.
        if (buffer3D)
            buffer3D->AddRef();
    } else if (FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&buffer3D)))) {
        buffer3D = nullptr;
        return AudResOutputDriver;
    }
    if (!buffer3D || !parent)
        return AudResOk;
    DS3DBUFFER params;
    memset(&params, 0, sizeof(params));
    params.dwSize = sizeof(params);
    // Reads the whole block first, because SetAllParameters writes all of it and the position and
    // velocity are not filled in here.
    buffer3D->GetAllParameters(&params);
    params.flMinDistance = parent->minDistance;
    params.flMaxDistance = parent->maxDistance;
    params.dwInsideConeAngle = DWORD(parent->coneInsideAngle);
    params.dwOutsideConeAngle = DWORD(parent->coneOutsideAngle);
    float c = parent->coneOutsideVolume;
    // The outside gain as hundredths of a decibel: 0.5 gives about -602, close to 1 gives 0, and
    // anything under the floor gives the minimum without taking the log of zero.
    params.lConeOutsideVolume = c < MIN_LEVEL ? DSBVOLUME_MIN : c > 0.9999f ? 0 : LONG(2000.0f * log10f(c));
    params.vConeOrientation = AudDSoundVector(parent->coneOrientation, RightHanded(system));
    params.dwMode = (sample->mode & AUD_MODE_3D_HEAD_RELATIVE) ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL;
    buffer3D->SetAllParameters(&params, DS3D_IMMEDIATE);
    return AudResOk;
}

// One of two places that play the buffer, the other being SetPaused(false). Alloc must have
// succeeded first.
AudResult AudVoiceDSound::Start() {
    AudDSoundSample* sample = Sample();
    if (!sample || !sample->buffer || !buffer)
        return AudResInvalidParam;
    if (!owner)
        return AudResNotInitialized;
    // A channel starts paused while it is set up; its resume plays the buffer.
    if (state & AUD_VOICE_PAUSED)
        return AudResOk;
    return FAILED(buffer->Play(0, 0, PlayFlags())) ? AudResOutputDriver : AudResOk;
}

// Stops and rewinds first, since a direct buffer outlives the voice and would otherwise play on
// from where it was. The interfaces obtained from the buffer are released before the buffer
// itself.
AudResult AudVoiceDSound::Free(int32_t reserved, bool clearState) {
    AudDSoundSample* sample = Sample();
    if (buffer) {
        buffer->Stop();
        buffer->SetCurrentPosition(0);
    }
    if (propertySet)
        propertySet->Release();
    bool direct = sample && (sample->mode & AUD_DSOUND_DIRECT_BUFFER);
    if (buffer3D)
        buffer3D->Release();
    if (buffer && !direct)
        buffer->Release();
    // The other methods take null pointers to mean that the voice has no hardware.
    buffer = nullptr;
    buffer3D = nullptr;
    propertySet = nullptr;
    extra = 0;
    return AudVoice::Free(reserved, clearState);
}

// DirectSound has no pause. Stop keeps the play position, so a later Play goes on from there.
// Resuming a voice that is not paused does not call Play again.
AudResult AudVoiceDSound::SetPaused(bool paused) {
    if (!buffer || !sound)
        return AudResInvalidParam;
    if (!owner)
        return AudResNotInitialized;
    if (paused) {
        buffer->Stop();
    } else if (state & AUD_VOICE_PAUSED) {
        HRESULT hr = buffer->Play(0, 0, PlayFlags());
        // Told apart from other driver failures, so that the caller can see that resources ran
        // out.
        if (hr == E_OUTOFMEMORY)
            return AudResNoMemory;
        if (FAILED(hr))
            return AudResOutputDriver;
    }
    // Reached only after Play has succeeded, so a failed resume is not passed to the base as done.
    return AudVoice::SetPaused(paused);
}

AudResult AudVoiceDSound::SetVolume(float volume) {
    // The last argument says whether the voice is without EAX. In that case Set3DOcclusion has no
    // properties to set and comes through here instead.
    float v = IAudVoiceHardwareGain(this, volume, eax == AUD_DSOUND_EAX_NONE);
    // DirectSound's own answer changes nothing the engine can mend: the setting is best effort.
    if (buffer)
        buffer->SetVolume(AudDSoundVolumeToMillibels(v, sound ? sound->format : 0));
    return AudResOk;
}

AudResult AudVoiceDSound::SetFrequency(float frequency) {
    if (!buffer)
        return AudResOk;
    if (sound && !owner)
        return AudResInvalidParam;
    // The group's pitch scales the channel's rate: 44100 Hz at pitch 1.5 asks for 66150 Hz.
    float pitch = parent && parent->group ? parent->group->effectivePitch : 1.0f;
    return FAILED(buffer->SetFrequency(DWORD(frequency * pitch))) ? AudResOutputDriver : AudResOk;
}

// A 3D buffer takes its direction from its position, so panning is refused for it. The second
// argument is not used.
AudResult AudVoiceDSound::SetPan(float pan, float) {
    if (buffer3D)
        return AudResFormat;
    if (!buffer)
        return AudResOk;
    buffer->SetPan(AudDSoundPanToMillibels(pan));
    return AudResOk;
}

// Brings each accepted unit to a byte offset. In 16-bit stereo at 44100 Hz, 250 ms is 11025
// samples, or 44100 bytes.
AudResult AudVoiceDSound::SetPosition(uint32_t value, uint32_t unit) {
    if (unit != AUD_TIME_MS && unit != AUD_TIME_PCM && unit != AUD_TIME_PCM_BYTES)
        return AudResFormat;
    if (!buffer || !sound)
        return AudResInvalidParam;
    uint32_t bytes = value;
    if (unit != AUD_TIME_PCM_BYTES) {
        uint32_t samples = unit == AUD_TIME_MS ? uint32_t(double(value) * sound->defaultFrequency * 0.001) : value;
        AudSamplesToBytes(samples, &bytes, sound->channels, sound->format);
    }
    return FAILED(buffer->SetCurrentPosition(bytes)) ? AudResOutputDriver : AudResOk;
}

// The reverse of SetPosition. The value is zeroed early, so that failures after the null check
// leave 0.
AudResult AudVoiceDSound::GetPosition(uint32_t* value, uint32_t unit) {
    if (!value)
        return AudResInvalidParam;
    *value = 0;
    if (unit != AUD_TIME_MS && unit != AUD_TIME_PCM && unit != AUD_TIME_PCM_BYTES)
        return AudResFormat;
    if (!buffer || !sound)
        return AudResInvalidParam;
    bool playing = false;
    // Called for its side effect: it clears the playing state of a voice whose buffer has run out.
    // The answer itself is not needed.
    IsPlaying(&playing);
    DWORD play = 0, write = 0;
    if (FAILED(buffer->GetCurrentPosition(&play, &write)))
        return AudResOutputDriver;
    if (unit == AUD_TIME_PCM_BYTES) {
        *value = play;
        return AudResOk;
    }
    uint32_t samples = 0;
    AudBytesToSamples(play, &samples, sound->channels, sound->format);
    // 11025 samples at 44100 Hz give 250 ms. A rate of zero gives 0 instead of a division by zero.
    if (unit == AUD_TIME_MS)
        samples = sound->defaultFrequency > 0.0f ? uint32_t(double(samples) / sound->defaultFrequency * 1000.0) : 0;
    *value = samples;
    return AudResOk;
}

// Besides answering, this drops the voice's state once the buffer has stopped. If the status query
// fails, the state is kept.
AudResult AudVoiceDSound::IsPlaying(bool* playing) {
    if (!playing)
        return AudResInvalidParam;
    // DirectSound reports a paused or not yet started buffer as stopped; counting it as playing
    // keeps the voice from being taken for finished.
    if (state & (AUD_VOICE_ALLOCATED | AUD_VOICE_PAUSED)) {
        *playing = true;
        return AudResOk;
    }
    *playing = false;
    if (buffer) {
        DWORD status = 0;
        if (FAILED(buffer->GetStatus(&status)))
            return AudResOutputDriver;
        *playing = (status & DSBSTATUS_PLAYING) != 0;
    }
    if (!*playing)
        state &= ~(AUD_VOICE_ALLOCATED | AUD_VOICE_PLAYING);
    return AudResOk;
}

// Rewrites position, velocity and distances in one block, read back first so that the cone and
// mode settings survive.
AudResult AudVoiceDSound::Set3DAttributes() {
    if (!buffer3D)
        return AudResOk;
    if (!owner || !parent)
        return AudResInvalidParam;
    bool negate = RightHanded(system);
    DS3DBUFFER params;
    memset(&params, 0, sizeof(params));
    params.dwSize = sizeof(params);
    buffer3D->GetAllParameters(&params);
    const AudListener& listener = system->listeners[0];
    // One listener gets the real position. With several, no single direction fits, so the source
    // is placed straight ahead at the channel's distance and without motion.
    if (system->listenerCount == 1) {
        AudVector velocity = parent->velocity3D;
        float level = parent->panLevel3D;
        // Blends the source's velocity towards the listener's, so a level of 0 leaves no relative
        // motion and thus no Doppler shift. At level 0.25, a source at 10 and a listener at 2 give
        // 0.25 * 10 + 0.75 * 2 = 4.
        if (level != 1.0f) {
            velocity.x = level * velocity.x + (1.0f - level) * listener.velocity.x;
            velocity.y = level * velocity.y + (1.0f - level) * listener.velocity.y;
            velocity.z = level * velocity.z + (1.0f - level) * listener.velocity.z;
        }
        params.vPosition = AudDSoundVector(parent->position3D, negate);
        params.vVelocity = AudDSoundVector(velocity, negate);
    } else {
        AudVector at = {0.0f, 0.0f, parent->distance};
        AudVector still = {0.0f, 0.0f, 0.0f};
        // Not negated, as this point is already made in DirectSound's own axes.
        params.vPosition = AudDSoundVector(at, false);
        params.vVelocity = AudDSoundVector(still, false);
    }
    if (!CustomRolloff(this)) {
        params.flMinDistance = parent->minDistance;
        params.flMaxDistance = parent->maxDistance;
        // With either angle below a full circle the direction can change the gain, so the volume
        // is worked out again.
        if (parent->coneInsideAngle < 360.0f || parent->coneOutsideAngle < 360.0f)
            SetVolume(parent->volume);
    } else {
        // The engine's own rolloff sets the gain: DirectSound sees the source at the distance factor.
        params.flMinDistance = 1.0f;
        // DirectSound stops attenuating at the maximum distance, so equal limits leave it no loss
        // over distance to add to the engine's.
        params.flMaxDistance = 1.0f;
        D3DVECTOR at = AudDSoundVector(listener.position, negate);
        float dx = params.vPosition.x - at.x, dy = params.vPosition.y - at.y, dz = params.vPosition.z - at.z;
        float length = sqrtf(dx * dx + dy * dy + dz * dz);
        // Keeps the direction and changes only the length: an offset of (3, 0, 4) has length 5,
        // and with a factor of 1 it becomes (0.6, 0, 0.8). A source exactly at the listener has no
        // direction and stays there.
        if (length > 0.0f) {
            float scale = system->distanceFactor / length;
            params.vPosition.x = at.x + dx * scale;
            params.vPosition.y = at.y + dy * scale;
            params.vPosition.z = at.z + dz * scale;
        } else {
            params.vPosition = at;
        }
        SetVolume(parent->volume);
    }
    return FAILED(buffer3D->SetAllParameters(&params, Apply3D())) ? AudResOutputDriver : AudResOk;
}

AudResult AudVoiceDSound::Set3DMinMaxDistance() {
    if (!buffer3D || !owner || !parent)
        return AudResInvalidParam;
    // Set3DAttributes holds both distances at 1 for these voices; the real ones would bring back
    // DirectSound's own attenuation.
    if (CustomRolloff(this))
        return AudResOk;
    DWORD apply = Apply3D();
    if (FAILED(buffer3D->SetMinDistance(parent->minDistance, apply)) ||
        FAILED(buffer3D->SetMaxDistance(parent->maxDistance, apply)))
        return AudResOutputDriver;
    return AudResOk;
}

// Turns occlusion, from 0 for none to 1 for full, into EAX levels. Direct 0.5 with a group gain of
// 1 gives d of about -602. Without EAX it becomes part of the volume.
AudResult AudVoiceDSound::Set3DOcclusion(float direct, float reverb) {
    if (eax == AUD_DSOUND_EAX_NONE)
        return SetVolume(parent ? parent->volume : 1.0f);
    AudChannelGroup* group = parent ? parent->group : nullptr;
    int32_t d = AudMillibels((1.0f - direct) * (group ? group->directGain : 1.0f));
    int32_t r = AudMillibels((1.0f - reverb) * (group ? group->reverbGain : 1.0f));
    AudReverbChannelProperties properties;
    memset(&properties, 0, sizeof(properties));
    // Read first so that the fields not changed here keep their values.
    AudResult result = GetReverbProperties(&properties);
    if (result != AudResOk)
        return result;
    // The high frequencies take the full loss and the overall level a quarter of it, -151 for
    // -602, so the sound is muffled more than it is lowered.
    properties.direct = d >> 2;
    properties.directHF = d;
    properties.room = r;
    return SetReverbProperties(&properties);
}

// Fetches the EAX property interface on first use and keeps it until Free. It comes from the 3D
// buffer, so 2D voices have none. The callers have checked `owner`.
AudResult AudVoiceDSound::PropertySet() {
    if (propertySet)
        return AudResOk;
    if (!buffer3D)
        return AudResUnsupported;
    // A deferred buffer gets its hardware only when it plays; EAX needs it now.
    bool paused = parent && (parent->flags & AUD_CHANNEL_PAUSED);
    IDirectSoundBuffer8* buffer8 = nullptr;
    // AcquireResources belongs to the version 8 buffer interface, which is held only for this
    // call.
    if (paused && owner->level > 7 && buffer &&
        SUCCEEDED(buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8)))) {
        buffer8->AcquireResources(DSBPLAY_LOCHARDWARE, 0, nullptr);
        buffer8->Release();
    }
    if (FAILED(buffer3D->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&propertySet)))) {
        propertySet = nullptr;
        return AudResUnsupported;
    }
    return AudResOk;
}

// With EAX the properties go to the driver through the voice's property set; otherwise the base
// class handles them. GetReverbProperties takes the same route, so both sides read and write in
// one place.
AudResult AudVoiceDSound::SetReverbProperties(const AudReverbChannelProperties* properties) {
    if (eax == AUD_DSOUND_EAX_NONE)
        return AudVoice::SetReverbProperties(properties);
    if (!owner)
        return AudResNotInitialized;
    if (!properties)
        return AudResInvalidParam;
    AudResult result = PropertySet();
    if (result != AudResOk)
        return result;
    return IAudDSoundSetVoiceEax(propertySet, eax, properties);
}

AudResult AudVoiceDSound::GetReverbProperties(AudReverbChannelProperties* properties) {
    if (eax == AUD_DSOUND_EAX_NONE)
        return AudVoice::GetReverbProperties(properties);
    if (!owner)
        return AudResNotInitialized;
    if (!properties)
        return AudResInvalidParam;
    AudResult result = PropertySet();
    if (result != AudResOk)
        return result;
    return IAudDSoundGetVoiceEax(propertySet, eax, properties);
}

// The base takes the new mode first, so CustomRolloff already sees it. Of the mode bits, only the
// head-relative one is passed to DirectSound here.
AudResult AudVoiceDSound::SetMode(uint32_t newMode) {
    AudResult result = AudVoice::SetMode(newMode);
    if (result != AudResOk || !buffer3D)
        return result;
    if (!owner)
        return AudResInvalidParam;
    DWORD relative = (newMode & AUD_MODE_3D_HEAD_RELATIVE) ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL;
    return FAILED(buffer3D->SetMode(relative, Apply3D())) ? AudResOutputDriver : AudResOk;
}

// Converts between handedness by flipping one axis: (1, 2, 3) becomes (1, 2, -3) when `negateZ` is
// set.
D3DVECTOR AudDSoundVector(const AudVector& v, bool negateZ) {
    D3DVECTOR d;
    d.x = v.x;
    d.y = v.y;
    d.z = negateZ ? -v.z : v.z;
    return d;
}

// Gain to hundredths of a decibel: 1 gives 0, 0.5 about -602 and 0.1 about -2000. The floor keeps
// zero and negative factors away from the logarithm. Factors above 1 give positive results, which
// the callers must limit where DirectSound does not take them.
int32_t AudMillibels(float factor) {
    return int32_t(2000.0f * log10f(factor > MIN_LEVEL ? factor : MIN_LEVEL));
}
