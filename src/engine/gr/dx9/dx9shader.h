// Material shader objects and the shader cache of the Direct3D 9 back end. Interim: they come with
// the back end's shader work; until then no shader object exists and validation is refused.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// Releases the shader object of material `id`. Interim: there are none.
void DxReleaseMaterial(DxDeviceContext* context, uint32_t id);
// Releases every shader object and the shader cache. Interim: there are none.
void DxReleaseShaders(DxDeviceContext* context);
// DDI_CMD_VALIDATE_MATERIAL on a living device. Interim: answers DDI_RESULT_UNSUPPORTED.
int32_t DxValidateMaterialCmd(DxDeviceContext* context, const void* cmd);
