// The material data writer of amatwriter.h.
#include "dx9s/amatwriter.h"

namespace {

// The word that follows "AMAT". The writer in dx9samat.cpp has a constant of its own for the same
// layout, so a change of version concerns both.
const uint32_t AMAT_VERSION = 4;

// Shifts the lowest byte out first, so the result does not depend on the host's byte order: 4
// becomes 04 00 00 00.
void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        *out += char(value >> (8 * i));
}

void PutChunk(std::string* out, const char* tag, const std::string& contents) {
    *out += tag;
    // The size counts the contents alone, without the tag and the size word itself.
    Put32(out, uint32_t(contents.size()));
    *out += contents;
}

std::string MaterialHeader(const AmatHeader& header) {
    // Eight single bytes, the sixth a constant zero and the texture types low byte first; with the
    // four mask words the contents come to 24 bytes.
    std::string bytes = {char(header.texArrayRange), char(header.textureCount),     char(header.transformCount),
                         char(header.sortCode),      char(header.materialBits),     0,
                         char(header.textureTypes),  char(header.textureTypes >> 8)};
    for (uint32_t mask : header.textureMasks)
        Put32(&bytes, mask);
    return bytes;
}

// Five arrays of one word per layer, each reached by an offset counted from its own offset word.
std::string MaterialLayers(const std::vector<AmatLayer>& layers) {
    const uint32_t n = uint32_t(layers.size());
    const uint32_t arrays = 5;
    std::string bytes;
    Put32(&bytes, n);
    // With two layers the offsets are 20, 24, 28, 32 and 36: the first skips the five offset
    // words, and each later one grows by an array's 8 bytes less the 4 by which its own word lies
    // further on.
    for (uint32_t i = 0; i < arrays; ++i)
        Put32(&bytes, 4 * (arrays - i) + 4 * n * i);
    for (uint32_t array = 0; array < arrays; ++array) {
        for (const AmatLayer& layer : layers) {
            // The order here is the order of the arrays in the file. A transform of -1 turns into
            // 0xFFFFFFFF.
            const uint32_t values[arrays] = {layer.op, uint32_t(layer.texArray), uint32_t(layer.texTransform),
                                             layer.flags, uint32_t(layer.texture)};
            Put32(&bytes, values[array]);
        }
    }
    return bytes;
}

std::string Material(const AmatHeader& header, const std::vector<AmatLayer>* layers, const Dx9sChunk& chunk) {
    std::string bytes = "AMAT";
    Put32(&bytes, AMAT_VERSION);
    PutChunk(&bytes, "GRMT", MaterialHeader(header));
    // A null pointer leaves the chunk out altogether, while an empty vector still writes one with
    // a count of zero.
    if (layers)
        PutChunk(&bytes, "GRSN", MaterialLayers(*layers));
    return bytes + Dx9sWrite(chunk);
}

}  // namespace

AmatHeader AmatHeaderOfTextures(uint8_t textureCount, uint8_t sortCode) {
    AmatHeader header;
    header.textureCount = textureCount;
    header.sortCode = sortCode;
    // Sets one bit per texture, so 3 textures give 7; the shift needs a count below 32.
    for (uint32_t& mask : header.textureMasks)
        mask = (1u << textureCount) - 1;
    return header;
}

std::vector<AmatLayer> AmatTextureLayers(uint8_t textureCount) {
    std::vector<AmatLayer> layers(textureCount);
    for (uint8_t i = 0; i < textureCount; ++i)
        layers[i].texture = i;
    return layers;
}

std::string AmatWrite(const AmatHeader& header, const std::vector<AmatLayer>& layers, const Dx9sChunk& chunk) {
    return Material(header, &layers, chunk);
}

std::string AmatWrite(const AmatHeader& header, const Dx9sChunk& chunk) {
    return Material(header, nullptr, chunk);
}
