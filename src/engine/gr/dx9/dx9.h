// The Direct3D 9 back end: runs the graphics core's command buffers on Direct3D 9 (interface 1 of
// the device driver interface, engine/gr/ddi.h), and the null back end (interface 2). The core's
// devices call the entries with each flushed queue; everything runs on one thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

struct DxDeviceContext;

// The game window's class; the crash dialog finds the window by it.
extern const char DX9_WINDOW_CLASS[];

// Runs every command of the `byteCount` bytes at `buffer` on the context of device `deviceId` and
// answers the last command's result, device lost and driver errors answered as 0. A command whose
// size is below 8 or runs past the end of the buffer ends the walk with DDI_RESULT_FAILED. A call
// from a second thread while the first holds a device is a fatal assertion.
int32_t Dx9DdiProcess(uint32_t deviceId, uint32_t byteCount, const void* buffer);

// Runs the one command at `command` on `context` (null when the device has none) and answers its
// result; `*step` receives the bytes to step over to the next command before anything runs.
int32_t Dx9DdiDispatch(uint32_t deviceId, DxDeviceContext* context, const void* command, uint32_t* step);

// The null back end's entry: answers DDI_RESULT_UNSUPPORTED to every buffer and reads nothing.
int32_t NullDdiProcess(uint32_t deviceId, uint32_t byteCount, const void* buffer);

// Adds the crash-report section "DirectX Device Info" for `identifier`, once per process.
void Dx9RecordDeviceInfo(const D3DADAPTER_IDENTIFIER9& identifier, uint32_t compatFlags, uint64_t videoMemory);

// For tests: the Direct3D device of device `deviceId`, null when it has no context or device.
IDirect3DDevice9* Dx9TestGetDevice(uint32_t deviceId);
// For tests: the device window of device `deviceId`, null when none.
HWND Dx9TestGetWindow(uint32_t deviceId);
// For tests: sets the vertex format of the core's format bits `grfvf` on device `deviceId`.
void Dx9TestSetVertexFormat(uint32_t deviceId, uint32_t grfvf);
