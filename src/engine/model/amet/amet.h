// Model effect files ("AMET"): what an effect key (up to four effect ids carried by a model
// instance) does to each material. For a layered material an effect lists texture layers to add;
// for a binary material it names a replacement material file and where its textures come from.
// Two tables hold loaded files: the archive table (the interface start loads it from the archive)
// and the disk table (a path; empty in normal play). The file is downloaded, so every offset and
// count is checked against it when it loads; lookups then use it in place. The material build
// of the model subsystem calls the lookups. Models' thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grtexture.h"

// The header of an AMET file. A rel is a signed offset from the address of the field holding it.
struct AmetHeader {
    uint8_t signature[4];
    uint32_t version;
    uint32_t sizeCheck;
    uint32_t flags;
    uint32_t effectCount;
    int32_t keyValues;       // effectCount u32, ascending
    uint32_t unused24;
    int32_t layeredEffects;  // effectCount rels to AmetLayeredEffect
    uint32_t mtlCount;
    int32_t mtlKeys;         // mtlCount ids (id mode) or rels to names
    int32_t mtlEffects;      // effectCount rels to mtlCount AmetMtlEffect each
    uint32_t unused44;
    int32_t constNames;      // rels to UTF-16 names
    uint32_t texCount;
    int32_t textures;        // texCount ids or rels to names
    uint32_t colorCount;
    int32_t colors;          // colorCount ARGB
    uint32_t unused68;
    int32_t constValues;     // rel to 16-byte vectors
};
static_assert(sizeof(AmetHeader) == 76, "the AMET header is 76 bytes");

// Header flag: keys and texture references are archive file ids, not names.
const uint32_t AMET_FLAG_ID_MODE = 0x1;

// A layered effect: `layerCount` layers; each rel addresses layerCount u32 (texArray signed).
struct AmetLayeredEffect {
    uint32_t flags;  // bit 0: result flag 0x1000; bit 1: result flag 0x800, layers use the effect transform
    uint32_t layerCount;
    int32_t texOp;
    int32_t texType;
    int32_t texIndex;
    int32_t texFlags;
    int32_t texArray;
};

const uint32_t AMET_LAYERED_GLOW = 0x1;
const uint32_t AMET_LAYERED_PROJECTED = 0x2;

// The effect of one effect key value on one binary material.
struct AmetMtlEffect {
    uint32_t replacement;  // id, or rel to a name; 0 or "" = no entry
    uint32_t texCount;
    int32_t texType;       // texCount u32: 1 effect texture, 2 the material's own texture
    int32_t texIndex;
    uint32_t constCount;
    int32_t nameIndex;     // constCount u32 each
    int32_t constType;     // 3 fixed, 4 animated
    int32_t valueIndex;
};
static_assert(sizeof(AmetMtlEffect) == 32, "a material effect entry is 32 bytes");

// Layer texture kinds and entry texture kinds.
const uint32_t AMET_TEX_COLOR = 0;
const uint32_t AMET_TEX_TEXTURE = 1;
const uint32_t AMET_TEX_NONE = 2;
const uint32_t AMET_TEX_OWN = 2;
// Constant kinds.
const uint32_t AMET_CONST_FIXED = 3;
const uint32_t AMET_CONST_ANIMATED = 4;

struct ModelEffectTable {
    TArray<uint8_t> buffer;
    const AmetHeader* effectData = nullptr;
    HGrTexture* textures = nullptr;
    HGrTexture* colorTextures = nullptr;
};

// The most layers a material takes, effect layers included.
const uint32_t AMET_MAX_LAYERS = 16;

// The layer arrays of a material being built, which the layered lookup appends to.
struct AmetLayers {
    HGrTexture textures[AMET_MAX_LAYERS];
    uint32_t texOp[AMET_MAX_LAYERS];
    uint32_t texFlags[AMET_MAX_LAYERS];
    int32_t texArray[AMET_MAX_LAYERS];
    int32_t texTransform[AMET_MAX_LAYERS];
    uint32_t count;
};

// The archive table and the disk table.
ModelEffectTable* ModelEffectArchiveTable();
ModelEffectTable* ModelEffectDiskTable();

// Resets both tables, then loads the archive table from archive file `fileId` (when not 0) and
// the disk table from `path` (when not null).
void ModelEffectsLoad(uint32_t fileId, const wchar_t* path);

// Loads the AMET file `fileName` into the reset `table`; a missing or bad file is logged and
// leaves the table empty (false).
bool ModelEffectsInitialize(ModelEffectTable* table, const wchar_t* fileName);

// Closes the table's textures and empties it.
void ModelEffectTableReset(ModelEffectTable* table);

// The art folder that names in a name-mode file are relative to: "ArtRoot" of the environment, or
// "C:\art\" when it is not set, with a trailing separator; false (empty) when it does not fit.
bool ModelEffectGetArtFolder(wchar_t* folder, size_t chars);

// The index of `value` among the table's effect key values; false when absent or nothing loaded.
bool ModelEffectFindKey(const ModelEffectTable* table, uint32_t value, uint32_t* index);

// The layered lookup: appends the layers of effect key value `value` to `layers` while fewer than
// 16 are there, and the effect's result flags to `*resultFlags`. Null when the table lacks the
// value; layers whose texture kind or index is bad are dropped with a log line.
const AmetLayeredEffect* ModelEffectFindLayers(const ModelEffectTable* table, uint32_t value,
                                               uint32_t texAnimCount, AmetLayers* layers, uint32_t* resultFlags);

// The layered effect record of effect key index `index` (from ModelEffectFindKey).
const AmetLayeredEffect* ModelEffectLayered(const ModelEffectTable* table, uint32_t index);

// The entry of the material whose key is archive id `id` (id mode) or name `name` (name mode,
// compared as the file's sorting does) for effect key index `index`; null when the table has
// no such material.
const AmetMtlEffect* ModelEffectFindEntry(const ModelEffectTable* table, uint32_t index, uint32_t id,
                                          const wchar_t* name);

// Whether the table's keys and texture references are archive ids.
bool ModelEffectIsIdMode(const ModelEffectTable* table);

// The replacement material's name of `entry` (name mode), or null when it is empty.
const wchar_t* ModelEffectEntryName(const AmetMtlEffect* entry);

// The u32 array that `rel` (a field of the file) addresses.
const uint32_t* AmetArray(const void* field);

// The constant name and the 16-byte value of index `i`, for the indices of fixed constants,
// which the load checked.
const wchar_t* ModelEffectConstName(const ModelEffectTable* table, uint32_t i);
const float* ModelEffectConstValue(const ModelEffectTable* table, uint32_t i);
