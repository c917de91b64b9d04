#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "base/rtl/exe/filemgr.h"
#include "base/rtl/file.h"
#include "sound/sndcache.h"
#include "sound/snddev.h"
#include "sound/sndint.h"
#include "sound/sndsound.h"
#include "sound/sound.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/linux.h"
#include "testkit/winui.h"

namespace {

uint32_t s_devClock;
uint32_t DevClock() {
    return s_devClock;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The sound system on the Aud device, mixing into the engine's wave writer as fast as it is
// updated, so a test hears in the file exactly what was played.
class AudDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestScratchFolder();
        m_wav = m_folder + L"aud-out.wav";
        s_devClock = 5000;
        SndTestSetClock(DevClock);
        int window = 0;
        SndSetWindow(&window);
        SndDevAudTestSetOutput(AUD_OUTPUT_WAVWRITER_NRT, Narrow(m_wav).c_str());
        SndSetDeviceType(SND_DEVICE_AUD);
        SndCategorySetProfileLoaded(false);
        SndInitialize(1);
        SndSetMasterVolume(1.0f);
    }
    void TearDown() override {
        SndShutdown();
        SndDevAudTestSetOutput(0, nullptr);
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndSetWindow(nullptr);
        SndTestSetClock(nullptr);
    }
    // Updates until `sound` ends (at most `maxFrames`), 16 ms a frame; returns the frames run.
    uint32_t PlayOut(HSound sound, uint32_t maxFrames) {
        uint32_t frames = 0;
        while (SndIsActive(sound) && frames < maxFrames) {
            s_devClock += 16;
            SndSetListener({0, 0, 0}, {0, 1, 0});
            SndUpdate();
            ++frames;
        }
        return frames;
    }
    // Raw 16-bit PCM made by sox.
    static std::string SoxPcm(const std::string& effect, uint32_t rate, uint32_t channels) {
        LinuxResult result = LinuxRun({"sox"}, "sox -n -r " + std::to_string(rate) + " -c " +
                                                   std::to_string(channels) + " -b 16 -e signed -t raw - " + effect);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }
    std::wstring m_folder;
    std::wstring m_wav;
};

TEST_F(AudDeviceTest, StartsOnTheEngineAndNamesItsDriver) {
    ASSERT_FALSE(SndIsNullDevice());
    EXPECT_EQ(SndGetDevice(), SndDevGetAud());
    EXPECT_STREQ(SndGetDevice()->GetVendor(), "Unknown Vendor");
    EXPECT_EQ(SndGetDevice()->GetEaxLevel(), 0u);
}

TEST_F(AudDeviceTest, ToneByNameReachesTheWaveFileAtItsFrequencyAndLength) {
    std::string pcm = SoxPcm("synth 1.5 sine 440 vol 0.5", 44100, 1);
    ASSERT_EQ(pcm.size(), 1.5 * 44100 * 2);
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    ASSERT_TRUE(SndCacheTestInsert(L"tone", 0, format, pcm.data(), uint32_t(pcm.size())));
    SndSetTypeVolume(SND_TYPE_EFFECT, 1.0f);
    HSound sound = SndPlay(L"tone", SND_TYPE_EFFECT);
    ASSERT_TRUE(SndIsActive(sound));
    uint32_t frames = PlayOut(sound, 400);
    EXPECT_FALSE(SndIsActive(sound));
    EXPECT_GT(frames, 10u);
    HandleClose(sound);
    SndShutdown();  // closes the wave file

    std::string path = LinuxPathOf(m_wav);
    ASSERT_FALSE(path.empty());
    LinuxResult stat = LinuxRun({"sox"}, "sox " + LinuxQuote(path) + " -n remix 1 stat 2>&1");
    ASSERT_EQ(stat.exitCode, 0) << stat.out;
    size_t at = stat.out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat.out;
    double frequency = std::atof(stat.out.c_str() + at + 18);
    EXPECT_NEAR(frequency, 440.0, 15.0) << stat.out;
    at = stat.out.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::atof(stat.out.c_str() + at + 18), 0.2) << stat.out;
    // The file runs while the engine was updated: the tone's length, and the last mix blocks of
    // the frame that saw it end.
    LinuxResult length = LinuxRun({"sox"}, "soxi -D " + LinuxQuote(path));
    ASSERT_EQ(length.exitCode, 0) << length.err;
    double seconds = std::atof(length.out.c_str());
    EXPECT_GE(seconds, 1.5) << length.out;
    EXPECT_LE(seconds, 1.7) << length.out;
}

