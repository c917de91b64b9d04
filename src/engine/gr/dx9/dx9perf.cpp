// The performance display of dx9perf.h (interim).
#include "engine/gr/dx9/dx9perf.h"

#include "base/rtl/log.h"

int32_t DxShowPerfHudCmd(DxDeviceContext*, const void*) {
    LogMsgOnceA(0, __FILE__, __LINE__, "DxShowPerfHudCmd: no performance display yet\n");
    return DDI_RESULT_UNSUPPORTED;
}

int32_t DxPerfHudCmd(DxDeviceContext*, const void*) {
    return DDI_RESULT_UNSUPPORTED;
}

void DxReleasePerfGraph(DxDeviceContext*, uint32_t) {}

void DxPerfFree(DxDeviceContext*) {}

void DxPerfDraw(DxDeviceContext*) {}

void DxPerfTabKey(DxDeviceContext*, bool) {}

void DxPerfAltKey(DxDeviceContext*, uint32_t) {}
