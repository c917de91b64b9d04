/*
 * Exercises the sound system through its public calls and a few test hooks, with time moved by
 * hand so that play positions, fades and limits come out as exact numbers. A typical fixture test
 * starts the mute device, puts made-up PCM data into the cache under a name, plays that name and
 * steps frames, then looks at the handle, the instance behind it or the device. The sound system
 * is global state, so settings outlive a test unless TearDown or the test itself puts them back.
 * The first tests cover name keys, volume conversion and envelopes, which need no device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "base/rtl/exe/filemgr.h"
#include "base/rtl/file.h"
#include "sound/sndcache.h"
#include "sound/snddev.h"
#include "sound/sndforward_test.h"
#include "sound/sndint.h"
#include "sound/sndsound.h"
#include "sound/sound.h"
#include "testkit/death.h"
#include "testkit/files.h"
#include "testkit/logcapture.h"

namespace {

// Milliseconds, read by the sound system through TestClock. Time stands still until Frame adds to
// this.
uint32_t s_clock = 1000;
uint32_t TestClock() {
    return s_clock;
}

// The block size has to be set before the byte rate, which is computed from it: 2 channels at
// 44100 Hz give 4 bytes a block and 176400 bytes a second.
SndWaveFormat Pcm16(uint16_t channels, uint32_t rate) {
    SndWaveFormat format = {};
    format.formatTag = SND_FORMAT_PCM;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = uint16_t(channels * 2);
    format.avgBytesPerSec = rate * format.blockAlign;
    format.bitsPerSample = 16;
    return format;
}

// The sound system on one device with an injected clock, shut down after each test.
class SoundTest : public ::testing::Test {
protected:
    // The clock and the device type have to be in place before SndInitialize, which starts the
    // chosen device. A test that only touches settings does without this call, so TearDown must
    // also work when nothing was started.
    void Start(uint32_t deviceType) {
        s_clock = 1000;
        SndTestSetClock(TestClock);
        SndCategorySetProfileLoaded(false);
        SndSetDeviceType(deviceType);
        SndInitialize(1);
        // Type fades left by other tests end at the first update.
        SndSetMasterVolume(1.0f);
        SndUpdate();
    }
    // Kept handles are closed while the system is still up, and the clock hook goes last so that
    // the shutdown still runs on the test's clock. Device type and quality are put back here; a
    // test that changes other options has to restore them itself.
    void TearDown() override {
        for (HSound sound : m_handles)
            HandleClose(sound);
        SndShutdown();
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndSetQuality(2);
        SndTestSetClock(nullptr);
    }
    // One frame `ms` after the last, with the listener sent as the game does every frame.
    void Frame(uint32_t ms, SndVector listener = {0, 0, 0}) {
        // The clock moves before the listener is sent, because sending the listener is what
        // advances the mute device's play clock. With the order reversed, positions would lag one
        // frame behind.
        s_clock += ms;
        SndSetListener(listener, {0, 1, 0});
        SndUpdate();
    }
    // Returns the handle so that it can wrap a play call. TearDown closes what is stored here, so
    // a test must not close a kept handle itself; 0, the answer for a play without handle, is not
    // stored.
    HSound Keep(HSound sound) {
        if (sound)
            m_handles.push_back(sound);
        return sound;
    }
    // Needs an open handle. The result is null once the sound has ended, and the instance is freed
    // when the sound is destroyed, so the pointer should not be held across frames that may end
    // it.
    static CSoundImp* Imp(HSound sound) {
        return static_cast<CSoundHandle*>(HandleGet(sound, SND_HANDLE_KEY))->m_sound;
    }
    std::vector<HSound> m_handles;
};

// Digits are base 23 with the first letter least significant. For "def" the digits are 3, 4 and 5,
// so the key is (5 * 23 + 4) * 23 + 3 = 2740, plus 0x30000000.
TEST(SoundNameKey, GivesTheKeysTheFilesCarry) {
    const struct {
        const char* name;
        uint32_t key;
    } CASES[] = {
        {"default", 0xD2FA8D3F},
        {"music", 0x300A2B5B},
        {"asio", 0x30027BEA},
        {"", 0x30000000},
        // Only the first seven characters count; capitals and other characters are skipped.
        {"defaultx", 0xD2FA8D3F},
        {"d-e-f", SndNameKey("def")},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(SndNameKey(c.name), c.key) << c.name;
    // A skipped character neither adds a digit nor multiplies the key, so the remaining letters
    // close up and "Default" gives the key of "efault".
    EXPECT_NE(SndNameKey("Default"), SndNameKey("default"));
    EXPECT_EQ(SndNameKey("Default"), SndNameKey("efault"));
}

// Results truncate toward zero: 0.5 gives -602.06 and so -602, 0.8 gives -193.8 and so -193. The
// scale jumps at 0.01, from -4000 straight to the silent -10000.
TEST(SoundVolume, ConvertsFactorsToMillibelsAndBack) {
    const struct {
        float volume;
        int32_t db;
    } CASES[] = {{1.0f, 0}, {0.8f, -193}, {0.5f, -602}, {0.1f, -1999} /* 0.1f lies just above 0.1 */, {0.01f, -4000}, {0.0099f, -10000},
                 {0.0f, -10000}};
    for (const auto& c : CASES)
        EXPECT_EQ(SndVolumeToDb(c.volume), c.db) << c.volume;
    EXPECT_FLOAT_EQ(SndDbToVolume(0), 1.0f);
    // A tolerance is needed because the truncated -602 converts back to slightly more than 0.5.
    EXPECT_NEAR(SndDbToVolume(-602), 0.5f, 0.001f);
    EXPECT_NEAR(SndDbToVolume(-10000), 0.00001f, 1e-9f);
}

