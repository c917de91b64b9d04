/*
 * Reads the resampler and wave-table units directly, without running the mixer, and checks
 * samples, positions and end flags. Most sources are ramps in which frame n holds n + 1, so a
 * lost, repeated or shifted frame shows up as a wrong value. Speeds and positions are fixed point
 * with 32 fractional bits, so a value of one is 1 << 32. Each test builds its own no-sound system,
 * and the units are released before that system is. The later tests place samples against
 * inaccessible memory and rely on a fault to reveal a read out of bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_dsp_resampler.h"
#include "External/Src/Aud/src/aud_dsp_wavetable.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/src/aud_voice.h"
#include "base/rtl/mem.h"

namespace {

// Frames per block set for the resampler. It is smaller than most reads, so a read of 100 frames
// has to join two blocks.
const uint32_t BLOCK = 64;

// A mono 16-bit source of ramp values 1, 2, 3 ... that counts its reads.
struct Ramp {
    uint32_t length;
    // The last value handed out, and so also the number of source frames used.
    uint32_t next = 0;
    int reads = 0;
};

// Pads with zeros past the ramp's end and reports the end together with the block that holds the
// last value. With a length of 150 and blocks of 64, the third call gives 22 values, 42 zeros and
// a nonzero result.
int32_t FeedRamp(void* state, void* destination, uint32_t frames, int32_t) {
    Ramp* ramp = static_cast<Ramp*>(state);
    ramp->reads++;
    int16_t* out = static_cast<int16_t*>(destination);
    for (uint32_t f = 0; f < frames; f++)
        out[f] = ramp->next < ramp->length ? int16_t(++ramp->next) : 0;
    return ramp->next >= ramp->length;
}

// The ramp is handed over by pointer as FeedRamp's state, so it has to outlive the resampler. The
// source runs at the system's own rate, which makes the speed exactly one.
AudDspResampler* MakeResampler(AudSystem* system, Ramp* ramp) {
    AudDspDescriptionInternal description;
    memset(&description, 0, sizeof(description));
    strcpy(description.desc.name, "test resampler");
    description.blockLength = BLOCK;
    AudDspResampler* resampler = nullptr;
    EXPECT_EQ(AudResOk, AudDspResamplerCreate(system, description, &resampler));
    EXPECT_EQ(AudResOk, AudDspResamplerSetSource(resampler, FeedRamp, ramp, AUD_FORMAT_PCM16, 1));
    AudDspResamplerSetFrequency(resampler, float(system->softwareRate));
    return resampler;
}

// Calls the unit's read operation as a parent unit would. The unit may answer in a buffer other
// than the one it was given, so the result is taken from out; the vector is empty if out stays
// null.
std::vector<float> Read(AudDsp* dsp, uint32_t frames) {
    // Room for two channels, filled with a value that no test expects, so frames the unit leaves
    // unwritten are noticed.
    std::vector<float> buffer(frames * 2, -9.0f);
    float* out = nullptr;
    uint32_t length = frames;
    int32_t channels = 0;
    EXPECT_EQ(AudResOk, dsp->ops->read(dsp, buffer.data(), &out, &length, &channels));
    std::vector<float> result;
    if (out)
        result.assign(out, out + size_t(frames) * size_t(channels > 0 ? channels : 1));
    return result;
}

}  // namespace

TEST(AudResampler, SpeedOneCopiesTheSourceExactly) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    Ramp ramp{1000};
    AudDspResampler* resampler = MakeResampler(system, &ramp);
    ASSERT_EQ(AudFixed(1) << 32, resampler->speed);
    // Carries on across the reads. Their odd lengths end at frames 100, 137, 337 and 436, none of
    // them a multiple of the block length, so leftovers of a block have to survive to the next
    // read.
    uint32_t expected = 1;
    for (uint32_t chunk : {100u, 37u, 200u, 99u}) {
        std::vector<float> out = Read(&resampler->dsp, chunk);
        for (uint32_t i = 0; i < chunk; i++, expected++)
            ASSERT_EQ(float(expected) / 32768.0f, out[i]) << "frame " << expected;
    }
    AudDspRelease(&resampler->dsp);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudResampler, StartTimeInTheFutureReadsNothing) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    Ramp ramp{1000};
    AudDspResampler* resampler = MakeResampler(system, &ramp);
    resampler->startTime = system->mixClock + 100;
    std::vector<float> out = Read(&resampler->dsp, 100);
    EXPECT_EQ(std::vector<float>(100, 0.0f), out);
    // Not even a first block may be fetched ahead of time; the next read depends on this, as it
    // expects the ramp to begin at 1.
    EXPECT_EQ(0, ramp.reads);
    // Half a block later the source begins half-way into the block.
    resampler->startTime = system->mixClock + 50;
    out = Read(&resampler->dsp, 100);
    EXPECT_EQ(0.0f, out[49]);
    EXPECT_EQ(1.0f / 32768.0f, out[50]);
    AudDspRelease(&resampler->dsp);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudResampler, SourceEndingMidBlockGivesItsFramesThenSilenceAndFinishes) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    // 150 is 64 + 64 + 22, so the source ends inside its third block.
    Ramp ramp{150};
    AudDspResampler* resampler = MakeResampler(system, &ramp);
    std::vector<float> out = Read(&resampler->dsp, 256);
    for (uint32_t i = 0; i < 150; i++)
        ASSERT_EQ(float(i + 1) / 32768.0f, out[i]) << i;
    for (uint32_t i = 150; i < 256; i++)
        ASSERT_EQ(0.0f, out[i]) << i;
    EXPECT_TRUE(resampler->dsp.flags & AUD_DSP_FINISHED);
    AudDspRelease(&resampler->dsp);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudResampler, LogicalPositionWrapsAtTheLoopEnd) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    // Far longer than the reads need, so the source never ends; the logical position follows from
    // the length and loop fields set below, not from the ramp.
    Ramp ramp{100000};
    AudDspResampler* resampler = MakeResampler(system, &ramp);
    resampler->length = 4000;
    resampler->loopStart = 500;
    resampler->loopLength = 1000;
    resampler->loopMode = AUD_MODE_LOOP_NORMAL;
    resampler->loopCount = -1;
    // The loop covers frames 500 to 1499. One frame from 1498 stays inside, one from 1499 reaches
    // 1500 and becomes 500, and 150 from 1400 reach 1550 and become 550.
    struct Case {
        uint32_t from, frames, to;
    } cases[] = {{1498, 1, 1499}, {1499, 1, 500}, {1400, 150, 550}};
    for (const Case& c : cases) {
        AudDspResamplerSetPosition(resampler, c.from);
        Read(&resampler->dsp, c.frames);
        EXPECT_EQ(AudFixed(c.to) << 32, resampler->logical) << c.from << " + " << c.frames;
    }
    resampler->loopMode = AUD_MODE_LOOP_OFF;
    // Without a loop the position stops at the length: 3990 + 20 would be 4010, but 4000 is
    // expected.
    AudDspResamplerSetPosition(resampler, 3990);
    Read(&resampler->dsp, 20);
    EXPECT_EQ(AudFixed(4000) << 32, resampler->logical);
    AudDspRelease(&resampler->dsp);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

namespace {

// A wave table over `sound`, driven by a bare voice.
struct Table {
    // The unit points to the voice inside the same table, so a copied table would still refer to
    // the voice of the original.
    AudSystem* system;
    AudVoice voice;
    AudDspWaveTable unit = {};

    // The loop points are copied from the sound here; changing them on the sound afterwards does
    // not reach this voice.
    Table(AudSystem* owner, AudSound* sound, uint32_t mode) : system(owner) {
        EXPECT_EQ(AudResOk, AudDspWaveTableCreate(owner, &unit, 0, AUD_FORMAT_FLOAT));
        voice.mode = mode;
        voice.loopStart = sound->loopStart;
        voice.loopLength = sound->loopLength;
        voice.loopCount = -1;
        unit.voice = &voice;
        unit.sample = sound;
    }
    // The unit is a member of the table, not a block of its own, and this release passes false for
    // it.
    ~Table() { AudDspRelease(&unit.dsp, false); }
};

}  // namespace

TEST(AudWaveTable, DirectionFollowsTheFrequencySign) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    // Set before the tables are made, so that 44100 Hz comes out as a speed of exactly one.
    system->softwareRate = 44100;
    AudSound* sound = AudTestSample(system, AudTestSine(100.0, 44100, 1000), 1, 44100);
    {
        Table bidi(system, sound, AUD_MODE_LOOP_BIDI);
        AudDspWaveTableSetFrequency(&bidi.unit, 44100.0f);
        EXPECT_EQ(AudFixed(1) << 32, bidi.unit.speed);
        // The magnitude becomes the speed, 22050 / 44100 = 0.5 or 1 << 31, and the sign becomes
        // direction 1.
        AudDspWaveTableSetFrequency(&bidi.unit, -22050.0f);
        EXPECT_EQ(AudFixed(1) << 31, bidi.unit.speed);
        EXPECT_EQ(1, bidi.unit.direction);
        // In a bidirectional loop a positive frequency does not turn the direction back, whereas
        // the one-shot table below returns to 0.
        AudDspWaveTableSetFrequency(&bidi.unit, 22050.0f);
        EXPECT_EQ(1, bidi.unit.direction);
        Table once(system, sound, AUD_MODE_LOOP_OFF);
        AudDspWaveTableSetFrequency(&once.unit, -22050.0f);
        AudDspWaveTableSetFrequency(&once.unit, 22050.0f);
        EXPECT_EQ(0, once.unit.direction);
        // A position past the end is accepted and cut to the sample's length of 1000.
        EXPECT_EQ(AudResOk, AudDspWaveTableSetPosition(&once.unit, 5000));
        EXPECT_EQ(AudFixed(1000) << 32, once.unit.position);
        once.unit.sample = nullptr;
        EXPECT_EQ(AudResInvalidParam, AudDspWaveTableSetPosition(&once.unit, 0));
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudWaveTable, OneShotEndsInTheBlockAndStartTimeDelaysIt) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    std::vector<int16_t> pcm(300);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = int16_t(i + 1);
    AudSound* sound = AudTestSample(system, pcm, 1, 48000);
    {
        // The 512 frames read are more than the 300 of the sample, so the end falls inside a
        // single read.
        Table table(system, sound, AUD_MODE_LOOP_OFF);
        AudDspWaveTableSetFrequency(&table.unit, 48000.0f);
        std::vector<float> out = Read(&table.unit.dsp, 512);
        for (size_t i = 0; i < 300; i++)
            ASSERT_EQ(float(i + 1) / 32768.0f, out[i]) << i;
        for (size_t i = 300; i < 512; i++)
            ASSERT_EQ(0.0f, out[i]) << i;
        EXPECT_TRUE(table.unit.dsp.flags & AUD_DSP_FINISHED);

        Table late(system, sound, AUD_MODE_LOOP_OFF);
        AudDspWaveTableSetFrequency(&late.unit, 48000.0f);
        // The first 100 frames are silent, so the ramp begins at out[100] and out[199] holds its
        // hundredth value.
        late.unit.startTime = system->mixClock + 100;
        out = Read(&late.unit.dsp, 200);
        EXPECT_EQ(0.0f, out[99]);
        EXPECT_EQ(1.0f / 32768.0f, out[100]);
        EXPECT_EQ(100.0f / 32768.0f, out[199]);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// A sentence of two entries plays from one into the other without a gap.
TEST(AudWaveTable, SentencePlaysIntoItsSecondEntry) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    std::vector<int16_t> first(100), second(100);
    // The second part continues the first, 1 to 100 and then 101 to 200, so one ramp check covers
    // the join as well.
    for (int16_t i = 0; i < 100; i++) {
        first[size_t(i)] = int16_t(i + 1);
        second[size_t(i)] = int16_t(i + 101);
    }
    AudSound* parts[2] = {AudTestSample(system, first, 1, 48000), AudTestSample(system, second, 1, 48000)};
    // The parent has no samples of its own: the sentence names subsounds 0 and 1 with 100 frames
    // each, and its length is their sum. It is declared outside the inner block so that it
    // outlives the table.
    AudSound parent;
    AudSentenceEntry sentence[2] = {{0, 100}, {1, 100}};
    parent.subsounds = parts;
    parent.subsoundCount = 2;
    parent.sentence = sentence;
    parent.sentenceCount = 2;
    parent.length = 200;
    parent.loopLength = 200;
    {
        Table table(system, &parent, AUD_MODE_LOOP_OFF);
        AudDspWaveTableSetFrequency(&table.unit, 48000.0f);
        // 150 frames end half-way through the second entry, which is why the voice's sentence
        // index has to be 1 afterwards.
        std::vector<float> out = Read(&table.unit.dsp, 150);
        for (size_t i = 0; i < 150; i++)
            ASSERT_EQ(float(i + 1) / 32768.0f, out[i]) << i;
        EXPECT_EQ(1, table.voice.sentenceIndex);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

namespace {

// A raw sound of `frames` frames of a sine in `format` with `channels`, copied into a sample whose
// block ends where an inaccessible page begins (with the heap's guard pages on).
AudSound* RawSine(AudSystem* system, uint32_t format, int32_t channels, uint32_t frames) {
    // One run of values over all channels, scaled to 0.9 to stay below full scale, then converted
    // to the wanted format: 2000 values of 24 bits make 6000 bytes.
    std::vector<float> sine(size_t(frames) * size_t(channels));
    for (size_t i = 0; i < sine.size(); i++)
        sine[i] = 0.9f * sinf(float(i) * 0.05f);
    int32_t bits = 0;
    AudFormatBits(format, &bits);
    std::vector<uint8_t> raw(sine.size() * size_t(bits) / 8);
    EXPECT_EQ(AudResOk, AudPcmConvert(raw.data(), sine.data(), format, AUD_FORMAT_FLOAT, uint32_t(sine.size()), 1,
                                      1, 1.0f));
    AudCreateSoundInfo info = AudTestRawInfo(uint32_t(raw.size()), channels, 8000, format);
    AudSound* sound = nullptr;
    const char* data = reinterpret_cast<const char*>(raw.data());
    // Switched on only around the creation, so the sample's block gets its guard page and later
    // allocations are unaffected.
    MemTestUseGuardPages(true);
    EXPECT_EQ(AudResOk, AudSystemCreateSound(system, data, AUD_MODE_RAW | AUD_MODE_MEMORY | AUD_MODE_SOFTWARE |
                                                               AUD_MODE_2D | AUD_MODE_LOOP_OFF,
                                             &info, &sound));
    MemTestUseGuardPages(false);
    return sound;
}

}  // namespace

// Whatever the speed up to the 1 MHz cap, the loop, the direction and the resampling kernel, every
// read stays inside the sample and its guard frames: past them the sample's block ends at an
// inaccessible page, so a read beyond faults.
TEST(AudWaveTable, ReadsStayInsideTheSampleAtAnySpeedAndLoop) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    const uint32_t LENGTH = 1000;
    const int32_t RATE = 8000;  // the 1 MHz cap is a speed of 125 here
    struct Format {
        uint32_t format;
        int32_t channels;
    } formats[] = {{AUD_FORMAT_PCM8, 1},
                   {AUD_FORMAT_PCM16, 1},
                   {AUD_FORMAT_PCM24, 2},
                   {AUD_FORMAT_PCM32, 2},
                   {AUD_FORMAT_FLOAT, 2}};
    const double speeds[] = {0.37, 1.0, 5.2, 9.7, 29.9, 1000000.0 / RATE};
    const uint32_t modes[] = {AUD_MODE_LOOP_OFF, AUD_MODE_LOOP_NORMAL, AUD_MODE_LOOP_BIDI};
    // The whole sample, a short loop at its end, one at its start, and one of three frames that a
    // step of 125 frames passes more than 41 times.
    struct Span {
        uint32_t first, last;
    } spans[] = {{0, LENGTH - 1}, {LENGTH - 10, LENGTH - 1}, {0, 9}, {500, 502}};
    for (const Format& f : formats) {
        AudSound* sound = RawSine(system, f.format, f.channels, LENGTH);
        ASSERT_NE(nullptr, sound);
        for (const Span& span : spans) {
            // Both loop points are inclusive. They are set before a table is made, because the
            // table copies them.
            ASSERT_EQ(AudResOk, sound->SetLoopPoints(span.first, AUD_TIME_PCM, span.last, AUD_TIME_PCM));
            for (uint32_t mode : modes) {
                ASSERT_EQ(AudResOk, sound->SetMode(mode));
                for (double speed : speeds) {
                    for (int32_t method = 0; method < 4; method++) {
                        system->resampleMethod = method;
                        for (float sign : {1.0f, -1.0f}) {
                            // Some starts lie outside the loop: for the loop 500 to 502, both
                            // frame 0 and frame 999.
                            for (uint32_t start : {0u, span.first, span.last, LENGTH - 1}) {
                                SCOPED_TRACE(testing::Message()
                                             << "format " << f.format << " loop " << span.first << ".." << span.last
                                             << " mode " << mode << " speed " << speed * sign << " method "
                                             << method << " from " << start);
                                Table table(system, sound, mode);
                                // Fixing the unit's output rate makes frequency / RATE equal the
                                // wanted speed, whatever rate the system mixes at.
                                table.unit.outputRate = RATE;
                                AudDspWaveTableSetFrequency(&table.unit, sign * float(speed * RATE));
                                ASSERT_EQ(AudResOk, AudDspWaveTableSetPosition(&table.unit, start));
                                // No values are compared; the check is that no read faults. At
                                // speed one the three reads ask for 2100 frames, more than twice
                                // the sample.
                                for (int block = 0; block < 3; block++)
                                    Read(&table.unit.dsp, 700);
                            }
                        }
                    }
                }
            }
        }
        AudSoundRelease(sound);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// At the slowest speeds (a step of 2^-24 frames or less) a one-shot sample still ends at its end:
// a crawl from its last frame gets past the guard frames after half an hour at 48 kHz.
TEST(AudWaveTable, CrawlEndsAtTheSampleEnd) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, system);
    const uint32_t LENGTH = 1000;
    AudSound* sound = RawSine(system, AUD_FORMAT_PCM24, 2, LENGTH);
    ASSERT_NE(nullptr, sound);
    {
        Table table(system, sound, AUD_MODE_LOOP_OFF);
        table.unit.outputRate = 8000;
        // The step is 2^-24 of a frame, which in 32 fractional bits is 2^8 = 256.
        AudDspWaveTableSetFrequency(&table.unit, 8000.0f / 16777216.0f);
        ASSERT_EQ(AudFixed(256), table.unit.speed);
        // Set directly because 700 frames at this speed move less than a thousandth of a frame.
        // From 4 frames past the end, the read has to finish the unit and bring its position back
        // to the length.
        table.unit.position = AudFixed(LENGTH + 4) << 32;  // where the crawl has got to
        Read(&table.unit.dsp, 700);
        EXPECT_TRUE(table.unit.dsp.flags & AUD_DSP_FINISHED);
        EXPECT_EQ(AudFixed(LENGTH) << 32, table.unit.position);
    }
    AudSoundRelease(sound);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}
