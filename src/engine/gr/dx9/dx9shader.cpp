// Material shader objects and constant binding of dx9shader.h.
#include "engine/gr/dx9/dx9shader.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

// Both flags act on one draw only: 0x100 forces the haze mode to none even when the context has
// haze on, and 0x800 adds the wrap bit to whatever lighting flags the pass reports.
const uint32_t DRAW_FLAG_NO_FOG = 0x100;
const uint32_t DRAW_FLAG_WRAP_LIGHTING = 0x800;
const uint32_t LIGHTING_WRAP = 0x8;
// Lights of a kind the lighting word counts (three bits each).
const uint32_t MAX_LIGHTS_OF_A_KIND = 7;

bool SameVector(const float* a, const float* b) {
    // Compared as floats: a NaN always counts as changed.
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

}  // namespace

// The object files itself, so its slot must already exist and be empty. Dx9ShaderGet grows the
// array before it creates an object, and afterwards reads the slot instead of relying on the
// returned pointer.
DxShaderObject::DxShaderObject(DxDeviceContext* context, uint32_t shaderId) : m_context(context), m_shaderId(shaderId) {
    TArray<DxShaderObject*>& array = context->shaderArray;
    ASSERT(shaderId < array.Count() && !array[shaderId]);
    array[shaderId] = this;
}

DxShaderObject::~DxShaderObject() {
    ASSERT_MSG(m_context->shaderArray[m_shaderId] == this, "m_context->shaderArray[m_shaderId] == this");
    // Clearing the slot here lets callers simply delete the object; Dx9ShaderGet relies on it when
    // it drops a precompiled object and makes a stage object at the same id.
    m_context->shaderArray[m_shaderId] = nullptr;
}

DxShaderCache* Dx9ShaderCacheOf(DxDeviceContext* context) {
    if (!context->shaderCache)
        context->shaderCache = Dx9ShaderCacheCreate(context->device);
    return context->shaderCache;
}

DxShaderObject* Dx9ShaderGet(DxDeviceContext* context, uint32_t shaderId) {
    TArray<DxShaderObject*>& array = context->shaderArray;
    // The core's id manager hands out small ids; an id that would grow the array without bound
    // is a programming error there.
    ASSERT(shaderId != DDI_INVALID_ID);
    if (shaderId >= array.Count()) {
        uint32_t old = array.Count();
        array.SetCount(shaderId + 1);
        // The new slots are cleared by hand because both the lookup below and the constructor's
        // assertion read them. With 2 slots and id 5, slots 2 to 5 are cleared.
        for (uint32_t i = old; i <= shaderId; ++i)
            array[i] = nullptr;
    }
    if (array[shaderId])
        return array[shaderId];
    if (IDxCallbacks().materialHasShaderData && IDxCallbacks().materialHasShaderData(shaderId)) {
        DxShaderObject* shader = Dx9MaterialShaderCreate(context, shaderId);
        // Precompiled data without a pass cannot draw. Deleting the object empties the slot, which
        // sends control on to the stage object below.
        if (!shader->GetPassCount()) {
            MemDeleteObject(shader);
            ASSERT_MSG(!array[shaderId], "!shader");
        }
    }
    if (!array[shaderId])
        Dx9StageShaderCreate(context, shaderId);
    ASSERT_MSG(array[shaderId], "shader");
    return array[shaderId];
}

uint32_t Dx9ShaderApplyPass(DxDeviceContext* context, uint32_t shaderId, uint32_t pass, DxPassOutputs* out,
                            uint32_t* isLast) {
    DxShaderObject* shader = Dx9ShaderGet(context, shaderId);
    uint32_t count = shader->GetPassCount();
    // With no passes `count - 1` would wrap around, so this returns first and leaves `*isLast`
    // unwritten.
    if (!count)
        return 0;
    *isLast = pass == count - 1;
    return shader->ApplyPass(pass, out);
}

