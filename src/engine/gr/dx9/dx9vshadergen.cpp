// The vertex-shader generator of dx9vshader.h: registers, literals and the shader's frame, then
// skinning, position, the derived position and normal vectors, colours with lighting, and haze.
#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dx9vshaderint.h"

namespace {

// The position of a name here is its constant id, so the order is part of the interface. DirLights
// and PointLights reach light i by adding i to the id of light 0, so each run of eight light names
// must stay contiguous.
const char* const GEN_CONSTANT_NAMES[DX9_GEN_CONSTANTS] = {
    "grProjection",       "grView",
    "grViewProj",         "grWorld",
    "grWorldView",        "grWorldViewProj",
    "grLightAmbient",     "grLightDirDiffuse0",
    "grLightDirDiffuse1", "grLightDirDiffuse2",
    "grLightDirDiffuse3", "grLightDirDiffuse4",
    "grLightDirDiffuse5", "grLightDirDiffuse6",
    "grLightDirDiffuse7", "grLightDirDir0",
    "grLightDirDir1",     "grLightDirDir2",
    "grLightDirDir3",     "grLightDirDir4",
    "grLightDirDir5",     "grLightDirDir6",
    "grLightDirDir7",     "grLightPtDiffuse0",
    "grLightPtDiffuse1",  "grLightPtDiffuse2",
    "grLightPtDiffuse3",  "grLightPtDiffuse4",
    "grLightPtDiffuse5",  "grLightPtDiffuse6",
    "grLightPtDiffuse7",  "grLightPtPos0",
    "grLightPtPos1",      "grLightPtPos2",
    "grLightPtPos3",      "grLightPtPos4",
    "grLightPtPos5",      "grLightPtPos6",
    "grLightPtPos7",      "grTexTrans0",
    "grTexTrans1",        "grTexTrans2",
    "grTexTrans3",        "grTexTrans4",
    "grTexTrans5",        "grTexTrans6",
    "grTexTrans7",        "grCameraPosition",
    "grModelColor",       "grTime",
    "grHazeColor",        "grHazeHeight",
    "grHazeParams",       "grBones",
};

// Sorts ids instead of names, so that GEN_CONSTANT_NAMES keeps its id order while a lookup by name
// can still be a binary search.
struct NameIndex {
    uint32_t ids[DX9_GEN_CONSTANTS];  // sorted by name, exact bytes

    NameIndex() {
        for (uint32_t i = 0; i < DX9_GEN_CONSTANTS; ++i)
            ids[i] = i;
        // This must be the same strcmp order that the search in Dx9ShaderConstIdByName uses; a
        // different order would make the search miss names that exist.
        std::sort(ids, ids + DX9_GEN_CONSTANTS,
                  [](uint32_t a, uint32_t b) { return std::strcmp(GEN_CONSTANT_NAMES[a], GEN_CONSTANT_NAMES[b]) < 0; });
    }
};

// These numbers are Direct3D 9's D3DDECLUSAGE values; EmitDcl puts them in the low bits of a
// declaration's usage word.
const uint32_t DX_USAGE_POSITION = 0;
const uint32_t DX_USAGE_BLENDINDICES = 2;
const uint32_t DX_USAGE_NORMAL = 3;
const uint32_t DX_USAGE_TEXCOORD = 5;
const uint32_t DX_USAGE_TANGENT = 6;
const uint32_t DX_USAGE_BINORMAL = 7;
const uint32_t DX_USAGE_COLOR = 10;

}  // namespace

// Finds a constant's id by its exact, case-sensitive name. An unknown name gives
// DX9_GEN_CONSTANTS, one past the last id, which callers must test before using the result as an
// index.
uint32_t Dx9ShaderConstIdByName(const char* name) {
    if (std::strncmp(name, "gr", 2))
        return DX9_GEN_CONSTANTS;
    // Built by the first lookup that gets past the prefix test, then kept for later ones.
    static const NameIndex s_index;
    const uint32_t* end = s_index.ids + DX9_GEN_CONSTANTS;
    const uint32_t* at = std::lower_bound(s_index.ids, end, name, [](uint32_t id, const char* wanted) {
        return std::strcmp(GEN_CONSTANT_NAMES[id], wanted) < 0;
    });
    // lower_bound stops at the first name not less than the wanted one, which may be another name:
    // "grBone" lands on "grBones". The second strcmp turns such a near hit into not found.
    return at != end && !std::strcmp(GEN_CONSTANT_NAMES[*at], name) ? *at : DX9_GEN_CONSTANTS;
}

// An id out of range gives an empty string, not null, so the not-found value of
// Dx9ShaderConstIdByName can be passed in.
const char* Dx9ShaderConstName(uint32_t id) {
    return id < DX9_GEN_CONSTANTS ? GEN_CONSTANT_NAMES[id] : "";
}

// --- Emission and registers ---

