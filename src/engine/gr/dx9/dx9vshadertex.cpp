// The vertex-shader generator of dx9vshader.h: texture coordinates, one generator word per slot,
// and the vectors only they use (eye, half-angle and light directions, normals per space).
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dx9vshaderint.h"

namespace {

// oD0 and oD1: pass data with a third colour word would make a shader no device accepts.
const uint32_t DX_COLOR_OUTPUTS = 2;

// One space's vector, and whether it always gives three components.
struct VectorSource {
    // Usually a vector cached in m_temp or a vertex input, so whoever receives it may read it but
    // must not free it.
    uint32_t reg;  // DX_NONE: not handled
    // TexCoords ORs this into its own three-component flag, so such a vector is written out as xyz
    // even when the generator word does not ask for it.
    bool three;
};

// Caches the unit vector from the vertex to the eye in view space, where the eye is the origin and
// the direction is simply -position. The w component serves as scratch for the length: position
// (0, 3, 4) gives w = 25, then 0.2, then (0, -0.6, -0.8).
void ComputeEyeDirView(DxShaderGen* gen) {
    if (gen->m_temp.eyeDirView != DX_NONE)
        return;
    // Must come first, because posView is read just below and may not have been computed yet.
    gen->ComputePosView();
    uint32_t r = gen->m_temp.eyeDirView = gen->AllocTemp();
    uint32_t pos = gen->m_temp.posView;
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_W), DxSrc(pos), DxSrc(pos));
    gen->Emit(DX_OP_RSQ, DxDst(r, DX_MASK_W), DxSrc(r, DX_SWZ_W));
    gen->Emit(DX_OP_MUL, DxDst(r, DX_MASK_XYZ), DxNeg(pos), DxSrc(r, DX_SWZ_W));
}

// r.x, r.y, r.z = tangent, binormal, object normal each dotted with `source`, then normalised.
void ToTangent(DxShaderGen* gen, uint32_t r, uint32_t source) {
    // The three results go into r one at a time while `source` is still being read, so r must not
    // be the register behind `source`. The length is left as it falls out; callers run Normalise
    // on r afterwards.
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_X), DxSrc(gen->m_temp.tangent), source);
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_Y), DxSrc(gen->m_temp.binormal), source);
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_Z), DxSrc(gen->m_temp.normalObject), source);
}

// Goes from world to object space to tangent space, since the tangent, binormal and normal are
// object-space vectors. The result stays allocated in m_temp, so later slots reuse it without
// emitting the instructions again.
void ComputeEyeDirTangent(DxShaderGen* gen) {
    if (gen->m_temp.eyeDirTangent != DX_NONE)
        return;
    gen->ComputeEyeDirWorld();
    uint32_t u = gen->AllocTemp();
    gen->ToObject(DxSrc(gen->m_temp.eyeDirWorld), u);
    // Allocated while u is still held, which guarantees two different registers for ToTangent.
    uint32_t r = gen->m_temp.eyeDirTangent = gen->AllocTemp();
    ToTangent(gen, r, DxNeg(u));
    gen->FreeTemp(u);
    gen->Normalise(r);
}

// Adds the eye direction to the negated light direction and normalises the sum. With eye (0, 0, 1)
// and light constant (0, -1, 0) the sum is (0, 1, 1), giving about (0, 0.71, 0.71).
void ComputeHalfAngleWorld(DxShaderGen* gen) {
    if (gen->m_temp.halfAngleWorld != DX_NONE)
        return;
    gen->ComputeEyeDirWorld();
    uint32_t light = gen->ConstReg(DX_GC_LIGHT_DIR_DIR0, 1);
    uint32_t r = gen->m_temp.halfAngleWorld = gen->AllocTemp();
    gen->Emit(DX_OP_ADD, DxDst(r, DX_MASK_XYZ), DxSrc(gen->m_temp.eyeDirWorld), DxNeg(light));
    gen->Normalise(r);
}

void ComputeHalfAngleTangent(DxShaderGen* gen) {
    if (gen->m_temp.halfAngleTangent != DX_NONE)
        return;
    ComputeHalfAngleWorld(gen);
    uint32_t u = gen->AllocTemp();
    gen->ToObject(DxSrc(gen->m_temp.halfAngleWorld), u);
    uint32_t r = gen->m_temp.halfAngleTangent = gen->AllocTemp();
    ToTangent(gen, r, DxSrc(u));
    gen->FreeTemp(u);
    gen->Normalise(r);
}

