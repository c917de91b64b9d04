/*
 * Exercises the sound system from end to end with the Aud device selected. The fixture installs a
 * hand-driven clock, directs Aud to a temporary wave file and initializes sound; TearDown shuts it
 * down and clears those settings. The tone test takes the full path: sox makes PCM, the cache
 * holds it under a name, PlayOut steps the clock and updates until the sound ends, and sox
 * measures the written file. The last test skips the cache and calls the device's buffer methods
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "engine/sound/sndcache.h"
#include "engine/sound/snddev.h"
#include "engine/sound/sndint.h"
#include "engine/sound/sndsound.h"
#include "engine/sound/sound.h"
#include "testkit/files.h"
#include "testkit/linux.h"

namespace {

// Milliseconds; it moves only when PlayOut steps it, so a run does not depend on real time.
uint32_t s_clock;
uint32_t TestClock() {
    return s_clock;
}

// Cuts each wide character to one char, so it is right only for paths of plain ASCII.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The sound system on the Aud device, mixing into the engine's wave writer as fast as it is
// updated, so a test hears in the file exactly what was played.
class AudDeviceTest : public ::testing::Test {
protected:
    // SndInitialize comes last, so that it starts with the clock, window, wave writer and device
    // type already chosen.
    void SetUp() override {
        m_folder = TestTemporaryFolder();
        m_wav = m_folder + L"\\aud-out.wav";
        s_clock = 5000;
        SndTestSetClock(TestClock);
        int window = 0;
        SndSetWindow(&window);
        SndDevAudTestSetOutput(AUD_OUTPUT_WAVWRITER_NRT, Narrow(m_wav).c_str());
        SndSetDeviceType(SND_DEVICE_AUD);
        SndInitialize(1);
    }
    // The tone test has already shut sound down, so SndShutdown must bear a second call. The
    // settings are cleared only after it.
    void TearDown() override {
        SndShutdown();
        SndDevAudTestSetOutput(0, nullptr);
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndSetWindow(nullptr);
        SndTestSetClock(nullptr);
    }
    // Updates until `sound` ends (at most `maxFrames`), 16 ms a frame; returns the frames run.
    uint32_t PlayOut(HSound sound, uint32_t maxFrames) {
        // The frame limit keeps a sound that never ends from hanging the test: 400 frames are 6.4
        // seconds on the test clock.
        uint32_t frames = 0;
        while (SndIsActive(sound) && frames < maxFrames) {
            s_clock += 16;
            SndSetListener({0, 0, 0}, {0, 1, 0});
            SndUpdate();
            ++frames;
        }
        return frames;
    }
    // Raw 16-bit PCM made by sox.
    static std::string SoxPcm(const std::string& effect, uint32_t rate, uint32_t channels) {
        // `effect` goes into the shell command unquoted, so several sox arguments can be given in
        // one string. A failed run is recorded but does not stop the caller, which should check
        // the size it gets back.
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
    // 1.5 s of 44100 mono samples at 2 bytes each is 132300 bytes; a short or failed sox run stops
    // the test here.
    ASSERT_EQ(pcm.size(), 1.5 * 44100 * 2);
    SndWaveFormat format = {SND_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    ASSERT_TRUE(SndCacheTestInsert(L"tone", 0, format, pcm.data(), uint32_t(pcm.size())));
    SndSetTypeVolume(SND_TYPE_EFFECT, 1.0f);
    HSound sound = SndPlay(L"tone", SND_TYPE_EFFECT);
    ASSERT_TRUE(SndIsActive(sound));
    uint32_t frames = PlayOut(sound, 400);
    EXPECT_FALSE(SndIsActive(sound));
    // A sound that was dropped at once would also be inactive by now; the frame count shows that
    // it really ran.
    EXPECT_GT(frames, 10u);
    HandleClose(sound);
    SndShutdown();  // closes the wave file

    std::string path = LinuxPathOf(m_wav);
    ASSERT_FALSE(path.empty());
    // The stat effect reports on the error stream, hence the redirection into `out`.
    LinuxResult stat = LinuxRun({"sox"}, "sox " + LinuxQuote(path) + " -n remix 1 stat 2>&1");
    ASSERT_EQ(stat.exitCode, 0) << stat.out;
    size_t at = stat.out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat.out;
    // Both labels searched for are 18 characters long, so the number starts after that offset;
    // atof skips the blanks before it.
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
    // 1411200 bytes are 8 seconds at 176400 bytes a second. No data is passed, so the content
    // comes from the device alone.
    SndDeviceSound* sound = device->CreateSound(0, &format, 1411200, nullptr);
    ASSERT_TRUE(sound);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t l1 = 0;
    uint32_t l2 = 0;
    // Lock can return a range in two pieces; starting at offset 0, the whole buffer has to fit in
    // the first.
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
    // Only the success of the call is checked, not the position it gives.
    uint32_t position = 1;
    EXPECT_TRUE(device->GetPosition(copy, &position));
    // The first sound keeps the data when the duplicate goes, and the other way round.
    device->ReleaseSound(copy);
    ASSERT_TRUE(device->Lock(sound, 0, 4, &p1, &l1, &p2, &l2));
    device->Unlock(sound, p1, l1, p2, l2);
    device->ReleaseSound(sound);
}

}  // namespace
