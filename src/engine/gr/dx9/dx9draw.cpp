// Draw batch execution of dx9draw.h (interim).
#include "engine/gr/dx9/dx9draw.h"

#include "base/rtl/log.h"

int32_t DxDrawBatchCmd(DxDeviceContext*, const DdiCmdDrawBatch*) {
    LogMsgOnceA(0, __FILE__, __LINE__, "DxDrawBatchCmd: draw batches are not drawn yet\n");
    return DDI_RESULT_UNSUPPORTED;
}

void DxResetDrawState(DxDeviceContext*) {}

void DxForgetVertexDecl(DxDeviceContext*) {}