TEST_F(AudDeviceTest, SoundsWithoutDataAreSilentAndDuplicatesShareTheirData) {
    CSndDevice* device = SndGetDevice();
    SndWaveFormat format = {SND_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    SndDeviceSound* sound = device->CreateSound(0, &format, 1411200, nullptr);
    ASSERT_TRUE(sound);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t l1 = 0;
    uint32_t l2 = 0;
    ASSERT_TRUE(device->Lock(sound, 0, 1411200, &p1, &l1, &p2, &l2));
    ASSERT_EQ(l1, 1411200u);
    const uint8_t* bytes = static_cast<const uint8_t*>(p1);
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < l1; ++i)
        nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    device->Unlock(sound, p1, l1, p2, l2);
    SndDeviceSound* copy = device->DuplicateSound(sound);
    ASSERT_TRUE(copy);
    SndInfo info;
    info.currentDb = -602;
    device->Play(&info, &format, copy);
    EXPECT_TRUE(device->IsPlaying(copy));
    uint32_t position = 1;
    EXPECT_TRUE(device->GetPosition(copy, &position));
    // The first sound keeps the data when the duplicate goes, and the other way round.
    device->ReleaseSound(copy);
    ASSERT_TRUE(device->Lock(sound, 0, 4, &p1, &l1, &p2, &l2));
    device->Unlock(sound, p1, l1, p2, l2);
    device->ReleaseSound(sound);
}

TEST_F(AudDeviceTest, ProgressRisesWithTheMixUntilTheSoundEnds) {
    std::string pcm = SoxPcm("synth 0.5 sine 440 vol 0.5", 44100, 1);
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    ASSERT_TRUE(SndCacheTestInsert(L"line", 0, format, pcm.data(), uint32_t(pcm.size())));
    HSound sound = SndPlay(L"line", SND_TYPE_DIALOG);
    ASSERT_TRUE(SndIsActive(sound));
    float last = SndGetProgress(sound);
    EXPECT_EQ(last, 0.0f);
    uint32_t rises = 0;
    for (uint32_t frame = 0; frame < 400 && SndIsActive(sound); ++frame) {
        s_devClock += 16;
        SndUpdate();
        float progress = SndGetProgress(sound);
        if (!SndIsActive(sound))
            break;
        EXPECT_GE(progress, last) << frame;
        rises += progress > last;
        last = progress;
    }
    EXPECT_FALSE(SndIsActive(sound));
    EXPECT_GT(rises, 5u);
    EXPECT_GT(last, 0.9f);
    EXPECT_EQ(SndGetProgress(sound), 0.0f);
    HandleClose(sound);
}

// An MP3 tone made by lame, written where the sound system can open it by name.
std::wstring WriteLameTone(const std::wstring& folder, const std::wstring& name, double seconds, int hz) {
    LinuxResult mp3 = LinuxRun({"sox", "lame"}, "sox -n -r 44100 -c 1 -b 16 tone.wav synth " + std::to_string(seconds) +
                                                    " sine " + std::to_string(hz) +
                                                    " vol 0.5 && lame --quiet -b 128 tone.wav tone.mp3 && cat tone.mp3");
    EXPECT_EQ(mp3.exitCode, 0) << mp3.err;
    std::wstring path = folder + name;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    EXPECT_TRUE(file);
    if (!file)
        return path;
    EXPECT_TRUE(FileWrite(file, mp3.out.data(), uint32_t(mp3.out.size())));
    HandleClose(file);
    return path;
}

