// The skill image's icon materials: material data ("AMAT" with a "DX9S" chunk of a pixel shader 1.1
// pass and layers for devices without shaders) generated from the shader text of tools/skillimagemat
// (gmctlskimagematdata.cpp; see tools/skillimagemat/skillimagematpack.h). The plain one takes the icon
// and the border atlas and draws the border cell over the icon; the grey one takes a third
// texture, the fallback grey, and draws the same in grey.
#pragma once

#include <cstdint>

struct GmCtlSkImageMatData {
    const uint8_t* data;
    uint32_t bytes;
};

extern const GmCtlSkImageMatData GM_CTL_SK_IMAGE_MAT_PLAIN;
extern const GmCtlSkImageMatData GM_CTL_SK_IMAGE_MAT_GREY;
