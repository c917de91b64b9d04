#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "External/Src/Aud/win32/src/aud_output_test.h"
#include "External/Src/Aud/win32/src/aud_output_timerfeed.h"
#include "External/Src/Aud/win32/src/aud_output_wasapi.h"
#include "testkit/child.h"

namespace {

AudOutputTimerFeed* FeedOf(AudOutput* output) {
    return static_cast<AudOutputTimerFeed*>(output->state.pluginData);
}

// A stand-in output for stepping the feeder: a play cursor the test sets, and a device with room
// for a given number of blocks, after which every lock comes back empty.
struct FakeDevice {
    AudOutputTimerFeed feed;
    uint32_t cursor;
    int32_t room;  // blocks the device still takes
    int32_t locks, unlocks;
    std::vector<uint32_t> offsets;
    uint8_t buffer[1 << 16];
};

FakeDevice* Fake(AudOutputState* state) {
    return static_cast<FakeDevice*>(state->pluginData);
}

AudResult FakeCursor(AudOutputState* state, uint32_t* samples) {
    *samples = Fake(state)->cursor;
    return AudResOk;
}

AudResult FakeLock(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                   uint32_t* firstLength, uint32_t* secondLength) {
    FakeDevice* fake = Fake(state);
    fake->locks++;
    *second = nullptr;
    *secondLength = 0;
    if (fake->room <= 0 || length > sizeof(fake->buffer)) {
        *first = nullptr;
        *firstLength = 0;
        return AudResOk;
    }
    fake->room--;
    fake->offsets.push_back(offset);
    *first = fake->buffer;
    *firstLength = length;
    return AudResOk;
}

AudResult FakeUnlock(AudOutputState* state, void*, void*, uint32_t, uint32_t) {
    Fake(state)->unlocks++;
    return AudResOk;
}


}  // namespace

TEST(AudTimerFeed, PeriodFollowsTheMixerBlock) {
    struct Case {
        uint32_t length;
        int32_t rate;
        float period;
        uint32_t timerMs;  // what the timer gets: the period truncated
    } cases[] = {
        {1024, 48000, 10.0f, 10},                           // 21.3 ms blocks: every 10 ms
        {960, 48000, 10.0f, 10},                            // exactly 20 ms
        {256, 48000, 1.7777778f, 1},                        // 5.3 ms: three times a block
        {512, 48000, 3.5555556f, 3}, {32, 48000, 1.0f, 1},  // 0.67 ms: never faster than 1 ms
        {1024, 44100, 10.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.rate);
        float period = AudOutputTimerFeedPeriod(c.length, c.rate);
        EXPECT_NEAR(c.period, period, 1e-4);
        EXPECT_EQ(c.timerMs, uint32_t(period));
    }
}