bool Dx9ShaderBindVertex(DxDeviceContext* context, uint32_t shaderId, uint32_t drawFlags, uint32_t pass,
                         uint32_t fvf, uint32_t dirLights, uint32_t pointLights, const DdiPartParam* overrides,
                         uint32_t overrideCount, uint32_t slots[DX9_GEN_CONSTANTS]) {
    // Unlike Dx9ShaderApplyPass, this does not create the object: it must have been made before
    // the draw binds its vertex shader.
    ASSERT_MSG(shaderId < context->shaderArray.Count(), "shaderId < context->shaderArray.Count()");
    DxShaderObject* shader = context->shaderArray[shaderId];
    ASSERT_MSG(shader, "shader");
    DxPassInfo info = {};
    shader->GetPassInfo(pass, &info);
    uint32_t lighting = info.lighting;
    if (drawFlags & DRAW_FLAG_WRAP_LIGHTING)
        lighting |= LIGHTING_WRAP;
    uint32_t hazeMode = DX_HAZE_DISTANCE;
    if (!context->hazeOn || (drawFlags & DRAW_FLAG_NO_FOG))
        hazeMode = DX_HAZE_NONE;
    else if (context->hazeHeightOn)
        hazeMode = DX_HAZE_HEIGHT;
    // Three bits hold each count: an eighth light would read as none.
    dirLights = dirLights < MAX_LIGHTS_OF_A_KIND ? dirLights : MAX_LIGHTS_OF_A_KIND;
    pointLights = pointLights < MAX_LIGHTS_OF_A_KIND ? pointLights : MAX_LIGHTS_OF_A_KIND;
    // The lighting flags sit from bit 8 up and the directional count in the lowest bits: diffuse
    // (1) with wrap (8) and two directional lights gives 0x902, before haze and point lights are
    // added.
    uint32_t word = lighting << 8 | hazeMode << DX_LIGHTING_HAZE_SHIFT | pointLights << DX_LIGHTING_POINT_COUNT_SHIFT |
                    dirLights;

    const DxShaderBindings* bindings = nullptr;
    IDirect3DVertexShader9* vertexShader =
        Dx9ShaderCacheGetVertexShader(Dx9ShaderCacheOf(context), &bindings, info.vertexShaderId, word, fvf,
                                      info.texGenCount, info.texGen, context->skinningMatrixLimit);
    // The cache may return null either with bindings (a refused shader it remembers) or without
    // them (an unusable request). Both end here, before `slots` is written.
    if (!vertexShader || !bindings) {
        LogMsg(2, "No vertex shader for material %u (lighting 0x%x, format 0x%x); the draw is skipped.\n", shaderId,
               word, fvf);
        return false;
    }
    if (vertexShader != context->vertexShader) {
        context->vertexShader = vertexShader;
        DX_CHECK(context->device->SetVertexShader(vertexShader));
    }
    if (fvf != context->vertexFvf) {
        Dx9SetVertexFormat(context, fvf);
        context->vertexFvf = fvf;
    }

    // The callback is optional. Without it the count stays 0, so the null `constants` is never
    // indexed.
    uint32_t constantCount = 0;
    const float* constants = nullptr;
    if (IDxCallbacks().deviceGetConstants)
        IDxCallbacks().deviceGetConstants(context->deviceId, &constantCount, &constants);
    for (uint32_t i = 0; i < DX9_GEN_CONSTANTS; ++i)
        slots[i] = 0xFFFFFFFF;
    for (const DxShaderBinding& binding : *bindings) {
        if (binding.id < DX9_GEN_CONSTANTS) {
            slots[binding.id] = binding.registers;
            continue;
        }
        // Generator and material constants share one id space: material ids are stored raised by
        // DX9_GEN_CONSTANTS. The low half of the register word is the first register.
        uint32_t id = binding.id - DX9_GEN_CONSTANTS;
        uint32_t reg = binding.registers & 0xFFFF;
        // Material constants have cache slots below register 53 only; the cache and the reader of
        // precompiled shaders keep them there.
        if (reg >= SHADER_MAX_VS_CONST)
            continue;
        // Finds the first override whose key is not below `id`, which needs them sorted. For keys
        // 2, 5, 9 and id 5, mid 1 sets high to 1, mid 0 sets low to 1, and slot 1 matches. An
        // override wins over the device's constant.
        const float* value = nullptr;
        uint32_t low = 0;
        uint32_t high = overrideCount;
        while (low < high) {
            uint32_t mid = (low + high) / 2;
            if (uintptr_t(overrides[mid].key) < id)
                low = mid + 1;
            else
                high = mid;
        }
        if (low < overrideCount && uintptr_t(overrides[low].key) == id)
            value = overrides[low].value;
        else if (id < constantCount)
            value = constants + 4 * uint64_t(id);
        // A constant that neither source defines leaves its register as it was.
        if (!value)
            continue;
        float* cached = context->states.vertexConst[reg];
        if (SameVector(value, cached))
            continue;
        for (int c = 0; c < 4; ++c)
            cached[c] = value[c];
        // One register is sent, whatever count the register word gives. The cached copy was
        // updated just before, so it mirrors what was sent.
        DX_CHECK(context->device->SetVertexShaderConstantF(reg, cached, 1));
    }
    return true;
}

void Dx9ShaderRelease(DxDeviceContext* context, uint32_t shaderId) {
    if (shaderId >= context->shaderArray.Count())
        return;
    if (DxShaderObject* shader = context->shaderArray[shaderId])
        MemDeleteObject(shader);
    ASSERT_MSG(context->shaderArray[shaderId] == nullptr, "context->shaderArray[shaderId] == NULL");
}

int32_t Dx9ShaderValidate(DxDeviceContext* context, const DdiCmdValidateMaterial* cmd) {
    // The size is tested first, since a shorter command may not hold `shaderId`. The lookup below
    // creates the object if it is missing.
    if (cmd->hdr.size < sizeof(*cmd) || cmd->shaderId == DDI_INVALID_ID)
        return DDI_RESULT_UNSUPPORTED;
    return Dx9ShaderGet(context, cmd->shaderId)->IsUsable() ? DDI_RESULT_OK : DDI_RESULT_UNSUPPORTED;
}

void Dx9ShaderDestroyAll(DxDeviceContext* context) {
    TArray<DxShaderObject*>& array = context->shaderArray;
    for (uint32_t i = 0; i < array.Count(); ++i) {
        if (array[i])
            MemDeleteObject(array[i]);
    }
    array.SetCount(0);
    // The remembered shader and format are dropped together with the cache. Otherwise a later
    // shader at the same address would compare equal in Dx9ShaderBindVertex and never be set.
    context->vertexShader = nullptr;
    context->vertexFvf = 0;
    Dx9ShaderCacheDestroy(context->shaderCache);
    context->shaderCache = nullptr;
}
