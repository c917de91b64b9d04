// The graphics core's rendering device: one window with one rendering back end behind it, its
// three display modes of 26 metrics each, the settings waiting for the back end, and the bracket
// of every frame. The UI start-up makes the device; the event layer, the frame toolkit and the
// preferences use it. A null device argument means the default device, the first one made.
//
// Interim: the device front end comes with the graphics core's device work. This one keeps the
// modes, metrics and pending settings, drives the back end through the command protocol (ddi.h,
// grqueue.h), and clears and ends frames; it knows no models, textures, fonts or frame times yet.
// Each operation logs its first call at debug level.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/ddi.h"

typedef HHandle HGrDevice;

// Access key of device handles.
const uint32_t GR_DEVICE_KEY = HandleKey("grdv");

// The largest texture sizes, which only the back end writes.
const uint32_t GR_METRIC_TEXTURE_MAX_CX = 23;
const uint32_t GR_METRIC_TEXTURE_MAX_CY = 24;

// Back ends by interface id; 0 lets the device choose.
const uint32_t GR_INTERFACE_CHOOSE = 0;
const uint32_t GR_INTERFACE_DX9 = 1;
const uint32_t GR_INTERFACE_NULL = 2;

// A new device on adapter `adapter` of the back end `interfaceId` (the first device made becomes
// the default), or null when the back end refuses it; a `templateDevice` gives its modes, metrics
// and title. Must run on the interactive thread, which then owns the device's window.
HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice);

// Replaces the device's title, shown as its window's caption once the settings are applied.
void GrDeviceSetTitle(HGrDevice device, const wchar_t* title);

// The current display mode; GR_MODES (3) before one was selected.
uint32_t GrDeviceGetMode(HGrDevice device);

// Selects display mode `mode` (below GR_MODES); a different mode marks every setting pending.
void GrDeviceSetMode(HGrDevice device, uint32_t mode);

// Metric `metric` (below GR_METRICS) of the current, respectively of a given, mode; 0 when never
// set. With no device made yet a null device answers 0.
uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric);
uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric);

// Stores metric `metric` of mode `mode`, marking its settings pending when the mode is current;
// the largest texture sizes are refused.
void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value);

// Sends the pending settings to the back end at once; true when nothing was pending or the back
// end accepted them. Refused settings stay pending.
bool GrDeviceApplySettings(HGrDevice device);

// Clears the current render target, opening the frame when none is open: flag bit 0 colour
// (`*color`, ARGB), bit 1 depth, bit 2 stencil.
void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t* color);

// Ends the frame: the back end presents it, unless the device was reset since the last one.
void GrDeviceEndFrame(HGrDevice device);

// The name (`nameChars` characters at `name`), capability bits (`flags`) and video memory
// (`value`) of adapter `adapter`; each output may be null and is zeroed first. False when the back
// end does not answer. Needs no device.
bool GrDeviceEnumAdapter(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, wchar_t* name,
                         uint32_t* flags, uint32_t* value);
