// The Direct3D 9 back end: runs the graphics core's command buffers on Direct3D 9 (interface 1 of
// the device driver interface, engine/gr/ddi.h), and the null back end (interface 2). The core's
// devices call the entries with each flushed queue; everything runs on one thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

#include "engine/gr/ddi.h"

struct DxDeviceContext;

// The game window's class; the crash dialog finds the window by it.
extern const char DX9_WINDOW_CLASS[];

// Runs the one command at `command` on `context` (null when the device has none) and answers its
// result; `*step` receives the bytes to step over to the next command before anything runs.
int32_t Dx9DdiDispatch(uint32_t deviceId, DxDeviceContext* context, const void* command, uint32_t* step);

// Adds the crash-report section "DirectX Device Info" for `identifier`, once per process.
void Dx9RecordDeviceInfo(const D3DADAPTER_IDENTIFIER9& identifier, uint32_t compatFlags, uint64_t videoMemory);

// For tests: the Direct3D device of device `deviceId`, null when it has no context or device.
IDirect3DDevice9* Dx9TestGetDevice(uint32_t deviceId);
// For tests: the context of device `deviceId`, null when none.
DxDeviceContext* Dx9TestGetContext(uint32_t deviceId);
// For tests: the device window of device `deviceId`, null when none.
HWND Dx9TestGetWindow(uint32_t deviceId);
// For tests: sets the vertex format of the core's format bits `grfvf` on device `deviceId`.
void Dx9TestSetVertexFormat(uint32_t deviceId, uint32_t grfvf);
// For tests and benchmarks: `proc` runs on the device's thread after every frame Direct3D took to
// present (null: nothing runs). Set it before the first device is made.
void Dx9TestSetPresentHook(void (*proc)());
// What a draw of a draw batch asks of Direct3D: a triangle list from the stream and indices set on
// the device (`indexed` false: no indices; `baseVertex` and `vertexCount` are then unused).
struct Dx9TestDraw {
    bool indexed;
    int32_t baseVertex;
    uint32_t vertexCount;
    uint32_t start;  // first index, or first vertex when not indexed
    uint32_t triangles;
};
// For benchmarks: `proc` runs just before every draw of a draw batch, with the device in the state
// that draw uses (null: nothing runs).
void Dx9TestSetDrawHook(void (*proc)(IDirect3DDevice9* device, const Dx9TestDraw& draw));
// For tests: how many devices hold Direct3D, made and not yet destroyed.
uint32_t Dx9TestDeviceCount();
