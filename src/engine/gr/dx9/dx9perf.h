// The performance display of the Direct3D 9 back end. Interim: it comes with the back end's
// performance display work; until then it is never shown and its commands are refused.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// DDI_CMD_SHOW_PERF_HUD. Interim: answers DDI_RESULT_UNSUPPORTED.
int32_t DxShowPerfHudCmd(DxDeviceContext* context, const void* cmd);
// DDI_CMD_PERF_HUD. Interim: answers DDI_RESULT_UNSUPPORTED.
int32_t DxPerfHudCmd(DxDeviceContext* context, const void* cmd);
// Releases performance graph `id`. Interim: there are none.
void DxReleasePerfGraph(DxDeviceContext* context, uint32_t id);
// Frees the context's display. Interim: there is none.
void DxPerfFree(DxDeviceContext* context);
// Draws the display over the frame. Interim: there is none.
void DxPerfDraw(DxDeviceContext* context);
// The display's Tab key (`shift`: Shift held) and Alt key with `character`. Interim: no display.
void DxPerfTabKey(DxDeviceContext* context, bool shift);
void DxPerfAltKey(DxDeviceContext* context, uint32_t character);
