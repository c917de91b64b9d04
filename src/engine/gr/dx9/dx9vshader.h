// Vertex shaders of the Direct3D 9 back end. A draw whose material pass brings no vertex shader of
// its own is drawn with one written here at run time: a small key (lighting word, vertex format,
// texture-coordinate generator words) becomes a vs_1_1 token stream and the list of constants it
// reads. The shader cache keeps one Direct3D shader per key and one record per distinct
// precompiled shader that pass data brings; the material shader objects ask it for the shader of
// each draw and upload constants through the bindings. Graphics thread only.
#pragma once

#include "base/rtl/array.h"
#include "engine/gr/dx9/dx9int.h"

// --- Lighting word of a shader key ---
const uint32_t DX_LIGHTING_DIR_COUNT_MASK = 0x7;   // directional lights 0-7
const uint32_t DX_LIGHTING_POINT_COUNT_SHIFT = 3;  // point lights 0-7 in bits 3-5
const uint32_t DX_LIGHTING_POINT_COUNT_MASK = 0x38;
const uint32_t DX_LIGHTING_HAZE_SHIFT = 6;  // hazeMode in bits 6-7
const uint32_t DX_LIGHTING_HAZE_MASK = 0xC0;
const uint32_t DX_HAZE_DISTANCE = 0;
const uint32_t DX_HAZE_HEIGHT = 1;
const uint32_t DX_HAZE_NONE = 2;
const uint32_t DX_LIGHTING_DIFFUSE = 0x100;       // the lighting result goes to oD0
const uint32_t DX_LIGHTING_DUAL = 0x200;          // a second accumulator goes to oD1
const uint32_t DX_LIGHTING_EYE_FACING = 0x400;    // light terms times the eye-facing factor, unclamped
const uint32_t DX_LIGHTING_WRAP = 0x800;          // directional N.L becomes ((N.L) * 0.5 + 0.5)^2
const uint32_t DX_LIGHTING_HALF_OUTPUT = 0x1000;  // lit colours written at half value

// --- Texture-coordinate generator words ---
const uint32_t TEXGEN_NONE = 0xFFFFFFFF;  // a slot without coordinates
const uint32_t TEXGEN_COORD_MASK = 0xF;   // 0-7: a coordinate set of the vertex, or one of:
const uint32_t TEXGEN_EYE = 8;
const uint32_t TEXGEN_HALF_ANGLE = 9;
const uint32_t TEXGEN_LIGHT = 10;  // towards directional light 0
const uint32_t TEXGEN_NORMAL = 11;
const uint32_t TEXGEN_POSITION = 12;
const uint32_t TEXGEN_DEPTH = 13;
const uint32_t TEXGEN_SPACE_SHIFT = 4;  // the space in bits 4-7, one of:
const uint32_t TEXGEN_SPACE_MASK = 0xF0;
const uint32_t TEXGEN_SPACE_OBJECT = 0;
const uint32_t TEXGEN_SPACE_TANGENT = 1;
const uint32_t TEXGEN_SPACE_VIEW = 2;
const uint32_t TEXGEN_SPACE_WORLD = 3;
const uint32_t TEXGEN_XYZW = 0x100;          // four components (three matrix rows)
const uint32_t TEXGEN_XYZ = 0x200;           // three components
const uint32_t TEXGEN_BIAS = 0x400;          // x and y from [-1, 1] to [0, 1], y flipped
const uint32_t TEXGEN_REFLECT = 0x2000;      // the negated vector reflected about the space's normal
const uint32_t TEXGEN_MATRIX2 = 0x8000;      // (x, y, 1, 1) through the slot's texture matrix
const uint32_t TEXGEN_MATRIX3 = 0x10000;     // (x, y, z, 1) through the slot's texture matrix
const uint32_t TEXGEN_COLOR = 0x20000;       // packed into the next colour output instead
const uint32_t TEXGEN_COLOR_WYZX = 0x40000;  // with TEXGEN_COLOR: read as .wyzx

// --- Generator constants: the built-in vertex constants, ids 0 to 53 ---
enum DxGenConst : uint32_t {
    DX_GC_PROJECTION,
    DX_GC_VIEW,
    DX_GC_VIEW_PROJ,
    DX_GC_WORLD,
    DX_GC_WORLD_VIEW,
    DX_GC_WORLD_VIEW_PROJ,
    DX_GC_LIGHT_AMBIENT,
    DX_GC_LIGHT_DIR_DIFFUSE0,                             // to 7: ids 7-14
    DX_GC_LIGHT_DIR_DIR0 = DX_GC_LIGHT_DIR_DIFFUSE0 + 8,  // ids 15-22
    DX_GC_LIGHT_PT_DIFFUSE0 = DX_GC_LIGHT_DIR_DIR0 + 8,   // ids 23-30; the range in w
    DX_GC_LIGHT_PT_POS0 = DX_GC_LIGHT_PT_DIFFUSE0 + 8,    // ids 31-38; the intensity in w
    DX_GC_TEX_TRANS0 = DX_GC_LIGHT_PT_POS0 + 8,           // ids 39-46, 3 registers each
    DX_GC_CAMERA_POSITION = DX_GC_TEX_TRANS0 + 8,
    DX_GC_MODEL_COLOR,
    DX_GC_TIME,
    DX_GC_HAZE_COLOR,
    DX_GC_HAZE_HEIGHT,
    DX_GC_HAZE_PARAMS,
    DX_GC_BONES,
    DX9_GEN_CONSTANTS
};
// Named constants live in registers 0 to 52 (SHADER_MAX_VS_CONST); the bone palette starts at 53.
const uint32_t DX_BONES_REGISTER = 53;

