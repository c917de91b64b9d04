#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_pluginfactory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "testkit/linux.h"

namespace {

const uint32_t STREAM_MODE = AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_STREAM;

// Mono 16-bit samples counting up from 1.
std::vector<int16_t> Ramp(size_t frames) {
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; i++)
        pcm[i] = int16_t(i + 1);
    return pcm;
}

// Runs updates until `channel` has ended, at most `limit` of them; the number run.
int UpdateUntilEnded(AudSystem* system, AudChannelHandle channel, int limit) {
    for (int i = 0; i < limit; i++) {
        bool playing = false;
        AudChannelIsPlaying(channel, &playing);
        if (!playing)
            return i;
        if (AudSystemUpdate(system) != AudResOk)
            return -1;
    }
    return limit;
}

AudStreamChannel* RecordOf(AudChannelHandle handle) {
    AudChannel* channel = nullptr;
    if (IAudChannelResolve(handle, &channel) != AudResOk || !channel->voices[0]->IsStream())
        return nullptr;
    return static_cast<AudStreamChannel*>(channel->voices[0]);
}

}  // namespace

// Six seconds of a file streamed from disk through the file thread's read-ahead into the wave
// writer: the output holds every sample of the file in order, nothing repeated or left out, and
// silence after it.
TEST(AudStream, LongFilePlaysThroughWithoutAGap) {
    const char* source = "aud_stream_long.wav";
    const char* output = "aud_stream_out.wav";
    // The leading silence covers the channel's fade-in over its first 64 samples; without dither
    // it is true silence.
    LinuxResult made = LinuxRun({"sox"}, "sox -D -n -r 48000 -c 2 -b 16 " + LinuxQuote(AudTestLinuxPath(source)) +
                                             " synth 6 sine 300-900 sine 1200 pad 0.01 0");
    ASSERT_EQ(0, made.exitCode) << made.err;
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE,
                                      const_cast<char*>(output));
    ASSERT_NE(nullptr, system);
    AudSound* stream = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, source, STREAM_MODE, nullptr, &stream));
    ASSERT_TRUE(stream->IsStream());
    AudFile* file = stream->codec->state.file;
    ASSERT_NE(nullptr, file);
    ASSERT_NE(nullptr, file->thread);
    EXPECT_EQ(2 * file->blockSize, file->bufferSize);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, stream, false, &channel));
    int updates = UpdateUntilEnded(system, channel, 400);
    EXPECT_GT(updates, 6 * 48000 / 1024);
    EXPECT_LT(updates, 400);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::vector<int16_t> expected = AudTestSamples(AudTestWavData(AudTestReadFile(source)));
    std::vector<int16_t> written = AudTestSamples(AudTestWavData(AudTestReadFile(output)));
    ASSERT_EQ(uint32_t(6.01 * 48000) * 2, expected.size());
    ASSERT_GE(written.size(), expected.size());
    size_t differ = 0;
    while (differ < expected.size() && written[differ] == expected[differ])
        differ++;
    EXPECT_EQ(expected.size(), differ) << "first difference at sample " << differ;
    size_t loud = 0;
    for (size_t i = expected.size(); i < written.size(); i++)
        loud += written[i] != 0;
    EXPECT_EQ(0u, loud);
    if (!HasFailure()) {
        remove(source);
        remove(output);
    }
}

// Loop points and a loop count of 2: the loop region plays three times, then the stream runs to
// its end and finishes.
TEST(AudStream, LoopCountPlaysTheRegionThreeTimes) {
    const char* output = "aud_stream_loop.wav";
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE,
                                      const_cast<char*>(output));
    ASSERT_NE(nullptr, system);
    // Silence first, under the channel's fade-in, then the counting ramp.
    std::vector<int16_t> pcm = Ramp(4000);
    for (size_t i = 0; i < 100; i++)
        pcm[i] = 0;
    AudCreateSoundInfo info = AudTestRawInfo(uint32_t(pcm.size() * 2), 1, 48000);
    AudSound* stream = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, reinterpret_cast<const char*>(pcm.data()),
                                             STREAM_MODE | AUD_MODE_RAW | AUD_MODE_MEMORY, &info, &stream));
    ASSERT_EQ(AudResOk, stream->SetLoopPoints(1000, AUD_TIME_PCM, 1999, AUD_TIME_PCM));
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, stream, true, &channel));
    ASSERT_EQ(AudResOk, AudChannelSetLoopCount(channel, 2));
    AudChannel* resolved = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelResolve(channel, &resolved));
    // A seek after the loop settings decodes the ring again with them.
    ASSERT_EQ(AudResOk, IAudChannelSetPosition(resolved, 0, AUD_TIME_PCM));
    ASSERT_EQ(AudResOk, AudChannelSetPaused(channel, false));
    int updates = UpdateUntilEnded(system, channel, 100);
    EXPECT_LT(updates, 100);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    std::vector<int16_t> expected(pcm.begin(), pcm.begin() + 2000);
    for (int pass = 0; pass < 2; pass++)
        expected.insert(expected.end(), pcm.begin() + 1000, pcm.begin() + 2000);
    expected.insert(expected.end(), pcm.begin() + 2000, pcm.end());
    // The mono stream lies in the middle of the stereo output: both sides carry it at the same
    // level, so the left side is compared with the stream scaled by that level.
    std::vector<int16_t> written = AudTestSamples(AudTestWavData(AudTestReadFile(output)));
    ASSERT_GE(written.size(), expected.size() * 2);
    double level = double(written[2 * 3999]) / expected[3999];
    EXPECT_NEAR(0.7071, level, 0.001);
    size_t differ = 0;
    while (differ < expected.size() && std::abs(written[2 * differ] - expected[differ] * level) <= 1.0)
        differ++;
    EXPECT_EQ(expected.size(), differ) << "first difference at frame " << differ;
    for (size_t i = expected.size() * 2; i < written.size(); i++)
        ASSERT_EQ(0, written[i]) << "after the stream, at " << i;
    if (!HasFailure())
        remove(output);
}

