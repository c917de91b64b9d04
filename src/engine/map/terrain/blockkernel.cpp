// Block kernels of blockkernel.h.
#include "engine/map/terrain/blockkernel.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds compressed 4 x 4 texture blocks with integer arithmetic and tables of reciprocals. Light
// values go straight to DXT5 alpha steps. The colour paths decode blocks to sixteen working
// colours, blend or average these, and meet in DxtEncodeTexels, which takes the darkest and
// brightest texels as end colours and quantises the rest between them. The tables are built on
// first use and only read afterwards.
const int32_t LUMINANCE_KEYS = 440;

struct KernelTables {
    uint32_t lightScale[256];
    // Indexed by a luminance span. The largest luminance is 31 + 5 * 63 + 3 * 31 = 439, so 440
    // entries cover it; changing the weights in Luminance changes the size needed.
    uint16_t scale[LUMINANCE_KEYS];    // S
    uint16_t offset[LUMINANCE_KEYS];   // H

    KernelTables() {
        // A flat block has no span to divide by; with scale 0 its values all get step 0.
        lightScale[0] = 0;
        // Seven steps over a span of d, in 16.16 fixed point. Rounding the quotient down keeps the
        // largest step at 7, the last entry of STEP_INDEX.
        for (uint32_t d = 1; d < 256; ++d)
            lightScale[d] = 0x70000 / d;
        // For a span of 0 the offset reads as -32768 in 16 bits, and the quantiser's clamp turns
        // the negative product into level 0.
        scale[0] = 1;
        offset[0] = 0x8000;
        for (uint32_t i = 1; i < LUMINANCE_KEYS; ++i) {
            scale[i] = uint16_t(std::min<uint32_t>(0xFFFF, 0x30000 / i));
            // The offset times the scale is about half a level, which makes the quantiser round.
            // For a span of 100 the scale is 1966 and the offset 16: a texel 60 above the dark end
            // gives 76 * 1966 >> 16 = 2.
            offset[i] = uint16_t(std::min<uint32_t>(0xFFFF, 0x8000 / scale[i]));
        }
    }
};

const KernelTables& GetKernelTables() {
    static const KernelTables s_tables;
    return s_tables;
}

uint16_t Load16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void Store16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

DxtColor Unpack(uint32_t c) {
    // Blue sits in the low bits: 0x1234 unpacks to blue 20, green 17, red 2.
    return {int32_t(c & 31), int32_t((c >> 5) & 63), int32_t((c >> 11) & 31)};
}

uint32_t Pack(const DxtColor& c) {
    // Nothing is masked here, so a channel outside its range would spill into its neighbour.
    return uint32_t(c.r) << 11 | uint32_t(c.g) << 5 | uint32_t(c.b);
}

int32_t Luminance(const DxtColor& c) {
    return c.b + 5 * c.g + 3 * c.r;
}

// The four-colour palette of a colour part, whatever the order of c0 and c1.
void Palette(const uint8_t* colorPart, DxtColor palette[4]) {
    const DxtColor c0 = Unpack(Load16(colorPart)), c1 = Unpack(Load16(colorPart + 2));
    palette[0] = c0;
    palette[1] = c1;
    // Adding 1 before dividing rounds the thirds to nearest: ends 31 and 0 give 21 and 10.
    palette[2] = {(2 * c0.b + c1.b + 1) / 3, (2 * c0.g + c1.g + 1) / 3, (2 * c0.r + c1.r + 1) / 3};
    palette[3] = {(c0.b + 2 * c1.b + 1) / 3, (c0.g + 2 * c1.g + 1) / 3, (c0.r + 2 * c1.r + 1) / 3};
}

void Decode(const uint8_t* colorPart, DxtColor texels[16]) {
    DxtColor palette[4];
    Palette(colorPart, palette);
    uint32_t indices;
    // Read as a little-endian word, the four bytes put texel 0 in the two lowest bits.
    std::memcpy(&indices, colorPart + 4, 4);
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = palette[(indices >> (2 * i)) & 3];
}

