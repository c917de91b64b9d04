#include "sound/sndmusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/mem.h"
#include "sound/mp3/mp3.h"
#include "sound/snddecode.h"
#include "sound/sndfakedev_test.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

uint32_t s_musicNow = 5000;
uint32_t MusicClock() {
    return s_musicNow;
}

// A one-second tone made by lame, written to the scratch folder as `name`.
std::wstring ToneFile(const std::wstring& name, int seconds = 1) {
    static std::string tones[10];
    std::string& mp3 = tones[seconds];
    if (mp3.empty()) {
        LinuxResult result = LinuxRun({"sox", "lame"}, "sox -n -r 22050 -c 1 -b 16 -t wav - synth " +
                                                           std::to_string(seconds) +
                                                           " sine 330 | lame -t --quiet -m m -b 32 - -");
        EXPECT_EQ(0, result.exitCode) << result.err;
        mp3 = result.out;
    }
    std::wstring path = TestScratchFile(name);
    EXPECT_TRUE(TestWriteFile(path, mp3));
    return path;
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Music files are read by the file manager, whose reads complete on the executive's workers.
        static bool s_executive = (ExeInitialize(), true);
        (void)s_executive;
        Mp3Startup();
        SndDecodeTestSetDevice(&m_device);
        SndDecodeTestSetClock(MusicClock);
        SndMusicTestSetClock(MusicClock);
        SndDecodeTestSetRunning(true);
    }
    void TearDown() override {
        SndMusicDestroyAll();
        SndDecodeShutdown();
        SndDecodeTestSetDevice(nullptr);
        SndDecodeTestSetClock(nullptr);
        SndMusicTestSetClock(nullptr);
    }
    // A wait on the file's read, which completes on the executive's worker however long a loaded
    // machine keeps that thread waiting; bounded so a track that never gets there fails the test.
    static constexpr int WAIT_FRAMES = 3000;
    // Frames of 10 ms: music, the decode thread's service and the sweep.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // The file's read completes on another thread: give it the processor.
            ExeSleep(1);
            SndMusicUpdate();
            SndDecodeTestService();
            s_musicNow += 10;
            SndDecodeUpdate();
        }
    }
    // Runs until `music` plays; its device sound.
    FakeSound* RunUntilPlaying(HMusic music) {
        for (int i = 0; i < WAIT_FRAMES && SndMusicTestGetState(music) != 2; ++i)
            Run(1);
        EXPECT_EQ(2, SndMusicTestGetState(music));
        return m_device.m_played.empty() ? nullptr : m_device.m_played.back();
    }
    // Runs while `music` is active.
    void RunWhileActive(HMusic music) {
        for (int i = 0; i < WAIT_FRAMES && SndMusicIsActive(music); ++i)
            Run(1);
    }
    HMusic Create(const std::wstring& path, uint32_t flags = 3) {
        SndInfo info;
        info.flags = flags;
        return SndMusicCreate(path.c_str(), info);
    }

    CFakeDevice m_device;
};

// The millibels a fade reaches at `fraction` of its time, from `base`.
int32_t FadeAt(float fraction, int32_t base) {
    float remaining = 1.0f - fraction;
    return base + int32_t(2000.0f * log10f(remaining));
}

}  // namespace

