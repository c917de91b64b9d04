// The null and mute devices of snddev.h: the two devices that make no sound. The mute device
// keeps a play clock per sound, so game logic that waits for sounds to end behaves as with a
// real device.
#include <atomic>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "sound/snddev.h"
#include "sound/sndint.h"

namespace {

// Implements every slot as doing nothing.
class CSndDevNothing : public CSndDevice {
public:
    void AddRef(SndDeviceSound*) override {}
    SndDeviceSound* CreateSound(uint32_t, const SndWaveFormat*, uint32_t, const void*) override { return nullptr; }
    void Close() override {}
    SndDeviceSound* DuplicateSound(SndDeviceSound*) override { return nullptr; }
    int HasFailed() override { return 0; }
    uint32_t HardwareSoundCount() override { return 0; }
    const char* GetName() override { return "Unknown Device"; }
    uint32_t GetEaxLevel() override { return 0; }
    uint32_t GetHardware2dVoices() override { return 0; }
    uint32_t GetHardware3dVoices() override { return 0; }
    int GetPosition(SndDeviceSound*, uint32_t* position) override {
        *position = 0;
        return 0;
    }
    uint32_t GetSpeakerMode() override { return 0; }
    const char* GetVendor() override { return "Unknown Vendor"; }
    int Initialize() override { return 0; }
    int Lock(SndDeviceSound*, uint32_t, uint32_t, void** ptr1, uint32_t* len1, void** ptr2, uint32_t* len2) override {
        *ptr1 = nullptr;
        *len1 = 0;
        *ptr2 = nullptr;
        *len2 = 0;
        return 0;
    }
    void Play(const SndInfo*, const SndWaveFormat*, SndDeviceSound*) override {}
    int IsPlaying(SndDeviceSound*) override { return 0; }
    void ReleaseSound(SndDeviceSound*) override {}
    void SetMaxEaxLevel(uint32_t) override {}
    void SetMaxHardwareSounds(uint32_t) override {}
    void SetForceStereo(int) override {}
    void Set3dSettings(float, float, float, float) override {}
    void ClearFailure() override {}
    void StopLooping(SndDeviceSound*) override {}
    void Update() override {}
    void SetFrequency(SndDeviceSound*, int64_t) override {}
    void UpdateListener(const SndVector&, const SndVector&) override {}
    void SetEnvironment(const SndEnvironment*) override {}
    void SetPan(SndDeviceSound*, float) override {}
    void SetPosition(SndDeviceSound*, const SndVector&) override {}
    void SetOcclusion(SndDeviceSound*, const SndOcclusion*) override {}
    void SetVolume(SndDeviceSound*, int32_t) override {}
    void Unlock(SndDeviceSound*, void*, uint32_t, void*, uint32_t) override {}
};

CSndDevNothing s_null;

}  // namespace

namespace {

// A sound of the mute device: no data, only its clock.
struct MuteSound {
    std::atomic<int32_t> m_refs{1};
    TLink<MuteSound> m_link;
    SndWaveFormat m_format = {};
    uint32_t m_flags = 0;
    bool m_playing = false;
    bool m_looping = false;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
};

MuteSound* Mute(SndDeviceSound* sound) {
    return reinterpret_cast<MuteSound*>(sound);
}

const uint32_t MUTE_SCRATCH_BYTES = 4410000;
const uint32_t MUTE_LOOP_FLAGS = SND_FLAG_LOOPING | SND_FLAG_TIMED | SND_FLAG_STREAMING;

TList<MuteSound> s_muteSounds(PriqLinkOffset(&MuteSound::m_link));
uint8_t* s_buffer;
uint32_t s_bufferBytes;
bool s_bufferLocked;

class CSndDevMute : public CSndDevNothing {
public:
    void AddRef(SndDeviceSound* sound) override { Mute(sound)->m_refs.fetch_add(1); }

    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes, const void*) override {
        MuteSound* sound = MemNewObject<MuteSound>(__FILE__, __LINE__);
        sound->m_format = *format;
        sound->m_flags = flags;
        sound->m_looping = (flags & MUTE_LOOP_FLAGS) != 0;
        sound->m_length = bytes;
        s_muteSounds.Link(sound);
        return reinterpret_cast<SndDeviceSound*>(sound);
    }

    void Close() override {
        MemFree(s_buffer);
        s_buffer = nullptr;
        s_bufferBytes = 0;
    }

    SndDeviceSound* DuplicateSound(SndDeviceSound* sound) override {
        AddRef(sound);
        return sound;
    }

    int GetPosition(SndDeviceSound* sound, uint32_t* position) override {
        *position = Mute(sound)->m_position;
        return 1;
    }

    int Initialize() override {
        Reserve(MUTE_SCRATCH_BYTES);
        return 1;
    }

    int Lock(SndDeviceSound*, uint32_t, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
             uint32_t* len2) override {
        // One scratch buffer serves every lock: the decode thread and the game thread take turns.
        ASSERT(!s_bufferLocked);
        s_bufferLocked = true;
        if (bytes >= s_bufferBytes)
            Reserve(uint64_t(bytes) + 4096);
        *ptr1 = s_buffer;
        *len1 = bytes;
        *ptr2 = nullptr;
        *len2 = 0;
        return 1;
    }

    void Play(const SndInfo*, const SndWaveFormat*, SndDeviceSound* sound) override {
        Mute(sound)->m_position = 0;
        Mute(sound)->m_playing = true;
    }

    int IsPlaying(SndDeviceSound* sound) override { return Mute(sound)->m_playing; }

    void ReleaseSound(SndDeviceSound* deviceSound) override {
        MuteSound* sound = Mute(deviceSound);
        int32_t prevCount = sound->m_refs.fetch_sub(1);
        ASSERT(prevCount);
        if (prevCount != 1)
            return;
        s_muteSounds.Unlink(sound);
        MemDeleteObject(sound);
    }

    void StopLooping(SndDeviceSound* sound) override { Mute(sound)->m_looping = false; }

    void UpdateListener(const SndVector&, const SndVector&) override {
        uint64_t elapsed = SndGetFrameTime();
        for (MuteSound* sound = s_muteSounds.Head(); sound; sound = s_muteSounds.Next(sound)) {
            if (!sound->m_playing)
                continue;
            uint64_t position = sound->m_position + elapsed * sound->m_format.avgBytesPerSec / 1000;
            if (position < sound->m_length) {
                sound->m_position = uint32_t(position);
            } else if (sound->m_looping && sound->m_length) {
                sound->m_position = uint32_t(position % sound->m_length);
            } else {
                sound->m_playing = false;
                sound->m_position = sound->m_length ? sound->m_length - 1 : 0;
            }
        }
    }

    void Unlock(SndDeviceSound*, void*, uint32_t, void*, uint32_t) override {
        ASSERT(s_bufferLocked);
        s_bufferLocked = false;
    }

private:
    static void Reserve(uint64_t bytes) {
        ASSERT(bytes <= UINT32_MAX);
        if (bytes <= s_bufferBytes)
            return;
        s_buffer = static_cast<uint8_t*>(MemRealloc(s_buffer, size_t(bytes), 0, __FILE__, __LINE__));
        s_bufferBytes = uint32_t(bytes);
    }
};

CSndDevMute s_mute;

}  // namespace

CSndDevice* SndDevGetNull() {
    return &s_null;
}

CSndDevice* SndDevGetMute() {
    return &s_mute;
}

uint32_t SndDevMuteTestSoundCount() {
    uint32_t count = 0;
    for (MuteSound* sound = s_muteSounds.Head(); sound; sound = s_muteSounds.Next(sound))
        ++count;
    return count;
}
