// The vertex-shader generator's working state, shared by its position and lighting code
// (dx9vshadergen.cpp) and its texture-coordinate code (dx9vshadertex.cpp).
#pragma once

#include "engine/gr/dx9/dx9vshader.h"

// --- vs_1_1 token encoding ---
const uint32_t DX_VS_VERSION_TOKEN = 0xFFFE0101;
const uint32_t DX_VS_END_TOKEN = 0x0000FFFF;
const uint32_t DX_PARAM = 0x80000000;  // set on every parameter token

// Register tokens: type in bits 28-30, number in bits 0-10.
const uint32_t DX_REG_TEMP = 0x00000000;
const uint32_t DX_REG_INPUT = 0x10000000;
const uint32_t DX_REG_CONST = 0x20000000;
const uint32_t DX_REG_ADDR = 0x30000000;
const uint32_t DX_REG_RASTOUT = 0x40000000;
const uint32_t DX_REG_ATTROUT = 0x50000000;
const uint32_t DX_REG_TEXCRDOUT = 0x60000000;
const uint32_t DX_REG_TYPE_MASK = 0x70000000;
const uint32_t DX_REG_NUMBER_MASK = 0x7FF;
const uint32_t DX_REG_RELATIVE = 0x2000;  // c[a0.x + register]
const uint32_t DX_REG_OPOS = DX_REG_RASTOUT | 0;
const uint32_t DX_REG_OFOG = DX_REG_RASTOUT | 1;
// Literals are numbered from here until the pool is placed after the named constants.
const uint32_t DX_LITERAL_BASE = 512;
const uint32_t CONST_FLOAT_OFFSET = 512;

// Write masks (bits 16-19) and swizzles (bits 16-23).
const uint32_t DX_MASK_X = 0x1, DX_MASK_Y = 0x2, DX_MASK_Z = 0x4, DX_MASK_W = 0x8;
const uint32_t DX_MASK_XY = 0x3, DX_MASK_ZW = 0xC, DX_MASK_XYZ = 0x7, DX_MASK_XYZW = 0xF;
const uint32_t DX_SWZ_XYZW = 0xE4, DX_SWZ_X = 0x00, DX_SWZ_Y = 0x55, DX_SWZ_Z = 0xAA, DX_SWZ_W = 0xFF;
const uint32_t DX_SWZ_WYZX = 0x27;

enum DxVsOpcode : uint32_t {
    DX_OP_MOV = 1,
    DX_OP_ADD = 2,
    DX_OP_MAD = 4,
    DX_OP_MUL = 5,
    DX_OP_RCP = 6,
    DX_OP_RSQ = 7,
    DX_OP_DP3 = 8,
    DX_OP_DP4 = 9,
    DX_OP_MIN = 10,
    DX_OP_MAX = 11,
    DX_OP_SLT = 12,
    DX_OP_M4X4 = 20,
    DX_OP_M4X3 = 21,
    DX_OP_M3X3 = 23,
    DX_OP_DCL = 31,
    DX_OP_DEF = 81,
};

// Vertex-format bits the generator reads.
const uint32_t DX_FVF_POSITION_MASK = 0x400E;
const uint32_t DX_FVF_SKINNED = 6;  // one blend value: a group index, one bone matrix
const uint32_t DX_FVF_NORMAL = 0x10;
const uint32_t DX_FVF_DIFFUSE = 0x40;
const uint32_t DX_FVF_TEXCOUNT_SHIFT = 8;

const uint32_t DX_NONE = 0xFFFFFFFF;  // a named temporary not computed yet, a constant not placed

// A source or destination parameter of register token `reg`.
inline uint32_t DxSrc(uint32_t reg, uint32_t swizzle = DX_SWZ_XYZW) {
    return reg | DX_PARAM | swizzle << 16;
}
inline uint32_t DxNeg(uint32_t reg, uint32_t swizzle = DX_SWZ_XYZW) {
    return DxSrc(reg, swizzle) | 1u << 24;
}
inline uint32_t DxDst(uint32_t reg, uint32_t mask = DX_MASK_XYZW) {
    return reg | DX_PARAM | mask << 16;
}
// The register `k` registers past constant register token `reg` (relative addressing kept).
inline uint32_t DxConstAt(uint32_t reg, uint32_t k) {
    return reg + k;
}

struct DxShaderGen {
    uint32_t constMap[DX9_GEN_CONSTANTS];
    TArray<float> literals{64};
    uint32_t m_constRegIndex = 0;
    DxShaderBindings* bindings;
    uint32_t boneCount;
    TArray<uint32_t>* tokens;
    bool skinned;
    bool overflow = false;  // named constants or literals passed register 52
    uint32_t m_tempRegisters = 0;
    uint32_t fvf;
    uint32_t lighting;
    uint32_t texGenCount;
    const uint32_t* texGen;
    struct {
        uint32_t tangent, binormal, normalObject;
        uint32_t eyeDotNormal;
        uint32_t eyeDirTangent, eyeDirView, eyeDirWorld;
        uint32_t halfAngleTangent, halfAngleView, halfAngleWorld;
        uint32_t lightAccum, lightAccumDual;
        uint32_t lightDirObject, lightDirTangent, lightDirWorld;
        uint32_t normalTangent, normalView, normalWorld;
        uint32_t oPos;
        uint32_t posView, posWorld;
    } m_temp;

    // --- Emission ---
    void Emit(uint32_t op, uint32_t dst, uint32_t src0);
    void Emit(uint32_t op, uint32_t dst, uint32_t src0, uint32_t src1);
    void Emit(uint32_t op, uint32_t dst, uint32_t src0, uint32_t src1, uint32_t src2);

    // --- Registers ---
    // The constant register token of generator constant `id` of `count` registers, placed on first use.
    uint32_t ConstReg(uint32_t id, uint32_t count);
    // The bone palette, for relative addressing.
    uint32_t BonesReg() { return ConstReg(DX_GC_BONES, 3 * boneCount) | DX_REG_RELATIVE; }
    // A placeholder constant token of the pool literal `value`.
    uint32_t Literal(float value);
    uint32_t AllocTemp();
    void FreeTemp(uint32_t reg);
    bool HasTexGen13() const;

    // --- Position, lighting, colours, haze (dx9vshadergen.cpp) ---
    void Normalise(uint32_t reg);
    void ComputePosWorld();
    void ComputePosView();
    uint32_t ViewDepth();
    void ComputeNormalWorld();
    void ComputeEyeDirWorld();
    // r = world direction `source` (a source parameter) taken back into object space.
    void ToObject(uint32_t source, uint32_t reg);
    void Position(bool keep);
    void Colors();
    void DirLights(uint32_t count);
    void PointLights(uint32_t count);
    void LightOut();
    void LightOutDual(uint32_t count);
    void Haze();
    void HeightHaze();

    // --- Texture coordinates (dx9vshadertex.cpp) ---
    void TexCoords();
};
