// The Direct3D 9 back end's game window and the device description it leaves for crash reports.
// Only what the platform layer relies on is here so far, each function marked interim; the back
// end's own work (device, presentation, resets) replaces them.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

// The game window's class; the crash dialog finds the window by it.
extern const char DX9_WINDOW_CLASS[];

// Creates the game window with its class, `width` x `height` at the screen's origin, topmost when
// asked (full screen); null when it cannot. Interim: the back end's device set-up will create it.
HWND Dx9WindowCreate(const char* title, int width, int height, bool topmost);

// The game window's procedure: keeps the x87 precision bits at 0 while it runs and hands every
// message, while the window is not being destroyed, to the OS input filter. Interim: the back end
// has no message handling of its own yet.
LRESULT CALLBACK Dx9WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Adds the crash-report section "DirectX Device Info" for the chosen adapter, once per process.
// Interim: the device code will call it when it chooses a device.
void Dx9RecordDeviceInfo(const D3DADAPTER_IDENTIFIER9& identifier, uint32_t compatFlags, uint64_t videoMemory);
