// Device state blocks: what reaches a device of Wine's Direct3D 9 when blocks are applied.
#include "engine/gr/dx9/dx9state.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dx9fixture_test.h"
#include "testkit/death.h"

namespace {

class Dx9State : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = TestDeviceStart(TestCoreCallbacks());
        ASSERT_NE(nullptr, m_context);
        Dx9StateReset(m_context);
        TestCountCalls(m_context, true);
    }
    void TearDown() override { TestDeviceStop(); }

    // The calls of `kind` since the last clear, as {stage, state, value}.
    std::vector<std::vector<uint32_t>> Calls(TestDeviceCall::EKind kind) {
        std::vector<std::vector<uint32_t>> out;
        for (const TestDeviceCall& call : TestCalls()) {
            if (call.kind == kind)
                out.push_back({call.stage, call.state, call.value});
        }
        TestCallsClear();
        return out;
    }

    DWORD DeviceRender(uint32_t state) {
        DWORD value = 0xBAD;
        EXPECT_EQ(D3D_OK, m_context->device->GetRenderState(D3DRENDERSTATETYPE(state), &value));
        return value;
    }

    DxDeviceContext* m_context = nullptr;
};

typedef std::vector<std::vector<uint32_t>> CallList;

}  // namespace

TEST_F(Dx9State, RenderBlocksSendOnlyWhatChangesAndRestoreWhatTheyDrop) {
    // Alpha test on with reference 128, culling clockwise.
    const uint32_t first[] = {(1u << 15) | (1u << 22) | (1u << 24), 0, 1, D3DCULL_CW, 128};
    Dx9StateApplyRender(m_context, 5, first);
    EXPECT_EQ((CallList{{0, 15, 1}, {0, 22, D3DCULL_CW}, {0, 24, 128}}), Calls(TestDeviceCall::RENDER));
    EXPECT_EQ(128u, DeviceRender(D3DRS_ALPHAREF));

    // The same block again: nothing.
    Dx9StateApplyRender(m_context, 5, first);
    EXPECT_EQ(CallList{}, Calls(TestDeviceCall::RENDER));

    // Dropping the alpha test and changing the reference: the dropped state goes back to its
    // default, the unchanged cull mode is not sent, and a stencil state of the high mask is set.
    const uint32_t second[] = {(1u << 22) | (1u << 24), 1u << (55 - 32), D3DCULL_CW, 200, D3DSTENCILOP_INCRSAT};
    Dx9StateApplyRender(m_context, 5, second);
    EXPECT_EQ((CallList{{0, 15, 0}, {0, 24, 200}, {0, 55, D3DSTENCILOP_INCRSAT}}), Calls(TestDeviceCall::RENDER));

    // A block that sets a state to its default keeps it marked: the next block without it sends the
    // default once more.
    const uint32_t third[] = {1u << 22, 0, D3DCULL_CCW};
    Dx9StateApplyRender(m_context, 3, third);
    EXPECT_EQ((CallList{{0, 24, 0}, {0, 55, D3DSTENCILOP_KEEP}, {0, 22, D3DCULL_CCW}}), Calls(TestDeviceCall::RENDER));
    const uint32_t empty[] = {0, 0};
    Dx9StateApplyRender(m_context, 2, empty);
    EXPECT_EQ((CallList{{0, 22, D3DCULL_CCW}}), Calls(TestDeviceCall::RENDER));
    EXPECT_EQ(uint32_t(D3DCULL_CCW), DeviceRender(D3DRS_CULLMODE));
}

TEST_F(Dx9State, SingleRenderStatesGoThroughTheSameCache) {
    struct Case {
        uint32_t state;
        uint32_t value;
        bool sent;
    };
    const Case cases[] = {
        {D3DRS_FOGCOLOR, 0, false},           // already the default
        {D3DRS_FOGCOLOR, 0xFF102030, true},   // changed
        {D3DRS_FOGCOLOR, 0xFF102030, false},  // cached
        {D3DRS_FOGCOLOR, 0, true},            // back to the default, which clears the mark
        {D3DRS_ZENABLE, 0, true},             // a state without a default is sent the first time...
        {D3DRS_ZENABLE, 0, false},            // ...and cached from then on
    };
    for (const Case& c : cases) {
        Dx9StateSetRender(m_context, c.state, c.value);
        EXPECT_EQ(c.sent ? 1u : 0u, Calls(TestDeviceCall::RENDER).size()) << c.state << " " << c.value;
    }
    EXPECT_EQ(1u << D3DRS_ZENABLE, m_context->states.renderMask[0]);
}

TEST_F(Dx9State, StageAndSamplerBlocksKeepEachStageApart) {
    // Stage 1 modulates, with clamped addressing.
    const uint32_t stage[] = {(1u << D3DTSS_COLOROP) | (1u << D3DTSS_TEXCOORDINDEX), D3DTOP_MODULATE, 0};
    Dx9StateApplyStage(m_context, 1, 3, stage);
    EXPECT_EQ((CallList{{1, D3DTSS_COLOROP, D3DTOP_MODULATE}, {1, D3DTSS_TEXCOORDINDEX, 0}}),
              Calls(TestDeviceCall::STAGE));
    const uint32_t sampler[] = {(1u << D3DSAMP_ADDRESSU) | (1u << D3DSAMP_MAGFILTER), D3DTADDRESS_CLAMP,
                                D3DTEXF_LINEAR};
    Dx9StateApplySampler(m_context, 1, 3, sampler);
    Dx9StateApplySampler(m_context, 2, 3, sampler);
    EXPECT_EQ(4u, Calls(TestDeviceCall::SAMPLER).size());
    Dx9StateApplySampler(m_context, 1, 3, sampler);
    EXPECT_EQ(0u, Calls(TestDeviceCall::SAMPLER).size());

    // The empty block puts stage 1 back: its texture coordinates index back to 1, the stage off.
    const uint32_t none[] = {0};
    Dx9StateApplyStage(m_context, 1, 1, none);
    EXPECT_EQ((CallList{{1, D3DTSS_COLOROP, D3DTOP_DISABLE}, {1, D3DTSS_TEXCOORDINDEX, 1}}), Calls(TestDeviceCall::STAGE));
    Dx9StateApplySampler(m_context, 2, 1, none);
    EXPECT_EQ((CallList{{2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {2, D3DSAMP_MAGFILTER, D3DTEXF_POINT}}),
              Calls(TestDeviceCall::SAMPLER));
    DWORD value = 0;
    EXPECT_EQ(D3D_OK, m_context->device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value));
    EXPECT_EQ(1u, value);
}

