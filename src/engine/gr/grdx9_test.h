// For tests that make a device of the Direct3D 9 back end, on the test environment's Direct3D
// (Wine's): they make it here, so that their program fails when a graphics device outlives its
// tests (testkit/ending.h), which under Wine ends in a crash or a kill at the program's exit.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "testkit/ending.h"

// A device of the back end, hidden until a mode is applied; null when it cannot be made.
inline HGrDevice GrTestDevice() {
    TestCheckNoneOutlive("graphics devices", IGrDeviceGetCount);
    return GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
}

// A windowed device of the back end of `width` x `height` pixels with its settings applied; null
// when it cannot be made.
inline HGrDevice GrTestWindowedDevice(uint32_t width, uint32_t height) {
    HGrDevice device = GrTestDevice();
    if (!device)
        return nullptr;
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    if (GrDeviceApplySettings(device))
        return device;
    HandleClose(device);
    return nullptr;
}