bool AlphaIs(const uint8_t* dxt3, uint8_t value) {
    // Each byte holds two 4-bit alphas, so 0xFF throughout means fully opaque and 0 fully clear.
    for (uint32_t i = 0; i < 8; ++i)
        if (dxt3[i] != value)
            return false;
    return true;
}

}  // namespace

void LightBlockEncode(const uint8_t* source, size_t stride, uint32_t colorPair, uint8_t block[16], uint8_t* half) {
    uint8_t v[16];
    for (uint32_t r = 0; r < 4; ++r)
        std::memcpy(v + 4 * r, source + r * stride, 4);
    for (uint32_t qy = 0; qy < 2; ++qy)
        for (uint32_t qx = 0; qx < 2; ++qx) {
            // The top left texel of each 2 x 2 group: 0, 2, 8 or 10. Its partners lie 1, 4 and 5
            // further on.
            const uint32_t at = 8 * qy + 2 * qx;
            half[qy * stride + qx] = uint8_t((v[at] + v[at + 1] + v[at + 4] + v[at + 5]) / 4);
        }
    const uint8_t mx = *std::max_element(v, v + 16), mn = *std::min_element(v, v + 16);
    const uint32_t scale = GetKernelTables().lightScale[mx - mn];
    // The eight alpha steps from the smallest value up, in the order DXT5 numbers them.
    static const uint8_t STEP_INDEX[8] = {0, 2, 3, 4, 5, 6, 7, 1};
    uint64_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        // Rounds to the nearest step. With a span of 255 the scale is 1799, and a value 100 above
        // the smallest gives (179900 + 32768) >> 16 = 3, stored as index 4.
        const uint32_t k = ((v[i] - mn) * scale + 0x8000) >> 16;
        indices |= uint64_t(STEP_INDEX[k]) << (3 * i);
    }
    // The smallest light value is the largest alpha. With the larger end first, DXT5 decodes eight
    // interpolated steps; when both are equal, each index is 0 and selects this first end.
    block[0] = uint8_t(255 - mn);
    block[1] = uint8_t(255 - mx);
    for (uint32_t i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(indices >> (8 * i));
    Store16(block + 8, colorPair & 0xFFFF);
    Store16(block + 10, colorPair >> 16);
    std::memset(block + 12, 0, 4);
}

void DxtEncodeTexels(const DxtColor texels[16], uint8_t out[8]) {
    const KernelTables& tables = GetKernelTables();
    // Texels are numbered column by column for the keys; ties go to the lower number for the
    // dark end and to the higher for the bright end.
    int32_t darkKey = INT32_MAX, brightKey = -1;
    uint32_t dark = 0, bright = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t number = 4 * (i % 4) + i / 4;
        // The factor 16 leaves the low four bits for the texel number, so one comparison settles
        // both luminance and ties. Texel 6, in row 1 and column 2, has number 9.
        const int32_t key = Luminance(texels[i]) * 16 + int32_t(number);
        if (key < darkKey) {
            darkKey = key;
            dark = i;
        }
        if (key > brightKey) {
            brightKey = key;
            bright = i;
        }
    }
    const int32_t mn = Luminance(texels[dark]);
    const int32_t range = Luminance(texels[bright]) - mn;
    const uint32_t j = Pack(texels[dark]), k = Pack(texels[bright]);
    // DXT1 uses four colours only when c0 is greater than c1. Equal ends can only come from a span
    // of 0, where each index is 0.
    const uint32_t c0 = std::max(j, k), c1 = std::min(j, k);
    static const uint32_t CODE[4] = {0, 2, 3, 1};
    // The levels run from dark to bright, but the bright end may pack to the larger number and
    // become c0. Flipping the low bit of a code swaps 0 with 1 and 2 with 3, which reverses the
    // palette.
    const uint32_t flip = j < k ? 1 : 0;
    // The quantiser's signed 16-bit multiply: scales above 0x7FFF read negative and give 0.
    const int16_t s = int16_t(tables.scale[range]);
    uint32_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const int16_t x = int16_t(Luminance(texels[i]) - mn + tables.offset[range]);
        const int32_t q = std::min(3, std::max(0, (int32_t(x) * s) >> 16));
        indices |= (CODE[q] ^ flip) << (2 * i);
    }
    Store16(out, c0);
    Store16(out + 2, c1);
    std::memcpy(out + 4, &indices, 4);
}