void DxShaderGen::Emit(uint32_t op, uint32_t dst, uint32_t src0) {
    // The words go out in stream order: opcode, destination, sources. Nothing checks the operand
    // count against the opcode, so the caller must pick the overload that fits the instruction.
    uint32_t words[] = {op, dst, src0};
    tokens->AddRange(words, 3);
}

void DxShaderGen::Emit(uint32_t op, uint32_t dst, uint32_t src0, uint32_t src1) {
    uint32_t words[] = {op, dst, src0, src1};
    tokens->AddRange(words, 4);
}

void DxShaderGen::Emit(uint32_t op, uint32_t dst, uint32_t src0, uint32_t src1, uint32_t src2) {
    uint32_t words[] = {op, dst, src0, src1, src2};
    tokens->AddRange(words, 5);
}

// Gives a named constant its registers on first use and returns the same operand afterwards. The
// count matters on that first call alone, so every request for an id must ask for the whole
// matrix, even where a single row is read.
uint32_t DxShaderGen::ConstReg(uint32_t id, uint32_t count) {
    ASSERT(id < DX9_GEN_CONSTANTS);
    if (constMap[id] != DX_NONE)
        return constMap[id];
    // The bones sit at a fixed register, so they neither advance m_constRegIndex nor take part in
    // the range test below.
    uint32_t reg = DX_BONES_REGISTER;
    if (id != DX_GC_BONES) {
        reg = m_constRegIndex;
        // Many lights and texture matrices can pass register 52: the cache then lowers the key.
        if (reg + count > SHADER_MAX_VS_CONST) {
            // Generation carries on with register 0 as a placeholder, so the emitting code needs
            // no error paths; the flag makes Finish return false in the end.
            overflow = true;
            reg = 0;
        } else {
            m_constRegIndex += count;
        }
    }
    // The binding packs the first register in the low 16 bits and the count above them: three
    // registers from 4 on give 0x00030004.
    bindings->Add({id, reg | count << 16});
    constMap[id] = reg | DX_REG_CONST;
    return constMap[id];
}

// Returns a provisional operand, since the pool's real registers are known only after the last
// named constant is placed. Equal values share one pool entry. Finish replaces the whole operand,
// so a modifier or swizzle put on it would be lost: pass the negative value itself, as with -1.
uint32_t DxShaderGen::Literal(float value) {
    uint32_t index = 0;
    while (index < literals.Count() && literals[index] != value)
        ++index;
    if (index == literals.Count())
        literals.Add(value);
    return (DX_LITERAL_BASE + index) | DX_REG_CONST;
}

// Takes the lowest free register: with 0, 1 and 3 in use the mask is 1011 in binary and the result
// is 2.
uint32_t DxShaderGen::AllocTemp() {
    ASSERT(m_tempRegisters != DX_NONE);
    uint32_t reg = 0;
    while (m_tempRegisters & 1u << reg)
        ++reg;
    m_tempRegisters |= 1u << reg;
    return reg;
}

// The next AllocTemp may hand the same register out again, so free it only after the last
// instruction that reads it has been emitted.
void DxShaderGen::FreeTemp(uint32_t reg) {
    ASSERT(reg < 32 && (1u << reg & m_tempRegisters));
    m_tempRegisters &= ~(1u << reg);
}

// Compares the whole word, so a word with further space or flag bits set does not match. The
// answer decides whether Position keeps a readable copy of its result.
bool DxShaderGen::HasTexGen13() const {
    for (uint32_t i = 0; i < texGenCount; ++i) {
        if (texGen[i] == TEXGEN_DEPTH)
            return true;
    }
    return false;
}

// --- Derived vectors ---

void DxShaderGen::Normalise(uint32_t reg) {
    // The register's own w serves as scratch: it takes the squared length, then the inverse
    // length. For (3, 0, 4) w becomes 25, then 0.2, and xyz ends as (0.6, 0, 0.8). Whatever w held
    // before is lost.
    Emit(DX_OP_DP3, DxDst(reg, DX_MASK_W), DxSrc(reg), DxSrc(reg));
    Emit(DX_OP_RSQ, DxDst(reg, DX_MASK_W), DxSrc(reg, DX_SWZ_W));
    Emit(DX_OP_MUL, DxDst(reg, DX_MASK_XYZ), DxSrc(reg), DxSrc(reg, DX_SWZ_W));
}

// Emits the world position once; later calls return at once and share the register in m_temp. The
// other Compute methods work the same way, so callers can ask for a vector without knowing who
// needed it first.
void DxShaderGen::ComputePosWorld() {
    if (m_temp.posWorld != DX_NONE)
        return;
    uint32_t one = Literal(1.0f);
    m_temp.posWorld = AllocTemp();
    uint32_t matrix = skinned ? BonesReg() : ConstReg(DX_GC_WORLD, 3);
    Emit(DX_OP_M4X3, DxDst(m_temp.posWorld, DX_MASK_XYZ), DxSrc(DX_REG_INPUT | 0), DxSrc(matrix));
    // The w of 1 lets later four-component products with this register apply a matrix's
    // translation.
    Emit(DX_OP_MOV, DxDst(m_temp.posWorld, DX_MASK_W), DxSrc(one));
}

