// The water's and the sky's built-in shading data, generated from the shader text of tools/atmosmat:
// material programs (vertex and pixel shader 1.1 tokens with one constant name per register) and
// compiled materials ("AMAT" with a "DX9S" chunk).
#pragma once

#include <cstdint>

enum EAtmosMaterial {
    ATMOS_WATER_VERTEX0,
    ATMOS_WATER_VERTEX1,
    ATMOS_WATER_PIXEL0,
    ATMOS_WATER_PIXEL1,
    ATMOS_SKY_RAMP_PROGRAM1,
    ATMOS_SKY_RAMP_PROGRAM2,
    ATMOS_SKY_CLOUD_PROGRAM1,
    ATMOS_SKY_CLOUD_PROGRAM2,
    ATMOS_SKY_CLOUD_PIXEL,
    ATMOS_SKY_RAMP_PIXEL,
    ATMOS_WATER_MATERIAL,
    ATMOS_SKY_RAMP_MATERIAL1,
    ATMOS_SKY_RAMP_MATERIAL2,
    ATMOS_SKY_CLOUD_MATERIAL1,
    ATMOS_SKY_CLOUD_MATERIAL2,
    ATMOS_MATERIALS
};

struct AtmosMaterialData {
    const uint8_t* data;
    uint32_t bytes;
    uint32_t constantCount;  // a program's constant names; none for a compiled material
    const char* const* constants;
};

extern const AtmosMaterialData ATMOS_MATERIAL_DATA[ATMOS_MATERIALS];
