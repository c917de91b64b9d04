// Debug materials: the object a device holds for a debug mode that replaces the look of surfaces
// and forces clears. Interim: the debug-material module is not built yet; no mode makes an object,
// but every mode change still tells the back end whether its performance display (mode 1) is on.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"

class CIGrDebug : public CHandleObject {};

// The object for `debugMode` with one reference for the caller, or null; queues the performance
// display switch to the default device. Interim: always null.
CIGrDebug* IGrDebugCreate(uint32_t debugMode);
// Forces the clear flags and colour of a mode that asks for it. Interim: no object asks.
void IGrDebugAdjustClear(CIGrDebug* debug, uint32_t* flags, uint32_t* color);
