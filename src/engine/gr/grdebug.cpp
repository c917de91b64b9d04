// Debug materials of grdebug.h (interim).
#include "engine/gr/grdebug.h"

#include "engine/gr/grdeviceint.h"

CIGrDebug* IGrDebugCreate(uint32_t debugMode) {
    struct ShowPerfHud {
        DdiCmdHeader hdr;
        uint32_t show;
    };
    ShowPerfHud* cmd =
        static_cast<ShowPerfHud*>(IGrDeviceAllocCommandById(IGrDeviceGetDefaultId(), 1, sizeof(ShowPerfHud)));
    cmd->hdr.type = DDI_CMD_SHOW_PERF_HUD;
    cmd->show = debugMode == 1;
    return nullptr;
}

void IGrDebugAdjustClear(CIGrDebug*, uint32_t*, uint32_t*) {
}