void DxShaderGen::ComputePosView() {
    if (m_temp.posView != DX_NONE)
        return;
    m_temp.posView = AllocTemp();
    uint32_t one = Literal(1.0f);
    // A skinned vertex has its own bone matrix, so no single world-view matrix fits it and the
    // path leads through the world position.
    if (skinned) {
        ComputePosWorld();
        uint32_t view = ConstReg(DX_GC_VIEW, 3);
        Emit(DX_OP_M4X3, DxDst(m_temp.posView, DX_MASK_XYZ), DxSrc(m_temp.posWorld), DxSrc(view));
    } else {
        uint32_t worldView = ConstReg(DX_GC_WORLD_VIEW, 3);
        Emit(DX_OP_M4X3, DxDst(m_temp.posView, DX_MASK_XYZ), DxSrc(DX_REG_INPUT | 0), DxSrc(worldView));
    }
    Emit(DX_OP_MOV, DxDst(m_temp.posView, DX_MASK_W), DxSrc(one));
}

// Returns a register whose z is the view depth; its other components may be undefined. It reuses
// the full view position if there is one, otherwise it computes just z in a new temp. The caller
// must free that temp, but not the register when it equals m_temp.posView.
uint32_t DxShaderGen::ViewDepth() {
    if (m_temp.posView != DX_NONE)
        return m_temp.posView;
    uint32_t depth = AllocTemp();
    if (m_temp.posWorld != DX_NONE) {
        uint32_t view = ConstReg(DX_GC_VIEW, 3);
        // m4x3 is three dot products with consecutive registers, so the third register alone
        // yields z.
        Emit(DX_OP_DP4, DxDst(depth, DX_MASK_Z), DxSrc(m_temp.posWorld), DxSrc(DxConstAt(view, 2)));
    } else {
        // Reads the input position directly, which is right for unskinned vertices only. Skinned
        // ones take the branch above, because Position has computed their world position by then.
        uint32_t worldView = ConstReg(DX_GC_WORLD_VIEW, 3);
        Emit(DX_OP_DP4, DxDst(depth, DX_MASK_Z), DxSrc(DX_REG_INPUT | 0), DxSrc(DxConstAt(worldView, 2)));
    }
    return depth;
}

void DxShaderGen::ComputeNormalWorld() {
    if (m_temp.normalWorld != DX_NONE)
        return;
    m_temp.normalWorld = AllocTemp();
    uint32_t matrix = skinned ? BonesReg() : ConstReg(DX_GC_WORLD, 3);
    // m3x3 leaves the translation out, as a direction needs. The result is normalised again
    // because the matrix may carry scale.
    Emit(DX_OP_M3X3, DxDst(m_temp.normalWorld, DX_MASK_XYZ), DxSrc(m_temp.normalObject), DxSrc(matrix));
    Normalise(m_temp.normalWorld);
}

void DxShaderGen::ComputeEyeDirWorld() {
    if (m_temp.eyeDirWorld != DX_NONE)
        return;
    ComputePosWorld();
    m_temp.eyeDirWorld = AllocTemp();
    uint32_t camera = ConstReg(DX_GC_CAMERA_POSITION, 1);
    // Camera minus vertex, so the vector points from the surface towards the eye.
    Emit(DX_OP_ADD, DxDst(m_temp.eyeDirWorld, DX_MASK_XYZ), DxSrc(camera), DxNeg(m_temp.posWorld));
    Normalise(m_temp.eyeDirWorld);
}

void DxShaderGen::ToObject(uint32_t source, uint32_t reg) {
    uint32_t matrix = skinned ? BonesReg() : ConstReg(DX_GC_WORLD, 3);
    // The transpose product: a rotation's inverse takes the world direction back.
    uint32_t base = source & ~(0xFFu << 16);
    // Sums x times the first matrix register, y times the second and z times the third. The
    // source's swizzle bits were cleared to make room for one replicated component at a time. The
    // target must not be the source register: this first write would destroy the y and z still to
    // be read.
    Emit(DX_OP_MUL, DxDst(reg), base | DX_SWZ_X << 16, DxSrc(matrix));
    Emit(DX_OP_MAD, DxDst(reg), base | DX_SWZ_Y << 16, DxSrc(DxConstAt(matrix, 1)), DxSrc(reg));
    Emit(DX_OP_MAD, DxDst(reg), base | DX_SWZ_Z << 16, DxSrc(DxConstAt(matrix, 2)), DxSrc(reg));
}

// --- Position ---

