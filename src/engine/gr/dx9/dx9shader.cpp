// Material shader objects and device states of dx9shader.h (interim).
#include "engine/gr/dx9/dx9shader.h"

#include "base/rtl/log.h"
#include "engine/gr/dx9/dx9vshader.h"

void DxReleaseMaterial(DxDeviceContext*, uint32_t) {}

void DxReleaseShaders(DxDeviceContext* context) {
    Dx9ShaderCacheDestroy(context->shaderCache);
    context->shaderCache = nullptr;
}

int32_t DxValidateMaterialCmd(DxDeviceContext*, const void*) {
    LogMsgOnceA(0, __FILE__, __LINE__, "DxValidateMaterialCmd: materials are not drawn yet\n");
    return DDI_RESULT_UNSUPPORTED;
}