// The stored volume of `type`, without the scale of a fade.
int32_t StoredDb(uint32_t type) {
    // Subtracting the scale keeps the check independent of type fades that an earlier test may
    // have left unfinished.
    return SndGetTypeVolumeDb(type) - SndGetTypeScale(type)->scaleDb;
}

TEST(SoundVolume, TypeVolumesClampAndAssertOnBadTypes) {
    SndSetTypeVolume(SND_TYPE_EFFECT, 1.5f);
    EXPECT_EQ(StoredDb(SND_TYPE_EFFECT), 0);
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.005f);
    EXPECT_EQ(StoredDb(SND_TYPE_EFFECT), -10000);
    // Type volumes outlive the test, so the last value set is 0.8, the one SndResetOptions also
    // gives.
    SndSetTypeVolume(SND_TYPE_EFFECT, 0.8f);
    EXPECT_EQ(StoredDb(SND_TYPE_EFFECT), -193);
    EXPECT_ASSERTION(SndSetTypeVolume(SND_NUM_TYPES, 0.5f), "(unsigned)type < arrsize(s_volume)");
}

TEST(SoundEnvelope, AppendsInOrderFromTimeZero) {
    SndEnvelope<int32_t> envelope;
    // The envelope is empty and the time is not 0, so (-1000, 0) goes in ahead of (-1000, 500).
    // That is why two keys are counted below although one of the two calls is refused.
    EXPECT_TRUE(envelope.Append(-1000, 500));
    EXPECT_FALSE(envelope.Append(-2000, 200));
    ASSERT_EQ(envelope.m_keys.Count(), 2u);
    EXPECT_EQ(envelope.m_keys[0].time, 0u);
    EXPECT_EQ(envelope.m_keys[1].time, 500u);
    EXPECT_TRUE(envelope.Append(0, 1000));
    // Integer envelopes truncate toward zero between keys.
    const struct {
        uint32_t step;
        int32_t value;
    } STEPS[] = {{0, -1000}, {250, -1000}, {250, -1000}, {1, -998}, {249, -500}, {250, 0}, {100, 0}};
    // Each step adds to the elapsed time, so order matters. The sums are 0, 250, 500, 501, 750,
    // 1000 and 1100 ms; at 501 the value is -1000 + 1000 * 1/500 = -998, and past the last key it
    // stays 0.
    for (const auto& s : STEPS)
        EXPECT_EQ(envelope.Evaluate(s.step), s.value) << s.step;
    EXPECT_TRUE(envelope.AtEnd());
}

// Runs without Start: options and keyed parameters have to hold their values with no device
// started by the test. A key that was never set reads as 0.
TEST_F(SoundTest, SettingsClampAndKeepTheirValues) {
    const struct {
        int32_t set;
        int32_t quality;
    } CASES[] = {{-3, 0}, {7, 4}, {3, 3}, {4, 4}, {1, 1}};
    for (const auto& c : CASES) {
        SndSetQuality(c.set);
        EXPECT_EQ(SndGetQuality(), c.quality) << c.set;
    }
    EXPECT_EQ(SndSetParam(0x1234, 7), 7);
    EXPECT_EQ(SndGetParam(0x1234), 7);
    EXPECT_EQ(SndGetParam(0x4321), 0);
    SndSetMusicParams(5, 6);
    SndSetMusicState(9);
    EXPECT_EQ(SndGetMusicParam(), 5);
    EXPECT_EQ(SndGetParam(SND_PARAM_MUSIC_B), 6);
    // The parameter block has to follow the setters: the first music parameter appears at index 1
    // and the music state at index 2.
    EXPECT_EQ(SndGetMusicParamBlock()[1], 5);
    EXPECT_EQ(SndGetMusicParamBlock()[2], 9);
}