void DxShaderGen::Position(bool keep) {
    // The position output cannot be read back in a shader, so when a later step needs the
    // projected position it is built in a temp and then copied out.
    uint32_t dst = keep ? AllocTemp() : DX_REG_OPOS;
    if (skinned) {
        // Leaves the world position in m_temp, where lighting and haze find it again.
        ComputePosWorld();
        uint32_t viewProj = ConstReg(DX_GC_VIEW_PROJ, 4);
        Emit(DX_OP_M4X4, DxDst(dst), DxSrc(m_temp.posWorld), DxSrc(viewProj));
    } else {
        uint32_t worldViewProj = ConstReg(DX_GC_WORLD_VIEW_PROJ, 4);
        Emit(DX_OP_M4X4, DxDst(dst), DxSrc(DX_REG_INPUT | 0), DxSrc(worldViewProj));
    }
    if (keep) {
        Emit(DX_OP_MOV, DxDst(DX_REG_OPOS), DxSrc(dst));
        m_temp.oPos = dst;
    }
}

// --- Colours and lighting ---

void DxShaderGen::Colors() {
    bool diffuse = lighting & DX_LIGHTING_DIFFUSE;
    bool dual = lighting & DX_LIGHTING_DUAL;
    if (!diffuse && !dual)
        return;
    // The dot product of eye direction and normal replaces the clamp at zero in DirLights and
    // PointLights, so it must exist before they run.
    if ((lighting & DX_LIGHTING_EYE_FACING) && m_temp.eyeDotNormal == DX_NONE) {
        ComputeNormalWorld();
        ComputeEyeDirWorld();
        m_temp.eyeDotNormal = AllocTemp();
        Emit(DX_OP_DP3, DxDst(m_temp.eyeDotNormal, DX_MASK_X), DxSrc(m_temp.eyeDirWorld), DxSrc(m_temp.normalWorld));
    }
    // A vertex colour takes precedence over lighting: it goes straight to the requested outputs
    // and the lights are ignored.
    if (fvf & DX_FVF_DIFFUSE) {
        if (diffuse)
            Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 0), DxSrc(DX_REG_INPUT | 5));
        if (dual)
            Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 1), DxSrc(DX_REG_INPUT | 5));
        return;
    }
    // Without a normal there is nothing to light, so the outputs become white.
    if (!(fvf & (DX_FVF_NORMAL | D3DFVF_TANGENT_FRAME))) {
        uint32_t one = Literal(1.0f);
        if (diffuse)
            Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 0), DxSrc(one));
        if (dual)
            Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 1), DxSrc(one));
        return;
    }
    uint32_t ambient = ConstReg(DX_GC_LIGHT_AMBIENT, 1);
    uint32_t zero = Literal(0.0f);
    if (diffuse)
        m_temp.lightAccum = AllocTemp();
    if (dual) {
        m_temp.lightAccumDual = AllocTemp();
        // With two outputs the ambient term starts the second sum and the main one starts at zero;
        // with one output the ambient term starts the main sum.
        if (diffuse)
            Emit(DX_OP_MOV, DxDst(m_temp.lightAccum), DxSrc(zero));
        Emit(DX_OP_MOV, DxDst(m_temp.lightAccumDual), DxSrc(ambient));
    } else {
        Emit(DX_OP_MOV, DxDst(m_temp.lightAccum), DxSrc(ambient));
    }
    uint32_t dirCount = lighting & DX_LIGHTING_DIR_COUNT_MASK;
    uint32_t pointCount = (lighting & DX_LIGHTING_POINT_COUNT_MASK) >> DX_LIGHTING_POINT_COUNT_SHIFT;
    if (dirCount)
        DirLights(dirCount);
    if (pointCount)
        PointLights(pointCount);
    if (dual)
        LightOutDual(dirCount + pointCount);
    else
        LightOut();
    if (m_temp.lightAccum != DX_NONE)
        FreeTemp(m_temp.lightAccum);
    if (m_temp.lightAccumDual != DX_NONE)
        FreeTemp(m_temp.lightAccumDual);
    // The registers are free for others now, so the fields must not go on naming them.
    m_temp.lightAccum = DX_NONE;
    m_temp.lightAccumDual = DX_NONE;
}