// Rotates the world-space half-angle vector by the three view registers, one dot product each.
// Nothing renormalises it, so it has unit length only as long as those rows neither scale nor
// skew.
void ComputeHalfAngleView(DxShaderGen* gen) {
    if (gen->m_temp.halfAngleView != DX_NONE)
        return;
    ComputeHalfAngleWorld(gen);
    uint32_t view = gen->ConstReg(DX_GC_VIEW, 3);
    uint32_t r = gen->m_temp.halfAngleView = gen->AllocTemp();
    uint32_t half = gen->m_temp.halfAngleWorld;
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_X), DxSrc(half), DxSrc(view));
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_Y), DxSrc(half), DxSrc(DxConstAt(view, 1)));
    gen->Emit(DX_OP_DP3, DxDst(r, DX_MASK_Z), DxSrc(half), DxSrc(DxConstAt(view, 2)));
}

void ComputeLightDirWorld(DxShaderGen* gen) {
    if (gen->m_temp.lightDirWorld != DX_NONE)
        return;
    uint32_t light = gen->ConstReg(DX_GC_LIGHT_DIR_DIR0, 1);
    uint32_t r = gen->m_temp.lightDirWorld = gen->AllocTemp();
    gen->Emit(DX_OP_MOV, DxDst(r), DxSrc(light));
    gen->Emit(DX_OP_MOV, DxDst(r), DxNeg(r));
}

// r first holds the light constant and later the finished tangent-space vector; this is possible
// because ToObject has moved the direction into u before ToTangent overwrites r.
void ComputeLightDirTangent(DxShaderGen* gen) {
    if (gen->m_temp.lightDirTangent != DX_NONE)
        return;
    uint32_t light = gen->ConstReg(DX_GC_LIGHT_DIR_DIR0, 1);
    uint32_t r = gen->m_temp.lightDirTangent = gen->AllocTemp();
    // A vs_1_1 instruction can read only one constant register, so the light is copied to a
    // temporary before it is combined with any matrix constants.
    gen->Emit(DX_OP_MOV, DxDst(r), DxSrc(light));
    uint32_t u = gen->AllocTemp();
    gen->ToObject(DxNeg(r), u);
    ToTangent(gen, r, DxSrc(u));
    gen->FreeTemp(u);
    gen->Normalise(r);
}

void ComputeLightDirObject(DxShaderGen* gen) {
    if (gen->m_temp.lightDirObject != DX_NONE)
        return;
    uint32_t light = gen->ConstReg(DX_GC_LIGHT_DIR_DIR0, 1);
    uint32_t r = gen->m_temp.lightDirObject = gen->AllocTemp();
    // The light is staged in u rather than in r, because r is the destination ToObject writes
    // while it reads its source.
    uint32_t u = gen->AllocTemp();
    gen->Emit(DX_OP_MOV, DxDst(u), DxSrc(light));
    gen->ToObject(DxNeg(u), r);
    gen->FreeTemp(u);
}

// In tangent space the surface normal is the third axis by definition, so no vertex data is
// needed: the register becomes (0, 0, 1, 1).
void ComputeNormalTangent(DxShaderGen* gen) {
    if (gen->m_temp.normalTangent != DX_NONE)
        return;
    uint32_t zero = gen->Literal(0.0f);
    uint32_t one = gen->Literal(1.0f);
    uint32_t r = gen->m_temp.normalTangent = gen->AllocTemp();
    gen->Emit(DX_OP_MOV, DxDst(r, DX_MASK_XY), DxSrc(zero));
    gen->Emit(DX_OP_MOV, DxDst(r, DX_MASK_ZW), DxSrc(one));
}

void ComputeNormalView(DxShaderGen* gen) {
    if (gen->m_temp.normalView != DX_NONE)
        return;
    uint32_t r = gen->m_temp.normalView = gen->AllocTemp();
    // A skinned normal has to go through its bone first, so it takes the world-space result and
    // then the view matrix. An unskinned one goes from object to view space in a single step with
    // the combined matrix.
    if (gen->skinned) {
        gen->ComputeNormalWorld();
        uint32_t view = gen->ConstReg(DX_GC_VIEW, 3);
        gen->Emit(DX_OP_M3X3, DxDst(r, DX_MASK_XYZ), DxSrc(gen->m_temp.normalWorld), DxSrc(view));
    } else {
        uint32_t worldView = gen->ConstReg(DX_GC_WORLD_VIEW, 3);
        gen->Emit(DX_OP_M3X3, DxDst(r, DX_MASK_XYZ), DxSrc(gen->m_temp.normalObject), DxSrc(worldView));
    }
    gen->Normalise(r);
}

