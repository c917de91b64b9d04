// The MP3 decoder's inner layer: bit reading, the shared tables and the per-granule steps that the
// frame decoder runs in turn. Only the decoder's own files and tests include it.
#pragma once

#include "sound/mp3/mp3.h"

// Reads `count` (0 to 32) bits most significant first from `buffer` at bit `*bitPos` and advances
// the position. May look up to five bytes past the last bit asked for.
inline uint32_t Mp3GetBits(const uint8_t* buffer, int64_t* bitPos, uint32_t count) {
    if (count == 0)
        return 0;
    const uint8_t* p = buffer + (*bitPos >> 3);
    uint64_t word = uint64_t(p[0]) << 32 | uint64_t(p[1]) << 24 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 8 | p[4];
    word <<= (*bitPos & 7) + 24;
    *bitPos += count;
    return uint32_t(word >> (64 - count));
}

// Whether Mp3Startup ran.
extern bool s_mp3Started;

// Table slots of Layer III: 0 to 31 code pairs, 32 and 33 quadruples.
const int MP3_HUFF_SLOTS = 34;

// The stored code tables: per slot the text of 5-byte records, null for a slot that codes nothing.
extern const uint8_t* const s_mp3HuffText[MP3_HUFF_SLOTS];
extern const uint8_t s_mp3Linbits[MP3_HUFF_SLOTS];

// Scale-factor band boundaries (long: 23, short: 14) of a frame's (ID, sampling index).
struct Mp3Bands {
    uint16_t longStart[23];
    uint16_t shortStart[14];
};
const Mp3Bands& Mp3GetBands(const Mp3Stream* mp);

// The lookups built from the stored code tables, exposed for the decoder's tests.
struct Mp3HuffNode {
    uint16_t child[2];
    int16_t x;
    int16_t y;
};
const int MP3_TREE_NODES = 512;
extern Mp3HuffNode* s_mp3Trees[MP3_HUFF_SLOTS];

// Layer III steps (one granule `gr`, one channel `ch` unless stated), in the order the frame
// decoder runs them. Values are 16-bit words, magnitude in the low 14 bits and 0x4000 for
// negative, in an array of MP3_VALUE_LINES words.

// Reads the scale factors at the main-data bit position into the stream record (for MPEG-2 also
// the right channel's illegal intensity positions) and advances the position past them.
void Mp3ReadScaleFactors(Mp3Stream* mp, int gr, int ch);
// Reads the scale factors and decodes the granule's Huffman values into `values` (576 lines,
// zeros after the filled ones); counts the filled and zero lines; leaves the main-data bit
// position exactly `part2_3_length` bits after where it started.
void Mp3DecodeHuffman(Mp3Stream* mp, int gr, int ch, uint16_t* values);
// Turns the values into 576 frequency lines, scaled by gain, scale factors and sub-block gains.
void Mp3Requantize(Mp3Stream* mp, int gr, int ch, const uint16_t* values, float* lines);
// Applies mid/side and intensity stereo to both channels' lines, then puts short blocks into the
// order the short transform reads.
void Mp3ProcessStereo(Mp3Stream* mp, int gr, float lines[2][576]);
// The alias-reduction butterflies across the subband boundaries of long blocks (for mixed blocks
// only between their two long subbands).
void Mp3ReduceAliases(Mp3Stream* mp, int gr, int ch, float* lines);
// The MPEG-2 intensity factors of `position` with `base` (2^-1/4 or 2^-1/2) for the two channels.
void Mp3IntensityFactors(uint32_t position, float base, float* left, float* right);

// Builds and frees the tables of the steps above, and those of the transforms and synthesis.
void Mp3StartupLayer3();
void Mp3ShutdownLayer3();
void Mp3StartupSynth();

// The transforms and synthesis of one granule: the lines of both channels become 576 samples per
// channel at `pcm` (interleaved when stereo).
void Mp3SynthGranule(Mp3Stream* mp, int gr, float lines[2][576], int16_t* pcm);

// The transforms take eight subbands at a time, one per lane: lines[k][lane] is line k of the
// lane's subband and result[i][lane] the lane's windowed output i (0 to 35).
const int MP3_LANES = 8;

// The inverse MDCT's cosines, only the 18 of the 36 outputs that differ by more than their sign
// (the others mirror them), each repeated four times for the vector loads: [input line][output].
typedef float Mp3LongCosines[18][18][4];
// The same for the 12-point transform of short blocks: 6 distinct of 12 outputs. [output][line].
typedef float Mp3ShortCosines[6][6][4];

// The inner loops of the transforms and the synthesis, one set per processor kind. Every set sums
// the same products in the same order, without fused multiply-adds, so all give the same samples
// bit for bit; wider registers only take more lanes or outputs at once.
struct Mp3SynthKernels {
    // result := window × (the 36-point inverse MDCT of each lane's 18 lines); the window's entries
    // for outputs 9 to 17 come negated, as those outputs mirror 8 down to 0 with the sign flipped.
    void (*imdctLong)(const float (*lines)[MP3_LANES], const Mp3LongCosines& cosines, const float* window,
                      float (*result)[MP3_LANES]);
    // result := the three windowed 12-point inverse MDCTs of each lane's three runs of 6 lines,
    // placed at outputs 6, 12 and 18 and added where they overlap; the window comes as for the
    // long transform, its entries for outputs 3 to 5 negated.
    void (*imdctShort)(const float (*lines)[MP3_LANES], const Mp3ShortCosines& cosines, const float* window,
                       float (*result)[MP3_LANES]);
    // x[t][m] := the sum over k of slots[t][k] × dct32[k][m], for the 18 slots t and m 0 to 31;
    // subbands k from `bands` (1 to 32) on are zero in every slot and left out of the sums.
    void (*dct32)(const float (*slots)[32], uint32_t bands, const float (*dct32)[32], float (*x)[32]);
    // sums[j] := the windowed sum over the 16 matrixing vectors of the ring, newest at `slot`.
    void (*window)(const float* ring, uint32_t slot, const float* window, float* sums);
};
// The short transform of the SSE2 set, which the wider sets share: short blocks are too rare to
// pay for a wider one.
void Mp3ImdctShortSse2(const float (*lines)[MP3_LANES], const Mp3ShortCosines& cosines, const float* window,
                       float (*result)[MP3_LANES]);
// The AVX set when the processor and the system support it, else null.
const Mp3SynthKernels* Mp3GetSynthKernelsAvx();
// Makes the synthesis use the SSE2 set (on) or the widest the processor has (off, the default).
void Mp3TestUseBaseKernels(bool on);

// Single transforms, for tests: output := first half + overlap, overlap := second half, with the
// frequency inversion of odd subbands.
void Mp3LongTransform(const float* in, int subband, float* out, float* overlap, int blockType);
void Mp3ShortTransform(const float* in, int subband, float* out, float* overlap);
