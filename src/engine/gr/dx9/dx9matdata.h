// Reading of a material's "DX9S" chunk, the precompiled Direct3D 9 data that materials download:
// sampler records, shader blobs and techniques of passes, reached through offsets relative to the
// offset word itself. The chunk is validated whole before anything else reads it, so the material
// objects (dx9matshader.cpp) and the draw path can trust every position, length and index it
// holds. Graphics thread only.
#pragma once

#include <cstdint>

const uint32_t DX9S_ID = 0x53395844;                    // "DX9S"
const uint32_t AMAT_DATA_CHUNK_TECHNIQUE = 0x48434554;  // "TECH"
const uint32_t AMAT_DATA_CHUNK_PASS = 0x53534150;       // "PASS"

// Samplers (and texture-coordinate sets) a pass may have: the stages whose states are cached.
const uint32_t DX9S_MAX_SAMPLERS = 7;
// Bytes a chunk may hold; material data never comes near it.
const uint64_t DX9S_MAX_BYTES = 16u << 20;

// Byte positions of the fields, from the start of their record.
enum EDx9sField : uint32_t {
    DX9S_SAMPLER_COUNT = 8,
    DX9S_SAMPLER_TABLE = 12,
    DX9S_SHADER_COUNT = 16,
    DX9S_SHADER_TABLE = 20,
    DX9S_TECHNIQUE_COUNT = 24,
    DX9S_TECHNIQUE_TABLE = 28,
    DX9S_HEADER_BYTES = 32,

    DX9S_SAMPLER_LAYER = 0,
    DX9S_SAMPLER_LENGTH = 4,
    DX9S_SAMPLER_BLOCK = 8,
    DX9S_SAMPLER_BYTES = 12,

    DX9S_BLOB_SIZE = 4,
    DX9S_BLOB_TOKEN_COUNT = 8,
    DX9S_BLOB_TOKENS = 12,
    DX9S_BLOB_CONSTANT_COUNT = 16,
    DX9S_BLOB_REGISTERS = 20,
    DX9S_BLOB_NAMES = 24,
    DX9S_BLOB_HEADER_BYTES = 28,

    DX9S_TECH_NAME = 8,
    DX9S_TECH_PASS_COUNT = 16,
    DX9S_TECH_PASS_TABLE = 20,
    DX9S_TECH_VERSIONS = 24,  // u16 pixel, u16 vertex
    DX9S_TECH_BYTES = 28,

    DX9S_PASS_RENDER_LENGTH = 8,
    DX9S_PASS_RENDER = 12,
    DX9S_PASS_SAMPLER_COUNT = 16,
    DX9S_PASS_SAMPLERS = 20,
    DX9S_PASS_PIXEL_SHADER = 24,
    DX9S_PASS_VERTEX_SHADER = 28,
    DX9S_PASS_TEXCOORD_COUNT = 32,
    DX9S_PASS_TEXGEN = 36,
    DX9S_PASS_TRANSFORMS = 40,
    DX9S_PASS_LIGHTING = 44,
    DX9S_PASS_FLAGS = 48,
    DX9S_PASS_BYTES = 52,
};

// The little-endian word at byte `pos` of `data`.
uint32_t Dx9sWord(const uint8_t* data, uint64_t pos);
// The position that the relative offset word at `pos` points at.
uint64_t Dx9sFollow(const uint8_t* data, uint64_t pos);
// The position of entry `index` of the table whose offset word is at `tablePos`, followed.
uint64_t Dx9sEntry(const uint8_t* data, uint64_t tablePos, uint32_t index);

// Whether the chunk at `chunk`, of which `available` bytes may be read, is whole and sound: its
// header, every offset, range, terminator, chunk id and index inside it, at most 7 samplers and 7 coordinate sets per pass, state blocks whose lengths match
// their masks and that name only states with defaults, shader constants inside the register
// caches (vertex registers below 53, `grBones` aside, pixel registers below 8), and generator words
// that the vertex-shader generator handles. On false, `*why` names the first fault found. A
// sampler's layer is not checked: it indexes the material's textures, which the chunk does not
// know, and a sampler beyond them draws without a texture.
bool Dx9sValidate(const uint8_t* chunk, uint64_t available, const char** why);

// Whether a vertex-shader generator word can be generated (TEXGEN_NONE included).
bool Dx9sTexGenValid(uint32_t word);