int s_called;
void ScriptFunc(int32_t value) {
    s_called = value;
}

TEST_F(SoundTest, ScriptFunctionsAreCalledWithTheirValue) {
    SndRegisterScriptFunc(ScriptFunc, 0x55, 42);
    SndCallScriptFunc(0x55);
    EXPECT_EQ(s_called, 42);
    SndUnregisterScriptFunc(0x55);
    // Cleared so that a call still reaching the function would show, by putting 42 back. The
    // second removal of the same key checks that an absent key is accepted.
    s_called = 0;
    SndCallScriptFunc(0x55);
    SndUnregisterScriptFunc(0x55);
    EXPECT_EQ(s_called, 0);
}

// A frame of 5000 ms counts as 200 ms, so a test that needs more frame time than that has to
// spread it over several frames.
TEST_F(SoundTest, ElapsedTimeIsCappedAt200Ms) {
    Start(SND_DEVICE_MUTE);
    Frame(5000);
    EXPECT_EQ(SndGetFrameTime(), 200u);
    Frame(16);
    EXPECT_EQ(SndGetFrameTime(), 16u);
}

TEST_F(SoundTest, SmallListenerMovesKeepThePosition) {
    Start(SND_DEVICE_MUTE);
    SndVector position;
    SndVector facing;
    SndSetListener({20, 0, 0}, {0, 1, 0});
    SndGetListener(&position, &facing);
    EXPECT_EQ(position.x, 0.0f);
    // The move is measured from the kept position, not from the last one sent: from 20 it would be
    // only 5 units, less than the move just dropped, while from 0 it is 25 and is taken.
    SndSetListener({25, 0, 0}, {0, 1, 0});
    SndGetListener(&position, &facing);
    EXPECT_EQ(position.x, 25.0f);
    // A reversed facing counts as unchanged; a quarter turn does not.
    SndSetListener({25, 0, 0}, {0, -1, 0});
    SndGetListener(&position, &facing);
    EXPECT_EQ(facing.y, 1.0f);
    SndSetListener({25, 0, 0}, {1, 0, 0});
    SndGetListener(&position, &facing);
    EXPECT_EQ(facing.x, 1.0f);
}

// The play still returns an open, non-zero handle, so callers need no special case for a silent
// game; the handle simply has no sound behind it.
TEST_F(SoundTest, NullDeviceGivesHandlesThatAreNeverActive) {
    Start(SND_DEVICE_NULL);
    EXPECT_TRUE(SndIsNullDevice());
    HSound sound = Keep(SndPlay(L"anything", SND_TYPE_EFFECT));
    ASSERT_TRUE(sound);
    EXPECT_FALSE(SndIsActive(sound));
    Frame(100);
    EXPECT_FALSE(SndIsActive(sound));
}

TEST_F(SoundTest, MuteDeviceOneShotPlaysItsLengthThenStopsAtTheLastByte) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(2, 44100);
    // Two seconds of data, 352800 bytes, so each 100 ms frame moves the position by 17640.
    const uint32_t bytes = 2 * format.avgBytesPerSec;
    ASSERT_TRUE(SndCacheTestInsert(L"tone", 0, format, nullptr, bytes));
    HSound sound = Keep(SndPlay(L"tone", SND_TYPE_EFFECT));
    ASSERT_TRUE(SndIsActive(sound));
    SndDeviceSound* buffer = Imp(sound)->GetBuffer();
    ASSERT_TRUE(buffer);
    CSndDevice* device = SndGetDevice();
    uint32_t played = 0;
    uint32_t position = 0;
    while (played < 2000) {
        EXPECT_TRUE(device->IsPlaying(buffer)) << played;
        Frame(100);
        played += 100;
        // This must also hold in the frame that reaches 2000 ms: the device has stopped by then,
        // but the instance lives until the check list looks at it again.
        ASSERT_TRUE(SndIsActive(sound)) << played;
        ASSERT_TRUE(device->GetPosition(buffer, &position));
        // The last step is left out because the formula gives 352800 there, one past the end,
        // while the device stops at the last byte, 352799.
        if (played < 2000) {
            EXPECT_EQ(position, played * format.avgBytesPerSec / 1000);
        }
    }
    EXPECT_FALSE(device->IsPlaying(buffer));
    EXPECT_EQ(position, bytes - 1);
    // The check list sees it ended on the next update.
    Frame(100);
    EXPECT_FALSE(SndIsActive(sound));
}