TEST_F(AudDeviceTest, LameToneByNameComesThroughTheDecodeThread) {
    std::wstring path = WriteLameTone(m_folder, L"kv-lame-tone.mp3", 1.2, 660);
    SndSetTypeVolume(SND_TYPE_EFFECT, 1.0f);
    HSound sound = SndPlay(path.c_str(), SND_TYPE_EFFECT);
    ASSERT_TRUE(SndIsActive(sound));
    // The file is read and decoded on other threads: wait for them, not for time. Each update
    // mixes one block into the file, silent until the sound starts.
    uint32_t frames = 0;
    bool decoded = false;
    while (SndIsActive(sound) && frames < 20000) {
        s_devClock += 16;
        SndUpdate();
        decoded = decoded || SndGetStat(3) > 0;
        ++frames;
        if (!decoded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(decoded);
    EXPECT_FALSE(SndIsActive(sound));
    HandleClose(sound);
    SndShutdown();
    TestDeleteFile(path);

    std::string wav = LinuxQuote(LinuxPathOf(m_wav));
    LinuxResult stat = LinuxRun({"sox"}, "sox " + wav + " -n remix 1 stat 2>&1");
    ASSERT_EQ(stat.exitCode, 0) << stat.out;
    size_t at = stat.out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat.out;
    // The silence before the sound started lowers the rough estimate a little; the tone is there.
    double frequency = std::atof(stat.out.c_str() + at + 18);
    EXPECT_NEAR(frequency, 660.0, 40.0) << stat.out;
    // The tone itself, the silence of the wait cut off both ends.
    LinuxResult length = LinuxRun(
        {"sox"}, "sox " + wav + " trimmed.wav remix 1 silence 1 0.005 2% reverse silence 1 0.005 2% reverse && "
                 "soxi -D trimmed.wav && sox trimmed.wav -n stat 2>&1 | grep 'Rough   frequency'");
    ASSERT_EQ(length.exitCode, 0) << length.err;
    double seconds = std::atof(length.out.c_str());
    EXPECT_NEAR(seconds, 1.2, 0.05) << length.out;
    at = length.out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << length.out;
    EXPECT_NEAR(std::atof(length.out.c_str() + at + 18), 660.0, 10.0) << length.out;
}

TEST_F(AudDeviceTest, QuietOneShotsAreNotDecoded) {
    std::wstring path = WriteLameTone(m_folder, L"kv-quiet-tone.mp3", 0.3, 440);
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.005f);
    HSound sound = SndPlay(path.c_str(), SND_TYPE_EFFECT);
    for (int i = 0; i < 5000 && SndIsActive(sound); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s_devClock += 16;
        SndUpdate();
    }
    EXPECT_FALSE(SndIsActive(sound));
    EXPECT_EQ(SndGetStat(3), 0u);
    EXPECT_EQ(SndGetStat(4), 0u);
    // At a normal volume the next request reads the file again and decodes it.
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.8f);
    HSound again = SndPlay(path.c_str(), SND_TYPE_EFFECT);
    for (int i = 0; i < 5000 && SndGetStat(3) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s_devClock += 16;
        SndUpdate();
    }
    EXPECT_GT(SndGetStat(3), 0u);
    HandleClose(sound);
    HandleClose(again);
    SndShutdown();
    TestDeleteFile(path);
}

TEST(AudDevice, StartsOnTheEnginesDirectSoundOutputWithAWindow) {
    SndDevAudTestSetOutput(AUD_OUTPUT_DSOUND, nullptr);
    SndSetWindow(TestDesktopWindow());
    SndCategorySetProfileLoaded(false);
    SndSetDeviceType(SND_DEVICE_AUD);
    SndInitialize(1);
    EXPECT_EQ(SndGetDevice(), SndDevGetAud());
    SndUpdate();
    SndShutdown();
    // Without a window it does not start, and the null device stays.
    SndSetWindow(nullptr);
    SndInitialize(1);
    EXPECT_TRUE(SndIsNullDevice());
    SndSetDeviceType(SND_DEVICE_AUTO);
    SndDevAudTestSetOutput(0, nullptr);
}

TEST_F(AudDeviceTest, VolumesAreLimitedAndSentAsFactors) {
    std::string pcm = SoxPcm("synth 0.5 sine 1000 vol 0.5", 44100, 1);
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    CSndDevice* device = SndGetDevice();
    // One after another into the same file, each a quarter second apart from the last.
    const int32_t VOLUMES[] = {100, 0, -602, -12000};
    for (int32_t db : VOLUMES) {
        SndDeviceSound* sound = device->CreateSound(0, &format, uint32_t(pcm.size()), pcm.data());
        ASSERT_TRUE(sound);
        SndInfo info;
        info.currentDb = db;
        device->Play(&info, &format, sound);
        for (int frame = 0; frame < 40 && device->IsPlaying(sound); ++frame)
            device->Update();
        EXPECT_FALSE(device->IsPlaying(sound));
        device->ReleaseSound(sound);
        for (int frame = 0; frame < 12; ++frame)
            device->Update();
    }
    SndShutdown();
    // The loudest sample of each half second: +100 is sent as full volume, -602 as half,
    // -12000 as 10^-5 of it (below one step of 16 bits).
    LinuxResult levels = LinuxRun({"sox"}, "for s in 0 0.75 1.5 2.25; do sox " + LinuxQuote(LinuxPathOf(m_wav)) +
                                               " -n remix 1 trim $s 0.5 stat 2>&1 | grep 'Maximum amplitude'; done");
    ASSERT_EQ(levels.exitCode, 0) << levels.err;
    std::vector<double> peak;
    for (size_t at = levels.out.find(':'); at != std::string::npos; at = levels.out.find(':', at + 1))
        peak.push_back(std::atof(levels.out.c_str() + at + 1));
    ASSERT_EQ(peak.size(), 4u) << levels.out;
    EXPECT_NEAR(peak[0], peak[1], 0.01) << levels.out;
    EXPECT_GT(peak[1], 0.3) << levels.out;
    EXPECT_NEAR(peak[2], peak[1] / 2, 0.02) << levels.out;
    EXPECT_LT(peak[3], 0.0001) << levels.out;
}

}  // namespace