// Maps a coordinate and space pair to a register, computing the vector on first use. A pair with
// no case yields DX_NONE, which the caller replaces with zero.
VectorSource Vector(DxShaderGen* gen, uint32_t coord, uint32_t space) {
    // Keeps the switch key unambiguous: coordinate c with space 4 would otherwise give the same
    // key as coordinate c + 1 with space 0.
    if (space > TEXGEN_SPACE_WORLD)
        return {DX_NONE, false};
    switch (coord * 4 + space) {
    case TEXGEN_EYE * 4 + TEXGEN_SPACE_TANGENT:
        ComputeEyeDirTangent(gen);
        return {gen->m_temp.eyeDirTangent, true};
    case TEXGEN_EYE * 4 + TEXGEN_SPACE_VIEW:
        ComputeEyeDirView(gen);
        return {gen->m_temp.eyeDirView, false};
    case TEXGEN_EYE * 4 + TEXGEN_SPACE_WORLD:
        gen->ComputeEyeDirWorld();
        return {gen->m_temp.eyeDirWorld, false};
    case TEXGEN_HALF_ANGLE * 4 + TEXGEN_SPACE_TANGENT:
        ComputeHalfAngleTangent(gen);
        return {gen->m_temp.halfAngleTangent, true};
    case TEXGEN_HALF_ANGLE * 4 + TEXGEN_SPACE_VIEW:
        ComputeHalfAngleView(gen);
        return {gen->m_temp.halfAngleView, true};
    case TEXGEN_HALF_ANGLE * 4 + TEXGEN_SPACE_WORLD:
        ComputeHalfAngleWorld(gen);
        return {gen->m_temp.halfAngleWorld, true};
    case TEXGEN_LIGHT * 4 + TEXGEN_SPACE_OBJECT:
        ComputeLightDirObject(gen);
        return {gen->m_temp.lightDirObject, true};
    case TEXGEN_LIGHT * 4 + TEXGEN_SPACE_TANGENT:
        ComputeLightDirTangent(gen);
        return {gen->m_temp.lightDirTangent, true};
    case TEXGEN_LIGHT * 4 + TEXGEN_SPACE_WORLD:
        ComputeLightDirWorld(gen);
        return {gen->m_temp.lightDirWorld, true};
    case TEXGEN_NORMAL * 4 + TEXGEN_SPACE_OBJECT:
        // Not computed here; if it was never set it is still DX_NONE, and the caller treats the
        // pair as unhandled.
        return {gen->m_temp.normalObject, false};
    case TEXGEN_NORMAL * 4 + TEXGEN_SPACE_TANGENT:
        ComputeNormalTangent(gen);
        return {gen->m_temp.normalTangent, false};
    case TEXGEN_NORMAL * 4 + TEXGEN_SPACE_VIEW:
        ComputeNormalView(gen);
        return {gen->m_temp.normalView, false};
    case TEXGEN_NORMAL * 4 + TEXGEN_SPACE_WORLD:
        gen->ComputeNormalWorld();
        return {gen->m_temp.normalWorld, false};
    case TEXGEN_POSITION * 4 + TEXGEN_SPACE_OBJECT:
    case TEXGEN_POSITION * 4 + TEXGEN_SPACE_TANGENT:
        return {DX_REG_INPUT | 0, false};
    case TEXGEN_POSITION * 4 + TEXGEN_SPACE_VIEW:
        gen->ComputePosView();
        return {gen->m_temp.posView, false};
    case TEXGEN_POSITION * 4 + TEXGEN_SPACE_WORLD:
        gen->ComputePosWorld();
        return {gen->m_temp.posWorld, false};
    default:
        return {DX_NONE, false};
    }
}

// The normal that reflection uses in `space`; DX_NONE beyond the four spaces.
uint32_t ReflectNormal(DxShaderGen* gen, uint32_t space) {
    switch (space) {
    case TEXGEN_SPACE_OBJECT:
        return DX_REG_INPUT | 0;  // the vertex position, as the object-space reflection has always used
    case TEXGEN_SPACE_TANGENT:
        ComputeNormalTangent(gen);
        return gen->m_temp.normalTangent;
    case TEXGEN_SPACE_VIEW:
        ComputeNormalView(gen);
        return gen->m_temp.normalView;
    case TEXGEN_SPACE_WORLD:
        gen->ComputeNormalWorld();
        return gen->m_temp.normalWorld;
    default:
        return DX_NONE;
    }
}

