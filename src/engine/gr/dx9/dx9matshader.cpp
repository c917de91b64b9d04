// The precompiled material object of dx9shader.h: a material's "DX9S" chunk, validated whole
// (dx9matdata.h), one technique chosen by the device's shader versions and the shader level, its
// passes turned into records of cache ids, cull mode and sampler blocks.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9matdata.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9state.h"

namespace {

// The MATERIAL bits belong to the flags that the core returns with the chunk, the PASS bits to the
// flags word of a pass. LIGHTING_HALF_OUTPUT is added to a pass's lighting word when the material
// asks for half output.
const uint32_t MATERIAL_CULL_CCW = 0x4;
const uint32_t MATERIAL_CULL_CW = 0x8;
const uint32_t MATERIAL_CULL_NONE = 0x10;
const uint32_t MATERIAL_HALF_OUTPUT = 0x1000;
const uint32_t LIGHTING_HALF_OUTPUT = 0x10;
const uint32_t PASS_FOG_BLACK = 0x80;
const uint32_t PASS_FOG_GREY = 0x100;
const uint32_t PASS_FOG_WHITE = 0x200;
// In a sampler block's mask the bit number is the D3DSAMP number, so the minification filter,
// state 6, is 0x40.
const uint32_t STATE_MIN = 1u << D3DSAMP_MINFILTER;
const uint32_t STATE_MIP = 1u << D3DSAMP_MIPFILTER;
const uint32_t STATE_ANISO = 1u << D3DSAMP_MAXANISOTROPY;

// Holds what Build can settle once for a pass; ApplyPass reads the rest from the chunk through the
// stored position. The two shader ids are references into the shader cache, which Clear gives
// back.
struct DxPassRecord {
    uint32_t cullMode;
    uint32_t pixelShader;
    uint32_t vertexShader;
    uint32_t lighting;
    uint32_t samplerCount;
    uint32_t samplerLayers[SHADER_MAX_SAMPLERS];
    uint32_t transforms[SHADER_MAX_SAMPLERS];
    TArray<uint32_t> samplerBlocks{16};  // n, n offsets, the blocks
    uint64_t pass;  // position of the PASS chunk
};

// Each turn clears the lowest set bit: 0x60 becomes 0x40, then 0, which gives 2.
uint32_t BitCount(uint32_t bits) {
    uint32_t count = 0;
    for (; bits; bits &= bits - 1)
        ++count;
    return count;
}

// Build must run once after construction and before use. If it finds nothing to draw, the pass
// list stays empty, IsUsable is false and ApplyPass returns 0.
class DxMaterialShader : public DxShaderObject {
public:
    DxMaterialShader(DxDeviceContext* context, uint32_t shaderId) : DxShaderObject(context, shaderId) {}
    ~DxMaterialShader() override;

    void Build();
    uint32_t ApplyPass(uint32_t pass, DxPassOutputs* out) override;
    uint32_t GetPassCount() const override { return m_passes.Count(); }
    void GetPassInfo(uint32_t pass, DxPassInfo* info) const override;
    bool IsUsable() const override { return m_technique != 0xFFFFFFFF; }

private:
    uint32_t Word(uint64_t pos) const { return Dx9sWord(m_data, pos); }
    uint64_t Follow(uint64_t pos) const { return Dx9sFollow(m_data, pos); }
    bool ChooseTechnique();
    bool BuildPass(uint32_t index, uint64_t pass, DxPassRecord* record);
    void BuildSamplerBlocks(uint64_t pass, DxPassRecord* record);
    void Clear();

