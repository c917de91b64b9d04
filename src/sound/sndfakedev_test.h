// A device for the decode and music tests: sounds are byte rings whose play position the test
// moves; every volume, lock and stop is recorded.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "sound/snddev.h"

// Backs a sound device with plain memory, so that a test can play the hardware: it sets the play
// position and the playing flag and reads back what the code under test did. Each slot handed out
// is a FakeSound pointer in disguise, so the methods here take only slots that this device
// created. Data reaches the ring through Lock and is recorded at Unlock, so a refill needs both
// calls in that order. Released slots stay readable until the device itself is destroyed.
struct FakeSound {
    std::vector<uint8_t> data;
    uint32_t flags = 0;
    SndWaveFormat format = {};
    int refs = 1;
    uint32_t position = 0;
    bool playing = false;
    bool looping = true;
    std::vector<int32_t> volumes;
    std::string written;  // every byte a refill wrote, in order
};

class CFakeDevice : public CSndDevice {
public:
    ~CFakeDevice() {
        // Frees the slots whatever their reference counts say, because ReleaseSound only counts
        // down and a test may look at a slot after its last release.
        for (FakeSound* sound : m_sounds)
            delete sound;
    }
    static FakeSound* Of(SndDeviceSound* sound) { return reinterpret_cast<FakeSound*>(sound); }

    void AddRef(SndDeviceSound* sound) override { ++Of(sound)->refs; }
    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes,
                                const void* data) override {
        // A refused creation returns before anything is recorded, so m_sounds holds successful
        // slots only.
        if (m_failCreate)
            return nullptr;
        FakeSound* sound = new FakeSound;
        sound->flags = flags;
        sound->format = *format;
        sound->data.assign(bytes, 0);
        // Initial data fills the ring but is not added to `written`, which keeps refills apart
        // from the first fill. Without data the ring stays zeroed.
        if (data)
            memcpy(sound->data.data(), data, bytes);
        m_sounds.push_back(sound);
        return reinterpret_cast<SndDeviceSound*>(sound);
    }
    void Close() override {}
    SndDeviceSound* DuplicateSound(SndDeviceSound*) override { return nullptr; }
    int HasFailed() override { return 0; }
    uint32_t HardwareSoundCount() override { return 0; }
    const char* GetName() override { return "fake"; }
    uint32_t GetEaxLevel() override { return 0; }
    uint32_t GetHardware2dVoices() override { return 0; }
    uint32_t GetHardware3dVoices() override { return 0; }
    int GetPosition(SndDeviceSound* sound, uint32_t* position) override {
        *position = Of(sound)->position;
        return 1;
    }
    uint32_t GetSpeakerMode() override { return 0; }
    const char* GetVendor() override { return "fake"; }
    int Initialize() override { return 1; }
    // Gives the region as two parts when it runs over the ring's end. With 1000 bytes, offset 900
    // and a request of 300, the first part is 100 bytes at 900 and the second 200 bytes at 0;
    // without a wrap the second pointer is null and its length 0. On failure the output arguments
    // are left untouched.
    int Lock(SndDeviceSound* sound, uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
             uint32_t* len2) override {
        FakeSound* fake = Of(sound);
        uint32_t size = uint32_t(fake->data.size());
        if (m_failLock || offset >= size || bytes > size)
            return 0;
        *ptr1 = fake->data.data() + offset;
        *len1 = bytes < size - offset ? bytes : size - offset;
        *ptr2 = bytes > *len1 ? fake->data.data() : nullptr;
        *len2 = bytes - *len1;
        return 1;
    }
    // Each call adds an entry, so a sound played twice appears twice in m_played. Nothing in the
    // device clears `playing` again; the test does that to end a sound.
    void Play(const SndInfo*, const SndWaveFormat*, SndDeviceSound* sound) override {
        Of(sound)->playing = true;
        m_played.push_back(Of(sound));
    }
    int IsPlaying(SndDeviceSound* sound) override { return Of(sound)->playing; }
    void ReleaseSound(SndDeviceSound* sound) override { --Of(sound)->refs; }
    void SetMaxEaxLevel(uint32_t) override {}
    void SetMaxHardwareSounds(uint32_t) override {}
    void SetForceStereo(int) override {}
    void Set3dSettings(float, float, float, float) override {}
    void ClearFailure() override {}
    void StopLooping(SndDeviceSound* sound) override { Of(sound)->looping = false; }
    void Update() override {}
    void SetFrequency(SndDeviceSound*, int64_t) override {}
    void UpdateListener(const SndVector&, const SndVector&) override {}
    // Copies the environment, so the caller's structure may change after the call; the pointer
    // must not be null.
    void SetEnvironment(const SndEnvironment* environment) override { m_environments.push_back(*environment); }
    void SetPan(SndDeviceSound*, float) override {}
    void SetPosition(SndDeviceSound*, const SndVector&) override {}
    void SetOcclusion(SndDeviceSound*, const SndOcclusion*) override {}
    void SetVolume(SndDeviceSound* sound, int32_t db) override { Of(sound)->volumes.push_back(db); }
    // Reads the bytes at unlock time, when the caller has filled them. The parts are appended in
    // ring order, so a wrapped refill comes out as one continuous run.
    void Unlock(SndDeviceSound* sound, void* ptr1, uint32_t len1, void* ptr2, uint32_t len2) override {
        FakeSound* fake = Of(sound);
        fake->written.append(static_cast<const char*>(ptr1), len1);
        if (ptr2)
            fake->written.append(static_cast<const char*>(ptr2), len2);
    }

    std::vector<FakeSound*> m_sounds;
    std::vector<FakeSound*> m_played;
    std::vector<SndEnvironment> m_environments;
    bool m_failCreate = false;
    bool m_failLock = false;
};
