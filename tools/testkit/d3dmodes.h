// What Direct3D 9 itself reports, asked directly rather than through the graphics device: the
// reference a test compares the program's own mode lists with.
#pragma once

#include <cstdint>
#include <vector>

struct TestDisplayMode {
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate;
};

// The display modes of the default adapter in 32-bit colour (X8R8G8B8), in Direct3D's order; empty
// when Direct3D 9 cannot be had.
std::vector<TestDisplayMode> TestD3d9AdapterModes();