    // Points into the material's data and isn't owned. ApplyPass and GetPassInfo still read
    // through it, so the chunk has to outlive this object.
    const uint8_t* m_data = nullptr;
    uint32_t m_technique = 0xFFFFFFFF;
    uint32_t m_materialFlags = 0;
    uint32_t m_layerCount = 0;
    // May be null, in which case a layer's own number stands in for its word.
    const uint32_t* m_layerWords = nullptr;
    TArray<DxPassRecord*> m_passes{4};
};

DxMaterialShader::~DxMaterialShader() {
    Clear();
}

void DxMaterialShader::Clear() {
    for (DxPassRecord* record : m_passes) {
        // Once the context has no shader cache there is nothing to give the ids back to, and just
        // the records are freed.
        if (m_context->shaderCache) {
            // BuildPass presets both ids to these markers, so a pass that failed halfway releases
            // no more than it took.
            if (record->pixelShader != DX_SHADER_INVALID_ID)
                Dx9ShaderCacheReleaseData(m_context->shaderCache, record->pixelShader);
            if (record->vertexShader != DX_SHADER_GENERATED)
                Dx9ShaderCacheReleaseData(m_context->shaderCache, record->vertexShader);
        }
        MemDeleteObject(record);
    }
    // Emptying the list makes a second call harmless: the destructor runs Clear again after a
    // failed Build.
    m_passes.SetCount(0);
}

bool DxMaterialShader::ChooseTechnique() {
    // Level 0 switches the materials' own shaders off, and Build then leaves the object unusable.
    uint32_t level = m_context->shaderLevel;
    if (!level)
        return false;
    // The low half of a Direct3D version word is major and minor, such as 0x0200 for 2.0. The high
    // half marks the shader type and would spoil the comparison.
    uint32_t pixelVersion = m_context->adapter.pixelShaderVersion & 0xFFFF;
    uint32_t vertexVersion = m_context->adapter.vertexShaderVersion & 0xFFFF;
    uint32_t count = Word(DX9S_TECHNIQUE_COUNT);
    // Remembers the latest technique the device can run, as a fallback when none suits the level.
    // With "high" and "low", level 3 stops at index 0 and level 2 goes on to index 1. With "high"
    // alone, level 1 still ends up with index 0.
    uint32_t lastRunnable = 0xFFFFFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t technique = Dx9sEntry(m_data, DX9S_TECHNIQUE_TABLE, i);
        uint32_t versions = Word(technique + DX9S_TECH_VERSIONS);
        if ((versions & 0xFFFF) > pixelVersion || (versions >> 16) > vertexVersion)
            continue;
        lastRunnable = i;
        char quality = char(m_data[Follow(technique + DX9S_TECH_NAME)]);
        if ((quality == 'h' && level >= 3) || (quality == 'm' && level >= 2) || (quality == 'l' && level >= 1))
            break;
        // An unknown first letter is logged, but the technique is still taken, since lastRunnable
        // already names it.
        if (quality != 'h' && quality != 'm' && quality != 'l') {
            LogMsg(2, "Invalid shader technique name for %u.", m_shaderId);
            break;
        }
    }
    m_technique = lastRunnable;
    return m_technique != 0xFFFFFFFF;
}

void DxMaterialShader::BuildSamplerBlocks(uint64_t pass, DxPassRecord* record) {
    uint32_t maxAnisotropy = 0;
    uint32_t anisotropic = 0;
    uint32_t caps = 0;
    // Anisotropy is forced when the metric reads exactly 1, at the highest degree the caps report.
    // With none of the three caps the maximum stays 0 and the blocks are copied unchanged.
    if (IDxGetMetric(m_context, GR_METRIC_ANISOTROPIC, &anisotropic) && anisotropic == 1) {
        caps = IDxGetMetricOr(m_context, GR_METRIC_CAPS, 0);
        maxAnisotropy = (caps & DX_CAPS_ANISOTROPY_16) ? 16 : (caps & DX_CAPS_ANISOTROPY_8) ? 8 : (caps & DX_CAPS_ANISOTROPY_4) ? 4 : 0;
    }
    uint32_t n = record->samplerCount;
    uint64_t list = n ? Follow(pass + DX9S_PASS_SAMPLERS) : 0;
    TArray<uint32_t>& blocks = record->samplerBlocks;
    blocks.SetCount(1 + n);
    blocks[0] = n;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t sampler = Dx9sEntry(m_data, DX9S_SAMPLER_TABLE, Word(list + 4 * uint64_t(i)));
        uint32_t length = Word(sampler + DX9S_SAMPLER_LENGTH);
        uint64_t block = length ? Follow(sampler + DX9S_SAMPLER_BLOCK) : 0;
        // A block of length 0 is the empty block.
        uint32_t mask = length ? Word(block) : 0;
        // Values lie in order of state number, so a state's place is the count of mask bits below
        // it. With mask 0x60, state 6 has one bit below and reads the second value. Ask just for
        // states in the mask; for others this would return a neighbour's value.
        auto value = [&](uint32_t state) {
            uint32_t below = BitCount(mask & ((1u << state) - 1));
            return Word(block + 4 + 4 * uint64_t(below));
        };
        // Forcing is dropped for a sampler that asks for point filtering, for no mipmaps, or for
        // more anisotropy than the device has. A state the block doesn't name is no obstacle.
        bool override = maxAnisotropy != 0;
        if ((mask & STATE_MIN) && value(D3DSAMP_MINFILTER) == D3DTEXF_POINT)
            override = false;
        if ((mask & STATE_MIP) && (value(D3DSAMP_MIPFILTER) == D3DTEXF_POINT || value(D3DSAMP_MIPFILTER) == D3DTEXF_NONE))
            override = false;
        if ((mask & STATE_ANISO) && value(D3DSAMP_MAXANISOTROPY) > maxAnisotropy)
            override = false;
        // Forcing can add states the block lacked: mask 0x60 grows to 0x4E0, so the new block
        // needs four values instead of two.
        uint32_t newMask = override ? mask | STATE_MIN | STATE_MIP | STATE_ANISO : mask;
        uint32_t offset = blocks.Count();
        // Offsets are stored rather than pointers because SetCount may move the array. With two
        // samplers the first block starts at 3; if it holds a mask and two values, the second
        // starts at 6.
        blocks[1 + i] = offset;
        blocks.SetCount(offset + 1 + BitCount(newMask));
        blocks[offset] = newMask;
        for (uint32_t state = 0; state < 32; ++state) {
            if (!(newMask & (1u << state)))
                continue;
            // Places are counted in the new mask, while value() counts in the old one, because
            // added states push later values back.
            uint32_t position = offset + 1 + BitCount(newMask & ((1u << state) - 1));
            // The three forced states are caught here before value() is asked, as the old mask may
            // not have them.
            if (override && state == D3DSAMP_MINFILTER)
                blocks[position] = D3DTEXF_ANISOTROPIC;
            else if (override && state == D3DSAMP_MIPFILTER)
                blocks[position] = D3DTEXF_LINEAR;
            else if (override && state == D3DSAMP_MAXANISOTROPY)
                blocks[position] = maxAnisotropy;
            else
                blocks[position] = value(state);
        }
    }
}

