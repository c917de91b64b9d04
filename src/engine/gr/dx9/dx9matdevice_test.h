// Helpers of the tests that hand built-in material data to the Direct3D 9 back end on Wine: a
// windowed device of the back end, and whether it draws a material by the material's own shaders.
#pragma once

#include <cstdint>

#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdx9_test.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmaterialint.h"

// A windowed device of `side` x `side` pixels on the back end; null when it cannot be made.
inline HGrDevice Dx9TestMaterialDevice(uint32_t side) {
    return GrTestWindowedDevice(side, side);
}

// Whether `device` takes `material` and draws it in one pass by the material's own shaders, not by
// the fixed-function stages that replace refused data.
inline bool Dx9TestDrawsWithOwnShaders(HGrDevice device, HGrMaterial material) {
    if (!GrDeviceValidateMaterial(device, material))
        return false;
    DxDeviceContext* context = Dx9TestGetContext(IGrDeviceGet(device)->GetId());
    DxShaderObject* shader = Dx9ShaderGet(context, IGrMaterialGet(material)->m_shader->GetId());
    if (shader->GetPassCount() != 1)
        return false;
    DxPassInfo info = {};
    shader->GetPassInfo(0, &info);
    return info.vertexShaderId != DX_SHADER_GENERATED;
}
