/*
 * Checks sounds from creation to release against small generated inputs whose right answers can be
 * worked out by hand. Sixteen-bit PCM in memory goes through the create call with a record
 * describing it, and the resulting sound is then played, locked, regrouped into loops or queried.
 * One case compares a written wave file with the PCM that went in, while the others run on the
 * output without a device and look at result codes, fields and sample memory. The non-blocking
 * case also depends on a file-level list that its callback fills. Sounds need a running system, so
 * each test builds its own first and releases it last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "testkit/linux.h"

namespace {

// The sound system's road: 16-bit PCM in memory, described by the record, copied into a sample.
const uint32_t ROAD_MODE = AUD_MODE_RAW | AUD_MODE_MEMORY | AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_LOOP_OFF;

}  // namespace

// The sound system's road end to end: sox makes a stereo 48 kHz file, its raw PCM becomes a sound
// from memory, and the wave writer at 48 kHz writes out the same samples.
TEST(AudCreateSound, RawMemorySoundPlaysOutAsSoxDecodesIt) {
    // The second sox call strips the header of in.wav, so its standard output holds nothing but
    // the interleaved 16-bit samples that the comparison needs.
    LinuxResult raw = LinuxRun({"sox"},
                               "sox -n -r 48000 -c 2 -b 16 in.wav synth 0.5 sine 440 sine 1250 gain -2 && "
                               "sox in.wav -t raw -");
    ASSERT_EQ(0, raw.exitCode) << raw.err;
    // 48000 frames a second times 2 channels times 2 bytes, halved for the half second, is 96000
    // bytes. A different size would make the frame counts checked below meaningless.
    ASSERT_EQ(48000u * 2 * 2 / 2, raw.out.size());
    const char* name = "aud_sound_raw_test.wav";
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 32, 0, const_cast<char*>(name));
    ASSERT_NE(nullptr, system);
    AudCreateSoundInfo info = AudTestRawInfo(uint32_t(raw.out.size()), 2, 48000);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, raw.out.data(), ROAD_MODE, &info, &sound));
    EXPECT_EQ(AUD_OPENSTATE_READY, sound->openState);
    // Length counts frames, not bytes: 96000 bytes divided by 4 bytes a stereo frame gives 24000.
    EXPECT_EQ(24000u, sound->length);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, sound, false, &channel));
    // Between them the 26 updates have to write at least the 24000 frames of the sound, so about
    // 924 frames each on average (24000 / 26 = 923.08). With fewer or smaller updates the size
    // check below fails.
    for (int i = 0; i < 26; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    // The release comes before the file is read back, so that the comparison works on the output
    // of a finished run.
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::vector<int16_t> expected = AudTestSamples(raw.out);
    std::vector<int16_t> written = AudTestSamples(AudTestWavData(AudTestReadFile(name)));
    // This also guards the indexing below, which reads the written samples by positions taken from
    // the expected ones. A longer file is accepted, and its tail is checked separately.
    ASSERT_GE(written.size(), expected.size());
    // A channel fades its level in over the first 64 samples of its first block.
    const size_t ramp = 64 * 2;
    int worst = 0;
    // The index runs over interleaved values, so left and right are compared alike, and the fade
    // of 64 frames covers the first 128 of them.
    for (size_t i = 0; i < expected.size(); i++) {
        // Within the fade the exact gain is not checked, only that no sample comes out louder than
        // its source, give or take one step. After it the largest difference is gathered, so one
        // number reports the whole sound.
        if (i < ramp)
            ASSERT_LE(std::abs(int(written[i])), std::abs(int(expected[i])) + 1) << "at " << i;
        else
            worst = std::max(worst, std::abs(int(written[i]) - int(expected[i])));
    }
    // One step of a 16-bit sample is allowed for rounding on the way through the mixer.
    EXPECT_LE(worst, 1);
    // Whatever the updates wrote beyond the 24000 frames has to be silence, which shows that the
    // channel stopped at the end and did not loop.
    for (size_t i = expected.size(); i < written.size(); i++)
        ASSERT_EQ(0, written[i]) << "after the sound, at " << i;
    // A failing run leaves its wave file on disk, and so does an assertion that returns early,
    // because this line is then not reached.
    if (!HasFailure())
        remove(name);
}

// The checks of create-sound and of its open that come before any file is read.
TEST(AudCreateSound, RefusalsBeforeAnyFile) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    std::vector<int16_t> pcm(64, 100);
    const char* data = reinterpret_cast<const char*>(pcm.data());
    // Each row breaks one thing. Size, channels and seek unit matter only in rows with the memory
    // bit, since the file rows are created with no record at all.
    struct Case {
        const char* what;
        const char* name;
        uint32_t mode;
        int32_t size;
        int32_t channels;
        uint32_t seekUnit;
        AudResult result;
    } cases[] = {
        {"raw without channels", data, ROAD_MODE, AUD_CREATESOUNDINFO_SIZE, 0, 0, AudResInvalidParam},
        {"record of 107 bytes", data, ROAD_MODE, 107, 1, 0, AudResInvalidParam},
        {"null name", nullptr, ROAD_MODE, AUD_CREATESOUNDINFO_SIZE, 1, 0, AudResInvalidParam},
        {"stream seeking in unit 3", data, ROAD_MODE | AUD_MODE_STREAM, AUD_CREATESOUNDINFO_SIZE, 1, 3,
         AudResInvalidParam},
        {"missing file", "aud_no_such_file.wav", AUD_MODE_SOFTWARE, AUD_CREATESOUNDINFO_SIZE, 0, 0,
         AudResFileNotFound},
        {"empty file name", "", AUD_MODE_SOFTWARE, AUD_CREATESOUNDINFO_SIZE, 0, 0, AudResFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudCreateSoundInfo info = AudTestRawInfo(uint32_t(pcm.size() * 2), c.channels, 8000);
        // The record starts out valid and is then spoiled by the row: a size of 107 bytes, for
        // instance, has to be refused even though the other fields are good.
        info.size = c.size;
        info.initialSeekUnit = c.seekUnit;
        // The file rows pass a null record, which shows that a missing file is reported as such
        // and not as a bad parameter.
        bool memory = (c.mode & AUD_MODE_MEMORY) != 0;
        AudSound* sound = nullptr;
        EXPECT_EQ(c.result, AudSystemCreateSound(system, c.name, c.mode, memory ? &info : nullptr, &sound));
        // A refused create must not leave a half-made sound in the caller's pointer.
        EXPECT_EQ(nullptr, sound);
    }
    EXPECT_EQ(AudResInvalidParam, AudSystemCreateSound(system, data, ROAD_MODE, nullptr, nullptr));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    // This system is created but not initialised. The same kind of call that is valid on a running
    // system has to fail here with its own code, not as an invalid parameter.
    AudSystem* idle = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&idle));
    AudSound* sound = nullptr;
    // 128 bytes are exactly the 64 samples of two bytes in the buffer above.
    AudCreateSoundInfo info = AudTestRawInfo(128, 1, 8000);
    EXPECT_EQ(AudResNotInitialized, AudSystemCreateSound(idle, data, ROAD_MODE, &info, &sound));
    ASSERT_EQ(AudResOk, AudSystemRelease(idle));
}

// The mode bits a sound ends up with: 3D-only bits leave a 2D sound and make a sound 3D, a
// sound without hardware voices is mixed in software, and the loop bit is the one asked for.
TEST(AudCreateSound, ModeCleanup) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    std::vector<int16_t> pcm(400, 7);
    const uint32_t base = AUD_MODE_RAW | AUD_MODE_MEMORY;
    // A row passes when every bit of set is present and every bit of clear is absent; bits named
    // in neither are not checked. The last row asks for neither a loop nor a dimension, and so
    // pins down the defaults, loop off and 2D.
    struct Case {
        uint32_t mode;
        uint32_t set;
        uint32_t clear;
    } cases[] = {
        {base | AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_3D_INVERSE_ROLLOFF, AUD_MODE_2D,
         AUD_MODE_3D | AUD_MODE_3D_INVERSE_ROLLOFF},
        {base | AUD_MODE_SOFTWARE | AUD_MODE_3D_HEAD_RELATIVE, AUD_MODE_3D | AUD_MODE_3D_HEAD_RELATIVE, AUD_MODE_2D},
        {base | AUD_MODE_HARDWARE | AUD_MODE_2D, AUD_MODE_SOFTWARE, AUD_MODE_HARDWARE},
        {base | AUD_MODE_SOFTWARE | AUD_MODE_LOOP_NORMAL, AUD_MODE_LOOP_NORMAL | AUD_MODE_2D, AUD_MODE_LOOP_OFF},
        {base | AUD_MODE_SOFTWARE, AUD_MODE_LOOP_OFF | AUD_MODE_2D, AUD_MODE_LOOP_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        AudCreateSoundInfo info = AudTestRawInfo(uint32_t(pcm.size() * 2), 1, 22050);
        AudSound* sound = nullptr;
        ASSERT_EQ(AudResOk, AudSystemCreateSound(system, reinterpret_cast<const char*>(pcm.data()), c.mode, &info,
                                                 &sound));
        // Comparing with the whole mask, not with zero, makes the row fail when even one of
        // several wanted bits is missing.
        EXPECT_EQ(c.set, sound->mode & c.set);
        EXPECT_EQ(0u, sound->mode & c.clear);
        EXPECT_EQ(AUD_CODEC_TYPE_RAW, sound->type);
        // Releasing inside the loop keeps the rows independent, as no sound of an earlier row is
        // still around.
        AudSoundRelease(sound);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The sound object's settings and queries as the sound system's road leaves them.
TEST(AudSoundObject, SettingsAreClampedOrRefusedAsTabled) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    // 2000 mono samples at 8000 Hz: 4000 bytes, or a quarter of a second. The length and loop
    // numbers further down all come from this.
    std::vector<int16_t> pcm(2000, 0);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = int16_t(i);
    AudCreateSoundInfo info = AudTestRawInfo(uint32_t(pcm.size() * 2), 1, 8000);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, reinterpret_cast<const char*>(pcm.data()),
                                             ROAD_MODE | AUD_MODE_LOW_MEMORY, &info, &sound));
    char name[16];
    ASSERT_EQ(AudResOk, IAudSoundGetName(sound, name, sizeof(name)));
    // This is the text the getter hands out when a sound's name pointer is null, so the test pins
    // that the sound was created without a name.
    EXPECT_STREQ("(null)", name);
    EXPECT_EQ(AudResInvalidParam, IAudSoundGetName(sound, nullptr, 16));

    // Volume -1 is raised to 0, pan 3 is cut to 1 and priority 300 to 256, while the frequency is
    // taken as given.
    ASSERT_EQ(AudResOk, sound->SetDefaults(11025.0f, -1.0f, 3.0f, 300));
    float frequency = 0, volume = 9, pan = 0;
    int32_t priority = 0;
    IAudSoundGetDefaults(sound, &frequency, &volume, &pan, &priority);
    EXPECT_EQ(11025.0f, frequency);
    EXPECT_EQ(0.0f, volume);
    EXPECT_EQ(1.0f, pan);
    EXPECT_EQ(256, priority);
    // NaN fails every ordinary comparison, so it needs a rule of its own: it becomes the lower
    // bound, here 0. The other two values test the low ends, with -3 becoming -1 and -5 becoming
    // 0.
    ASSERT_EQ(AudResOk, sound->SetDefaults(8000.0f, NAN, -3.0f, -5));
    IAudSoundGetDefaults(sound, nullptr, &volume, &pan, &priority);
    EXPECT_EQ(0.0f, volume);
    EXPECT_EQ(-1.0f, pan);
    EXPECT_EQ(0, priority);

    ASSERT_EQ(AudResOk, sound->SetVariations(10.0f, 0.5f, 0.25f));
    // A negative variation means leave the old value, so 10 and 0.5 survive, whereas 0 is a real
    // value and replaces 0.25.
    ASSERT_EQ(AudResOk, sound->SetVariations(-1.0f, -0.5f, 0.0f));
    IAudSoundGetVariations(sound, &frequency, &volume, &pan);
    EXPECT_EQ(10.0f, frequency);
    EXPECT_EQ(0.5f, volume);
    EXPECT_EQ(0.0f, pan);

    EXPECT_EQ(AudResInvalidParam, sound->Set3DMinMaxDistance(5.0f, 4.0f));
    EXPECT_EQ(AudResInvalidParam, sound->Set3DMinMaxDistance(-1.0f, 4.0f));
    // Equal distances are allowed; only a minimum above the maximum, or a negative value, is
    // refused.
    EXPECT_EQ(AudResOk, sound->Set3DMinMaxDistance(4.0f, 4.0f));
    // Cone values are clamped where distances are refused: -10 degrees becomes 0, 400 becomes 360
    // and a volume of 1.5 becomes 1.
    ASSERT_EQ(AudResOk, sound->Set3DCone(-10.0f, 400.0f, 1.5f));
    float inside = 1, outside = 1, outsideVolume = 0;
    IAudSoundGet3DCone(sound, &inside, &outside, &outsideVolume);
    EXPECT_EQ(0.0f, inside);
    EXPECT_EQ(360.0f, outside);
    EXPECT_EQ(1.0f, outsideVolume);

    // Only the points after the first are checked.
    AudRolloffPoint loudStart[] = {{0.0f, 2.0f, 0.0f}, {5.0f, 0.5f, 0.0f}};
    // The second point's volume of 2 lies above the limit of 1, so this curve is refused although
    // its distances are in order.
    AudRolloffPoint loudLater[] = {{0.0f, 1.0f, 0.0f}, {5.0f, 2.0f, 0.0f}};
    // Both points lie at distance 3, and distances have to grow strictly, so equality is enough to
    // refuse the curve.
    AudRolloffPoint backwards[] = {{3.0f, 1.0f, 0.0f}, {3.0f, 0.5f, 0.0f}};
    EXPECT_EQ(AudResOk, IAudSoundSetCustomRolloff(sound, loudStart, 2));
    EXPECT_EQ(AudResInvalidParam, IAudSoundSetCustomRolloff(sound, loudLater, 2));
    EXPECT_EQ(AudResInvalidParam, IAudSoundSetCustomRolloff(sound, backwards, 2));
    EXPECT_EQ(AudResInvalidParam, IAudSoundSetCustomRolloff(sound, loudStart, -1));
    const AudRolloffPoint* points = nullptr;
    int32_t pointCount = 0;
    IAudSoundGetCustomRolloff(sound, &points, &pointCount);
    // The very same pointer comes back: the sound keeps the caller's array and makes no copy, so
    // the array has to outlive its use. It also shows that the three refused calls left the
    // accepted curve in place.
    EXPECT_EQ(loudStart, points);
    EXPECT_EQ(2, pointCount);

    uint32_t length = 0;
    ASSERT_EQ(AudResOk, IAudSoundGetLength(sound, &length, AUD_TIME_MS));
    // 2000 samples times 1000 divided by 8000 Hz is 250 ms.
    EXPECT_EQ(250u, length);
    ASSERT_EQ(AudResOk, IAudSoundGetLength(sound, &length, AUD_TIME_PCM_BYTES));
    EXPECT_EQ(4000u, length);
    // The field is written directly to reach the case where no time can be worked out. The query
    // then still succeeds and reports the unknown length instead of dividing by zero.
    sound->defaultFrequency = 0.0f;
    ASSERT_EQ(AudResOk, IAudSoundGetLength(sound, &length, AUD_TIME_MS));
    EXPECT_EQ(0xFFFFFFFFu, length);
    // The rate is put back because the loop start below is given in milliseconds and has to
    // convert at 8000 Hz.
    sound->defaultFrequency = 8000.0f;

    // Loop settings: an end of 0 loops the whole sound; loop off wins over loop normal; a loop
    // count of 0 switches looping off.
    ASSERT_EQ(AudResOk, sound->SetLoopPoints(0, AUD_TIME_PCM, 0, AUD_TIME_PCM));
    EXPECT_EQ(0u, sound->loopStart);
    EXPECT_EQ(2000u, sound->loopLength);
    EXPECT_EQ(AudResInvalidParam, sound->SetLoopPoints(500, AUD_TIME_PCM, 400, AUD_TIME_PCM));
    // Raw bytes cannot be turned into a sample position here, which is reported as a format error
    // and not as a bad parameter.
    EXPECT_EQ(AudResFormat, sound->SetLoopPoints(0, AUD_TIME_RAW_BYTES, 10, AUD_TIME_PCM));
    // Start and end may use different units. 25 ms at 8000 Hz is sample 200, and 402 bytes of mono
    // 16-bit is sample 201. The end is inclusive, so the length is 201 - 200 + 1 = 2.
    ASSERT_EQ(AudResOk, sound->SetLoopPoints(25, AUD_TIME_MS, 402, AUD_TIME_PCM_BYTES));
    EXPECT_EQ(200u, sound->loopStart);
    EXPECT_EQ(2u, sound->loopLength);
    ASSERT_EQ(AudResOk, sound->SetMode(AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL));
    EXPECT_EQ(AUD_MODE_LOOP_OFF, sound->mode & (AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI));
    // A count other than 0 turns looping on by itself, even though the mode was loop off just
    // before.
    ASSERT_EQ(AudResOk, sound->SetLoopCount(3));
    EXPECT_EQ(AUD_MODE_LOOP_NORMAL, sound->mode & (AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL));
    ASSERT_EQ(AudResOk, sound->SetLoopCount(0));
    EXPECT_EQ(AUD_MODE_LOOP_OFF, sound->mode & (AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL));

    // Sync points list in offset order whatever the order they were added in.
    for (uint32_t offset : {500u, 100u, 300u})
        ASSERT_EQ(AudResOk, IAudSoundAddSyncPoint(sound, offset, AUD_TIME_PCM, nullptr, nullptr, 0, true));
    // Added as 500, 100, 300, the points have to come back as 100, 300, 500, and their stored
    // index must follow the sorted place, not the order of adding.
    for (int32_t i = 0; i < 3; i++) {
        AudSyncPoint* point = nullptr;
        ASSERT_EQ(AudResOk, IAudSoundGetSyncPoint(sound, i, &point));
        EXPECT_EQ(100u + 200u * uint32_t(i), point->offset);
        EXPECT_EQ(i, point->index);
    }
    AudSyncPoint* point = nullptr;
    EXPECT_EQ(AudResInvalidParam, IAudSoundGetSyncPoint(sound, 3, &point));
    EXPECT_EQ(AudResInvalidParam, IAudSoundAddSyncPoint(sound, 1, AUD_TIME_RAW_BYTES, nullptr, nullptr, 0, false));

    // The base kinds refuse locks; a released sound is no handle any more.
    AudSound plain;
    // The refusal comes before any argument is looked at, so null out pointers do no harm and the
    // sound needs no system.
    EXPECT_EQ(AudResCommandRefused, plain.Lock(0, 4, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(AudResOk, AudSoundRelease(sound));
    // The second call has to find out from the pointer value alone that the sound is gone, as its
    // memory may no longer be read.
    EXPECT_EQ(AudResInvalidHandle, AudSoundRelease(sound));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The guard frames after a software sample's loop end, and its locks.
TEST(AudSoftwareSample, GuardFramesFollowTheLoopMode) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    std::vector<int16_t> pcm(1200);
    // Each frame holds its own number plus one, so any value read from the sample tells which
    // frame it was copied from.
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = int16_t(i + 1);
    AudSound* sample = AudTestSample(system, pcm, 1, 8000);
    ASSERT_NE(nullptr, sample);
    // The end is inclusive, so the loop covers frames 0 to 999 and the guard is frames 1000 to
    // 1003. These lie inside the 1200 frames of real data, which therefore has to be saved and
    // given back.
    ASSERT_EQ(AudResOk, sample->SetLoopPoints(0, AUD_TIME_PCM, 999, AUD_TIME_PCM));
    const int16_t* data = static_cast<const int16_t*>(sample->data);
    // With a forward loop the guard repeats the loop's start, so frame 1000 reads 1, like frame 0.
    ASSERT_EQ(AudResOk, sample->SetMode(AUD_MODE_LOOP_NORMAL));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(data[i], data[1000 + i]);
    // Without a loop the sample's own frames must be back, 1001 to 1004.
    ASSERT_EQ(AudResOk, sample->SetMode(AUD_MODE_LOOP_OFF));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(1001 + i, data[1000 + i]);
    // A loop that turns round continues backwards after its end, so frames 1000, 1001 and so on
    // mirror 999, 998 and so on, and read 1000, 999, 998, 997.
    ASSERT_EQ(AudResOk, sample->SetMode(AUD_MODE_LOOP_BIDI));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(data[999 - i], data[1000 + i]);

    // A lock at the guard's first byte gives the own bytes back first; one before it does not.
    ASSERT_EQ(AudResOk, sample->SetMode(AUD_MODE_LOOP_NORMAL));
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    // Four bytes from 1998 cover frames 999 and 1000. The range reaches the guard but starts
    // before it, so the guard's copy of frame 0 stays visible.
    ASSERT_EQ(AudResOk, AudSoundLock(sample, 1998, 4, &first, &second, &firstLength, &secondLength));
    EXPECT_EQ(1, data[1000]);
    // Byte 2000 is frame 1000, the first of the guard, so the caller has to see the sample's own
    // 1001 there.
    ASSERT_EQ(AudResOk, AudSoundLock(sample, 2000, 4, &first, &second, &firstLength, &secondLength));
    EXPECT_EQ(1001, data[1000]);
    // Unlocking brings the guard back, otherwise the loop would run on into the sample's own
    // frames.
    ASSERT_EQ(AudResOk, AudSoundUnlock(sample, first, second, firstLength, secondLength));
    EXPECT_EQ(1, data[1000]);

    // A lock past the end wraps to the start; one outside the data is refused with nothing given.
    ASSERT_EQ(AudResOk, AudSoundLock(sample, 2400 - 40, 100, &first, &second, &firstLength, &secondLength));
    // The sample is 2400 bytes long and the lock starts at 2360, which leaves 40 bytes to the end
    // and 60 to take from the start.
    EXPECT_EQ(40u, firstLength);
    EXPECT_EQ(60u, secondLength);
    EXPECT_EQ(sample->data, second);
    // The offset just past the last byte is already outside. The pointers still hold values from
    // the lock before, so finding null and 0 shows that a refusal clears them.
    EXPECT_EQ(AudResInvalidParam, AudSoundLock(sample, 2400, 4, &first, &second, &firstLength, &secondLength));
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(0u, firstLength);
    // A length above the whole sample is refused even from offset 0, since it would wrap onto
    // itself.
    EXPECT_EQ(AudResInvalidParam, AudSoundLock(sample, 0, 2402, &first, &second, &firstLength, &secondLength));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

namespace {

// What the non-blocking callback saw, in the order the sounds were opened.
struct OpenSeen {
    AudSound* sound;
    AudResult result;
    // The sound's open state read inside the callback, not afterwards, so that the test can tell
    // whether it was already final at that moment.
    int32_t state;
    void* userValue;
};
std::vector<OpenSeen> s_opened;

// Runs as the sound's open callback. The user value is fetched through the sound, which shows that
// it was attached before the callback was made.
AudResult RecordOpen(AudSound* sound, AudResult result) {
    OpenSeen seen = {sound, result, sound->openState, nullptr};
    IAudSoundGetUserData(sound, &seen.userValue);
    s_opened.push_back(seen);
    return AudResOk;
}

// Waits, 2 ms at a time and five seconds at most, for the open of `sound` to end.
int32_t FinalOpenState(AudSound* sound, AudResult* result) {
    // On a timeout the last state seen is returned, which is neither ready nor error, so the
    // caller's expectation fails instead of hanging.
    int32_t state = AUD_OPENSTATE_LOADING;
    for (int i = 0; i < 2500; i++) {
        *result = IAudSoundGetOpenState(sound, &state, nullptr, nullptr);
        if (state == AUD_OPENSTATE_READY || state == AUD_OPENSTATE_ERROR)
            break;
        AudOsSleep(2);
    }
    return state;
}

}  // namespace

// Non-blocking creates return at once and open on the one background thread in the order they
// were asked; the callback sees the final state and the record's user value; a failed open leaves
// a sound in the error state that refuses to play.
TEST(AudNonBlocking, OpensInOrderAndFailuresStayVisible) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    // The list lives at file level, so repeating the test in one process would otherwise start
    // with old entries.
    s_opened.clear();
    std::vector<int16_t> pcm = AudTestSine(500.0, 22050, 22050);
    // The values are never used; the three addresses serve as distinct user values.
    int tags[3] = {};
    AudSound* sounds[3] = {};
    const char* names[3] = {reinterpret_cast<const char*>(pcm.data()), "aud_no_such_file.wav",
                            reinterpret_cast<const char*>(pcm.data())};
    uint32_t modes[3] = {ROAD_MODE, AUD_MODE_SOFTWARE, ROAD_MODE};
    // The record goes out of scope on each pass while the open may still be pending, so the create
    // call must have taken what it needs from it by then. The PCM buffer, in contrast, lives until
    // the end of the test.
    for (int i = 0; i < 3; i++) {
        AudCreateSoundInfo info = AudTestRawInfo(uint32_t(pcm.size() * 2), 1, 22050);
        info.nonBlocking = RecordOpen;
        info.userData = &tags[i];
        // The missing file is accepted here as well: a failed open shows up only later, in the
        // open state and its result.
        ASSERT_EQ(AudResOk,
                  AudSystemCreateSound(system, names[i], modes[i] | AUD_MODE_NONBLOCKING, &info, &sounds[i]));
        ASSERT_NE(nullptr, sounds[i]);
    }
    AudResult results[3] = {};
    EXPECT_EQ(AUD_OPENSTATE_READY, FinalOpenState(sounds[0], &results[0]));
    EXPECT_EQ(AUD_OPENSTATE_ERROR, FinalOpenState(sounds[1], &results[1]));
    EXPECT_EQ(AUD_OPENSTATE_READY, FinalOpenState(sounds[2], &results[2]));
    EXPECT_EQ(AudResOk, results[0]);
    EXPECT_EQ(AudResFileNotFound, results[1]);
    EXPECT_EQ(AudResOk, results[2]);

    ASSERT_EQ(3u, s_opened.size());
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sounds[i], s_opened[size_t(i)].sound);
        EXPECT_EQ(results[i], s_opened[size_t(i)].result);
        EXPECT_EQ(i == 1 ? AUD_OPENSTATE_ERROR : AUD_OPENSTATE_READY, s_opened[size_t(i)].state);
        EXPECT_EQ(&tags[i], s_opened[size_t(i)].userValue);
    }
    uint32_t length = 0;
    ASSERT_EQ(AudResOk, IAudSoundGetLength(sounds[2], &length, AUD_TIME_PCM));
    EXPECT_EQ(22050u, length);

    // Starting from 1 makes the check for 0 below meaningful, since it proves that the refused
    // play cleared the handle.
    AudChannelHandle channel = 1;
    EXPECT_EQ(AudResNotReady, AudSystemPlaySound(system, -1, sounds[1], false, &channel));
    EXPECT_EQ(0u, channel);
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, sounds[0], false, &channel));
    EXPECT_NE(0u, channel);
    // A sound whose open failed is still a live handle and has to be released like one that
    // opened.
    ASSERT_EQ(AudResOk, AudSoundRelease(sounds[1]));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}