void LayerBlocksComposite(const uint8_t* const* first, const uint8_t* const* end, uint8_t out[8]) {
    DxtColor texels[16];
    // The first layer supplies colours only; its alpha is not read. The range must therefore hold
    // at least one layer.
    Decode(*first + 8, texels);
    for (const uint8_t* const* layer = first + 1; layer < end; ++layer) {
        const uint8_t* block = *layer;
        // Blending with alpha 0 would return the colours unchanged, so skipping the layer only
        // saves work.
        if (AlphaIs(block, 0))
            continue;
        DxtColor colors[16];
        Decode(block + 8, colors);
        for (uint32_t i = 0; i < 16; ++i) {
            // Each row's four alphas fill one 16-bit word, lowest bits first. Multiplying by 17
            // spreads 0..15 over 0..255.
            const int32_t a8 = int32_t((Load16(block + 2 * (i / 4)) >> (4 * (i % 4))) & 15) * 17;
            // Multiplying by 258 and shifting by 16 stands in for dividing by 255. Full alpha
            // returns s exactly, and 63 is not exceeded: 255 * 63 * 258 >> 16 = 63.
            auto blend = [a8](int32_t s, int32_t t) { return ((a8 * s + (255 - a8) * t) * 258) >> 16; };
            texels[i] = {blend(colors[i].b, texels[i].b), blend(colors[i].g, texels[i].g),
                         blend(colors[i].r, texels[i].r)};
        }
    }
    DxtEncodeTexels(texels, out);
}

void LayerBlocksCombine(const uint8_t* const layers[3], uint8_t out[8]) {
    // Tests from the top layer down, so that a block which ends up showing a single layer is
    // copied without decoding and encoding it again.
    if (AlphaIs(layers[2], 0xFF)) {
        std::memcpy(out, layers[2] + 8, 8);
        return;
    }
    if (AlphaIs(layers[2], 0)) {
        if (AlphaIs(layers[1], 0xFF))
            std::memcpy(out, layers[1] + 8, 8);
        else if (AlphaIs(layers[1], 0))
            std::memcpy(out, layers[0] + 8, 8);
        else
            LayerBlocksComposite(layers, layers + 2, out);
        return;
    }
    // An opaque middle layer hides the bottom one, so blending can start from the middle.
    if (AlphaIs(layers[1], 0xFF))
        LayerBlocksComposite(layers + 1, layers + 3, out);
    else
        LayerBlocksComposite(layers, layers + 3, out);
}

void DxtBlockReduce(const uint8_t* const src, size_t strideBlocks, uint8_t out[8]) {
    const uint8_t* blocks[4] = {src, src + DXT1_BLOCK_BYTES, src + strideBlocks * DXT1_BLOCK_BYTES,
                                src + (strideBlocks + 1) * DXT1_BLOCK_BYTES};
    // Collects the averages of the four blocks before anything is written, so out may overlap a
    // source block.
    DxtColor texels[16];
    for (uint32_t b = 0; b < 4; ++b) {
        DxtColor decoded[16];
        Decode(blocks[b], decoded);
        const uint32_t bx = b % 2, by = b / 2;
        for (uint32_t gy = 0; gy < 2; ++gy)
            for (uint32_t gx = 0; gx < 2; ++gx) {
                const uint32_t t = 8 * gy + 2 * gx;
                const DxtColor* g[4] = {&decoded[t], &decoded[t + 1], &decoded[t + 4], &decoded[t + 5]};
                // Each source block fills one quadrant: block 3 with gy 0 and gx 1 lands in texel
                // 11. The averages round down.
                texels[(2 * by + gy) * 4 + 2 * bx + gx] = {(g[0]->b + g[1]->b + g[2]->b + g[3]->b) / 4,
                                                           (g[0]->g + g[1]->g + g[2]->g + g[3]->g) / 4,
                                                           (g[0]->r + g[1]->r + g[2]->r + g[3]->r) / 4};
            }
    }
    DxtEncodeTexels(texels, out);
}
