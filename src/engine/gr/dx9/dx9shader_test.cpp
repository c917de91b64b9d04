// Material shader objects on Wine's Direct3D 9: fixed-function programs compiled from the core's
// stage definitions, precompiled objects from DX9S chunks, and the states their passes leave.
#include "engine/gr/dx9/dx9shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dx9s/dx9swriter.h"
#include "engine/gr/dx9/dx9fixture_test.h"
#include "engine/gr/dx9/dx9matdata.h"
#include "engine/gr/dx9/dx9state.h"
#include "testkit/fuzz.h"

namespace {

const uint32_t SHADER_ID = 3;

// The core's side for one material: a function from (pass, room) to the pass's stages, and an
// optional DX9S chunk.
struct MaterialCore {
    // Called through GetStageDefs with the pass index and the stages there is room for. An empty
    // result, or one larger than the room, is passed on as a refusal.
    std::function<std::vector<DdiStageDef>(uint32_t pass, uint32_t room, bool* isLast)> stages;
    uint32_t materialFlags = 0;
    std::vector<uint32_t> offered;  // the room offered on every request
    // Not owned: the test keeps the bytes alive while the back end may read them. Null makes
    // HasShaderData answer 0, so the stage object is built.
    const uint8_t* chunk = nullptr;
    uint32_t layerWords[2] = {0x10, 0x11};
};
// The callbacks are plain functions without a context argument, so the material they serve has to
// be file-wide state. They ignore the shader id, and SetUp resets the state before each test.
MaterialCore s_material;

uint32_t GetStageDefs(uint32_t, uint32_t pass, uint32_t* counts, DdiStageDef* stages, uint32_t* flags,
                      uint32_t* isLast) {
    // `counts` is indexed by pass and works both ways: the room on entry, the number of stages
    // written on return. The room is recorded before anything can be refused, so refused requests
    // show in `offered` too.
    s_material.offered.push_back(counts[pass]);
    bool last = false;
    std::vector<DdiStageDef> defs = s_material.stages(pass, counts[pass], &last);
    // A refusal leaves the stages, the count and the flags untouched.
    if (defs.empty() || defs.size() > counts[pass])
        return 0;
    memcpy(stages, defs.data(), defs.size() * sizeof(DdiStageDef));
    counts[pass] = uint32_t(defs.size());
    *flags = s_material.materialFlags;
    *isLast = last;
    return 1;
}

uint32_t HasShaderData(uint32_t) {
    return s_material.chunk != nullptr;
}

const void* GetShaderData(uint32_t, uint32_t tag, uint32_t* flags, uint32_t* layers, const uint32_t** words) {
    if (tag != DX9S_ID)
        return nullptr;
    *flags = s_material.materialFlags;
    *layers = 2;
    *words = s_material.layerWords;
    return s_material.chunk;
}

void DeviceConstants(uint32_t, uint32_t* count, const float** constants) {
    static const float values[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    *count = 1;
    *constants = values;
}

// The arguments follow the order the tests vary them in, while the record starts with `args`; the
// initializer below does the reordering.
DdiStageDef Stage(int32_t colorOp, int32_t alphaOp, int32_t args, int32_t layer, int32_t texFlags = 0,
                  int32_t texArray = 0, int32_t transform = -1) {
    return {args, colorOp, alphaOp, texFlags, layer, texArray, transform, -1, -1};
}

// The closing record of a pass has layer -1 and carries the blend mode where the other stages
// carry their colour op.
DdiStageDef Final(int32_t blend, int32_t texFlags = 0) {
    return {0, blend, 24, texFlags, -1, 0, -1, -1, -1};
}

class Dx9Shader : public ::testing::Test {
protected:
    // The callbacks must be in place before the device starts, as the context is created with
    // them. Tests then change behaviour through s_material alone.
    void SetUp() override {
        s_material = MaterialCore();
        DdiCallbacks callbacks = TestCoreCallbacks();
        callbacks.shaderGetStageDefs = GetStageDefs;
        callbacks.materialHasShaderData = HasShaderData;
        callbacks.materialGetShaderData = GetShaderData;
        callbacks.deviceGetConstants = DeviceConstants;
        m_context = TestDeviceStart(callbacks);
        ASSERT_NE(nullptr, m_context);
    }
    void TearDown() override { TestDeviceStop(); }

    DWORD Render(uint32_t state) {
        // The odd starting value keeps a failed read from passing for a real state such as 0.
        DWORD value = 0xBAD;
        EXPECT_EQ(D3D_OK, m_context->device->GetRenderState(D3DRENDERSTATETYPE(state), &value));
        return value;
    }
    DWORD Sampler(uint32_t stage, uint32_t state) {
        DWORD value = 0xBAD;
        EXPECT_EQ(D3D_OK, m_context->device->GetSamplerState(stage, D3DSAMPLERSTATETYPE(state), &value));
        return value;
    }
    // Builds the object on first use through Dx9ShaderGet. The result is 1 for an applied pass and
    // 0 for one the program does not have; the last-pass answer is dropped.
    uint32_t Apply(uint32_t pass, DxPassOutputs* out = nullptr) {
        DxPassOutputs local = {};
        uint32_t isLast = 0;
        return Dx9ShaderApplyPass(m_context, SHADER_ID, pass, out ? out : &local, &isLast);
    }

    DxDeviceContext* m_context = nullptr;
};

}  // namespace

// Each row gives a blend mode, whether the first stage carries texture flag 0x40000, and the
// device states expected after the pass. The flag moves the alpha reference: mode 1 goes from 128
// to 192, and mode 8 from 254 to 63.
TEST_F(Dx9Shader, BlendModesSetTheirAlphaTests) {
    struct Case {
        int32_t blend;
        bool raised;
        uint32_t func;
        uint32_t ref;
        uint32_t source;
        uint32_t dest;
    };
    const Case cases[] = {
        {1, false, D3DCMP_GREATEREQUAL, 128, D3DBLEND_ONE, D3DBLEND_ZERO},
        {1, true, D3DCMP_GREATEREQUAL, 192, D3DBLEND_ONE, D3DBLEND_ZERO},
        {2, false, D3DCMP_LESSEQUAL, 127, D3DBLEND_ONE, D3DBLEND_ZERO},
        {5, true, D3DCMP_GREATEREQUAL, 0, D3DBLEND_ONE, D3DBLEND_SRCALPHA},
        {8, false, D3DCMP_LESSEQUAL, 254, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA},
        {8, true, D3DCMP_LESSEQUAL, 63, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA},
        {22, false, D3DCMP_GREATEREQUAL, 1, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA},
    };
    for (const Case& c : cases) {
        // The function captures the row by reference, so it holds only for this turn of the loop;
        // the next turn, or the assignment after the loop, replaces it.
        s_material.stages = [&](uint32_t, uint32_t, bool* last) {
            *last = true;
            return std::vector<DdiStageDef>{Stage(0, 0, 0x3, 0, c.raised ? 0x40000 : 0), Final(c.blend)};
        };
        ASSERT_EQ(1u, Apply(0)) << c.blend;
        EXPECT_EQ(uint32_t(TRUE), Render(D3DRS_ALPHATESTENABLE)) << c.blend;
        EXPECT_EQ(c.func, Render(D3DRS_ALPHAFUNC)) << c.blend;
        EXPECT_EQ(c.ref, Render(D3DRS_ALPHAREF)) << c.blend;
        EXPECT_EQ(c.source, Render(D3DRS_SRCBLEND)) << c.blend;
        EXPECT_EQ(c.dest, Render(D3DRS_DESTBLEND)) << c.blend;
        // Without the release the next row would get the object already filed at the id, still
        // built with this row's blend mode.
        Dx9ShaderRelease(m_context, SHADER_ID);
    }
    // Blend mode 0 sets no blend: the previous program's states go back to their defaults.
    s_material.stages = [](uint32_t, uint32_t, bool* last) {
        *last = true;
        return std::vector<DdiStageDef>{Stage(13, 16, 0x1 | 0x400, 0), Final(0, 0x400000)};
    };
    ASSERT_EQ(1u, Apply(0));
    // The last row left the alpha test on and the source blend at D3DBLEND_INVSRCALPHA, so these
    // values show that the states were really reset and not merely never set.
    EXPECT_EQ(0u, Render(D3DRS_ALPHATESTENABLE));
    EXPECT_EQ(uint32_t(D3DBLEND_ONE), Render(D3DRS_SRCBLEND));
    EXPECT_EQ(uint32_t(D3DFILL_WIREFRAME), Render(D3DRS_FILLMODE));
    EXPECT_EQ(uint32_t(D3DCULL_NONE), Render(D3DRS_CULLMODE));
}

TEST_F(Dx9Shader, RefusedPassesAreAskedAgainWithAStageFewer) {
    // A stage of colour op 1 cannot be drawn: the core is asked again with one stage fewer, and
    // then offers a pass it can draw.
    s_material.stages = [](uint32_t, uint32_t room, bool* last) {
        *last = true;
        // The answer depends on the room. The first request has room for three stages and gets the
        // pass that cannot be drawn; the second, with room for two, gets the shorter one.
        if (room >= 3)
            return std::vector<DdiStageDef>{Stage(0, 0, 0x3, 0), Stage(1, 16, 0x1, 1), Final(0)};
        return std::vector<DdiStageDef>{Stage(0, 0, 0x3, 0), Final(0)};
    };
    EXPECT_EQ(1u, Apply(0));
    // Exactly two requests: one refused with its three stages, one accepted. The second room of 2
    // is one less than the number of stages refused, not one less than the first room.
    ASSERT_EQ(2u, s_material.offered.size());
    EXPECT_EQ(2u, s_material.offered[1]);
    // The header carries the full size of the command, because Dx9ShaderValidate answers
    // unsupported for anything smaller.
    DdiCmdValidateMaterial validate = {{sizeof(validate), DDI_CMD_VALIDATE_MATERIAL}, SHADER_ID};
    EXPECT_EQ(DDI_RESULT_OK, Dx9ShaderValidate(m_context, &validate));
    Dx9ShaderRelease(m_context, SHADER_ID);

    // A pass refused down to two stages ends the build: no pass, validation refuses, nothing drawn.
    s_material.offered.clear();
    s_material.stages = [](uint32_t, uint32_t, bool* last) {
        *last = true;
        // The pass already has just two stages, one plus the final record, so there is no smaller
        // pass to ask for and a single request is expected below.
        return std::vector<DdiStageDef>{Stage(2, 16, 0x1, 0), Final(0)};
    };
    EXPECT_EQ(0u, Apply(0));
    // Validation finds the object that Apply left in the array, one with no passes, and asks
    // nothing more of the core.
    EXPECT_EQ(DDI_RESULT_UNSUPPORTED, Dx9ShaderValidate(m_context, &validate));
    EXPECT_EQ(1u, s_material.offered.size());
    Dx9ShaderRelease(m_context, SHADER_ID);

    // A core that never says last: the first eight passes draw.
    s_material.stages = [](uint32_t, uint32_t, bool* last) {
        *last = false;
        return std::vector<DdiStageDef>{Stage(0, 0, 0x3, 0), Final(3)};
    };
    // SHADER_MAX_PASSES stops the build. Pass 7 is then the last that applies, and pass 8 is
    // refused instead of reading past the end.
    EXPECT_EQ(8u, Dx9ShaderGet(m_context, SHADER_ID)->GetPassCount());
    EXPECT_EQ(1u, Apply(7));
    EXPECT_EQ(0u, Apply(8));
}

TEST_F(Dx9Shader, StagesGiveTheirGeneratorWordsAndTransforms) {
    s_material.materialFlags = 0x40000000;
    s_material.stages = [](uint32_t pass, uint32_t, bool* last) {
        *last = pass == 1;
        // The first stage has texture array -3 and transform 2. The second has transform 4 and
        // flags that perturb it. The third has no layer, so it should get neither a generator word
        // nor a transform.
        return std::vector<DdiStageDef>{Stage(0, 0, 0x13, 0, 0, -3, 2), Stage(13, 16, 0x1, 1, 0x800000 | 0x80, 1, 4),
                                        Stage(13, 16, 0x400, -1), Final(pass ? 3 : 0)};
    };
    DxShaderObject* shader = Dx9ShaderGet(m_context, SHADER_ID);
    ASSERT_EQ(2u, shader->GetPassCount());
    DxPassInfo info = {};
    // The info of pass 0 is enough for the generator words, as both passes differ only in their
    // final record.
    shader->GetPassInfo(0, &info);
    EXPECT_EQ(DX_SHADER_GENERATED, info.vertexShaderId);
    EXPECT_EQ(1u, info.lighting);  // diffuse arguments need the vertex colour
    ASSERT_EQ(3u, info.texGenCount);
    EXPECT_EQ(0xA028u, info.texGen[0]);
    EXPECT_EQ(0x8001u, info.texGen[1]);
    EXPECT_EQ(TEXGEN_NONE, info.texGen[2]);
    DxPassOutputs out = {};
    ASSERT_EQ(1u, Apply(1, &out));
    EXPECT_EQ(3u, out.samplerCount);
    // Without perturbation the word is the bare transform index, 2. Perturbation adds 0x100 to
    // index 4, giving 0x104, and a stage without a transform reports -1.
    EXPECT_EQ(2u, out.transforms[0]);
    EXPECT_EQ(0x104u, out.transforms[1]);
    EXPECT_EQ(0xFFFFFFFFu, out.transforms[2]);
    EXPECT_EQ(0x800u | 0x400u | 0x10u, out.passFlags);
    EXPECT_EQ(uint32_t(D3DTADDRESS_CLAMP), Sampler(1, D3DSAMP_ADDRESSU));
    EXPECT_EQ(uint32_t(D3DTEXF_LINEAR), Sampler(1, D3DSAMP_MAGFILTER));
}

TEST_F(Dx9Shader, PrecompiledObjectsChooseTheirTechniqueByLevel) {
    // "high" has one pass, "low" two: the pass count tells which was chosen.
    struct Case {
        std::vector<std::string> names;
        // The level decides between techniques by name. At level 3 "high" is taken; at level 1 it
        // is passed over for "low", unless it is the only one there is.
        uint32_t level;
        uint32_t passes;  // 0: the stage object (which draws one pass here)
        bool precompiled;
    };
    const Case cases[] = {
        {{"high", "low"}, 3, 1, true},
        {{"high", "low"}, 1, 2, true},
        {{"high", "medium"}, 2, 2, true},
        {{"high"}, 1, 1, true},         // the last runnable one
        {{"x", "low"}, 1, 1, true},     // another letter is chosen at once
        {{"high", "low"}, 0, 1, false},  // level 0 never uses precompiled data
    };
    s_material.stages = [](uint32_t, uint32_t, bool* last) {
        *last = true;
        return std::vector<DdiStageDef>{Stage(0, 0, 0x3, 0), Final(0)};
    };
    for (const Case& c : cases) {
        Dx9sChunk chunk = TestDx9sChunk();
        // Brings the list to the length of the row; the loop then fills it by position. Entry 0
        // always gets the one-pass body and later entries the two-pass body, whatever their names,
        // so the pass count tells the position chosen.
        chunk.techniques.resize(c.names.size(), chunk.techniques[1]);
        for (size_t i = 0; i < c.names.size(); ++i) {
            chunk.techniques[i] = (i == 0) ? TestDx9sChunk().techniques[0] : TestDx9sChunk().techniques[1];
            chunk.techniques[i].name = c.names[i];
        }
        std::string bytes = Dx9sWrite(chunk);
        // The chunk points into `bytes`, which lives for this turn of the loop only. The object is
        // released before the turn ends.
        s_material.chunk = reinterpret_cast<const uint8_t*>(bytes.data());
        // Set before the object is made, since the build picks the technique.
        m_context->shaderLevel = c.level;
        DxShaderObject* shader = Dx9ShaderGet(m_context, SHADER_ID);
        EXPECT_EQ(c.passes, shader->GetPassCount()) << c.names[0] << " level " << c.level;
        DxPassInfo info = {};
        shader->GetPassInfo(0, &info);
        // Either sign marks a precompiled object: a real vertex shader id, or two generator words,
        // which the one-stage fallback of this test does not have.
        EXPECT_EQ(c.precompiled, info.vertexShaderId != DX_SHADER_GENERATED || info.texGenCount == 2)
            << c.names[0] << " level " << c.level;
        Dx9ShaderRelease(m_context, SHADER_ID);
    }
}

TEST_F(Dx9Shader, PrecompiledPassesSetTheirStatesAndAnisotropy) {
    // Turns anisotropic filtering on and offers both 4 and 8 as supported degrees; the test
    // expects the larger one on the sampler.
    TestCoreGet().metrics[GR_MODE_WINDOWED][GR_METRIC_ANISOTROPIC] = 1;
    TestCoreGet().set[GR_MODE_WINDOWED][GR_METRIC_ANISOTROPIC] = true;
    TestCoreGet().metrics[GR_MODE_WINDOWED][GR_METRIC_CAPS] = DX_CAPS_ANISOTROPY_4 | DX_CAPS_ANISOTROPY_8;
    TestCoreGet().set[GR_MODE_WINDOWED][GR_METRIC_CAPS] = true;
    Dx9sChunk chunk = TestDx9sChunk();
    // The block starts with a mask of the states it sets, here only the bit of D3DSAMP_MINFILTER,
    // followed by their values. Sampler 1 names no such filter and so shows the anisotropic
    // override.
    chunk.samplers[0].block = {1u << D3DSAMP_MINFILTER, D3DTEXF_POINT};  // keeps its point filter
    std::string bytes = Dx9sWrite(chunk);
    s_material.chunk = reinterpret_cast<const uint8_t*>(bytes.data());
    s_material.materialFlags = 0x1000;
    m_context->shaderLevel = 3;
    DxPassOutputs out = {};
    ASSERT_EQ(1u, Apply(0, &out));
    EXPECT_EQ(2u, out.samplerCount);
    EXPECT_EQ(1u, out.samplerLayers[1]);
    EXPECT_EQ(0xFFFFFFFFu, out.transforms[0]);
    // 0x11 is the second entry of `layerWords`, and 0x100 is the perturbation bit, so the whole
    // word is 0x111.
    EXPECT_EQ(0x11u | 0x100u, out.transforms[1]);  // the material's layer word of layer 1
    EXPECT_EQ(uint32_t(D3DTEXF_POINT), Sampler(0, D3DSAMP_MINFILTER));
    EXPECT_EQ(uint32_t(D3DTEXF_ANISOTROPIC), Sampler(1, D3DSAMP_MINFILTER));
    EXPECT_EQ(8u, Sampler(1, D3DSAMP_MAXANISOTROPY));
    EXPECT_EQ(uint32_t(D3DTADDRESS_CLAMP), Sampler(1, D3DSAMP_ADDRESSU));
    EXPECT_EQ(uint32_t(D3DCULL_CCW), Render(D3DRS_CULLMODE));
    EXPECT_EQ(uint32_t(D3DBLEND_SRCALPHA), Render(D3DRS_SRCBLEND));
    EXPECT_NE(nullptr, m_context->states.pixelShader);
    DxPassInfo info = {};
    Dx9ShaderGet(m_context, SHADER_ID)->GetPassInfo(0, &info);
    EXPECT_EQ(0x11u, info.lighting);  // diffuse, and half output from the material flags

    // The pass's vertex shader binds with its constants; a material constant the device defines
    // reaches its register once.
    uint32_t slots[DX9_GEN_CONSTANTS];
    TestCountCalls(m_context, true);
    // No overrides are passed, so a material constant can only come from DeviceConstants, which
    // defines id 0 alone.
    ASSERT_TRUE(Dx9ShaderBindVertex(m_context, SHADER_ID, 0, 0, D3DFVF_XYZ, 0, 0, nullptr, 0, slots));
    // A register word holds the first register in its low half and the register count in its high
    // half: the matrix takes 4 registers from 0, the bones 6 from 53. A constant the shader does
    // not read stays -1.
    EXPECT_EQ(0u | 4u << 16, slots[DX_GC_WORLD_VIEW_PROJ]);
    EXPECT_EQ(53u | 6u << 16, slots[DX_GC_BONES]);
    EXPECT_EQ(0xFFFFFFFFu, slots[DX_GC_VIEW]);
    uint32_t shaders = TestCallCount(TestDeviceCall::VERTEX_SHADER);
    // The same draw again: the context already remembers this shader, so the count of shader calls
    // must not move.
    ASSERT_TRUE(Dx9ShaderBindVertex(m_context, SHADER_ID, 0, 0, D3DFVF_XYZ, 0, 0, nullptr, 0, slots));
    EXPECT_EQ(shaders, TestCallCount(TestDeviceCall::VERTEX_SHADER));
    TestCountCalls(m_context, false);
}

// Mutated chunks reach the back end as the core would hand them over, whole by their header; the
// object is built from what passes, every pass applied and its vertex shader bound.
TEST_F(Dx9Shader, FuzzedChunksBuildObjectsThatDrawOrFallBack) {
    s_material.stages = [](uint32_t, uint32_t, bool* last) {
        *last = true;
        return std::vector<DdiStageDef>{Stage(0, 0, 0x3, 0), Final(0)};
    };
    m_context->shaderLevel = 3;
    Dx9sChunk small = TestDx9sChunk();
    // The second seed lacks the first technique, so that mutations also reach a build that starts
    // from the next one.
    small.techniques.erase(small.techniques.begin());
    TestFuzz({Dx9sWrite(TestDx9sChunk()), Dx9sWrite(small)}, 0xD95, 300, [&](const uint8_t* data, size_t bytes) {
        // Keeps only chunks that are whole by their own header: the word at offset 4 counts the
        // bytes after the first 8. With 32 bytes of data and a word of 30, 38 exceeds 32 and the
        // input is skipped. The 64-bit sum cannot wrap.
        if (bytes < 8 || 8 + uint64_t(Dx9sWord(data, 4)) > bytes)
            return;
        s_material.chunk = data;
        DxShaderObject* shader = Dx9ShaderGet(m_context, SHADER_ID);
        for (uint32_t pass = 0; pass < shader->GetPassCount(); ++pass) {
            DxPassOutputs out = {};
            // Every pass the object counts must apply, however damaged the chunk it came from.
            ASSERT_EQ(1u, Apply(pass, &out));
            uint32_t slots[DX9_GEN_CONSTANTS];
            // The result is deliberately not checked: a mutated vertex shader may be refused, and
            // then false is a valid answer.
            Dx9ShaderBindVertex(m_context, SHADER_ID, 0, pass, D3DFVF_XYZ | D3DFVF_NORMAL, 1, 1, nullptr, 0, slots);
        }
        // Each input needs a fresh build, and the chunk pointer is dropped as well because the
        // data belongs to the fuzzer's call.
        Dx9ShaderRelease(m_context, SHADER_ID);
        s_material.chunk = nullptr;
    });
}
