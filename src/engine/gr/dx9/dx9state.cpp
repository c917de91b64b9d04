// Device state blocks of dx9state.h.
#include "engine/gr/dx9/dx9state.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dx9vshader.h"

namespace {

// Keeps the device's render, sampler and texture-stage states in step with a cache in the context,
// and sends what differs. A clear mask bit in the cache means the device holds the default, a set
// one that it holds the cached value; Dx9StateReset establishes this by sending the defaults. A
// block is one or two mask words followed by a value per set bit in ascending state order.
// Applying one first restores states the cache has and the block lacks, then sends the block's
// changed values, so sending a state to the device elsewhere would break the cache.
const uint32_t D3D_STAGES = 8;

// This table defines what a clear cache bit means, and Dx9StateReset sends the same values.
// DX_STATE_NODEF marks states that blocks cannot carry, as there is nothing to return them to.
uint32_t RenderDefault(uint32_t state) {
    switch (state) {
    case D3DRS_FILLMODE:
        return D3DFILL_SOLID;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGCOLOR:
        return 0;
    case D3DRS_SRCBLEND:
        return D3DBLEND_ONE;
    case D3DRS_DESTBLEND:
        return D3DBLEND_ZERO;
    case D3DRS_CULLMODE:
        return D3DCULL_CCW;
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
        return D3DCMP_ALWAYS;
    case D3DRS_STENCILPASS:
        return D3DSTENCILOP_KEEP;
    default:
        return DX_STATE_NODEF;
    }
}

uint32_t SamplerDefault(uint32_t state) {
    switch (state) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
        return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        return D3DTEXF_POINT;
    case D3DSAMP_MIPFILTER:
        return D3DTEXF_NONE;
    case D3DSAMP_MIPMAPLODBIAS:
        return 0;
    case D3DSAMP_MAXANISOTROPY:
        return 1;
    default:
        return DX_STATE_NODEF;
    }
}

// Stage 0 defaults to a working operation and the others to D3DTOP_DISABLE, so a stage a block
// says nothing about ends the cascade.
uint32_t StageDefault(uint32_t stage, uint32_t state) {
    switch (state) {
    case D3DTSS_COLOROP:
        return stage ? D3DTOP_DISABLE : D3DTOP_MODULATE;
    case D3DTSS_ALPHAOP:
        return stage ? D3DTOP_DISABLE : D3DTOP_SELECTARG1;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
        return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
        return D3DTA_CURRENT;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
        return 0;
    case D3DTSS_TEXCOORDINDEX:
        return stage;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        return D3DTTFF_DISABLE;
    default:
        return DX_STATE_NODEF;
    }
}

uint32_t BitCount(uint32_t bits) {
    uint32_t count = 0;
    // Each step clears the lowest set bit, so 0x3E takes five rounds and gives 5.
    for (; bits; bits &= bits - 1)
        ++count;
    return count;
}

uint32_t LowIndex(uint32_t bits) {
    uint32_t index = 0;
    // The argument must not be zero, or no set bit would ever end the loop; the callers loop while
    // bits remain. For 0x60 the result is 5.
    while (!(bits & 1)) {
        bits >>= 1;
        ++index;
    }
    return index;
}

void RequireDefault(uint32_t value, uint32_t state) {
    // The state's number is logged first, because the assertion text does not carry it.
    if (value == DX_STATE_NODEF)
        LogMsg(2, "index %u", state);
    ASSERT_MSG(value != DX_STATE_NODEF, "result != NODEF");
}

void SendRender(DxDeviceContext* context, uint32_t state, uint32_t value) {
    DX_CHECK(context->device->SetRenderState(D3DRENDERSTATETYPE(state), value));
}

void SendSampler(DxDeviceContext* context, uint32_t stage, uint32_t state, uint32_t value) {
    DX_CHECK(context->device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(state), value));
}

void SendStage(DxDeviceContext* context, uint32_t stage, uint32_t state, uint32_t value) {
    DX_CHECK(context->device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), value));
}

// One mask word of a block against the cache: states the cache had and the block drops go back to
// their defaults. `base` numbers the mask's first state.
template <class Default, class Send>
void RestoreDropped(uint32_t cacheMask, uint32_t base, uint32_t mask, Default defaultOf, Send send) {
    // With 0110 in the cache and 0011 in the block, 0100 is left: state base + 2 goes back to its
    // default. The cache mask is not changed here; SetChanged replaces it afterwards.
    for (uint32_t dropped = cacheMask & ~mask; dropped; dropped &= dropped - 1) {
        uint32_t state = base + LowIndex(dropped);
        uint32_t value = defaultOf(state);
        RequireDefault(value, state);
        send(state, value);
    }
}