TEST_F(SoundTest, ProgressIsThePlayedShareOfTheSoundAndZeroOnceItEnded) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(2, 44100);
    ASSERT_TRUE(SndCacheTestInsert(L"line", 0, format, nullptr, 2 * format.avgBytesPerSec));
    HSound sound = Keep(SndPlay(L"line", SND_TYPE_DIALOG));
    ASSERT_TRUE(SndIsActive(sound));
    EXPECT_EQ(SndGetProgress(sound), 0.0f);
    // Frames of 100 ms: each sends the listener, which moves the mute device's play clock.
    const struct {
        uint32_t ms;
        float progress;
    } played[] = {{500, 0.25f}, {800, 0.4f}, {1700, 0.85f}};
    uint32_t ms = 0;
    // The time carries over between steps, so the frames add up: five to reach 500 ms, three more
    // to 800 and nine more to 1700. The position at 500 ms is 88200 of 352800 bytes, which is
    // 0.25.
    for (const auto& step : played) {
        for (; ms < step.ms; ms += 100)
            Frame(100);
        EXPECT_FLOAT_EQ(SndGetProgress(sound), step.progress) << step.ms;
    }
    for (; ms < 2000; ms += 100)
        Frame(100);
    EXPECT_GT(SndGetProgress(sound), 0.999f);  // at the last byte
    Frame(100);
    EXPECT_FALSE(SndIsActive(sound));
    EXPECT_EQ(SndGetProgress(sound), 0.0f);
}

TEST_F(SoundTest, MuteDeviceLoopsWrapUntilStopLooping) {
    Start(SND_DEVICE_MUTE);
    CSndDevice* device = SndGetDevice();
    SndWaveFormat format = Pcm16(1, 1000);  // 2000 bytes a second
    // Created on the device directly, past the cache and the instance lists, so the test has to
    // release it. Its 1000 bytes last 500 ms.
    SndDeviceSound* sound = device->CreateSound(SND_FLAG_LOOPING, &format, 1000, nullptr);
    SndInfo info;
    device->Play(&info, &format, sound);
    uint32_t position = 0;
    for (int i = 0; i < 7; ++i)
        Frame(100);
    device->GetPosition(sound, &position);
    EXPECT_EQ(position, 1400u % 1000u);
    EXPECT_TRUE(device->IsPlaying(sound));
    // The current pass plays to its end: from position 400, the remaining 600 bytes take 300 ms,
    // which is the three frames below. Then the sound rests on its last byte.
    device->StopLooping(sound);
    for (int i = 0; i < 3; ++i)
        Frame(100);
    EXPECT_FALSE(device->IsPlaying(sound));
    device->GetPosition(sound, &position);
    EXPECT_EQ(position, 999u);
    EXPECT_EQ(SndDevMuteTestSoundCount(), 1u);
    device->ReleaseSound(sound);
    EXPECT_EQ(SndDevMuteTestSoundCount(), 0u);
}

TEST_F(SoundTest, MuteDeviceAssertsOnNestedLocks) {
    Start(SND_DEVICE_MUTE);
    CSndDevice* device = SndGetDevice();
    SndWaveFormat format = Pcm16(1, 1000);
    SndDeviceSound* sound = device->CreateSound(0, &format, 100, nullptr);
    void* p1;
    void* p2;
    uint32_t l1;
    uint32_t l2;
    // A lock larger than the scratch buffer grows it.
    ASSERT_TRUE(device->Lock(sound, 0, 5000000, &p1, &l1, &p2, &l2));
    EXPECT_EQ(l1, 5000000u);
    EXPECT_FALSE(p2);
    // Writing the whole range shows that the buffer really grew to the size the lock reported.
    std::memset(p1, 0, l1);
    EXPECT_ASSERTION(device->Lock(sound, 0, 10, &p1, &l1, &p2, &l2), "!s_bufferLocked");
    device->Unlock(sound, p1, l1, p2, l2);
    EXPECT_ASSERTION(device->Unlock(sound, p1, l1, p2, l2), "s_bufferLocked");
    device->ReleaseSound(sound);
}

// The play returns 0 here, so the count of live instances is the only sign of the sound. Its 4410
// bytes last 100 ms: the first frame plays them out and the second removes the instance. A loop
// would have no handle to stop it, so that request asserts.
TEST_F(SoundTest, NoHandleSoundsPlayWithoutOne) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"click", 0, format, nullptr, 4410));
    EXPECT_FALSE(SndPlay(L"click", SND_TYPE_INTERFACE | SND_FLAG_NO_HANDLE));
    EXPECT_EQ(SndGetStat(0), 1u);
    Frame(100);
    Frame(100);
    EXPECT_EQ(SndGetStat(0), 0u);
    EXPECT_ASSERTION(SndPlay(L"click", SND_FLAG_NO_HANDLE | SND_FLAG_LOOPING), "(info.flags & SND_FLAG_LOOPING) == 0");
}

