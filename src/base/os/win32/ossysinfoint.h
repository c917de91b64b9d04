// The device queries behind OsGetSystemInfo, each through a library loaded for the query alone.
#pragma once

#include <cstdint>

struct OsSystemInfo;

// OS_MACHINE_MODEM or OS_MACHINE_NO_INTERNET_QUERY, or 0.
uint32_t IOsQueryInternet();

// OS_MACHINE_DVD or OS_MACHINE_NO_OPTICAL_DRIVE, or 0.
uint32_t IOsQueryOpticalDrives();

// The display adapter's ids and driver build, and the local video memory.
void IOsQueryDisplay(OsSystemInfo* info);

// The DirectX level code from the file versions of the Direct3D libraries.
uint16_t IOsQueryDirectXLevel();

// Megabytes of `bytes`, rounded to the nearest, held at the largest value a 16-bit field carries.
uint16_t IOsRoundedMb(uint64_t bytes);