// The block's states of one mask word are sent where they change; `values` walks the block's
// values. The cache's mask becomes the block's.
template <class Send>
void SetChanged(uint32_t* cacheMask, uint32_t* cacheValues, uint32_t base, uint32_t mask, const uint32_t** values,
                Send send) {
    for (uint32_t set = mask; set; set &= set - 1) {
        uint32_t index = LowIndex(set);
        // The caller's pointer itself moves on, so a second call for the next mask word continues
        // where this one stopped. It advances even when nothing is sent.
        uint32_t value = *(*values)++;
        // The mask bit is tested first because the value behind a clear bit may be left over from
        // an earlier block.
        if (!(*cacheMask & (1u << index)) || cacheValues[index] != value)
            send(base + index, value);
        cacheValues[index] = value;
    }
    *cacheMask = mask;
}

}  // namespace

bool Dx9StateHasDefaultRender(uint32_t state) {
    return RenderDefault(state) != DX_STATE_NODEF;
}

bool Dx9StateHasDefaultSampler(uint32_t state) {
    return SamplerDefault(state) != DX_STATE_NODEF;
}

bool Dx9StateHasDefaultStage(uint32_t stage, uint32_t state) {
    return StageDefault(stage, state) != DX_STATE_NODEF;
}

uint32_t Dx9StateDefaultRender(uint32_t state) {
    uint32_t value = RenderDefault(state);
    RequireDefault(value, state);
    return value;
}

uint32_t Dx9StateDefaultSampler(uint32_t state) {
    uint32_t value = SamplerDefault(state);
    RequireDefault(value, state);
    return value;
}

uint32_t Dx9StateDefaultStage(uint32_t stage, uint32_t state) {
    uint32_t value = StageDefault(stage, state);
    RequireDefault(value, state);
    return value;
}

// Counts words, masks included: a block of one mask 0x60 is 1 + 2 = 3 long.
uint32_t Dx9StateBlockLength(const uint32_t* block, uint32_t maskWords) {
    uint32_t length = maskWords;
    for (uint32_t i = 0; i < maskWords; ++i)
        length += BitCount(block[i]);
    return length;
}

void Dx9StateSetRender(DxDeviceContext* context, uint32_t state, uint32_t value) {
    ASSERT_MSG(state < SHADER_RS_COUNT, "renderState < SHADER_RS_COUNT");
    DxStateCache& cache = context->states;
    uint32_t word = state >> 5;
    uint32_t bit = 1u << (state & 31);
    uint32_t defaultValue = RenderDefault(state);
    // Without a cache bit the device holds the default, so setting a state to its default then
    // sends nothing.
    uint32_t current = (cache.renderMask[word] & bit) ? cache.renderValue[state] : defaultValue;
    if (current == value)
        return;
    SendRender(context, state, value);
    // Going back to the default clears the bit, so that the next block does not restore a state
    // that is already there.
    if (value == defaultValue) {
        cache.renderMask[word] &= ~bit;
    } else {
        cache.renderMask[word] |= bit;
        cache.renderValue[state] = value;
    }
}

void Dx9StateApplyRender(DxDeviceContext* context, uint32_t count, const uint32_t* block) {
    ASSERT(count >= 2);
    ASSERT_MSG(count == Dx9StateBlockLength(block, 2), "count == 2 + bits");
    DxStateCache& cache = context->states;
    const uint32_t* values = block + 2;
    auto send = [context](uint32_t state, uint32_t value) { SendRender(context, state, value); };
    // Every dropped state first, so that the device never holds a mix of the two blocks' states
    // longer than it must.
    RestoreDropped(cache.renderMask[0], 0, block[0], RenderDefault, send);
    RestoreDropped(cache.renderMask[1], 32, block[1], RenderDefault, send);
    // The two calls share the values pointer and must run in mask order. The second gets the cache
    // array moved by 32, because SetChanged indexes it from 0 while the base numbers the states
    // for the device.
    SetChanged(&cache.renderMask[0], cache.renderValue, 0, block[0], &values, send);
    SetChanged(&cache.renderMask[1], cache.renderValue + 32, 32, block[1], &values, send);
    ASSERT_MSG(values == block + count, "state == term");
}

void Dx9StateApplySampler(DxDeviceContext* context, uint32_t stage, uint32_t count, const uint32_t* block) {
    ASSERT(stage < DX_CACHED_STAGES);
    ASSERT(count >= 1);
    ASSERT_MSG(count == Dx9StateBlockLength(block, 1), "count == 1 + bits");
    DxStateCache& cache = context->states;
    const uint32_t* values = block + 1;
    auto send = [context, stage](uint32_t state, uint32_t value) { SendSampler(context, stage, state, value); };
    RestoreDropped(cache.samplerMask[stage], 0, block[0], SamplerDefault, send);
    SetChanged(&cache.samplerMask[stage], cache.samplerValue[stage], 0, block[0], &values, send);
    ASSERT_MSG(values == block + count, "state == term");
}