// The second unique request gets a handle that was never active, and the first sound plays on.
// Requests without the flag are not held back by the unique sound already playing.
TEST_F(SoundTest, UniqueSoundsDoNotStartTwice) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"bell", 0, format, nullptr, 44100));
    HSound first = Keep(SndPlay(L"bell", SND_TYPE_EFFECT | SND_FLAG_UNIQUE));
    HSound second = Keep(SndPlay(L"bell", SND_TYPE_EFFECT | SND_FLAG_UNIQUE));
    EXPECT_TRUE(SndIsActive(first));
    EXPECT_FALSE(SndIsActive(second));
    // Five plays of one file share its entry.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SndIsActive(Keep(SndPlay(L"bell", SND_TYPE_EFFECT))));
    EXPECT_EQ(SndCacheTestEntryCount(), 1u);
}

TEST_F(SoundTest, MissingFilesAreReportedOncePerEntry) {
    Start(SND_DEVICE_MUTE);
    CTestLogCapture log;
    HSound a = Keep(SndPlay(L"no such sound.mp3", SND_TYPE_EFFECT));
    HSound b = Keep(SndPlay(L"no such sound.mp3", SND_TYPE_EFFECT));
    SndVector here = {1, 2, 3};
    HSound c = Keep(SndPlay3d(L"no such sound.mp3", SND_TYPE_EFFECT, here, 0));
    EXPECT_FALSE(SndIsActive(a));
    EXPECT_FALSE(SndIsActive(b));
    EXPECT_FALSE(SndIsActive(c));
    EXPECT_EQ(log.Count(L"Sound 'no such sound.mp3' not found"), 2u);
    // Three plays make two entries: the plain ones share one, and the 3D play of the same name has
    // its own. That also explains two log lines rather than three.
    EXPECT_EQ(SndCacheTestEntryCount(), 2u);
}

TEST_F(SoundTest, TimedLoopsEndAfterTheirTime) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    // The data lasts only 100 ms, so reaching 3000 ms shows that a timed sound repeats without
    // SND_FLAG_LOOPING being set in the request.
    ASSERT_TRUE(SndCacheTestInsert(L"rain", 0, format, nullptr, 4410));
    SndInfo info;
    info.flags = SND_TYPE_BACKGROUND | SND_FLAG_TIMED;
    info.loopTime = 3000;
    HSound sound = Keep(SndCreate(L"rain", info));
    uint32_t ms = 0;
    // The 5000 ms bound keeps the test from running forever when the sound fails to end. The upper
    // limit of 3200 checked below leaves two frames for the end to be noticed.
    while (SndIsActive(sound) && ms < 5000) {
        Frame(100);
        ms += 100;
    }
    EXPECT_GE(ms, 3000u);
    EXPECT_LE(ms, 3200u);
}

TEST_F(SoundTest, CategoryLimitPlaysTheClosestLoops) {
    Start(SND_DEVICE_MUTE);
    const uint32_t key = SndNameKey("birds");
    SndCategory* category = SndCategoryGet(key);
    // Minimum and maximum are both set to 2 because every update recomputes the limit from them
    // and the load; a limit set alone would not last past the first frame.
    category->m_minSounds = 2;
    category->m_maxSounds = 2;
    category->m_limit = 2;
    SndWaveFormat format = Pcm16(1, 22050);
    // The 3D flag belongs in the insert: plain and 3D plays of one name use separate entries, so
    // the request has to find the data under the matching kind.
    ASSERT_TRUE(SndCacheTestInsert(L"bird", SND_FLAG_3D, format, nullptr, 44100));
    const float X[5] = {50, 10, 40, 20, 30};
    HSound sounds[5];
    for (int i = 0; i < 5; ++i) {
        SndInfo info;
        info.flags = SND_TYPE_BACKGROUND | SND_FLAG_LOOPING | SND_FLAG_3D | SND_FLAG_CATEGORY;
        info.category = key;
        info.position = {X[i], 0, 0};
        sounds[i] = Keep(SndCreate(L"bird", info));
        ASSERT_TRUE(SndIsActive(sounds[i]));
    }
    Frame(100);
    const bool NEAR_ORIGIN[5] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SndSoundTestIsPlaying(sounds[i]), NEAR_ORIGIN[i]) << X[i];
    // The listener moves: the voices move to the two now closest.
    Frame(100, {50, 0, 0});
    // From x 50 the closest are 50 and 40, at indexes 0 and 2; from the origin they were 10 and
    // 20, at indexes 1 and 3. The three sounds without a voice stay active, which is what lets
    // them get one back when the listener moves.
    const bool NEAR_50[5] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SndSoundTestIsPlaying(sounds[i]), NEAR_50[i]) << X[i];
        EXPECT_TRUE(SndIsActive(sounds[i]));
    }
}

