/*
 * Runs the sound system against the DirectSound device and checks volume, progress, buffer
 * duplication, hardware mode and what outlives a device restart. A fixture selects the device and
 * replaces the system clock before initialization, then undoes both after shutdown. Some tests go
 * through the handle API, from SndPlay to the state seen through the handle, while others create,
 * lock and release device buffers directly. Sound-system time moves only when a test runs a frame,
 * but DirectSound plays in real time, so tests that wait combine short real sleeps with frames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "base/rtl/exe/filemgr.h"
#include "base/rtl/file.h"
#include "base/rtl/riff.h"
#include "sound/sndcache.h"
#include "sound/snddev.h"
#include "sound/sndint.h"
#include "sound/sndscript.h"
#include "sound/sndsound.h"
#include "sound/sound.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/logcapture.h"
#include "testkit/winui.h"

namespace {

uint32_t s_clock;
uint32_t TestClock() {
    return s_clock;
}

// The sound system on DirectSound 8, as Wine offers it over the ALSA null device.
class DsDeviceTest : public ::testing::Test {
protected:
    // Clock, window and device type are set before SndInitialize, which starts with them in place.
    // The closing assertion stops a test from running against some other device and passing or
    // failing for the wrong reason.
    void SetUp() override {
        s_clock = 5000;
        SndTestSetClock(TestClock);
        SndSetWindow(TestDesktopWindow());
        SndSetDeviceType(SND_DEVICE_DSOUND);
        SndCategorySetProfileLoaded(false);
        SndInitialize(1);
        SndSetMasterVolume(1.0f);
        ASSERT_EQ(SndGetDevice(), SndDevGetDs());
    }
    // Shutdown comes first, while the window and test clock are still installed; only then are
    // they cleared and device selection returned to automatic.
    void TearDown() override {
        SndShutdown();
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndSetWindow(nullptr);
        SndTestSetClock(nullptr);
    }
    // Moves the clock by 16 before SndUpdate, so each update sees new time. Without a call here,
    // waits and fades measured on this clock stand still.
    void Frame() {
        s_clock += 16;
        SndSetListener({0, 0, 0}, {0, 1, 0});
        SndUpdate();
    }
    // Reaches the internal sound behind a handle. The result is not checked for null, so call it
    // only on a handle that is known to be active.
    static CSoundImp* Imp(HSound sound) {
        return static_cast<CSoundHandle*>(HandleGet(sound, SND_HANDLE_KEY))->m_sound;
    }
};

TEST_F(DsDeviceTest, StartsWithoutEax) {
    CSndDevice* device = SndGetDevice();
    EXPECT_EQ(device->GetEaxLevel(), 0u);
    EXPECT_FALSE(SndDeviceHasEax());
    EXPECT_FALSE(device->HasFailed());
    // Without EAX, environments and occlusion are ignored.
    SndEnvironment environment = {};
    device->SetEnvironment(&environment);
}

TEST_F(DsDeviceTest, PlaysASoundByNameAtTheVolumeAsked) {
    const uint32_t bytes = 22050;  // a quarter second of 44.1 kHz 16-bit mono
    std::string pcm(bytes, '\0');
    // Fills 11025 samples with a square wave: 50 samples high, then 50 low, which is 441 Hz at
    // this rate. memcpy stores each 16-bit sample without casting the char buffer.
    for (uint32_t i = 0; i < bytes / 2; ++i) {
        int16_t sample = int16_t((i % 100) < 50 ? 8000 : -8000);
        std::memcpy(&pcm[i * 2], &sample, 2);
    }
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    ASSERT_TRUE(SndCacheTestInsert(L"buzz", 0, format, pcm.data(), bytes));
    // With master and type volume both 1.0, the sound starts at full gain, which DirectSound
    // expresses as 0 hundredths of a decibel.
    SndSetTypeVolume(SND_TYPE_EFFECT, 1.0f);
    HSound sound = SndPlay(L"buzz", SND_TYPE_EFFECT);
    ASSERT_TRUE(SndIsActive(sound));
    SndDeviceSound* buffer = Imp(sound)->GetBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(SndGetDevice()->IsPlaying(buffer));
    EXPECT_EQ(SndDevDsTestGetVolume(buffer), 0);
    SndSetVolume(sound, 0.5f);
    // Half amplitude is 2000 * log10(0.5), about -602.
    EXPECT_EQ(SndDevDsTestGetVolume(buffer), -602);
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.005f);
    // The plain formula for 0.5 * 0.005 would give about -5204; the expected value is
    // DirectSound's minimum, so a gain this small must count as silence.
    EXPECT_EQ(SndDevDsTestGetVolume(buffer), -10000);
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.8f);
    HandleClose(sound);
}

TEST_F(DsDeviceTest, ProgressRisesAsTheBufferPlays) {
    const uint32_t bytes = 88200;  // a second of 44.1 kHz 16-bit mono silence
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    // The temporary string dies once the call is over, so the cache must not depend on this
    // pointer afterwards.
    ASSERT_TRUE(SndCacheTestInsert(L"line", 0, format, std::string(bytes, '\0').data(), bytes));
    HSound sound = SndPlay(L"line", SND_TYPE_DIALOG);
    ASSERT_TRUE(SndIsActive(sound));
    // DirectSound plays in real time: wait for the play cursor to move, not for time.
    float progress = 0;
    for (int i = 0; i < 10000 && SndIsActive(sound) && progress <= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The frame runs before progress is read, so the value reflects the latest update. The
        // loop also ends if the sound stops, or after 10000 tries.
        Frame();
        progress = SndGetProgress(sound);
    }
    EXPECT_GT(progress, 0.0f);
    EXPECT_LE(progress, 1.0f);
    HandleClose(sound);
}

TEST_F(DsDeviceTest, DuplicatesPlayTheSameDataIndependently) {
    CSndDevice* device = SndGetDevice();
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // One second of data with a nonzero byte, so the later read through the copy can tell real
    // content from cleared memory.
    std::string pcm(44100, '\x10');
    SndDeviceSound* master = device->CreateSound(SND_FLAG_LOOPING, &format, 44100, pcm.data());
    ASSERT_TRUE(master);
    SndDeviceSound* copy = device->DuplicateSound(master);
    ASSERT_TRUE(copy);
    SndInfo info;
    info.flags = SND_FLAG_LOOPING;
    info.currentDb = -1000;
    device->Play(&info, &format, copy);
    EXPECT_TRUE(device->IsPlaying(copy));
    EXPECT_FALSE(device->IsPlaying(master));
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t l1 = 0;
    uint32_t l2 = 0;
    // DirectSound hands back two regions because a locked range may wrap around the buffer's end.
    // Sixteen bytes from offset 0 do not wrap, so the first region holds them all.
    ASSERT_TRUE(device->Lock(copy, 0, 16, &p1, &l1, &p2, &l2));
    EXPECT_EQ(static_cast<const uint8_t*>(p1)[0], 0x10);
    device->Unlock(copy, p1, l1, p2, l2);
    device->StopLooping(copy);
    device->ReleaseSound(copy);
    device->ReleaseSound(master);
    EXPECT_EQ(device->HardwareSoundCount(), 0u);
}

TEST_F(DsDeviceTest, ASettingChangeRestartsTheDevice) {
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    std::string pcm(44100, '\0');
    ASSERT_TRUE(SndCacheTestInsert(L"loop", 0, format, pcm.data(), 44100));
    HSound loop = SndPlay(L"loop", SND_TYPE_BACKGROUND | SND_FLAG_LOOPING);
    ASSERT_TRUE(SndIsActive(loop));
    SndSetForceStereo(true);
    // The restart ends the sound but not the caller's ownership of the handle, which is still
    // closed below.
    EXPECT_FALSE(SndIsActive(loop));
    EXPECT_EQ(SndGetDevice(), SndDevGetDs());
    // The cache was flushed with the old device: the data must come again.
    EXPECT_EQ(SndCacheTestEntryCount(), 0u);
    ASSERT_TRUE(SndCacheTestInsert(L"loop", 0, format, pcm.data(), 44100));
    HSound again = SndPlay(L"loop", SND_TYPE_BACKGROUND | SND_FLAG_LOOPING);
    EXPECT_TRUE(SndIsActive(again));
    Frame();
    EXPECT_TRUE(SndIsActive(again));
    HandleClose(again);
    HandleClose(loop);
    // TearDown does not reset this setting, so the test puts it back itself.
    SndSetForceStereo(false);
}

TEST_F(DsDeviceTest, OnlyPositionalSoundsMayGoToHardwareInMode1) {
    // Wine's DirectSound has no hardware voices: hardware sound on gives mode 1.
    SndSetHardwareEnabled(true);
    ASSERT_EQ(SndGetDevice(), SndDevGetDs());
    ASSERT_EQ(SndGetHardwareMode(), SND_HW_MODE_3D);
    // Fetched after the hardware switch, so the pointer is the device now in use.
    CSndDevice* device = SndGetDevice();
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    std::string pcm(4410, '\0');
    const uint32_t FLAGS[] = {0, SND_FLAG_3D};
    for (uint32_t flags : FLAGS) {
        SndDeviceSound* master = device->CreateSound(flags, &format, 4410, pcm.data());
        ASSERT_TRUE(master);
        SndDeviceSound* copy = device->DuplicateSound(master);
        ASSERT_TRUE(copy) << flags;
        // A software duplicate shares its source's memory.
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t l1 = 0;
        uint32_t l2 = 0;
        ASSERT_TRUE(device->Lock(master, 0, 4, &p1, &l1, &p2, &l2));
        // Written through the master and read back through the copy: seeing 0x55 there proves
        // shared memory, not merely equal contents. The first lock is released before the pointers
        // are reused.
        std::memset(p1, 0x55, l1);
        device->Unlock(master, p1, l1, p2, l2);
        ASSERT_TRUE(device->Lock(copy, 0, 4, &p1, &l1, &p2, &l2));
        EXPECT_EQ(static_cast<const uint8_t*>(p1)[0], 0x55) << flags;
        device->Unlock(copy, p1, l1, p2, l2);
        EXPECT_EQ(device->HardwareSoundCount(), 0u);
        device->ReleaseSound(copy);
        device->ReleaseSound(master);
    }
    SndSetHardwareEnabled(false);
    EXPECT_EQ(SndGetHardwareMode(), SND_HW_MODE_SOFTWARE);
}

TEST_F(DsDeviceTest, ScriptCodeStaysCachedAcrossADeviceRestart) {
    // Code that waits 5000 ms, then ends: 2, 0x88, 0x13, 0, 0, 11, 10.
    const uint8_t CODE[] = {2, 0x88, 0x13, 0, 0, 11, 10};
    HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
    TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, SND_SCRIPT_CHUNK_CODE);
    chunk->AddRange(CODE, sizeof(CODE));
    RiffChunkWriteUnlock(riff, SND_SCRIPT_CHUNK_CODE);
    TArray<uint8_t> saved;
    RiffSave(riff, &saved);
    HandleClose(riff);
    std::wstring path = TestScratchFile(L"kv-wait.scr");
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, saved.Ptr(), saved.Count()));
    // Closed before SndPlay, so the background reader opens a completely written file.
    HandleClose(file);

    HSound sound = SndPlay(path.c_str(), SND_TYPE_EFFECT);
    // The file is read in the background: wait for the read, not for time.
    for (int i = 0; i < 5000 && !SndGetStat(2); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }
    // This statistic serves as the loaded signal: it becomes 1 once the script is running and must
    // return to 0 when the handle is closed.
    ASSERT_EQ(SndGetStat(2), 1u);
    EXPECT_TRUE(SndIsActive(sound));
    EXPECT_EQ(SndCacheTestEntryCount(), 1u);
    SndSetForceStereo(true);
    // Sample data is flushed by the same setting change, but the script's entry must remain and
    // its sound keep running.
    EXPECT_EQ(SndCacheTestEntryCount(), 1u);
    EXPECT_TRUE(SndIsActive(sound));
    EXPECT_EQ(SndGetStat(2), 1u);
    SndSetForceStereo(false);
    HandleClose(sound);
    EXPECT_EQ(SndGetStat(2), 0u);
    // Shut down ahead of deleting the file, so the sound system is finished with it. TearDown
    // calls SndShutdown again, so a repeated call has to be accepted.
    SndShutdown();
    EXPECT_TRUE(TestDeleteFile(path));
}

}  // namespace
