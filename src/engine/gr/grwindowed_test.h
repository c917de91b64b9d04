// For tests that draw on the test environment's device, Wine's Direct3D 9: a windowed device.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"

// A windowed Direct3D 9 device of `width` x `height` pixels with its settings applied; null when
// it cannot be made.
inline HGrDevice GrTestWindowedDevice(uint32_t width, uint32_t height) {
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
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
