// The output-device interface of the sound system: every sound reaches the speakers through one
// CSndDevice. The sound API (sndmain) chooses the device; the cache, the sounds, the music and the
// decode thread hold device sounds and call the device only through this interface. Four devices
// exist, each one static object: the Aud device, the DirectSound 8 device, the mute device and the
// null device.
#pragma once

#include <cstdint>

#include "sound/sound.h"

// The PCM format handed to a device: the 18 bytes of a Windows WAVEFORMATEX, always
// uncompressed PCM.
#pragma pack(push, 1)
struct SndWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(SndWaveFormat) == 18, "the wave format is a WAVEFORMATEX");

const uint16_t SND_FORMAT_PCM = 1;

// A reverb environment: the 23 words of a reverb profile section (see the configuration reader).
struct SndEnvironment {
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float roomRolloff;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float diffusion;
    float airAbsorptionHF;
};
static_assert(sizeof(SndEnvironment) == 23 * 4, "an environment is 23 words");

// The occlusion and obstruction of one 3D sound: twelve words, integers and floats as the
// occlusion computation fills them.
struct SndOcclusion {
    uint32_t words[12];
};

// What a device returns from CreateSound; only the device looks inside.
struct SndDeviceSound;

// The operations, in the slot order the rest of the sound system relies on.
class CSndDevice {
public:
    // Slot 0: adds a reference to `sound`.
    virtual void AddRef(SndDeviceSound* sound) = 0;
    // Slot 1: a new device sound holding `bytes` of `data` (null: silence), or null.
    virtual SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes,
                                        const void* data) = 0;
    // Slot 2: releases everything the device holds.
    virtual void Close() = 0;
    // Slot 3: a second device sound that plays the same data independently, or null.
    virtual SndDeviceSound* DuplicateSound(SndDeviceSound* sound) = 0;
    // Slot 4: non-zero after a fatal device error.
    virtual int HasFailed() = 0;
    // Slot 5: device sounds placed in hardware.
    virtual uint32_t HardwareSoundCount() = 0;
    // Slot 6: the output driver's description, at most 47 characters.
    virtual const char* GetName() = 0;
    // Slot 7: the EAX version the device reports, 0 for none.
    virtual uint32_t GetEaxLevel() = 0;
    // Slots 8, 9: 2D and 3D hardware voices.
    virtual uint32_t GetHardware2dVoices() = 0;
    virtual uint32_t GetHardware3dVoices() = 0;
    // Slot 10: the play position of `sound` in bytes; non-zero on success.
    virtual int GetPosition(SndDeviceSound* sound, uint32_t* position) = 0;
    // Slot 11: 0 default, 1..4 further speaker layouts.
    virtual uint32_t GetSpeakerMode() = 0;
    // Slot 12: the driver's vendor, at most 47 characters.
    virtual const char* GetVendor() = 0;
    // Slot 13: non-zero when the device started.
    virtual int Initialize() = 0;
    // Slot 14: write access to `bytes` of the sound's data from `offset`, in two parts when the
    // region wraps; non-zero on success. Pairs with Unlock, never nested.
    virtual int Lock(SndDeviceSound* sound, uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1,
                     void** ptr2, uint32_t* len2) = 0;
    // Slot 15: starts `sound` with the request's volume, loop, pan, pitch and 3D settings.
    virtual void Play(const SndInfo* info, const SndWaveFormat* format, SndDeviceSound* sound) = 0;
    // Slot 16: non-zero while `sound` plays.
    virtual int IsPlaying(SndDeviceSound* sound) = 0;
    // Slot 17: drops one reference; the last frees the sound.
    virtual void ReleaseSound(SndDeviceSound* sound) = 0;
    // Slot 18: upper bound of the EAX version the device may use.
    virtual void SetMaxEaxLevel(uint32_t level) = 0;
    // Slot 19: upper bound of device sounds in hardware.
    virtual void SetMaxHardwareSounds(uint32_t count) = 0;
    // Slot 20: stereo speakers whatever the system reports; takes effect at Initialize.
    virtual void SetForceStereo(int enabled) = 0;
    // Slot 21: 3D parameters used by Play and the listener.
    virtual void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) = 0;
    // Slot 22: clears the failure flag.
    virtual void ClearFailure() = 0;
    // Slot 23: the sound plays to its end and stops.
    virtual void StopLooping(SndDeviceSound* sound) = 0;
    // Slot 24: per-frame service.
    virtual void Update() = 0;
    // Slot 25: playback rate in samples per second.
    virtual void SetFrequency(SndDeviceSound* sound, int64_t samplesPerSec) = 0;
    // Slot 26: the listener of every 3D sound; up is always (0, 0, -1).
    virtual void UpdateListener(const SndVector& position, const SndVector& facing) = 0;
    // Slot 27: the reverb environment.
    virtual void SetEnvironment(const SndEnvironment* environment) = 0;
    // Slot 28: stereo position -1..1.
    virtual void SetPan(SndDeviceSound* sound, float pan) = 0;
    // Slot 29: world position of a 3D sound.
    virtual void SetPosition(SndDeviceSound* sound, const SndVector& position) = 0;
    // Slot 30: occlusion and obstruction of a 3D sound.
    virtual void SetOcclusion(SndDeviceSound* sound, const SndOcclusion* occlusion) = 0;
    // Slot 31: volume in millibels, -10000..0.
    virtual void SetVolume(SndDeviceSound* sound, int32_t db) = 0;
    // Slot 32: ends a Lock.
    virtual void Unlock(SndDeviceSound* sound, void* ptr1, uint32_t len1, void* ptr2, uint32_t len2) = 0;

protected:
    ~CSndDevice() = default;
};

// The four devices.
CSndDevice* SndDevGetNull();
CSndDevice* SndDevGetMute();
CSndDevice* SndDevGetAud();
CSndDevice* SndDevGetDs();

// --- For tests only ---
// The number of sounds the mute device holds.
uint32_t SndDevMuteTestSoundCount();
// Makes the Aud device open the engine's output `outputType` (0 restores the usual choice), with
// `fileName` for the wave writer.
void SndDevAudTestSetOutput(uint32_t outputType, const char* fileName);
// The volume the DirectSound buffer of `sound` reports, in millibels.
int32_t SndDevDsTestGetVolume(SndDeviceSound* sound);