// One tick writes every block from the next one up to the block under the play cursor, mixing
// into what each lock gives; a lock that comes back empty ends the tick and the block stays next.
TEST(AudTimerFeed, TickFillsUpToTheCursorAndStopsOnAnEmptyLock) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 2);
    ASSERT_NE(nullptr, system);
    uint32_t length = 0;
    int32_t count = 0;
    ASSERT_EQ(AudResOk, IAudSystemGetDspBufferSize(system, &length, &count));
    ASSERT_GE(count, 4);
    uint32_t blockBytes = 0;
    AudSamplesToBytes(length, &blockBytes, system->outputChannels, system->softwareFormat);
    ASSERT_LE(blockBytes, sizeof(FakeDevice::buffer));

    AudOutputDescription d;
    memset(&d, 0, sizeof(d));
    d.name = "feeder test";
    d.getPosition = FakeCursor;
    d.lock = FakeLock;
    d.unlock = FakeUnlock;
    struct Case {
        int32_t next;
        uint32_t cursorBlock;
        int32_t room;
        int32_t nextAfter;
        int32_t written;
    } cases[] = {
        {0, 3, 100, 3, 3},          // room for all: up to the cursor's block
        {count - 1, 1, 100, 1, 2},  // wraps past the last block
        {0, 3, 1, 1, 1},            // room for one: the second block waits
        {2, 2, 100, 2, 0},          // already at the cursor
        {1, 0, 0, 1, 0},            // a full device takes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "next " << c.next << " cursor block " << c.cursorBlock << " room "
                                        << c.room);
        AudOutput* output = AudOutputCreate(system, d, sizeof(FakeDevice));
        ASSERT_NE(nullptr, output);
        FakeDevice* fake = new (output->state.pluginData) FakeDevice();
        ASSERT_EQ(AudResOk, AudCritSectCreate(&fake->feed.lock, false));
        fake->feed.running = true;
        fake->feed.priorityRaised = true;
        fake->feed.nextBlock = c.next;
        fake->cursor = c.cursorBlock * length + length / 2;
        fake->room = c.room;
        AudOutputTimerFeedTick(output);
        EXPECT_EQ(c.nextAfter, fake->feed.nextBlock);
        EXPECT_EQ(c.written, fake->unlocks);
        ASSERT_EQ(size_t(c.written), fake->offsets.size());
        for (int32_t i = 0; i < c.written; i++)
            EXPECT_EQ(uint32_t((c.next + i) % count) * blockBytes, fake->offsets[size_t(i)]);
        // Stopped, a tick does nothing.
        fake->room = 100;
        fake->feed.running = false;
        int32_t locks = fake->locks;
        AudOutputTimerFeedTick(output);
        EXPECT_EQ(locks, fake->locks);
        AudCritSectDelete(fake->feed.lock);
        fake->~FakeDevice();
        AudOutputRelease(output);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudWasapiOutput, LockTakesAnExactFit) {
    struct Case {
        uint32_t frames, freeFrames, taken;
    } cases[] = {
        {1024, 1024, 1024}, {1024, 1023, 0}, {1024, 4096, 1024}, {0, 0, 0}, {1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.taken, AudWasapiLockFrames(c.frames, c.freeFrames)) << c.frames << " into " << c.freeFrames;
}

TEST(AudWasapiOutput, RecordRingLockWrapsAtTheEnd) {
    const uint32_t S = 1000;
    std::vector<uint8_t> ring(S);
    uint8_t* r = ring.data();
    struct Case {
        uint32_t offset, length;
        AudResult result;
        uint8_t* first;
        uint32_t firstLength;
        uint8_t* second;
        uint32_t secondLength;
    } cases[] = {
        {S - 100, 400, AudResOk, r + S - 100, 100, r, 300},
        {0, 400, AudResOk, r, 400, nullptr, 0},
        {500, 500, AudResOk, r + 500, 500, nullptr, 0},    // up to the end exactly: one part
        {0, 5000, AudResOk, r, S, nullptr, 0},             // clamped to the ring
        {999, 0xFFFFFFFFu, AudResOk, r + 999, 1, r, 999},  // clamped, then wrapped
        {S, 4, AudResInvalidParam, nullptr, 0, nullptr, 0},
        {0xFFFFFFF0u, 32, AudResInvalidParam, nullptr, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.length);
        void* first = r;
        void* second = r;
        uint32_t firstLength = 7, secondLength = 7;
        EXPECT_EQ(c.result, AudWasapiRingLock(r, S, c.offset, c.length, &first, &second, &firstLength, &secondLength));
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.firstLength, firstLength);
        EXPECT_EQ(c.second, second);
        EXPECT_EQ(c.secondLength, secondLength);
    }
}