TEST_F(Dx9State, ResetSendsEveryDefaultAndTheFirstBlockSetsAllItsStates) {
    const uint32_t block[] = {1u << 19 | 1u << 20, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
    Dx9StateApplyRender(m_context, 4, block);
    TestCallsClear();
    Dx9StateReset(m_context);
    // 11 render states; on 8 stages 7 sampler states and 11 texture-stage states, and on stage 0
    // its coordinate index too.
    EXPECT_EQ(11u, TestCallCount(TestDeviceCall::RENDER));
    EXPECT_EQ(8u * 7, TestCallCount(TestDeviceCall::SAMPLER));
    EXPECT_EQ(8u * 11 + 1, TestCallCount(TestDeviceCall::STAGE));
    EXPECT_EQ(1u, TestCallCount(TestDeviceCall::VS_CONST));
    EXPECT_EQ(1u, TestCallCount(TestDeviceCall::PS_CONST));
    TestCallsClear();
    Dx9StateApplyRender(m_context, 4, block);
    EXPECT_EQ(2u, Calls(TestDeviceCall::RENDER).size());
    EXPECT_EQ(uint32_t(D3DBLEND_SRCALPHA), DeviceRender(D3DRS_SRCBLEND));
}

TEST_F(Dx9State, OverlayBlendsTextureTimesDiffuse) {
    Dx9StateSetOverlay(m_context);
    EXPECT_EQ(uint32_t(TRUE), DeviceRender(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(uint32_t(D3DBLEND_INVSRCALPHA), DeviceRender(D3DRS_DESTBLEND));
    DWORD value = 0;
    EXPECT_EQ(D3D_OK, m_context->device->GetTextureStageState(0, D3DTSS_COLORARG2, &value));
    EXPECT_EQ(uint32_t(D3DTA_DIFFUSE), value);
    TestCallsClear();
    Dx9StateSetOverlay(m_context);
    EXPECT_EQ(0u, TestCalls().size());
}

TEST(Dx9StateTable, DefaultsFollowDirect3D) {
    struct Case {
        uint32_t kind;  // 0 render, 1 sampler, 2 stage 0, 3 stage 4
        uint32_t state;
        uint32_t value;
    };
    const Case cases[] = {
        {0, D3DRS_FILLMODE, D3DFILL_SOLID},    {0, D3DRS_SRCBLEND, D3DBLEND_ONE},
        {0, D3DRS_STENCILFUNC, D3DCMP_ALWAYS}, {0, D3DRS_ZENABLE, DX_STATE_NODEF},
        {1, D3DSAMP_MAXANISOTROPY, 1},         {1, D3DSAMP_BORDERCOLOR, DX_STATE_NODEF},
        {2, D3DTSS_COLOROP, D3DTOP_MODULATE},  {3, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {3, D3DTSS_TEXCOORDINDEX, 4},
        {3, D3DTSS_RESULTARG, DX_STATE_NODEF},
    };
    for (const Case& c : cases) {
        bool has = c.kind == 0   ? Dx9StateHasDefaultRender(c.state)
                   : c.kind == 1 ? Dx9StateHasDefaultSampler(c.state)
                                 : Dx9StateHasDefaultStage(c.kind == 2 ? 0 : 4, c.state);
        EXPECT_EQ(c.value != DX_STATE_NODEF, has) << c.kind << " " << c.state;
        if (!has)
            continue;
        uint32_t value = c.kind == 0   ? Dx9StateDefaultRender(c.state)
                         : c.kind == 1 ? Dx9StateDefaultSampler(c.state)
                                       : Dx9StateDefaultStage(c.kind == 2 ? 0 : 4, c.state);
        EXPECT_EQ(c.value, value) << c.kind << " " << c.state;
    }
    const uint32_t block[] = {0x5, 0x80000000, 1, 2, 3};
    EXPECT_EQ(5u, Dx9StateBlockLength(block, 2));
    EXPECT_EQ(3u, Dx9StateBlockLength(block, 1));
}

TEST(Dx9StateDeath, BlocksThatDoNotMatchTheirMasksStop) {
    DxDeviceContext context;
    const uint32_t render[] = {0x3, 0, 1};
    EXPECT_ASSERTION(Dx9StateApplyRender(&context, 3, render), "count == 2 + bits");
    const uint32_t sampler[] = {0x2, 1, 2};
    EXPECT_ASSERTION(Dx9StateApplySampler(&context, 0, 3, sampler), "count == 1 + bits");
    EXPECT_ASSERTION(Dx9StateApplyStage(&context, 7, 1, sampler), "stage < DX_CACHED_STAGES");
    EXPECT_ASSERTION(Dx9StateDefaultRender(D3DRS_ZENABLE), "result != NODEF");
    EXPECT_ASSERTION(Dx9StateSetRender(&context, 64, 0), "renderState < SHADER_RS_COUNT");
}
