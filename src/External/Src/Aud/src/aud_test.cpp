/*
 * Checks the audio engine at several depths: whole systems rendering to a wave file, the graph of
 * units and connections, and single kernels called directly. Rendered files and interpolated
 * samples are compared with what sox, Python and numpy compute, other results with worked tables
 * or a scalar formula repeated in the test. Most system tests follow one order: create, choose the
 * output and settings, initialise, drive by updates or direct calls, release. Non-real-time
 * outputs or a fake clock make the amount mixed predictable, so exact counts can be expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_kernels.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_output_builtin.h"
#include "External/Src/Aud/src/aud_pan.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "testkit/linux.h"

namespace {

// A unit that plays a sine of `frequency` hertz at half scale into its one channel.
struct SineSource {
    // Angle in radians of the next sample; it carries over between reads so that consecutive
    // blocks join without a jump.
    double phase = 0.0;
    // Radians added per generated frame, set by MakeSine for the mixer's rate; a test may rescale
    // it for another rate.
    double step = 0.0;
};

// The value is taken before the phase advances, so frame f of the first read is 0.5 sin(f * step).
// Tests that compute the expected signal themselves depend on this. The same value goes to each
// interleaved output channel, and the input is ignored.
AudResult SineRead(AudDspState* state, float*, float* out, uint32_t length, int32_t, int32_t outChannels) {
    SineSource* sine = static_cast<SineSource*>(state->instance->userData);
    for (uint32_t f = 0; f < length; f++) {
        float v = float(0.5 * sin(sine->phase));
        sine->phase += sine->step;
        for (int32_t c = 0; c < outChannels; c++)
            out[f * uint32_t(outChannels) + uint32_t(c)] = v;
    }
    return AudResOk;
}

// The unit reads `sine` through its user data each time it is pulled, so the struct must outlive
// the unit; the tests keep it in a local that lives past the system's release. At 48000 Hz a 1000
// Hz tone gives a step of about 0.1309. A failed creation is recorded and null is returned.
AudDsp* MakeSine(AudSystem* system, SineSource* sine, double frequency) {
    sine->step = 2.0 * 3.14159265358979323846 * frequency / system->softwareRate;
    AudDspDescription description;
    // Zeroing leaves every callback but the read one null.
    memset(&description, 0, sizeof(description));
    strcpy(description.name, "test sine");
    description.version = 0x10100;
    description.channels = 1;
    description.read = SineRead;
    description.userData = sine;
    AudDsp* dsp = nullptr;
    EXPECT_EQ(AudResOk, IAudSystemCreateDsp(system, &description, &dsp));
    return dsp;
}

// A sine unit mixed straight into the master group, beside the channels.
AudDsp* AddSine(AudSystem* system, SineSource* sine, double frequency) {
    AudDsp* dsp = MakeSine(system, sine, frequency);
    AudChannelGroup* master = nullptr;
    EXPECT_EQ(AudResOk, IAudSystemGetMasterChannelGroup(system, &master));
    // The unit becomes an input of the master group's own unit, so no channel, voice or resampler
    // stands between the sine and the final mix.
    EXPECT_EQ(AudResOk, AudDspAddInput(master->dsp, dsp, nullptr, nullptr, true, true));
    AudDspSetActive(dsp, true);
    return dsp;
}

// sox hears `frequency` hertz on both sides of the stereo file at `path`, at the level a centred
// mono source of half scale reaches each side: sqrt(1/2) of it.
void ExpectCentredHalfScaleTone(const std::string& path, double frequency) {
    // sox estimates the frequency of one stream of samples: each channel on its own.
    for (const char* remix : {"1", "2"}) {
        // `remix` picks one channel and `-n` discards the audio. sox prints its statistics on the
        // error stream, so they are redirected to where the test reads them.
        LinuxResult stat = LinuxRun({"sox"}, "sox " + LinuxQuote(path) + " -n remix " + remix + " stat 2>&1");
        ASSERT_EQ(0, stat.exitCode) << stat.out;
        // The number is parsed from just behind its label. The label has to be found first, since
        // an offset from npos would point outside the text.
        size_t at = stat.out.find("Rough   frequency:");
        ASSERT_NE(std::string::npos, at) << stat.out;
        // The estimate is rough, so 20 Hz are allowed; that still tells a 1000 Hz tone from the
        // 300 Hz one used below.
        EXPECT_NEAR(frequency, atof(stat.out.c_str() + at + strlen("Rough   frequency:")), 20.0) << "channel " << remix;
        at = stat.out.find("Maximum amplitude:");
        ASSERT_NE(std::string::npos, at) << stat.out;
        // Half scale times sqrt(1/2) is 0.5 * 0.7071 = 0.3536.
        EXPECT_NEAR(0.3536, atof(stat.out.c_str() + at + strlen("Maximum amplitude:")), 0.01) << "channel " << remix;
    }
}

// `count` 16-bit samples of a fixed pseudo-random sequence started from `seed`.
std::vector<int16_t> NoiseSamples(size_t count, uint32_t seed) {
    std::vector<int16_t> samples(count);
    for (int16_t& s : samples) {
        // The unsigned arithmetic wraps modulo 2^32, so a seed gives the same sequence on every
        // run.
        seed = seed * 1103515245 + 12345;
        // The upper half is used because the low bits of such a generator repeat after short
        // periods. Seed 12345 becomes 3554416254, whose upper half 54236 reads as the sample
        // -11300.
        s = int16_t(seed >> 16);
    }
    return samples;
}

}  // namespace

// The wave writer at 48 kHz, 16-bit stereo, fed a 1 kHz sample of 44.1 kHz on a channel for a
// second of updates: Debian's tools read the file as written and hear the tone.
TEST(AudWavWriter, OneSecondOfSineReadsBackThroughSoxAndPython) {
    const char* name = "aud_wavwriter_test.wav";
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 32, 0, const_cast<char*>(name));
    ASSERT_NE(nullptr, system);
    // Two seconds of tone outlast the roughly one second mixed below, so the channel must still be
    // playing when the loop ends.
    AudSound* tone = AudTestSample(system, AudTestSine(1000.0, 44100, 44100 * 2), 1, 44100);
    ASSERT_NE(nullptr, tone);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &channel));
    // Rounded up to whole blocks: 49023 / 1024 gives 47, which is 48128 frames or slightly over a
    // second.
    uint32_t blocks = (48000 + 1023) / 1024;
    // With a non-real-time output each update mixes one block in this call, so the file's length
    // depends on the number of updates and not on elapsed time.
    for (uint32_t i = 0; i < blocks; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    bool playing = false;
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(channel, &playing));
    EXPECT_TRUE(playing);
    // The file is examined only after the release, whose close still adds a block.
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::string path = AudTestLinuxPath(name);
    ASSERT_FALSE(path.empty());
    // Each soxi call prints one number on its own line: sample rate, channels, then bits per
    // sample.
    LinuxResult soxi = LinuxRun(
        {"sox"}, "soxi -r " + LinuxQuote(path) + " && soxi -c " + LinuxQuote(path) + " && soxi -b " + LinuxQuote(path));
    ASSERT_EQ(0, soxi.exitCode) << soxi.err;
    EXPECT_EQ("48000\n2\n16\n", soxi.out);

    ExpectCentredHalfScaleTone(path, 1000.0);

    // The release's close runs one last update, which writes one block more.
    uint32_t dataBytes = (blocks + 1) * 1024 * 4;
    // Python reads the header twice, by raw offsets and through its wave module. The unpack
    // pattern covers 4 + 4 + 8 + 4 + 2 + 38 + 4 + 4 = 68 bytes, so the data size is the header's
    // last field and the samples start at byte 68.
    LinuxResult python = LinuxRun(
        {"python3"}, "python3 -c " +
                         LinuxQuote("import struct, sys, wave\n"
                                    "raw = open(sys.argv[1], 'rb').read()\n"
                                    "riff, fmt, tag, data, size = struct.unpack('<4x I 8x I H 38x I I', raw[:68])\n"
                                    "w = wave.open(sys.argv[1])\n"
                                    "print(riff, fmt, tag, size, len(raw), w.getnchannels(), w.getsampwidth(),\n"
                                    "      w.getframerate(), w.getnframes())\n") +
                         " " + LinuxQuote(path));
    ASSERT_EQ(0, python.exitCode) << python.err;
    std::ostringstream expected;
    // 48 blocks of 4096 bytes are 196608 bytes of data, or 49152 frames. The RIFF size leaves out
    // its own first 8 bytes, hence 68 - 8 = 60 over the data, while the whole file is 68 over it.
    expected << dataBytes + 60 << " 40 1 " << dataBytes << " " << dataBytes + 68 << " 2 2 48000 " << dataBytes / 4
             << "\n";
    EXPECT_EQ(expected.str(), python.out);
    // After a failure the file stays on disk so it can be inspected.
    if (!HasFailure())
        remove(name);
}

// A unit played on a channel goes through the voice's own resampler at the mixer's rate: sox hears
// it at the pitch and level it was made with, and it still plays after its channel's voice was
// given a second unit.
TEST(AudWavWriter, UnitPlayedOnChannelKeepsPitchAndLevel) {
    const char* name = "aud_wavwriter_dsp_test.wav";
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 32, 0, const_cast<char*>(name));
    ASSERT_NE(nullptr, system);
    // Both must stay alive until the system is released, as the units hold pointers to them.
    SineSource first, second;
    AudDsp* replaced = MakeSine(system, &first, 300.0);
    AudDsp* played = MakeSine(system, &second, 1000.0);
    // A channel pulls the unit at the unit's own default frequency, not the mixer's.
    float unitRate = 0.0f;
    ASSERT_EQ(AudResOk, AudDspGetDefaults(played, &unitRate, nullptr, nullptr, nullptr));
    ASSERT_GT(unitRate, 0.0f);
    // MakeSine worked out the step for the mixer's rate, but here the unit produces `unitRate`
    // samples per second. At 48000 and 44100, for example, the step grows by 1.088; without this
    // the tone would come out too low by that factor.
    second.step *= system->softwareRate / double(unitRate);
    AudChannelHandle channel = 0;
    // Both calls name channel 0, so the second unit takes the place of the first. The replaced one
    // is at 300 Hz so that the frequency check would notice if it were still the one heard.
    ASSERT_EQ(AudResOk, IAudSystemPlayDsp(system, 0, replaced, false, &channel));
    ASSERT_EQ(AudResOk, IAudSystemPlayDsp(system, 0, played, false, &channel));
    for (uint32_t i = 0; i < (48000 + 1023) / 1024; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    bool playing = false;
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(channel, &playing));
    EXPECT_TRUE(playing);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::string path = AudTestLinuxPath(name);
    ASSERT_FALSE(path.empty());
    ExpectCentredHalfScaleTone(path, 1000.0);
    if (!HasFailure())
        remove(name);
}

// Calls the header writer on its own, with no system or file. The format chunk is 40 bytes in each
// case, which keeps the sample data at the same offset for plain and extended formats alike.
TEST(AudWavWriter, HeaderTagFollowsFormatAndChannels) {
    struct Case {
        uint32_t format;
        int32_t channels;
        int32_t bits;
        uint16_t tag;
        uint16_t extra;
    } cases[] = {
        {AUD_FORMAT_PCM16, 2, 16, 1, 0},
        {AUD_FORMAT_FLOAT, 2, 32, 3, 0},
        {AUD_FORMAT_FLOAT, 6, 32, 0xFFFE, 22},
    };
    for (const Case& c : cases) {
        uint8_t header[AUD_WAV_HEADER_BYTES];
        // 176400 is the number of data bytes; the RIFF size expected below is 60 more, 176460.
        AudWavWriteHeader(header, 176400, c.format, c.channels, 44100, c.bits);
        uint32_t riff, fmt;
        uint16_t tag, extra;
        // The fields lie at fixed offsets: RIFF size at 4, chunk size at 16, format tag at 20,
        // extension size at 36. Copying them straight into integers takes the host to be
        // little-endian, as the file format is.
        memcpy(&riff, header + 4, 4);
        memcpy(&fmt, header + 16, 4);
        memcpy(&tag, header + 20, 2);
        memcpy(&extra, header + 36, 2);
        EXPECT_EQ(176460u, riff);
        EXPECT_EQ(40u, fmt);
        EXPECT_EQ(c.tag, tag);
        EXPECT_EQ(c.extra, extra);
        // Byte 44 begins the sub-format identifier of the extended form, where 3 again means
        // float; for the plain tags it stays zero.
        EXPECT_EQ(c.tag == 0xFFFE ? 0x03 : 0x00, header[44]);
    }
}

// Fills the table of systems completely, so a system still alive from an earlier test in the same
// process would make one of the first fifteen creations fail.
TEST(AudSystem, SixteenthSystemIsRefusedAndFreedIndexIsReused) {
    AudSystem* systems[15];
    for (AudSystem*& system : systems)
        ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    // The pointer starts as a non-null dummy to show that a refused creation resets it to null.
    AudSystem* extra = reinterpret_cast<AudSystem*>(1);
    EXPECT_EQ(AudResNoMemory, AudSystemCreate(&extra));
    EXPECT_EQ(nullptr, extra);
    // Read before the release, because the system may not be touched afterwards.
    uint32_t freed = systems[6]->index;
    ASSERT_EQ(AudResOk, AudSystemRelease(systems[6]));
    ASSERT_EQ(AudResOk, AudSystemCreate(&systems[6]));
    EXPECT_EQ(freed, systems[6]->index);
    for (AudSystem* system : systems)
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudSystem, HandlesFromCallersAreCheckedNotTrusted) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT));
    // Both refusals must leave the system uninitialised, or the valid call after them would not
    // succeed.
    EXPECT_EQ(AudResInvalidParam, AudSystemInit(system, 4096, 0, nullptr));
    EXPECT_EQ(AudResInvalidParam, AudSystemInit(system, -1, 0, nullptr));
    ASSERT_EQ(AudResOk, AudSystemInit(system, 8, 0, nullptr));
    EXPECT_EQ(AudResAlreadyInitialized, AudSystemSetDspBufferSize(system, 512, 4));
    EXPECT_EQ(AudResAlreadyInitialized, AudSystemGetDriverCaps(system, 0, nullptr, nullptr, nullptr, nullptr));

    AudChannelHandle channel = 0;
    // Eight channels have the indexes 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(AudResInvalidParam, AudSystemGetChannel(system, 8, &channel));
    ASSERT_EQ(AudResOk, AudSystemGetChannel(system, 7, &channel));
    // A handle holds the system's index in its top 4 bits, the channel's index in the next 12 and
    // a reuse count in the low 16. Channel 7 of system 1 is 0x10070000, with the count still 0.
    EXPECT_EQ((system->index << 12 | 7) << 16, channel);
    // A channel that was never started drives no voice.
    bool playing = true;
    EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(channel, &playing));
    EXPECT_FALSE(playing);
    // A handle with a reuse count two behind the channel's is from an older start.
    system->channels[7].handleCurrent = channel | 5;
    EXPECT_EQ(AudResInvalidHandle, AudChannelStop(channel | 4));
    EXPECT_EQ(AudResInvalidHandle, AudChannelStop(channel | 5));
    EXPECT_EQ(AudResChannelReused, AudChannelStop(channel | 3));
    // The count wrapped from 65535 to 1: the difference is negative, the handle is stale.
    system->channels[7].handleCurrent = channel | 1;
    EXPECT_EQ(AudResChannelReused, AudChannelStop(channel | 0xFFFF));
    // The count skips 0 when it wraps, so a started channel cannot be confused with the count 0
    // seen in the handle of a channel that was never started.
    EXPECT_EQ(0x0001u, IAudChannelHandleAdvance(0xFFFF) & 0xFFFF);

    // After the release the old system pointer, a null one and the old channel handle must all be
    // refused. The preset outputs, true and 99, show that the queries reset them even on failure.
    AudSystem* stale = system;
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    EXPECT_EQ(AudResInvalidHandle, AudSystemUpdate(stale));
    EXPECT_EQ(AudResInvalidHandle, AudSystemUpdate(nullptr));
    playing = true;
    EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(channel, &playing));
    EXPECT_FALSE(playing);
    uint32_t position = 99;
    EXPECT_EQ(AudResInvalidHandle, AudChannelGetPosition(channel, &position, AUD_TIME_PCM));
    EXPECT_EQ(0u, position);
}

// Goes through the setters while the system is created but not initialised, the state in which
// buffer size and output may still be chosen. Refused values must leave the earlier setting in
// force.
TEST(AudSystem, SettingsBeforeInitialisation) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    EXPECT_EQ(AudResInvalidParam, AudSystemSetDspBufferSize(system, 1024, 1));
    EXPECT_EQ(AudResInvalidParam, AudSystemSetDspBufferSize(system, 0, 4));
    EXPECT_EQ(AudResInvalidParam, AudSystemSetChannelCount(system, -1));
    EXPECT_EQ(AudResPluginMissing, AudSystemSetOutput(system, 77));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND));
    // Choosing the output type already in use keeps the same object; the pointer comparison would
    // reveal one that had been rebuilt.
    AudOutput* first = system->output;
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND));
    EXPECT_EQ(first, system->output);
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_WAVWRITER_NRT));
    char name[64];
    ASSERT_EQ(AudResOk, AudSystemGetDriverInfo(system, 0, name, sizeof(name), nullptr));
    // No file name has been given at this point, so the writer reports its default one.
    EXPECT_STREQ("audoutput.wav", name);
    uint32_t caps = 0;
    ASSERT_EQ(AudResOk, AudSystemGetDriverCaps(system, 0, &caps, nullptr, nullptr, nullptr));
    EXPECT_EQ(0xFCu, caps);
    EXPECT_EQ(AudResInvalidParam, AudSystemSet3DSettings(system, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(AudResInvalidParam, AudSystemSet3DSettings(system, NAN, 1.0f, 1.0f));
    // The zero and the NaN were both refused before anything was stored, so the factor still has
    // its starting value.
    EXPECT_EQ(1.0f, system->distanceFactor);
    // Listeners run from 0 to 3, and a call that passes null for every vector is accepted.
    EXPECT_EQ(AudResOk, AudSystemSet3DListener(system, 3, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(AudResInvalidParam, AudSystemSet3DListener(system, 4, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Angles are whole degrees measured clockwise from straight ahead, the positive y direction: (1,
// 0) is 90 and (-1, 0) is 270. The origin has no direction and yields 0.
TEST(AudSpeakers, AnglesOfTheStandardPositions) {
    struct Case {
        float x, y;
        int32_t angle;
    } cases[] = {{0, 1, 0}, {1, 1, 45}, {1, 0, 90}, {1, -1, 135}, {-1, -1, 225}, {-1, 0, 270}, {-1, 1, 315}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.angle, IAudSpeakerAngle(c.x, c.y)) << c.x << "," << c.y;
}

TEST(AudSpeakers, OrderFollowsTheSpeakerMode) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(2, system->outputChannels);
    ASSERT_EQ(2, system->speakerOrderCount);
    // The order goes by rising angle, so the right speaker at 90 degrees comes before the left one
    // at 270, although its index is higher.
    EXPECT_EQ(1, system->speakerOrder[0]->index);
    EXPECT_EQ(90, system->speakerOrder[0]->angle);
    EXPECT_EQ(0, system->speakerOrder[1]->index);
    EXPECT_EQ(270, system->speakerOrder[1]->angle);

    ASSERT_EQ(AudResOk, AudSystemSetSpeakerMode(system, AUD_SPEAKERMODE_PROLOGIC));
    // This mode places five speakers but still mixes to two output channels, so the two counts
    // must not be taken for each other.
    EXPECT_EQ(2, system->outputChannels);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < system->speakerOrderCount; i++)
        order.push_back(system->speakerOrder[i]->index);
    EXPECT_EQ((std::vector<int32_t>{2, 1, 5, 4, 0}), order);

    ASSERT_EQ(AudResOk, AudSystemSetSpeakerMode(system, AUD_SPEAKERMODE_7POINT1));
    order.clear();
    for (int32_t i = 0; i < system->speakerOrderCount; i++)
        order.push_back(system->speakerOrder[i]->index);
    // Seven entries for eight channels: index 3 has no place in the order.
    EXPECT_EQ((std::vector<int32_t>{2, 1, 7, 5, 4, 6, 0}), order);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The resampling kernels against numpy's linear interpolation at the same 32.32 positions.
TEST(AudKernels, LinearKernelMatchesNumpyInterp) {
    const uint32_t sourceFrames = 400;
    // The highest position reached is 2.25 + 1.5 * 200 = 302.25, well inside the 400 frames, so
    // numpy never has to hold its end value; the 8 samples beyond leave room for neighbours.
    std::vector<int16_t> source = NoiseSamples(sourceFrames + 8, 12345);
    struct Case {
        double speed;
        uint32_t frames;
    } cases[] = {{0.7351, 300}, {1.5, 200}, {0.25, 500}, {2.0 / 3.0, 300}};
    for (const Case& c : cases) {
        AudFixed speed = AudFixed(c.speed * 4294967296.0);  // truncated, as the voices set it
        // Position 2.25: the upper 32 bits hold the frame and the lower 32 the fraction, where
        // 0x40000000 is a quarter.
        AudFixed position = AUD_FIXED_ONE * 2 + 0x40000000;
        AudFixed start = position;
        std::vector<float> out(c.frames);
        AudResampleLinear(out.data(), c.frames, source.data(), AUD_FORMAT_PCM16, &position, speed, 1);
        // Exact equality is expected because the position advances by integer addition, so no
        // rounding error builds up over a long run.
        EXPECT_EQ(start + speed * c.frames, position);

        std::ostringstream input;
        // Start and speed go over as raw integers, and the script keeps them as Python integers
        // until it splits frame from fraction. Sending decimals could place numpy at slightly
        // different positions than the kernel.
        input << start << " " << speed << " " << c.frames << "\n";
        for (int16_t s : source)
            input << s << " ";
        LinuxResult python =
            LinuxRun({"python3", "python3-numpy"},
                     "/usr/bin/python3 -c " +
                         LinuxQuote("import sys, numpy as np\n"
                                    "head, body = sys.stdin.read().split('\\n', 1)\n"
                                    "start, speed, n = map(int, head.split())\n"
                                    "src = np.array(body.split(), dtype=np.float64) / 32768.0\n"
                                    "pos = np.array([start + k * speed for k in range(n)], dtype=object)\n"
                                    "x = np.array([float(p >> 32) + float(p & 0xFFFFFFFF) / 2**32 for p in pos])\n"
                                    "print(' '.join('%.9g' % v for v in np.interp(x, np.arange(len(src)), src)))\n"),
                     input.str());
        ASSERT_EQ(0, python.exitCode) << python.err;
        std::istringstream expected(python.out);
        for (uint32_t i = 0; i < c.frames; i++) {
            double value = 0;
            expected >> value;
            // Numpy works in double and the kernel in float, so they agree closely but not to the
            // bit.
            ASSERT_NEAR(value, out[i], 1e-6) << "speed " << c.speed << " frame " << i;
        }
    }
}

// At speed one from a whole position there is nothing to interpolate, so each method from 0 to 4
// must select the point kernel and hand the samples through. Frames 5 to 8 are read, which leaves
// the position at 9.
TEST(AudKernels, SpeedOneIsBitExactWhateverTheMethod) {
    int16_t source[16];
    for (int i = 0; i < 16; i++)
        source[i] = int16_t(i * 1000 - 7000);
    for (int32_t method = 0; method < 5; method++) {
        AudResampleKernel kernel = AudResampleKernelFor(method, AUD_FIXED_ONE);
        EXPECT_EQ(kernel, &AudResamplePoint);
        AudFixed position = AudFixed(5) << 32;
        float out[4];
        kernel(out, 4, source, AUD_FORMAT_PCM16, &position, AUD_FIXED_ONE, 1);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(float(source[5 + i]) / 32768.0f, out[i]);
        EXPECT_EQ(AudFixed(9) << 32, position);
    }
    // A method number outside the known ones falls back to the linear kernel once the speed is not
    // one.
    EXPECT_EQ(&AudResampleLinear, AudResampleKernelFor(7, AUD_FIXED_ONE / 2));
    EXPECT_EQ(&AudResampleSixPoint, AudResampleKernelFor(3, AUD_FIXED_ONE / 2));
}

TEST(AudKernels, HalfwayAndThirtyTwoBitDecoding) {
    int16_t pair[4] = {0, 32767, 0, 0};
    // 0x80000000 is a fraction of one half at frame 0, so the result is 32767 / 32768 / 2 =
    // 0.49998474.
    AudFixed position = 0x80000000u;
    float out;
    AudResampleLinear(&out, 1, pair, AUD_FORMAT_PCM16, &position, 0, 1);
    EXPECT_NEAR(0.49998474f, out, 1e-7f);
    // 1 << 30 is half of the 32-bit full scale 2^31, hence 0.5.
    int32_t big[8] = {0, 0, 0, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30};
    AudResampleKernel kernels[] = {AudResamplePoint, AudResampleLinear, AudResampleCubic, AudResampleSixPoint};
    for (AudResampleKernel kernel : kernels) {
        // The position has no fraction, so each kernel must return sample 4 itself whichever
        // neighbours it also reads.
        position = AudFixed(4) << 32;
        kernel(&out, 1, big, AUD_FORMAT_PCM32, &position, AUD_FIXED_ONE / 2, 1);
        EXPECT_FLOAT_EQ(0.5f, out);
    }
}

// The linear kernel, however it is computed, gives each frame exactly x0 (1 - t) + x1 t in float,
// at any frame count, direction and fraction (near the top, a fraction rounds up to 1).
TEST(AudKernels, LinearMono16IsTheScalarFormulaToTheBit) {
    std::vector<int16_t> source = NoiseSamples(64, 777);
    // The starts and speeds keep every read inside the 64 samples. The falling case goes from 50.5
    // to about 20.4, and the fastest rising one ends near 56.2. The second case begins 16 steps
    // below the next frame and crosses into it at its seventh output, after adding 6 * 3 = 18.
    struct Case {
        AudFixed start;
        AudFixed speed;
        uint32_t frames;
    } cases[] = {
        {AudFixed(4) << 32, AudFixed(0.91875 * 4294967296.0), 13},
        {(AudFixed(4) << 32) + 0xFFFFFFF0u, 3, 9},
        {(AudFixed(50) << 32) + 0x7FFFFFC0u, AudFixed(0) - AudFixed(1.37 * 4294967296.0), 23},
        {AudFixed(2) << 32, AudFixed(2.71 * 4294967296.0), 21},
        {(AudFixed(3) << 32) + 12345, AudFixed(0.3 * 4294967296.0), 3},
    };
    for (const Case& c : cases) {
        std::vector<float> out(c.frames);
        AudFixed position = c.start;
        AudResampleLinear(out.data(), c.frames, source.data(), AUD_FORMAT_PCM16, &position, c.speed, 1);
        EXPECT_EQ(c.start + c.speed * c.frames, position);
        AudFixed at = c.start;
        for (uint32_t f = 0; f < c.frames; f++, at += c.speed) {
            size_t i = size_t(at >> 32);
            // The fraction is rounded to float before scaling: 0xFFFFFFF0 becomes 2^32, so t is
            // exactly 1 there.
            float t = float(uint32_t(at)) * (1.0f / 4294967296.0f);
            float x0 = float(source[i]) / 32768.0f, x1 = float(source[i + 1]) / 32768.0f;
            // This order of operations is what the kernel must reproduce; an equivalent form such
            // as x0 + (x1 - x0) * t can differ in the last bit.
            float expected = x0 * (1.0f - t) + x1 * t;
            // Comparing bytes is stricter than comparing floats, since it also tells 0 from -0.
            ASSERT_EQ(0, memcmp(&expected, &out[f], sizeof(float))) << "start " << c.start << " frame " << f;
        }
    }
}

// The limits are not symmetric. For 32 bits exactly -1.0 gives the lowest integer, while -1.5 is
// clamped to one above it; 24 bits give the lowest integer for -2.0. A value inside the range is
// scaled, so 0.5 becomes 0.5 * 8388608 = 4194304.
TEST(AudKernels, ConversionClampsAsTabled) {
    struct Case {
        float value;
        uint32_t format;
        int64_t expected;
    } cases[] = {
        {1.0f, AUD_FORMAT_PCM32, 2147483647},  {-1.0f, AUD_FORMAT_PCM32, -2147483647LL - 1},
        {-1.5f, AUD_FORMAT_PCM32, -2147483647}, {1.0f, AUD_FORMAT_PCM8, 127},
        {-1.0f, AUD_FORMAT_PCM8, -128},         {1.0f, AUD_FORMAT_PCM16, 32767},
        {-1.0f, AUD_FORMAT_PCM16, -32768},      {0.5f, AUD_FORMAT_PCM24, 4194304},
        {-2.0f, AUD_FORMAT_PCM24, -8388608},
    };
    for (const Case& c : cases) {
        uint8_t out[4] = {};
        ASSERT_EQ(AudResOk, AudPcmConvert(out, &c.value, c.format, AUD_FORMAT_FLOAT, 1, 1, 1, 1.0f));
        int64_t got = 0;
        // The output bytes are put together lowest first. For 24 bits they are loaded into the top
        // of a 32-bit integer and shifted back down, which carries the sign along: 00 00 80
        // becomes 0x80000000 and then -8388608.
        switch (c.format) {
            case AUD_FORMAT_PCM8: got = int8_t(out[0]); break;
            case AUD_FORMAT_PCM16: got = int16_t(out[0] | out[1] << 8); break;
            case AUD_FORMAT_PCM24: got = int32_t(uint32_t(out[0]) << 8 | uint32_t(out[1]) << 16 | uint32_t(out[2]) << 24) >> 8; break;
            default: got = int32_t(uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24);
        }
        EXPECT_EQ(c.expected, got) << c.value << " to format " << c.format;
    }
    int16_t a = 1;
    int16_t b = 0;
    // Conversion from 8-bit to 16-bit integers is refused, not approximated.
    EXPECT_EQ(AudResDspFormat, AudPcmConvert(&b, &a, AUD_FORMAT_PCM16, AUD_FORMAT_PCM8, 1, 1, 1, 1.0f));
}

// A single input is shared by constant power in stereo, so the centre gives sqrt(0.5) to each
// side, while the linear mode gives 0.5. In the 5.1 case a pan of 0.5 lies three quarters to the
// right: sqrt(0.25) = 0.5 and sqrt(0.75) = 0.866. With two inputs each keeps its own side and only
// the side panned away from is lowered, so -0.5 leaves left at 1 and halves right.
TEST(AudPan, PanLawTable) {
    struct Case {
        float pan;
        uint32_t mode;
        int32_t columns;
        float left[2];
        float right[2];
    } cases[] = {
        {0.0f, AUD_SPEAKERMODE_STEREO, 1, {0.70710677f, 0}, {0.70710677f, 0}},
        {0.0f, AUD_SPEAKERMODE_LINEAR_STEREO, 1, {0.5f, 0}, {0.5f, 0}},
        {-1.0f, AUD_SPEAKERMODE_STEREO, 1, {1.0f, 0}, {0.0f, 0}},
        {0.0f, AUD_SPEAKERMODE_STEREO, 2, {1.0f, 0}, {0, 1.0f}},
        {1.0f, AUD_SPEAKERMODE_STEREO, 2, {0.0f, 0}, {0, 1.0f}},
        {-0.5f, AUD_SPEAKERMODE_STEREO, 2, {1.0f, 0}, {0, 0.5f}},
        {0.5f, AUD_SPEAKERMODE_5POINT1, 1, {0.5f, 0}, {0.8660254f, 0}},
    };
    for (const Case& c : cases) {
        float levels[2 * 16] = {};
        AudPanMatrix(c.pan, 2, c.columns, c.mode, levels);
        for (int32_t k = 0; k < c.columns; k++) {
            EXPECT_NEAR(c.left[k], levels[k], 1e-6f) << c.pan << " mode " << c.mode;
            // The matrix is packed: the right speaker's row starts after `columns` values, not at
            // a fixed distance.
            EXPECT_NEAR(c.right[k], levels[c.columns + k], 1e-6f) << c.pan << " mode " << c.mode;
        }
    }
}

TEST(AudPan, SpeakerMixMatrices) {
    float fullLeft[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    float matrix[8][16] = {};
    int32_t columns = 0;
    // Rows are output speakers and columns are inputs, so a mono source sent only to the left
    // fills matrix[0][0] alone.
    ASSERT_EQ(AudResOk, AudSpeakerLevelsCalc(fullLeft, AUD_SPEAKERMODE_STEREO, 1, AUD_LAYOUT_SPEAKERS, matrix, &columns));
    EXPECT_EQ(1, columns);
    EXPECT_EQ(1.0f, matrix[0][0]);
    EXPECT_EQ(0.0f, matrix[1][0]);
    float all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(AudResOk, AudSpeakerLevelsCalc(all, AUD_SPEAKERMODE_PROLOGIC, 8, AUD_LAYOUT_SPEAKERS, matrix, &columns));
    // For eight inputs in this mode the call succeeds but reports no columns, so a caller must
    // look at the count as well as the result.
    EXPECT_EQ(0, columns);
}

// One connection of a system that mixes for no device.
class AudDspConnectionTest : public ::testing::Test {
protected:
    // Initialises with no channels, since only the connection pool is needed. A failed step ends
    // the setup at once, and the test body is then not run.
    void SetUp() override {
        ASSERT_EQ(AudResOk, AudSystemCreate(&system));
        ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT));
        ASSERT_EQ(AudResOk, AudSystemInit(system, 0, 0, nullptr));
        ASSERT_EQ(AudResOk, AudDspConnectionPoolAlloc(&system->connectionPool, &c, true));
    }

    void TearDown() override {
        // Setup may have stopped halfway, so both pointers are checked. The connection goes back
        // first because its pool is part of the system.
        if (c)
            AudDspConnectionPoolFree(&system->connectionPool, c, true);
        if (system) {
            EXPECT_EQ(AudResOk, AudSystemRelease(system));
        }
    }

    AudSystem* system = nullptr;
    AudDspConnection* c = nullptr;
};

// A volume change fades in over exactly 64 samples of the mix.
TEST_F(AudDspConnectionTest, VolumeChangeRampsOverSixtyFourSamples) {
    c->outputChannels = 1;
    c->inputChannels = 1;
    AudDspConnectionSetIdentity(c);
    ASSERT_EQ(AudResOk, AudDspConnectionSetVolume(c, 0.5f));
    EXPECT_EQ(64, c->rampCount);
    std::vector<float> input(100, 1.0f);
    std::vector<float> output(100, 0.0f);
    AudDspConnectionMix(c, output.data(), 1, input.data(), 1, 100);
    // Mixing adds to the buffer, so with ones as input and zeros as output each result is the
    // level itself. It falls by 0.5 / 64 = 0.0078125 per sample, starting after the first one:
    // sample 63 is still at 0.5078 and sample 64 is the first at the target.
    EXPECT_EQ(1.0f, output[0]);
    EXPECT_GT(output[63], 0.5f);
    EXPECT_EQ(0.5f, output[64]);
    EXPECT_EQ(0.5f, output[99]);
    EXPECT_EQ(0, c->rampCount);
    // A change that moves the levels by less than 1e-6 in all leaves them.
    ASSERT_EQ(AudResOk, AudDspConnectionSetVolume(c, 0.5f + 1e-8f));
    EXPECT_EQ(0, c->rampCount);
    ASSERT_EQ(AudResOk, AudDspConnectionSetVolume(c, 0.0f));
    // Cleared again because the mix adds to what the buffer holds. The first call finishes the
    // fade to zero; the second runs wholly at level zero and must add nothing.
    std::fill(output.begin(), output.end(), 0.0f);
    AudDspConnectionMix(c, output.data(), 1, input.data(), 1, 100);
    AudDspConnectionMix(c, output.data(), 1, input.data(), 1, 100);
    EXPECT_EQ(0.0f, output[80]);
}

// The mono and stereo mixes into stereo add input x level to each output value, bit for bit, at
// any length.
TEST_F(AudDspConnectionTest, StereoMixesAddEachValueTimesItsLevel) {
    const float left = 0.3f, right = 0.7f;
    c->outputChannels = 2;
    c->inputChannels = 2;
    // The levels are written directly and not through the volume call, so no ramp is started and
    // the formula below holds from the first frame.
    c->levelsCurrent[0][0] = c->levelsCurrent[0][1] = left;
    c->levelsCurrent[1][0] = c->levelsCurrent[1][1] = right;
    struct Case {
        int32_t inChannels;
        uint32_t frames;
    } cases[] = {{1, 11}, {1, 3}, {2, 7}, {2, 1}};
    for (const Case& k : cases) {
        if (k.inChannels == 2)
            c->levelsCurrent[0][1] = c->levelsCurrent[1][0] = 0.0f;
        std::vector<float> input(k.frames * k.inChannels), output(k.frames * 2);
        for (size_t i = 0; i < input.size(); i++)
            input[i] = 0.1f * float(i) - 0.77f;
        // Starting from values other than zero shows that the mix adds to the output and does not
        // overwrite it.
        for (size_t i = 0; i < output.size(); i++)
            output[i] = 0.013f * float(i * i) - 0.3f;
        std::vector<float> expected = output;
        for (uint32_t f = 0; f < k.frames; f++) {
            expected[2 * f] += input[f * k.inChannels] * left;
            // The index picks the last input channel: for mono that is the same sample the left
            // side used, for stereo the second of the pair.
            expected[2 * f + 1] += input[f * k.inChannels + k.inChannels - 1] * right;
        }
        AudDspConnectionMix(c, output.data(), 2, input.data(), k.inChannels, k.frames);
        ASSERT_EQ(0, memcmp(expected.data(), output.data(), output.size() * sizeof(float)))
            << k.inChannels << " channels, " << k.frames << " frames";
    }
}

TEST(AudDsp, TwoInputsMixToTheSumOfTheirLevelsAndLoopsAreRefused) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT));
    // One output channel means both sines arrive in the same column, where they can be compared
    // with a plain sum.
    ASSERT_EQ(AudResOk, AudSystemSetSpeakerMode(system, AUD_SPEAKERMODE_MONO));
    ASSERT_EQ(AudResOk, AudSystemInit(system, 0, 0, nullptr));
    SineSource a, b;
    AudDsp* first = AddSine(system, &a, 100.0);
    AudDsp* second = AddSine(system, &b, 300.0);
    AudChannelGroup* master = system->masterGroup;
    // `first` already feeds the master unit, so taking the master as its own input would close a
    // loop.
    EXPECT_EQ(AudResDspConnection, AudDspAddInput(first, master->dsp, nullptr, nullptr, true, true));
    float mono[1024] = {};
    uint32_t length = 1024;
    float* out = nullptr;
    int32_t channels = 0;
    // Pulls a block straight from the master unit without an update. Nothing has read the sines
    // before, so both start at phase zero and frame f can be predicted from the step alone.
    ASSERT_EQ(AudResOk, AudDspRead(master->dsp, mono, &out, &length, &channels));
    AudDspClearExecuted(master->dsp);
    ASSERT_EQ(1, channels);
    // A stride of 97 checks 11 frames spread over the block.
    for (uint32_t f = 0; f < 1024; f += 97) {
        float expected = float(0.5 * sin(f * a.step)) + float(0.5 * sin(f * b.step));
        EXPECT_NEAR(expected, out[f], 1e-5f) << f;
    }
    (void)second;
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The period grows with the block's duration but stays between limits: 512 samples at 44100 Hz
// last 11.6 ms and give 3, while 4096 samples of 92.9 ms still give 10 and 32 samples of 0.67 ms
// give 1.
TEST(AudOutput, MixerIntervalFollowsTheBlockLength) {
    struct Case {
        uint32_t block;
        int32_t rate;
        uint32_t interval;
    } cases[] = {{1024, 48000, 10}, {512, 44100, 3}, {32, 48000, 1}, {4096, 44100, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(c.interval, AudOutputMixerInterval(c.block, c.rate)) << c.block << " at " << c.rate;
}

namespace {

// The time FakeClock reports; it moves only when a test assigns it. The hook is not tied to one
// system, so the tests that install it put null back at their end.
uint32_t s_fakeMs;
uint32_t FakeClock() {
    return s_fakeMs;
}

}  // namespace

// The mixer thread's fill fills every block up to the play cursor and nothing while the cursor
// stays in the last filled block.
TEST(AudOutput, FillLoopFollowsThePlayCursor) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND));
    // 480 samples are 10 ms at 48 kHz, which makes the cursor's block easy to work out from the
    // fake time.
    ASSERT_EQ(AudResOk, AudSystemSetDspBufferSize(system, 480, 4));
    // Stop the real clock's thread from racing the test: the update wakes the mixer instead.
    AudOsTestSetClockMs(FakeClock);
    // Set before the initialisation, so that the output's time starts from a known value.
    s_fakeMs = 0;
    ASSERT_EQ(AudResOk, AudSystemInit(system, 0, AUD_INIT_UPDATE_WAKES_MIXER, nullptr));
    AudOutput* output = system->output;
    {
        // At time 0 the cursor is in the first block, so the fill must mix nothing. The clock is
        // read before and after under the lock, which keeps other holders of it out in between.
        CAudScopedLock hold(system->dspApiLock);
        uint64_t before = system->mixClock;
        ASSERT_EQ(AudResOk, AudOutputMixerFill(output));
        EXPECT_EQ(before, system->mixClock);
    }
    s_fakeMs = 25;  // 1200 samples at 48 kHz: the cursor is in block 2
    uint64_t before = system->mixClock;
    ASSERT_EQ(AudResOk, AudOutputMixerFill(output));
    // 1200 / 480 is 2.5, so blocks 0 and 1 lie behind the cursor and are filled, 960 samples in
    // all. The second fill at the same time finds nothing more to do.
    EXPECT_EQ(before + 2 * 480, system->mixClock);
    ASSERT_EQ(AudResOk, AudOutputMixerFill(output));
    EXPECT_EQ(before + 2 * 480, system->mixClock);
    AudOsTestSetClockMs(nullptr);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The mixer thread of a polling output sleeps the period its block length gives.
TEST(AudOutput, MixerThreadRunsAtTheOutputsPeriod) {
    struct Case {
        uint32_t block;
        uint32_t interval;
    } cases[] = {{1024, 10}, {256, 1}, {512, 3}};
    for (const Case& c : cases) {
        AudSystem* system = nullptr;
        ASSERT_EQ(AudResOk, AudSystemCreate(&system));
        ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND));
        ASSERT_EQ(AudResOk, AudSystemSetDspBufferSize(system, c.block, 4));
        ASSERT_EQ(AudResOk, AudSystemInit(system, 0, 0, nullptr));
        // A reference into the output, valid only until the release at the end of the pass.
        AudThread& thread = system->output->mixerThread;
        EXPECT_TRUE(thread.running);
        EXPECT_STREQ("Aud mixer thread", thread.name);
        EXPECT_EQ(c.interval, thread.intervalMs) << c.block;
        // This thread waits by period alone, so it has no semaphore to be woken through.
        EXPECT_EQ(AUD_OS_SEMAPHORE_INVALID, thread.wakeSemaphore);
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
    }
}

// Without a software mixer the update counts the time and the samples in the mixer's place.
TEST(AudOutput, WithoutTheSoftwareMixerTheUpdateAdvancesTheMixedTimeAndSamples) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND));
    AudOsTestSetClockMs(FakeClock);
    s_fakeMs = 1000;
    ASSERT_EQ(AudResOk, AudSystemInit(system, 0, AUD_INIT_SOFTWARE_DISABLE, nullptr));
    // This first update takes in the time up to now, so that the differences measured below cover
    // only the next 250 ms.
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    const uint64_t time = AudOutputMixedTime();
    const uint64_t samples = IAudSystemOutputClock(system);
    s_fakeMs = 1250;
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    // Mixed time counts milliseconds with 32 fraction bits, hence the shift. Only the difference
    // is compared, since the function takes no system and its absolute value is not set by this
    // test.
    EXPECT_EQ(AudOutputMixedTime() - time, uint64_t(250) << 32);
    // 250 ms is a quarter of a second, so a quarter of the rate must have been counted: 12000
    // samples at 48000 Hz.
    EXPECT_EQ(IAudSystemOutputClock(system) - samples, uint64_t(system->softwareRate) / 4);
    AudOsTestSetClockMs(nullptr);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudOutput, NonRealTimeUpdateAdvancesTheMixClockByOneBlock) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT));
    ASSERT_EQ(AudResOk, AudSystemInit(system, 0, 0, nullptr));
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    // No buffer size was set, so this also pins the default block of 1024 samples that the wave
    // writer tests use to count their updates.
    EXPECT_EQ(1024u, system->mixClock);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudFormat, ConversionsAndBits) {
    int32_t bits = -1;
    // 11 is not a known format, and each of the three functions must report that instead of
    // dividing by a meaningless size.
    EXPECT_EQ(AudResFormat, AudFormatBits(11, &bits));
    uint32_t bytes = 0;
    EXPECT_EQ(AudResFormat, AudSamplesToBytes(10, &bytes, 1, 11));
    EXPECT_EQ(AudResFormat, AudBytesToSamples(10, &bytes, 1, 11));
    EXPECT_EQ(AudResInvalidParam, AudBytesToSamples(10, &bytes, 0, AUD_FORMAT_PCM16));
    ASSERT_EQ(AudResOk, AudSamplesToBytes(44100, &bytes, 2, AUD_FORMAT_PCM16));
    EXPECT_EQ(176400u, bytes);
    ASSERT_EQ(AudResOk, AudSamplesToBytes(15, &bytes, 1, AUD_FORMAT_ADPCM14));
    // This format packs 14 samples into 8 bytes, and a started group counts in full: 15 samples
    // need two groups, 16 bytes.
    EXPECT_EQ(16u, bytes);
    ASSERT_EQ(AudResOk, AudSamplesToBytes(65, &bytes, 2, AUD_FORMAT_IMAADPCM));
    // Here 64 samples take 36 bytes per channel, so 65 samples need two blocks for each of two
    // channels: 2 * 36 * 2 = 144.
    EXPECT_EQ(144u, bytes);
    uint32_t samples = 0;
    ASSERT_EQ(AudResOk, AudBytesToSamples(36, &samples, 1, AUD_FORMAT_IMAADPCM));
    EXPECT_EQ(64u, samples);
}
