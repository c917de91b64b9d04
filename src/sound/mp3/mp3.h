// The MP3 decoder of the sound system: MPEG-1, MPEG-2 and MPEG-2.5 audio Layer III held in memory,
// decoded one frame at a time to signed 16-bit little-endian PCM, channels interleaved, at the
// stream's own sampling frequency. Its callers are the decode tasks, on the decode thread (memory
// decodes also open their stream on the game thread). Mp3Startup builds the shared tables once;
// afterwards any number of streams may be open, but frames of different streams are decoded one
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// The format of the PCM a stream gives, field for field as Windows' WAVEFORMATEX (kept free of
// Windows headers, so that this module stays outside the platform corner).
struct Mp3WaveFormat {
    uint16_t formatTag;       // 1, PCM
    uint16_t channels;        // 1 or 2
    uint32_t samplesPerSec;   // the stream's sampling frequency
    uint32_t avgBytesPerSec;  // channels x frequency x 2
    uint16_t blockAlign;      // channels x 2
    uint16_t bitsPerSample;   // 16
    uint16_t extraSize;       // 0
};

const uint32_t MP3_RESERVOIR_BYTES = 8192;
const uint32_t MP3_FRAME_PCM_BYTES = 4608;  // 1152 stereo samples of 16 bits
// Zeros after the buffered bytes: bit reads look up to five bytes past the last bit asked for,
// and a granule that starts at the end of the reservoir still reads its scale factors (at most
// 18 bytes) and one code before it finds the data gone.
const uint32_t MP3_SLACK = 64;
// Lines of Huffman values per channel: 576, and two more that the last quadruple may reach.
const int MP3_VALUE_LINES = 578;

// One granule's side information of one channel, as the standard names its fields.
struct Mp3GranuleInfo {
    uint32_t part2_3_length;
    uint32_t big_values;
    uint32_t global_gain;
    uint32_t scalefac_compress;
    uint32_t window_switching_flag;
    uint32_t block_type;
    uint32_t mixed_block_flag;
    uint32_t table_select[3];
    uint32_t subblock_gain[3];
    uint32_t region0_count;
    uint32_t region1_count;
    uint32_t preflag;
    uint32_t scalefac_scale;
    uint32_t count1table_select;
};

// The whole state of one stream: one plain record without heap parts, zeroed by Mp3Open. It
// points into itself, so it must not be copied once open.
struct Mp3Stream {
    // Synthesis: per channel a ring of the 16 most recent 64-value matrixing results, placed on
    // the first 16-byte boundary of the area; the overlap halves of the transforms, sample by
    // sample across the 32 subbands (overlap[channel][sample][subband]), the order in which the
    // transforms take them eight subbands at a time.
    float* synth;
    uint8_t synthArea[2 * 16 * 64 * sizeof(float) + 16];
    float overlap[2][18][32];
    uint32_t synthSlot[2];

    // The compressed bytes, the read position and the scan position (bytes consumed so far).
    const uint8_t* source;
    uint64_t sourceBytes;
    uint64_t readPos;
    uint64_t scanPos;

    // Main data of this and earlier frames, which a frame's `main_data_begin` reaches back into.
    uint8_t reservoir[MP3_RESERVOIR_BYTES + MP3_SLACK];
    uint32_t reservoirFill;
    int64_t mainBitPos;

    // Header, CRC and side-information bytes of the current frame.
    uint8_t headerBuf[4 + 2 + 32 + MP3_SLACK];
    uint32_t sideBitPos;
    uint32_t headerBytes;
    uint32_t sideBytes;

    // PCM of the current frame on the first 16-byte boundary of its area; write and read positions
    // in bytes.
    uint8_t* pcm;
    uint8_t pcmArea[MP3_FRAME_PCM_BYTES + 16];
    uint32_t pcmWrite;
    uint32_t pcmRead;

    // Header fields of the current frame.
    uint32_t id;  // 1 for MPEG-1
    uint32_t mpeg25;
    uint32_t layer;
    uint32_t protection;
    uint32_t bitrateIndex;
    uint32_t sampleRateIndex;
    uint32_t padding;
    uint32_t mode;
    uint32_t modeExtension;

    // The first accepted header: later headers must agree with it.
    uint32_t refHeld;
    uint32_t refId;
    uint32_t refMpeg25;
    uint32_t refLayer;
    uint32_t refSampleRateIndex;
    uint32_t refChannels;

    // Side information.
    uint32_t main_data_begin;
    uint32_t scfsi[2][4];
    Mp3GranuleInfo granule[2][2];

    // Scale factors per granule and channel: 22 long bands, 13 short bands of three windows; for
    // MPEG-2 the right channel's illegal intensity position per band.
    uint8_t scaleLong[2][2][22];
    uint8_t scaleShort[2][2][13][3];
    uint8_t intensityLimitLong[22];
    uint8_t intensityLimitShort[13];
    uint32_t intensityScale;

    // Derived per frame.
    uint32_t sampleRate;
    uint32_t mainDataBytes;
    uint32_t channels;
    uint32_t granules;
    uint32_t filledLines[2];
    uint32_t zeroLines[2];

    // Where the next Mp3Decode looks for a header: 0 after Mp3Open, -1 (go on where the last frame
    // ended) afterwards.
    int64_t seekPos;

    // The frame-decoding operation, stored when a header was accepted.
    int (*decodeFrame)(Mp3Stream* mp);

    // Huffman values of the granule and channel being decoded. Last in the record, so that an
    // overrun meets whatever follows the record rather than the stream's own state.
    uint16_t values[MP3_VALUE_LINES];
};

// Builds the decoder's shared tables; once per process, before any stream opens. Further calls do
// nothing. Not safe against a concurrent call: the sound system's start-up runs it.
void Mp3Startup();

// Frees what Mp3Startup built; for process exit.
void Mp3Shutdown();
// For tests: whether the shared tables are built.
bool Mp3TestIsStarted();

// Opens `mp` on `bytes` compressed bytes at `data`, which must outlive the stream. Returns 1 when a
// first frame was found within 4096 bytes (and then fills `format` when given), 0 otherwise.
int Mp3Open(Mp3Stream* mp, const void* data, uint64_t bytes, Mp3WaveFormat* format);

// Decodes the next frame into `*dstPtr`, which has `*dstBytes` bytes of room. Returns 1 when the
// frame's PCM was copied (the pointer advanced, the bytes lowered), 0 at the end of the stream,
// -2 when the frame's PCM did not fit (nothing copied; that frame is lost).
int Mp3Decode(Mp3Stream* mp, uint8_t** dstPtr, uint32_t* dstBytes);

// The PCM bytes of one frame at `samplesPerSec` with `channels` (1 or 2) and `bytesPerSample` (2).
uint32_t Mp3GetFrameBytes(uint32_t samplesPerSec, uint32_t channels, uint32_t bytesPerSample);