// The generator constant id of `name` (exact bytes), or DX9_GEN_CONSTANTS for any other name.
uint32_t Dx9ShaderConstIdByName(const char* name);
// The name of generator constant `id` ("grWorld" ...), or "" beyond the 54.
const char* Dx9ShaderConstName(uint32_t id);

// --- Keys and bindings ---
const uint32_t DX_TEXGEN_SLOTS = 8;               // words a key holds; a key uses at most 7
const uint32_t DX_SHADER_GENERATED = 0xFFFFFFFF;  // the precompiled id of a generated shader

struct DxShaderKey {
    uint32_t lighting;
    uint32_t fvf;            // the back end's vertex-format code
    uint32_t precompiledId;  // DX_SHADER_GENERATED for a generated shader
    uint32_t texGenCount;
    uint32_t texGen[DX_TEXGEN_SLOTS];  // only the first texGenCount are significant
};

// One constant a shader reads: generator id (below 54) or 54 + material constant id, and its
// registers (first register in bits 0-15, register count in bits 16-31).
struct DxShaderBinding {
    uint32_t id;
    uint32_t registers;
};
using DxShaderBindings = TArray<DxShaderBinding>;

// --- Generator ---
// Writes into `tokens` the complete vs_1_1 shader of the key (`lighting`, `fvf`, the first
// `texGenCount` words of `texGen`) and appends its constants to `bindings` in order of first use;
// `boneCount` sets the register count bound for the bone palette. Returns false, with `tokens`
// and `bindings` to be discarded, when the key needs more named constants and literals than
// registers 0 to 52 hold; the caller lowers the key as for a shader the device refuses.
bool Dx9ShaderGenerate(TArray<uint32_t>* tokens, DxShaderBindings* bindings, uint32_t lighting, uint32_t fvf,
                       uint32_t texGenCount, const uint32_t* texGen, uint32_t boneCount);

// --- Shader cache, one per device context ---
struct DxShaderCache;
const uint32_t DX_SHADER_INVALID_ID = 0xFFFFFFFF;

// Whether the `count` tokens at `tokens` (little-endian words) make a stream that Direct3D's parser
// walks from its version token to an end token without reading past them: every instruction takes
// exactly its tokens. Tokens after the end token are never read and may be anything.
bool Dx9ShaderTokensEnd(const uint8_t* tokens, uint32_t count);
// A cache that creates its shaders on `device` (not referenced: the context outlives it).
DxShaderCache* Dx9ShaderCacheCreate(IDirect3DDevice9* device);
// Releases every shader and record of `cache` and the cache itself; null is ignored.
void Dx9ShaderCacheDestroy(DxShaderCache* cache);
// Registers the precompiled shader `blob` of `bytes` bytes as pass data carries it and returns
// its id, shared with every earlier blob of equal content (one more reference). A blob whose
// header, offsets, arrays or names do not fit its bytes is refused, logged: DX_SHADER_INVALID_ID.
uint32_t Dx9ShaderCacheAddData(DxShaderCache* cache, const void* blob, size_t bytes);
// Drops one reference to precompiled shader `id`; the last one frees the id and destroys the
// vertex shaders made from it.
void Dx9ShaderCacheReleaseData(DxShaderCache* cache, uint32_t id);
// The vertex shader of precompiled shader `precompiledId` (a vertex shader's id), or, with
// DX_SHADER_GENERATED, the generated shader of the key; `*bindings` receives its constants. Made
// once per key; a generated shader the device refuses is made again with fewer point lights,
// then fewer directional lights, then no haze. Null, logged, when no shader could be made: the
// caller skips the draw.
IDirect3DVertexShader9* Dx9ShaderCacheGetVertexShader(DxShaderCache* cache, const DxShaderBindings** bindings,
                                                      uint32_t precompiledId, uint32_t lighting, uint32_t fvf,
                                                      uint32_t texGenCount, const uint32_t* texGen, uint32_t boneCount);
// The pixel shader of precompiled shader `id`, made on first request; `*bindings` receives its
// constants. Null, logged, when `id` is not a pixel shader's or the device refuses it.
IDirect3DPixelShader9* Dx9ShaderCacheGetPixelShader(DxShaderCache* cache, const DxShaderBindings** bindings,
                                                    uint32_t id);