// Capture packets into a ring of 8 two-byte frames (16-bit mono). Frame values name where they
// came from: packet frame i carries 10 + i (with two channels, 10 + i then 90 + i).
TEST(AudWasapiOutput, RecordPacketsWrapIntoTheRing) {
    struct Case {
        const char* what;
        uint32_t write;
        uint32_t frames;
        bool oneOfTwo;
        bool silent;
        std::vector<int16_t> ring;  // after the copy, from a ring of -1
        uint32_t next;
    } cases[] = {
        {"inside", 1, 3, false, false, {-1, 10, 11, 12, -1, -1, -1, -1}, 4},
        {"wraps at the end", 6, 4, false, false, {12, 13, -1, -1, -1, -1, 10, 11}, 2},
        {"up to the end exactly", 5, 3, false, false, {-1, -1, -1, -1, -1, 10, 11, 12}, 0},
        {"longer than the ring", 0, 11, false, false, {10, 11, 12, 13, 14, 15, 16, 17}, 0},
        {"first of two channels", 6, 3, true, false, {12, -1, -1, -1, -1, -1, 10, 11}, 1},
        {"silent", 7, 2, false, true, {0, -1, -1, -1, -1, -1, -1, 0}, 1},
        {"silent, one of two", 0, 2, true, true, {0, 0, -1, -1, -1, -1, -1, -1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> ring(8, -1);
        std::vector<int16_t> packet;
        for (uint32_t i = 0; i < c.frames; i++) {
            packet.push_back(int16_t(10 + i));
            if (c.oneOfTwo)
                packet.push_back(int16_t(90 + i));
        }
        uint32_t next = AudWasapiRecordPacket(reinterpret_cast<uint8_t*>(ring.data()), 8, 2, c.write,
                                              c.silent ? nullptr : reinterpret_cast<const uint8_t*>(packet.data()),
                                              c.frames, c.oneOfTwo);
        EXPECT_EQ(c.next, next);
        EXPECT_EQ(c.ring, ring);
    }
}

TEST(AudWasapiOutput, EndpointIdGivesItsGuid) {
    const uint8_t expected[16] = {0x4e, 0x25, 0x5c, 0xa4, 0x1c, 0xdf, 0xfd, 0x4e,
                                  0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0};
    struct Case {
        const wchar_t* id;
        bool parsed;
    } cases[] = {
        {L"{0.0.0.00000000}.{a45c254e-df1c-4efd-8020-67d146a850e0}", true},
        {L"{0.0.1.00000000}.{A45C254E-DF1C-4EFD-8020-67D146A850E0}", true},
        {L"{0.0.0.00000000}.{a45c254e-df1c-4efd-8020-67d146a850e", false},  // cut short
        {L"{0.0.0.00000000}.{a45c254e-df1c-4efd-8020-67d146a850eX}", false},
        {L"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        uint8_t guid[16];
        memset(guid, 0xCC, sizeof(guid));
        EXPECT_EQ(c.parsed, AudWasapiEndpointGuid(c.id, guid));
        uint8_t zeros[16] = {};
        EXPECT_EQ(0, memcmp(c.parsed ? expected : zeros, guid, 16));
    }
}

// The test prefix's endpoints: the default output first, no other entry of the same name, each
// with a name of the form "device (interface)" and the GUID of its id; the mix format's rate as
// both ends of the range.
TEST(AudWasapiOutput, EndpointLists) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_WASAPI));
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    EXPECT_STREQ("Aud WASAPI Output", d.name);
    EXPECT_EQ(0, d.polling);
    EXPECT_EQ(AudResInvalidParam, d.getNumDrivers(&output->state, nullptr));
    EXPECT_EQ(AudResInvalidParam, d.recordGetNumDrivers(&output->state, nullptr));

    struct List {
        const char* what;
        AudOutputGetNumDrivers count;
        AudOutputGetDriverInfo info;
    } lists[] = {{"output", d.getNumDrivers, d.getDriverInfo},
                 {"capture", d.recordGetNumDrivers, d.recordGetDriverInfo}};
    for (const List& list : lists) {
        SCOPED_TRACE(list.what);
        int32_t count = 0;
        ASSERT_EQ(AudResOk, list.count(&output->state, &count));
        ASSERT_GE(count, 1);
        ASSERT_LE(count, 32);
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; i++) {
            char name[256] = "";
            uint8_t id[16] = {};
            ASSERT_EQ(AudResOk, list.info(&output->state, i, name, sizeof(name), id));
            names.push_back(name);
            EXPECT_NE(std::string::npos, names.back().find(" ("));
            EXPECT_EQ(')', names.back().back());
            uint8_t zeros[16] = {};
            EXPECT_NE(0, memcmp(zeros, id, 16));
            if (i > 0) {
                EXPECT_NE(names[0], names.back());
            }
        }
        char shortName[4] = "xxx";
        ASSERT_EQ(AudResOk, list.info(&output->state, 0, shortName, sizeof(shortName), nullptr));
        EXPECT_EQ(names[0].substr(0, 3), shortName);
        EXPECT_EQ(AudResInvalidParam, list.info(&output->state, count, shortName, sizeof(shortName), nullptr));
        EXPECT_EQ(AudResInvalidParam, list.info(&output->state, -1, shortName, sizeof(shortName), nullptr));
    }

    uint32_t caps = 0, speakerMode = 0;
    int32_t low = 0, high = 0;
    ASSERT_EQ(AudResOk, d.getDriverCapsEx(&output->state, 0, &caps, &low, &high, &speakerMode));
    EXPECT_GT(low, 0);
    EXPECT_EQ(low, high);
    EXPECT_TRUE(caps == 0xF8u || caps == 0xFCu) << caps;
    EXPECT_EQ(caps == 0xFCu ? speakerMode != 2u : speakerMode == 2u, true) << speakerMode;
    caps = 0;
    low = high = 0;
    ASSERT_EQ(AudResOk, d.recordGetDriverCaps(&output->state, 0, &caps, &low, &high));
    EXPECT_GT(low, 0);
    EXPECT_EQ(low, high);
    EXPECT_EQ(AudResInvalidParam, d.getDriverCapsEx(&output->state, 99, &caps, &low, &high, &speakerMode));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Automatic output from Vista on is WASAPI; it opens, plays a tone through its feeder (the device
// position moves, the mixed clock grows), stops and shuts down.
TEST(AudWasapiOutput, OpenBeginFeedEndShutdown) {
    ASSERT_GE(AudOsWindowsMajorVersion(), 6u);
    {
        AudSystem* system = AudTestSystem(AUD_OUTPUT_AUTO, 32);
        ASSERT_NE(nullptr, system);
        AudOutput* output = system->output;
        ASSERT_STREQ("Aud WASAPI Output", output->description.name);
        void* render = nullptr;
        EXPECT_EQ(AudResOk, output->description.getHandle(&output->state, &render));
        EXPECT_NE(nullptr, render);
        EXPECT_TRUE(FeedOf(output)->running);

        uint64_t mixedBefore = system->mixClock;
        AudSound* tone = AudTestSample(system, AudTestSine(440.0, 44100, 44100), 1, 44100);
        ASSERT_NE(nullptr, tone);
        AudChannelHandle channel = 0;
        ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &channel));
        EXPECT_TRUE(AudTestPlaysPast(system, channel, 4410));
        EXPECT_GT(system->mixClock, mixedBefore + 4410);
        uint32_t first = 0, later = 0;
        ASSERT_EQ(AudResOk, output->description.getPosition(&output->state, &first));
        bool moved = false;
        for (int i = 0; i < 200 && !moved; i++) {
            AudOsSleep(5);
            ASSERT_EQ(AudResOk, output->description.getPosition(&output->state, &later));
            moved = later != first;
        }
        EXPECT_TRUE(moved);
        EXPECT_LT(later, AudWasapiTestBufferFrames(output));

        ASSERT_EQ(AudResOk, output->description.stop(&output->state));
        EXPECT_FALSE(FeedOf(output)->running);
        EXPECT_EQ(nullptr, FeedOf(output)->lock);
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
    }
}