// Seeking, the ring's silence after the data, playing a stream again and the ring's size.
TEST(AudStream, SeekRefillAndRingSizes) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE);
    ASSERT_NE(nullptr, system);
    std::vector<int16_t> pcm = Ramp(22050 * 3);
    AudCreateSoundInfo info = AudTestRawInfo(uint32_t(pcm.size() * 2), 1, 22050);
    AudSound* stream = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, reinterpret_cast<const char*>(pcm.data()),
                                             STREAM_MODE | AUD_MODE_RAW | AUD_MODE_MEMORY, &info, &stream));
    // 400 milliseconds of ring at 22050 Hz, in blocks of 256 samples.
    EXPECT_EQ(256u, stream->streamBlock);
    ASSERT_NE(nullptr, stream->ringSample);
    EXPECT_EQ(256u * (8820 / 256), stream->ringSample->length);
    const int16_t* ring = static_cast<const int16_t*>(stream->ringSample->data);
    EXPECT_EQ(1, ring[0]);

    AudChannelHandle first = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, stream, false, &first));
    AudChannel* channel = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelResolve(first, &channel));
    ASSERT_EQ(AudResOk, IAudChannelSetPosition(channel, 1500, AUD_TIME_MS));
    uint32_t position = 0;
    ASSERT_EQ(AudResOk, AudChannelGetPosition(first, &position, AUD_TIME_PCM));
    EXPECT_EQ(33075u, position);
    EXPECT_EQ(int16_t(33076), ring[0]);

    // Near the end the ring holds the last samples and silence after them.
    ASSERT_EQ(AudResOk, IAudChannelSetPosition(channel, uint32_t(pcm.size()) - 1000, AUD_TIME_PCM));
    EXPECT_EQ(int16_t(pcm.size() - 999), ring[0]);
    EXPECT_EQ(int16_t(pcm.size()), ring[999]);
    EXPECT_EQ(0, ring[1000]);
    EXPECT_EQ(0, ring[stream->ringSample->length - 1]);
    EXPECT_EQ(AudResInvalidParam, IAudChannelSetPosition(channel, uint32_t(pcm.size()), AUD_TIME_PCM));

    // A stream plays on one channel at a time: playing it again ends the first playback.
    AudChannelHandle second = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, stream, false, &second));
    bool playing = true;
    EXPECT_NE(AudResOk, AudChannelIsPlaying(first, &playing));
    EXPECT_FALSE(playing);
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(second, &playing));
    EXPECT_TRUE(playing);
    ASSERT_NE(nullptr, RecordOf(second));
    EXPECT_EQ(1, RecordOf(second)->subchannelCount);
    ASSERT_EQ(AudResOk, AudSoundRelease(stream));
    EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(second, &playing));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

namespace {

// A codec of blocks of 100 samples: what stream creation sizes the ring by.
AudWaveFormat s_blocked;

AudResult BlockedOpen(AudCodecState* state, uint32_t, AudCreateSoundInfo*) {
    state->waveFormats = &s_blocked;
    state->numSubsounds = 0;
    return AudResOk;
}

AudResult BlockedRead(AudCodecState*, void* buffer, uint32_t bytes, uint32_t* read) {
    memset(buffer, 0, bytes);
    *read = bytes;
    return AudResOk;
}

AudResult BlockedSeek(AudCodecState*, int32_t, uint32_t, uint32_t) {
    return AudResOk;
}

}  // namespace

// Codec blocks of 100 samples and a decode buffer of 1000: blocks of 300, a ring of 900.
TEST(AudStream, RingIsWholeBlocksOfTheCodec) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE);
    ASSERT_NE(nullptr, system);
    memset(&s_blocked, 0, sizeof(s_blocked));
    s_blocked.format = AUD_FORMAT_PCM16;
    s_blocked.channels = 1;
    s_blocked.frequency = 8000;
    s_blocked.lengthSamples = 5000;
    s_blocked.lengthBytes = 10000;
    s_blocked.blockAlign = 200;
    AudCodecDescription blocked;
    memset(&blocked, 0, sizeof(blocked));
    blocked.name = "test blocks";
    blocked.timeUnits = AUD_TIME_PCM;
    blocked.open = BlockedOpen;
    blocked.read = BlockedRead;
    blocked.setPosition = BlockedSeek;
    blocked.codecType = 77;
    ASSERT_EQ(AudResOk, AudPluginRegisterCodec(system->plugins, &blocked, nullptr, nullptr));
    std::string bytes(64, 'x');
    AudCreateSoundInfo info = AudTestRawInfo(uint32_t(bytes.size()), 1, 8000);
    info.decodeBufferSize = 1000;
    info.suggestedType = 77;
    AudSound* stream = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, bytes.data(), STREAM_MODE | AUD_MODE_MEMORY, &info, &stream));
    EXPECT_EQ(77, stream->type);
    EXPECT_EQ(300u, stream->streamBlock);
    EXPECT_EQ(900u, stream->ringSample->length);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}
