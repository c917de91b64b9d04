// Writer of "DX9S" chunks: the precompiled Direct3D 9 data of a material (sampler records, shader
// blobs and techniques of passes), all little-endian 32-bit words, tables reached by offsets
// relative to the offset word itself. Tests build chunks field by field here; Raw* fields let a
// test write a chunk that a reader must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

const uint32_t DX9S_CHUNK_ID = 0x53395844;      // "DX9S"
const uint32_t DX9S_TECHNIQUE_ID = 0x48434554;  // "TECH"
const uint32_t DX9S_PASS_ID = 0x53534150;       // "PASS"

// A pass's coordinate-generator words: none, or the camera-space position (its x, y and z, or
// with DX9S_TEXGEN_XYZW all four) through a full matrix with DX9S_TEXGEN_MATRIX3.
const uint32_t DX9S_TEXGEN_NONE = 0xFFFFFFFF;
const uint32_t DX9S_TEXGEN_VIEW_POSITION = 12 | 2 << 4;
const uint32_t DX9S_TEXGEN_XYZW = 0x100;
const uint32_t DX9S_TEXGEN_MATRIX3 = 0x10000;
// A pass's transform word that reads the stage's bump matrix; the pass flags that make the back
// end set the transforms' constants and the bump matrices.
const uint32_t DX9S_TRANSFORM_BUMP = 0x100;
const uint32_t DX9S_PASS_PERTURBATION = 0x400;
const uint32_t DX9S_PASS_TEX_TRANSFORMS = 0x800;

struct Dx9sSampler {
    uint32_t layer = 0;
    std::vector<uint32_t> block = {0};  // mask, then the values
};

// A shader blob: tokens and its constants {name, first register | count << 16}.
struct Dx9sShader {
    uint32_t id = 0x48534458;  // not read
    std::vector<uint32_t> tokens;
    std::vector<std::pair<std::string, uint32_t>> constants;
};

struct Dx9sPass {
    uint32_t id = DX9S_PASS_ID;
    std::vector<uint32_t> renderBlock;  // empty: length 0
    std::vector<uint32_t> samplers;     // sampler record indices
    uint32_t pixelShader = 0;
    uint32_t vertexShader = 0xFFFFFFFF;  // at or beyond the shader count: generated
    std::vector<uint32_t> texGen;
    std::vector<uint32_t> transforms;  // one per coordinate set
    uint32_t lighting = 0;
    uint32_t flags = 0;
};

struct Dx9sTechnique {
    uint32_t id = DX9S_TECHNIQUE_ID;
    std::string name = "h";
    uint16_t pixelVersion = 0x0101;
    uint16_t vertexVersion = 0x0101;
    std::vector<Dx9sPass> passes;
};

struct Dx9sChunk {
    std::vector<Dx9sSampler> samplers;
    std::vector<Dx9sShader> shaders;
    std::vector<Dx9sTechnique> techniques;
};

// The chunk's bytes, its 8-byte header {id, size} first.
std::string Dx9sWrite(const Dx9sChunk& chunk);

// A sampler-state block that reads bilinear instead of point and clamps instead of wrapping
// where asked.
std::vector<uint32_t> Dx9sSamplerBlock(bool bilinear, bool clamp);
// The render-state block of a pass blended over the frame by its alpha.
std::vector<uint32_t> Dx9sAlphaBlendBlock();

// The smallest pixel shader a device takes: ps_1_1 writing its diffuse colour (mov r0, v0; end).
std::vector<uint32_t> Dx9sPixelShaderDiffuse();
