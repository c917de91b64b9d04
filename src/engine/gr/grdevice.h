// The graphics core's rendering device: one window with one rendering back end behind it, its
// three display modes of 26 metrics each, and the bracket of every frame. The UI start-up makes
// the device; the event layer, the frame toolkit and the preferences use it. A null device
// argument means the default device, the first one made.
//
// Interim: the graphics core is not built yet. These keep the device's display modes and metrics
// and show the game window of the Direct3D 9 back end, nothing more; each logs its first call at
// debug level. The graphics core's own device replaces them.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"

typedef HHandle HGrDevice;

// Access key of device handles.
const uint32_t GR_DEVICE_KEY = HandleKey("grdv");

// Display modes.
const uint32_t GR_MODE_FULLSCREEN = 0;
const uint32_t GR_MODE_HIDDEN = 1;
const uint32_t GR_MODE_WINDOWED = 2;
const uint32_t GR_MODES = 3;

// Metrics of a display mode; only the back end writes the largest texture sizes.
const uint32_t GR_METRICS = 26;
const uint32_t GR_METRIC_WIDTH = 10;
const uint32_t GR_METRIC_HEIGHT = 11;
const uint32_t GR_METRIC_TEXTURE_MAX_CX = 23;
const uint32_t GR_METRIC_TEXTURE_MAX_CY = 24;

// A new device (the first becomes the default), or null when the back end refuses. `interfaceId` 0
// chooses the back end; a `templateDevice` gives its modes, metrics and title. Interim: the only
// back end is the game window, so nothing refuses.
HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice);

// Replaces the device's title, shown as its window's caption.
void GrDeviceSetTitle(HGrDevice device, const wchar_t* title);

// The current display mode; GR_MODES (3) before one was selected.
uint32_t GrDeviceGetMode(HGrDevice device);

// Selects display mode `mode` (below GR_MODES).
void GrDeviceSetMode(HGrDevice device, uint32_t mode);

// Metric `metric` (below GR_METRICS) of the current, respectively of a given, mode; 0 when never set.
uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric);
uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric);

// Stores metric `metric` of mode `mode`; the largest texture sizes are refused.
void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value);

// Applies the settings changed since the last call; false when the back end refused them.
// Interim: the first call in full-screen or windowed mode shows the game window, sized by the
// mode's width and height, full screen on top of every window.
bool GrDeviceApplySettings(HGrDevice device);

// Clears the current render target: flag bit 0 colour (`color`, ARGB), bit 1 depth, bit 2 stencil.
// Interim: there is no render target yet, so nothing is drawn.
void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t* color);

// Ends the frame. Interim: compacts the window's input queue, as the back end does after every
// frame it presents.
void GrDeviceEndFrame(HGrDevice device);

// The name, capability bits (`flags`) and video memory (`value`) of adapter `adapter`; each output
// may be null and is zeroed first. False when the back end does not answer. Interim: no back end
// answers yet.
bool GrDeviceEnumAdapter(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, wchar_t* name,
                         uint32_t* flags, uint32_t* value);
