// The built-in shader materials of models and their glow program: material data ("AMAT" with a
// "DX9S" chunk of a pixel shader 1.1 pass) and pixel shader 1.1 tokens, generated from the shader
// text of tools/modelshader. The shader creator of the material recipes chooses among them by the
// device's capabilities, the layer count, the sort order and the material mode.
#pragma once

#include <cstdint>

enum EMdlShaderMaterial {
    MDL_SHADER_TWO_LAYER,
    MDL_SHADER_TWO_LAYER_BRIGHT,
    MDL_SHADER_TWO_LAYER_OPAQUE,
    MDL_SHADER_TWO_LAYER_OPAQUE_BRIGHT,
    MDL_SHADER_THREE_LAYER_BRIGHT,
    MDL_SHADER_MATERIALS
};

struct MdlShaderData {
    const uint8_t* data;
    uint32_t bytes;
};

extern const MdlShaderData MDL_SHADER_MATERIAL_DATA[MDL_SHADER_MATERIALS];
extern const MdlShaderData MDL_GLOW_PROGRAM_DATA;