TEST_F(SoundTest, StereoSoundsPlayUnpositioned) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(2, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"wind", SND_FLAG_3D, format, nullptr, 88200));
    // Far beyond reach: a mono 3D sound would not start.
    HSound sound = Keep(SndPlay3d(L"wind", SND_TYPE_BACKGROUND, {1e6f, 0, 0}, 0));
    ASSERT_TRUE(SndIsActive(sound));
    // The flags are dropped in the instance's own copy of the request, so later steps treat it as
    // a plain sound and never cull it by distance.
    EXPECT_FALSE(Imp(sound)->m_info.flags & SND_FLAG_3D);
    EXPECT_FALSE(Imp(sound)->m_info.flags & SND_FLAG_DISTANCE);
}

// A straight line from 4 to 8 gives 6 at a load of 0.5 but 7 at 0.75, where 6 is expected, so the
// limit is not a plain interpolation of the load.
TEST_F(SoundTest, CategoryLimitsFollowTheLoadFactor) {
    Start(SND_DEVICE_MUTE);
    SndCategory* category = SndCategoryGet(SndNameKey("steps"));
    category->m_minSounds = 4;
    category->m_maxSounds = 8;
    const struct {
        float load;
        int32_t limit;
    } STEPS[] = {{0.5f, 6}, {0.75f, 6}, {1.0f, 8}, {0.0f, 4}};
    for (const auto& s : STEPS) {
        SndTestSetLoadFactor(s.load);
        SndSoundUpdateLimits();
        EXPECT_EQ(category->GetLimit(), s.limit) << s.load;
    }
    // Once one category is solo, those that are not get a limit of 0. The solo one keeps its usual
    // limit, here 4, because the load is still 0.
    category->m_solo = 1;
    SndCategory* other = SndCategoryGet(SndNameKey("other"));
    SndSoundUpdateLimits();
    EXPECT_EQ(other->GetLimit(), 0);
    EXPECT_EQ(category->GetLimit(), 4);
}

TEST_F(SoundTest, CategoriesWithSoundTypesOutsideTheTableUseType0) {
    Start(SND_DEVICE_MUTE);
    const uint32_t key = SndNameKey("odd");
    SndCategory* category = SndCategoryGet(key);
    // The request below gives type 0, which leaves the choice to the category; 7 lies outside
    // 0..4, so the sound ends up with type 0 and the log says so.
    category->m_soundType = 7;
    category->m_limit = 8;
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"odd", 0, format, nullptr, 4410));
    CTestLogCapture log;
    SndInfo info;
    info.flags = SND_FLAG_CATEGORY;
    info.category = key;
    HSound sound = Keep(SndCreate(L"odd", info));
    ASSERT_TRUE(SndIsActive(sound));
    EXPECT_EQ(Imp(sound)->Type(), 0u);
    EXPECT_TRUE(log.Has(L"Sound category '': SoundType 7 is not a sound type, using 0"));
}

// Volumes add in millibels: handle and type at 0.5 each give -602, together -1204. An inactive
// application overrides the sum with -10000.
TEST_F(SoundTest, VolumesFollowTypeHandleAndApplication) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"voice", 0, format, nullptr, 44100));
    SndSetTypeVolume(SND_TYPE_DIALOG, 1.0f);
    HSound sound = Keep(SndPlay(L"voice", SND_TYPE_DIALOG));
    EXPECT_EQ(Imp(sound)->GetCurrentDb(), 0);
    SndSetVolume(sound, 0.5f);
    EXPECT_EQ(Imp(sound)->GetCurrentDb(), -602);
    SndSetTypeVolume(SND_TYPE_DIALOG, 0.5f);
    EXPECT_EQ(Imp(sound)->GetCurrentDb(), -1204);
    SndSetAppActive(0);
    EXPECT_EQ(Imp(sound)->GetCurrentDb(), -10000);
    SndSetPlayInBackground(true);
    // Sent again because the new option has to take effect on a sound already playing; the sum
    // comes back although the game is still not in front.
    SndSetAppActive(0);
    EXPECT_EQ(Imp(sound)->GetCurrentDb(), -1204);
    // TearDown leaves these three alone, so they are put back here for the tests that follow.
    SndSetPlayInBackground(false);
    SndSetAppActive(1);
    SndSetTypeVolume(SND_TYPE_DIALOG, 0.8f);
}

TEST_F(SoundTest, ClosingAHandleEndsLoopsButLetsOneShotsPlayOut) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"hum", 0, format, nullptr, 44100));
    // Neither of these two handles is kept, because the test closes them itself and TearDown would
    // close them again.
    HSound loop = SndPlay(L"hum", SND_TYPE_BACKGROUND | SND_FLAG_LOOPING);
    HSound once = SndPlay(L"hum", SND_TYPE_EFFECT);
    EXPECT_EQ(SndGetStat(0), 2u);
    HandleClose(loop);
    EXPECT_EQ(SndGetStat(0), 1u);
    HandleClose(once);
    EXPECT_EQ(SndGetStat(0), 1u);
    // With no fade the sound is gone at once. The one instance still counted is the one-shot whose
    // handle was closed above.
    SndStop(Keep(SndPlay(L"hum", SND_TYPE_EFFECT)), 0);
    EXPECT_EQ(SndGetStat(0), 1u);
}

