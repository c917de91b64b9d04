/*
 * Drives the decode tasks one service pass at a time on the test's own thread, with a fake device
 * and a hand-moved clock in place of the real ones. Decoded sound is checked against the PCM that
 * mpg123 makes of the same MP3. A test creates a task, services and polls it until it delivers,
 * moves the fake's play cursor or the clock, and then sweeps to see the task deleted. The clock
 * and the task lists outlive a single test, so the fixture shuts the decoder down after each one,
 * and times are taken relative to the current clock.
 */
#include "sound/snddecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "sound/mp3/mp3.h"
#include "sound/sndfakedev_test.h"
#include "sound/sndfilter.h"
#include "testkit/linux.h"

namespace {

// Not reset between tests, so time never runs backwards for the sweep's period. It is a global
// because the clock hook takes a plain function pointer, which can carry no state.
uint32_t s_decodeNow = 1000;
uint32_t DecodeClock() {
    return s_decodeNow;
}

// An MP3 of a tone made by lame, and mpg123's PCM of it.
struct Encoded {
    std::string mp3;
    std::string pcm;
};

Encoded Encode(const std::string& soxFormat, const std::string& lameOptions, double seconds) {
    Encoded encoded;
    // lame's -t leaves out its info frame, so the first frame holds audio. On the decoding side
    // --no-gapless keeps the encoder's delay and padding in the PCM; without it mpg123 could cut
    // samples that the decoder under test delivers.
    std::string command = "sox -n " + soxFormat + " -t wav - synth " + std::to_string(seconds) +
                          " sine 440 vol 0.5 | lame -t --quiet " + lameOptions + " - -";
    LinuxResult mp3 = LinuxRun({"sox", "lame"}, command);
    EXPECT_EQ(0, mp3.exitCode) << mp3.err;
    encoded.mp3 = mp3.out;
    LinuxResult pcm = LinuxRun({"mpg123"}, "mpg123 --no-gapless -q -s -", encoded.mp3);
    EXPECT_EQ(0, pcm.exitCode) << pcm.err;
    encoded.pcm = pcm.out;
    return encoded;
}

// Whether `ours` has the size of `reference` and every 16-bit sample within 1 of its own.
::testing::AssertionResult SamePcm(const std::string& ours, const std::string& reference, size_t bytes) {
    // Both strings may be longer than `bytes`; only that many are compared, which lets a stream's
    // trailing silence be checked separately.
    if (ours.size() < bytes || reference.size() < bytes)
        return ::testing::AssertionFailure() << "sizes " << ours.size() << " and " << reference.size();
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        // The bytes go through uint8_t first, as a negative char would sign-extend and spoil the
        // high byte. Low byte 0xFF with high byte 0xFE gives 0xFEFF, which reads as -257.
        int a = int16_t(uint16_t(uint8_t(ours[i]) | uint8_t(ours[i + 1]) << 8));
        int b = int16_t(uint16_t(uint8_t(reference[i]) | uint8_t(reference[i + 1]) << 8));
        if (a - b > 1 || b - a > 1)
            return ::testing::AssertionFailure() << "sample " << i / 2 << ": " << a << " vs " << b;
    }
    return ::testing::AssertionSuccess();
}

// Builds the 11-byte trim header put before an MP3: three letters, then the samples to drop at the
// front and at the end, each as four bytes with the lowest first. A head of 1105 (0x451) becomes
// 51 04 00 00.
std::string TrimHeader(uint32_t head, uint32_t tail) {
    std::string header = "AMP";
    for (uint32_t value : {head, tail})
        for (int i = 0; i < 4; ++i)
            header += char(value >> (8 * i));
    return header;
}

// Holds the fake device that tasks create their sounds on. No decode thread is started, so tasks
// advance only when a test calls the service function.
class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SndDecodeInitialize would also set up the MP3 tables, but it starts the thread as well,
        // so the tables are started directly.
        Mp3Startup();
        SndDecodeTestSetDevice(&m_device);
        SndDecodeTestSetClock(DecodeClock);
        SndDecodeTestSetRunning(true);
    }
    void TearDown() override {
        // Must come first: tasks left over by a test are destroyed while the fake device is still
        // the current one and alive.
        SndDecodeShutdown();
        SndDecodeTestSetDevice(nullptr);
        SndDecodeTestSetClock(nullptr);
    }
    // Services until the task delivers, as the owner's poll would see it.
    int PollUntilDone(HDecodeTask* task, SndDeviceSound** sound, uint32_t* bytes, SndWaveFormat* format) {
        // The poll comes before the service, so a task that is already done gets no extra pass.
        // The bound turns a task that never finishes into a failed assertion instead of a hang.
        for (int i = 0; i < 10000; ++i) {
            if (SndDecodeTaskPoll(task, sound, bytes, format))
                return 1;
            SndDecodeTestService();
        }
        return 0;
    }
    void Sweep() {
        // 200 ms is more than the 166 ms between sweeps, so this call does sweep, whatever the
        // time of the last one.
        s_decodeNow += 200;
        SndDecodeUpdate();
    }

    CFakeDevice m_device;
};

}  // namespace