void DxShaderGen::DirLights(uint32_t count) {
    bool diffuse = lighting & DX_LIGHTING_DIFFUSE;
    bool dual = lighting & DX_LIGHTING_DUAL;
    ASSERT(!diffuse || m_temp.lightAccum != DX_NONE);
    ASSERT(!dual || m_temp.lightAccumDual != DX_NONE);
    ComputeNormalWorld();
    uint32_t t = AllocTemp();
    uint32_t zero = Literal(0.0f);
    // Light 0 belongs to the main sum, which does not exist without the diffuse output, so it is
    // skipped then. With three lights and only the dual output, lights 1 and 2 are added.
    for (uint32_t i = diffuse ? 0 : 1; i < count; ++i) {
        uint32_t direction = ConstReg(DX_GC_LIGHT_DIR_DIR0 + i, 1);
        uint32_t colour = ConstReg(DX_GC_LIGHT_DIR_DIFFUSE0 + i, 1);
        // The constant holds the direction the light travels in; negated, it points towards the
        // light.
        Emit(DX_OP_DP3, DxDst(t, DX_MASK_X), DxSrc(m_temp.normalWorld), DxNeg(direction));
        if (lighting & DX_LIGHTING_WRAP) {
            // Wrapped lighting is (d / 2 + 1/2) squared: d = 1 gives 1, d = 0 gives 0.25 and d =
            // -1 gives 0, so the light fades out around the back of the object.
            uint32_t half = Literal(0.5f);
            Emit(DX_OP_MAD, DxDst(t, DX_MASK_X), DxSrc(t, DX_SWZ_X), DxSrc(half), DxSrc(half));
            Emit(DX_OP_MUL, DxDst(t, DX_MASK_X), DxSrc(t, DX_SWZ_X), DxSrc(t, DX_SWZ_X));
        }
        // With the eye factor there is no clamp. Light and eye on the same side of the surface
        // give a positive product even if both are behind it, as -0.5 * -0.8 = 0.4; on opposite
        // sides it is negative, and LightOutDual makes use of that.
        if (m_temp.eyeDotNormal == DX_NONE)
            Emit(DX_OP_MAX, DxDst(t, DX_MASK_X), DxSrc(t, DX_SWZ_X), DxSrc(zero));
        else
            Emit(DX_OP_MUL, DxDst(t, DX_MASK_X), DxSrc(t, DX_SWZ_X), DxSrc(m_temp.eyeDotNormal, DX_SWZ_X));
        uint32_t acc = dual && i > 0 ? m_temp.lightAccumDual : m_temp.lightAccum;
        Emit(DX_OP_MAD, DxDst(acc), DxSrc(t, DX_SWZ_X), DxSrc(colour), DxSrc(acc));
    }
    FreeTemp(t);
}

void DxShaderGen::PointLights(uint32_t count) {
    ComputePosWorld();
    ComputeNormalWorld();
    uint32_t a = AllocTemp();
    uint32_t b = AllocTemp();
    uint32_t c = AllocTemp();
    uint32_t zero = Literal(0.0f);
    // Point lights go to the second sum whenever there is one, whatever their number.
    uint32_t acc = (lighting & DX_LIGHTING_DUAL) ? m_temp.lightAccumDual : m_temp.lightAccum;
    ASSERT_MSG(acc != DX_NONE, "outReg != (unsigned)-1");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t position = ConstReg(DX_GC_LIGHT_PT_POS0 + i, 1);
        uint32_t colour = ConstReg(DX_GC_LIGHT_PT_DIFFUSE0 + i, 1);
        Emit(DX_OP_ADD, DxDst(c), DxSrc(position), DxNeg(m_temp.posWorld));
        // From here c.w goes through squared distance, inverse distance and, after the rcp,
        // distance. The add above also wrote w, but dp3 does not read it.
        Emit(DX_OP_DP3, DxDst(c, DX_MASK_W), DxSrc(c), DxSrc(c));
        Emit(DX_OP_RSQ, DxDst(c, DX_MASK_W), DxSrc(c, DX_SWZ_W));
        Emit(DX_OP_MUL, DxDst(c, DX_MASK_XYZ), DxSrc(c), DxSrc(c, DX_SWZ_W));
        // dp3 writes its result to every component of b, so b can later scale the whole colour
        // without a swizzle.
        Emit(DX_OP_DP3, DxDst(b), DxSrc(m_temp.normalWorld), DxSrc(c));
        if (m_temp.eyeDotNormal == DX_NONE)
            Emit(DX_OP_MAX, DxDst(b), DxSrc(b), DxSrc(zero));
        else
            Emit(DX_OP_MUL, DxDst(b), DxSrc(b), DxSrc(m_temp.eyeDotNormal, DX_SWZ_X));
        // The falloff is position.w / distance. At distance 4 with N.L = 0.5, position.w = 2 and a
        // range of 10, b is 0.5 * 0.25 * 2 = 0.25; at distance 10 the slt below gives 0 and the
        // light adds nothing.
        Emit(DX_OP_MUL, DxDst(b), DxSrc(b), DxSrc(c, DX_SWZ_W));
        Emit(DX_OP_RCP, DxDst(c, DX_MASK_W), DxSrc(c, DX_SWZ_W));
        Emit(DX_OP_MUL, DxDst(b), DxSrc(b), DxSrc(position, DX_SWZ_W));
        // Nothing at or beyond the range that the colour's w holds.
        Emit(DX_OP_SLT, DxDst(a, DX_MASK_X), DxSrc(c, DX_SWZ_W), DxSrc(colour, DX_SWZ_W));
        Emit(DX_OP_MUL, DxDst(b), DxSrc(b), DxSrc(a, DX_SWZ_X));
        Emit(DX_OP_MAD, DxDst(acc), DxSrc(b), DxSrc(colour), DxSrc(acc));
    }
    FreeTemp(a);
    FreeTemp(b);
    FreeTemp(c);
}

