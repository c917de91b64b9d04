/*
 * Runs the start, update and stop of recording against a fake driver, so no capture device is
 * needed. The fixture replaces the record callbacks of a no-sound system's output, and the
 * callbacks share one global recorder that is reset before each test. A test fills the ring,
 * starts a recording, moves the cursor by hand, runs the update itself and compares the sound's
 * bytes with the ring. The ring and its frame size have to be set before the start, because the
 * fake start derives the driver's buffer length from them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "External/Src/Aud/src/aud_test.h"

namespace {

// A driver that records into a ring the test fills and whose cursor the test sets.
struct FakeRecorder {
    std::vector<uint8_t> ring;
    // Two bytes suit 16-bit mono; the 8-bit test sets one before it starts recording.
    uint32_t frameBytes = 2;
    uint32_t cursor = 0;
    int32_t starts = 0;
    int32_t stops = 0;
    AudResult stopResult = AudResOk;
};
// Global because the callbacks are plain functions and get no pointer to the fixture.
FakeRecorder s_recorder;

AudResult FakeStart(AudOutputState* state, int32_t, AudSound*, bool) {
    s_recorder.starts++;
    // Replaces the length that the start took from the sound by the ring's own: 2000 bytes of
    // 2-byte frames make 1000.
    state->output->recordLength = uint32_t(s_recorder.ring.size() / s_recorder.frameBytes);
    return AudResOk;
}

AudResult FakeStop(AudOutputState*) {
    s_recorder.stops++;
    return s_recorder.stopResult;
}

AudResult FakeCursor(AudOutputState*, uint32_t* samples) {
    *samples = s_recorder.cursor;
    return AudResOk;
}

// Offset and length are bytes. In a ring of 2000, 400 bytes from 1800 give 200 at the end and 200
// from the start; a range that ends exactly at 2000 has no second part.
AudResult FakeLock(AudOutputState*, uint32_t offset, uint32_t length, void** first, void** second,
                   uint32_t* firstLength, uint32_t* secondLength) {
    uint32_t size = uint32_t(s_recorder.ring.size());
    *first = s_recorder.ring.data() + offset;
    *firstLength = offset + length > size ? size - offset : length;
    *second = offset + length > size ? s_recorder.ring.data() : nullptr;
    *secondLength = offset + length > size ? offset + length - size : 0;
    return AudResOk;
}

AudResult FakeUnlock(AudOutputState*, void*, void*, uint32_t, uint32_t) {
    return AudResOk;
}

struct RecordTest : ::testing::Test {
    void SetUp() override {
        s_recorder = FakeRecorder();
        system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
        ASSERT_NE(nullptr, system);
        AudOutputDescription& d = system->output->description;
        d.recordStart = FakeStart;
        d.recordStop = FakeStop;
        d.recordGetPosition = FakeCursor;
        d.recordLock = FakeLock;
        d.recordUnlock = FakeUnlock;
    }
    // Runs even when SetUp failed its assertion, hence the check for null.
    void TearDown() override {
        if (system) {
            EXPECT_EQ(AudResOk, AudSystemRelease(system));
        }
    }
    // A sound of `frames` frames of `format`, mono, at 8000 Hz, filled with `fill`.
    AudSound* Sound(uint32_t format, uint32_t frames, uint8_t fill) {
        AudWaveFormat wave;
        memset(&wave, 0, sizeof(wave));
        wave.format = format;
        wave.channels = 1;
        wave.frequency = 8000;
        wave.lengthSamples = frames;
        AudSound* sound = nullptr;
        // The sample is created straight through the software output, whose description keeps its
        // own callbacks for that.
        AudOutput* software = system->softwareOutput;
        if (software->description.createSample(&software->state, AUD_MODE_SOFTWARE | AUD_MODE_2D, &wave, &sound) !=
            AudResOk)
            return nullptr;
        memset(Data(sound), fill, sound->lengthBytes);
        return sound;
    }
    // Tests go on using the pointer after the unlock, and across later updates, so this relies on
    // the sound's data staying where it is.
    static uint8_t* Data(AudSound* sound) {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t a = 0, b = 0;
        AudSoundLock(sound, 0, sound->lengthBytes, &first, &second, &a, &b);
        AudSoundUnlock(sound, first, second, a, b);
        return static_cast<uint8_t*>(first);
    }
    AudSystem* system = nullptr;
};

std::vector<int16_t> Ring16(uint32_t frames) {
    std::vector<int16_t> values(frames);
    // The values differ at every index and stay within 16 bits (the last of 1000 is 999 * 17 + 1 =
    // 16984), so a copy from the wrong place cannot match.
    for (uint32_t i = 0; i < frames; i++)
        values[i] = int16_t(i * 17 + 1);
    return values;
}

}  // namespace

TEST_F(RecordTest, StartAndStopCheckTheirArguments) {
    // Created but not initialized, which is what both calls refuse before they look at the sound.
    AudSystem* fresh = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&fresh));
    EXPECT_EQ(AudResNotInitialized, IAudSystemRecordStart(fresh, 0, nullptr, false));
    EXPECT_EQ(AudResNotInitialized, IAudSystemRecordStop(fresh));
    EXPECT_EQ(AudResOk, AudSystemRelease(fresh));

    EXPECT_EQ(AudResInvalidParam, IAudSystemRecordStart(system, 0, nullptr, false));
    AudSound* sound = Sound(AUD_FORMAT_PCM16, 100, 0);
    ASSERT_NE(nullptr, sound);
    // Taking the callback away stands for a driver that cannot record; it is put back for the rest
    // of the test.
    system->output->description.recordStart = nullptr;
    EXPECT_EQ(AudResUnsupported, IAudSystemRecordStart(system, 0, sound, false));
    system->output->description.recordStart = FakeStart;

    s_recorder.ring.assign(200, 0);
    ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, 0, sound, false));
    EXPECT_TRUE(system->output->recording);
    EXPECT_EQ(100u, system->output->recordLength);
    // A second start stops the first recording.
    ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, 0, sound, true));
    EXPECT_EQ(2, s_recorder.starts);
    EXPECT_EQ(1, s_recorder.stops);
    // The driver's error has to reach the caller, and the recording has to be cleared all the
    // same.
    s_recorder.stopResult = AudResOutputDriver;
    EXPECT_EQ(AudResOutputDriver, IAudSystemRecordStop(system));
    EXPECT_FALSE(system->output->recording);
    EXPECT_EQ(nullptr, system->output->recordSound);
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

// The update copies what lies between its read position and the cursor, across the ring's end,
// and stops at the sound's end (or wraps there when looping).
TEST_F(RecordTest, UpdateCopiesFromReadPositionToCursor) {
    std::vector<int16_t> ring = Ring16(1000);
    s_recorder.ring.resize(2000);
    memcpy(s_recorder.ring.data(), ring.data(), 2000);
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        AudSound* sound = Sound(AUD_FORMAT_PCM16, 600, 0);
        ASSERT_NE(nullptr, sound);
        // The first round leaves the cursor at 100, which the second would take for 100 new
        // frames.
        s_recorder.cursor = 0;
        ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, 0, sound, loop));
        AudOutput* output = system->output;
        EXPECT_EQ(1000u, output->recordLength);

        s_recorder.cursor = 250;
        ASSERT_EQ(AudResOk, AudOutputRecordUpdate(output));
        EXPECT_EQ(250u, output->recordPosition);
        EXPECT_EQ(250u, output->recordReadPosition);
        const int16_t* data = reinterpret_cast<const int16_t*>(Data(sound));
        EXPECT_EQ(0, memcmp(data, ring.data(), 250 * 2));
        // The sound was filled with zeros, so this shows that nothing was copied past the cursor.
        EXPECT_EQ(0, data[250]);

        // The cursor wrapped: 850 new samples, more than the sound has room for.
        s_recorder.cursor = 100;
        ASSERT_EQ(AudResOk, AudOutputRecordUpdate(output));
        if (!loop) {
            // Full at 600: the rest stays in the driver's ring.
            EXPECT_FALSE(output->recording);
            // Only 350 of the 850 frames fit behind the first 250, so reading stops at 250 + 350 =
            // 600.
            EXPECT_EQ(600u, output->recordReadPosition);
            EXPECT_EQ(0, memcmp(data + 250, ring.data() + 250, 350 * 2));
        } else {
            // All 850 are taken: 350 up to the sound's end, then 500 from its start. The read
            // position is (250 + 850) % 1000 = 100.
            EXPECT_EQ(100u, output->recordReadPosition);
            // Frames 500 to 599 are the only ones the wrapped part has not overwritten.
            EXPECT_EQ(0, memcmp(data + 500, ring.data() + 500, 100 * 2));
            EXPECT_TRUE(output->recording);
            EXPECT_EQ(500u, output->recordPosition);
            // After the wrap the sound's start holds the ring from 600 on, round its end.
            EXPECT_EQ(0, memcmp(data, ring.data() + 600, 400 * 2));
            EXPECT_EQ(0, memcmp(data + 400, ring.data(), 100 * 2));
        }
        // Nothing new, nothing copied.
        uint32_t before = output->recordPosition;
        // Without looping, 500 frames still wait between 600 and the cursor at 100; the cleared
        // recording flag is what holds them back.
        ASSERT_EQ(AudResOk, AudOutputRecordUpdate(output));
        EXPECT_EQ(before, output->recordPosition);
        ASSERT_EQ(AudResOk, IAudSystemRecordStop(system));
        EXPECT_EQ(AudResOk, AudSoundRelease(sound));
    }
}

// Captured 8-bit data is unsigned; the sound's 8-bit is signed.
TEST_F(RecordTest, UpdateMakesEightBitDataSigned) {
    s_recorder.frameBytes = 1;
    s_recorder.ring = {0x80, 0x81, 0x7F, 0x00, 0xFF, 0x90, 0x80, 0x80};
    AudSound* sound = Sound(AUD_FORMAT_PCM8, 8, 0x55);
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, 0, sound, true));
    // Six of the eight frames are captured, so the last two have to keep their fill of 0x55.
    s_recorder.cursor = 6;
    ASSERT_EQ(AudResOk, AudOutputRecordUpdate(system->output));
    const int8_t* data = reinterpret_cast<const int8_t*>(Data(sound));
    const int8_t expected[] = {0, 1, -1, -128, 127, 16, 0x55, 0x55};
    EXPECT_EQ(0, memcmp(expected, data, 8));
    ASSERT_EQ(AudResOk, IAudSystemRecordStop(system));
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

TEST_F(RecordTest, UpdateRefusesAnEmptyDriverBuffer) {
    AudSound* sound = Sound(AUD_FORMAT_PCM16, 100, 0);
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, 0, sound, true));
    // The ring is empty, so FakeStart has already set zero; setting it here keeps the case
    // independent of the fake.
    system->output->recordLength = 0;
    EXPECT_EQ(AudResInvalidParam, AudOutputRecordUpdate(system->output));
    ASSERT_EQ(AudResOk, IAudSystemRecordStop(system));
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}