bool DxMaterialShader::BuildPass(uint32_t index, uint64_t pass, DxPassRecord* record) {
    (void)index;
    record->pass = pass;
    // Both ids are preset before anything can fail, because Clear reads them to decide what to
    // release.
    record->pixelShader = DX_SHADER_INVALID_ID;
    record->vertexShader = DX_SHADER_GENERATED;
    uint32_t passFlags = Word(pass + DX9S_PASS_FLAGS);
    // A cull flag of the material beats the pass's own. If several are set, the counter-clockwise
    // one wins.
    if (m_materialFlags & MATERIAL_CULL_CCW)
        record->cullMode = D3DCULL_CCW;
    else if (m_materialFlags & MATERIAL_CULL_CW)
        record->cullMode = D3DCULL_CW;
    else if (m_materialFlags & MATERIAL_CULL_NONE)
        record->cullMode = D3DCULL_NONE;
    else
        record->cullMode = (passFlags & 1) ? D3DCULL_CCW : (passFlags & 2) ? D3DCULL_CW : D3DCULL_NONE;

    record->samplerCount = Word(pass + DX9S_PASS_SAMPLER_COUNT);
    uint64_t list = record->samplerCount ? Follow(pass + DX9S_PASS_SAMPLERS) : 0;
    for (uint32_t i = 0; i < record->samplerCount; ++i) {
        uint64_t sampler = Dx9sEntry(m_data, DX9S_SAMPLER_TABLE, Word(list + 4 * uint64_t(i)));
        record->samplerLayers[i] = Word(sampler + DX9S_SAMPLER_LAYER);
    }
    uint32_t coords = Word(pass + DX9S_PASS_TEXCOORD_COUNT);
    uint64_t transforms = coords ? Follow(pass + DX9S_PASS_TRANSFORMS) : 0;
    for (uint32_t i = 0; i < coords; ++i) {
        uint32_t word = Word(transforms + 4 * uint64_t(i));
        uint32_t layer = word & 0xFF;
        // A layer the material doesn't have means no transform. Otherwise the layer number is
        // swapped for the material's word and bit 0x100 is kept: with layer words 5 and 9, 0x101
        // becomes 0x109.
        if (word == 0xFFFFFFFF || layer >= m_layerCount)
            record->transforms[i] = 0xFFFFFFFF;
        else
            record->transforms[i] = (m_layerWords ? m_layerWords[layer] : layer) | (word & 0x100);
    }

    DxShaderCache* cache = Dx9ShaderCacheOf(m_context);
    uint32_t shaderCount = Word(DX9S_SHADER_COUNT);
    auto blob = [&](uint32_t shader) {
        uint64_t pos = Dx9sEntry(m_data, DX9S_SHADER_TABLE, shader);
        // A blob's size word leaves out its first 8 bytes, hence the addition, done in 64 bits so
        // that a large size can't wrap.
        return Dx9ShaderCacheAddData(cache, m_data + pos, size_t(8 + uint64_t(Word(pos + DX9S_BLOB_SIZE))));
    };
    record->pixelShader = blob(Word(pass + DX9S_PASS_PIXEL_SHADER));
    // A pass can't do without its pixel shader, so a failure here makes Build drop the passes
    // built so far.
    if (record->pixelShader == DX_SHADER_INVALID_ID)
        return false;
    uint32_t vertex = Word(pass + DX9S_PASS_VERTEX_SHADER);
    // An index past the shader table isn't an error: the id stays DX_SHADER_GENERATED.
    if (vertex < shaderCount) {
        uint32_t id = blob(vertex);
        if (id == DX_SHADER_INVALID_ID)
            return false;
        record->vertexShader = id;
    }
    record->lighting = Word(pass + DX9S_PASS_LIGHTING) | ((m_materialFlags & MATERIAL_HALF_OUTPUT) ? LIGHTING_HALF_OUTPUT : 0);
    BuildSamplerBlocks(pass, record);
    return true;
}