void Dx9StateApplyStage(DxDeviceContext* context, uint32_t stage, uint32_t count, const uint32_t* block) {
    ASSERT(stage < DX_CACHED_STAGES);
    ASSERT(count >= 1);
    ASSERT_MSG(count == Dx9StateBlockLength(block, 1), "count == 1 + bits");
    DxStateCache& cache = context->states;
    const uint32_t* values = block + 1;
    auto send = [context, stage](uint32_t state, uint32_t value) { SendStage(context, stage, state, value); };
    // The default depends on the stage for the operations and the coordinate index, so the stage
    // is bound into the lookup.
    RestoreDropped(cache.stageMask[stage], 0, block[0], [stage](uint32_t state) { return StageDefault(stage, state); },
                   send);
    SetChanged(&cache.stageMask[stage], cache.stageValue[stage], 0, block[0], &values, send);
    ASSERT_MSG(values == block + count, "state == term");
}

void Dx9StateReset(DxDeviceContext* context) {
    DxStateCache& cache = context->states;
    // With the masks at zero the cache claims defaults throughout, which becomes true with the
    // sends below. The sampler and stage values can stay, as they are not read while their bits
    // are clear.
    memset(cache.renderMask, 0, sizeof(cache.renderMask));
    memset(cache.renderValue, 0, sizeof(cache.renderValue));
    memset(cache.samplerMask, 0, sizeof(cache.samplerMask));
    memset(cache.stageMask, 0, sizeof(cache.stageMask));
    // A reset device has no pixel shader set.
    cache.pixelShader = nullptr;
    if (!context->device)
        return;
    // Made on the first reset that has a device, and kept through later ones.
    if (!context->shaderCache)
        context->shaderCache = Dx9ShaderCacheCreate(context->device);
    // Sent directly and not through Dx9StateSetRender, which would find each value equal to the
    // default and skip it.
    for (uint32_t state = 0; state < SHADER_RS_COUNT; ++state) {
        if (RenderDefault(state) != DX_STATE_NODEF)
            SendRender(context, state, RenderDefault(state));
    }
    for (uint32_t stage = 0; stage < D3D_STAGES; ++stage) {
        for (uint32_t state = 0; state < SHADER_SAMPLER_STATE_COUNT; ++state) {
            if (SamplerDefault(state) != DX_STATE_NODEF)
                SendSampler(context, stage, state, SamplerDefault(state));
        }
        for (uint32_t state = 0; state < SHADER_TSS_COUNT; ++state) {
            // A reset device indexes each stage's own coordinates already; stage 0 is set anyway.
            if (state == D3DTSS_TEXCOORDINDEX && stage)
                continue;
            if (StageDefault(stage, state) != DX_STATE_NODEF)
                SendStage(context, stage, state, StageDefault(stage, state));
        }
    }
    // The shader constants are not cleared above: the cache's copies are sent again to bring the
    // device back in line with them.
    DX_CHECK(context->device->SetPixelShaderConstantF(0, &cache.pixelConst[0][0], SHADER_MAX_PS_CONST));
    DX_CHECK(context->device->SetVertexShaderConstantF(0, &cache.vertexConst[0][0], SHADER_MAX_VS_CONST));
}

void Dx9StateSetOverlay(DxDeviceContext* context) {
    DxStateCache& cache = context->states;
    if (cache.pixelShader) {
        DX_CHECK(context->device->SetPixelShader(nullptr));
        cache.pixelShader = nullptr;
    }
    // Bits 19, 20 and 27 of the first mask are SRCBLEND, DESTBLEND and ALPHABLENDENABLE, and the
    // values must follow in that order. The count passed below is masks plus values, here 2 + 3 =
    // 5.
    static const uint32_t RENDER[] = {0x08180000, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE};
    static const uint32_t SAMPLER[] = {0x60, D3DTEXF_POINT, D3DTEXF_POINT};
    // Bits 1 to 5 are the colour operation with its two arguments, then the alpha operation with
    // its first. ALPHAARG2 is left to its default D3DTA_CURRENT, which on stage 0 reads the
    // diffuse alpha.
    static const uint32_t STAGE[] = {0x3E, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
                                     D3DTA_TEXTURE};
    Dx9StateApplyRender(context, 5, RENDER);
    Dx9StateApplySampler(context, 0, 3, SAMPLER);
    Dx9StateApplyStage(context, 0, 6, STAGE);
}
