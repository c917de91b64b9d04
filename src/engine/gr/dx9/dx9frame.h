// Frame state commands of the Direct3D 9 back end: clears, viewports, render targets, haze, lights,
// the cursor and read-back. The clear and the viewport are here; the others are interim until the
// back end's frame state work, and are refused.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// DDI_CMD_CLEAR: clears the current target, beginning the scene when none is open.
int32_t DxClear(DxDeviceContext* context, const DdiCmdClear* cmd);
// Sets the device viewport from the context's fractions of the target; 7 when Direct3D refuses it.
int32_t DxApplyViewport(DxDeviceContext* context);
// Commands 3, 4, 9, 10, 16, 18, 20 and 29. Interim: logs and answers DDI_RESULT_UNSUPPORTED.
int32_t DxFrameStateCmd(DxDeviceContext* context, const void* cmd);
// Builds the window cursor from the cursor texture. Interim: the window keeps its blank cursor.
void DxBuildCursor(DxDeviceContext* context);
// Destroys the window cursor.
void DxDestroyCursor(DxDeviceContext* context);
