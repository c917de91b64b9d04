// The material data writer of dx9samat.h.
#include "dx9s/dx9samat.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Has to agree with the constant of the same name in amatwriter.cpp, which writes the same layout.
const uint32_t AMAT_VERSION = 4;

// Sampler-state numbers and values of Direct3D 9.
const uint32_t SAMP_ADDRESSU = 1;
const uint32_t SAMP_ADDRESSV = 2;
const uint32_t SAMP_MAGFILTER = 5;
const uint32_t SAMP_MINFILTER = 6;
const uint32_t ADDRESS_CLAMP = 3;
const uint32_t FILTER_LINEAR = 2;

void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        *out += char(value >> (8 * i));
}

void PutChunk(std::string* out, const char* tag, const std::string& contents) {
    *out += tag;
    Put32(out, uint32_t(contents.size()));
    *out += contents;
}

// One texture array, the textures, the transform indices and the sort code, no material bits,
// every texture two-dimensional; then the four texture masks.
std::string MaterialHeader(const Dx9sMaterialHeader& header) {
    // The same eight bytes as in amatwriter.cpp, with the texture array count fixed at 1 and the
    // last four bytes zero.
    std::string bytes = {char(1), char(header.textureCount), char(header.transformCount), char(header.sortCode),
                         0, 0, 0, 0};
    // One mask per shader quality, the same for all four: 2 textures give 3, both bits set.
    for (int i = 0; i < 4; ++i)
        Put32(&bytes, (1u << header.textureCount) - 1);
    return bytes;
}

// The layers, one per texture: each array counted from its own offset word.
std::string MaterialLayers(uint8_t textureCount) {
    const uint32_t n = textureCount;
    const uint32_t arrays = 5;
    std::string layers;
    Put32(&layers, n);
    // With three textures the offsets are 20, 28, 36, 44 and 52: from the word of array i, the
    // remaining offset words and i arrays of 12 bytes are skipped.
    for (uint32_t i = 0; i < arrays; ++i)
        Put32(&layers, 4 * (arrays - i) + 4 * n * i);
    for (uint32_t array = 0; array < arrays; ++array) {
        for (uint32_t layer = 0; layer < n; ++layer) {
            const uint32_t values[arrays] = {0, 0, 0xFFFFFFFF, 0, layer};  // op, set, transform, flags, texture
            Put32(&layers, values[array]);
        }
    }
    return layers;
}

}  // namespace

// The first word has a bit for each state that is set, and the values follow in the order of the
// state numbers. Clamping is therefore appended before filtering (states 1 and 2, then 5 and 6):
// both together give 0x66, 3, 3, 2, 2, and neither gives a lone zero.
std::vector<uint32_t> Dx9sSamplerBlock(bool bilinear, bool clamp) {
    std::vector<uint32_t> block = {0};
    if (clamp) {
        block[0] |= 1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV;
        block.insert(block.end(), {ADDRESS_CLAMP, ADDRESS_CLAMP});
    }
    if (bilinear) {
        block[0] |= 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER;
        block.insert(block.end(), {FILTER_LINEAR, FILTER_LINEAR});
    }
    return block;
}

// The values 5, 6 and 1 stand in the order of the state bits 19, 20 and 27; another state's value
// has to go in at the place its number gives it.
std::vector<uint32_t> Dx9sAlphaBlendBlock() {
    // D3DRS_SRCBLEND (19) source alpha, D3DRS_DESTBLEND (20) inverse source alpha,
    // D3DRS_ALPHABLENDENABLE (27) on.
    return {1u << 19 | 1u << 20 | 1u << 27, 0, 5, 6, 1};
}

std::string Dx9sMaterialWrite(const Dx9sMaterialHeader& header, const Dx9sChunk& chunk) {
    std::string bytes = "AMAT";
    Put32(&bytes, AMAT_VERSION);
    PutChunk(&bytes, "GRMT", MaterialHeader(header));
    PutChunk(&bytes, "GRSN", MaterialLayers(header.textureCount));
    bytes += Dx9sWrite(chunk);
    return bytes;
}

std::string Dx9sBlobSource(const Dx9sBlob& blob) {
    std::string source = "const uint8_t " + blob.name + "[] = {";
    for (size_t i = 0; i < blob.bytes.size(); ++i) {
        char number[8];
        // The cast keeps a byte above 127 from being sign-extended where char is signed: 0xFF must
        // print as 255. The longest text, "255,", fits the buffer with its terminator.
        snprintf(number, sizeof(number), "%u,", unsigned(uint8_t(blob.bytes[i])));
        // Breaks the line before bytes 0, 20, 40 and so on, which also puts the first byte on a
        // line below the brace.
        source += (i % 20 ? " " : "\n    ") + std::string(number);
    }
    return source + "\n};\n";
}

// Exits with 2 for wrong arguments and 1 when `make` or the output fails. The output is opened
// only after `make` has succeeded, so shader text that does not assemble leaves an earlier output
// file as it was.
int Dx9sGeneratorMain(int argc, char** argv, const char* tool,
                      const std::function<bool(const Dx9sReadText&, std::string* source, std::string* error)>& make) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s SHADER-FOLDER OUTPUT\n", tool);
        return 2;
    }
    const std::string folder = argv[1];
    // A file that cannot be opened reads as empty text, which Dx9sAssemble refuses with "no
    // version line".
    auto readText = [&folder](const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::string source, error;
    if (!make(readText, &source, &error)) {
        fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    output << source;
    return output.good() ? 0 : 1;
}