void DxMaterialShader::Build() {
    const DdiCallbacks& callbacks = IDxCallbacks();
    const void* chunk = nullptr;
    if (callbacks.materialGetShaderData)
        chunk = callbacks.materialGetShaderData(m_shaderId, DX9S_ID, &m_materialFlags, &m_layerCount, &m_layerWords);
    if (chunk) {
        const uint8_t* bytes = static_cast<const uint8_t*>(chunk);
        const char* why = nullptr;
        // The core keeps the chunk whole in the material's data: its header says how long it is.
        if (!Dx9sValidate(bytes, 8 + uint64_t(Dx9sWord(bytes, 4)), &why)) {
            LogMsg(2, "Invalid shader data for %u.", m_shaderId);
            LogMsg(2, " (%s)\n", why);
        } else {
            // Set only after the check has passed, and the technique is chosen only when it is
            // set, so the words of a refused chunk are not used.
            m_data = bytes;
        }
    }
    if (m_data && ChooseTechnique()) {
        uint64_t technique = Dx9sEntry(m_data, DX9S_TECHNIQUE_TABLE, m_technique);
        uint32_t count = Word(technique + DX9S_TECH_PASS_COUNT);
        if (count > SHADER_MAX_PASSES) {
            // A program keeps eight passes: the first ones draw.
            LogMsg(2, "Material %u has more than %u passes; the rest are not drawn.\n", m_shaderId, SHADER_MAX_PASSES);
            count = SHADER_MAX_PASSES;
        }
        for (uint32_t i = 0; i < count; ++i) {
            DxPassRecord* record = MemNewObject<DxPassRecord>(__FILE__, __LINE__);
            // The record joins the list before it is built, so that Clear finds and frees it if
            // BuildPass fails.
            m_passes.Add(record);
            if (!BuildPass(i, Dx9sEntry(m_data, technique + DX9S_TECH_PASS_TABLE, i), record)) {
                LogMsg(2, "Invalid shader data for %u.", m_shaderId);
                // One bad pass drops the whole technique, as drawing some of its passes would give
                // a wrong picture.
                Clear();
                break;
            }
        }
    }
    if (m_passes.Count()) {
        if (callbacks.idNotifyCreated)
            callbacks.idNotifyCreated(m_context->deviceId, DDI_TYPE_MATERIAL, m_shaderId);
        return;
    }
    // ChooseTechnique may have succeeded before the passes failed, so its choice is undone here;
    // IsUsable looks at nothing else.
    m_data = nullptr;
    m_technique = 0xFFFFFFFF;
}

