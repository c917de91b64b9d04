/*
 * Checks the WAV codec through the engine's own calls. The tests build RIFF files byte by byte or
 * have sox write them, open them with AudSystemCreateSound, and compare the sound's format, bytes,
 * loop and sync points with values worked out separately. Files go in either by name from disk or
 * as a memory block whose length travels in the create info. Each test makes its own system and
 * releases it at the end. Two tests also play: one with random settings seeded from the file's
 * bytes, the other with a callback that collects sync points in a shared vector.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"

namespace {

const uint32_t SAMPLE_MODE = AUD_MODE_SOFTWARE | AUD_MODE_2D;

// The bytes a sample holds, as its lock gives them.
std::string SampleBytes(AudSound* sound) {
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    // A refused lock gives an empty string, so a comparison with the expected bytes fails instead
    // of reading through null pointers.
    if (AudSoundLock(sound, 0, sound->lengthBytes, &first, &second, &firstLength, &secondLength) != AudResOk)
        return std::string();
    // The bytes are copied before the unlock, because the pointers belong to the lock. The lock
    // starts at 0 and spans the whole sample, and only its first piece is taken.
    std::string bytes(static_cast<const char*>(first), firstLength);
    AudSoundUnlock(sound, first, second, firstLength, secondLength);
    return bytes;
}

// A WAV file of `chunks` (each a four-character id and its contents) after "WAVE".
std::string Wav(const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::string body = "WAVE";
    for (const auto& chunk : chunks) {
        // The size field counts the contents alone, without the pad byte added below. A chunk of 7
        // bytes says 7 but takes 8 + 7 + 1 = 16 bytes of the file.
        uint32_t size = uint32_t(chunk.second.size());
        body += chunk.first;
        body.append(reinterpret_cast<const char*>(&size), 4);
        body += chunk.second;
        if (size & 1)
            body += '\0';
    }
    // The RIFF size covers "WAVE" and the chunks with their pad bytes, but not the eight bytes of
    // "RIFF" and the size itself.
    uint32_t riff = uint32_t(body.size());
    return "RIFF" + std::string(reinterpret_cast<const char*>(&riff), 4) + body;
}

// Copies the number as it lies in memory, which is the byte order WAV needs on a little-endian
// machine.
std::string U32(uint32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

std::string U16(uint16_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 2);
}

// The 16-byte form of the record, without an extension size. The block alignment is derived: 2
// channels of 24 bits give 6 bytes, while 12-bit mono gives 12 / 8 = 1, which is not zero and so
// gets past the codec's check for empty fields.
std::string PcmFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    uint16_t align = uint16_t(channels * bits / 8);
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

void WriteFile(const char* name, const std::string& bytes) {
    FILE* file = fopen(name, "wb");
    // A fatal assertion needs a function that returns void, and it leaves only this helper: the
    // calling test runs on and then fails at opening the file.
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Holds only the length. The bytes themselves are passed as the name argument of
// AudSystemCreateSound together with AUD_MODE_MEMORY, and may contain zeros, so the length cannot
// be found from the pointer.
AudCreateSoundInfo MemoryInfo(const std::string& bytes) {
    AudCreateSoundInfo info;
    memset(&info, 0, sizeof(info));
    info.size = AUD_CREATESOUNDINFO_SIZE;
    info.length = uint32_t(bytes.size());
    return info;
}

}  // namespace

// sox writes the same tone in every sample format the WAV codec reads itself and in IMA ADPCM
// (decoded by the system's converters); the sample the engine builds holds what sox decodes.
TEST(AudWavCodec, FilesSoxWritesReadBackAsSoxDecodesThem) {
    // The decode options describe what the engine should hold, not what the file holds: unsigned
    // 8-bit data is compared as signed, and IMA ADPCM as 16-bit PCM. Only the ADPCM case allows a
    // difference, of one 16-bit step, since two different decoders are compared.
    struct Case {
        const char* name;
        const char* write;   // sox options of the file
        const char* decode;  // sox options of the raw reference
        uint32_t format;
        int32_t channels;
        int tolerance;  // in units of the format's sample
    } cases[] = {
        {"aud_wav_u8.wav", "-e unsigned -b 8", "-e signed -b 8", AUD_FORMAT_PCM8, 2, 0},
        {"aud_wav_s16.wav", "-e signed -b 16", "-e signed -b 16", AUD_FORMAT_PCM16, 2, 0},
        {"aud_wav_s24.wav", "-e signed -b 24", "-e signed -b 24", AUD_FORMAT_PCM24, 2, 0},
        {"aud_wav_s32.wav", "-e signed -b 32", "-e signed -b 32", AUD_FORMAT_PCM32, 2, 0},
        {"aud_wav_float.wav", "-e float -b 32", "-e float -b 32", AUD_FORMAT_FLOAT, 2, 0},
        {"aud_wav_float6.wav", "-e float -b 32 -c 6", "-e float -b 32", AUD_FORMAT_FLOAT, 6, 0},
        {"aud_wav_ima.wav", "-e ima-adpcm", "-e signed -b 16", AUD_FORMAT_PCM16, 2, 1},
    };
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = LinuxQuote(AudTestLinuxPath(c.name));
        // The first sox writes the file and the second decodes it as raw samples to standard
        // output, which becomes the reference in made.out. They are joined with &&, so a failure
        // of either shows in the exit code. At 22050 Hz, 0.3 seconds is 6615 frames, or 26460
        // bytes for 16-bit stereo.
        LinuxResult made =
            LinuxRun({"sox"}, std::string("sox -n -r 22050 -c 2 ") + c.write + " " + path +
                                  " synth 0.3 sine 300 sine 700 gain -3 && sox " + path + " -t raw " + c.decode + " -");
        ASSERT_EQ(0, made.exitCode) << made.err;
        AudSound* sound = nullptr;
        ASSERT_EQ(AudResOk, AudSystemCreateSound(system, c.name, SAMPLE_MODE, nullptr, &sound));
        EXPECT_EQ(c.format, sound->format);
        EXPECT_EQ(c.channels, sound->channels);
        EXPECT_EQ(22050.0f, sound->defaultFrequency);
        int32_t type = 0;
        ASSERT_EQ(AudResOk, IAudSoundGetFormat(sound, &type, nullptr, nullptr, nullptr));
        EXPECT_EQ(AUD_CODEC_TYPE_WAV, type);
        char soundName[64];
        ASSERT_EQ(AudResOk, IAudSoundGetName(sound, soundName, sizeof(soundName)));
        EXPECT_STREQ(c.name, soundName);
        std::string held = SampleBytes(sound);
        if (c.tolerance == 0) {
            // Compared as a bool, so that a mismatch prints the two sizes and not thousands of
            // binary bytes.
            EXPECT_TRUE(held == made.out) << held.size() << " bytes held, " << made.out.size() << " decoded";
        } else {
            // Equal sizes must hold before the loop, which reads both strings with the same index.
            ASSERT_EQ(made.out.size(), held.size());
            int worst = 0;
            // Walks 16-bit samples two bytes at a time. They are copied out with memcpy because
            // the character data carries no promise of alignment, and widened to int so that the
            // difference cannot overflow.
            for (size_t i = 0; i + 1 < held.size(); i += 2) {
                int16_t a, b;
                memcpy(&a, held.data() + i, 2);
                memcpy(&b, made.out.data() + i, 2);
                worst = std::max(worst, std::abs(int(a) - int(b)));
            }
            EXPECT_LE(worst, c.tolerance);
        }
        ASSERT_EQ(AudResOk, AudSoundRelease(sound));
        // HasFailure covers the whole test, so after a first failure this file and those of the
        // later cases stay on disk to be examined.
        if (!HasFailure())
            remove(c.name);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Loop points of a sampler chunk, cue points with their labels (after the data, which a seekable
// file steps over), an odd chunk's pad byte and a label of no cue.
TEST(AudWavCodec, SamplerLoopCuesAndLabelsBecomeLoopAndSyncPoints) {
    // 1000 mono frames of 16 bits. The bytes step by 7, so neighbouring frames differ and a copy
    // taken from the wrong place shows up in the comparison.
    std::string pcm(2 * 1000, '\0');
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = char(i * 7);
    // Of the sampler chunk only three fields are filled: the number of loops at byte 28, and the
    // first loop's start and end at bytes 44 and 48.
    std::string smpl(60, '\0');
    uint32_t loops = 1, start = 100, end = 700;
    memcpy(&smpl[28], &loops, 4);
    memcpy(&smpl[44], &start, 4);
    memcpy(&smpl[48], &end, 4);
    // A count, then 24 bytes for each cue: id, position, "data", two zero offsets and the frame.
    // Cue 7 at frame 500 is written before cue 9 at frame 250, so file order and time order
    // differ.
    std::string cue = U32(2) + U32(7) + U32(0) + "data" + U32(0) + U32(0) + U32(500) + U32(9) + U32(0) + "data" +
                      U32(0) + U32(0) + U32(250);
    // Labels find their cue by id, not by order: "intro" belongs to cue 9 and "end" to cue 7. The
    // size of "end" is 4 + 3 = 7, so the zero after it is the pad byte and not part of the text.
    // The label for id 3 matches no cue and has to vanish.
    std::string labels = std::string("adtl") + "labl" + U32(4 + 6) + U32(9) + "intro" + '\0' + "labl" + U32(4 + 3) +
                         U32(7) + "end" + '\0' + "labl" + U32(4 + 4) + U32(3) + "none";
    // The odd-sized chunk stands before the sampler chunk, so a reader that missed its pad byte
    // would look for the sampler one byte too early and lose the loop.
    std::string file = Wav({{"fmt ", PcmFormat(1, 1, 8000, 16)},
                            {"odd ", std::string(7, 'x')},
                            {"smpl", smpl},
                            {"data", pcm},
                            {"cue ", cue},
                            {"LIST", labels}});
    const char* name = "aud_wav_cues.wav";
    WriteFile(name, file);
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, name, SAMPLE_MODE, nullptr, &sound));
    EXPECT_EQ(1000u, sound->length);
    // The four frames after the loop's end continue the loop for the resampler.
    std::string held = SampleBytes(sound);
    std::string guarded = pcm;
    // The loop's end, frame 700, is itself played, so the guard begins at frame 701. Four frames
    // of two bytes at byte 1402 are replaced by frames 100 to 103, taken from byte 200; the rest
    // of the sample stays as it was in the file.
    guarded.replace(701 * 2, 8, pcm.substr(100 * 2, 8));
    EXPECT_TRUE(guarded == held);
    EXPECT_TRUE(sound->mode & AUD_MODE_LOOP_NORMAL);
    uint32_t loopStart = 0, loopEnd = 0;
    ASSERT_EQ(AudResOk, IAudSoundGetLoopPoints(sound, &loopStart, AUD_TIME_PCM, &loopEnd, AUD_TIME_PCM));
    EXPECT_EQ(100u, loopStart);
    EXPECT_EQ(700u, loopEnd);
    int32_t count = 0;
    ASSERT_EQ(AudResOk, IAudSoundGetSyncPointCount(sound, &count));
    ASSERT_EQ(2, count);
    struct {
        const char* name;
        uint32_t offset;
    } expected[] = {{"intro", 250}, {"end", 500}};
    // Sync points are numbered by their offset and not by their place in the cue chunk: "intro" at
    // 250 becomes index 0 though its cue is written second.
    for (int32_t i = 0; i < 2; i++) {
        AudSyncPoint* point = nullptr;
        ASSERT_EQ(AudResOk, IAudSoundGetSyncPoint(sound, i, &point));
        char text[32];
        uint32_t offset = 0;
        ASSERT_EQ(AudResOk, IAudSoundGetSyncPointInfo(sound, point, text, sizeof(text), &offset, AUD_TIME_PCM));
        EXPECT_STREQ(expected[i].name, text);
        EXPECT_EQ(expected[i].offset, offset);
        EXPECT_EQ(i, point->index);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    if (!HasFailure())
        remove(name);
}

// What the WAV codec refuses, and what it accepts with less than a full set of chunks.
TEST(AudWavCodec, RefusalsAndEdgeFiles) {
    std::string pcm(400, '\x11');
    // Start 10 and end 90 are filled in while the loop count at byte 28 stays 0. The count has to
    // win, so the sound must not loop.
    std::string noLoops(60, '\0');
    uint32_t start = 10, end = 90;
    memcpy(&noLoops[44], &start, 4);
    memcpy(&noLoops[48], &end, 4);
    // Each refused file has one thing wrong, so a wrong result points to one check. The AVI header
    // is a full 12 bytes, which makes it fail on its form type and not on a short read. The cut
    // file keeps 200 bytes: 44 of headers and 156 of the 400 data bytes its chunk announces, and
    // it must still open.
    struct Case {
        const char* what;
        std::string file;
        AudResult result;
    } cases[] = {
        {"format tag 85", Wav({{"fmt ", PcmFormat(85, 2, 44100, 0)}, {"data", pcm}}), AudResFormat},
        {"no fmt", Wav({{"data", pcm}}), AudResFormat},
        {"no data", Wav({{"fmt ", PcmFormat(1, 1, 8000, 16)}}), AudResFormat},
        {"zero channels", Wav({{"fmt ", PcmFormat(1, 0, 8000, 16)}, {"data", pcm}}), AudResFormat},
        {"zero rate", Wav({{"fmt ", PcmFormat(1, 1, 0, 16)}, {"data", pcm}}), AudResFormat},
        {"12-bit PCM", Wav({{"fmt ", PcmFormat(1, 1, 8000, 12)}, {"data", pcm}}), AudResFormat},
        {"64-bit float", Wav({{"fmt ", PcmFormat(3, 1, 8000, 64)}, {"data", pcm}}), AudResFormat},
        {"seven channels", Wav({{"fmt ", PcmFormat(1, 7, 8000, 16)}, {"data", pcm}}), AudResTooManyChannels},
        {"not WAVE", "RIFF" + U32(4) + "AVI ", AudResFormat},
        {"sampler without loops", Wav({{"fmt ", PcmFormat(1, 1, 8000, 16)}, {"smpl", noLoops}, {"data", pcm}}),
         AudResOk},
        {"data larger than the file", Wav({{"fmt ", PcmFormat(1, 1, 8000, 16)}, {"data", pcm}}).substr(0, 200),
         AudResOk},
    };
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudCreateSoundInfo info = MemoryInfo(c.file);
        // A pointer that is not null, so that the check below proves a failed create writes null
        // over it and does not just leave it alone.
        AudSound* sound = reinterpret_cast<AudSound*>(1);
        AudResult result = AudSystemCreateSound(system, c.file.data(), SAMPLE_MODE | AUD_MODE_MEMORY, &info, &sound);
        EXPECT_EQ(c.result, result);
        if (result != AudResOk) {
            EXPECT_EQ(nullptr, sound);
            continue;
        }
        // Both accepted files must come out without a loop; a loopStart of 10 would mean the
        // sampler's unused loop was taken.
        EXPECT_FALSE(sound->mode & AUD_MODE_LOOP_NORMAL);
        EXPECT_EQ(0u, sound->loopStart);
        AudSoundRelease(sound);
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// An 8-bit file holds unsigned bytes; the sample holds them signed.
TEST(AudWavCodec, EightBitDataBecomesSigned) {
    // The length 4 is given because the text holds a zero byte, at which the string would
    // otherwise end.
    std::string file = Wav({{"fmt ", PcmFormat(1, 1, 8000, 8)}, {"data", std::string("\x80\x00\xff\x81", 4)}});
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    AudCreateSoundInfo info = MemoryInfo(file);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, file.data(), SAMPLE_MODE | AUD_MODE_MEMORY, &info, &sound));
    // Each byte has 128 taken off, wrapping at 8 bits: 0x80 becomes 0, 0x00 becomes 0x80 (the
    // lowest value), 0xff becomes 0x7f and 0x81 becomes 1.
    EXPECT_EQ(std::string("\x00\x80\x7f\x01", 4), SampleBytes(sound));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

namespace {

// Plays `sound` as the game might: a random resampling method, speed (up to the 1 MHz cap, either
// way), loop mode, loop count, loop points and start, for a few mix blocks.
void PlayVaried(AudSystem* system, AudSound* sound, std::mt19937* random) {
    // Draws from 0 to count - 1; count must not be 0. The draws come from the caller's generator,
    // so adding or moving one changes what later draws of the same case give.
    auto pick = [random](uint32_t count) { return uint32_t((*random)() % count); };
    system->resampleMethod = int32_t(pick(4));
    AudChannelHandle handle = 0;
    AudChannel* channel = nullptr;
    // Started paused, so that mode, loop and speed are set before the first block is mixed. A
    // sound that will not play simply ends the case.
    if (AudSystemPlaySound(system, -1, sound, true, &handle) != AudResOk ||
        IAudChannelResolve(handle, &channel) != AudResOk)
        return;
    const uint32_t modes[] = {AUD_MODE_LOOP_OFF, AUD_MODE_LOOP_NORMAL, AUD_MODE_LOOP_BIDI};
    IAudChannelSetMode(channel, modes[pick(3)]);
    // From -1 to 3 repeats.
    AudChannelSetLoopCount(handle, int32_t(pick(5)) - 1);
    // Positions run up to three frames past the end: a sound of 100 frames gets 0 to 103. Start
    // may also lie after end. The calls' results are ignored, since a refusal is as good an
    // outcome as success here.
    uint32_t span = sound->length + 4;
    IAudChannelSetLoopPoints(channel, pick(span), AUD_TIME_PCM, pick(span), AUD_TIME_PCM);
    IAudChannelSetPosition(channel, pick(span), AUD_TIME_PCM);
    // Spread evenly over the powers of ten from 10 Hz to 1 MHz, so slow speeds come up as often as
    // fast ones: a draw of 0 gives 10 Hz, 500 about 3162 Hz and 1000 the full 1 MHz. A negative
    // value plays backwards.
    float frequency = powf(10.0f, 1.0f + 5.0f * float(pick(1001)) / 1000.0f);
    AudChannelSetFrequency(handle, pick(2) ? frequency : -frequency);
    AudChannelSetPaused(handle, false);
    for (int block = 0; block < 3; block++)
        AudSystemUpdate(system);
    AudChannelStop(handle);
}

}  // namespace

// Mutated WAV files, with and without ID3 tags around them, opened as samples and as streams and
// played as the game might play them.
TEST(AudWavCodec, FuzzedFilesNeverCrash) {
    // Setting the low byte of each little-endian field is enough for small numbers: one loop, from
    // frame 2 to frame 9.
    std::string smpl(60, '\0');
    smpl[28] = 1;
    smpl[44] = 2;
    smpl[48] = 9;
    std::string cue = U32(1) + U32(4) + U32(0) + "data" + U32(0) + U32(0) + U32(3);
    std::string labels = std::string("adtl") + "labl" + U32(4 + 3) + U32(4) + "cue" + '\0';
    std::string pcm(64, '\x31');
    // A well-formed file with each kind of chunk, so that mutations reach the loop, cue and label
    // code too. Its 64 data bytes are 16 stereo frames, which the loop and the cue at frame 3 fit
    // into.
    std::string plain = Wav({{"fmt ", PcmFormat(1, 2, 8000, 16)},
                             {"smpl", smpl},
                             {"data", pcm},
                             {"cue ", cue},
                             {"LIST", labels},
                             {"fact", U32(16)}});
    // The 40-byte form of the record: 16 bytes, the extension's size of 22, valid bits, channel
    // mask and a 16-byte sub-type. The sub-type's first four bytes are U32(3), which marks float;
    // the 12 that follow complete the tail the codec compares.
    std::string extensible = PcmFormat(0xFFFE, 2, 8000, 32) + U16(22) + U16(32) + U32(3) + U32(3) +
                             std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    std::string floats = Wav({{"fmt ", extensible}, {"data", std::string(64, '\0')}});
    // ID3 sizes are big-endian, so U32(0x03000000) writes the bytes 0, 0, 0, 3: the text's
    // encoding byte and "ab".
    std::string v2 = std::string("ID3\x03\x00\x00\x00\x00\x00\x15", 10) + "TIT2" + U32(0x03000000) +
                     std::string("\x00\x00\x03", 3) + "ab" + std::string(6, '\0');
    // An ID3v1 tag is 128 bytes at the end of a file: 3 + 30 + 30 + 30 + 4 + 28 + 3. The zero
    // before the last two bytes marks the next one as a track number, here 7.
    std::string v1 = "TAG" + std::string(30, 'T') + std::string(30, 'A') + std::string(30, 'L') + "1999" +
                     std::string(28, 'C') + std::string("\x00\x07\x11", 3);
    // An ID3v2.4 tag meant for the end of a file: its flag 0x10 announces a footer, "3DI", that
    // lets it be found from behind. Its size of 11 is one TPE1 frame, a header of 10 bytes and an
    // encoding byte with no text.
    std::string footer = std::string("ID3\x04\x00\x10\x00\x00\x00\x0b", 10) + "TPE1" + U32(0x01000000) +
                         std::string("\x00\x00\x03", 3) + std::string("3DI\x04\x00\x10\x00\x00\x00\x0b", 10);
    LinuxResult adpcm = LinuxRun({"sox"}, "sox -n -r 8000 -c 1 -e ima-adpcm -t wav - synth 0.2 sine 300");
    ASSERT_EQ(0, adpcm.exitCode) << adpcm.err;
    // 60 bytes of 24-bit stereo are 10 frames, so the loop's end at frame 9 is the very last
    // frame, with nothing after it.
    std::string wide = Wav({{"fmt ", PcmFormat(1, 2, 8000, 24)}, {"smpl", smpl}, {"data", std::string(60, '\x52')}});
    // A data chunk without contents, for the paths where the length is 0.
    std::string empty = Wav({{"fmt ", PcmFormat(1, 1, 8000, 16)}, {"data", ""}});
    std::vector<std::string> samples = {plain, floats, wide, empty, v2 + plain + v1, plain + v1 + footer, adpcm.out};
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE);
    ASSERT_NE(nullptr, system);
    TestFuzz(samples, 0xA7D0, 800, [system](const uint8_t* data, size_t bytes) {
        // Chosen from the file, so that a case printed by the fuzzer plays the same way again.
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < bytes; i++)
            hash = (hash ^ data[i]) * 16777619u;
        // The standard fixes the sequence mt19937 gives for a seed, so equal bytes lead to equal
        // draws. Both openings below share this generator: the stream continues where the sample's
        // draws stopped, or starts from the first draw if the sample was refused.
        std::mt19937 random(hash);
        AudCreateSoundInfo info;
        memset(&info, 0, sizeof(info));
        info.size = AUD_CREATESOUNDINFO_SIZE;
        info.length = uint32_t(bytes);
        for (uint32_t kind : {uint32_t(AUD_MODE_2D), uint32_t(AUD_MODE_STREAM)}) {
            AudSound* sound = nullptr;
            const char* name = reinterpret_cast<const char*>(data);
            // Being refused is a valid end for a mutated file, so no result is expected of it; the
            // test only asks that nothing crashes. The bytes have no terminator, and the length in
            // info bounds them.
            if (AudSystemCreateSound(system, name, AUD_MODE_SOFTWARE | AUD_MODE_MEMORY | kind, &info, &sound) !=
                AudResOk)
                continue;
            PlayVaried(system, sound, &random);
            AudSoundRelease(sound);
        }
    });
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}


namespace {

// Indices of the sync points reported since the last clear. The test reads it straight after an
// update or a stop without any lock, so it counts on the callbacks running inside those calls.
std::vector<int32_t> s_syncFired;

AudResult LogSyncPoint(AudChannelHandle, int32_t kind, void*, int32_t index, int32_t) {
    if (kind == AUD_CHANNEL_CALLBACK_SYNCPOINT)
        s_syncFired.push_back(index);
    return AudResOk;
}

}  // namespace

// A looping WAV with three cue points: each update's sync-point callbacks name exactly the cues
// that play passed since the update before (the channel is examined before each block is mixed),
// in play order, once a lap; a set position or a turn of direction passes nothing, and a stop
// passes what was played up to it.
TEST(AudWavCodec, CuePointsFireOnceEachInOrderAcrossLoopsAndJumps) {
    const uint32_t FRAMES = 4000;
    const uint32_t offsets[] = {600, 1700, 3300};
    std::string cue = U32(3);
    // The cues are written in order of their frames, so the index a callback reports is also the
    // index into offsets.
    for (uint32_t i = 0; i < 3; i++)
        cue += U32(i + 1) + U32(0) + "data" + U32(0) + U32(0) + U32(offsets[i]);
    std::string file =
        Wav({{"fmt ", PcmFormat(1, 1, 8000, 16)}, {"data", std::string(FRAMES * 2, '\x11')}, {"cue ", cue}});
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    AudCreateSoundInfo info = MemoryInfo(file);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, file.data(), SAMPLE_MODE | AUD_MODE_MEMORY | AUD_MODE_LOOP_NORMAL,
                                             &info, &sound));
    AudChannelHandle handle = 0;
    AudChannel* channel = nullptr;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, sound, true, &handle));
    ASSERT_EQ(AudResOk, IAudChannelResolve(handle, &channel));
    // Set while the channel is still paused, so that no cue can pass before the callback is in
    // place.
    channel->callbacks[AUD_CHANNEL_CALLBACK_SYNCPOINT] = {LogSyncPoint, nullptr};
    float frequency = 48000.0f;  // a block an update: a lap in four
    ASSERT_EQ(AudResOk, AudChannelSetFrequency(handle, frequency));
    ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, false));
    // The cues passed going from `from` to `to` in play direction, across the loop's end when
    // `to` lies behind `from`, in the order passed.
    auto passed = [&offsets, &frequency](uint32_t from, uint32_t to) {
        bool forward = frequency > 0.0f;
        bool looped = forward ? to < from : to > from;
        std::vector<int32_t> indices;
        // A stretch that crosses the loop's end is split in two: the first pass takes the cues
        // from `from` to the edge, the second those from the other edge up to `to`. Forward from
        // 3200 to 700 gives cue 2 (3300) and then cue 0 (600). It can tell one crossing but not
        // several, so an update must cover less than a lap.
        for (int lap = 0; lap < (looped ? 2 : 1); lap++) {
            for (int32_t k = 0; k < 3; k++) {
                int32_t i = forward ? k : 2 - k;
                uint32_t at = offsets[i];
                // The starting frame counts and the ending frame does not, in either direction, so
                // stretches that meet at a cue report it once. Equal ends give nothing.
                bool beyondFrom = forward ? at >= from : at <= from;
                bool beforeTo = forward ? at < to : at > to;
                if (looped ? (lap == 0 ? beyondFrom : beforeTo) : beyondFrom && beforeTo)
                    indices.push_back(i);
            }
        }
        return indices;
    };
    uint32_t examined = 0;  // where the next update examines: the position the last one left
    uint32_t position = 0;
    int32_t total = 0;
    for (int update = 0; update < 36; update++) {
        s_syncFired.clear();
        if (update == 12) {
            ASSERT_EQ(AudResOk, IAudChannelSetPosition(channel, 2000, AUD_TIME_PCM));
        }
        if (update == 24) {
            frequency = -frequency;
            ASSERT_EQ(AudResOk, AudChannelSetFrequency(handle, frequency));
        }
        // The jump or turn itself must not report a cue. Both ends are set to the new position,
        // which makes the expectation for the next update empty; the stretch mixed just before the
        // jump is left out of it.
        if (update == 12 || update == 24) {
            EXPECT_TRUE(s_syncFired.empty());
            ASSERT_EQ(AudResOk, IAudChannelGetPosition(channel, &position, AUD_TIME_PCM));
            examined = position;
        }
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        // Callbacks of this update belong to the block mixed by the update before, because
        // examining comes before mixing. That is why the pair is shifted only after the
        // comparison.
        EXPECT_EQ(passed(examined, position), s_syncFired) << "update " << update << ", " << examined << " to "
                                                           << position;
        total += int32_t(s_syncFired.size());
        examined = position;
        ASSERT_EQ(AudResOk, IAudChannelGetPosition(channel, &position, AUD_TIME_PCM));
    }
    // Up to a block whose mix passed a cue that no update has examined yet.
    while (passed(examined, position).empty()) {
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        examined = position;
        ASSERT_EQ(AudResOk, IAudChannelGetPosition(channel, &position, AUD_TIME_PCM));
    }
    // The updates of the loop above may have reported cues of their own, which must not be counted
    // as the stop's.
    s_syncFired.clear();
    ASSERT_EQ(AudResOk, AudChannelStop(handle));
    EXPECT_EQ(passed(examined, position), s_syncFired) << "at the stop, " << examined << " to " << position;
    // Guards against a run in which nothing fires and empty lists match each other: 36 updates at
    // about four a lap are some nine laps, of which six laps' worth of cues are required.
    EXPECT_GE(total, 3 * 6);  // several laps each way
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}