TEST_F(DecodeTest, FadesFollowTheirTimeAndEnd) {
    SndWaveFormat format = {1, 1, 8000, 16000, 2, 16, 0};
    SndDeviceSound* sound = m_device.CreateSound(0, &format, 100, nullptr);
    FakeSound* fake = CFakeDevice::Of(sound);
    SndDecodeFadeOut(sound, 3500, -500);
    // One reference belongs to the test and one to the fade task.
    EXPECT_EQ(2, fake->refs);
    struct Step {
        uint32_t at;
        // Volumes are in hundredths of a decibel, and the amplitude falls linearly with time. At
        // 1750 of 3500 ms half is left: 20 * log10(0.5) = -6.02 dB, so -602 below the base. At
        // 2450 ms 30% is left, which gives -1045. The end is full silence at -10000, not a value
        // from the formula.
        int32_t volume;
    } steps[] = {{0, -500}, {1750, -500 - 602}, {2450, -500 - 1045}, {3500, -10000}};
    uint32_t start = s_decodeNow;
    for (const Step& step : steps) {
        s_decodeNow = start + step.at;
        // A running fade asks for another pass after 50 ms; with no task left the time-out is the
        // largest value, an endless wait.
        EXPECT_EQ(step.at < 3500 ? 50u : 0xFFFFFFFFu, SndDecodeTestService()) << step.at;
        EXPECT_EQ(step.volume, fake->volumes.back()) << step.at;
    }
    EXPECT_EQ(0u, SndDecodeTestActiveCount());
    Sweep();
    EXPECT_EQ(0u, SndDecodeTestFinishedCount());
    EXPECT_EQ(1, fake->refs);
}

TEST_F(DecodeTest, NoFadeSilencesAtOnce) {
    SndWaveFormat format = {1, 1, 8000, 16000, 2, 16, 0};
    SndDeviceSound* sound = m_device.CreateSound(0, &format, 100, nullptr);
    SndDecodeFadeOut(sound, 0, -300);
    // The silence is set inside the call itself, so no task is listed and no reference stays
    // behind.
    EXPECT_EQ(0u, SndDecodeTestActiveCount());
    EXPECT_EQ(std::vector<int32_t>{-10000}, CFakeDevice::Of(sound)->volumes);
    EXPECT_EQ(1, CFakeDevice::Of(sound)->refs);
}