uint32_t DxMaterialShader::ApplyPass(uint32_t pass, DxPassOutputs* out) {
    // An unusable object has no passes, so it also leaves here, before the asserts and with `out`
    // untouched.
    if (pass >= m_passes.Count())
        return 0;
    ASSERT(m_data);
    ASSERT(m_technique != 0xFFFFFFFF);
    const DxPassRecord& record = *m_passes[pass];
    uint64_t data = record.pass;
    out->samplerCount = record.samplerCount;
    memcpy(out->samplerLayers, record.samplerLayers, sizeof(out->samplerLayers));
    out->texCoordCount = Word(data + DX9S_PASS_TEXCOORD_COUNT);
    uint64_t texGen = out->texCoordCount ? Follow(data + DX9S_PASS_TEXGEN) : 0;
    for (uint32_t i = 0; i < out->texCoordCount; ++i)
        out->texGen[i] = Word(texGen + 4 * uint64_t(i));
    memcpy(out->transforms, record.transforms, sizeof(out->transforms));
    out->passFlags = Word(data + DX9S_PASS_FLAGS);

    uint32_t renderLength = Word(data + DX9S_PASS_RENDER_LENGTH);
    // Room for two mask words of 32 bits and one value for each bit.
    uint32_t render[2 + 64];
    const uint32_t* block = render;
    if (renderLength) {
        // Validated: inside the chunk and matching its masks.
        uint64_t pos = Follow(data + DX9S_PASS_RENDER);
        for (uint32_t i = 0; i < renderLength; ++i)
            render[i] = Word(pos + 4 * uint64_t(i));
    } else {
        // A pass without a render block still applies one, with two empty masks and no values.
        render[0] = render[1] = 0;
        renderLength = 2;
    }
    Dx9StateApplyRender(m_context, renderLength, block);
    // Follows the block, so the cull mode settled in BuildPass wins over one the block may set.
    Dx9StateSetRender(m_context, D3DRS_CULLMODE, record.cullMode);

    static const uint32_t PROJECTED[] = {1u << D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED};
    static const uint32_t EMPTY[] = {0};
    for (uint32_t i = 0; i < record.samplerCount; ++i) {
        // The index check comes first because texGen was filled only up to texCoordCount.
        // TEXGEN_NONE is ruled out before its bits could be taken for flags.
        bool projected = i < out->texCoordCount && out->texGen[i] != TEXGEN_NONE && (out->texGen[i] & TEXGEN_XYZW);
        if (projected)
            Dx9StateApplyStage(m_context, i, 2, PROJECTED);
        else
            Dx9StateApplyStage(m_context, i, 1, EMPTY);
    }
    const TArray<uint32_t>& blocks = record.samplerBlocks;
    for (uint32_t i = 0; i < record.samplerCount; ++i) {
        uint32_t offset = blocks[1 + i];
        // A block doesn't store its length; it is the mask word plus one word for each set bit.
        uint32_t length = 1 + BitCount(blocks[offset]);
        Dx9StateApplySampler(m_context, i, length, &blocks[offset]);
    }

    const DxShaderBindings* bindings = nullptr;
    IDirect3DPixelShader9* pixelShader = Dx9ShaderCacheGetPixelShader(Dx9ShaderCacheOf(m_context), &bindings, record.pixelShader);
    // The device call is skipped when the shader is already set. That holds only while
    // states.pixelShader follows every change made on the device.
    if (pixelShader != m_context->states.pixelShader) {
        m_context->states.pixelShader = pixelShader;
        DX_CHECK(m_context->device->SetPixelShader(pixelShader));
    }
    if (m_context->hazeOn) {
        // With haze on, a pass may replace the haze colour by black, grey or white, tested in that
        // order. This comes after the render block so that the block can't overwrite the colour.
        uint32_t fog = (out->passFlags & PASS_FOG_BLACK)   ? 0
                       : (out->passFlags & PASS_FOG_GREY)  ? 0xFF7F7F7F
                       : (out->passFlags & PASS_FOG_WHITE) ? 0xFFFFFFFF
                                                           : m_context->hazeColorWord;
        // Through the cache, so that the next pass's block knows what the device holds.
        Dx9StateSetRender(m_context, D3DRS_FOGCOLOR, fog);
    }
    out->pixelBindings = bindings;
    return 1;
}

void DxMaterialShader::GetPassInfo(uint32_t pass, DxPassInfo* info) const {
    // A pass out of range is the caller's error here, whereas ApplyPass answers it with 0.
    ASSERT_MSG(pass < m_passes.Count(), "passIndex < m_passes.Count()");
    ASSERT_MSG(m_technique != 0xFFFFFFFF, "m_technique != (unsigned)-1");
    const DxPassRecord& record = *m_passes[pass];
    info->vertexShaderId = record.vertexShader;
    info->lighting = record.lighting;
    info->texGenCount = Word(record.pass + DX9S_PASS_TEXCOORD_COUNT);
    // The offset of an empty list isn't followed, since there is nothing behind it to read.
    uint64_t texGen = info->texGenCount ? Follow(record.pass + DX9S_PASS_TEXGEN) : 0;
    for (uint32_t i = 0; i < info->texGenCount; ++i)
        info->texGen[i] = Word(texGen + 4 * uint64_t(i));
}

}  // namespace

DxShaderObject* Dx9MaterialShaderCreate(DxDeviceContext* context, uint32_t shaderId) {
    DxMaterialShader* shader = MemNewObject<DxMaterialShader>(__FILE__, __LINE__, context, shaderId);
    // The object is returned even when Build found nothing usable, so callers have to ask
    // IsUsable.
    shader->Build();
    return shader;
}
