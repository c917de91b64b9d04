// The fixed-function stage object of dx9shader.h: each pass of the core's stage definitions
// compiled once into runs of the texture-stage, sampler and render states that differ from their
// defaults; a pass the device cannot draw is asked again with one stage fewer.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9state.h"

namespace {

// Turns the stage definitions of a material into a flat array of words per pass and replays them
// on the device. Build asks the core for the definitions of each pass and hands them to
// CompilePass, which writes a head of three words, three tables of n words, a stage run and a
// sampler run per stage, and a render run. ApplyPass walks the same words in the same order, so a
// change to the layout must be made on both sides. Build has to run before a pass is applied or
// queried, since it fills the pass count, stage counts and offsets the other methods rely on.
const uint32_t TEXFLAG_VERTEX_COLOR = 0x60;
const uint32_t TEXFLAG_CLAMP_U = 0x80;
const uint32_t TEXFLAG_CLAMP_V = 0x100;
const uint32_t TEXFLAG_PROJECTED = 0x1000;
const uint32_t TEXFLAG_ANISOTROPIC = 0x2000;
const uint32_t TEXFLAG_BIAS_UP = 0x4000;
const uint32_t TEXFLAG_BIAS_DOWN = 0x8000;
const uint32_t TEXFLAG_MIP_POINT = 0x10000;
const uint32_t TEXFLAG_MIP_LINEAR = 0x20000;
const uint32_t TEXFLAG_RAISED_ALPHA = 0x40000;
const uint32_t TEXFLAG_NO_LESSEQUAL = 0x80000;
const uint32_t TEXFLAG_WIREFRAME = 0x400000;
const uint32_t TEXFLAG_PERTURBATION = 0x800000;
const uint32_t DDI_TEXFLAG_PROCEDURAL_3D = 0x1000000;
const uint32_t COMPAT_NO_BUMP = 0x400;
const uint32_t OP_SELECT_SECOND = 16;
const uint32_t OP_BUMP = 23;

struct OpInfo {
    uint8_t op;
    // Exchanges the two arguments when they are stored, for codes that use an operation of unequal
    // operands the other way round.
    bool swap;
    // Flips the complement of the first argument. It is combined with the complement bit of
    // argMask by exclusive or, so the two together cancel out.
    bool invert;
};

// Codes not listed come back as D3DTOP_DISABLE, which CompileStage takes as a stage it cannot
// make, so the whole pass fails and is asked again with fewer stages.
OpInfo MapOp(int32_t code) {
    switch (code) {
    case 0:
        return {D3DTOP_SELECTARG1, false, false};
    case 3:
        return {D3DTOP_ADD, false, false};
    case 5:
        return {D3DTOP_MODULATEALPHA_ADDCOLOR, false, false};
    case 6:
        return {D3DTOP_ADDSMOOTH, false, false};
    case 7:
        return {D3DTOP_BLENDTEXTUREALPHA, false, false};
    case 11:
        return {D3DTOP_BLENDTEXTUREALPHAPM, false, false};
    case 13:
        return {D3DTOP_MODULATE, false, false};
    case 14:
        return {D3DTOP_MODULATE2X, false, false};
    case 15:
        return {D3DTOP_MODULATE, false, true};
    case 16:
        return {D3DTOP_SELECTARG2, false, false};
    case 19:
        return {D3DTOP_MODULATEALPHA_ADDCOLOR, true, false};
    case 21:
        return {D3DTOP_BLENDCURRENTALPHA, false, false};
    case 22:
        return {D3DTOP_BLENDCURRENTALPHA, true, false};
    case 23:
        return {D3DTOP_BUMPENVMAP, false, false};
    default:
        return {D3DTOP_DISABLE, false, false};
    }
}

enum ETest : uint8_t { TEST_NONE, TEST_GE, TEST_LE, TEST_GE0 };
// Stands in the fog column for "use the context's haze colour"; ApplyPass replaces it before
// anything reaches the device.
const uint32_t FOG_CONTEXT = 1;  // a colour no blend mode uses

struct BlendMode {
    uint8_t source;
    uint8_t dest;
    ETest test;
    uint32_t fog;
};

// Indexed by the colorOp of a pass's last definition. Row 0 is never used for blending, only for
// its fog value. CompileFinal uses the test column just to see whether there is a test; the
// comparison itself follows from the mode numbers 2, 5 and 8, so a change in this column needs the
// same change there.
const BlendMode BLEND_MODES[24] = {
    {0, 0, TEST_NONE, FOG_CONTEXT},
    {D3DBLEND_ONE, D3DBLEND_ZERO, TEST_GE, FOG_CONTEXT},
    {D3DBLEND_ONE, D3DBLEND_ZERO, TEST_LE, FOG_CONTEXT},
    {D3DBLEND_ONE, D3DBLEND_ONE, TEST_NONE, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, TEST_GE, 0},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, TEST_GE0, 0},
    {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, TEST_NONE, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TEST_GE, FOG_CONTEXT},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, TEST_LE, FOG_CONTEXT},
    {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, TEST_NONE, 0},
    {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, TEST_NONE, 0xFFFFFFFF},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, TEST_NONE, 0},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, TEST_GE, 0},
    {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, TEST_NONE, 0xFFFFFFFF},
    {D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, TEST_NONE, 0xFF7F7F7F},
    {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, TEST_NONE, 0},
    {D3DBLEND_ZERO, D3DBLEND_ONE, TEST_NONE, FOG_CONTEXT},
    {D3DBLEND_ONE, D3DBLEND_ZERO, TEST_GE, FOG_CONTEXT},
    {D3DBLEND_ONE, D3DBLEND_ZERO, TEST_GE, FOG_CONTEXT},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, TEST_GE, 0},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, TEST_GE, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TEST_GE, FOG_CONTEXT},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, TEST_GE, FOG_CONTEXT},
    {D3DBLEND_ZERO, D3DBLEND_ZERO, TEST_NONE, FOG_CONTEXT},
};

