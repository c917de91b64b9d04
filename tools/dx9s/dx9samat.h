// Writer of compiled material data as the program carries it built in: "AMAT" with a "GRMT"
// header, "GRSN" layers that only say which texture feeds which layer, and a "DX9S" chunk whose
// shaders do the work; of such byte blobs as C++ source arrays; and the main of the generators
// that write that source from shader text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dx9s/dx9swriter.h"

// A sampler-state block that reads bilinear instead of point and clamps instead of wrapping
// where asked: the only states our passes change from the back end's defaults.
std::vector<uint32_t> Dx9sSamplerBlock(bool bilinear, bool clamp);
// The render-state block of a pass blended over the frame by its alpha.
std::vector<uint32_t> Dx9sAlphaBlendBlock();

struct Dx9sMaterialHeader {
    uint8_t textureCount = 0;
    uint8_t transformCount = 0;  // texture-transform indices the material's creator passes
    uint8_t sortCode = 0;        // the material file's sort code
};

// The material data of `chunk` over `header.textureCount` textures.
std::string Dx9sMaterialWrite(const Dx9sMaterialHeader& header, const Dx9sChunk& chunk);

struct Dx9sBlob {
    std::string name;  // the array's name in the source
    std::string bytes;
};

// `blob` as the definition `const uint8_t NAME[] = {...};`, twenty bytes a line.
std::string Dx9sBlobSource(const Dx9sBlob& blob);

// Gives the text of a shader file by name.
using Dx9sReadText = std::function<std::string(const std::string&)>;

// The main of a generator "TOOL SHADER-FOLDER OUTPUT" that writes into OUTPUT the source `make`
// builds from the shader text in SHADER-FOLDER; `make` returns false with a message when it cannot.
int Dx9sGeneratorMain(int argc, char** argv, const char* tool,
                      const std::function<bool(const Dx9sReadText&, std::string* source, std::string* error)>& make);