void DxShaderGen::LightOut() {
    ASSERT(m_temp.lightAccum != DX_NONE);
    uint32_t one = Literal(1.0f);
    // Half output scales the colour but not alpha: a sum of 1.6 leaves as 0.8 with alpha 1.
    if (lighting & DX_LIGHTING_HALF_OUTPUT) {
        uint32_t half = Literal(0.5f);
        Emit(DX_OP_MUL, DxDst(DX_REG_ATTROUT | 0, DX_MASK_XYZ), DxSrc(m_temp.lightAccum), DxSrc(half));
    } else {
        Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 0, DX_MASK_XYZ), DxSrc(m_temp.lightAccum));
    }
    Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 0, DX_MASK_W), DxSrc(one));
}

// Splits the light over two outputs: the main light in 0, the remaining lights and the ambient
// term in 1. The count is directional plus point lights.
void DxShaderGen::LightOutDual(uint32_t count) {
    bool halfOutput = lighting & DX_LIGHTING_HALF_OUTPUT;
    uint32_t half = halfOutput ? Literal(0.5f) : DX_NONE;
    if (lighting & DX_LIGHTING_DIFFUSE) {
        // A single light skips the correction below, so a negative ambient term does not darken
        // output 0 in this case.
        if (count == 1) {
            if (halfOutput)
                Emit(DX_OP_MUL, DxDst(DX_REG_ATTROUT | 0), DxSrc(m_temp.lightAccum), DxSrc(half));
            else
                Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 0), DxSrc(m_temp.lightAccum));
        } else {
            // The main light plus the negative part of the others and of the ambient term.
            uint32_t t = AllocTemp();
            uint32_t zero = Literal(0.0f);
            // With a main sum of 0.8, a second sum of -0.3 lowers output 0 to 0.5, while one of
            // 0.4 is cut to 0 here and leaves 0.8.
            Emit(DX_OP_MIN, DxDst(t), DxSrc(m_temp.lightAccumDual), DxSrc(zero));
            if (halfOutput) {
                Emit(DX_OP_ADD, DxDst(t), DxSrc(m_temp.lightAccum), DxSrc(t));
                Emit(DX_OP_MUL, DxDst(DX_REG_ATTROUT | 0), DxSrc(t), DxSrc(half));
            } else {
                Emit(DX_OP_ADD, DxDst(DX_REG_ATTROUT | 0), DxSrc(m_temp.lightAccum), DxSrc(t));
            }
            FreeTemp(t);
        }
    }
    if (halfOutput)
        Emit(DX_OP_MUL, DxDst(DX_REG_ATTROUT | 1, DX_MASK_XYZ), DxSrc(m_temp.lightAccumDual), DxSrc(half));
    else
        Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 1, DX_MASK_XYZ), DxSrc(m_temp.lightAccumDual));
    uint32_t one = Literal(1.0f);
    Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | 1, DX_MASK_W), DxSrc(one));
}

// --- Haze ---

void DxShaderGen::Haze() {
    uint32_t mode = (lighting & DX_LIGHTING_HAZE_MASK) >> DX_LIGHTING_HAZE_SHIFT;
    switch (mode) {
    case DX_HAZE_DISTANCE: {
        uint32_t params = ConstReg(DX_GC_HAZE_PARAMS, 1);
        uint32_t depth = ViewDepth();
        // Fog falls linearly with depth: params.z = 0.01 and params.w = 1.5 give 0.5 at depth 100.
        Emit(DX_OP_MAD, DxDst(DX_REG_OFOG), DxNeg(depth, DX_SWZ_Z), DxSrc(params, DX_SWZ_Z), DxSrc(params, DX_SWZ_W));
        // ViewDepth may have returned the shared view position, which must stay allocated.
        if (depth != m_temp.posView)
            FreeTemp(depth);
        break;
    }
    case DX_HAZE_HEIGHT:
        HeightHaze();
        break;
    // No instruction writes the fog output in this mode.
    case DX_HAZE_NONE:
        break;
    default:
        ASSERT_NO_SWITCH_CASE(hazeMode);
    }
}

