// Draw batch execution of the Direct3D 9 back end. Interim: the draw batches, their state record
// and the cached vertex declaration come with the back end's drawing work; until then batches are
// refused and the state calls do nothing.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// Draws a batch of model parts. Interim: answers DDI_RESULT_UNSUPPORTED.
int32_t DxDrawBatchCmd(DxDeviceContext* context, const DdiCmdDrawBatch* cmd);
// Forgets the Direct3D state recorded for drawing after a device reset. Interim: nothing to forget.
void DxResetDrawState(DxDeviceContext* context);
// Forgets the vertex declaration last set for drawing. Interim: nothing to forget.
void DxForgetVertexDecl(DxDeviceContext* context);