// Values of one run collected per state number; only those apart from the defaults are kept.
struct Run {
    uint32_t mask[2] = {0, 0};
    uint32_t value[64] = {};
    // The state number must be below 64, and below 32 for a run written with one mask word.
    // Setting a state again replaces its value.
    void Set(uint32_t state, uint32_t v) {
        mask[state >> 5] |= 1u << (state & 31);
        value[state] = v;
    }
};

// Direct3D takes float states as the raw bits in a DWORD; a plain conversion would turn -0.5f into
// an integer instead of 0xBF000000.
uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

class DxStageShader : public DxShaderObject {
public:
    DxStageShader(DxDeviceContext* context, uint32_t shaderId) : DxShaderObject(context, shaderId) {}

    void Build();
    uint32_t ApplyPass(uint32_t pass, DxPassOutputs* out) override;
    uint32_t GetPassCount() const override { return m_passCount; }
    void GetPassInfo(uint32_t pass, DxPassInfo* info) const override;
    bool IsUsable() const override { return m_passCount > 0; }

private:
    bool CompilePass(uint32_t pass, uint32_t n, const DdiStageDef* stages, uint32_t materialFlags);
    bool CompileStage(uint32_t stage, const DdiStageDef& def, bool* raised);
    void CompileFinal(const DdiStageDef& def, uint32_t materialFlags, bool raised);
    // Appends the kept values of one run: `masks` mask words, then the values in state order.
    void Append(const Run& run, uint32_t masks, uint32_t stage, uint32_t kind);

    uint32_t m_passCount = 0;
    uint32_t m_stageCount[SHADER_MAX_PASSES] = {};
    uint32_t m_stateOffset[SHADER_MAX_PASSES] = {};
    TArray<uint32_t> m_states{64};
};

