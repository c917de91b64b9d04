// The graphics core's rendering device: one window with one rendering back end behind it. The
// device keeps its settings (three display modes of 26 metrics each, a title, a debug mode, a haze
// stack, shader constants), brackets the work of a frame into a frame and sub-frames, and turns
// every call into a command record in one of its three command queues, which it hands to the back
// end (engine/gr/ddi.h). The UI start-up makes one device; the event layer, the frame toolkit and
// everything that draws use it. A null device argument means the default device, the first one
// made; a null or unknown device where one is needed is a fatal assertion ("ptr").
// Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grmatrix.h"

typedef HHandle HGrDevice;
typedef HHandle HGrTexture;
typedef HHandle HGrMaterial;
typedef HHandle HGrModel;

// Access key of device handles.
const uint32_t GR_DEVICE_KEY = HandleKey("grdv");

// Back ends ("interfaces"); 0 asks the device to choose.
const uint32_t GR_INTERFACE_CHOOSE = 0;
const uint32_t GR_INTERFACE_DX9 = 1;
const uint32_t GR_INTERFACE_NULL = 2;
const uint32_t GR_INTERFACE_NONE = 3;  // what a device that does not resolve reports

const uint32_t GR_METRIC_TEXTURE_MAX_CX = 23;
const uint32_t GR_METRIC_TEXTURE_MAX_CY = 24;

// Debug modes; the back end's performance display is mode 1.
const uint32_t GR_DEBUGS = 6;

// Clear flags.
const uint32_t GR_CLEAR_COLOR = 0x1;
const uint32_t GR_CLEAR_DEPTH = 0x2;
const uint32_t GR_CLEAR_STENCIL = 0x4;

// A viewport in fractions 0 to 1 of the render target.
struct GrViewport {
    float x0;
    float y0;
    float x1;
    float y1;
};

struct GrPoint2u {
    uint32_t x;
    uint32_t y;
};

// --- Devices and back ends ---

// A new device on back end `interfaceId` (0 chooses) and adapter `adapter`, or null when the back
// end refuses to make it. A `templateDevice` gives its modes, metrics and title. The first device
// becomes the default.
HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice);
// Makes `device` (not null) the default device.
void GrDeviceSetDefault(HGrDevice device);
// Whether a default device exists.
bool GrDeviceHasDefault();
// The device's back end; GR_INTERFACE_NONE when the device does not resolve.
uint32_t GrDeviceGetInterface(HGrDevice device);
// Name (at most `nameChars` characters into `name`), capability flags and value of adapter
// `adapter` of back end `interfaceId` (0 chooses); every output may be null and is zeroed first.
// True when the back end answered. Needs no device.
bool GrDeviceEnumAdapter(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, wchar_t* name,
                         uint32_t* flags, uint32_t* value);
// Display mode `mode` of adapter `adapter`; the outputs are zeroed first and must all be given.
// True when the back end answered.
bool GrDeviceEnumMode(uint32_t interfaceId, uint32_t adapter, uint32_t mode, uint32_t* width, uint32_t* height,
                      uint32_t* colorBits, uint32_t* refreshRate);

// --- Display modes, metrics and settings ---

// The current display mode (GR_MODES before one was chosen), after sending pending settings
// outside a frame; GR_MODES (3) when the device does not resolve.
uint32_t GrDeviceGetMode(HGrDevice device);
// Selects display mode `mode`; a different mode marks every setting pending.
void GrDeviceSetMode(HGrDevice device, uint32_t mode);
// Metric `metric` of the current, respectively of a given, mode; 0 when never set. Pending settings
// are sent first outside a frame.
uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric);
uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric);
// Stores metric `metric` of mode `mode`, marking its settings pending when the mode is current.
// The largest texture sizes (23, 24) are the back end's alone.
void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value);
// Sends the pending settings now (outside a sub-frame); true when nothing was pending or the back
// end accepted them. A refusal keeps them pending.
bool GrDeviceApplySettings(HGrDevice device);
// Replaces the title (converted to the ANSI code page) and marks it pending.
void GrDeviceSetTitle(HGrDevice device, const wchar_t* title);
// The debug mode (below GR_DEBUGS), respectively sets it with a new debug object.
uint32_t GrDeviceGetDebugMode(HGrDevice device);
void GrDeviceSetDebugMode(HGrDevice device, uint32_t debugMode);
// Clears capability bits in the back end; the flush result.
bool GrDeviceDisableCaps(HGrDevice device, uint32_t caps);

