// The Aud output device of snddev.h: every device sound is an Aud sound made from PCM in memory,
// played on a free Aud channel. The decode thread calls the device too, so every Aud call is
// made under one critical section.
#include <atomic>
#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud.h"
#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "sound/snddev.h"
#include "sound/sndint.h"

namespace {

// The Aud sound that the duplicates of one device sound share.
struct AudShared {
    // Starts at 1 for the sound that CreateSound makes; DuplicateSound adds one for each further
    // device sound. The Aud sound is released when the last of them goes.
    std::atomic<int32_t> m_refs{1};
    AudSound* m_sound = nullptr;
};

// A device sound: its own channel over a shared Aud sound.
struct AudDevSound {
    // Counts the holders of this device sound, apart from the count in m_shared. However many
    // holders there are, they take up one reference of the shared sound together.
    std::atomic<int32_t> m_refs{1};
    AudShared* m_shared = nullptr;
    // 0 until Play gets a channel. Most calls that act on a playing sound assert that it is set,
    // so they may come only after a successful Play.
    AudChannelHandle m_channel = 0;

    AudSound* GetSound() const { return m_shared ? m_shared->m_sound : nullptr; }
    AudChannelHandle GetChannel() const { return m_channel; }
};

// SndDeviceSound is the opaque type of the interface. The objects behind it are made here as
// AudDevSound, so the cast just undoes the one in CreateSound and DuplicateSound.
AudDevSound* Dev(SndDeviceSound* sound) {
    return reinterpret_cast<AudDevSound*>(sound);
}

// Indexed by s_eaxReported, so the position in the list is the level.
const char* const EAX_NAMES[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};
const uint32_t SILENT_BYTES = 1411200;  // 8 seconds of 44.1 kHz 16-bit stereo
// Any one of these flags makes CreateSound choose the looping mode.
const uint32_t DEVICE_LOOP_FLAGS = SND_FLAG_LOOPING | SND_FLAG_TIMED | SND_FLAG_STREAMING;

// The constructor sets up the section during static initialisation, before start-up code can call
// the device.
struct Lock {
    OsCritSect section;
    Lock() { OsCritSectInit(&section); }
} s_lock;

// Null before Initialize, after Close and after a failed start. Code that may run at such a time
// tests it under the lock, since Close clears it there.
AudSystem* s_system;
char s_name[48] = "Unknown Device";
// The level the card offers, used for the device report. s_eax is the same level capped by
// s_eaxMax, and is what callers get: a card with level 4 and the default cap of 3 gives 3.
uint32_t s_eaxReported;
uint32_t s_eaxMax = 3;
uint32_t s_eax;
int s_deviceForceStereo;
uint32_t s_speakerMode;
uint32_t s_voices2d;
uint32_t s_voices3d;
int32_t s_drivers;
float s_rolloff = 1.0f;
// The factors turn one distance into a range: at the default of 600 the minimum is 600 * 0.15 = 90
// and the maximum 600 * 15 = 9000.
float s_minFactor = 0.15f;
float s_maxFactor = 15.0f;
float s_defaultDistance = 600.0f;
bool s_logged;
// Static because 1.4 MB would not fit on a usual thread stack. It is shared by all callers, so it
// is used under the lock.
uint8_t s_silent[SILENT_BYTES];
int s_failed;
uint32_t s_testOutput;
char s_testFile[260];

struct DriverCaps {
    uint32_t caps;
    int32_t minFrequency;
    int32_t maxFrequency;
    uint32_t speakerMode;
    bool operator==(const DriverCaps& o) const {
        return caps == o.caps && minFrequency == o.minFrequency && maxFrequency == o.maxFrequency &&
               speakerMode == o.speakerMode;
    }
};

bool GetCaps(int32_t index, DriverCaps* caps) {
    return AudSystemGetDriverCaps(s_system, index, &caps->caps, &caps->minFrequency, &caps->maxFrequency,
                                  &caps->speakerMode) == AudResOk;
}

// "Primary Sound Driver" stands for the real card: the card with the same capabilities names the
// device and tells its EAX level.
void FindPrimaryDriver() {
    // Stands in for the primary entry until the loop meets it. The match therefore depends on the
    // order of the list: a card is compared with what has been read so far.
    DriverCaps reference = {0, 0, 0, 2};
    for (int32_t i = 0; i < s_drivers; ++i) {
        char name[128] = {};
        if (AudSystemGetDriverInfo(s_system, i, name, sizeof(name), nullptr) != AudResOk)
            continue;
        if (!std::strcmp(name, "Primary Sound Driver")) {
            GetCaps(i, &reference);
            continue;
        }
        DriverCaps caps = {};
        if (!GetCaps(i, &caps) || !(caps == reference))
            continue;
        StrCopyA(s_name, name, sizeof(s_name));
        // The highest bit set decides, so 0x300 gives 3 and not 2. Without any of the three bits
        // the level is 0.
        s_eaxReported = (caps.caps & 0x400) ? 4 : (caps.caps & 0x200) ? 3 : (caps.caps & 0x100) ? 2 : 0;
        s_eax = s_eaxReported < s_eaxMax ? s_eaxReported : s_eaxMax;
        return;
    }
}

// The usual path is Initialize, CreateSound, Play, the setters, then ReleaseSound. Its state lies
// in the variables above, not in members, so it describes one device for the whole program.
class CSndDevAud : public CSndDevice {
public:
    void AddRef(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "audsound");
        Dev(sound)->m_refs.fetch_add(1);
    }

    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes,
                                const void* data) override {
        AudCreateSoundInfo info = {};
        info.size = AUD_CREATESOUNDINFO_SIZE;
        info.length = bytes;
        info.channels = format->channels;
        info.defaultFrequency = int32_t(format->samplesPerSec);
        // Fixed at 16 bits whatever the format's own sample size says, so the caller has to hand
        // over 16-bit PCM.
        info.format = AUD_FORMAT_PCM16;
        // The looping variant. Subtracting 1 gives 0x1849, which clears bit 1 and sets bit 0 in
        // one step.
        uint32_t mode = 0x184A;
        if (!(flags & DEVICE_LOOP_FLAGS))
            mode -= 1;
        // This has to be an addition: bit 3 is already set, so adding 8 clears it and carries into
        // bit 4, turning 0x184A into 0x81852. An OR would leave bit 3 set.
        if (flags & SND_FLAG_3D)
            mode += 0x80008;
        AudSound* sound = nullptr;
        {
            CScopedLock lock(&s_lock.section);
            // No data asks for a silent sound of the given size, which can be filled later through
            // Lock and Unlock. Its size is limited to that of the silent buffer.
            if (!data) {
                ASSERT_MSG(SILENT_BYTES >= bytes, "arrsize(buffer) >= bytes");
                std::memset(s_silent, 0, bytes);
                data = s_silent;
            }
            if (!s_system || AudSystemCreateSound(s_system, static_cast<const char*>(data), mode, &info, &sound) !=
                                 AudResOk)
                return nullptr;
        }
        // Allocated after Aud has accepted the sound, so a failure above leaves nothing to free.
        AudShared* shared = MemNewObject<AudShared>(__FILE__, __LINE__);
        shared->m_sound = sound;
        AudDevSound* result = MemNewObject<AudDevSound>(__FILE__, __LINE__);
        result->m_shared = shared;
        return reinterpret_cast<SndDeviceSound*>(result);
    }

    void Close() override {
        CScopedLock lock(&s_lock.section);
        if (s_system)
            AudSystemRelease(s_system);
        s_system = nullptr;
    }

    // The copy starts with one reference and no channel of its own, even when the original is
    // playing. The PCM is shared, so writing through Lock changes what both of them play.
    SndDeviceSound* DuplicateSound(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "audsound");
        AudDevSound* result = MemNewObject<AudDevSound>(__FILE__, __LINE__);
        result->m_shared = Dev(sound)->m_shared;
        result->m_shared->m_refs.fetch_add(1);
        return reinterpret_cast<SndDeviceSound*>(result);
    }

    int HasFailed() override { return s_failed; }
    uint32_t HardwareSoundCount() override { return 0; }
    const char* GetName() override { return s_name; }
    uint32_t GetEaxLevel() override { return s_eax; }
    uint32_t GetHardware2dVoices() override { return s_voices2d; }
    uint32_t GetHardware3dVoices() override { return s_voices3d; }

    int GetPosition(SndDeviceSound* sound, uint32_t* position) override {
        ASSERT_MSG(sound, "audsound");
        *position = 0;
        // A sound that was never played answers 0 with the position at 0; this is no assertion,
        // unlike in the setters.
        AudChannelHandle channel = Dev(sound)->GetChannel();
        if (!channel)
            return 0;
        CScopedLock lock(&s_lock.section);
        // The interface speaks bytes; the engine's unit 2 counts samples.
        return AudChannelGetPosition(channel, position, AUD_TIME_PCM_BYTES) == AudResOk;
    }

    uint32_t GetSpeakerMode() override { return s_speakerMode; }
    const char* GetVendor() override { return "Unknown Vendor"; }

    int Initialize() override {
        CScopedLock lock(&s_lock.section);
        if (!Start()) {
            LogMsg(2, "Unable to initialize Aud.");
            // Start can fail after it has created the system and does not clean up itself, so the
            // half-built system is released here.
            if (s_system)
                AudSystemRelease(s_system);
            s_system = nullptr;
            return 0;
        }
        return 1;
    }

    // On success the pointers have to be given back through Unlock. Aud takes both pointers first
    // and then both lengths, unlike this interface, so the arguments change places.
    int Lock(SndDeviceSound* sound, uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
             uint32_t* len2) override {
        ASSERT_MSG(sound && Dev(sound)->GetSound(), "audsound && audsound->GetSound()");
        CScopedLock lock(&s_lock.section);
        return AudSoundLock(Dev(sound)->GetSound(), offset, bytes, ptr1, ptr2, len1, len2) == AudResOk;
    }

    void Play(const SndInfo* info, const SndWaveFormat* format, SndDeviceSound* deviceSound) override {
        AudDevSound* sound = Dev(deviceSound);
        ASSERT_MSG(sound && sound->GetSound(), "audsound && audsound->GetSound()");
        AudChannelHandle channel = 0;
        {
            CScopedLock lock(&s_lock.section);
            // The sound starts paused, so that volume, pan, pitch and position are in place before
            // the first sample is heard. On failure the channel field keeps its old value and the
            // caller is not told.
            if (AudSystemPlaySound(s_system, -1, sound->GetSound(), true, &channel) != AudResOk)
                return;
        }
        // Stored before SetVolume, which reads the channel from the sound. SetVolume takes the
        // lock itself, which is why the locked stretch is split around it.
        sound->m_channel = channel;
        SetVolume(deviceSound, info->currentDb);
        CScopedLock lock(&s_lock.section);
        // A streaming sound is a ring that is refilled while it plays, so it has to go round
        // without end just like a looping one.
        if (info->flags & (SND_FLAG_LOOPING | SND_FLAG_STREAMING))
            AudChannelSetLoopCount(channel, -1);
        if (info->flags & SND_FLAG_PAN)
            AudChannelSetPan(channel, info->pan);
        // Pitch is a factor on the recorded rate: 22050 Hz at a pitch of 1.5 plays at 33075 Hz.
        if (info->flags & SND_FLAG_PITCH)
            AudChannelSetFrequency(channel, float(format->samplesPerSec) * info->pitch);
        if (info->flags & SND_FLAG_3D) {
            float d = (info->flags & SND_FLAG_DISTANCE) ? info->distance : s_defaultDistance;
            AudChannelSet3DMinMaxDistance(channel, d * s_minFactor, d * s_maxFactor);
            AudVector position = {info->position.x, info->position.y, info->position.z};
            // Velocity stays zero here, in SetPosition and for the listener, so movement causes no
            // Doppler shift.
            AudVector velocity = {0, 0, 0};
            AudChannelSet3DAttributes(channel, &position, &velocity);
        }
        AudChannelSetPaused(channel, false);
    }

    int IsPlaying(SndDeviceSound* sound) override {
        ASSERT_MSG(sound && Dev(sound)->GetChannel(), "audsound && audsound->GetChannel()");
        // Stays false when Aud rejects the channel, so a failed query reads as not playing.
        bool playing = false;
        CScopedLock lock(&s_lock.section);
        AudChannelIsPlaying(Dev(sound)->GetChannel(), &playing);
        return playing;
    }

    void ReleaseSound(SndDeviceSound* deviceSound) override {
        AudDevSound* sound = Dev(deviceSound);
        ASSERT_MSG(sound, "audsound");
        AudShared* shared = sound->m_shared;
        int32_t prevCount = sound->m_refs.fetch_sub(1);
        ASSERT_MSG(prevCount, "prevCount");
        // fetch_sub answers the count before the subtraction, so 1 means that this was the last
        // holder.
        if (prevCount != 1)
            return;
        CScopedLock lock(&s_lock.section);
        // Only this sound's own channel stops; duplicates on other channels play on.
        if (sound->m_channel)
            AudChannelStop(sound->m_channel);
        int32_t sharedCount = shared->m_refs.fetch_sub(1);
        ASSERT_MSG(sharedCount, "prevCount");
        // With an original and one duplicate the count is 2: the first to go sees 2 and leaves the
        // Aud sound alone, the second sees 1 and releases it. Once the system is closed, only the
        // wrapper is freed.
        if (sharedCount == 1) {
            if (s_system)
                AudSoundRelease(shared->m_sound);
            MemDeleteObject(shared);
        }
        MemDeleteObject(sound);
    }

    // Takes effect at the next Initialize, when the driver search applies the cap.
    void SetMaxEaxLevel(uint32_t level) override { s_eaxMax = level; }
    void SetMaxHardwareSounds(uint32_t) override {}
    void SetForceStereo(int enabled) override { s_deviceForceStereo = enabled; }

    // Needs an initialised system. The rolloff goes to Aud at once, while the factors and the
    // default distance are read by Play, so sounds already playing keep their range.
    void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) override {
        ASSERT_MSG(s_system, "s_system");
        s_rolloff = rolloff;
        s_minFactor = minFactor;
        s_maxFactor = maxFactor;
        s_defaultDistance = defaultDistance;
        CScopedLock lock(&s_lock.section);
        AudSystemSet3DSettings(s_system, 1.0f, 0.0254f, rolloff);
    }

    void ClearFailure() override { s_failed = 0; }

    void StopLooping(SndDeviceSound* sound) override {
        ASSERT_MSG(sound && Dev(sound)->GetChannel(), "audsound && audsound->GetChannel()");
        CScopedLock lock(&s_lock.section);
        // The channel is not stopped; it just gets no further repeats.
        AudChannelSetLoopCount(Dev(sound)->GetChannel(), 0);
    }

    void Update() override {
        ASSERT_MSG(s_system, "s_system");
        CScopedLock lock(&s_lock.section);
        AudSystemUpdate(s_system);
    }

    void SetFrequency(SndDeviceSound* sound, int64_t samplesPerSec) override {
        ASSERT_MSG(sound && Dev(sound)->GetChannel(), "audsound && audsound->GetChannel()");
        CScopedLock lock(&s_lock.section);
        AudChannelSetFrequency(Dev(sound)->GetChannel(), float(samplesPerSec));
    }

    void UpdateListener(const SndVector& position, const SndVector& facing) override {
        ASSERT_MSG(s_system, "s_system");
        AudVector p = {position.x, position.y, position.z};
        AudVector v = {0, 0, 0};
        AudVector f = {facing.x, facing.y, facing.z};
        // The up direction is fixed, so the facing alone turns the listener.
        AudVector up = {0, 0, -1};
        CScopedLock lock(&s_lock.section);
        AudSystemSet3DListener(s_system, 0, &p, &v, &f, &up);
    }

    void SetEnvironment(const SndEnvironment*) override {}

    void SetPan(SndDeviceSound* sound, float pan) override {
        ASSERT_MSG(sound && Dev(sound)->GetChannel(), "audsound && audsound->GetChannel()");
        CScopedLock lock(&s_lock.section);
        AudChannelSetPan(Dev(sound)->GetChannel(), pan);
    }

    void SetPosition(SndDeviceSound* sound, const SndVector& position) override {
        ASSERT_MSG(s_system, "s_system");
        ASSERT_MSG(sound && Dev(sound)->GetChannel(), "audsound && audsound->GetChannel()");
        AudVector p = {position.x, position.y, position.z};
        AudVector v = {0, 0, 0};
        CScopedLock lock(&s_lock.section);
        AudChannelSet3DAttributes(Dev(sound)->GetChannel(), &p, &v);
    }

    void SetOcclusion(SndDeviceSound*, const SndOcclusion*) override {}

    void SetVolume(SndDeviceSound* sound, int32_t db) override {
        ASSERT_MSG(sound && Dev(sound)->GetChannel(), "audsound && audsound->GetChannel()");
        // The range is -10000 to 0 millibels, so a sound can be made quieter but not louder than
        // recorded.
        if (db > 0)
            db = 0;
        else if (db < -10000)
            db = -10000;
        CScopedLock lock(&s_lock.section);
        // Turns millibels into a linear factor: 0 gives 1.0, -2000 gives 0.1 and -10000 gives
        // 0.00001.
        AudChannelSetVolume(Dev(sound)->GetChannel(), float(std::pow(10.0, double(db) / 2000.0)));
    }

    void Unlock(SndDeviceSound* sound, void* ptr1, uint32_t len1, void* ptr2, uint32_t len2) override {
        ASSERT_MSG(sound && Dev(sound)->GetSound(), "audsound && audsound->GetSound()");
        CScopedLock lock(&s_lock.section);
        AudSoundUnlock(Dev(sound)->GetSound(), ptr1, ptr2, len1, len2);
    }