// Exclusive mode (init flag 0x100) asks the endpoint itself for the format. The test prefix's
// endpoint refuses the mixer's there: that is the format error, not a device failure.
TEST(AudWasapiOutput, RefusedExclusiveFormatIsAFormatError) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_WASAPI));
    EXPECT_EQ(AudResult(59), AudSystemInit(system, 8, 0x100, nullptr));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// With the device stopped and its queue emptied, a lock of the whole buffer is an exact fit and
// takes it; with the buffer queued again, a lock of one frame is empty.
TEST(AudWasapiOutput, LockOfTheWholeFreeBufferIsTaken) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WASAPI, 2);
    ASSERT_NE(nullptr, system);
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    ASSERT_EQ(AudResOk, d.stop(&output->state));
    ASSERT_EQ(AudResOk, AudWasapiTestResetQueue(output));
    uint32_t frames = AudWasapiTestBufferFrames(output);
    ASSERT_GT(frames, 0u);
    uint32_t bytes = 0;
    AudSamplesToBytes(frames, &bytes, system->outputChannels, system->softwareFormat);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    ASSERT_EQ(AudResOk, d.lock(&output->state, 0, bytes, &first, &second, &firstLength, &secondLength));
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(bytes, firstLength);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0u, secondLength);
    ASSERT_EQ(AudResOk, d.unlock(&output->state, first, second, firstLength, secondLength));

    uint32_t frameBytes = bytes / frames;
    ASSERT_EQ(AudResOk, d.lock(&output->state, 0, frameBytes, &first, &second, &firstLength, &secondLength));
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(0u, firstLength);
    EXPECT_EQ(AudResOk, d.unlock(&output->state, first, second, firstLength, secondLength));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Recording into a mono 16-bit sound: the ring is the capture buffer's frames; a lock that passes