TEST_F(MusicTest, FadeAllFadesAtMostThreeAndAHalfSeconds) {
    struct Case {
        uint32_t asked;
        uint32_t fade;
    } cases[] = {{10000, 3500}, {3500, 3500}, {1200, 1200}};
    for (const Case& c : cases) {
        HMusic music = Create(ToneFile(L"fade.mp3"));
        FakeSound* sound = RunUntilPlaying(music);
        ASSERT_NE(nullptr, sound);
        size_t before = sound->volumes.size();
        int32_t base = sound->volumes.back();
        SndMusicFadeAll(c.asked);
        uint32_t start = s_musicNow;
        SndDecodeTestService();
        s_musicNow = start + c.fade / 2;
        SndDecodeTestService();
        ASSERT_GE(sound->volumes.size(), before + 2);
        EXPECT_EQ(base, sound->volumes[before]) << c.asked;
        EXPECT_EQ(FadeAt(0.5f, base), sound->volumes.back()) << c.asked;
        s_musicNow = start + c.fade;
        SndDecodeTestService();
        EXPECT_EQ(-10000, sound->volumes.back()) << c.asked;
        // The fade task ended at its time, not before.
        s_musicNow = start + c.fade - 1;
        Run(30);
        EXPECT_EQ(0u, SndMusicTestCount());
        EXPECT_FALSE(SndMusicIsActive(music));
        HandleClose(music);
    }
}

TEST_F(MusicTest, NoFadeStopsAtOnce) {
    HMusic music = Create(ToneFile(L"nofade.mp3"));
    FakeSound* sound = RunUntilPlaying(music);
    ASSERT_NE(nullptr, sound);
    SndMusicFadeAll(0);
    EXPECT_EQ(-10000, sound->volumes.back());
    EXPECT_EQ(0u, SndDecodeTestActiveCount() > 1 ? 1u : 0u);
    Run(30);
    EXPECT_EQ(0u, SndMusicTestCount());
    HandleClose(music);
}

TEST_F(MusicTest, TheNewestRequestFollowsThePlayingTrack) {
    HMusic a = Create(ToneFile(L"a.mp3"));
    FakeSound* first = RunUntilPlaying(a);
    ASSERT_NE(nullptr, first);
    int32_t base = first->volumes.back();
    HMusic b = Create(ToneFile(L"b.mp3"));
    HMusic c = Create(ToneFile(L"c.mp3"));
    EXPECT_EQ(3, SndMusicTestGetState(a));
    uint32_t start = s_musicNow;
    SndDecodeTestService();
    s_musicNow = start + 500;
    SndDecodeTestService();
    EXPECT_EQ(FadeAt(0.5f, base), first->volumes.back());
    FakeSound* next = RunUntilPlaying(c);
    EXPECT_NE(first, next);
    EXPECT_FALSE(SndMusicIsActive(a));
    EXPECT_FALSE(SndMusicIsActive(b));
    EXPECT_TRUE(SndMusicIsActive(c));
    EXPECT_EQ(2u, m_device.m_played.size());
    for (HMusic music : {a, b, c})
        HandleClose(music);
}

TEST_F(MusicTest, AHeldTrackPlaysToItsEnd) {
    HMusic held = Create(ToneFile(L"held.mp3"), 3 | SND_FLAG_MUSIC_HOLD);
    FakeSound* sound = RunUntilPlaying(held);
    ASSERT_NE(nullptr, sound);
    HMusic next = Create(ToneFile(L"next.mp3"));
    Run(20);
    EXPECT_EQ(2, SndMusicTestGetState(held));
    EXPECT_EQ(0, SndMusicTestGetState(next));
    // The device says the held track ended: the waiting one starts.
    sound->playing = false;
    RunUntilPlaying(next);
    EXPECT_FALSE(SndMusicIsActive(held));
    HandleClose(held);
    HandleClose(next);
}

TEST_F(MusicTest, ClosingHandlesStopsTracks) {
    HMusic playing = Create(ToneFile(L"one.mp3"), 3 | SND_FLAG_MUSIC_HOLD);
    FakeSound* sound = RunUntilPlaying(playing);
    ASSERT_NE(nullptr, sound);
    HMusic waiting = Create(ToneFile(L"two.mp3"));
    HandleClose(waiting);
    size_t before = sound->volumes.size();
    HandleClose(playing);
    SndDecodeTestService();
    EXPECT_GT(sound->volumes.size(), before);
    Run(200);
    EXPECT_EQ(0u, SndMusicTestCount());
    EXPECT_EQ(1u, m_device.m_played.size());
}