private:
    // Runs under the lock that Initialize holds. Output, channel count, speaker mode and buffer
    // size are chosen before AudSystemInit, which starts the system with them.
    static bool Start() {
        if (!SndGetWindow() || AudSystemCreate(&s_system) != AudResOk)
            return false;
        if (s_testOutput && AudSystemSetOutput(s_system, s_testOutput) != AudResOk)
            return false;
        // Reset on each start, so the name of an earlier device does not survive when no card
        // matches this time.
        StrCopyA(s_name, "Unknown Device", sizeof(s_name));
        s_drivers = 0;
        AudSystemGetNumDrivers(s_system, &s_drivers);
        FindPrimaryDriver();

        if (AudSystemSetChannelCount(s_system, 128) != AudResOk)
            return false;
        DriverCaps caps = {};
        // Driver 0 decides the speaker mode and the buffers, whichever card gave the device its
        // name.
        if (!GetCaps(0, &caps))
            return false;
        // Translates Aud's speaker mode into the number this interface reports: 4 becomes 2, 5
        // becomes 3 and 6 becomes 4. Values past the table report 0.
        const uint32_t SPEAKER_MODES[] = {0, 0, 0, 0, 2, 3, 4};
        s_speakerMode = caps.speakerMode < 7 ? SPEAKER_MODES[caps.speakerMode] : 0;
        // Forcing stereo changes what Aud mixes, not what GetSpeakerMode answers.
        AudSystemSetSpeakerMode(s_system, s_deviceForceStereo ? AUD_SPEAKERMODE_STEREO : caps.speakerMode);

        int32_t buffers;
        int32_t quality = SndGetQuality();
        // The capability bit outranks the short-buffer parameter, and that outranks the quality.
        // At quality 2 there are 6 buffers of 1024 samples, 6144 in all; more buffers mean more
        // delay but fewer gaps.
        if (caps.caps & 0x2)
            buffers = 10;
        else if (SndGetParam(SND_PARAM_AUD_SHORT_BUFFERS))
            buffers = 4;
        else
            buffers = quality <= 1 ? 8 : quality == 2 ? 6 : 4;
        if (SndGetParam(SND_PARAM_AUD_WINMM)) {
            AudSystemSetOutput(s_system, AUD_OUTPUT_WINMM);
            // Replaces whatever count was chosen above, short buffers included; the ASIO branch
            // keeps it.
            buffers = 10;
        } else if (SndGetParam(SND_PARAM_AUD_ASIO)) {
            AudSystemSetOutput(s_system, AUD_OUTPUT_ASIO);
        }
        AudSystemSetDspBufferSize(s_system, 1024, buffers);

        if (AudSystemInit(s_system, 128, 0, s_testOutput ? s_testFile : nullptr) != AudResOk)
            return false;
        int32_t voices2d = 0;
        int32_t voices3d = 0;
        int32_t total = 0;
        if (AudSystemGetHardwareChannels(s_system, &voices2d, &voices3d, &total) != AudResOk)
            return false;
        s_voices2d = uint32_t(voices2d);
        s_voices3d = uint32_t(voices3d);
        // The device section is added once per run, however often the device is initialised again.
        if (!s_logged) {
            s_logged = true;
            char text[256];
            StrPrintfA(text, sizeof(text),
                       "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
                       voices3d, voices2d, EAX_NAMES[s_eaxReported], s_drivers);
            ErrDumpAddSection("DirectSound Device Info", text);
        }
        return true;
    }
};

CSndDevAud s_aud;

}  // namespace

CSndDevice* SndDevGetAud() {
    return &s_aud;
}

// Read by the next Initialize, so it has to be called before that; a type of 0 returns to the
// normal output. The file name is copied, so the caller's string need not outlive the call.
void SndDevAudTestSetOutput(uint32_t outputType, const char* fileName) {
    s_testOutput = outputType;
    StrCopyA(s_testFile, fileName ? fileName : "", sizeof(s_testFile));
}