// The kind is 0 for render, 1 for sampler and 2 for texture-stage states. The masks must precede
// the values, so the first loop decides what to keep and the last one writes it.
void DxStageShader::Append(const Run& run, uint32_t masks, uint32_t stage, uint32_t kind) {
    uint32_t kept[2] = {0, 0};
    for (uint32_t state = 0; state < 32 * masks; ++state) {
        if (!(run.mask[state >> 5] & (1u << (state & 31))))
            continue;
        // A state set in a run must have a default, or the lookup asserts. Dropping a value equal
        // to the default is sound because applying a block puts states it lacks back to their
        // defaults. D3DTOP_MODULATE as COLOROP is dropped on stage 0, where it is the default, but
        // kept on stage 1, where the default is D3DTOP_DISABLE.
        uint32_t defaultValue = kind == 0   ? Dx9StateDefaultRender(state)
                                : kind == 1 ? Dx9StateDefaultSampler(state)
                                            : Dx9StateDefaultStage(stage, state);
        if (run.value[state] != defaultValue)
            kept[state >> 5] |= 1u << (state & 31);
    }
    for (uint32_t m = 0; m < masks; ++m)
        m_states.Add(kept[m]);
    for (uint32_t state = 0; state < 32 * masks; ++state) {
        if (kept[state >> 5] & (1u << (state & 31)))
            m_states.Add(run.value[state]);
    }
}

// Packs the coordinate source of a stage into one word. On failure it clears *ok and otherwise
// leaves it alone, so one flag can gather the result of several calls.
uint32_t TexGenWord(const DdiStageDef& def, bool* ok) {
    if (def.texLayer < 0)
        return TEXGEN_NONE;
    uint32_t word;
    bool generated = def.texArray < 0;
    // The values -1 to -3 generate coordinates in view space from the position, the normal or the
    // reflected eye vector; 0 to 7 name a coordinate array of the vertices.
    switch (def.texArray) {
    case -1:
        word = TEXGEN_POSITION | TEXGEN_SPACE_VIEW << TEXGEN_SPACE_SHIFT;
        break;
    case -2:
        word = TEXGEN_NORMAL | TEXGEN_SPACE_VIEW << TEXGEN_SPACE_SHIFT;
        break;
    case -3:
        word = TEXGEN_EYE | TEXGEN_SPACE_VIEW << TEXGEN_SPACE_SHIFT | TEXGEN_REFLECT;
        break;
    default:
        // "No valid case for switch variable 'texArray'": the stage cannot be drawn.
        if (def.texArray < 0 || def.texArray > 7) {
            *ok = false;
            return TEXGEN_NONE;
        }
        word = uint32_t(def.texArray);
        break;
    }
    // Projection is accepted only for generated coordinates with the procedural 3D flag, since it
    // needs all four components.
    if (def.texFlags & TEXFLAG_PROJECTED) {
        if (!(def.texFlags & DDI_TEXFLAG_PROCEDURAL_3D) || !generated) {
            *ok = false;
            return TEXGEN_NONE;
        }
        word |= TEXGEN_XYZW;
    }
    if (def.texTransform >= 0)
        word |= (def.texFlags & DDI_TEXFLAG_PROCEDURAL_3D) ? TEXGEN_MATRIX3 : TEXGEN_MATRIX2;
    else if (generated)
        word |= TEXGEN_XYZ;
    return word;
}