// Combines three linear terms in one temp: x falls with depth, y with height, and z is a lower
// bound that starts at 1 and falls with depth. The fog is max(min(x, y), z): 0.3, 0.6 and 0.5 give
// 0.5.
void DxShaderGen::HeightHaze() {
    ComputePosWorld();
    uint32_t params = ConstReg(DX_GC_HAZE_PARAMS, 1);
    uint32_t height = ConstReg(DX_GC_HAZE_HEIGHT, 1);
    uint32_t one = Literal(1.0f);
    uint32_t t = AllocTemp();
    uint32_t depth = ViewDepth();
    Emit(DX_OP_MAD, DxDst(t, DX_MASK_X), DxNeg(depth, DX_SWZ_Z), DxSrc(params, DX_SWZ_Z), DxSrc(params, DX_SWZ_W));
    // World z is height.
    Emit(DX_OP_MAD, DxDst(t, DX_MASK_Y), DxNeg(m_temp.posWorld, DX_SWZ_Z), DxSrc(height, DX_SWZ_Z),
         DxSrc(height, DX_SWZ_W));
    // The 1 goes through a temp because shader models with a fog output register let an
    // instruction read only one constant register, and the next mad already reads the height
    // constant.
    Emit(DX_OP_MOV, DxDst(t, DX_MASK_W), DxSrc(one));
    Emit(DX_OP_MAD, DxDst(t, DX_MASK_Z), DxNeg(depth, DX_SWZ_Z), DxSrc(height, DX_SWZ_Y), DxSrc(t, DX_SWZ_W));
    Emit(DX_OP_MIN, DxDst(t, DX_MASK_X), DxSrc(t, DX_SWZ_X), DxSrc(t, DX_SWZ_Y));
    Emit(DX_OP_MAX, DxDst(DX_REG_OFOG), DxSrc(t, DX_SWZ_X), DxSrc(t, DX_SWZ_Z));
    FreeTemp(t);
    if (depth != m_temp.posView)
        FreeTemp(depth);
}

// --- The whole shader ---

namespace {

// Each usage has a fixed input register, which the rest of the generator relies on when it reads
// inputs by number. Texture set 2 gets usage 5 with index 2 in the bits from 16 up, and input 9.
void EmitDcl(TArray<uint32_t>* tokens, uint32_t usage, uint32_t index, uint32_t reg) {
    uint32_t words[] = {DX_OP_DCL, DX_PARAM | usage | index << 16, DxDst(DX_REG_INPUT | reg)};
    tokens->AddRange(words, 3);
}

// Places the literal pool after the named constants, points every literal operand at its
// register with the component replicated, and puts the defs right after the version token.
bool Finish(DxShaderGen* gen) {
    TArray<float>& pool = gen->literals;
    // Registers hold four floats, so five literals are padded to eight and take two registers.
    while (pool.Count() % 4)
        pool.Add(0.0f);
    // The literals start after the last named constant, so no ConstReg call may follow this point.
    uint32_t base = gen->m_constRegIndex;
    uint32_t registers = pool.Count() / 4;
    gen->m_constRegIndex += registers;
    ASSERT(gen->m_constRegIndex <= CONST_FLOAT_OFFSET);
    // The bone palette starts at 53: a literal there would be overwritten by the first bone.
    if (gen->m_constRegIndex > SHADER_MAX_VS_CONST)
        gen->overflow = true;
    TArray<uint32_t>& tokens = *gen->tokens;
    // Runs before the defs are inserted, because their raw float bits could look like operand
    // words.
    for (uint32_t& token : tokens) {
        if (!(token & DX_PARAM) || (token & DX_REG_TYPE_MASK) != DX_REG_CONST)
            continue;
        uint32_t number = token & DX_REG_NUMBER_MASK;
        if (number < DX_LITERAL_BASE)
            continue;
        uint32_t k = number - DX_LITERAL_BASE;
        // Literal 6 becomes register base + 1 with component 2 replicated; multiplying by 0x55
        // repeats the two-bit component number four times.
        token = DxSrc(DX_REG_CONST | (base + k / 4), (k % 4) * 0x55);
    }
    TArray<uint32_t> defs(64);
    for (uint32_t i = 0; i < registers; ++i) {
        // A def is six words: opcode, destination and four raw floats, hence the 16 bytes.
        uint32_t words[6] = {DX_OP_DEF, DxDst(DX_REG_CONST | (base + i))};
        std::memcpy(words + 2, &pool[4 * i], 16);
        defs.AddRange(words, 6);
    }
    uint32_t count = tokens.Count();
    tokens.SetCount(count + defs.Count());
    // Shifts everything but the version token. One def moves the body from index 1 to index 7.
    tokens.Move(1 + defs.Count(), 1, count - 1);
    if (defs.Count())
        std::memcpy(&tokens[1], defs.Ptr(), defs.Bytes());
    // On overflow the stream is complete but uses placeholder or out-of-range registers, so the
    // caller must discard it.
    return !gen->overflow;
}

}  // namespace

