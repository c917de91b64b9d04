// The performance display of the Direct3D 9 back end: the core's performance graphs drawn over
// the frame just before it is presented (and before a read-back), one graph at a time, with
// its legend, toggles and axis labels. Tab cycles the graphs and Alt with a digit or letter flips
// a toggle, which goes back to the core. One display per device context, made on first show.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// DDI_CMD_SHOW_PERF_HUD {u32 show}: shows the display (making it on first use) or hides it.
int32_t DxShowPerfHudCmd(DxDeviceContext* context, const void* cmd);
// DDI_CMD_PERF_HUD: one new value per series of a graph; the graph's record is made on its first
// sample. Samples for graphs the core does not know are dropped.
int32_t DxPerfHudCmd(DxDeviceContext* context, const void* cmd);
// Forgets graph `id`; when it was shown, the next one is.
void DxReleasePerfGraph(DxDeviceContext* context, uint32_t id);
// Frees the context's display with the device.
void DxPerfFree(DxDeviceContext* context);
// Draws the current graph over the frame when the display is shown; the caller has set the
// overlay states.
void DxPerfDraw(DxDeviceContext* context);
// Tab (`shift`: Shift held) selects the next or previous graph; Alt with '0' to '9' or 'a' to 'z'
// flips a toggle of the current graph.
void DxPerfTabKey(DxDeviceContext* context, bool shift);
void DxPerfAltKey(DxDeviceContext* context, uint32_t character);

// --- For tests ---

// The plot rectangle (left, top, right, bottom) and ring length of graph `id` as last laid out;
// false when the display or the graph does not exist.
bool DxPerfTestLayout(DxDeviceContext* context, uint32_t id, int32_t rect[4], uint32_t* ringLength);
// The graph shown (0: none) and graph `id`'s toggle mask.
uint32_t DxPerfTestCurrent(DxDeviceContext* context);
uint32_t DxPerfTestToggles(DxDeviceContext* context, uint32_t id);
// The y of the sample of series `series` at ring position `index` of graph `id`.
float DxPerfTestSampleY(DxDeviceContext* context, uint32_t id, uint32_t series, uint32_t index);
