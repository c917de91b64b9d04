// Material shader objects of the Direct3D 9 back end. The core names each material's program by
// a shader id (DDI type 7); on first use the back end makes its object for it: a precompiled
// object when the material carries a sound "DX9S" chunk with a runnable technique
// (dx9matshader.cpp), else a fixed-function stage object compiled from the core's stage
// definitions (dx9stage.cpp). The draw path applies passes through them and binds the vertex
// shader and material constants of each draw here. Graphics thread only.
#pragma once

#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9texture.h"  // SHADER_MAX_STAGES
#include "engine/gr/dx9/dx9vshader.h"

// Passes a material program may have; later ones are not drawn.
const uint32_t SHADER_MAX_PASSES = 8;
// Samplers and texture-coordinate sets of a pass.
const uint32_t SHADER_MAX_SAMPLERS = 7;

// What applying a pass reports to the draw path.
struct DxPassOutputs {
    const DxShaderBindings* pixelBindings;  // null: none
    uint32_t samplerCount;
    uint32_t samplerLayers[SHADER_MAX_SAMPLERS];
    uint32_t texCoordCount;
    uint32_t texGen[SHADER_MAX_SAMPLERS];
    uint32_t transforms[SHADER_MAX_SAMPLERS];  // -1, or a transform index in bits 0-7 plus 0x100 perturbation
    uint32_t passFlags;
};

// What the vertex shader of a pass needs.
struct DxPassInfo {
    uint32_t vertexShaderId;  // a precompiled vertex shader's cache id, DX_SHADER_GENERATED otherwise
    uint32_t lighting;  // lighting flags: 1 diffuse, 2 dual, 4 eye facing, 8 wrap, 0x10 half output
    uint32_t texGenCount;
    uint32_t texGen[SHADER_MAX_SAMPLERS];
};

class DxShaderObject {
public:
    // Files the object at its id in the context's array.
    DxShaderObject(DxDeviceContext* context, uint32_t shaderId);
    // Takes the object out of the context's array.
    virtual ~DxShaderObject();
    // Sets the device state of `pass` and fills `out`; 0 for a pass beyond the count.
    virtual uint32_t ApplyPass(uint32_t pass, DxPassOutputs* out) = 0;
    // The number of passes; 0 means the object cannot draw.
    virtual uint32_t GetPassCount() const = 0;
    virtual void GetPassInfo(uint32_t pass, DxPassInfo* info) const = 0;
    virtual bool IsUsable() const = 0;

    DxDeviceContext* m_context;
    uint32_t m_shaderId;
};

// The object of `shaderId`, made on first use. Ids come from the core's own id manager.
DxShaderObject* Dx9ShaderGet(DxDeviceContext* context, uint32_t shaderId);
// Applies `pass` of the program and sets `*isLast`; 0 when the program has no such pass.
uint32_t Dx9ShaderApplyPass(DxDeviceContext* context, uint32_t shaderId, uint32_t pass, DxPassOutputs* out,
                            uint32_t* isLast);
// Binds the vertex shader of a draw of `pass` with `dirLights` and `pointLights` gathered lights
// (at most 7 of each count) and uploads the material constants it reads, from `overrides`
// (records sorted by id) or the device's constants. `slots` receives, per generator constant, its
// register word or -1. False, logged, when no vertex shader could be made: the draw is skipped.
bool Dx9ShaderBindVertex(DxDeviceContext* context, uint32_t shaderId, uint32_t drawFlags, uint32_t pass,
                         uint32_t fvf, uint32_t dirLights, uint32_t pointLights, const DdiPartParam* overrides,
                         uint32_t overrideCount, uint32_t slots[DX9_GEN_CONSTANTS]);
// DDI_CMD_RELEASE of type 7: the object of `shaderId` goes; unknown ids are ignored.
void Dx9ShaderRelease(DxDeviceContext* context, uint32_t shaderId);
// DDI_CMD_VALIDATE_MATERIAL: 0 when the program can draw on this device, else 7.
int32_t Dx9ShaderValidate(DxDeviceContext* context, const DdiCmdValidateMaterial* cmd);
// Deletes every shader object, then the shader cache.
void Dx9ShaderDestroyAll(DxDeviceContext* context);
// The context's shader cache, made when missing.
DxShaderCache* Dx9ShaderCacheOf(DxDeviceContext* context);

// The two kinds of objects.
DxShaderObject* Dx9MaterialShaderCreate(DxDeviceContext* context, uint32_t shaderId);
DxShaderObject* Dx9StageShaderCreate(DxDeviceContext* context, uint32_t shaderId);