TEST_F(MusicTest, TracksThatCannotPlayEnd) {
    CTestLogCapture log;
    std::wstring missing = TestScratchFile(L"missing.mp3");
    std::wstring empty = TestScratchFile(L"empty.mp3");
    std::wstring script = TestScratchFile(L"script.mp3");
    TestWriteFile(empty, "");
    TestWriteFile(script, std::string("ffvt\x08\x02\x00\x00\x00\x01\x00\x00\x00\x0A", 14));
    for (const std::wstring& path : {missing, empty, script}) {
        HMusic music = Create(path);
        RunWhileActive(music);
        EXPECT_FALSE(SndMusicIsActive(music));
        EXPECT_EQ(0u, SndMusicTestCount());
        HandleClose(music);
    }
    EXPECT_TRUE(log.Has(L"Music '" + missing + L"' failed to open (2)"));
    EXPECT_TRUE(m_device.m_played.empty());
}

TEST(SndMusicTest, TheNullDeviceMakesHandlesWithoutTracks) {
    SndInfo info;
    info.flags = 3;
    HMusic music = SndMusicCreate(L"anything.mp3", info);
    ASSERT_NE(nullptr, music);
    EXPECT_FALSE(SndMusicIsActive(music));
    EXPECT_EQ(0u, SndMusicTestCount());
    HandleClose(music);
}

TEST_F(MusicTest, AVolumeEnvelopeStepsEveryFiftyMilliseconds) {
    SndInfo info;
    info.flags = 3 | SND_FLAG_VOLUME | SND_FLAG_VOLUME_ENV;
    info.volumeEnvelope.Append(0, 0);
    info.volumeEnvelope.Append(-1000, 1000);
    HMusic music = SndMusicCreate(ToneFile(L"envelope.mp3").c_str(), info);
    FakeSound* sound = RunUntilPlaying(music);
    ASSERT_NE(nullptr, sound);
    int32_t base = sound->volumes.back();
    size_t before = sound->volumes.size();
    // 10-ms frames: a step every fifth, each 50 ms further down the ramp.
    for (int frame = 0; frame < 4; ++frame) {
        SndMusicUpdate();
        s_musicNow += 10;
    }
    EXPECT_EQ(before, sound->volumes.size());
    for (int frame = 0; frame < 200; ++frame) {
        SndMusicUpdate();
        s_musicNow += 10;
    }
    ASSERT_GT(sound->volumes.size(), before + 10);
    EXPECT_EQ(base - 1000, sound->volumes.back());
    for (size_t i = before + 1; i < sound->volumes.size(); ++i)
        EXPECT_LT(sound->volumes[i], sound->volumes[i - 1]);
    // At its last key the envelope stops: nothing more is sent.
    size_t after = sound->volumes.size();
    for (int frame = 0; frame < 20; ++frame) {
        SndMusicUpdate();
        s_musicNow += 10;
    }
    EXPECT_EQ(after, sound->volumes.size());
    HandleClose(music);
}

// Destroying a track while its stream is being refilled: the stream keeps the file's data alive
// until the decode thread has let go of it (freed blocks fault at once in guard-page mode).
TEST_F(MusicTest, AStreamOutlivesItsDestroyedTrack) {
    MemTestUseGuardPages(true);
    // Longer than the ring: refills decode from the file's data.
    HMusic music = Create(ToneFile(L"destroyed.mp3", 8));
    FakeSound* sound = RunUntilPlaying(music);
    ASSERT_NE(nullptr, sound);
    SndMusicDestroyAll();
    sound->position = 20000;
    SndDecodeTestService();
    s_musicNow += 200;
    SndDecodeUpdate();
    EXPECT_EQ(0u, SndDecodeTestActiveCount());
    EXPECT_EQ(0u, SndDecodeTestFinishedCount());
    MemTestUseGuardPages(false);
    HandleClose(music);
}
