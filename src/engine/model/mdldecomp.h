// Model decompression: derives the bloated stage of a model file (streams 2 and 11, and for files
// with interface images streams 1 and 12) from its downloaded stage (stream 0), merging the
// sequences, events and sound effects of its animation files into its skeleton. The loader runs it
// when a file has no bloated stage; the download client runs it on every model file it receives.
// Also the codes of the downloaded stage: variable-length key times and angle deltas, packed unit
// vectors, and the geometry expansion with its reduced levels of detail. One lock serialises
// MdlDecompFile, which the download's background pass also calls.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/riff.h"

// Container types of model files; type 5 also carries interface images.
const uint32_t MDL_RIFF_TYPE = 2;
const uint32_t MDL_RIFF_TYPE_UI = 5;
const uint32_t MDL_FORMAT_VERSION = 38;

// Chunk ids of both stages.
const uint32_t MDL_CHUNK_GEOMETRY_DL = 3000;
const uint32_t MDL_CHUNK_SKELETON_DL = 3001;
const uint32_t MDL_CHUNK_RECORDS_DL = 3002;
const uint32_t MDL_CHUNK_TEXTURES_DL = 3003;
const uint32_t MDL_CHUNK_SOUNDS_DL = 3004;
const uint32_t MDL_CHUNK_ANIMS_DL = 3005;
const uint32_t MDL_CHUNK_DATA_DL = 3006;
const uint32_t MDL_CHUNK_PLANES_DL = 3007;
const uint32_t MDL_CHUNK_AMATS_DL = 3008;
const uint32_t MDL_CHUNK_SPAWNS_DL = 3009;
const uint32_t MDL_CHUNK_GEOMETRY = 4000;
const uint32_t MDL_CHUNK_SKELETON = 4001;
const uint32_t MDL_CHUNK_UI_IMAGE = 4003;
const uint32_t MDL_CHUNK_RECORDS = 4004;
const uint32_t MDL_CHUNK_TEXTURES = 4005;
const uint32_t MDL_CHUNK_SOUNDS = 4006;
const uint32_t MDL_CHUNK_CYLINDERS = 4007;
const uint32_t MDL_CHUNK_ANIMS = 4008;
const uint32_t MDL_CHUNK_DATA = 4009;
const uint32_t MDL_CHUNK_UI_IMAGE2 = 4010;
const uint32_t MDL_CHUNK_PLANES = 4011;
const uint32_t MDL_CHUNK_INFO = 4012;
const uint32_t MDL_CHUNK_AMATS = 4013;
const uint32_t MDL_CHUNK_SPAWNS = 4014;

// Streams of an archive model file.
const uint8_t MDL_STREAM_DOWNLOADED = 0;
const uint8_t MDL_STREAM_UI_IMAGE = 1;
const uint8_t MDL_STREAM_BLOATED = 2;
const uint8_t MDL_STREAM_COLLISION = 11;
const uint8_t MDL_STREAM_UI_IMAGE2 = 12;

// Sound effects of no sequence carry this key in the file and this sequence number once expanded.
const uint32_t MDL_SOUND_NO_SEQUENCE_KEY = 0xD3BDF2C9;
const uint32_t MDL_SOUND_NO_SEQUENCE = 0x10000;

// The most animation files one model combines (skeleton indices are bytes).
const uint32_t MDL_MAX_COMBINED_FILES = 255;

struct MdlDecompState;

// Expands `bytes` bytes of stream 0 of archive file `fileId` into its bloated streams. Answers 1
// when every chunk expanded or the data is no model file, 0 when a chunk failed or a stream could
// not be opened for writing. With `state` (the download client) a file with interface images takes
// two calls: the first writes streams 2 and 11 and keeps the state in `*state`, the second writes
// streams 1 and 12 and clears it.
uint32_t MdlDecompFile(uint32_t fileId, uint32_t bytes, const void* data, MdlDecompState** state);

// Converts every chunk of the downloaded container `source` of the model `modelName` (an id name)
// into `bloated` and `collision`; 0 when any chunk failed (logged; that chunk is left out).
uint32_t IMdlDecompChunks(const wchar_t* modelName, HRiff source, HRiff bloated, HRiff collision);

// For tests: while on, MdlDecompFile finds the streams it writes cannot be opened for writing.
void MdlDecompTestFailStreamOpens(bool on);

// Where the picture of an interface image chunk (4003, 4010) of `bytes` starts, past its header
// {1, not read, 1, header size}; false when the header fails (too short, a word other than 1, a
// header size below 16 or past the chunk).
bool MdlUiImageOffset(const void* chunk, uint32_t bytes, uint32_t* offset);

// Writes the picture of chunk 4003 of `riff` to stream 1 and of 4010 to stream 12 of `fileId`,
// each without its header, as the image file the interface opens by name; false when 4003 is
// missing, its header fails or its stream cannot be written (a 4010 that fails is left out).
bool IMdlDecompWriteUiImages(uint32_t fileId, HRiff riff);

// Opens stream 0 of `fileId` and writes its interface images to streams 1 and 12.
bool IMdlDecompUnpackUiImpostor(uint32_t fileId);

// The diagnostic checksum that identifies a chunk in the log.
uint32_t MdlChunkChecksum(const void* data, uint32_t bytes);

// --- Codes of the downloaded stage ---

// Decodes a signed delta (1-3 bytes at `*cursor`, before `end`) against `base` into `*out`,
// advancing the cursor; false, logged, when the code is cut short or malformed.
bool ExpandSignedDeltaVLEToWord(const uint8_t** cursor, const uint8_t* end, uint16_t* out, uint16_t base);

// Decodes `count` values of a non-decreasing delta-of-delta sequence into `*out` (which advances
// by count); false, logged, when a code is cut short, malformed or would decrease.
bool ExpandUnsignedDeltaDeltaVLEToDword(uint32_t** out, const uint8_t** cursor, const uint8_t* end, uint32_t count);

// Decodes `count` packed unit vectors (two u16 each) into three floats each.
void IMdlDecompNormals(uint32_t count, const uint16_t* packed, float* out);

// The 3x3 row-major product matrix × by, into matrix.
void IMdlMatrixMul3(float matrix[9], const float by[9]);

// The quaternion {x, y, z, w} of the rotation in the row-major matrix `m`.
void IMdlMatrixToQuat(const float m[9], float* x, float* y, float* z, float* w);

// Decodes `count` rotation keys (times, then Euler angle deltas) into count times followed by
// count quaternions at `*out`, advancing it by 5 × count words.
bool IMdlDecompRotationKeys(uint32_t** out, const uint8_t** cursor, const uint8_t* end, uint32_t count);

// Expands downloaded geometry chunk 3000 (`bytes` at `chunk`) into the bloated 4000 appended to
// `out`; its class flags into `*classFlags`. False when it does not fit or breaks the format's limits.
bool IMdlDecompGeometry(const uint8_t* chunk, const uint8_t* end, TArray<uint8_t>* out, uint32_t* classFlags);

// Expands one downloaded geoset at `*cursor` into its bloated record appended to `out`.
bool IMdlDecompGeoset(const uint8_t** cursor, const uint8_t* end, TArray<uint8_t>* out, bool forceGroup,
                      float errorBound1, float errorBound2);

// Expands downloaded skeleton chunk 3001 without animation files (the form a model with no 3005
// takes); appended to `out`. For tests and the fuzz test of expansion.
bool IMdlDecompSkeletonAlone(const uint8_t* chunk, const uint8_t* end, TArray<uint8_t>* out);