// its end comes back in two parts, and the timer fills it.
TEST(AudWasapiOutput, RecordingFillsARing) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WASAPI, 2);
    ASSERT_NE(nullptr, system);
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    EXPECT_EQ(AudResInvalidParam, d.recordStart(&output->state, 0, nullptr, true));
    AudSound* target = AudTestSample(system, std::vector<int16_t>(22050), 1, 44100);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(AudResInvalidParam, d.recordStart(&output->state, 99, target, true));
    ASSERT_EQ(AudResOk, d.recordStart(&output->state, 0, target, true));

    // The whole ring in one part tells its size.
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    ASSERT_EQ(AudResOk, d.recordLock(&output->state, 0, 0xFFFFFFFFu, &first, &second, &firstLength, &secondLength));
    const uint32_t S = firstLength;
    ASSERT_GT(S, 400u);
    EXPECT_EQ(0u, S % 2);
    uint8_t* ring = static_cast<uint8_t*>(first);
    ASSERT_EQ(AudResOk, d.recordLock(&output->state, S - 100, 400, &first, &second, &firstLength, &secondLength));
    EXPECT_EQ(ring + S - 100, first);
    EXPECT_EQ(100u, firstLength);
    EXPECT_EQ(ring, second);
    EXPECT_EQ(300u, secondLength);
    EXPECT_EQ(AudResInvalidParam, d.recordLock(&output->state, S, 4, &first, &second, &firstLength, &secondLength));
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(0u, firstLength + secondLength);

    // The record timer drains the capture client into the ring. The null device captures
    // silence as fast as it is asked, so each tick takes a whole buffer: marked bytes turn to
    // silence and the write position comes round to where it was. At most five seconds of 10 ms
    // waits, so that a timer that never runs ends the test.
    memset(ring, 0x55, S);
    bool drained = false;
    for (int i = 0; i < 500 && !drained; i++) {
        AudOsSleep(10);
        drained = std::count(ring, ring + S, uint8_t(0)) == std::ptrdiff_t(S);
    }
    EXPECT_TRUE(drained);
    uint32_t cursor = 0;
    ASSERT_EQ(AudResOk, d.recordGetPosition(&output->state, &cursor));
    EXPECT_LT(cursor, S / 2);
    ASSERT_EQ(AudResOk, d.recordStop(&output->state));
    EXPECT_EQ(AudResInvalidParam, d.recordLock(&output->state, 0, 4, &first, &second, &firstLength, &secondLength));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Run by the test below in a process of its own: plays half a second of a 1 kHz tone through the
// default endpoint.
TEST(AudWasapiOutput, DISABLED_PlaysAToneForTheFilePlugin) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WASAPI, 32);
    ASSERT_NE(nullptr, system);
    AudSound* tone = AudTestSample(system, AudTestSine(1000.0, 48000, 48000), 1, 48000);
    ASSERT_NE(nullptr, tone);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &channel));
    EXPECT_TRUE(AudTestPlaysPast(system, channel, 24000));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// What WASAPI plays reaches the sound system: the test program runs again with ALSA's default
// device writing what it gets to a WAV file, and sox hears the tone at 1000 Hz.
TEST(AudWasapiOutput, SoxHearsTheMixAt1000Hz) {
    std::string exePath = LinuxPathOf(TestProgramPath());
    const char* loader = std::getenv("WINELOADER");
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_FALSE(exePath.empty());
    ASSERT_NE(nullptr, loader);
    ASSERT_NE(nullptr, prefix);
    // Only the child's ALSA sees this home: the file plugin records the default device's stream
    // and the null device behind it takes the samples away.
    std::string command =
        "mkdir home && printf 'pcm.!default { type file slave.pcm \"null\" file \"%s/played.wav\" format \"wav\" }\\n"
        "ctl.!default { type hw card 0 }\\n' \"$PWD\" >home/.asoundrc && "
        "HOME=\"$PWD/home\" WINEDEBUG=-all WINEPREFIX=" +
        LinuxQuote(prefix) + " " + LinuxQuote(loader) + " " + LinuxQuote(exePath) +
        " --gtest_also_run_disabled_tests --gtest_filter=AudWasapiOutput.DISABLED_PlaysAToneForTheFilePlugin"
        " >child.txt 2>&1; status=$?; cat child.txt >&2; [ $status -eq 0 ] || exit 3; "
        // The tone alone, of the first channel (sox's rough frequency of interleaved channels
        // would count each step twice): the silence before the first mixed block and after
        // the last goes.
        "sox played.wav -n remix 1 silence 1 0.001 1% reverse silence 1 0.001 1% reverse stat 2>&1";
    LinuxResult result = LinuxRun({"wine64", "sox", "libasound2"}, command);
    ASSERT_EQ(0, result.exitCode) << result.out << result.err;
    size_t at = result.out.find("Rough   frequency:");
    ASSERT_NE(std::string::npos, at) << result.out;
    double frequency = std::atof(result.out.c_str() + at + strlen("Rough   frequency:"));
    EXPECT_NEAR(1000.0, frequency, 20.0) << result.out;
    at = result.out.find("Length (seconds):");
    ASSERT_NE(std::string::npos, at) << result.out;
    EXPECT_GT(std::atof(result.out.c_str() + at + strlen("Length (seconds):")), 0.4) << result.out;
}
