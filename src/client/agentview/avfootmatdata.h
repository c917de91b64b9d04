// The footprints' bumped material: material data ("AMAT" with a "DX9S" chunk of a pixel shader 1.1
// pass) generated from the shader text of tools/footmat (avfootmatdata.cpp; see
// tools/footmat/footmatpack.h). Its one texture holds the print's surface normal in the print's own
// frame in its colour and the print's depth in its alpha.
#pragma once

#include <cstdint>

struct FootMatData {
    const uint8_t* data;
    uint32_t bytes;
};

extern const FootMatData FOOT_MAT_BUMP;