bool DxStageShader::CompileStage(uint32_t stage, const DdiStageDef& def, bool* raised) {
    uint32_t compat = m_context->adapter.compatFlags;
    if ((def.colorOp == int32_t(OP_BUMP) || def.alphaOp == int32_t(OP_BUMP)) && (compat & COMPAT_NO_BUMP))
        return false;
    OpInfo color = MapOp(def.colorOp);
    if (color.op == D3DTOP_DISABLE)
        return false;
    uint32_t flags = uint32_t(def.argMask);
    // The argMask bits are tried in the order texture, diffuse, factor. The signed 64-bit result
    // leaves room for -1 as "no argument" beside the unsigned D3DTA values.
    auto first = [&](uint32_t texture, uint32_t diffuse, uint32_t factor) -> int64_t {
        if (flags & texture)
            return D3DTA_TEXTURE;
        if (flags & diffuse)
            return D3DTA_DIFFUSE;
        if (flags & factor)
            return D3DTA_TFACTOR;
        // Stage 0 has nothing current to read.
        return stage ? int64_t(D3DTA_CURRENT) : -1;
    };
    // Unlike the first argument this one cannot fail: with neither bit set it reads D3DTA_CURRENT,
    // which on stage 0 is the diffuse colour.
    auto second = [&](uint32_t diffuse, uint32_t factor, uint32_t complement) {
        uint32_t arg = (flags & diffuse) ? D3DTA_DIFFUSE : (flags & factor) ? D3DTA_TFACTOR : D3DTA_CURRENT;
        return arg | ((flags & complement) ? D3DTA_COMPLEMENT : 0);
    };
    Run stageRun;
    Run samplerRun;
    int64_t arg1 = first(0x1, 0x10, 0x4);
    if (arg1 < 0)
        return false;
    // The complement is set when exactly one of the mask bit and the operation asks for it. Code
    // 15 without bit 0x40 gives a complemented first argument; with the bit it gives a plain one.
    if (((flags & 0x40) != 0) != color.invert)
        arg1 |= D3DTA_COMPLEMENT;
    uint32_t arg2 = second(0x400, 0x100, 0x1000);
    stageRun.Set(D3DTSS_COLOROP, color.op);
    stageRun.Set(D3DTSS_COLORARG1, color.swap ? arg2 : uint32_t(arg1));
    stageRun.Set(D3DTSS_COLORARG2, color.swap ? uint32_t(arg1) : arg2);
    // Only the operation is set here: ALPHAARG2 falls to its default D3DTA_CURRENT, so the alpha
    // of the previous stage passes through. *raised is not touched either, so it tells of the last
    // stage that computed an alpha of its own.
    if (def.alphaOp == int32_t(OP_SELECT_SECOND)) {
        stageRun.Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    } else {
        OpInfo alpha = MapOp(def.alphaOp);
        if (alpha.op == D3DTOP_DISABLE)
            return false;
        int64_t alpha1 = first(0x2, 0x20, 0x8);
        if (alpha1 < 0)
            return false;
        if (((flags & 0x80) != 0) != alpha.invert)
            alpha1 |= D3DTA_COMPLEMENT;
        uint32_t alpha2 = second(0x800, 0x200, 0x2000);
        stageRun.Set(D3DTSS_ALPHAOP, alpha.op);
        stageRun.Set(D3DTSS_ALPHAARG1, alpha.swap ? alpha2 : uint32_t(alpha1));
        stageRun.Set(D3DTSS_ALPHAARG2, alpha.swap ? uint32_t(alpha1) : alpha2);
        *raised = (def.texFlags & TEXFLAG_RAISED_ALPHA) != 0;
    }

    uint32_t texFlags = uint32_t(def.texFlags);
    uint32_t caps = m_context->adapter.caps;
    uint32_t anisotropic = IDxGetMetricOr(m_context, GR_METRIC_ANISOTROPIC, 0);
    samplerRun.Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Anisotropy comes from the stage's flag or from a metric of 1, but needs a device that can do
    // at least 4 samples, and bump stages stay linear.
    if (((texFlags & TEXFLAG_ANISOTROPIC) || anisotropic == 1) && (caps & DX_CAPS_ANISOTROPY_4) &&
        def.colorOp != int32_t(OP_BUMP) && def.alphaOp != int32_t(OP_BUMP)) {
        samplerRun.Set(D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        samplerRun.Set(D3DSAMP_MAXANISOTROPY,
                       (caps & DX_CAPS_ANISOTROPY_16) ? 16 : (caps & DX_CAPS_ANISOTROPY_8) ? 8 : 4);
    } else {
        samplerRun.Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    // TEXFLAG_MIP_POINT wins over everything else. With filtering off in the context, mips are
    // point sampled as well, unless the stage asks for linear ones or the metric is 1.
    bool mipPoint = (texFlags & TEXFLAG_MIP_POINT) ||
                    (!m_context->filtering && !(texFlags & TEXFLAG_MIP_LINEAR) && anisotropic != 1);
    samplerRun.Set(D3DSAMP_MIPFILTER, mipPoint ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    if (texFlags & TEXFLAG_BIAS_DOWN)
        samplerRun.Set(D3DSAMP_MIPMAPLODBIAS, FloatBits(-0.5f));
    else if (texFlags & TEXFLAG_BIAS_UP)
        samplerRun.Set(D3DSAMP_MIPMAPLODBIAS, FloatBits(0.5f));
    if (def.texLayer >= 0) {
        if (texFlags & TEXFLAG_PROJECTED)
            stageRun.Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
        if (texFlags & TEXFLAG_CLAMP_U)
            samplerRun.Set(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        if (texFlags & TEXFLAG_CLAMP_V)
            samplerRun.Set(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // The stage run goes before the sampler run because ApplyPass reads them in that order, with
    // nothing in the words to tell them apart.
    Append(stageRun, 1, stage, 2);
    Append(samplerRun, 1, stage, 1);
    return true;
}

void DxStageShader::CompileFinal(const DdiStageDef& def, uint32_t materialFlags, bool raised) {
    Run render;
    uint32_t mode = uint32_t(def.colorOp);
    // A colorOp of 0, or one outside the table, leaves blending and alpha test at their defaults,
    // which are off. A negative one becomes a large unsigned number and ends up here too.
    if (mode > 0 && mode < 24) {
        const BlendMode& blend = BLEND_MODES[mode];
        render.Set(D3DRS_ALPHABLENDENABLE, TRUE);
        render.Set(D3DRS_SRCBLEND, blend.source);
        render.Set(D3DRS_DESTBLEND, blend.dest);
        if (blend.test != TEST_NONE) {
            // The threshold is 192 with raised alpha, 128 for modes 1 and 2, otherwise 1. Mode 1
            // then passes alpha >= 128 and mode 2 passes alpha <= 255 - 128 = 127, so the two
            // split the alpha range without overlap. Mode 8 gets <= 254.
            uint32_t e = raised ? 192 : (mode == 1 || mode == 2) ? 128 : 1;
            uint32_t func = D3DCMP_GREATEREQUAL;
            uint32_t ref = e;
            if (mode == 5) {
                ref = 0;
            } else if (mode == 2 || mode == 8) {
                func = D3DCMP_LESSEQUAL;
                ref = 255 - e;
            }
            render.Set(D3DRS_ALPHATESTENABLE, TRUE);
            render.Set(D3DRS_ALPHAFUNC, func);
            render.Set(D3DRS_ALPHAREF, ref);
        }
    }
    // With neither bit set culling must be turned off expressly, since the default is D3DCULL_CCW;
    // with 0x4 the value equals that default and Append drops it.
    render.Set(D3DRS_CULLMODE, (materialFlags & 0x4) ? D3DCULL_CCW : (materialFlags & 0x8) ? D3DCULL_CW : D3DCULL_NONE);
    // The first matching bit decides. The 0x2000000 case changes the comparison and leaves the
    // stencil operation at its default of keeping the value.
    if (materialFlags & 0x800000)
        render.Set(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    else if (materialFlags & 0x1000000)
        render.Set(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    else if (materialFlags & 0x2000000)
        render.Set(D3DRS_STENCILFUNC, D3DCMP_LESS);
    else
        render.Set(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    if (def.texFlags & TEXFLAG_WIREFRAME)
        render.Set(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // Two empty masks, a stage run and a sampler run, for stage n - 1. Applying them returns that
    // stage to its defaults, among them D3DTOP_DISABLE, which ends the texture cascade after the
    // last stage in use.
    m_states.Add(0);
    m_states.Add(0);
    Append(render, 2, 0, 0);
}

// The count n includes the last definition, which carries the blend mode and not a texture stage,
// hence at least two. A false return may leave half a pass in m_states; the caller has to cut the
// array back.
bool DxStageShader::CompilePass(uint32_t pass, uint32_t n, const DdiStageDef* stages, uint32_t materialFlags) {
    if (n < 2 || n > SHADER_MAX_STAGES)
        return false;
    const DdiStageDef& final = stages[n - 1];
    if (final.pixelProgram != -1 || final.vertexProgram != -1)
        return false;
    // Kept as an index, because the array may move as it grows. The flags and key bits are known
    // only after the stages have been walked, so their words are reserved here and filled in at
    // the end.
    uint32_t head = m_states.Count();
    m_states.Add(uint32_t(final.colorOp));
    m_states.Add(0);
    m_states.Add(0);
    uint32_t passFlags = 0;
    uint32_t keyBits = 0;
    // Takes a pass after the first and a material bit; a textured stage with TEXFLAG_NO_LESSEQUAL
    // revokes it below.
    bool lessEqual = pass > 0 && (materialFlags & 0x44000000);
    if (materialFlags & 0x1800020)
        passFlags |= 0x4;
    else if (materialFlags & 0x40)
        passFlags |= 0x8;
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) {
        m_states.Add(TexGenWord(stages[i], &ok));
        // Bits 0x30 select diffuse as the first colour or alpha argument, so this marks a pass
        // that needs vertex colour. GetPassInfo hands the word on as the lighting value.
        if ((stages[i].texFlags & TEXFLAG_VERTEX_COLOR) || (stages[i].argMask & 0x30))
            keyBits |= 1;
        if (stages[i].texLayer >= 0 && (stages[i].texFlags & TEXFLAG_NO_LESSEQUAL))
            lessEqual = false;
    }
    if (!ok)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        m_states.Add(uint32_t(stages[i].texLayer));
    for (uint32_t i = 0; i < n; ++i) {
        // All ones means no transform. Otherwise the low byte is the transform's number and bit
        // 0x100 marks a perturbation: number 3 with the flag becomes 0x103.
        uint32_t transform = 0xFFFFFFFF;
        if (stages[i].texTransform >= 0) {
            transform = uint32_t(stages[i].texTransform) & 0xFF;
            passFlags |= 0x800;
            if (stages[i].texFlags & TEXFLAG_PERTURBATION) {
                transform |= 0x100;
                passFlags |= 0x400;
            }
        }
        m_states.Add(transform);
    }
    if (lessEqual)
        passFlags |= 0x10;
    bool raised = false;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (!CompileStage(i, stages[i], &raised))
            return false;
    }
    CompileFinal(final, materialFlags, raised);
    m_states[head + 1] = passFlags;
    m_states[head + 2] = keyBits;
    return true;
}

void DxStageShader::Build() {
    const DdiCallbacks& callbacks = IDxCallbacks();
    uint32_t textureStages = m_context->adapter.textureStages;
    // One more than the device's texture stages, for the last definition that uses none, but no
    // more than the array holds.
    uint32_t room = textureStages + 1 < SHADER_MAX_STAGES ? textureStages + 1 : SHADER_MAX_STAGES;
    DdiStageDef stages[SHADER_MAX_STAGES];
    for (uint32_t pass = 0;; ++pass) {
        if (pass >= SHADER_MAX_PASSES) {
            // The core offers more passes than a program keeps: the first ones draw.
            LogMsg(2, "Material %u has more than %u passes; the rest are not drawn.\n", m_shaderId, SHADER_MAX_PASSES);
            m_passCount = SHADER_MAX_PASSES;
            break;
        }
        m_stageCount[pass] = room;
        m_stateOffset[pass] = m_states.Count();
        bool done = false;
        uint32_t isLast = 0;
        while (!done) {
            uint32_t materialFlags = 0;
            // Filled with ones before each request, so that fields the core leaves alone read as
            // -1, the value that stands for "no layer", "no transform" and "no program" in the
            // compile methods.
            memset(stages, 0xFF, sizeof(stages));
            // The count goes both ways: the core gets the room for this pass and its answer is
            // read back from the same entry below. The whole array goes along, so it also shows
            // the counts of earlier passes.
            if (!callbacks.shaderGetStageDefs ||
                !callbacks.shaderGetStageDefs(m_shaderId, pass, m_stageCount, stages, &materialFlags, &isLast)) {
                // Each way out of Build sends this notice if the callback is set, whether or not a
                // pass could be made. Passes finished earlier stay counted in m_passCount.
                if (callbacks.idNotifyCreated)
                    callbacks.idNotifyCreated(m_context->deviceId, DDI_TYPE_MATERIAL, m_shaderId);
                return;
            }
            uint32_t n = m_stageCount[pass];
            if (n <= SHADER_MAX_STAGES && n >= 1 && n - 1 <= textureStages && CompilePass(pass, n, stages, materialFlags)) {
                done = true;
                break;
            }
            // Throws away the words of the failed attempt, so the next one starts at the offset
            // already recorded for this pass.
            m_states.SetCount(m_stateOffset[pass]);
            // Below two stages no pass can be made: the program keeps the passes it has.
            if (m_stageCount[pass] <= 2 || n < 2) {
                LogMsg(2, "Material %u: pass %u cannot be drawn on this device.\n", m_shaderId, pass);
                if (callbacks.idNotifyCreated)
                    callbacks.idNotifyCreated(m_context->deviceId, DDI_TYPE_MATERIAL, m_shaderId);
                return;
            }
            // If the core answers 5, 4 and 3 and each attempt fails, the requests go on with 4, 3
            // and 2; a failure at 2 ends the program.
            m_stageCount[pass] = (n < m_stageCount[pass] ? n : m_stageCount[pass]) - 1;
        }
        m_passCount = pass + 1;
        if (isLast)
            break;
    }
    if (callbacks.idNotifyCreated)
        callbacks.idNotifyCreated(m_context->deviceId, DDI_TYPE_MATERIAL, m_shaderId);
}

// Returns 0 for a pass the program does not have, with nothing sent and *out untouched, otherwise
// 1.
uint32_t DxStageShader::ApplyPass(uint32_t pass, DxPassOutputs* out) {
    if (pass >= m_passCount)
        return 0;
    uint32_t n = m_stageCount[pass];
    const uint32_t* words = &m_states[m_stateOffset[pass]];
    uint32_t blend = words[0];
    out->pixelBindings = nullptr;
    out->passFlags = words[1];
    out->samplerCount = n - 1;
    out->texCoordCount = n - 1;
    // The three tables hold n words each, though only the first n - 1 are handed out; skipping by
    // n keeps the reader in step with CompilePass.
    const uint32_t* texGen = words + 3;
    const uint32_t* layers = texGen + n;
    const uint32_t* transforms = layers + n;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        out->texGen[i] = texGen[i];
        out->samplerLayers[i] = layers[i];
        out->transforms[i] = transforms[i];
    }
    const uint32_t* run = transforms + n;
    // Runs up to and including stage n - 1, whose two runs are empty. Each length comes from
    // counting mask bits, so one misread run would shift all that follow.
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t length = Dx9StateBlockLength(run, 1);
        Dx9StateApplyStage(m_context, i, length, run);
        run += length;
        length = Dx9StateBlockLength(run, 1);
        Dx9StateApplySampler(m_context, i, length, run);
        run += length;
    }
    Dx9StateApplyRender(m_context, Dx9StateBlockLength(run, 2), run);
    // After the render run, which leaves the fog colour to its default, so the pass's colour stays.
    if (m_context->hazeOn) {
        uint32_t fog = blend < 24 ? BLEND_MODES[blend].fog : FOG_CONTEXT;
        Dx9StateSetRender(m_context, D3DRS_FOGCOLOR, fog == FOG_CONTEXT ? m_context->hazeColorWord : fog);
    }
    // A pixel shader left by another program would override the texture stages, so it is removed,
    // and the cache is told.
    if (m_context->states.pixelShader) {
        DX_CHECK(m_context->device->SetPixelShader(nullptr));
        m_context->states.pixelShader = nullptr;
    }
    return 1;
}

void DxStageShader::GetPassInfo(uint32_t pass, DxPassInfo* info) const {
    ASSERT(pass < m_passCount);
    uint32_t n = m_stageCount[pass];
    const uint32_t* words = &m_states[m_stateOffset[pass]];
    info->vertexShaderId = DX_SHADER_GENERATED;
    info->lighting = words[2];
    info->texGenCount = n - 1;
    for (uint32_t i = 0; i + 1 < n; ++i)
        info->texGen[i] = words[3 + i];
}

}  // namespace

// The object is returned even if Build made no pass; IsUsable then answers false.
DxShaderObject* Dx9StageShaderCreate(DxDeviceContext* context, uint32_t shaderId) {
    DxStageShader* shader = MemNewObject<DxStageShader>(__FILE__, __LINE__, context, shaderId);
    shader->Build();
    return shader;
}