TEST_F(SoundTest, AFullMainQueueMakesRoomOnlyForHigherPriority) {
    Start(SND_DEVICE_MUTE);
    SndCategory* category = SndCategoryFind(SND_CATEGORY_DEFAULT);
    // Far above the queue's size, so that a refusal below can only come from the main queue and
    // not from the category.
    category->m_minSounds = category->m_maxSounds = category->m_limit = 1000;
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"tick", 0, format, nullptr, 44100));
    HSound background = Keep(SndPlay(L"tick", SND_TYPE_BACKGROUND));
    for (int i = 0; i < 254; ++i)
        ASSERT_TRUE(SndIsActive(Keep(SndPlay(L"tick", SND_TYPE_EFFECT)))) << i;
    EXPECT_EQ(SndGetStat(0), 255u);
    // The new sound makes 256 in the queue: a dialog line outranks the background sound at its
    // head, which goes...
    HSound dialog = Keep(SndPlay(L"tick", SND_TYPE_DIALOG));
    EXPECT_TRUE(SndIsActive(dialog));
    EXPECT_FALSE(SndIsActive(background));
    EXPECT_EQ(SndGetStat(0), 255u);
    // ...an effect does not outrank the effects now at the head.
    HSound effect = Keep(SndPlay(L"tick", SND_TYPE_EFFECT));
    EXPECT_FALSE(SndIsActive(effect));
    EXPECT_EQ(SndGetStat(0), 255u);
}

// Pan wins over position when a request has both: the 3D flag is cleared, so the sound starts
// although its position is far out of reach, and it keeps its pan.
TEST_F(SoundTest, PannedRequestsPlayUnpositioned) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"left", SND_FLAG_PAN, format, nullptr, 4410));
    SndInfo info;
    info.flags = SND_TYPE_EFFECT | SND_FLAG_3D | SND_FLAG_PAN;
    info.pan = -1.0f;
    info.position = {1e6f, 0, 0};
    HSound sound = Keep(SndCreate(L"left", info));
    ASSERT_TRUE(SndIsActive(sound));
    EXPECT_FALSE(Imp(sound)->m_info.flags & SND_FLAG_3D);
    EXPECT_EQ(Imp(sound)->m_info.pan, -1.0f);
}

TEST_F(SoundTest, TrimmingFreesTheOldestEntriesWithoutSounds) {
    Start(SND_DEVICE_MUTE);
    SndCacheSetBudget(100);  // 16 MiB
    ASSERT_EQ(SndCacheGetBudget(), 16777216u);
    SndWaveFormat format = Pcm16(2, 44100);
    const uint32_t MB6 = 6 << 20;
    ASSERT_TRUE(SndCacheTestInsert(L"playing", 0, format, nullptr, MB6));
    HSound loop = Keep(SndPlay(L"playing", SND_TYPE_BACKGROUND | SND_FLAG_LOOPING));
    ASSERT_TRUE(SndIsActive(loop));
    ASSERT_TRUE(SndCacheTestInsert(L"old", 0, format, nullptr, MB6));
    ASSERT_TRUE(SndCacheTestInsert(L"new", 0, format, nullptr, MB6));
    // Inserting does not trim, so the cache may stand over its budget until the next frame does
    // the work.
    EXPECT_EQ(SndCacheGetBytes(), 3ull * MB6);
    Frame(16);
    // 18 MiB over a 16 MiB budget: the oldest entry without sounds goes, the playing one stays.
    EXPECT_EQ(SndCacheGetBytes(), 2ull * MB6);
    EXPECT_EQ(SndCacheTestEntryCount(), 2u);
    EXPECT_TRUE(SndIsActive(loop));
    // Both entries without sounds were candidates; that this one still plays shows that "old" was
    // the one removed.
    HSound again = Keep(SndPlay(L"new", SND_TYPE_EFFECT));
    EXPECT_TRUE(SndIsActive(again));
}