TEST_F(DecodeTest, MemoryDecodesMatchMpg123AndApplyTrims) {
    Encoded encoded = Encode("-r 22050 -c 1 -b 16", "-m m -b 32", 0.5);
    // Makes sure the largest partial trim, 1105 + 300 samples or 2810 bytes, leaves something to
    // compare.
    ASSERT_GT(encoded.pcm.size(), 4000u);
    struct Case {
        uint32_t head;
        uint32_t tail;
        // The last two cases leave no samples: half the PCM's byte count is its full number of
        // 16-bit mono samples, and the largest values check that huge trims are handled.
        bool header;
    } cases[] = {{0, 0, false}, {0, 0, true}, {1105, 300, true}, {0, 7, true}, {3, 0, true},
                 {uint32_t(encoded.pcm.size() / 2), 0, true}, {0xFFFFFFFF, 0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        std::string file = (c.header ? TrimHeader(c.head, c.tail) : "") + encoded.mp3;
        HDecodeTask task = SndDecodeTaskCreate(nullptr, file.data(), uint32_t(file.size()), 0, nullptr);
        SndDeviceSound* sound = nullptr;
        uint32_t bytes = 0;
        SndWaveFormat format = {};
        ASSERT_EQ(1, PollUntilDone(&task, &sound, &bytes, &format));
        // A decode into memory is over once delivered, so the poll closes the handle; a playing
        // stream keeps it.
        EXPECT_EQ(nullptr, task);
        // Trims count samples, here two bytes each. The sum is made in 64 bits because 0xFFFFFFFF
        // + 0xFFFFFFFF would wrap in 32.
        uint64_t trimmed = (uint64_t(c.head) + c.tail) * 2;
        if (trimmed >= encoded.pcm.size()) {
            EXPECT_EQ(nullptr, sound) << c.head << " " << c.tail;
            continue;
        }
        ASSERT_NE(nullptr, sound);
        std::string expected = encoded.pcm.substr(size_t(c.head) * 2, encoded.pcm.size() - size_t(trimmed));
        FakeSound* fake = CFakeDevice::Of(sound);
        EXPECT_EQ(expected.size(), bytes);
        EXPECT_TRUE(SamePcm(std::string(fake->data.begin(), fake->data.end()), expected, expected.size()))
            << c.head << " " << c.tail;
        EXPECT_EQ(22050u, format.samplesPerSec);
        EXPECT_EQ(1, format.channels);
        m_device.ReleaseSound(sound);
        Sweep();
    }
}

TEST_F(DecodeTest, StreamsWriteTheWholeSoundThenPlayOut) {
    Encoded encoded = Encode("-r 44100 -c 2 -b 16", "-b 128", 6.0);
    SndFilterChain* filter = SndFilterCreate();
    HDecodeTask task = SndDecodeTaskCreate(nullptr, encoded.mp3.data(), uint32_t(encoded.mp3.size()),
                                           SND_FLAG_STREAMING, filter);
    // Released before the first service, so from here on the filter must be kept alive by the
    // task's own reference.
    SndFilterRelease(filter);
    SndDeviceSound* sound = nullptr;
    uint32_t ring = 0;
    SndWaveFormat format = {};
    ASSERT_EQ(1, PollUntilDone(&task, &sound, &ring, &format));
    ASSERT_NE(nullptr, task);
    ASSERT_NE(nullptr, sound);
    // One section is a decoded stereo frame, 1152 samples * 4 bytes = 4608. The ring of 700416
    // bytes holds about 4 of the 6 seconds, so the sound can only be written whole by refilling.
    EXPECT_EQ(152u * 4608u, ring);
    FakeSound* fake = CFakeDevice::Of(sound);
    // The play cursor moves a little over seven sections a service; the task follows it.
    int services = 0;
    while (SndDecodeTestActiveCount() && services < 1000) {
        // The extra 100 bytes keep the cursor off the section boundaries, so refills must cope
        // with a partly played section.
        fake->position = (fake->position + 7 * 4608 + 100) % ring;
        SndDecodeTestService();
        ++services;
    }
    EXPECT_EQ(0u, SndDecodeTestActiveCount());
    // Looping has to be off by the end, or the device would go round and play old ring contents
    // again.
    EXPECT_FALSE(fake->looping);
    ASSERT_GE(fake->written.size(), encoded.pcm.size());
    EXPECT_TRUE(SamePcm(fake->written, encoded.pcm, encoded.pcm.size()));
    // Silence ran up to the end of the ring; the last refill's wrapped part is never played.
    size_t played = fake->written.size() - fake->written.size() % ring;
    EXPECT_GT(played, encoded.pcm.size());
    EXPECT_EQ(std::string::npos, fake->written.substr(0, played).find_first_not_of('\0', encoded.pcm.size()));
    HandleClose(task);
    m_device.ReleaseSound(sound);
    Sweep();
    EXPECT_EQ(0u, SndDecodeTestFinishedCount());
}

TEST_F(DecodeTest, LoopingStreamsRepeatWithoutAGapUntilClosed) {
    Encoded encoded = Encode("-r 22050 -c 1 -b 16", "-m m -b 32", 1.0);
    HDecodeTask task = SndDecodeTaskCreate(nullptr, encoded.mp3.data(), uint32_t(encoded.mp3.size()),
                                           SND_FLAG_STREAMING | SND_FLAG_LOOPING, nullptr);
    SndDeviceSound* sound = nullptr;
    uint32_t ring = 0;
    SndWaveFormat format = {};
    ASSERT_EQ(1, PollUntilDone(&task, &sound, &ring, &format));
    FakeSound* fake = CFakeDevice::Of(sound);
    for (int i = 0; i < 40; ++i) {
        // 40 steps of 9000 bytes move the cursor 360000 bytes, several times the length of this
        // one-second sound of about 44100 bytes plus padding.
        fake->position = (fake->position + 9000) % ring;
        SndDecodeTestService();
    }
    EXPECT_TRUE(fake->looping);
    std::string repeated;
    while (repeated.size() < fake->written.size())
        repeated += encoded.pcm;
    // Comparing with copies joined end to end shows that each pass starts right after the last
    // sample of the one before, with no silence in between.
    EXPECT_TRUE(SamePcm(fake->written, repeated, fake->written.size()));
    EXPECT_GT(fake->written.size(), 3 * encoded.pcm.size());
    // Closing the handle drops the stream at its next service; the sweep deletes it.
    HandleClose(task);
    SndDecodeTestService();
    EXPECT_EQ(0u, SndDecodeTestActiveCount());
    m_device.ReleaseSound(sound);
    Sweep();
    EXPECT_EQ(0u, SndDecodeTestFinishedCount());
    EXPECT_EQ(0, fake->refs);
}

// The first MPEG-2 Layer III frame of `mp3` (no CRC) after the first whose main data begins in
// earlier frames: alone, it decodes to nothing.
std::string FrameReachingBack(const std::string& mp3) {
    static const uint32_t KBPS[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const uint32_t RATES[] = {22050, 24000, 16000};
    // Walks from frame to frame by computed size. The bound keeps header[4] readable, and anything
    // that is not a valid frame header ends the search with an empty string.
    for (size_t at = 0, index = 0; at + 5 < mp3.size(); ++index) {
        const uint8_t* header = reinterpret_cast<const uint8_t*>(mp3.data() + at);
        // 0xF2 under the mask means MPEG-2 Layer III, with the CRC bit ignored. Bit rate indexes 0
        // (free format) and 15 (invalid) and sample rate index 3 (reserved) give no computable
        // size and would lead to bad table entries.
        if (header[0] != 0xFF || (header[1] & 0xFE) != 0xF2 || (header[2] >> 4) == 0 || (header[2] >> 4) == 15 ||
            ((header[2] >> 2) & 3) == 3)
            return "";
        // A frame holds 576 samples, hence 576 / 8 * 1000 = 72000. At 32 kbps and 22050 Hz that is
        // 104 bytes, or 105 when the padding bit is set.
        size_t bytes = 72000 * KBPS[header[2] >> 4] / RATES[(header[2] >> 2) & 3] + ((header[2] >> 1) & 1);
        // Without a CRC, byte 4 is the first of the side information, and in MPEG-2 it counts how
        // many bytes back the main data begins. Non-zero means the frame needs its predecessors.
        if (index > 0 && header[4] != 0)
            return mp3.substr(at, bytes);
        at += bytes;
    }
    return "";
}

TEST_F(DecodeTest, ALoopingStreamWithoutSamplesEnds) {
    Encoded encoded = Encode("-r 22050 -c 1 -b 16", "-m m -b 32", 0.5);
    std::string cut = FrameReachingBack(encoded.mp3);
    ASSERT_FALSE(cut.empty());
    HDecodeTask task =
        SndDecodeTaskCreate(nullptr, cut.data(), uint32_t(cut.size()), SND_FLAG_STREAMING | SND_FLAG_LOOPING, nullptr);
    SndDeviceSound* sound = nullptr;
    uint32_t ring = 0;
    SndWaveFormat format = {};
    ASSERT_EQ(1, PollUntilDone(&task, &sound, &ring, &format));
    ASSERT_NE(nullptr, sound);
    FakeSound* fake = CFakeDevice::Of(sound);
    // A loop that restarts whenever the data runs out would never end on such input, so the task
    // must notice that a pass gave no samples. The bound keeps a failure from hanging the test.
    for (int i = 0; i < 200 && SndDecodeTestActiveCount(); ++i) {
        fake->position = (fake->position + 9000) % ring;
        SndDecodeTestService();
    }
    EXPECT_EQ(0u, SndDecodeTestActiveCount());
    EXPECT_EQ(std::string::npos, fake->written.find_first_not_of('\0'));
    HandleClose(task);
    m_device.ReleaseSound(sound);
}

TEST_F(DecodeTest, FailedDeviceSoundsDeliverNothing) {
    Encoded encoded = Encode("-r 22050 -c 1 -b 16", "-m m -b 32", 0.3);
    for (bool failLock : {false, true}) {
        // Exactly one of the two failures is on in each round, so the lock is reached on a sound
        // that was created.
        m_device.m_failCreate = !failLock;
        m_device.m_failLock = failLock;
        HDecodeTask task = SndDecodeTaskCreate(nullptr, encoded.mp3.data(), uint32_t(encoded.mp3.size()),
                                               SND_FLAG_STREAMING, nullptr);
        SndDeviceSound* sound = nullptr;
        uint32_t ring = 0;
        SndWaveFormat format = {};
        ASSERT_EQ(1, PollUntilDone(&task, &sound, &ring, &format));
        EXPECT_EQ(nullptr, sound);
        // Although this is a streaming task, the handle is closed, because no playing stream was
        // delivered.
        EXPECT_EQ(nullptr, task);
        Sweep();
        EXPECT_EQ(0u, SndDecodeTestFinishedCount());
    }
}

TEST_F(DecodeTest, DoneCallbacksRunFromTheSweepOrAtOnce) {
    Encoded encoded = Encode("-r 22050 -c 1 -b 16", "-m m -b 32", 0.3);
    HDecodeTask task = SndDecodeTaskCreate(nullptr, encoded.mp3.data(), uint32_t(encoded.mp3.size()),
                                           SND_FLAG_STREAMING, nullptr);
    int calls = 0;
    auto count = [](void* param) { ++*static_cast<int*>(param); };
    SndDecodeTestService();
    SndDecodeTaskSetDoneCallback(task, count, &calls);
    SndDecodeTestService();
    // Finishing in a service pass does not run the callback; that waits for the sweep, which
    // belongs to the game thread.
    EXPECT_EQ(0, calls);
    EXPECT_EQ(1u, SndDecodeTestFinishedCount());
    Sweep();
    EXPECT_EQ(1, calls);
    // The task is gone: a poll gives nothing and closes the handle; a callback runs at once.
    SndDecodeTaskSetDoneCallback(task, count, &calls);
    EXPECT_EQ(2, calls);
    SndDeviceSound* sound = nullptr;
    uint32_t bytes = 0;
    SndWaveFormat format = {};
    EXPECT_EQ(1, SndDecodeTaskPoll(&task, &sound, &bytes, &format));
    EXPECT_EQ(nullptr, task);
    EXPECT_EQ(nullptr, sound);
    // No poll handed the sound over, so the test takes it from the fake's own list to release it.
    for (SndDeviceSound* s : {reinterpret_cast<SndDeviceSound*>(m_device.m_sounds[0])})
        m_device.ReleaseSound(s);
}

TEST_F(DecodeTest, TheSweepWaitsItsPeriod) {
    SndWaveFormat format = {1, 1, 8000, 16000, 2, 16, 0};
    SndDeviceSound* sound = m_device.CreateSound(0, &format, 100, nullptr);
    // Sweeps now so that the period starts at a known time T. The fade is over at T + 20; the
    // update at T + 120 is too early, and the one at T + 186 is past the 166 ms and deletes the
    // task.
    Sweep();
    SndDecodeFadeOut(sound, 10, 0);
    s_decodeNow += 20;
    SndDecodeTestService();
    EXPECT_EQ(1u, SndDecodeTestFinishedCount());
    s_decodeNow += 100;
    SndDecodeUpdate();
    EXPECT_EQ(1u, SndDecodeTestFinishedCount());
    s_decodeNow += 66;
    SndDecodeUpdate();
    EXPECT_EQ(0u, SndDecodeTestFinishedCount());
}

// Needs no fixture, as the choice depends only on the data's start, its size and the flags.
TEST(SndDecodeTest, SmallFilesAndLoopsWithTrimsDecodeInMemory) {
    std::string trims = TrimHeader(10, 20);
    std::string noTrims = TrimHeader(0, 0);
    struct Case {
        std::string header;
        uint32_t bytes;
        uint32_t flags;
        int stream;
    } cases[] = {
        {"", 0x40000, 0, 0},
        {"", 0x40001, 0, 1},
        {"", 0x40001, SND_FLAG_LOOPING, 1},
        {trims, 0x40001, 0, 1},
        {trims, 0x40001, SND_FLAG_LOOPING, 0},
        {trims, 0x40001, SND_FLAG_TIMED, 0},
        {trims, 0x40000, 0, 0},
        {noTrims, 0x40001, SND_FLAG_LOOPING, 1},
    };
    for (const Case& c : cases) {
        // The filler brings the data to exactly `bytes`, header included, and cannot be mistaken
        // for a trim header.
        std::string data = c.header + std::string(c.bytes - c.header.size(), '\x55');
        EXPECT_EQ(c.stream, SndDecodeShouldStream(data.data(), c.bytes, c.flags)) << c.bytes << " " << c.flags;
    }
}
