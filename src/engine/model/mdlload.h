// The model loader: reads the bloated stage of a model file (expanding the downloaded stage first
// when it is missing) into the shared geometry and skeleton records of mdlrecord.h, found in or
// entered into the record cache by kind and file name. Instances, preloading, cluster models and
// combining load through it. A file that cannot be read leaves its records empty, logged; nothing
// in a file is trusted before it is checked against the chunk that holds it. Models' thread only.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/riff.h"
#include "engine/model/mdlrecord.h"

// Read codes logged as "Model: load failed on '%S' (%u)".
const uint32_t MDL_LOAD_OK = 0;
const uint32_t MDL_LOAD_ANIM_EMPTY = 2;
const uint32_t MDL_LOAD_HEADER = 3;
const uint32_t MDL_LOAD_TRAILING = 4;       // geometry: bytes left; skeleton: an animation file failed
const uint32_t MDL_LOAD_VERSION = 6;
const uint32_t MDL_LOAD_SEQUENCES = 8;
const uint32_t MDL_LOAD_ACTION_POINTS = 9;
const uint32_t MDL_LOAD_MATERIALS = 11;
const uint32_t MDL_LOAD_GEO_ANIMS = 12;
const uint32_t MDL_LOAD_TEX_ANIMS = 13;
const uint32_t MDL_LOAD_GEOSETS = 14;
const uint32_t MDL_LOAD_CLOUDS = 15;        // also the skeleton's cloud scale tracks
const uint32_t MDL_LOAD_CLOTH = 16;
const uint32_t MDL_LOAD_VIS_TRACKS = 17;
const uint32_t MDL_LOAD_COLOR_TRACKS = 18;
const uint32_t MDL_LOAD_CYLINDERS = 19;
const uint32_t MDL_LOAD_LIGHTS = 20;
const uint32_t MDL_LOAD_EVENTS = 23;
const uint32_t MDL_LOAD_SOUNDS = 25;
const uint32_t MDL_LOAD_LIGHTNING = 27;
const uint32_t MDL_LOAD_GEO_VIS_TRACKS = 28;
const uint32_t MDL_LOAD_STREAKS = 29;
const uint32_t MDL_LOAD_SCALAR_TRACKS = 30;
const uint32_t MDL_LOAD_BYTE_TRACKS = 31;
const uint32_t MDL_LOAD_VECTOR_TRACKS = 32;
const uint32_t MDL_LOAD_NODE_REFS = 33;
const uint32_t MDL_LOAD_SPAWNS = 34;

// Stores in each given slot the shared record of that kind for `fileName` (an archive id name or
// a path), creating and reading it when the cache has none; a record whose read failed is stored
// empty. With `file` the open file of the bloated stage (or null) is handed over; else it is closed.
void MdlLoad(const wchar_t* fileName, CMdlGeom** geom, CMdlSkel** skel, HFile* file);

// Opens stream 2 of an archive model file with `flags`, expanding stream 0 first when stream 2 is
// missing and the flags do not ask for writing; a path is opened as it is. Null when it cannot be.
HFile MdlOpenBloated(const wchar_t* fileName, uint32_t flags);

// The name under which the model file `modelFile` may open the file it names `name` into `out`:
// an archive model names archive files by id; a model given by a path names files in its own
// folder, by relative names without a drive, a root or "..". False (and nothing opened) else.
bool MdlResolveFileName(const wchar_t* modelFile, const wchar_t* name, wchar_t* out, size_t outChars);

// Whether the cache holds a geometry record for `fileName`.
bool MdlIsGeometryLoaded(const wchar_t* fileName);

// --- Reading blocks of a chunk: each takes only what lies wholly before `end`, advancing the cursor ---

// The byte size of one variable record from its fixed header; 0 when the header describes none.
typedef uint64_t (*MdlRecordSizeProc)(const uint8_t* header, void* context);

// A copy of the next `bytes` bytes (free it with MemFree); null when they do not fit, or for 0.
void* MdlLoadBlock(const uint8_t** cursor, const uint8_t* end, uint64_t bytes);

// A string table of the next `count` wide strings: one allocation of count pointers followed by
// the strings; null when a string does not end before `end`.
wchar_t** MdlLoadStrings(const uint8_t** cursor, const uint8_t* end, uint32_t count);

// A pointer table of the next `count` (not 0) records, each `headerBytes` followed by what `size`
// reads from the header: one allocation of count pointers and the copied records; null when one
// does not fit or its size is invalid.
uint8_t** MdlLoadRecords(const uint8_t** cursor, const uint8_t* end, uint32_t count, uint32_t headerBytes,
                         MdlRecordSizeProc size, void* context);

// The {u32 count, strings} chunk `chunkId` of `riff` as a string table; 0 and null when absent or
// cut short (logged).
void MdlLoadStringList(HRiff riff, uint32_t chunkId, uint32_t* count, wchar_t*** table);

// The render flags of a material's render-flag byte `r`; its flag word into `*flags`.
uint32_t MdlConvertMtlFlags(uint32_t r, uint32_t* flags);

// The graphics texture flags of a layer's flag word `f`.
uint32_t MdlConvertLayerFlags(uint32_t f);

// The graphics texture operation of a stored layer operation (0 for values the files never use).
uint32_t MdlConvertTexOp(uint32_t stored);

// Reads the bloated geometry chunk `bytes` at `chunk` into `geom` (emptied first); answers a read
// code. For tests and the fuzz test of the loader.
uint32_t MdlLoadGeometryChunk(CMdlGeom* geom, const uint8_t* chunk, uint32_t bytes);

// Reads the bloated skeleton chunk into `skel`; answers a read code. For tests and fuzzing.
uint32_t MdlLoadSkeletonChunk(CMdlSkel* skel, const uint8_t* chunk, uint32_t bytes);