TEST_F(SoundTest, CategoryValuesAtTheExtremesStayInRange) {
    Start(SND_DEVICE_MUTE);
    const uint32_t key = SndNameKey("wild");
    SndCategory* category = SndCategoryGet(key);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"wild", 0, format, nullptr, 4410));
    // The rows aim at arithmetic overflow: the span from INT32_MIN to INT32_MAX does not fit in 32
    // bits, the second row has its minimum above its maximum, and the volumes go far beyond the
    // millibel range when added.
    const struct {
        int32_t minSounds;
        int32_t maxSounds;
        int32_t volume;
        float load;
    } CASES[] = {
        {INT32_MIN, INT32_MAX, INT32_MAX, 0.5f},
        {INT32_MAX, INT32_MIN, INT32_MIN, 1.0f},
        {INT32_MAX, INT32_MAX, -1, 0.0f},
    };
    for (const auto& c : CASES) {
        category->m_minSounds = c.minSounds;
        category->m_maxSounds = c.maxSounds;
        category->m_volume = c.volume;
        SndTestSetLoadFactor(c.load);
        SndSoundUpdateLimits();
        // Replaces whatever limit came out of the extreme values, so that the sound can start and
        // its volume can be checked.
        category->m_limit = 10;
        SndInfo info;
        info.flags = SND_TYPE_EFFECT | SND_FLAG_CATEGORY;
        info.category = key;
        HSound sound = Keep(SndCreate(L"wild", info));
        ASSERT_TRUE(SndIsActive(sound));
        EXPECT_GE(Imp(sound)->GetCurrentDb(), -10000);
        EXPECT_LE(Imp(sound)->GetCurrentDb(), 0);
    }
}

// No frame runs after the call, yet both handles are inactive at once: the 500 ms fade does not
// keep the instances alive. Only sounds are destroyed, not the cached data.
TEST_F(SoundTest, FadeOutEndsEverySound) {
    Start(SND_DEVICE_MUTE);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"hum", 0, format, nullptr, 44100));
    HSound loop = Keep(SndPlay(L"hum", SND_TYPE_BACKGROUND | SND_FLAG_LOOPING));
    HSound once = Keep(SndPlay(L"hum", SND_TYPE_EFFECT));
    ASSERT_TRUE(SndIsActive(loop));
    SndFadeOut(500);
    EXPECT_FALSE(SndIsActive(loop));
    EXPECT_FALSE(SndIsActive(once));
    EXPECT_EQ(SndGetStat(0), 0u);
    // Playing again finds the data still cached.
    EXPECT_TRUE(SndIsActive(Keep(SndPlay(L"hum", SND_TYPE_EFFECT))));
}

// The mute device, with a start and a failure the test decides.
class CFailingDevice : public CSndMuteForward {
public:
    bool m_startFails = false;
    bool m_failed = false;

    int HasFailed() override { return m_failed; }
    const char* GetName() override { return "Failing Device"; }
    // Returning 0 is how a device reports that it did not start; the forwarded start is skipped
    // then.
    int Initialize() override { return m_startFails ? 0 : m->Initialize(); }
    void ClearFailure() override { m_failed = false; }
};

TEST_F(SoundTest, ADeviceThatDoesNotStartLeavesTheGameSilent) {
    CFailingDevice device;
    device.m_startFails = true;
    SndTestSetMuteDevice(&device);
    CTestLogCapture log;
    Start(SND_DEVICE_MUTE);
    // The hook points at a local object, so it is cleared as soon as Start has used it. TearDown
    // runs after that object is gone, so the null device has to be current by the end of the test.
    SndTestSetMuteDevice(nullptr);
    EXPECT_TRUE(log.Has(L"Sound failed to init"));
    EXPECT_TRUE(SndIsNullDevice());
    HSound sound = Keep(SndPlay(L"anything", SND_TYPE_EFFECT));
    EXPECT_FALSE(SndIsActive(sound));
}

TEST_F(SoundTest, ADeviceFailureTurnsSoundOff) {
    CFailingDevice device;
    SndTestSetMuteDevice(&device);
    Start(SND_DEVICE_MUTE);
    SndTestSetMuteDevice(nullptr);
    // Clearing the hook does not change the running device, so the failure set below still reaches
    // the system through this object.
    ASSERT_EQ(SndGetDevice(), &device);
    SndWaveFormat format = Pcm16(1, 22050);
    ASSERT_TRUE(SndCacheTestInsert(L"hum", 0, format, nullptr, 44100));
    HSound loop = Keep(SndPlay(L"hum", SND_TYPE_BACKGROUND | SND_FLAG_LOOPING));
    ASSERT_TRUE(SndIsActive(loop));
    CTestLogCapture log;
    Frame(16);
    EXPECT_TRUE(SndIsActive(loop));
    // The update notices the failure, destroys the sounds and switches to the null device. The
    // frame before, with no failure, shows that the loop would otherwise have played on.
    device.m_failed = true;
    Frame(16);
    EXPECT_TRUE(log.Has(L"A serious sound error occurred, turning off sound."));
    EXPECT_FALSE(SndIsActive(loop));
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_FALSE(SndIsActive(Keep(SndPlay(L"hum", SND_TYPE_BACKGROUND))));
}

}  // namespace
