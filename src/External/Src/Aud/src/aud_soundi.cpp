// The sound record's common part (aud_soundi.h) and the sound entry points of aud.h.
#include "External/Src/Aud/src/aud_soundi.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

AudSound::AudSound()
    : type(0),
      format(AUD_FORMAT_NONE),
      mode(0),
      name(nullptr),
      readPosition(0),
      length(AUD_LENGTH_UNKNOWN),
      lengthBytes(0),
      loopStart(0),
      loopLength(0),
      loopCount(-1),
      flags(0),
      channels(1),
      defaultVolume(1.0f),
      defaultFrequency(44100.0f),
      defaultPan(0.0f),
      defaultPriority(128),
      layout(0),
      frequencyVariation(0.0f),
      volumeVariation(0.0f),
      panVariation(0.0f),
      minDistance(1.0f),
      maxDistance(10000.0f),
      coneInsideAngle(360.0f),
      coneOutsideAngle(360.0f),
      coneOutsideVolume(1.0f),
      rolloff(nullptr),
      rolloffCount(0),
      subsounds(nullptr),
      subsoundCount(0),
      parent(nullptr),
      subsoundIndex(-1),
      sentence(nullptr),
      sentenceCount(0),
      subsampleCount(0),
      subsamples(),
      userData(nullptr),
      system(nullptr),
      syncPointCount(0),
      openState(AUD_OPENSTATE_READY),
      soundGroup(nullptr),
      data(nullptr),
      playingChannels(0) {
    AudLinkInit(&systemLink, this);
    AudLinkInit(&soundGroupLink, this);
}

AudResult AudSound::Release(bool free) {
    if (flags & AUD_SOUND_RELEASING)
        return AudResInvalidHandle;
    flags |= AUD_SOUND_RELEASING;
    // A job that opens or reads the sound on another thread ends first.
    while ((openState != AUD_OPENSTATE_READY && openState != AUD_OPENSTATE_ERROR) || (flags & AUD_SOUND_BUSY))
        AudOsSleep(2);
    if (system) {
        AudResult result = IAudSystemStopSound(system, this);
        if (result != AudResOk) {
            flags &= ~AUD_SOUND_RELEASING;
            return result;
        }
        CAudScopedLock guard(IAudListLock());
        AudLinkRemove(&systemLink);
        AudLinkRemove(&soundGroupLink);
    }
    AudMemFree(name, __FILE__, __LINE__, 0);
    name = nullptr;
    if (free)
        AudMemDelete(this, __FILE__, __LINE__);
    return AudResOk;
}

AudResult AudSound::Lock(uint32_t, uint32_t, void** first, void** second, uint32_t* firstLength,
                         uint32_t* secondLength) {
    (void)first, (void)second, (void)firstLength, (void)secondLength;
    return AudResCommandRefused;
}

AudResult AudSound::Unlock(void*, void*, uint32_t, uint32_t) {
    return AudResCommandRefused;
}

void IAudSoundAttach(AudSound* sound, AudSystem* system, const AudWaveFormat& format, uint32_t mode) {
    sound->system = system;
    sound->format = format.format;
    sound->channels = format.channels;
    sound->defaultFrequency = float(format.frequency);
    sound->length = format.lengthSamples;
    sound->layout = format.layout;
    sound->mode = mode;
    sound->loopStart = 0;
    sound->loopLength = format.lengthSamples;
    AudSamplesToBytes(format.lengthSamples, &sound->lengthBytes, format.channels, format.format);
    CAudScopedLock guard(IAudListLock());
    AudLinkInsertBefore(&sound->systemLink, &system->sounds);
}

AudSound* IAudSoundSentenceSound(const AudSound* sound, int32_t entry) {
    if (!sound->sentence || entry < 0 || entry >= sound->sentenceCount || !sound->subsounds)
        return nullptr;
    int32_t index = sound->sentence[entry].subsound;
    return index >= 0 && index < sound->subsoundCount ? sound->subsounds[index] : nullptr;
}

uint32_t IAudSoundToSamples(const AudSound* sound, uint32_t value, uint32_t unit) {
    if (unit == AUD_TIME_MS)
        return uint32_t(double(value) * double(sound->defaultFrequency) * 0.001);
    if (unit == AUD_TIME_PCM_BYTES) {
        uint32_t samples = 0;
        AudBytesToSamples(value, &samples, sound->channels, sound->format);
        return samples;
    }
    return value;
}

uint32_t IAudSoundFromSamples(const AudSound* sound, uint32_t samples, uint32_t unit) {
    if (unit == AUD_TIME_MS)
        return sound->defaultFrequency > 0.0f ? uint32_t(double(samples) * 1000.0 / sound->defaultFrequency) : 0;
    if (unit == AUD_TIME_PCM_BYTES) {
        uint32_t bytes = 0;
        AudSamplesToBytes(samples, &bytes, sound->channels, sound->format);
        return bytes;
    }
    return samples;
}

// --- Entry points: a sound is looked up among the live systems' sounds before it is touched ---

AudResult AudSoundRelease(AudSound* sound) {
    AudResult valid = IAudSoundValidate(sound);
    if (valid != AudResOk)
        return valid;
    return sound->Release(true);
}

AudResult AudSoundLock(AudSound* sound, uint32_t offset, uint32_t length, void** first, void** second,
                       uint32_t* firstLength, uint32_t* secondLength) {
    AudResult valid = IAudSoundValidate(sound);
    if (valid != AudResOk)
        return valid;
    if (sound->openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    return sound->Lock(offset, length, first, second, firstLength, secondLength);
}

AudResult AudSoundUnlock(AudSound* sound, void* first, void* second, uint32_t firstLength, uint32_t secondLength) {
    AudResult valid = IAudSoundValidate(sound);
    if (valid != AudResOk)
        return valid;
    if (sound->openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    return sound->Unlock(first, second, firstLength, secondLength);
}