// Writes the whole shader for one key and returns false if its constants do not fit. The token
// array is emptied first, while bindings are only appended, so the caller should pass an empty
// list. The key's texGen array is read through a pointer and must outlive the call.
bool Dx9ShaderGenerate(TArray<uint32_t>* tokens, DxShaderBindings* bindings, uint32_t lighting, uint32_t fvf,
                       uint32_t texGenCount, const uint32_t* texGen, uint32_t boneCount) {
    ASSERT(texGenCount < DX_TEXGEN_SLOTS);
    DxShaderGen gen;
    // All bits set is DX_NONE in each word, meaning no register yet; zero would be a valid
    // register.
    std::memset(gen.constMap, 0xFF, sizeof(gen.constMap));
    std::memset(&gen.m_temp, 0xFF, sizeof(gen.m_temp));
    gen.bindings = bindings;
    gen.boneCount = boneCount;
    gen.tokens = tokens;
    gen.skinned = (fvf & DX_FVF_POSITION_MASK) == DX_FVF_SKINNED;
    gen.fvf = fvf;
    gen.lighting = lighting;
    gen.texGenCount = texGenCount;
    gen.texGen = texGen;

    tokens->SetCount(0);
    if (tokens->Alloc() < 512)
        tokens->SetAlloc(512, 0);
    tokens->Add(DX_VS_VERSION_TOKEN);

    EmitDcl(tokens, DX_USAGE_POSITION, 0, 0);
    if (gen.skinned)
        EmitDcl(tokens, DX_USAGE_BLENDINDICES, 0, 1);
    if (fvf & (DX_FVF_NORMAL | D3DFVF_TANGENT_FRAME))
        EmitDcl(tokens, DX_USAGE_NORMAL, 0, 2);
    if (fvf & (D3DFVF_TANGENT | D3DFVF_TANGENT_FRAME))
        EmitDcl(tokens, DX_USAGE_TANGENT, 0, 3);
    if (fvf & (D3DFVF_BITANGENT | D3DFVF_TANGENT_FRAME))
        EmitDcl(tokens, DX_USAGE_BINORMAL, 0, 4);
    if (fvf & DX_FVF_DIFFUSE)
        EmitDcl(tokens, DX_USAGE_COLOR, 0, 5);
    uint32_t sets = (fvf >> DX_FVF_TEXCOUNT_SHIFT) & 0xF;
    // Sets beyond the eighth are not declared; the eight take inputs 7 to 14.
    for (uint32_t i = 0; i < sets && i < 8; ++i)
        EmitDcl(tokens, DX_USAGE_TEXCOORD, i, 7 + i);

    if (gen.skinned) {
        uint32_t t = gen.AllocTemp();
        // The bone index arrives as a colour byte n, read as n / 255. Times 768 that is about 3.01
        // n, which becomes 3 n in the address register, the offset of a three-register matrix:
        // index 10 gives 30.1, so 30.
        uint32_t scale = gen.Literal(768.0f);
        gen.Emit(DX_OP_MUL, DxDst(t, DX_MASK_X), DxSrc(DX_REG_INPUT | 1, DX_SWZ_Z), DxSrc(scale));
        gen.Emit(DX_OP_MOV, DxDst(DX_REG_ADDR | 0, DX_MASK_X), DxSrc(t, DX_SWZ_X));
        gen.FreeTemp(t);
    }

    if (fvf & D3DFVF_TANGENT_FRAME) {
        // The frame arrives as colours in [0, 1].
        uint32_t two = gen.Literal(2.0f);
        // These two literals are adjacent near the start of the pool, behind 768 at most, so they
        // share one register. The mads below depend on it, as they may read just one constant
        // register; an earlier literal could split the pair.
        uint32_t minusOne = gen.Literal(-1.0f);
        gen.m_temp.tangent = gen.AllocTemp();
        gen.m_temp.binormal = gen.AllocTemp();
        gen.m_temp.normalObject = gen.AllocTemp();
        gen.Emit(DX_OP_MAD, DxDst(gen.m_temp.tangent, DX_MASK_XYZ), DxSrc(DX_REG_INPUT | 3), DxSrc(two),
                 DxSrc(minusOne));
        gen.Emit(DX_OP_MAD, DxDst(gen.m_temp.binormal, DX_MASK_XYZ), DxSrc(DX_REG_INPUT | 4), DxSrc(two),
                 DxSrc(minusOne));
        gen.Emit(DX_OP_MAD, DxDst(gen.m_temp.normalObject, DX_MASK_XYZ), DxSrc(DX_REG_INPUT | 2), DxSrc(two),
                 DxSrc(minusOne));
    } else {
        // Here the fields name input registers, not temps, so they must not be passed to FreeTemp.
        gen.m_temp.tangent = DX_REG_INPUT | 3;
        gen.m_temp.binormal = DX_REG_INPUT | 4;
        gen.m_temp.normalObject = DX_REG_INPUT | 2;
    }

    // Position comes first so that a skinned world position is ready for the steps after it, and
    // haze last so that ViewDepth can reuse what they left in m_temp.
    gen.Position(gen.HasTexGen13());
    gen.Colors();
    if (texGenCount)
        gen.TexCoords();
    gen.Haze();
    tokens->Add(DX_VS_END_TOKEN);
    return Finish(&gen);
}