// --- Frame state ---

// Clears the render target (GR_CLEAR_*) to the ARGB `*color`; opens the frame.
void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t* color);
// Draws `count` models in material sort order (engine/gr/grdraw.cpp). Draw flags: bit 0 keeps the
// nearest distances of earlier calls; bit 1 takes only parts of sort order 16.
void GrDeviceDraw(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags);
// Haze of ARGB `*color` from distance `start` to `end`, kept in the top entry of the haze stack.
void GrDeviceSetHaze(HGrDevice device, const uint32_t* color, float start, float end);
// The haze's height band, kept in the top haze entry.
void GrDeviceSetHazeHeight(HGrDevice device, float bottom, float top);
// Pushes a copy of the top haze entry; popping re-sends the haze of the entry below. The stack
// never becomes empty.
void GrDevicePushHaze(HGrDevice device);
void GrDevicePopHaze(HGrDevice device);
// Stores shader constant `index` (four floats) for the back end; sends nothing.
void GrDeviceSetConstant(HGrDevice device, uint32_t index, const float value[4]);
// Sets `count` user clip planes (0 clears them).
void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const GrPlane* planes);
// Sets the viewport; its corners must lie in 0 to 1 and be ordered.
void GrDeviceSetViewport(HGrDevice device, const GrViewport* viewport);
// Draws into `texture` from now on (null: the back buffer). Texture and `useDepthBuffer` both 0 is
// a fatal assertion.
void GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, bool useDepthBuffer);
// Copies the back buffer into `texture` (outside a sub-frame); the flush result.
bool GrDeviceCopyToTexture(HGrDevice device, HGrTexture texture);
// Reads the back buffer into `bits` of `format` and `*dims` (a format that is not block
// compressed); the flush result. A back end without image zero-fills the pixels.
bool GrDeviceReadBackBuffer(HGrDevice device, uint32_t format, const GrPoint2u* dims, void* bits);
// Sets the hardware cursor image (a 32x32 texture, or null for none) and its hot spot.
void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, const GrPoint2u* hotSpot);
// Runs input-method command `command` (0 to 6) on the device window (outside a sub-frame).
bool GrDeviceImeCommand(HGrDevice device, uint32_t command, uint32_t a, uint32_t b);
// The device window's handle, or null (outside a sub-frame).
void* GrDeviceGetWindow(HGrDevice device);
// Flushes inside a sub-frame; whether the back end accepted everything.
bool GrDeviceValidate(HGrDevice device);
// Whether the back end can draw `material` (outside a sub-frame); false for an invalid material.
bool GrDeviceValidateMaterial(HGrDevice device, HGrMaterial material);
// Announces `count` textures to the back end at once, so it loads them before they are drawn.
void GrDeviceMarkTexturesUsed(HGrDevice device, uint32_t count, const HGrTexture* textures);
// Ends the frame: measures the frame time, sends the end of frame and runs the other graphics
// modules' end-of-frame work.
void GrDeviceEndFrame(HGrDevice device);
// Flushes and asks the back end to present; its answer (0 presented). Counts the frame either way.
uint32_t GrDevicePresent(HGrDevice device);
// Frames presented.
uint32_t GrDeviceGetFrameCount(HGrDevice device);

// For tests: back end `interfaceId` (1 or 2) answers through `proc` (null: its own entry again),
// and the back-end choice is made afresh.
void GrDeviceTestSetDdi(uint32_t interfaceId, DdiProcessProc proc);