// Only logs; the caller still has to supply a substitute source.
void Unhandled(DxShaderGen* gen, uint32_t coord, uint32_t space) {
    LogMsg(2, "Unhandled vector / space combination %u, %u.", unsigned(coord), unsigned(space));
    (void)gen;
}

}  // namespace

// Each word passes through fixed stages: fetch a source, reflect, bias, matrix, output. Position
// and normal setup must have run before, since oPos, tangent, binormal and normalObject are read
// here but never computed. Outputs are numbered by use, not by slot: a colour word, a plain word
// and TEXGEN_NONE write oD0, oT0 and oT1.
void DxShaderGen::TexCoords() {
    uint32_t sets = (fvf >> DX_FVF_TEXCOUNT_SHIFT) & 0xF;
    uint32_t n = 0;  // next texture-coordinate output
    uint32_t k = 0;  // next colour output
    for (uint32_t i = 0; i < texGenCount; ++i) {
        uint32_t word = texGen[i];
        if (word == TEXGEN_NONE) {
            // Numbered as the other words are, so that a colour word before it cannot make two
            // slots write one output.
            uint32_t zero = Literal(0.0f);
            Emit(DX_OP_MOV, DxDst(DX_REG_TEXCRDOUT | n, DX_MASK_XY), DxSrc(zero));
            ++n;
            continue;
        }
        uint32_t coord = word & TEXGEN_COORD_MASK;
        uint32_t space = (word & TEXGEN_SPACE_MASK) >> TEXGEN_SPACE_SHIFT;
        uint32_t source;
        bool vector = word & TEXGEN_XYZ;
        // True while `source` is a temporary owned by this slot, which must then be freed exactly
        // once. Cached m_temp vectors, vertex inputs and constants leave it false, because freeing
        // a cached vector would let a later allocation overwrite it.
        bool marked = false;
        if (coord < 8) {
            // The vertex format lacks this set, so zero is written and the word's reflect, bias
            // and matrix flags are skipped. With two sets, coordinates 0 and 1 read v7 and v8, and
            // coordinate 2 ends up here.
            if (coord >= sets) {
                uint32_t zero = Literal(0.0f);
                if ((word & TEXGEN_COLOR) && k >= DX_COLOR_OUTPUTS)
                    LogMsg(2, "Generator word 0x%x finds no colour output left.", unsigned(word));
                else if (word & TEXGEN_COLOR)
                    Emit(DX_OP_MOV, DxDst(DX_REG_ATTROUT | k++), DxSrc(zero));
                else
                    Emit(DX_OP_MOV, DxDst(DX_REG_TEXCRDOUT | n++, DX_MASK_XY), DxSrc(zero));
                continue;
            }
            source = DX_REG_INPUT | (7 + coord);
        } else if (coord == TEXGEN_DEPTH && m_temp.oPos != DX_NONE) {
            // Output registers cannot be read back in vs_1_1, so depth comes from the copy of the
            // position kept in a temporary. For z = 5 and w = 10, y becomes 0.1 and x becomes 0.5.
            uint32_t t = AllocTemp();
            Emit(DX_OP_RCP, DxDst(t, DX_MASK_Y), DxSrc(m_temp.oPos, DX_SWZ_W));
            Emit(DX_OP_MUL, DxDst(t, DX_MASK_X), DxSrc(m_temp.oPos, DX_SWZ_Z), DxSrc(t, DX_SWZ_Y));
            source = t;
            marked = true;
        } else {
            // Pass data may name coordinate 14 or 15, or a depth with flags beside no plain depth
            // word: these degrade to a zero vector as any combination without a vector does.
            VectorSource found = coord <= TEXGEN_POSITION ? Vector(this, coord, space) : VectorSource{DX_NONE, false};
            if (found.reg == DX_NONE) {
                Unhandled(this, coord, space);
                source = Literal(0.0f);
            } else {
                source = found.reg;
                vector = vector || found.three;
            }
        }
        if (word & TEXGEN_REFLECT) {
            uint32_t normal = ReflectNormal(this, space);
            if (normal == DX_NONE) {
                // No normal is defined beyond the four spaces.
                Unhandled(this, coord, space);
                if (marked)
                    FreeTemp(source);
                source = Literal(0.0f);
                // The source is now a constant, so the release at the end of the loop must not
                // touch it.
                marked = false;
            } else {
                uint32_t r = AllocTemp();
                // r = reflection of a = -source about m: a - 2 (a.m) m.
                Emit(DX_OP_DP3, DxDst(r), DxNeg(source), DxSrc(normal));
                // Doubles the dot product by adding it to itself. For source (0.6, 0, 0.8) and
                // normal (0, 0, 1) it goes from -0.8 to -1.6, and the next instruction yields
                // (-0.6, 0, 0.8).
                Emit(DX_OP_ADD, DxDst(r), DxSrc(r), DxSrc(r));
                Emit(DX_OP_MAD, DxDst(r, DX_MASK_XYZ), DxNeg(r), DxSrc(normal), DxNeg(source));
                if (marked)
                    FreeTemp(source);
                source = r;
                marked = true;
            }
        }
        // Maps -1..1 to 0..1 and flips y, because texture v runs downwards: (-1, 1) becomes (0, 0)
        // and (1, -1) becomes (1, 1).
        if (word & TEXGEN_BIAS) {
            uint32_t half = Literal(0.5f);
            uint32_t b = AllocTemp();
            Emit(DX_OP_MAD, DxDst(b, DX_MASK_X), DxSrc(source, DX_SWZ_X), DxSrc(half), DxSrc(half));
            Emit(DX_OP_MAD, DxDst(b, DX_MASK_Y), DxNeg(source, DX_SWZ_Y), DxSrc(half), DxSrc(half));
            if (marked)
                FreeTemp(source);
            source = b;
            marked = true;
            // Only x and y were written to b, so the slot falls back to a two-component output.
            vector = false;
        }
        if (word & (TEXGEN_MATRIX2 | TEXGEN_MATRIX3)) {
            // Indexed by slot i rather than by output n, so a slot keeps its own matrix even when
            // an earlier colour word has shifted the output numbers.
            uint32_t matrix = ConstReg(DX_GC_TEX_TRANS0 + i, 3);
            uint32_t one = Literal(1.0f);
            uint32_t a = AllocTemp();
            uint32_t b = AllocTemp();
            // MATRIX2 wins if both flags are set. It sets z and w to 1, so the third and fourth
            // entries of each row both act as offsets: x = 0.25 with row (2, 0, 0, 0.5) gives 1.0.
            // MATRIX3 keeps z and sets only w to 1.
            if (word & TEXGEN_MATRIX2) {
                Emit(DX_OP_MOV, DxDst(a, DX_MASK_XY), DxSrc(source));
                Emit(DX_OP_MOV, DxDst(a, DX_MASK_ZW), DxSrc(one));
                vector = false;
            } else {
                Emit(DX_OP_MOV, DxDst(a, DX_MASK_XYZ), DxSrc(source));
                Emit(DX_OP_MOV, DxDst(a, DX_MASK_W), DxSrc(one));
            }
            Emit(DX_OP_DP4, DxDst(b, DX_MASK_X), DxSrc(a), DxSrc(matrix));
            Emit(DX_OP_DP4, DxDst(b, DX_MASK_Y), DxSrc(a), DxSrc(DxConstAt(matrix, 1)));
            // The third row goes to both z and w, so a four-component output carries that result
            // as its w too.
            if (vector || (word & TEXGEN_XYZW))
                Emit(DX_OP_DP4, DxDst(b, DX_MASK_ZW), DxSrc(a), DxSrc(DxConstAt(matrix, 2)));
            if (marked)
                FreeTemp(source);
            FreeTemp(a);
            source = b;
            marked = true;
        }
        if ((word & TEXGEN_COLOR) && k >= DX_COLOR_OUTPUTS) {
            LogMsg(2, "Generator word 0x%x finds no colour output left.", unsigned(word));
        } else if (word & TEXGEN_COLOR) {
            // Colour outputs are clamped to 0..1, so signed components are packed first: -1
            // becomes 0, 0 becomes 0.5 and 1 stays 1.
            uint32_t half = Literal(0.5f);
            // WYZX exchanges x and w, which puts the source's x into the colour's alpha.
            uint32_t swizzle = (word & TEXGEN_COLOR_WYZX) ? DX_SWZ_WYZX : DX_SWZ_XYZW;
            Emit(DX_OP_MAD, DxDst(DX_REG_ATTROUT | k++), DxSrc(source, swizzle), DxSrc(half), DxSrc(half));
        } else {
            // XYZW takes precedence, then the three-component flag as the earlier stages left it,
            // and otherwise only xy is written.
            uint32_t mask = (word & TEXGEN_XYZW) ? DX_MASK_XYZW : vector ? DX_MASK_XYZ : DX_MASK_XY;
            Emit(DX_OP_MOV, DxDst(DX_REG_TEXCRDOUT | n++, mask), DxSrc(source));
        }
        if (marked)
            FreeTemp(source);
    }
}
