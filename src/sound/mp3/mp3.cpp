// The MP3 stream reader of mp3.h: frame sync, headers, side information and the bit reservoir.
#include "sound/mp3/mp3.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "sound/mp3/mp3int.h"

bool s_mp3Started;

namespace {

// Layer III bitrates in kbit/s: MPEG-1, then MPEG-2 (which MPEG-2.5 shares). Index 0 is free format.
const uint32_t s_bitrates[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

const uint32_t s_sampleRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

const int64_t MP3_SCAN_LIMIT = 4096;

// Copies up to `count` bytes from the read position (or from `pos` when not -1) and answers how many.
uint32_t Mp3ReadSource(Mp3Stream* mp, uint8_t* dest, uint32_t count, int64_t pos) {
    if (pos != -1)
        mp->readPos = uint64_t(pos);
    if (mp->readPos >= mp->sourceBytes)
        return 0;
    uint64_t left = mp->sourceBytes - mp->readPos;
    if (count > left)
        count = uint32_t(left);
    memcpy(dest, mp->source + mp->readPos, count);
    mp->readPos += count;
    return count;
}

int Mp3ReadSideInfo(Mp3Stream* mp) {
    bool mono = mp->mode == 3;
    if (mp->id)
        mp->sideBytes = mono ? 17 : 32;
    else
        mp->sideBytes = mono ? 9 : 17;
    if (Mp3ReadSource(mp, mp->headerBuf + mp->headerBytes, mp->sideBytes, -1) < mp->sideBytes)
        return 0;
    mp->scanPos += mp->sideBytes;
    mp->channels = mono ? 1 : 2;
    mp->granules = mp->id ? 2 : 1;

    const uint8_t* buf = mp->headerBuf;
    int64_t pos = mp->sideBitPos;
    mp->main_data_begin = Mp3GetBits(buf, &pos, mp->id ? 9 : 8);
    if (mp->id)
        pos += mono ? 5 : 3;
    else
        pos += mono ? 1 : 2;
    for (uint32_t ch = 0; ch < mp->channels; ++ch)
        for (int band = 0; band < 4; ++band)
            mp->scfsi[ch][band] = mp->id ? Mp3GetBits(buf, &pos, 1) : 0;
    for (uint32_t gr = 0; gr < mp->granules; ++gr) {
        for (uint32_t ch = 0; ch < mp->channels; ++ch) {
            Mp3GranuleInfo& g = mp->granule[gr][ch];
            g.part2_3_length = Mp3GetBits(buf, &pos, 12);
            g.big_values = Mp3GetBits(buf, &pos, 9);
            g.global_gain = Mp3GetBits(buf, &pos, 8);
            g.scalefac_compress = Mp3GetBits(buf, &pos, mp->id ? 4 : 9);
            g.window_switching_flag = Mp3GetBits(buf, &pos, 1);
            if (g.window_switching_flag) {
                g.block_type = Mp3GetBits(buf, &pos, 2);
                g.mixed_block_flag = Mp3GetBits(buf, &pos, 1);
                g.table_select[0] = Mp3GetBits(buf, &pos, 5);
                g.table_select[1] = Mp3GetBits(buf, &pos, 5);
                g.table_select[2] = 0;
                for (int w = 0; w < 3; ++w)
                    g.subblock_gain[w] = Mp3GetBits(buf, &pos, 3);
                g.region0_count = 0;
                g.region1_count = 0;
            } else {
                g.block_type = 0;
                g.mixed_block_flag = 0;
                for (int r = 0; r < 3; ++r)
                    g.table_select[r] = Mp3GetBits(buf, &pos, 5);
                for (int w = 0; w < 3; ++w)
                    g.subblock_gain[w] = 0;
                g.region0_count = Mp3GetBits(buf, &pos, 4);
                g.region1_count = Mp3GetBits(buf, &pos, 3);
            }
            g.preflag = mp->id ? Mp3GetBits(buf, &pos, 1) : 0;
            g.scalefac_scale = Mp3GetBits(buf, &pos, 1);
            g.count1table_select = Mp3GetBits(buf, &pos, 1);
        }
    }

    uint32_t row = mp->id ? 0 : (mp->mpeg25 ? 2 : 1);
    mp->sampleRate = s_sampleRates[row][mp->sampleRateIndex];
    uint64_t bitrate = uint64_t(s_bitrates[mp->id ? 0 : 1][mp->bitrateIndex]) * 1000;
    uint64_t frameBytes = bitrate * (mp->id ? 144 : 72) / mp->sampleRate;
    int64_t mainBytes = int64_t(frameBytes) + mp->padding - mp->sideBytes - mp->headerBytes;
    mp->mainDataBytes = mainBytes > 0 ? uint32_t(mainBytes) : 0;
    return 1;
}

int Mp3DecodeFrame(Mp3Stream* mp);

// Finds the next acceptable header from `start` (or from the scan position when -1) and reads its
// side information. Returns 1 when a frame is ready for decoding.
int Mp3FindFrame(Mp3Stream* mp, int64_t start) {
    mp->pcmWrite = 0;
    if (start != -1)
        mp->scanPos = uint64_t(start);
    int64_t from = int64_t(mp->scanPos);
    mp->readPos = mp->scanPos;
    uint32_t window = 0;
    uint32_t have = 0;
    for (;;) {
        uint8_t byte;
        if (int64_t(mp->scanPos) - from > MP3_SCAN_LIMIT)
            return 0;
        if (Mp3ReadSource(mp, &byte, 1, -1) == 0)
            return 0;
        ++mp->scanPos;
        window = window >> 8 | uint32_t(byte) << 24;
        if (++have < 4)
            continue;
        uint32_t b0 = window & 0xFF, b1 = window >> 8 & 0xFF, b2 = window >> 16 & 0xFF, b3 = window >> 24;
        if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
            continue;
        uint32_t mpeg25 = (b1 >> 4 & 1) ^ 1;
        uint32_t id = b1 >> 3 & 1;
        uint32_t layer = b1 >> 1 & 3;
        uint32_t bitrateIndex = b2 >> 4;
        uint32_t sampleRateIndex = b2 >> 2 & 3;
        uint32_t mode = b3 >> 6;
        uint32_t channels = mode == 3 ? 1 : 2;
        if (bitrateIndex == 15 || sampleRateIndex == 3 || layer != 1)
            continue;
        if (!mp->refHeld) {
            mp->refHeld = 1;
            mp->refId = id;
            mp->refMpeg25 = mpeg25;
            mp->refLayer = layer;
            mp->refSampleRateIndex = sampleRateIndex;
            mp->refChannels = channels;
        } else if (id != mp->refId || mpeg25 != mp->refMpeg25 || layer != mp->refLayer ||
                   sampleRateIndex != mp->refSampleRateIndex || channels != mp->refChannels) {
            // A stream whose channel count changed would give frames of another PCM size than
            // the caller was told: taken as false sync like a change of rate.
            continue;
        }
        mp->id = id;
        mp->mpeg25 = mpeg25;
        mp->layer = layer;
        mp->protection = b1 & 1;
        mp->bitrateIndex = bitrateIndex;
        mp->sampleRateIndex = sampleRateIndex;
        mp->padding = b2 >> 1 & 1;
        mp->mode = mode;
        mp->modeExtension = b3 >> 4 & 3;
        mp->headerBuf[0] = uint8_t(b0);
        mp->headerBuf[1] = uint8_t(b1);
        mp->headerBuf[2] = uint8_t(b2);
        mp->headerBuf[3] = uint8_t(b3);
        mp->headerBytes = 4;
        mp->sideBitPos = 32;
        if (mp->protection == 0) {
            // The CRC is not checked: a damaged frame decodes to noise, which the player hears
            // less than a gap.
            if (Mp3ReadSource(mp, mp->headerBuf + 4, 2, -1) < 2)
                return 0;
            mp->scanPos += 2;
            mp->sideBitPos += 16;
            mp->headerBytes = 6;
        }
        mp->decodeFrame = Mp3DecodeFrame;
        return Mp3ReadSideInfo(mp);
    }
}

// Decodes the frame whose side information was read: main data into the reservoir, then each
// granule to PCM. Returns 1; a frame whose main data reaches before the reservoir gives no PCM.
int Mp3DecodeFrame(Mp3Stream* mp) {
    uint32_t n = mp->mainDataBytes;
    if (mp->reservoirFill + n >= MP3_RESERVOIR_BYTES - 4) {
        memmove(mp->reservoir, mp->reservoir + 4096, 4096);
        mp->reservoirFill -= 4096;
        mp->mainBitPos -= 32768;
    }
    uint32_t fillBefore = mp->reservoirFill;
    uint32_t got = Mp3ReadSource(mp, mp->reservoir + fillBefore, n, -1);
    memset(mp->reservoir + fillBefore + got, 0, n - got);
    mp->scanPos += n;
    mp->reservoirFill += n;
    // Reads past the fill see zeros, never an earlier frame's bytes.
    memset(mp->reservoir + mp->reservoirFill, 0, MP3_SLACK);

    mp->mainBitPos = (int64_t(fillBefore) - int64_t(mp->main_data_begin)) * 8;
    if (mp->mainBitPos < 0)
        return 1;

    float lines[2][576];
    for (uint32_t gr = 0; gr < mp->granules; ++gr) {
        for (uint32_t ch = 0; ch < mp->channels; ++ch) {
            Mp3DecodeHuffman(mp, int(gr), int(ch), mp->values);
            Mp3Requantize(mp, int(gr), int(ch), mp->values, lines[ch]);
        }
        Mp3ProcessStereo(mp, int(gr), lines);
        for (uint32_t ch = 0; ch < mp->channels; ++ch)
            Mp3ReduceAliases(mp, int(gr), int(ch), lines[ch]);
        Mp3SynthGranule(mp, int(gr), lines, reinterpret_cast<int16_t*>(mp->pcm + mp->pcmWrite));
        mp->pcmWrite += mp->channels * 1152;
    }
    return 1;
}

}  // namespace

void Mp3Startup() {
    if (s_mp3Started)
        return;
    Mp3StartupLayer3();
    Mp3StartupSynth();
    s_mp3Started = true;
}

void Mp3Shutdown() {
    if (!s_mp3Started)
        return;
    Mp3ShutdownLayer3();
    s_mp3Started = false;
}

bool Mp3TestIsStarted() {
    return s_mp3Started;
}

static uint8_t* Mp3Align16(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

int Mp3Open(Mp3Stream* mp, const void* data, uint64_t bytes, Mp3WaveFormat* format) {
    ASSERT(s_mp3Started);
    memset(mp, 0, sizeof(*mp));
    mp->source = static_cast<const uint8_t*>(data);
    mp->sourceBytes = data ? bytes : 0;
    mp->synth = reinterpret_cast<float*>(Mp3Align16(mp->synthArea));
    mp->pcm = Mp3Align16(mp->pcmArea);
    if (!Mp3FindFrame(mp, 0))
        return 0;
    mp->seekPos = 0;
    if (format) {
        format->formatTag = 1;
        format->channels = uint16_t(mp->channels);
        format->samplesPerSec = mp->sampleRate;
        format->blockAlign = uint16_t(mp->channels * 2);
        format->avgBytesPerSec = mp->channels * mp->sampleRate * 2;
        format->bitsPerSample = 16;
        format->extraSize = 0;
    }
    return 1;
}

int Mp3Decode(Mp3Stream* mp, uint8_t** dstPtr, uint32_t* dstBytes) {
    ASSERT(s_mp3Started);
    ASSERT_MSG(mp, "mp");
    ASSERT_MSG(dstPtr, "dstPtr");
    ASSERT_MSG(dstBytes, "dstBytes");
    // A frame without samples (its main data reaches before what was buffered, as after a start
    // in the middle of a stream) is skipped; each try consumes bytes, so this ends.
    for (;;) {
        mp->pcmWrite = 0;
        mp->pcmRead = 0;
        if (!Mp3FindFrame(mp, mp->seekPos))
            return 0;
        mp->seekPos = -1;
        if (!mp->decodeFrame(mp))
            return 0;
        if (mp->pcmWrite != 0)
            break;
    }
    uint32_t bytes = mp->pcmWrite - mp->pcmRead;
    if (bytes > *dstBytes)
        return -2;
    memcpy(*dstPtr, mp->pcm + mp->pcmRead, bytes);
    mp->pcmRead += bytes;
    *dstPtr += bytes;
    *dstBytes -= bytes;
    return 1;
}

uint32_t Mp3GetFrameBytes(uint32_t samplesPerSec, uint32_t channels, uint32_t bytesPerSample) {
    ASSERT_MSG(channels == 1 || channels == 2, "channels==1 || channels==2");
    ASSERT_MSG(bytesPerSample == 2, "bytesPerSample == 2");
    return (samplesPerSec < 32000 ? 576 : 1152) * channels * bytesPerSample;
}
