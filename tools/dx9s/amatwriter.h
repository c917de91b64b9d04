// Writer of material data built into the program: "AMAT" with its "GRMT" header, its "GRSN" layers
// and a "DX9S" chunk, and the C++ source that holds such data as byte arrays. The material packers
// under tools/ write their generated sources with it.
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
    uint8_t texArrayRange = 0;
    uint8_t textureCount = 0;
    uint8_t sortCode = 0;
    uint16_t textureTypes = 0;  // bit i: texture i is a cube texture
    // Which textures a draw marks used, per shader quality 0 to 3.
    uint32_t textureMasks[4] = {0, 0, 0, 0};
};

// The material data's bytes.
std::string AmatWrite(const AmatHeader& header, const std::vector<AmatLayer>& layers, const Dx9sChunk& chunk);

// A named byte array for generated C++ source.
struct CppByteArray {
    std::string name;
    std::string bytes;
};

// The arrays as "const uint8_t NAME[] = {...};" definitions, twenty bytes a line.
std::string CppByteArrays(const std::vector<CppByteArray>& arrays);
