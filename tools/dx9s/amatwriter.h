// Writer of material data built into the program: "AMAT" with its "GRMT" header, its "GRSN" layers
// for devices without shaders where the material has them, and a "DX9S" chunk. Every material
// packer under tools/ writes its materials with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dx9s/dx9swriter.h"

struct AmatLayer {
    uint32_t op = 0;  // file operation: 0 load, 6 blend by the layer's alpha...
    int32_t texArray = 0;
    int32_t texTransform = -1;
    uint32_t flags = 0;
    int32_t texture = 0;  // collage position
};

struct AmatHeader {
    uint8_t texArrayRange = 1;
    uint8_t textureCount = 0;
    uint8_t transformCount = 0;  // texture-transform indices the material's creator passes
    uint8_t sortCode = 0;
    uint8_t materialBits = 0;
    uint16_t textureTypes = 0;  // bit i: texture i is a cube texture
    // Which textures a draw marks used, per shader quality 0 to 3.
    uint32_t textureMasks[4] = {0, 0, 0, 0};
};

// A header of `textureCount` two-dimensional textures, each used at every quality.
AmatHeader AmatHeaderOfTextures(uint8_t textureCount, uint8_t sortCode);

// One layer per texture that only says which texture feeds it: the material's shaders do the work.
std::vector<AmatLayer> AmatTextureLayers(uint8_t textureCount);

// The material data's bytes, with the layer records.
std::string AmatWrite(const AmatHeader& header, const std::vector<AmatLayer>& layers, const Dx9sChunk& chunk);
// The material data's bytes without layer records: only devices that run the chunk's shaders take it.
std::string AmatWrite(const AmatHeader& header, const Dx9sChunk& chunk);
